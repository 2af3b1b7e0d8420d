/*
 * Manages a grid's paint cache, an off-screen RGB image that rendering fills in display
 * coordinates and that the paint event copies to the widget. NodeNeedsRepaint and resizeEvent only
 * set the pending-repaint flag and ask Qt for an update; Paint then renders when the flag is set,
 * the cache is missing or smaller than the widget, and copies the painted rect. The coordinate
 * helpers shift rectangles outside the fixed areas by the client origin plus the fixed area's
 * size. TsxVariableRenderRowGrid renders whole rows into the cache, scroll rows below the top
 * fixed band and top fixed rows over them.
 */
#include "grid/sxPaintableGrid.h"

#include "core/sxCustomEventSubscriber.h"
#include "core/sxDisplaySettingsController.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxPaintedTexts.h"
#include "grid/sxTreeRow.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace {

const QString DisplaySettingsChangedEvent = QStringLiteral("DisplaySettingsChanged");
const QRect NoRect = QRect(QPoint(-1, -1), QPoint(-2, -2)); // (-1, -1, -1, -1) right/bottom-exclusive

} // namespace

TsxPaintableGrid::TsxPaintableGrid(QWidget* AParent) : TsxNavigatedGrid(AParent)
{
  // Paint covers its whole area itself, from the cache or from the base class, so Qt need not
  // clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Starting with a placeholder and FNoCacheImage set makes the first Paint render.
  ResetCache();
}

TsxPaintableGrid::~TsxPaintableGrid()
{
  // Both devices drop their records of painted texts, the widget and its cache image.
  sxPaintedTexts::Forget(this);
  sxPaintedTexts::Forget(&FCacheImage);
  // Deleted by its Qt parent without teardown(): the controller stops reaching this grid
  // here, before the lower layers go, not only once QObject reports the grid destroyed.
  TearDownPaintLayer();
}

void TsxPaintableGrid::teardown()
{
  // Detaching through SetDisplaySettings also calls SetChanged; the destructor path only
  // unsubscribes.
  if (!FPaintLayerTornDown)
    SetDisplaySettings(nullptr);
  TearDownPaintLayer();
  TsxNavigatedGrid::teardown();
}

void TsxPaintableGrid::TearDownPaintLayer()
{
  if (FPaintLayerTornDown)
    return;
  // Set before unsubscribing, so teardown() followed by the destructor unsubscribes once.
  FPaintLayerTornDown = true;
  if (FDisplaySettings)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FDisplaySettings);
  FDisplaySettings = nullptr;
}

bool TsxPaintableGrid::CanPaint()
{
  const TsxGridState s = GridState();
  // A grid without a parent widget, or saving, or loading by either flag, does not paint.
  return !IsNonInteractive() && OwnVisible() && !IsLoadingOrDestroying() && !s.Contains(TsxGridStates::gsLoading) &&
         !s.Contains(TsxGridStates::gsSaving) && parentWidget() != nullptr;
}

bool TsxPaintableGrid::CanRefreshView()
{
  const TsxGridState s = GridState();
  // Loading still allows a refresh once the configuration is loaded; a zero width or height never
  // does.
  return !IsCleared() && OwnVisible() && !IsLoadingOrDestroying() && GetGridWidth() > 0 && GetGridHeight() > 0 &&
         !(s.Contains(TsxGridStates::gsLoading) && !ConfigLoaded()) && !s.Contains(TsxGridStates::gsSaving);
}

void TsxPaintableGrid::RefreshView()
{
  update();
}

void TsxPaintableGrid::PrepareCache()
{
  try {
    // The cache is reallocated only when this size changes, e.g. a 400x300 control gets a 532x432
    // cache.
    const QSize size(width() + 132, height() + 132);
    if (FCacheImage.size() != size)
      FCacheImage = QImage(size, QImage::Format_RGB32);
    FCacheImage.fill(sxColor::ToQColor(GetBgColor()));
    // The fill paints over every text stamp the record holds for the cache.
    sxPaintedTexts::Filled(&FCacheImage, FCacheImage.rect());
    FNoCacheImage = false;
  } catch (const std::exception& E) {
    sxNotificator::Error<EsxPaintError>(QStringLiteral("Graphics error: ") + objectName() + QStringLiteral(" - ") +
                                        QString::fromUtf8(E.what()));
  }
}

void TsxPaintableGrid::ResetCache()
{
  sxPaintedTexts::Forget(&FCacheImage);
  // The record is forgotten before the image is replaced, so no stamps outlive its pixels.
  FCacheImage = QImage(100, 100, QImage::Format_RGB32);
  FCacheImage.fill(Qt::white);
  FNoCacheImage = true;
}

void TsxPaintableGrid::ResetItemLists()
{
  TsxNavigatedGrid::ResetItemLists();
  // Visual index lists are rebuilt after the base class rebuilds its item lists, since painting
  // walks rows and columns by visual index.
  RebuildVisualColIndexes();
  RebuildVisualRowIndexes();
}

void TsxPaintableGrid::NodeNeedsRepaint(TsxCustomNode*)
{
  // One pending request is enough; cleared, loading or destroyed grids ask for none.
  if (RepaintRequested() || IsCleared() || IsLoadingOrDestroying())
    return;
  SetRepaintRequested(true);
  // Only asked for: whatever else changes before the event loop runs again is drawn by the
  // same paint, and a change made while painting never starts a paint inside it.
  update();
}

void TsxPaintableGrid::resizeEvent(QResizeEvent* AEvent)
{
  TsxNavigatedGrid::resizeEvent(AEvent);
  SetRepaintRequested(true);
  update();
}

void TsxPaintableGrid::Paint()
{
  QPainter* canvas = Canvas();
  if (!canvas)
    return;
  // The cache must cover what is shown; a paint that could not render keeps the request.
  const bool cacheShort = FCacheImage.width() < width() || FCacheImage.height() < height();
  if (RepaintRequested() || FNoCacheImage || FullRepaintRequested() || cacheShort) {
    // Cleared before rendering, so a node change made during DoPaint passes NodeNeedsRepaint's
    // check and asks for another update.
    SetRepaintRequested(false);
    DoPaint();
  }
  // With no usable cache the base class paints the widget directly and the widget's text stamps
  // are wiped.
  if (FNoCacheImage || IsLoadingOrDestroying()) {
    TsxNavigatedGrid::DoPaint();
    sxPaintedTexts::Filled(this, rect());
    return;
  }
  const QRect area = PaintRect();
  // Cache and widget share display coordinates, so the same rect is used as source and target
  // position.
  canvas->drawImage(area.topLeft(), FCacheImage, area);
  sxPaintedTexts::Copied(&FCacheImage, area, this, area.topLeft());
  // The overlay is drawn after the copy so it stays off the cache.
  PaintScreenOverlay(*canvas);
}

QRect TsxPaintableGrid::NodeRectToDisplayRect(const QRect& ARect, bool AHorzFixed, bool AVertFixed)
{
  QRect R = ARect;
  // A node fixed both ways already sits in display coordinates.
  if (AHorzFixed && AVertFixed)
    return R;
  const QRect client = GetClientRect();
  // E.g. client left 2 and a 40-wide left fixed area move a rect at x 10 to x 52.
  if (!AHorzFixed)
    R.translate(client.left() + FixedSize(Qt::LeftEdge), 0);
  if (!AVertFixed)
    R.translate(0, client.top() + FixedSize(Qt::TopEdge));
  return R;
}

QRect TsxPaintableGrid::NodeRectToDisplayRect(TsxCustomNode* ANode)
{
  // A node missing its grid, column or row maps to NoRect.
  if (!ANode || !ANode->OwnerGrid() || !ANode->Col() || !ANode->Row())
    return NoRect;
  using FP = TsxNodeContainerFixedPos;
  return NodeRectToDisplayRect(ANode->OuterRect(), ANode->Col()->FixedPosition() != FP::nfpNone,
                               ANode->Row()->FixedPosition() != FP::nfpNone);
}

QRect TsxPaintableGrid::CacheRectToDisplayRect(const QRect& ACacheRect)
{
  QRect R = ACacheRect;
  const QRect client = GetClientRect();
  // The position decides: a rect whose right edge, by sxGridRect::Right, lies beyond the left
  // fixed width plus one is taken as scroll area and shifted.
  if (sxGridRect::Right(R) > FixedSize(Qt::LeftEdge) + 1)
    R.translate(client.left() + FixedSize(Qt::LeftEdge), 0);
  if (sxGridRect::Bottom(R) > FixedSize(Qt::TopEdge) + 1)
    R.translate(0, client.top() + FixedSize(Qt::TopEdge));
  return R;
}

QRect TsxPaintableGrid::NodeRectToScreenRect(TsxCustomNode* ANode)
{
  const QRect R = NodeRectToDisplayRect(ANode);
  // Only the top-left corner is mapped to global; the size is kept.
  return QRect(mapToGlobal(R.topLeft()), R.size());
}

void TsxPaintableGrid::SetDisplaySettings(TsxDisplaySettingsController* AValue)
{
  if (AValue == FDisplaySettings)
    return;
  if (FDisplaySettings)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FDisplaySettings);
  FDisplaySettings = AValue;
  if (AValue) {
    // The new controller is applied at once: a full repaint and the change callback run before
    // subscribing.
    DisplaySettingsChanged();
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                        DisplaySettingsChangedEvent);
  }
  // Marked changed for detaching to null too.
  SetChanged();
}

void TsxPaintableGrid::DisplaySettingsChanged()
{
  FullRepaint();
  if (FOnDisplaySettingsChanged)
    FOnDisplaySettingsChanged(this);
}

// --- TsxVariableRenderRowGrid ----------------------------------------------------------------

void TsxVariableRenderRowGrid::init()
{
  TsxPaintableGrid::init();
  // Rows created from here on are variable-render rows, which PaintRow and PaintGridArea cast to.
  SetRowClass(&sxNewRow<TsxVariableRenderRow>);
}

TsxCustomNode* TsxVariableRenderRowGrid::NodeAtPos(int X, int Y)
{
  // The items lock holds for the whole row and node walk.
  TsxItemsLockGuard lock(*this);
  TsxCustomRow* row = RowAtPos(Y);
  if (!row)
    return nullptr;
  const QRect client = GetClientRect();
  // Points past a fixed area are moved into node coordinates the same way CacheRectToDisplayRect
  // moves rectangles out of them.
  if (Y > FixedSize(Qt::TopEdge))
    Y -= FixedSize(Qt::TopEdge) + client.top();
  if (X > FixedSize(Qt::LeftEdge))
    X -= FixedSize(Qt::LeftEdge) + client.left();
  // Walked from the last node to the first, so where node areas overlap the higher index wins.
  for (int c = row->NodesCount() - 1; c >= 0; --c) {
    TsxCustomNode* node = row->GetNode(c);
    if (!node || !node->Visible())
      continue;
    // The hit returns the node that takes the focus, not the node hit; a hidden focus target is
    // skipped.
    TsxCustomNode* focusOn = node->FocusOnNode();
    if (!focusOn || focusOn->Hidden())
      continue;
    if (sxGridRect::Contains(node->OuterRect(), X, Y))
      return focusOn;
  }
  return nullptr;
}

void TsxVariableRenderRowGrid::PaintGridArea()
{
  if (IsCleared() || IsLoadingOrDestroying())
    return;
  int first = -1;
  int last = -1;
  // Only non-fixed, shown rows in the painted area set first and last; hidden rows between them
  // are skipped again below.
  for (int v = 0; v < static_cast<int>(VisualRowIndexes().size()); ++v) {
    TsxCustomRow* row = GetVisualRow(v);
    if (!row || row->FixedPosition() != TsxNodeContainerFixedPos::nfpNone || row->IsHidden() || !row->IsInPaintedArea())
      continue;
    if (first < 0)
      first = v;
    last = std::max(last, v);
  }
  SetPaintedRows(first, last);
  // The navigate position follows the first painted row and column.
  LastUsedNavigatePos().TopRow = first;
  LastUsedNavigatePos().LeftCol = FirstPaintedCol();
  QPainter painter(GetCanvas());
  const QRect client = GetClientRect();
  if (first >= 0)
    for (int v = first; v <= last; ++v)
      if (auto* row = dynamic_cast<TsxVariableRenderRow*>(GetVisualRow(v)); row && !row->IsHidden())
        row->RenderTo(&painter, client.left(), client.top() + FixedSize(Qt::TopEdge));
  // Top fixed rows are rendered last, over any scroll row under the fixed band.
  for (int i = 0; i < TopFixedRows()->Count(); ++i)
    if (auto* row = dynamic_cast<TsxVariableRenderRow*>(TopFixedRows()->GetRow(i)); row && row->Visible())
      row->RenderTo(&painter, client.left(), 0);
}

void TsxVariableRenderRowGrid::PaintRow(int AIndex)
{
  if (IsCleared() || IsLoadingOrDestroying())
    return;
  auto* row = dynamic_cast<TsxVariableRenderRow*>(GetRow(AIndex));
  if (!row)
    return;
  // Only nfpFirst rows are placed at the top edge; others go below the top fixed band.
  const bool fixedTop = row->FixedPosition() == TsxNodeContainerFixedPos::nfpFirst;
  const QRect client = GetClientRect();
  {
    QPainter painter(GetCanvas());
    row->RenderTo(&painter, client.left(), fixedTop ? client.top() : client.top() + FixedSize(Qt::TopEdge));
  }
  // While UpdateCount is positive the row is only rendered into the cache.
  if (UpdateCount() > 0)
    return;
  const QRect R = GetRowOuterRect(row);
  // The row is treated as scrolling sideways and fixed vertically only when it is a top fixed row.
  update(NodeRectToDisplayRect(R, false, fixedTop));
}
