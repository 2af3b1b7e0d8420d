/*
 * Places, colours and paints the menu carousel: a horizontal strip whose hot links are the items
 * of a collection. Each item owns one hyperlink menu, a child widget of the carousel. A change to
 * an item's caption, group or popup menu queues one relayout. Relayout gathers the group names,
 * measures each link at a given font size, has sxLayoutMenuCarousel compute bounds and sizes, then
 * sets each link's font, colour, underline and geometry, and shows only the centre group's links.
 * Paint fills the strip with the gradient segments of sxMenuCarouselGradient. Resizes and font
 * changes relayout at once.
 */
#include "ui/sxMenuCarousel.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxHyperlink.h"

#include <QEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The grey of the links outside the centre group.
constexpr TColor cFadedLinkColor = 8421504;
// The bands at both ends of the strip.
constexpr int cEndBand = 5;

// Group names match without regard to case, so "Tags" and "tags" are one group.
bool sameGroup(const QString& A, const QString& B)
{
  return QString::compare(A, B, Qt::CaseInsensitive) == 0;
}

int roundToInt(double AValue)
{
  // Rounds to nearest under the default rounding mode, so 13.75 gives 14 and 11.25 gives 11.
  return static_cast<int>(std::nearbyint(AValue));
}

} // namespace

// ---- layout

TsxMenuCarouselLayout sxLayoutMenuCarousel(const QStringList& AGroupNames, const QString& ACenterGroupName,
                                           const TsxMenuCarouselMetrics& AMetrics, const TsxCarouselMeasure& AMeasure)
{
  TsxMenuCarouselLayout layout;
  const int count = static_cast<int>(AGroupNames.size());
  layout.Links.resize(static_cast<size_t>(count));
  const int width = AMetrics.Client.width();
  const int height = AMetrics.Client.height();
  const int space = AMetrics.SpaceInsideGroup;

  // The centre group: every item without a name, else the first run of items with the name.
  if (ACenterGroupName.isEmpty()) {
    // With no centre name the whole list is the centre group, so the loops for the items before
    // and after it run zero times.
    if (count > 0) {
      layout.First = 0;
      layout.Last = count - 1;
    }
  } else {
    for (int i = 0; i < count; ++i)
      if (sameGroup(AGroupNames[i], ACenterGroupName)) {
        // Only the first run of matching items counts; a later item of the same group outside that
        // run is placed as a side item.
        layout.First = layout.Last = i;
        while (layout.Last + 1 < count && sameGroup(AGroupNames[layout.Last + 1], ACenterGroupName))
          ++layout.Last;
        break;
      }
  }

  // Each item adds its width plus the inner space, so the total also counts a space after the last
  // item.
  if (layout.First >= 0)
    for (int i = layout.First; i <= layout.Last; ++i)
      layout.GroupWidth += AMeasure(i, AMetrics.FontSize).width() + space;

  // The group, centred.
  int x = (width - layout.GroupWidth) / 2;
  // The group is centred on the client width; a client 400 wide with a group 200 wide starts it at
  // x = 100, and a group wider than the client starts at a negative x.
  const int groupStart = x;
  int bottomGap = 0;
  if (layout.First >= 0)
    for (int i = layout.First; i <= layout.Last; ++i) {
      const QSize size = AMeasure(i, AMetrics.FontSize);
      const int top = (height - size.height()) / 2;
      TsxCarouselLinkPlace& place = layout.Links[static_cast<size_t>(i)];
      place.Bounds = QRect(QPoint(x, top), size);
      place.FontSize = AMetrics.FontSize;
      place.InCenterGroup = true;
      x += size.width() + space;
      // The last centre link's gap below it sets the shared baseline: every side link's bottom is
      // placed at the same distance from the bottom. With no centre group the gap stays 0 and side
      // links sit on the bottom edge.
      bottomGap = height - (top + size.height());
    }

  // The items after the group shrink and move closer together the farther they are.
  x += AMetrics.SpaceBetweenGroups;
  const int after = count - layout.Last;
  for (int i = layout.Last + 1; i < count; ++i) {
    // p grows from near 0 to near 1 with the distance. With 6 items, Last = 2 and font size 16:
    // after = 4, item 3 gets p = 0.25 and size round(16 - 1 - 1.25) = 14, and item 5 gets p = 0.75
    // and size 11.
    const double p = groupStart == 0 ? 0.0 : static_cast<double>(i - layout.Last) / after;
    TsxCarouselLinkPlace& place = layout.Links[static_cast<size_t>(i)];
    place.FontSize = roundToInt(AMetrics.FontSize - 1 - 5 * p);
    const QSize size = AMeasure(i, place.FontSize);
    place.Bounds = QRect(QPoint(x, height - bottomGap - size.height()), size);
    // The gap to the next item shrinks by the same share, so the far items crowd together.
    x += roundToInt(space * (1 - p)) + size.width();
  }

  // The items before the group, right-aligned leftwards from its start.
  x = groupStart - AMetrics.SpaceBetweenGroups;
  for (int i = layout.First - 1; i >= 0; --i) {
    // With First = 2 and font size 16: item 1 has p = 1/3 and size 13, and item 0 has p = 2/3 and
    // size 12. Each is right-aligned at x, and x then moves left by its width plus the shrunken
    // space.
    const double p = static_cast<double>(layout.First - i) / (layout.First + 1);
    TsxCarouselLinkPlace& place = layout.Links[static_cast<size_t>(i)];
    place.FontSize = roundToInt(AMetrics.FontSize - 1 - 5 * p);
    const QSize size = AMeasure(i, place.FontSize);
    place.Bounds = QRect(QPoint(x - size.width(), height - bottomGap - size.height()), size);
    x -= roundToInt(space * (1 - p)) + size.width();
  }
  return layout;
}

std::vector<TsxGradientSegment> sxMenuCarouselGradient(int AWidth, const TsxMenuCarouselColors& AColors)
{
  std::vector<TsxGradientSegment> segments;
  // Each segment is clamped to [left, width], so on a narrow strip the later segments collapse to
  // zero width rather than overlap. Paint skips those.
  const int width = std::max(0, AWidth);
  int left = 0;
  auto add = [&](int ARight, TColor AFrom, TColor ATo) {
    const int right = std::clamp(ARight, left, width);
    segments.push_back({left, right, AFrom, ATo});
    left = right;
  };
  // For width 200 the segments run 0–5, 5–25, 25–45 (flat reflect colour), 45–145, 145–195 and
  // 195–200.
  add(cEndBand, AColors.Color, AColors.EdgeColor);
  add(left + width / 10, AColors.EdgeColor, AColors.ReflectColor);
  add(left + width / 10, AColors.ReflectColor, AColors.ReflectColor);
  add(left + width / 2, AColors.ReflectColor, AColors.CenterColor);
  add(width - cEndBand, AColors.CenterColor, AColors.EdgeColor);
  add(width, AColors.EdgeColor, AColors.Color);
  return segments;
}

// ---- TsxMenuCarouselItem

TsxMenuCarouselItem::TsxMenuCarouselItem(TsxInterfacedCollection* ACollection) : TsxCollectionItem(ACollection)
{
  // Without a carousel collection the item gets no link. Every getter then returns an empty value
  // and every setter does nothing.
  auto* items = dynamic_cast<TsxMenuCarouselItems*>(ACollection);
  if (!items || !items->MenuCarousel())
    return;
  FCarousel = items->MenuCarousel();
  FMenu = new TsxHyperlinkMenu(FCarousel);
  FMenu->setObjectName(items->NextLinkName());
  FMenu->SetTransparent(true);
  // Placed and shown by the carousel.
  FMenu->hide();
  FCarousel->ItemsChanged();
}

TsxMenuCarouselItem::~TsxMenuCarouselItem()
{
  // FMenu is a guarded pointer, so a link already destroyed elsewhere gives a null pointer here
  // and nothing is deleted twice.
  delete FMenu.data();
  if (FCarousel)
    FCarousel->ItemsChanged();
}

void TsxMenuCarouselItem::Changed()
{
  if (FCarousel)
    FCarousel->ItemsChanged();
}

QString TsxMenuCarouselItem::Caption() const
{
  return FMenu ? FMenu->text() : QString();
}

void TsxMenuCarouselItem::SetCaption(const QString& AValue)
{
  if (!FMenu || FMenu->text() == AValue)
    return;
  FMenu->setText(AValue);
  Changed();
}

TColor TsxMenuCarouselItem::Color() const
{
  return FMenu ? sxColor::FromQColor(FMenu->LinkUnderline().color()) : 0;
}

// The underline colour does not change any size, so unlike caption or group no relayout is queued.
void TsxMenuCarouselItem::SetColor(TColor AValue)
{
  if (!FMenu)
    return;
  QPen pen = FMenu->LinkUnderline();
  pen.setColor(sxColor::ToQColor(AValue));
  FMenu->SetLinkUnderline(pen);
}

QString TsxMenuCarouselItem::GroupName() const
{
  return FMenu ? FMenu->GroupName() : QString();
}

void TsxMenuCarouselItem::SetGroupName(const QString& AValue)
{
  if (!FMenu || FMenu->GroupName() == AValue)
    return;
  FMenu->SetGroupName(AValue);
  Changed();
}

QString TsxMenuCarouselItem::Hint() const
{
  return FMenu ? FMenu->toolTip() : QString();
}

void TsxMenuCarouselItem::SetHint(const QString& AValue)
{
  if (FMenu)
    FMenu->setToolTip(AValue);
}

void TsxMenuCarouselItem::SetOnClick(const std::function<void(QObject*)>& AValue)
{
  if (FMenu)
    FMenu->SetOnClick(AValue);
}

QMenu* TsxMenuCarouselItem::PopupMenu() const
{
  return FMenu ? FMenu->PopupMenu() : nullptr;
}

void TsxMenuCarouselItem::SetPopupMenu(QMenu* AValue)
{
  if (!FMenu)
    return;
  FMenu->SetPopupMenu(AValue);
  Changed();
}

// ---- TsxMenuCarouselItems

TsxMenuCarouselItems::TsxMenuCarouselItems(TsxMenuCarousel* AMenuCarousel)
  : TsxThreadSafeCollection(&sxMakeCollectionItem<TsxMenuCarouselItem>),
    FMenuCarousel(AMenuCarousel)
{}

TsxMenuCarouselItem* TsxMenuCarouselItems::Items(int AIndex) const
{
  return static_cast<TsxMenuCarouselItem*>(GetItem(AIndex));
}

TsxMenuCarouselItem* TsxMenuCarouselItems::AddItem()
{
  return static_cast<TsxMenuCarouselItem*>(Add());
}

TsxHyperlinkMenu* TsxMenuCarouselItems::GetMenus(int AIndex) const
{
  return Items(AIndex)->Menu();
}

QString TsxMenuCarouselItems::NextLinkName()
{
  const QString base = QStringLiteral("TsxHyperlinkMenu");
  QString name = base + QString::number(++FCounter);
  // The name must be unique among the carousel's direct children. From counter 0 the first name is
  // "TsxHyperlinkMenu1". If that name is taken, the next try is "TsxHyperlinkMenu11" and the
  // counter moves to 2.
  while (FMenuCarousel && FMenuCarousel->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
    name = base + QString::number(FCounter++) + QLatin1Char('1');
  return name;
}

// ---- TsxCustomMenuCarousel

TsxCustomMenuCarousel::TsxCustomMenuCarousel(QWidget* AParent) : TsxWinGraphicControl(AParent)
{
  setFocusPolicy(Qt::NoFocus);
}

void TsxCustomMenuCarousel::WheelRoll(QObject*, Qt::KeyboardModifiers, int AWheelDelta, QPoint, bool& AHandled)
{
  // The event is always marked handled, even though this carousel's RotateByWheel does nothing, so
  // the wheel never reaches the parent.
  RotateByWheel(AWheelDelta);
  AHandled = true;
}

// ---- TsxMenuCarousel

TsxMenuCarousel::TsxMenuCarousel(QWidget* AParent) : TsxCustomMenuCarousel(AParent)
{
  QFont carouselFont = font();
  carouselFont.setPointSize(16);
  setFont(carouselFont);
  FMenuItems = std::make_unique<TsxMenuCarouselItems>(this);
}

TsxMenuCarousel::~TsxMenuCarousel()
{
  // Set before the items are destroyed, so each item's destructor finds ItemsChanged returning
  // early and queues no relayout on a dying carousel.
  FDestroying = true;
  SetLoadingOrDestroying(true);
  FMenuItems.reset();
}

void TsxMenuCarousel::SetCenterGroupName(const QString& AValue)
{
  // Only a change beyond letter case relays out the links and fires the change callback.
  if (sameGroup(AValue, FCenterGroupName))
    return;
  FCenterGroupName = AValue;
  Relayout();
  update();
  if (FOnCenterGroupNameChanged)
    FOnCenterGroupNameChanged(this);
}

void TsxMenuCarousel::SetColorField(TColor& AField, TColor AValue)
{
  if (AField == AValue)
    return;
  AField = AValue;
  update();
}

void TsxMenuCarousel::SetColor(TColor AValue)
{
  SetColorField(FColors.Color, AValue);
}
void TsxMenuCarousel::SetEdgeColor(TColor AValue)
{
  SetColorField(FColors.EdgeColor, AValue);
}
void TsxMenuCarousel::SetCenterColor(TColor AValue)
{
  SetColorField(FColors.CenterColor, AValue);
}
void TsxMenuCarousel::SetReflectColor(TColor AValue)
{
  SetColorField(FColors.ReflectColor, AValue);
}

void TsxMenuCarousel::ItemsChanged()
{
  // Changes coalesce: many item edits in one pass of the event loop lead to a single relayout.
  // Because the carousel is the context object, Qt drops the queued call if the carousel is
  // destroyed first.
  if (FDestroying || FRelayoutPending)
    return;
  FRelayoutPending = true;
  QMetaObject::invokeMethod(
    this,
    [this] {
      FRelayoutPending = false;
      Relayout();
      update();
    },
    Qt::QueuedConnection);
}

void TsxMenuCarousel::Relayout()
{
  if (FDestroying || !FMenuItems)
    return;
  const int count = FMenuItems->Count();
  QStringList names;
  names.reserve(count);
  for (int i = 0; i < count; ++i)
    names << FMenuItems->Items(i)->GroupName();

  const QFont carouselFont = font();
  auto fontOfSize = [&carouselFont](int ASize) {
    QFont linkFont = carouselFont;
    // Sizes below 1 are raised to 1, since the far side items can compute small or negative sizes.
    linkFont.setPointSize(std::max(1, ASize));
    return linkFont;
  };
  auto measure = [&](int AIndex, int AFontSize) {
    TsxHyperlinkMenu* link = FMenuItems->GetMenus(AIndex);
    if (!link)
      return QSize();
    // Measuring sets the link's font as a side effect; the loop below sets each link's final font
    // again.
    link->setFont(fontOfSize(AFontSize));
    return link->sizeHint();
  };
  TsxMenuCarouselMetrics metrics;
  metrics.Client = contentsRect().size();
  metrics.FontSize = carouselFont.pointSize();
  metrics.SpaceInsideGroup = FSpaceInsideGroup;
  metrics.SpaceBetweenGroups = FSpaceBetweenGroups;
  FLayout = sxLayoutMenuCarousel(names, FCenterGroupName, metrics, measure);

  const QColor windowText = palette().color(QPalette::WindowText);
  const QColor faded = sxColor::ToQColor(cFadedLinkColor);
  for (int i = 0; i < count; ++i) {
    TsxHyperlinkMenu* link = FMenuItems->GetMenus(i);
    if (!link)
      continue;
    const TsxCarouselLinkPlace& place = FLayout.Links[static_cast<size_t>(i)];
    link->setFont(fontOfSize(place.FontSize));
    QPalette colours = link->palette();
    colours.setColor(QPalette::WindowText, place.InCenterGroup ? windowText : faded);
    link->setPalette(colours);
    link->SetAlwaysShowUnderline(place.InCenterGroup);
    // The layout works in content coordinates, so bounds are shifted by the contents rectangle's
    // offset.
    link->setGeometry(place.Bounds.translated(contentsRect().topLeft()));
    link->setVisible(place.InCenterGroup);
  }
}

void TsxMenuCarousel::Paint()
{
  if (IsLoadingOrDestroying() || !parentWidget() || !Canvas())
    return;
  try {
    QPainter& canvas = *Canvas();
    const QRect client = rect();
    for (const TsxGradientSegment& segment : sxMenuCarouselGradient(client.width(), FColors)) {
      if (segment.Right <= segment.Left)
        continue;
      QLinearGradient gradient(segment.Left, 0, segment.Right, 0);
      gradient.setColorAt(0, sxColor::ToQColor(segment.From));
      gradient.setColorAt(1, sxColor::ToQColor(segment.To));
      canvas.fillRect(QRect(segment.Left, client.top(), segment.Right - segment.Left, client.height()), gradient);
    }
  } catch (const std::exception& e) {
    // A failure while painting is reported as a paint error and does not leave the paint handler.
    sxNotificator::Error<EsxPaintError>(QStringLiteral("TsxMenuCarousel: ") + sxExceptionMessage(e));
  }
}

void TsxMenuCarousel::RotateByWheel(int) {}

void TsxMenuCarousel::resizeEvent(QResizeEvent* AEvent)
{
  TsxCustomMenuCarousel::resizeEvent(AEvent);
  // Relayout runs at once rather than queued, so links follow the new size in the same event.
  Relayout();
}

void TsxMenuCarousel::changeEvent(QEvent* AEvent)
{
  TsxCustomMenuCarousel::changeEvent(AEvent);
  if (AEvent->type() == QEvent::FontChange)
    Relayout();
}
