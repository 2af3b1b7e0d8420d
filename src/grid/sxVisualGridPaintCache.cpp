// The visual grid's painting through its two caches: each column renders its nodes into its
// own image over a window of rows, which is copied into the paint cache, which the screen
// copies; single nodes are repainted through the same path, and the focus rectangle is
// drawn over the screen copy.

#include "grid/sxVisualGrid.h"

#include "core/sxNotificatorClass.h"
#include "grid/sxPaintedTexts.h"
#include "grid/sxTreeRow.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <new>

namespace {

using FP = TsxNodeContainerFixedPos;

// A block copy from a column cache into the paint cache; the texts drawn there go along.
void CopyImage(QPainter& ATarget, const QPoint& ATo, const QImage& AImage, const QRect& AFrom)
{
  ATarget.drawImage(ATo, AImage, AFrom);
  sxPaintedTexts::Copied(&AImage, AFrom, ATarget.device(), ATo);
}

} // namespace

// --- painting ----------------------------------------------------------------------------------

QImage* TsxVisualGrid::RenderedNodes(int ACol)
{
  auto* col = dynamic_cast<TsxVisualCol*>(GetCol(ACol));
  return col ? col->CachedImages() : nullptr;
}

void TsxVisualGrid::InvalidateRect(const QRect&)
{
  SetRepaintRequested(true);
  update();
}

void TsxVisualGrid::DoPaint()
{
  if (IsLoadingOrDestroying())
    return;
  // A paint that cannot render now keeps the request for the one that can.
  TsxPaintingTryLock painting(*this);
  if (!painting.Owns()) {
    SetRepaintRequested(true);
    update();
    return;
  }
  if (!CanPaint()) {
    SetRepaintRequested(true);
    return;
  }
  if (!TryLockItems()) {
    SetFullRepaintRequested(true);
    return;
  }
  struct TsxUnlock
  {
    TsxVisualGrid* Grid;
    ~TsxUnlock()
    {
      Grid->FIsPainting = false;
      Grid->UnLockItems();
    }
  } unlock{this};
  try {
    FIsPainting = true;
    BeforeLayout();
    UpdateColAndRowPositions();
    PrepareCache();
    PaintGridArea();
    if (CanRefreshView())
      RefreshView();
    SetFullRepaintRequested(false);
  } catch (const std::bad_alloc&) {
    ResetCache();
    SetFullRepaintRequested(true);
    sxNotificator::LogEvent(QStringLiteral("GridRepaint (%1) cache freed.").arg(QString::fromLatin1(className())));
  } catch (const EsxException&) {
    SetFullRepaintRequested(true);
    throw; // logged where it was raised
  } catch (const std::exception& E) {
    SetFullRepaintRequested(true);
    sxNotificator::Error<EsxPaintError>(
      QStringLiteral("GridRepaint (%1) error: %2").arg(QString::fromLatin1(className()), QString::fromUtf8(E.what())));
  }
}

void TsxVisualGrid::PaintGridArea()
{
  if (IsCleared() || IsLoadingOrDestroying())
    return;
  if (RowCount() > 0 && ColCount() > 0 && GetRenderMode() == TsxGridPaintMode::gpmVariableRowRenderStyle) {
    TsxZoomableGrid::PaintGridArea();
    return;
  }
  const bool full = FullRepaintRequested();
  const int vpos = VertPosition();
  const int hpos = HorzPosition();
  const int topFixed = TopFixedHeight();
  const int leftFixed = LeftFixedWidth();
  // Rows in the scroll area: found among the placed rows by their bottoms.
  const auto from = std::upper_bound(FPlacedBottom.begin(), FPlacedBottom.end(), vpos + topFixed);
  int firstRow = -1;
  int lastRow = -1;
  int firstTop = 0;
  int lastBottom = 0;
  for (auto it = from; it != FPlacedBottom.end(); ++it) {
    TsxCustomRow* row = GetVisualRow(FPlacedVisual[it - FPlacedBottom.begin()]);
    if (!row || row->Top() - vpos >= height())
      break;
    const int v = row->VisualIndex();
    if (firstRow < 0) {
      firstRow = v;
      firstTop = row->Top();
    }
    lastRow = v;
    lastBottom = *it;
  }
  SetPaintedRows(firstRow, lastRow);
  // The window of rows the column caches hold: kept while the painted rows stay inside it
  // and the rows have not been laid out again; else a new one around the painted rows, half
  // a screen beyond them each way, and every node is drawn again.
  const int painted = firstRow < 0 ? 0 : lastBottom - firstTop;
  const bool keepWindow = !full && firstRow >= 0 && FCacheLayoutStamp == FLayoutStamp && firstTop >= FCacheOrigin &&
                          lastBottom <= FCacheOrigin + FCacheSpan;
  if (!keepWindow) {
    FCacheOrigin = firstTop - painted / 2;
    FCacheSpan = 2 * painted;
    FCacheLayoutStamp = FLayoutStamp;
  }
  const int cacheHeight = FCacheSpan + topFixed + 100;
  const bool rowsMoved = !keepWindow || FCachedHeight != cacheHeight;
  // Rows that come into view are drawn; the others are copied from the caches.
  if (!rowsMoved)
    for (int v = std::max(0, firstRow); v <= lastRow; ++v)
      if (!FCachePainted.HasRow(v))
        if (TsxCustomRow* row = GetVisualRow(v))
          row->SetChanged();
  const int oldFirstCol = FirstPaintedCol();
  const int oldLastCol = LastPaintedCol();
  int firstCol = -1;
  int lastCol = -1;
  std::vector<TsxCustomCol*> cols;
  for (int v = 0; v < static_cast<int>(VisualColIndexes().size()); ++v) {
    TsxCustomCol* col = GetVisualCol(v);
    if (!col || col->IsHidden())
      continue;
    if (col->FixedPosition() != FP::nfpNone) {
      cols.push_back(col);
      continue;
    }
    const QRect R = GetColOuterRect(col);
    if (sxGridRect::Right(R) - hpos <= leftFixed || R.left() - hpos >= width())
      continue;
    if (firstCol < 0)
      firstCol = v;
    lastCol = std::max(lastCol, v);
    if (full || v < oldFirstCol || v > oldLastCol)
      col->SetChanged();
    cols.push_back(col);
  }
  SetPaintedCols(firstCol, lastCol);
  LastUsedNavigatePos().TopRow = firstRow;
  LastUsedNavigatePos().LeftCol = firstCol;
  for (TsxCustomCol* col : cols) {
    auto* visual = static_cast<TsxVisualCol*>(col);
    const QSize before = visual->CachedImages()->size();
    visual->SetCacheHeight(cacheHeight);
    visual->SetCacheWidth(std::max(GetColOuterRect(col).width(), visual->WidestNodeWidth()));
    if (full || rowsMoved || visual->CachedImages()->size() != before)
      col->SetChanged();
    PaintCol(col->GetIndex());
  }
  FCachedHeight = cacheHeight;
  for (TsxCustomCol* col : cols)
    col->SetChangesApplyed();
  for (int v = std::max(0, FirstPaintedRow()); v <= LastPaintedRow(); ++v)
    if (TsxCustomRow* row = GetVisualRow(v))
      row->SetChangesApplyed();
  for (int i = 0; i < TopFixedRows()->Count(); ++i)
    TopFixedRows()->GetRow(i)->SetChangesApplyed();
  FCachePainted = PaintedRange();
}

void TsxVisualGrid::RenderNodeToColCache(TsxCustomNode* ANode, QPainter& APainter, int Y, bool AForce)
{
  auto* node = dynamic_cast<TsxVisualNode*>(ANode);
  if (!node)
    return;
  if (AForce)
    node->CacheRectDispose(); // the column cache lost its pixels: draw whatever the node thinks
  node->RenderTo(&APainter, 0, Y, TsxNodeBorderPaintKind::bpkInheritedStyle);
  node->SetChangesApplyed();
}

bool TsxVisualGrid::ColPainted(const TsxCustomCol* ACol) const
{
  if (!ACol || ACol->IsHidden() || ACol->VisualIndex() < 0)
    return false;
  if (ACol->FixedPosition() != FP::nfpNone)
    return true;
  return PaintedRange().HasCol(ACol->VisualIndex());
}

int TsxVisualGrid::PaintNodeThroughCache(TsxVisualCol* ACol, QPainter& ACache, QPainter& ATarget, TsxCustomNode* ANode,
                                         TsxCustomRow* ARow, bool ARowFixed, int Y, bool AForce, TsxCopyRun* ARun,
                                         QRect* ADisplayRect)
{
  QImage* image = ACol->CachedImages();
  const bool ownCol = ANode->Col() == ACol;
  auto render = [&](bool AForceNow) {
    if (ownCol) {
      RenderNodeToColCache(ANode, ACache, Y, AForceNow);
    } else if (auto* node = dynamic_cast<TsxVisualNode*>(ANode)) {
      // Drawn outside its own column's cache: the node's cache rectangle is not moved here.
      node->CacheRectDispose();
      node->PaintTo(&ACache, 0, Y, TsxNodeBorderPaintKind::bpkInheritedStyle);
    }
  };
  render(AForce);
  QRect outer = ANode->OuterRect();
  // A spanning node reaches over further columns: the cache grows to hold all of it, and
  // the node is drawn again when its extent no longer matches its picture (a covered
  // column was resized, or the span changed).
  const bool spans = ANode->ColSpan() != 0;
  if (outer.width() > image->width() || (spans && ownCol && ANode->CacheRect().width() != outer.width())) {
    if (outer.width() > image->width()) {
      ACache.end();
      *image = image->copy(0, 0, outer.width(), image->height()); // the pixels drawn so far stay
      ACache.begin(image);
    }
    render(true);
    outer = ANode->OuterRect();
  }
  const bool colFixed = ANode->Col() && ANode->Col()->FixedPosition() == FP::nfpFirst;
  QRect C(0, Y, std::min(outer.width(), image->width()), std::min(ZoomedRowHeight(ARow), outer.height()));
  QRect D = NodeRectToDisplayRect(QRect(outer.topLeft(), C.size()), colFixed, ARowFixed);
  const int leftFixed = LeftFixedWidth();
  const int topFixed = TopFixedHeight();
  if (!colFixed && D.left() < leftFixed + 1) {
    const int cut = std::min(D.width(), leftFixed + 1 - D.left());
    D = sxGridRect::Make(D.left() + cut, D.top(), sxGridRect::Right(D), sxGridRect::Bottom(D));
    C = sxGridRect::Make(C.left() + cut, C.top(), sxGridRect::Right(C), sxGridRect::Bottom(C));
  }
  if (!ARowFixed && D.top() < topFixed + 1) {
    const int cut = std::min(D.height(), topFixed + 1 - D.top());
    D = sxGridRect::Make(D.left(), D.top() + cut, sxGridRect::Right(D), sxGridRect::Bottom(D));
    C = sxGridRect::Make(C.left(), C.top() + cut, sxGridRect::Right(C), sxGridRect::Bottom(C));
  }
  if (ADisplayRect)
    *ADisplayRect = D;
  if (D.width() <= 0 || D.height() <= 0)
    return 0;
  if (ARun) {
    TsxCopyRun& run = *ARun;
    // The same pixels land on the screen whether rows sharing a border line are copied one
    // by one or in one block: both copies read that line from the same cache pixels.
    if (run.Active && run.C.left() == C.left() && run.C.width() == C.width() && run.D.left() == D.left() &&
        D.top() - C.top() == run.D.top() - run.C.top() && C.top() <= sxGridRect::Bottom(run.C) &&
        C.top() >= run.C.top()) {
      run.C = sxGridRect::Make(run.C.left(), run.C.top(), sxGridRect::Right(run.C),
                               std::max(sxGridRect::Bottom(run.C), sxGridRect::Bottom(C)));
      run.D = sxGridRect::Make(run.D.left(), run.D.top(), sxGridRect::Right(run.D),
                               std::max(sxGridRect::Bottom(run.D), sxGridRect::Bottom(D)));
    } else {
      if (run.Active)
        CopyImage(ATarget, run.D.topLeft(), *image, run.C);
      run = TsxCopyRun{C, D, true};
    }
  } else {
    CopyImage(ATarget, D.topLeft(), *image, C);
  }
  return sxGridRect::Right(C);
}

void TsxVisualGrid::PaintCol(int AIndex)
{
  auto* col = dynamic_cast<TsxVisualCol*>(GetCol(AIndex));
  if (!col || col->IsHidden())
    return;
  QPainter cache(col->CachedImages());
  QPainter target(GetCanvas());
  const bool force = col->Changed();
  const bool firstPainted = col->VisualIndex() == FirstPaintedCol();
  int y = 0;
  int widest = 0;
  TsxCopyRun run;
  struct TsxFlush
  {
    TsxCopyRun& Run;
    QPainter& Target;
    QImage* Image;
    ~TsxFlush()
    {
      if (Run.Active)
        CopyImage(Target, Run.D.topLeft(), *Image, Run.C);
    }
  } flush{run, target, col->CachedImages()};
  auto paintNode = [&](TsxCustomRow* ARow, bool ARowFixed) {
    if (!ARowFixed)
      y = ARow->Top() - FCacheOrigin;
    TsxCustomNode* node = ARow->GetNode(AIndex);
    if (node && !node->Hidden() && !(ARowFixed && node->SpannedVert())) {
      if (node->SpannedHorz()) {
        // A covered cell shows its covering node, which paints across it from its own
        // column; when that column is scrolled away, the first painted column draws it.
        node->SetChangesApplyed();
        TsxCustomNode* spanning = node->SpannedByNode();
        if (firstPainted && !ColPainted(spanning->Col()))
          widest =
            std::max(widest, PaintNodeThroughCache(col, cache, target, spanning, ARow, ARowFixed, y, true, &run));
      } else {
        widest = std::max(
          widest, PaintNodeThroughCache(col, cache, target, node, ARow, ARowFixed, y, force || ARow->Changed(), &run));
      }
    }
    y += ZoomedRowHeight(ARow) - 1;
  };
  const TsxPaintedRange& painted = PaintedRange();
  if (painted.HasRows())
    for (int v = painted.FirstRow; v <= painted.LastRow; ++v) {
      TsxCustomRow* row = GetVisualRow(v);
      if (row && !row->IsHidden() && row->FixedPosition() == FP::nfpNone)
        paintNode(row, false);
    }
  y = FCacheSpan;
  for (int i = 0; i < TopFixedRows()->Count(); ++i)
    if (TsxCustomRow* row = TopFixedRows()->GetRow(i); row && row->Visible() && !row->IsHidden())
      paintNode(row, true);
  col->SetWidestNodeWidth(widest);
}

int TsxVisualGrid::CacheTopOf(TsxCustomRow* ARow)
{
  if (ARow && ARow->FixedPosition() == FP::nfpNone) {
    const int v = ARow->VisualIndex();
    if (!PaintedRange().HasRows() || !PaintedRange().HasRow(v) || ARow->IsHidden() || GetVisualRow(v) != ARow)
      return -1;
    return ARow->Top() - FCacheOrigin;
  }
  int y = FCacheSpan;
  for (int i = 0; i < TopFixedRows()->Count(); ++i) {
    TsxCustomRow* row = TopFixedRows()->GetRow(i);
    if (!row || !row->Visible() || row->IsHidden())
      continue;
    if (row == ARow)
      return y;
    y += ZoomedRowHeight(row) - 1;
  }
  return -1;
}

void TsxVisualGrid::RepaintNode(TsxCustomNode* ANode)
{
  if (!ANode || !CanPaint() || NoCacheImage() || FullRepaintRequested() || RowOrderChanged() || ColOrderChanged())
    return;
  TsxCustomNode* node = ANode->Spanned() ? ANode->FocusOnNode() : ANode;
  auto* col = dynamic_cast<TsxVisualCol*>(node->Col());
  TsxCustomRow* row = node->Row();
  if (!col || !row || node->Hidden() || col->VisualIndex() < 0)
    return;
  TsxVisualCol* cacheCol = col;
  if (!ColPainted(col)) {
    // A span whose own column is scrolled away shows through the first painted column it
    // covers.
    cacheCol = nullptr;
    if (node->ColSpan() != 0)
      if (auto* first = dynamic_cast<TsxVisualCol*>(GetVisualCol(FirstPaintedCol())))
        if (TsxCustomNode* covered = row->GetNode(first->GetIndex()); covered && covered->SpannedByNode() == node)
          cacheCol = first;
    if (!cacheCol)
      return;
  }
  const int y = CacheTopOf(row);
  if (y < 0)
    return;
  // The node's pixels go from the column cache into the paint cache at its display
  // position, and from there to the screen.
  QRect D;
  int copied = 0;
  {
    QPainter cache(cacheCol->CachedImages());
    QPainter target(GetCanvas());
    copied = PaintNodeThroughCache(cacheCol, cache, target, node, row, row->FixedPosition() != FP::nfpNone, y, true,
                                   nullptr, &D);
  }
  if (copied <= 0)
    return;
  cacheCol->SetWidestNodeWidth(std::max(cacheCol->WidestNodeWidth(), copied));
  RefreshCachedRect(D, D);
  if (node == FocusedNode())
    update(FocusRect().adjusted(-2, -2, 2, 2));
}

void TsxVisualGrid::RefreshCachedRect(const QRect& ACacheRect, const QRect& ADisplayRect)
{
  // The screen shows the paint cache at the same coordinates: the paint event copies it.
  Q_UNUSED(ACacheRect);
  if (parentWidget())
    update(ADisplayRect);
}

QRect TsxVisualGrid::FocusRect()
{
  TsxCustomNode* node = FocusedNode();
  if (!node || node->Hidden())
    return QRect();
  TsxCustomNode* focusOn = node->FocusOnNode();
  TsxCustomCol* col = focusOn->Col();
  TsxCustomRow* row = focusOn->Row();
  if (!col || !row)
    return QRect();
  const bool colFixed = col->FixedPosition() == FP::nfpFirst;
  const bool rowFixed = row->FixedPosition() == FP::nfpFirst;
  QRect R = NodeRectToDisplayRect(focusOn->InnerRect(), colFixed, rowFixed);
  const int padding = row->PaddingValue().Left;
  if (col->VisualIndex() == 0 && padding > 0)
    R = sxGridRect::Make(R.left() + 1 - padding, R.top(), sxGridRect::Right(R), sxGridRect::Bottom(R));
  if ((!colFixed && R.left() <= LeftFixedWidth()) || (!rowFixed && R.top() <= TopFixedHeight()))
    return QRect();
  return R;
}

void TsxVisualGrid::PaintScreenOverlay(QPainter& APainter)
{
  if (!CanRefreshView() || FullRepaintRequested())
    return;
  QRect R = FocusRect();
  if (R.isEmpty())
    return;
  const int penWidth = std::max(1, static_cast<int>(std::nearbyint(Renderer()->GetRenderSize(1.3))));
  if (penWidth > 1)
    R.translate(1, 1);
  APainter.save();
  APainter.setBrush(Qt::NoBrush);
  QPen pen(sxColor::ToQColor(clBlue), penWidth);
  pen.setJoinStyle(Qt::MiterJoin);
  APainter.setPen(pen);
  // The painter's rectangle is inclusive.
  APainter.drawRect(QRect(R.left(), R.top(), R.width() - 1, R.height() - 1));
  APainter.restore();
}
