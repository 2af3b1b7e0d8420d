#pragma once
// Commands offered as clickable text: a label drawn like a hyperlink with a dotted
// underline and a hand cursor, optionally opening a drop-down menu on a click. The menu
// variant adds a drop-down arrow, a filled hover state and a thin frame.

#include <QLabel>
#include <QMargins>
#include <QPen>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <functional>

class QMenu;
class QPainter;

// Lets the owner replace the text that a link shows.
using TsxOnGetDisplayTextEvent = std::function<void(QObject* Sender, QString& ADisplayText)>;
using TsxHyperlinkNotifyEvent = std::function<void(QObject* Sender)>;

class TsxHyperlink : public QLabel
{
public:
  explicit TsxHyperlink(QWidget* AParent = nullptr);

  // The text shown: the label's text, or what the display-text handler makes of it (which
  // then becomes the label's text too). A result that differs from the last one repaints.
  virtual QString ResolveDisplayText();

  // The label's click handler, then, when a click drops the menu down, the custom show
  // handler or else the attached popup menu at the link's bottom-left corner.
  virtual void Click();

  bool AlwaysShowUnderline() const { return FAlwaysShowUnderline; }
  // False: the underline shows only while the mouse is over the link.
  void SetAlwaysShowUnderline(bool AValue);
  const QPen& LinkUnderline() const { return FLinkUnderline; }
  void SetLinkUnderline(const QPen& AValue);
  const QString& GroupName() const { return FGroupName; }
  void SetGroupName(const QString& AValue) { FGroupName = AValue; }
  const QMargins& Padding() const { return FPadding; }
  void SetPadding(const QMargins& AValue);

  // The link's own colour, filled behind the text unless the link is transparent.
  QColor Color() const { return FColor; }
  void SetColor(const QColor& AValue);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool AValue);

  // Borrowed; the owner keeps it.
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* AValue);
  bool DropdownMenuOnClick() const { return FDropdownMenuOnClick; }
  void SetDropdownMenuOnClick(bool AValue) { FDropdownMenuOnClick = AValue; }
  // A click opened the popup menu.
  bool MenuShown() const { return FMenuShown; }

  void SetOnGetDisplayText(const TsxOnGetDisplayTextEvent& AValue) { FOnGetDisplayText = AValue; }
  void SetOnClick(const TsxHyperlinkNotifyEvent& AValue) { FOnClick = AValue; }
  void SetOnCustomShowMenu(const TsxHyperlinkNotifyEvent& AValue) { FOnCustomShowMenu = AValue; }
  void SetOnCustomHideMenu(const TsxHyperlinkNotifyEvent& AValue) { FOnCustomHideMenu = AValue; }
  const TsxHyperlinkNotifyEvent& OnCustomHideMenu() const { return FOnCustomHideMenu; }

  // The mouse is over the link.
  bool Hovered() const { return FHovered; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  // Measures the text: the label's measure grown by the padding, and in height by the
  // underline's width as well.
  virtual QSize MeasureLinkText() const;
  // Fills the background unless transparent, draws the text moved in by the padding and
  // the underline when it shows.
  virtual void DrawLinkText(QPainter& ACanvas);
  // The mouse came onto the link or left it.
  virtual void MouseHover(bool AHovered);
  // The size may have changed: lay out again and repaint.
  void Changed();
  // Where the text starts, after the padding and the vertical centring.
  QPoint TextOrigin() const;

  void paintEvent(QPaintEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;

private:
  // Look
  bool FAlwaysShowUnderline = true;
  QPen FLinkUnderline;
  QMargins FPadding;
  QColor FColor;
  bool FTransparent = true;
  bool FHovered = false;
  // Text
  QString FGroupName;
  QString FOldDisplayText;
  TsxOnGetDisplayTextEvent FOnGetDisplayText;
  // Menu and clicks
  QPointer<QMenu> FPopupMenu;
  bool FDropdownMenuOnClick = false;
  bool FMenuShown = false;
  TsxHyperlinkNotifyEvent FOnClick;
  TsxHyperlinkNotifyEvent FOnCustomShowMenu;
  TsxHyperlinkNotifyEvent FOnCustomHideMenu;
};

class TsxHyperlinkMenu : public TsxHyperlink
{
public:
  explicit TsxHyperlinkMenu(QWidget* AParent = nullptr);

  // A click always drops the menu down.
  void Click() override;

  // A popup menu is attached or the arrow was asked for.
  bool ShowDropdownIcon() const;
  void SetShowDropdownIcon(bool AValue);
  int MinArrowSize() const { return FMinArrowSize; }
  void SetMinArrowSize(int AValue);
  // The arrow's size: a quarter of the font's point size (halves to even), at least
  // MinArrowSize.
  int ArrowSize() const;
  bool AlwaysTransparent() const { return FAlwaysTransparent; }
  // Hovering then keeps the link's colour and transparency.
  void SetAlwaysTransparent(bool AValue);
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool AValue) { FAutoPopup = AValue; }

  // The hover state is active.
  bool FillSelfRect() const { return FFillSelfRect; }

protected:
  QSize MeasureLinkText() const override;
  void DrawLinkText(QPainter& ACanvas) override;
  void MouseHover(bool AHovered) override;

private:
  // Whether the arrow shows; a change since the last question lays the link out again.
  bool CheckDropdownIcon() const;

  // Hover
  bool FFillSelfRect = false;
  QColor FSelfColor;
  bool FAlwaysTransparent = false;
  // Arrow
  mutable bool FLastShowDropdownIcon = false;
  bool FShowDropDownIcon = false;
  int FMinArrowSize = 2;
  bool FAutoPopup = false;
};
