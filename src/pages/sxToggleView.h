#pragma once
// The row of view switches in a tab's header: one link-styled switch per view of the tab
// (the operations list, the diagram); switching one on shows its view and hides the others.
// TsxToggleViewCollection and TsxToggleViewItem hold the switches, TsxToggleView is the row
// itself, and Tsx3dStylePanel is the header panel with shaded, rounded padding bands.

#include "grid/sxHyperlink.h"
#include "platform/sxColor.h"

#include <QByteArray>
#include <QMargins>
#include <QPen>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class TsxToggleViewCollection;
class TsxToggleViewItem;

enum class TsxToggleHighlighMode
{
  tghmUnderline,
  tghmFillBackground
};

// A hyperlink class reference: makes the hyperlink that draws a switch.
using TsxHyperlinkClass = std::function<TsxHyperlink*(QWidget* AParent)>;
using TsxToggleItemEvent = std::function<void(TsxToggleViewCollection* ASender, TsxToggleViewItem* AItem)>;
using TsxGetViewContainerEvent = std::function<QWidget*()>;
// The active switch changed: its name (empty for none) and the name of the one before.
using TsxToggleViewToggledEvent =
  std::function<void(QObject* ASender, const QByteArray& AView, const QByteArray& APriorView)>;

// One switch: its hyperlink (owned) and the view it shows (not owned).
class TsxToggleViewItem
{
public:
  TsxToggleViewItem(TsxToggleViewCollection* ACollection, const QByteArray& AName);
  ~TsxToggleViewItem();
  TsxToggleViewItem(const TsxToggleViewItem&) = delete;
  TsxToggleViewItem& operator=(const TsxToggleViewItem&) = delete;

  TsxHyperlink* MenuItem() const { return FMenuItem; }
  QWidget* View() const { return FView; }
  // Places the view into the view container; it shows only while the switch is on.
  void SetView(QWidget* AValue);
  bool IsToggled() const { return FIsToggled; }
  // A change first tells the collection (on or off), unless it comes from inside this very
  // change; then the hyperlink and the view follow.
  void SetIsToggled(bool AValue);
  const QByteArray& Name() const { return FName; }
  void SetName(const QByteArray& AValue) { FName = AValue; }
  int Index() const;
  TsxToggleViewCollection* Collection() const { return FCollection; }

  // The hyperlink's look for the switch's state and the collection's highlight mode.
  void ApplyHighlight();

private:
  void ShowView();

  TsxToggleViewCollection* FCollection;
  QPointer<TsxHyperlink> FMenuItem;
  QPointer<QWidget> FView;
  bool FIsToggled = false;
  QByteArray FName;
  // Set while the setter runs: the collection's handlers may set the switch again.
  bool FSettingToggledFlag = false;
};

class TsxToggleViewCollection
{
public:
  // The switches' hyperlinks go into AOwnerControl.
  explicit TsxToggleViewCollection(QWidget* AOwnerControl);
  ~TsxToggleViewCollection();
  TsxToggleViewCollection(const TsxToggleViewCollection&) = delete;
  TsxToggleViewCollection& operator=(const TsxToggleViewCollection&) = delete;

  // Appends a switch (its hyperlink made in the toggles container) and raises AfterToggleAdded.
  TsxToggleViewItem* Add(const QByteArray& AName);
  // Raises BeforeToggleDeleted, then frees the switch with its hyperlink.
  void Delete(int AIndex);
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  // The last switch whose name equals AName ignoring case; -1 when none.
  int IndexOf(const QByteArray& AName) const;
  TsxToggleViewItem* GetToggleByName(const QByteArray& AName) const;
  // Null outside the switches.
  TsxToggleViewItem* GetToggleByIndex(int AIndex) const;
  int IndexOfItem(const TsxToggleViewItem* AItem) const;

  TColor TogglesColor() const { return FTogglesColor; }
  // In underline mode every switch's underline takes the new colour.
  void SetTogglesColor(TColor AValue);
  TsxToggleHighlighMode HighlightMode() const { return FHighlightMode; }
  void SetHighlightMode(TsxToggleHighlighMode AValue);
  // The pen every new hyperlink copies.
  const QPen& LinkUnderline() const { return FLinkUnderline; }
  const TsxHyperlinkClass& MenuItemClass() const { return FMenuItemClass; }
  void SetMenuItemClass(const TsxHyperlinkClass& AValue) { FMenuItemClass = AValue; }
  QWidget* TogglesContainer() const { return FTogglesContainer; }
  // Where the views go: the container event's answer, none without one.
  QWidget* ViewContainer() const { return FOnGetViewContainer ? FOnGetViewContainer() : nullptr; }

  TsxToggleItemEvent AfterToggleAdded;
  TsxToggleItemEvent BeforeToggleDeleted;
  TsxGetViewContainerEvent OnGetViewContainer() const { return FOnGetViewContainer; }
  void SetOnGetViewContainer(const TsxGetViewContainerEvent& AValue) { FOnGetViewContainer = AValue; }
  TsxToggleItemEvent OnToggleItemOff;
  TsxToggleItemEvent OnToggleItemOn;

private:
  // Sets the underline pen for the mode.
  void ApplyHighlightMode();

  QPointer<QWidget> FTogglesContainer;
  std::vector<std::unique_ptr<TsxToggleViewItem>> FItems;
  TsxGetViewContainerEvent FOnGetViewContainer;
  TColor FTogglesColor = 0;
  TsxHyperlinkClass FMenuItemClass;
  TsxToggleHighlighMode FHighlightMode = TsxToggleHighlighMode::tghmUnderline;
  QPen FLinkUnderline;
};

// A control that paints no background of its own: its parent shows through.
class TsxTransparentWinControl : public QWidget
{
public:
  explicit TsxTransparentWinControl(QWidget* AParent = nullptr);
};

// The row of switches. Exactly one switch is on at a time once one has been chosen; turning
// another on turns the former off and raises OnViewToggled.
class TsxToggleView : public TsxTransparentWinControl
{
public:
  TsxToggleView(QWidget* AOwner, QWidget* AViewContainer);
  ~TsxToggleView() override;

  // Appends a switch titled ATitle that shows AView; answers its index.
  int Add(const QByteArray& AName, const QString& ATitle, QWidget* AView);
  void Delete(int AIndex);
  void Delete(const QByteArray& AName);
  void Clear();
  TsxToggleViewItem* GetItemByIndex(int AIndex) const { return FToggles->GetToggleByIndex(AIndex); }
  TsxToggleViewItem* GetItemByName(const QByteArray& AName) const { return FToggles->GetToggleByName(AName); }
  int Count() const { return FToggles->Count(); }

  // The name of the active switch; empty for none. Writing a name turns that switch on.
  QByteArray ActiveToggle() const;
  void SetActiveToggle(const QByteArray& AValue);
  int ActiveToggleIndex() const { return FActiveToggleIndex; }
  // Makes the switch active (turning it on) and raises OnViewToggled. Meant for the case
  // of no active switch; a change between switches goes through a switch's IsToggled.
  void SetActiveToggleIndex(int AValue);

  TColor UnderlineColor() const { return FToggles->TogglesColor(); }
  void SetUnderlineColor(TColor AValue) { FToggles->SetTogglesColor(AValue); }
  const TsxHyperlinkClass& MenuItemClass() const { return FToggles->MenuItemClass(); }
  void SetMenuItemClass(const TsxHyperlinkClass& AValue) { FToggles->SetMenuItemClass(AValue); }
  TsxToggleViewCollection* ToggleCollection() const { return FToggles.get(); }
  QWidget* ViewContainer() const { return FViewContainer; }

  const TsxToggleViewToggledEvent& OnViewToggled() const { return FOnViewToggled; }
  void SetOnViewToggled(const TsxToggleViewToggledEvent& AValue) { FOnViewToggled = AValue; }

  // Places the hyperlinks in one row and sizes the row to them.
  void ArrangeToggles();

protected:
  bool event(QEvent* AEvent) override;

private:
  void ToggleItemOn(TsxToggleViewItem* AItem);
  void ToggleItemOff(TsxToggleViewItem* AItem);
  void ToggleDeleted(TsxToggleViewItem* AItem);

  std::unique_ptr<TsxToggleViewCollection> FToggles;
  QByteArray FOldToggle;
  QPointer<QWidget> FViewContainer;
  int FActiveToggleIndex = -1;
  TsxToggleViewToggledEvent FOnViewToggled;
  bool FArranging = false;
};

// The header panel: its outer colour, and padding bands shaded from that colour towards its
// shadow in rounded steps; inside the padding, the panel's own colour.
class Tsx3dStylePanel : public QWidget
{
public:
  explicit Tsx3dStylePanel(QWidget* AParent = nullptr);

  TColor BgColor() const { return FBgColor; }
  // Stores the colour and its shadow and repaints at once.
  void SetBgColor(TColor AValue);
  // The shade of the colour drawn deepest in a band.
  TColor ShadowColor() const { return FShadowColor; }
  // The panel's own colour, inside the padding.
  TColor Color() const;
  void SetColor(TColor AValue);
  const QMargins& Padding() const { return FPadding; }
  void SetPadding(const QMargins& AValue);

  // The colour of step i of a band p deep: from the outer colour (i = 0) to the shadow
  // (i = p) in equal steps per channel, each rounded.
  static TColor BandColor(TColor AFrom, TColor ATo, int AStep, int ADepth);

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  TColor FBgColor = 0;
  TColor FShadowColor = 0;
  QMargins FPadding;
};
