/*
 * Draws a strip of soft tabs from a list of captions and keeps one selected index, with -1 meaning
 * none. LayoutTabs computes the tab rectangles afresh on each call, and painting, hit testing and
 * menu placement all use it. Every selection change passes through SetTabIndex, which lets
 * FOnChanging veto it and then reports it through FOnClick. The optional FTabVisible and
 * FTabEnabled callbacks decide which tabs are laid out and which captions are drawn dimmed.
 */
#include "pages/sxSoftTabSet.h"

#include "grid/sxContextMenuPlacement.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// Room around a caption inside its tab.
constexpr int CaptionPadding = 12;
// The rounding of a tab's lower corners.
constexpr qreal TabCornerRadius = 4.0;

} // namespace

TsxSoftTabSet::TsxSoftTabSet(QWidget* AParent) : TsxWinGraphicControl(AParent)
{
  setFocusPolicy(Qt::NoFocus);
  QFont f = font();
  f.setPointSize(10);
  setFont(f);
  SetBackgroundColor(FBackgroundColor);
}

TsxSoftTabSet::~TsxSoftTabSet() = default;

void TsxSoftTabSet::AddTab(const QString& ACaption)
{
  FCaptions.append(ACaption);
  update();
}

void TsxSoftTabSet::SetCaption(int AIndex, const QString& ACaption)
{
  if (AIndex < 0 || AIndex >= Count())
    return;
  FCaptions[AIndex] = ACaption;
  update();
}

void TsxSoftTabSet::DeleteTab(int AIndex)
{
  if (AIndex < 0 || AIndex >= Count())
    return;
  FCaptions.removeAt(AIndex);
  // Removing the selected tab leaves no tab selected. Removing an earlier tab shifts the index so
  // the same caption stays selected: selected 3, delete 1, selected becomes 2.
  if (AIndex == FTabIndex)
    FTabIndex = -1;
  else if (AIndex < FTabIndex)
    --FTabIndex;
  update();
}

void TsxSoftTabSet::Clear()
{
  FCaptions.clear();
  FTabIndex = -1;
  update();
}

void TsxSoftTabSet::SetTabIndex(int AIndex)
{
  if (AIndex == FTabIndex)
    return;
  // A negative index clears the selection without calling FOnChanging or FOnClick. An index past
  // the end is ignored.
  if (AIndex < 0 || AIndex >= Count()) {
    if (AIndex < 0) {
      FTabIndex = -1;
      update();
    }
    return;
  }
  bool allow = true;
  // The handler may set allow to false, which keeps the current tab.
  if (FOnChanging)
    FOnChanging(this, AIndex, allow);
  if (!allow)
    return;
  FTabIndex = AIndex;
  update();
  if (FOnClick)
    FOnClick(this);
}

int TsxSoftTabSet::TabAtPos(QPoint APos) const
{
  const std::vector<QRect> rects = LayoutTabs();
  for (int i = 0; i < static_cast<int>(rects.size()); ++i)
    if (!rects[i].isEmpty() && rects[i].contains(APos))
      return i;
  return -1;
}

QRect TsxSoftTabSet::TabRect(int AIndex) const
{
  return AIndex >= 0 && AIndex < Count() ? LayoutTabs()[AIndex] : QRect();
}

QString TsxSoftTabSet::FittedCaption(const QString& ACaption, int AWidth, const QFontMetrics& AMetrics)
{
  const int captionWidth = AMetrics.horizontalAdvance(ACaption);
  // When even "X..." is wider than the room and the caption does not fit, an empty string is
  // returned and Paint draws no text for that tab.
  if (AWidth < AMetrics.horizontalAdvance(QStringLiteral("X...")) && AWidth < captionWidth)
    return QString();
  if (captionWidth <= AWidth)
    return ACaption;
  // Cut at the end and mark the cut with "...", as the caption's own text is drawn.
  for (int n = ACaption.size() - 1; n > 0; --n) {
    const QString cut = ACaption.left(n) + QStringLiteral("...");
    if (AMetrics.horizontalAdvance(cut) <= AWidth)
      return cut;
  }
  // Reached only when no cut down to one character plus "..." fits the width.
  return QStringLiteral("...");
}

void TsxSoftTabSet::SetBackgroundColor(TColor AValue)
{
  FBackgroundColor = AValue;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, sxColor::ToQColor(AValue));
  setPalette(pal);
  update();
}

void TsxSoftTabSet::SetSelectedColor(TColor AValue)
{
  FSelectedColor = AValue;
  update();
}

void TsxSoftTabSet::SetUnselectedColor(TColor AValue)
{
  FUnselectedColor = AValue;
  update();
}

void TsxSoftTabSet::SetMargins(int AStart, int AEnd)
{
  FStartMargin = AStart;
  FEndMargin = AEnd;
  update();
}

int TsxSoftTabSet::PreferredHeight() const
{
  // The strip is never shorter than 22 pixels.
  return std::max(22, fontMetrics().height() + 8);
}

void TsxSoftTabSet::SetPopupMenu(QMenu* AMenu)
{
  // The menu being replaced is deleted. The new one becomes a child of the strip and keeps its
  // window flags, so it still opens as a popup.
  if (FPopupMenu && FPopupMenu != AMenu)
    delete FPopupMenu;
  FPopupMenu = AMenu;
  if (AMenu)
    AMenu->setParent(this, AMenu->windowFlags());
}

bool TsxSoftTabSet::ShowsTab(int AIndex) const
{
  // A hidden tab still shows while it is the selected one, so the page in view keeps its tab.
  return AIndex == FTabIndex || !FTabVisible || FTabVisible(AIndex);
}

bool TsxSoftTabSet::TabEnabled(int AIndex) const
{
  return !FTabEnabled || FTabEnabled(AIndex);
}

std::vector<QRect> TsxSoftTabSet::LayoutTabs() const
{
  std::vector<QRect> rects(FCaptions.size());
  const QFontMetrics metrics = fontMetrics();
  std::vector<int> widths(FCaptions.size(), 0);
  int total = 0;
  for (int i = 0; i < Count(); ++i)
    if (ShowsTab(i)) {
      // Only shown tabs get a width. Hidden ones keep 0 and are skipped below, so their rectangles
      // stay empty.
      widths[i] = metrics.horizontalAdvance(FCaptions[i]) + CaptionPadding;
      total += widths[i];
    }
  const int room = std::max(0, width() - FStartMargin - FEndMargin);
  // Too many tabs for the strip: every tab gives up the same share of its width.
  const double scale = total > room && total > 0 ? static_cast<double>(room) / total : 1.0;
  double x = FStartMargin;
  for (int i = 0; i < Count(); ++i) {
    if (!widths[i])
      continue;
    const double w = widths[i] * scale;
    // The width comes from the difference of the rounded left and right edges, so neighbouring
    // tabs meet without gaps. Every tab is at least 1 pixel wide and 1 pixel high.
    rects[i] = QRect(static_cast<int>(x), 0, std::max(1, static_cast<int>(x + w) - static_cast<int>(x)),
                     std::max(1, height() - 2));
    x += w;
  }
  return rects;
}

void TsxSoftTabSet::Paint()
{
  QPainter* canvas = Canvas();
  if (!canvas)
    return;
  const std::vector<QRect> rects = LayoutTabs();
  canvas->fillRect(PaintRect(), sxColor::ToQColor(FBackgroundColor));
  canvas->setRenderHint(QPainter::Antialiasing, true);
  const QFontMetrics metrics = fontMetrics();
  const QColor outline = sxColor::ToQColor(FBackgroundColor).darker(140);
  for (int i = 0; i < Count(); ++i) {
    const QRect rect = rects[i];
    if (rect.isEmpty())
      continue;
    // A soft tab hangs from the top edge: square at the top, rounded below.
    QPainterPath shape;
    // Raising the top by the radius pushes the upper rounded corners above the strip, so only the
    // lower corners show. The half-pixel insets keep the outline on pixel centres.
    const QRectF r = QRectF(rect).adjusted(0.5, -TabCornerRadius, -0.5, -0.5);
    shape.addRoundedRect(r, TabCornerRadius, TabCornerRadius);
    canvas->setPen(outline);
    canvas->setBrush(sxColor::ToQColor(i == FTabIndex ? FSelectedColor : FUnselectedColor));
    canvas->drawPath(shape);
    // The caption sits 2 pixels lower and 1 to the right of its tab.
    const QRect textRect = rect.translated(1, 2);
    const QString text = FittedCaption(FCaptions[i], textRect.width(), metrics);
    if (text.isEmpty())
      continue;
    canvas->setPen(TabEnabled(i) ? palette().color(QPalette::WindowText)
                                 : palette().color(QPalette::Disabled, QPalette::WindowText));
    canvas->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  }
}

void TsxSoftTabSet::mousePressEvent(QMouseEvent* AEvent)
{
  const int tab = TabAtPos(AEvent->position().toPoint());
  // FOnMouseDown may destroy the strip. The guarded pointer lets the handler return before
  // touching members.
  QPointer<TsxSoftTabSet> self(this);
  if (FOnMouseDown)
    FOnMouseDown(this, AEvent->button(), tab);
  if (!self)
    return;
  // Only a left press on a tab selects it. Other buttons and empty space are only reported.
  if (AEvent->button() == Qt::LeftButton && tab >= 0)
    SetTabIndex(tab);
  AEvent->accept();
}

void TsxSoftTabSet::contextMenuEvent(QContextMenuEvent* AEvent)
{
  if (FPopupMenu) {
    // The keyboard's place is the selected tab.
    const QRect tab = TabRect(FTabIndex);
    FPopupMenu->popup(sxContextMenuPlacement::ContextMenuPoint(
      sxContextMenuPlacement::SourceOf(AEvent->reason()),
      tab.isEmpty() ? QRect() : QRect(mapToGlobal(tab.topLeft()), tab.size()), true, AEvent->globalPos()));
    AEvent->accept();
  }
}
