#pragma once
// The strip across the top of the main window that shows the hot links of the current
// context: one named group of links at a time, centred, on a horizontal colour gradient.
// The links of the other groups stay hidden at positions and sizes that shrink with their
// distance from the centre.
//
// Where the links go and how the background is divided is a plain function of the names, the
// link sizes and the width (sxLayoutMenuCarousel, sxMenuCarouselGradient); the control
// applies it to its links and paints the gradient.

#include "core/sxThreadSafeCollection.h"
#include "grid/sxWinGraphicControl.h"
#include "platform/sxColor.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class TsxHyperlinkMenu;
class TsxMenuCarousel;

// ---- layout

// The size of link AIndex at the font size AFontSize.
using TsxCarouselMeasure = std::function<QSize(int AIndex, int AFontSize)>;

struct TsxCarouselLinkPlace
{
  QRect Bounds;
  int FontSize = 0;
  // Only the links of the centre group show, in the window-text colour with an underline;
  // the others are grey, without an underline, and hidden.
  bool InCenterGroup = false;
};

struct TsxMenuCarouselLayout
{
  // The run of the centre group; both -1 when no item carries the name.
  int First = -1;
  int Last = -1;
  // The widths of the group's links, each with the space that follows it.
  int GroupWidth = 0;
  std::vector<TsxCarouselLinkPlace> Links;
};

struct TsxMenuCarouselMetrics
{
  QSize Client;
  int FontSize = 16;
  int SpaceInsideGroup = 10;
  int SpaceBetweenGroups = 60;
};

// Places the links of items named AGroupNames for the centre group ACenterGroupName (empty:
// every item); names compare ignoring case.
TsxMenuCarouselLayout sxLayoutMenuCarousel(const QStringList& AGroupNames, const QString& ACenterGroupName,
                                           const TsxMenuCarouselMetrics& AMetrics, const TsxCarouselMeasure& AMeasure);

struct TsxGradientSegment
{
  int Left = 0;
  int Right = 0; // exclusive
  TColor From = 0;
  TColor To = 0;
};

struct TsxMenuCarouselColors
{
  TColor Color = 8421504;
  TColor EdgeColor = 8421376;
  TColor CenterColor = 15066597;
  TColor ReflectColor = clWhite;
};

// The six gradient fills from left to right over a strip AWidth wide.
std::vector<TsxGradientSegment> sxMenuCarouselGradient(int AWidth, const TsxMenuCarouselColors& AColors);

// ---- items

class TsxMenuCarouselItem : public TsxCollectionItem
{
public:
  explicit TsxMenuCarouselItem(TsxInterfacedCollection* ACollection);
  ~TsxMenuCarouselItem() override;

  // The link the item shows (owned by the item, a child of the carousel).
  TsxHyperlinkMenu* Menu() const { return FMenu; }

  QString Caption() const;
  void SetCaption(const QString& AValue);
  // The colour of the link's underline.
  TColor Color() const;
  void SetColor(TColor AValue);
  QString GroupName() const;
  void SetGroupName(const QString& AValue);
  QString Hint() const;
  void SetHint(const QString& AValue);
  void SetOnClick(const std::function<void(QObject*)>& AValue);
  QMenu* PopupMenu() const;
  void SetPopupMenu(QMenu* AValue);

private:
  void Changed();

  TsxMenuCarousel* FCarousel = nullptr;
  QPointer<TsxHyperlinkMenu> FMenu;
};

class TsxMenuCarouselItems : public TsxThreadSafeCollection
{
public:
  explicit TsxMenuCarouselItems(TsxMenuCarousel* AMenuCarousel);

  TsxMenuCarousel* MenuCarousel() const { return FMenuCarousel; }
  TsxMenuCarouselItem* Items(int AIndex) const;
  TsxMenuCarouselItem* AddItem();
  // The link of the item at AIndex.
  TsxHyperlinkMenu* GetMenus(int AIndex) const;

private:
  friend class TsxMenuCarouselItem;
  // The next name for a link: its class and a running number.
  QString NextLinkName();

  TsxMenuCarousel* FMenuCarousel;
  int FCounter = 0;
};

// ---- the control

class TsxCustomMenuCarousel : public TsxWinGraphicControl
{
public:
  explicit TsxCustomMenuCarousel(QWidget* AParent = nullptr);

  // The wheel turns the carousel and nothing else.
  void WheelRoll(QObject* ASender, Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos,
                 bool& AHandled) override;

protected:
  virtual void RotateByWheel(int AWheelDelta) = 0;
};

using TsxCarouselNotifyEvent = std::function<void(QObject* Sender)>;

class TsxMenuCarousel : public TsxCustomMenuCarousel
{
public:
  explicit TsxMenuCarousel(QWidget* AParent = nullptr);
  ~TsxMenuCarousel() override;

  TsxMenuCarouselItems* MenuItems() const { return FMenuItems.get(); }

  const QString& CenterGroupName() const { return FCenterGroupName; }
  // A name that differs ignoring case is stored, shown and announced.
  void SetCenterGroupName(const QString& AValue);
  void SetOnCenterGroupNameChanged(const TsxCarouselNotifyEvent& AValue) { FOnCenterGroupNameChanged = AValue; }

  TColor Color() const { return FColors.Color; }
  void SetColor(TColor AValue);
  TColor EdgeColor() const { return FColors.EdgeColor; }
  void SetEdgeColor(TColor AValue);
  TColor CenterColor() const { return FColors.CenterColor; }
  void SetCenterColor(TColor AValue);
  TColor ReflectColor() const { return FColors.ReflectColor; }
  void SetReflectColor(TColor AValue);
  int SpaceInsideGroup() const { return FSpaceInsideGroup; }
  int SpaceBetweenGroups() const { return FSpaceBetweenGroups; }

  // Places the links for the current group and size.
  void Relayout();
  // The items changed: the links are placed again once control returns to the event loop.
  void ItemsChanged();
  // The layout last applied.
  const TsxMenuCarouselLayout& Layout() const { return FLayout; }

  void Paint() override;

protected:
  void RotateByWheel(int AWheelDelta) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;

private:
  void SetColorField(TColor& AField, TColor AValue);

  // Look
  TsxMenuCarouselColors FColors;
  int FSpaceInsideGroup = 10;
  int FSpaceBetweenGroups = 60;
  // Items and the group shown
  std::unique_ptr<TsxMenuCarouselItems> FMenuItems;
  QString FCenterGroupName;
  TsxCarouselNotifyEvent FOnCenterGroupNameChanged;
  // Layout
  TsxMenuCarouselLayout FLayout;
  bool FRelayoutPending = false;
  bool FDestroying = false;
};
