#include "grid/sxVisualGrid.h"

#include "core/sxNotificatorClass.h"
#include "grid/sxSimpleNodeRenderer.h"
#include "grid/sxTreeRow.h"
#include "grid/sxZoomController.h"
#include "platform/sxMessageEvent.h"

#include <QMoveEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <new>

namespace {

using FP = TsxNodeContainerFixedPos;
using NIS = TsxNodeInteractiveStates;

int RightOf(const QRect& R)
{
  return sxGridRect::Right(R);
}
int BottomOf(const QRect& R)
{
  return sxGridRect::Bottom(R);
}
QRect MakeRect(int L, int T, int R, int B)
{
  return sxGridRect::Make(L, T, R, B);
}

// Holds a try-locked mutex until the end of the scope.
struct TsxTryLock
{
  explicit TsxTryLock(std::recursive_mutex& AMutex) : Mutex(AMutex), Owns(AMutex.try_lock()) {}
  ~TsxTryLock()
  {
    if (Owns)
      Mutex.unlock();
  }
  std::recursive_mutex& Mutex;
  bool Owns;
};

// A row object spans a few cache lines; the layout reads fields from all of them. Rows lie
// scattered in memory, so without this each row costs a full memory round trip.
inline void PrefetchRow(const TsxCustomRow* ARow)
{
  if (!ARow)
    return;
  const char* p = reinterpret_cast<const char*>(ARow);
  __builtin_prefetch(p);
  __builtin_prefetch(p + 64);
  __builtin_prefetch(p + 128);
  __builtin_prefetch(p + 191);
}

constexpr int PrefetchAhead = 8;

// True when the list is already in the sorter's order: then it is left as it stands, so
// rows that compare equal keep their places from one layout to the next.
template <typename TAt>
bool SortedBy(const TsxCustomSorter& ASorter, int ACount, const TAt& AAt)
{
  for (int i = 1; i < ACount; ++i)
    if (ASorter.Compare(AAt(i - 1), AAt(i)) > 0)
      return false;
  return true;
}

// Every child-row list under ARow (and under its children) takes the sorter and is sorted.
void SortChildRows(TsxCustomRow* ARow, TsxCustomSorter* ASorter)
{
  if (!ARow->HasChildRows())
    return;
  auto* tree = dynamic_cast<TsxTreeRow*>(ARow);
  if (!tree)
    return;
  TsxListOfRows* children = tree->ChildRows();
  children->SetSorter(ASorter);
  if (!SortedBy(*ASorter, children->Count(), [children](int I) { return children->GetItem(I); }))
    children->Sort();
  for (int i = 0; i < children->Count(); ++i)
    if (TsxCustomRow* child = children->GetRow(i))
      SortChildRows(child, ASorter);
}

} // namespace

// --- TsxVisualGridRowsEnumerator ------------------------------------------------------------

TsxVisualGridRowsEnumerator::TsxVisualGridRowsEnumerator(TsxVisualGrid* AOwnerGrid)
  : TsxCustomNodeContainersEnumerator(AOwnerGrid),
    FOwnerGrid(AOwnerGrid)
{}

TsxCustomRow* TsxVisualGridRowsEnumerator::Current(TsxCustomRow* ACurrent) const
{
  return ACurrent ? FOwnerGrid->GetRow(ACurrent->GetIndex()) : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::FirstFixed() const
{
  TsxCustomRow* row = FOwnerGrid->RowAtPos(0);
  return row && row->FixedPosition() != FP::nfpNone ? row : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::FirstFocusable() const
{
  return FOwnerGrid->RowAtPos(FOwnerGrid->TopFixedHeight() + 1);
}

TsxCustomRow* TsxVisualGridRowsEnumerator::LastInScrollArea() const
{
  return FOwnerGrid->RowAtPos(FOwnerGrid->height() - 1);
}

TsxCustomRow* TsxVisualGridRowsEnumerator::Next(TsxCustomRow* ACurrent) const
{
  return ACurrent ? FOwnerGrid->GetVisualRow(ACurrent->VisualIndex() + 1) : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::Prior(TsxCustomRow* ACurrent) const
{
  return ACurrent && ACurrent->VisualIndex() > 0 ? FOwnerGrid->GetVisualRow(ACurrent->VisualIndex() - 1) : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::NextFixed(TsxCustomRow* ACurrent) const
{
  TsxCustomRow* row = Next(ACurrent);
  return row && ACurrent->FixedPosition() != FP::nfpNone && row->FixedPosition() == ACurrent->FixedPosition() ? row
                                                                                                              : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::PriorFixed(TsxCustomRow* ACurrent) const
{
  TsxCustomRow* row = Prior(ACurrent);
  return row && ACurrent->FixedPosition() != FP::nfpNone && row->FixedPosition() == ACurrent->FixedPosition() ? row
                                                                                                              : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::NextFocusable(TsxCustomRow* ACurrent) const
{
  TsxCustomRow* row = Next(ACurrent);
  while (row && row->IsHidden())
    row = Next(row);
  return row;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::PriorFocusable(TsxCustomRow* ACurrent) const
{
  TsxCustomRow* row = Prior(ACurrent);
  while (row && row->IsHidden())
    row = Prior(row);
  return row;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::NextInScrollArea(TsxCustomRow* ACurrent) const
{
  TsxCustomRow* row = NextFocusable(ACurrent);
  return row && row->IsInPaintedArea() ? row : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::PriorInScrollArea(TsxCustomRow* ACurrent) const
{
  TsxCustomRow* row = PriorFocusable(ACurrent);
  return row && row->IsInPaintedArea() ? row : nullptr;
}

TsxCustomRow* TsxVisualGridRowsEnumerator::FirstFocusableParent(TsxCustomRow* ACurrent) const
{
  TsxCustomRow* row = ACurrent ? ACurrent->GetParentRow() : nullptr;
  while (row && row->IsHidden())
    row = row->GetParentRow();
  return row;
}

TsxCustomNodeContainer* TsxVisualGridRowsEnumerator::NextFocusableContainer(TsxCustomNodeContainer* ACurrent) const
{
  return NextFocusable(dynamic_cast<TsxCustomRow*>(ACurrent));
}

// --- TsxVisualGrid: construction ---------------------------------------------------------------

TsxVisualGrid::TsxVisualGrid(QWidget* AParent)
  : TsxZoomableGrid(AParent),
    FDrawSamples(std::make_unique<TsxGridDrawSamplesHolder>()),
    FRowEnumerator(std::make_unique<TsxVisualGridRowsEnumerator>(this))
{}

TsxVisualGrid::~TsxVisualGrid() = default;

void TsxVisualGrid::init()
{
  TsxZoomableGrid::init();
  SetColClass(&sxNewCol<TsxVisualCol>);
}

void TsxVisualGrid::SetRowSorter(TsxCustomSorter* AValue)
{
  FRowSorter = AValue;
  SetRowOrderChanged();
}

// --- layout ------------------------------------------------------------------------------------

int TsxVisualGrid::ZoomedRowHeight(TsxCustomRow* ARow)
{
  return ARow->IsStillCreating() ? 0 : GetRenderSize(ARow->Height());
}

int TsxVisualGrid::ZoomedColWidth(TsxCustomCol* ACol)
{
  return GetRenderSize(ACol->Width() + (ACol->IsHidden() ? 0 : ACol->FixedIndentX()));
}

void TsxVisualGrid::CollectScrollableRows(std::vector<TsxCustomRow*>& AList)
{
  TsxListOfRows* rows = ScrollableRows();
  if (FTopRowsList != rows || FTopRowsListStamp != rows->ChangeStamp() || FTopRowsTreeStamp != FRowTreeStamp) {
    FTopRows.clear();
    const int count = rows->Count();
    for (int i = 0; i < count; ++i) {
      if (i + 16 < count)
        PrefetchRow(rows->GetRow(i + 16));
      TsxCustomRow* row = rows->GetRow(i);
      if (row && !row->HasParentRow() && row->FixedPosition() == FP::nfpNone)
        FTopRows.push_back(row);
    }
    FTopRowsList = rows;
    FTopRowsListStamp = rows->ChangeStamp();
    FTopRowsTreeStamp = FRowTreeStamp;
  }
  AList.insert(AList.end(), FTopRows.begin(), FTopRows.end());
}

void TsxVisualGrid::ResetItemLists()
{
  // The lists are made anew (perhaps at the same address): the rows collected are gone.
  FTopRows.clear();
  FTopRowsList = nullptr;
  TsxZoomableGrid::ResetItemLists();
}

int TsxVisualGrid::FixedPositionChanged(TsxCustomNodeContainer* AContainer, TsxNodeContainerFixedPos AFixedPosition)
{
  ++FRowTreeStamp;
  return TsxZoomableGrid::FixedPositionChanged(AContainer, AFixedPosition);
}

void TsxVisualGrid::AfterSetRowParent(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow)
{
  ++FRowTreeStamp;
  TsxZoomableGrid::AfterSetRowParent(AOldParentRow, AParentRow, AChildRow);
}

void TsxVisualGrid::PositionRow(int AVisualIndex, int& Y)
{
  // While the layout runs the maps are rebuilt only at its end: the rows placed so far.
  TsxCustomRow* row = FLayoutPass && AVisualIndex >= 0 && AVisualIndex < static_cast<int>(FLayoutPass->Rows.size())
                        ? FLayoutPass->Rows[static_cast<std::size_t>(AVisualIndex)]
                        : GetVisualRow(AVisualIndex);
  if (!row)
    return;
  if (row->Top() != Y) {
    row->SetTop(Y);
    row->SetChanged();
  }
  Y += ZoomedRowHeight(row) - 1;
}

void TsxVisualGrid::PlaceRowTree(TsxCustomRow* ARow, int& Y, int& ACount, int& AHiddenHeight)
{
  if (!ARow->Visible()) {
    // Left out with its subtree: none of them may keep a visual index from an earlier
    // layout, or it would pass for the row now shown there.
    UnplaceRowTree(ARow);
    return;
  }
  const int v = ACount++;
  FLayoutPass->Rows.push_back(ARow);
  FLayoutPass->Indexes.push_back(ARow->GetIndex());
  ARow->SetVisualIndex(v);
  if (ARow->IsHidden()) {
    AHiddenHeight += ZoomedRowHeight(ARow) - 1;
  } else {
    PositionRow(v, Y);
    if (ARow->FixedPosition() == FP::nfpNone) {
      FPlacedVisual.push_back(v);
      FPlacedBottom.push_back(Y + 1); // the next row starts one pixel above this one's bottom
      if (const int indent = ARow->FixedIndentY(); indent > 0)
        FPlacedMaxIndentY = std::max(FPlacedMaxIndentY, GetRenderSize(indent));
    }
  }
  if (!ARow->HasChildRows())
    return;
  if (auto* tree = dynamic_cast<TsxTreeRow*>(ARow)) {
    const int count = tree->ChildRowsCount();
    for (int i = 0; i < std::min(count, PrefetchAhead); ++i)
      PrefetchRow(tree->ChildRow(i));
    for (int i = 0; i < count; ++i) {
      if (i + PrefetchAhead < count)
        PrefetchRow(tree->ChildRow(i + PrefetchAhead));
      if (TsxTreeRow* child = tree->ChildRow(i))
        PlaceRowTree(child, Y, ACount, AHiddenHeight);
    }
  }
}

void TsxVisualGrid::UpdateRowPositions()
{
  if (RowCount() == 0 || IsReloaded() || (!RowOrderChanged() && GetGridHeight() > 0))
    return;
  // A full repaint asks for a layout whatever changed; when nothing it is made from did,
  // every row would land where it stands (a big grid spares a pass over all its rows).
  const TsxRowLayoutInputs inputs{
    RowLayoutStamp(), FRowTreeStamp, ScrollableRows()->ChangeStamp(), TopFixedRows()->ChangeStamp(), RowCount(),
    Zoom(),           FRowSorter};
  if (FLaidOut && inputs == FLaidOutFrom && GetGridHeight() > 0) {
    SetRowOrderApplyed();
    return;
  }
  TsxLayoutPass pass;
  pass.Rows.reserve(static_cast<std::size_t>(RowCount()));
  pass.Indexes.reserve(static_cast<std::size_t>(RowCount()));
  struct TsxPassGuard
  {
    TsxVisualGrid* Grid;
    ~TsxPassGuard() { Grid->FLayoutPass = nullptr; }
  } passGuard{this};
  FLayoutPass = &pass;
  FPlacedVisual.clear();
  FPlacedBottom.clear();
  FPlacedMaxIndentY = 0;
  std::vector<TsxCustomRow*> rows;
  rows.reserve(64);
  CollectScrollableRows(rows);
  ScrollableRows()->SetSorter(FRowSorter);
  if (FRowSorter && RowOrderChanged()) {
    if (!SortedBy(*FRowSorter, static_cast<int>(rows.size()),
                  [&rows](int I) { return rows[static_cast<std::size_t>(I)]; }))
      sxQuickSort(
        0, static_cast<int>(rows.size()) - 1,
        [&](int A, int B) {
          return FRowSorter->Compare(rows[static_cast<std::size_t>(A)], rows[static_cast<std::size_t>(B)]);
        },
        [&](int A, int B) { std::swap(rows[static_cast<std::size_t>(A)], rows[static_cast<std::size_t>(B)]); });
    TsxListOfRows* fixed = TopFixedRows();
    for (int i = 0; i < fixed->Count(); ++i)
      if (TsxCustomRow* row = fixed->GetRow(i))
        SortChildRows(row, FRowSorter);
    for (TsxCustomRow* row : rows)
      SortChildRows(row, FRowSorter);
  }
  int y = 0;
  int count = 0;
  int hidden = 0;
  TsxListOfRows* fixed = TopFixedRows();
  for (int i = 0; i < fixed->Count(); ++i)
    if (TsxCustomRow* row = fixed->GetRow(i))
      PlaceRowTree(row, y, count, hidden);
  SetFixedSizes(FixedSize(Qt::LeftEdge), y);
  for (TsxCustomRow* row : rows)
    PlaceRowTree(row, y, count, hidden);
  SetHiddenRowsHeight(hidden);
  FLayoutPass = nullptr;
  // The placement met every shown row: its list indexes in display order are the map.
  AssignVisualRowIndexes(std::move(pass.Indexes));
  ++FLayoutStamp;
  SetRowOrderApplyed();
  SetGridHeight(y);
  FLaidOutFrom = inputs;
  FLaidOut = true;
}

void TsxVisualGrid::UnplaceRowTree(TsxCustomRow* ARow)
{
  ARow->SetVisualIndex(-1);
  if (!ARow->HasChildRows())
    return;
  if (auto* tree = dynamic_cast<TsxTreeRow*>(ARow))
    for (int i = 0; i < tree->ChildRowsCount(); ++i)
      if (TsxTreeRow* child = tree->ChildRow(i))
        UnplaceRowTree(child);
}

TsxCustomRow* TsxVisualGrid::RowAtPos(int Y)
{
  if (RowCount() == 0 || RowOrderChanged() || IsReloaded() || FPlacedBottom.empty())
    return TsxZoomableGrid::RowAtPos(Y);
  if (Y > TopFixedHeight())
    Y -= TopFixedHeight() + GetClientRect().top();
  // The scan's rule: the first row in list order, shown, whose outer rectangle (grown up by
  // its indent) holds Y.
  TsxCustomRow* found = nullptr;
  int foundIndex = 0;
  const auto consider = [&](TsxCustomRow* ARow) {
    if (!ARow || !ARow->Visible() || ARow->IsHidden())
      return;
    const QRect R = GetRowOuterRect(ARow);
    if (Y < R.top() - GetRenderSize(ARow->FixedIndentY()) || Y >= BottomOf(R))
      return;
    const int index = ARow->GetIndex();
    if (!found || index < foundIndex) {
      found = ARow;
      foundIndex = index;
    }
  };
  TsxListOfRows* fixed = TopFixedRows();
  for (int i = 0; i < fixed->Count(); ++i)
    consider(fixed->GetRow(i));
  // Placed rows lie in display order with growing bottoms; one that holds Y ends below Y
  // (its bottom may move down by its indent) and starts at or above it.
  // (The map is read as it stands: nothing here lays the rows out again.)
  for (auto it = std::upper_bound(FPlacedBottom.begin(), FPlacedBottom.end(), Y - FPlacedMaxIndentY);
       it != FPlacedBottom.end(); ++it) {
    TsxCustomRow* row = VisualRowAt(FPlacedVisual[static_cast<std::size_t>(it - FPlacedBottom.begin())]);
    if (!row || row->Top() > Y)
      break;
    consider(row);
  }
  return found;
}

void TsxVisualGrid::PositionCol(TsxCustomCol* ACol, int& X, int& AHiddenWidth, int& ACount)
{
  if (!ACol->Visible()) {
    ACol->SetVisualIndex(-1);
    return;
  }
  const int v = ACount++;
  ACol->SetVisualIndex(v);
  ACol->SetLeft(X);
  if (ACol->IsHidden())
    AHiddenWidth += ZoomedColWidth(ACol) - 1;
  else
    X += ZoomedColWidth(ACol) - 1;
}

void TsxVisualGrid::UpdateColPositions()
{
  if (ColCount() == 0 || IsCleared() || (!ColOrderChanged() && GetGridWidth() > 0))
    return;
  int x = 0;
  int hidden = 0;
  int count = 0;
  for (int c = 0; c < ColCount(); ++c)
    if (GetCol(c)->FixedPosition() == FP::nfpFirst)
      PositionCol(GetCol(c), x, hidden, count);
  SetFixedSizes(x, FixedSize(Qt::TopEdge));
  for (int c = 0; c < ColCount(); ++c)
    if (GetCol(c)->FixedPosition() == FP::nfpNone)
      PositionCol(GetCol(c), x, hidden, count);
  SetHiddenColsWidth(hidden);
  RebuildVisualColIndexes();
  SetColOrderApplyed();
  SetGridWidth(x);
}

// --- geometry ----------------------------------------------------------------------------------

QRect TsxVisualGrid::GetNodeOuterRect(int ACol, int ARow)
{
  TsxCustomCol* col = GetCol(ACol);
  TsxCustomRow* row = GetRow(ARow);
  TsxCustomNode* node = row ? row->GetNode(ACol) : nullptr;
  if (!col || !node)
    return QRect();
  const QRect colR = GetColOuterRect(col);
  const QRect rowR = GetRowOuterRect(row);
  TsxCustomNode* horz = node->SpanHorzTillNode();
  TsxCustomNode* vert = node->SpanVertTillNode();
  const int right = horz != node && horz->Col() ? RightOf(GetColOuterRect(horz->Col())) : RightOf(colR);
  const int bottom = vert != node && vert->Row() ? BottomOf(GetRowOuterRect(vert->Row())) : BottomOf(rowR);
  int left = colR.left();
  if (col->VisualIndex() == 0)
    left += GetRenderSize(row->RowIndent());
  return MakeRect(left, rowR.top(), right, bottom);
}

QRect TsxVisualGrid::GetNodeInnerRect(int ACol, int ARow)
{
  TsxCustomCol* col = GetCol(ACol);
  TsxCustomRow* row = GetRow(ARow);
  TsxCustomNode* node = row ? row->GetNode(ACol) : nullptr;
  if (!col || !node)
    return QRect();
  const QRect R = GetNodeOuterRect(ACol, ARow);
  TsxCustomNode* horz = node->SpanHorzTillNode();
  TsxCustomNode* vert = node->SpanVertTillNode();
  TsxCustomCol* rightCol = horz->Col() ? horz->Col() : col;
  TsxCustomRow* bottomRow = vert->Row() ? vert->Row() : row;
  auto inset = [this](int ABorder, int APadding) { return GetRenderSize(ABorder + APadding + 1); };
  int left = R.left() + inset(col->BorderWidthsValue().Left, col->PaddingValue().Left);
  if (col->VisualIndex() == 0)
    left += GetRenderSize(static_cast<int>(row->PaddingValue().Left));
  const int top = R.top() + inset(row->BorderWidthsValue().Top, row->PaddingValue().Top);
  const int right = RightOf(R) - inset(rightCol->BorderWidthsValue().Right, rightCol->PaddingValue().Right);
  const int bottom = BottomOf(R) - inset(bottomRow->BorderWidthsValue().Bottom, bottomRow->PaddingValue().Bottom);
  return MakeRect(left, top, right, bottom);
}

QRect TsxVisualGrid::GetClientRectNonFixed()
{
  const QRect C = GetClientRect();
  return MakeRect(C.left() + LeftFixedWidth(), C.top() + TopFixedHeight(), RightOf(C), BottomOf(C));
}

QRect TsxVisualGrid::GetClientRectFixedOffsets()
{
  return MakeRect(LeftFixedWidth(), TopFixedHeight(), 0, 0);
}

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
  TsxTryLock painting(FPainting);
  if (!painting.Owns)
    return;
  if (!CanPaint())
    return;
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
  FFirstPaintedRowInScrollAreaIndex = FLastPaintedRowInScrollAreaIndex = -1;
  int firstTop = 0;
  int lastBottom = 0;
  for (auto it = from; it != FPlacedBottom.end(); ++it) {
    TsxCustomRow* row = GetVisualRow(FPlacedVisual[it - FPlacedBottom.begin()]);
    if (!row || row->Top() - vpos >= height())
      break;
    const int v = row->VisualIndex();
    if (FFirstPaintedRowInScrollAreaIndex < 0) {
      FFirstPaintedRowInScrollAreaIndex = v;
      firstTop = row->Top();
    }
    FLastPaintedRowInScrollAreaIndex = v;
    lastBottom = *it;
  }
  // The window of rows the column caches hold: kept while the painted rows stay inside it
  // and the rows have not been laid out again; else a new one around the painted rows, half
  // a screen beyond them each way, and every node is drawn again.
  const int painted = FFirstPaintedRowInScrollAreaIndex < 0 ? 0 : lastBottom - firstTop;
  const bool keepWindow = !full && FFirstPaintedRowInScrollAreaIndex >= 0 && FCacheLayoutStamp == FLayoutStamp &&
                          firstTop >= FCacheOrigin && lastBottom <= FCacheOrigin + FCacheSpan;
  if (!keepWindow) {
    FCacheOrigin = firstTop - painted / 2;
    FCacheSpan = 2 * painted;
    FCacheLayoutStamp = FLayoutStamp;
  }
  const int cacheHeight = FCacheSpan + topFixed + 100;
  const bool rowsMoved = !keepWindow || FCachedHeight != cacheHeight;
  // Rows that come into view are drawn; the others are copied from the caches.
  if (!rowsMoved)
    for (int v = std::max(0, FFirstPaintedRowInScrollAreaIndex); v <= FLastPaintedRowInScrollAreaIndex; ++v)
      if (v < FPaintedScrollArea.top() || v > BottomOf(FPaintedScrollArea))
        if (TsxCustomRow* row = GetVisualRow(v))
          row->SetChanged();
  const int oldFirstCol = FFirstPaintedColInScrollAreaIndex;
  const int oldLastCol = FLastPaintedColInScrollAreaIndex;
  FFirstPaintedColInScrollAreaIndex = FLastPaintedColInScrollAreaIndex = -1;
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
    if (RightOf(R) - hpos <= leftFixed || R.left() - hpos >= width())
      continue;
    if (FFirstPaintedColInScrollAreaIndex < 0)
      FFirstPaintedColInScrollAreaIndex = v;
    FLastPaintedColInScrollAreaIndex = std::max(FLastPaintedColInScrollAreaIndex, v);
    if (full || v < oldFirstCol || v > oldLastCol)
      col->SetChanged();
    cols.push_back(col);
  }
  LastUsedNavigatePos().TopRow = FFirstPaintedRowInScrollAreaIndex;
  LastUsedNavigatePos().LeftCol = FFirstPaintedColInScrollAreaIndex;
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
  for (int v = std::max(0, FFirstPaintedRowInScrollAreaIndex); v <= FLastPaintedRowInScrollAreaIndex; ++v)
    if (TsxCustomRow* row = GetVisualRow(v))
      row->SetChangesApplyed();
  for (int i = 0; i < TopFixedRows()->Count(); ++i)
    TopFixedRows()->GetRow(i)->SetChangesApplyed();
  FPaintedScrollArea = MakeRect(FFirstPaintedColInScrollAreaIndex, FFirstPaintedRowInScrollAreaIndex,
                                FLastPaintedColInScrollAreaIndex, FLastPaintedRowInScrollAreaIndex);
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
  return ACol->VisualIndex() >= FFirstPaintedColInScrollAreaIndex &&
         ACol->VisualIndex() <= FLastPaintedColInScrollAreaIndex;
}

int TsxVisualGrid::PaintNodeThroughCache(TsxVisualCol* ACol, QPainter& ACache, QPainter& ATarget, TsxCustomNode* ANode,
                                         TsxCustomRow* ARow, bool ARowFixed, int Y, bool AForce, QRect* ADisplayRect)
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
    D = MakeRect(D.left() + cut, D.top(), RightOf(D), BottomOf(D));
    C = MakeRect(C.left() + cut, C.top(), RightOf(C), BottomOf(C));
  }
  if (!ARowFixed && D.top() < topFixed + 1) {
    const int cut = std::min(D.height(), topFixed + 1 - D.top());
    D = MakeRect(D.left(), D.top() + cut, RightOf(D), BottomOf(D));
    C = MakeRect(C.left(), C.top() + cut, RightOf(C), BottomOf(C));
  }
  if (ADisplayRect)
    *ADisplayRect = D;
  if (D.width() <= 0 || D.height() <= 0)
    return 0;
  if (FCopyRun) {
    TsxCopyRun& run = *FCopyRun;
    // The same pixels land on the screen whether rows sharing a border line are copied one
    // by one or in one block: both copies read that line from the same cache pixels.
    if (run.Active && run.C.left() == C.left() && run.C.width() == C.width() && run.D.left() == D.left() &&
        D.top() - C.top() == run.D.top() - run.C.top() && C.top() <= BottomOf(run.C) && C.top() >= run.C.top()) {
      run.C = MakeRect(run.C.left(), run.C.top(), RightOf(run.C), std::max(BottomOf(run.C), BottomOf(C)));
      run.D = MakeRect(run.D.left(), run.D.top(), RightOf(run.D), std::max(BottomOf(run.D), BottomOf(D)));
    } else {
      if (run.Active)
        ATarget.drawImage(run.D.topLeft(), *image, run.C);
      run = TsxCopyRun{C, D, true};
    }
  } else {
    ATarget.drawImage(D.topLeft(), *image, C);
  }
  return RightOf(C);
}

void TsxVisualGrid::PaintCol(int AIndex)
{
  auto* col = dynamic_cast<TsxVisualCol*>(GetCol(AIndex));
  if (!col || col->IsHidden())
    return;
  QPainter cache(col->CachedImages());
  QPainter target(GetCanvas());
  const bool force = col->Changed();
  const bool firstPainted = col->VisualIndex() == FFirstPaintedColInScrollAreaIndex;
  int y = 0;
  int widest = 0;
  TsxCopyRun run;
  FCopyRun = &run;
  struct TsxFlush
  {
    TsxVisualGrid* Grid;
    TsxCopyRun& Run;
    QPainter& Target;
    QImage* Image;
    ~TsxFlush()
    {
      Grid->FCopyRun = nullptr;
      if (Run.Active)
        Target.drawImage(Run.D.topLeft(), *Image, Run.C);
    }
  } flush{this, run, target, col->CachedImages()};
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
          widest = std::max(widest, PaintNodeThroughCache(col, cache, target, spanning, ARow, ARowFixed, y, true));
      } else {
        widest = std::max(
          widest, PaintNodeThroughCache(col, cache, target, node, ARow, ARowFixed, y, force || ARow->Changed()));
      }
    }
    y += ZoomedRowHeight(ARow) - 1;
  };
  if (FFirstPaintedRowInScrollAreaIndex >= 0)
    for (int v = FFirstPaintedRowInScrollAreaIndex; v <= FLastPaintedRowInScrollAreaIndex; ++v) {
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
    if (FFirstPaintedRowInScrollAreaIndex < 0 || v < FFirstPaintedRowInScrollAreaIndex ||
        v > FLastPaintedRowInScrollAreaIndex || ARow->IsHidden() || GetVisualRow(v) != ARow)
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
      if (auto* first = dynamic_cast<TsxVisualCol*>(GetVisualCol(FFirstPaintedColInScrollAreaIndex)))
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
    copied =
      PaintNodeThroughCache(cacheCol, cache, target, node, row, row->FixedPosition() != FP::nfpNone, y, true, &D);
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
    R = MakeRect(R.left() + 1 - padding, R.top(), RightOf(R), BottomOf(R));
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

// --- focus and changes -------------------------------------------------------------------------

void TsxVisualGrid::SetHeaderIndicators(int AVisualCol, int AVisualRow, bool AOn)
{
  auto mark = [this, AOn](TsxCustomNode* ANode) {
    if (!ANode)
      return;
    TsxCustomNode* node = ANode->FocusOnNode();
    if (node == FocusedNode())
      return;
    TsxNodeInteractiveState state = node->State();
    if (AOn)
      state.Include(NIS::nisFocusedNodeIndicator);
    else
      state.Exclude(NIS::nisFocusedNodeIndicator);
    node->SetState(state);
  };
  if (AVisualRow >= 0)
    mark(GetVisualNode(0, AVisualRow));
  if (AVisualCol >= 0)
    mark(GetVisualNode(AVisualCol, 0));
}

void TsxVisualGrid::SetFocusedNode(int ACol, int ARow)
{
  TsxCustomNode* old = FocusedNode();
  const int oldRow = old && old->Row() ? old->Row()->VisualIndex() : -1;
  const int oldCol = old && old->Col() ? old->Col()->VisualIndex() : -1;
  TsxZoomableGrid::SetFocusedNode(ACol, ARow);
  TsxCustomNode* node = FocusedNode();
  if (!node || IsReloaded())
    return;
  SetHeaderIndicators(oldCol, oldRow, false);
  if (GetGridNode(ACol, ARow))
    SetHeaderIndicators(node->Col()->VisualIndex(), node->Row()->VisualIndex(), true);
  if (old != node)
    update();
}

void TsxVisualGrid::NodeValueChanged(int ACol, int ARow)
{
  // With a sorter a value may move its row: the next layout sorts again.
  if (FRowSorter)
    BumpRowLayoutStamp();
  if (FRowSorter) {
    TsxZoomableGrid::NodeValueChanged(ACol, ARow);
  } else {
    // Without a sorter a value never moves rows: the one node is repainted below instead of
    // a repaint of the whole grid.
    const bool pending = RepaintRequested();
    const bool rowOrder = RowOrderChanged();
    const bool colOrder = ColOrderChanged();
    SetRepaintRequested(true);
    TsxZoomableGrid::NodeValueChanged(ACol, ARow);
    SetRepaintRequested(pending);
    if (!rowOrder)
      SetRowOrderApplyed();
    if (!colOrder)
      SetColOrderApplyed();
  }
  // During a full paint the node is drawn by it (values read while drawing report here).
  TsxCustomNode* node = FIsPainting ? nullptr : GetGridNode(ACol, ARow);
  // A span shows as long as a column it covers does.
  if (node && CanPaint() &&
      (node->IsInPaintedArea() || (node->ColSpan() != 0 && node->SpanHorzTillNode()->IsInPaintedArea()))) {
    TsxTryLock painting(FPainting);
    if (painting.Owns)
      RepaintNode(node);
  }
  DoNodeValueChanged(ACol, ARow);
}

void TsxVisualGrid::DoNodeValueChanged(int ACol, int ARow)
{
  const bool header = GetNodesType(ACol, ARow).Contains(TsxNodeTypes::ndtHeader);
  const TsxOnNodeValueChangedEvent& handler = header ? FOnHeaderNodeValueChanged : FOnDataNodeValueChanged;
  if (handler)
    handler(this, ACol, ARow, -1, false);
}

void TsxVisualGrid::NodeStateChanged(int ACol, int ARow)
{
  if (IsCleared())
    return;
  TsxZoomableGrid::NodeStateChanged(ACol, ARow);
  if (!FIsPainting) {
    TsxTryLock painting(FPainting);
    if (painting.Owns)
      RepaintNode(GetGridNode(ACol, ARow));
  }
  if (FOnNodeStateChanged)
    FOnNodeStateChanged(this, ACol, ARow);
}

void TsxVisualGrid::SetRowOrderChanged()
{
  TsxZoomableGrid::SetRowOrderChanged();
  if (!IsNonInteractive() && OwnVisible()) {
    SetRepaintRequested(true);
    update();
  }
}

void TsxVisualGrid::GridResized()
{
  TsxZoomableGrid::GridResized();
  if (!FIsPainting && CanPaint()) {
    SetRepaintRequested(true);
    update();
  }
  PostPositionChanged();
}

void TsxVisualGrid::ZoomChanged(QObject* ASender)
{
  {
    TsxUpdateGuard update(*this);
    FDrawSamples->SetZoom(ZoomController() ? ZoomController()->Zoom() : Zoom());
    TsxZoomableGrid::ZoomChanged(ASender);
  }
  PostPositionChanged();
}

void TsxVisualGrid::VertScrollPosChanged(QObject* ASender)
{
  TsxZoomableGrid::VertScrollPosChanged(ASender); // repaints (vertical) or invalidates (horizontal)
  PostPositionChanged();
}

void TsxVisualGrid::HorzScrollPosChanged(QObject* ASender)
{
  TsxZoomableGrid::HorzScrollPosChanged(ASender); // repaints (vertical) or invalidates (horizontal)
  PostPositionChanged();
}

void TsxVisualGrid::PostPositionChanged()
{
  if (IsLoadingOrDestroying() || IsNonInteractive() || !OwnVisible() || IsReloaded() || !parentWidget())
    return;
  sxMessages::PostMessage(this, sxGridMessages::WM_SX_NODE_POSITION_CHANGED);
}

bool TsxVisualGrid::event(QEvent* AEvent)
{
  if (const TsxMessageEvent* message = sxMessages::AsMessage(AEvent))
    if (message->Msg() == sxGridMessages::WM_SX_NODE_POSITION_CHANGED) {
      const_cast<TsxMessageEvent*>(message)->SetResult(0);
      if (FOnNodePositionChanged)
        FOnNodePositionChanged(this);
      return true;
    }
  return TsxZoomableGrid::event(AEvent);
}

void TsxVisualGrid::moveEvent(QMoveEvent* AEvent)
{
  TsxZoomableGrid::moveEvent(AEvent);
  PostPositionChanged();
}

// --- visible range -----------------------------------------------------------------------------

void TsxVisualGrid::SetFirstVisibleRow(int AVisualIndex)
{
  ShowRowAtEdge(AVisualIndex, FFirstPaintedRowInScrollAreaIndex, false);
}

void TsxVisualGrid::SetLastVisibleRow(int AVisualIndex)
{
  ShowRowAtEdge(AVisualIndex, FLastPaintedRowInScrollAreaIndex, true);
}

void TsxVisualGrid::ShowRowAtEdge(int AVisualIndex, int& APaintedIndex, bool ABottomEdge)
{
  if (AVisualIndex < 0 || AVisualIndex >= RowCount() || AVisualIndex == APaintedIndex)
    return;
  if (!GetVisualRow(0))
    UpdateColAndRowPositions();
  TsxCustomRow* row = GetVisualRow(AVisualIndex);
  if (!row) {
    ScrollVert(0);
    return;
  }
  APaintedIndex = AVisualIndex;
  const QRect bounds = GetRowOuterRect(row);
  ScrollVert(ABottomEdge ? BottomOf(bounds) + GetClientRect().top() - height() : bounds.top() + GetClientRect().top());
  LastUsedNavigatePos().VertScrollPos = VertPosition();
  SetRepaintRequested(true);
  repaint();
}

void TsxVisualGrid::SetFirstVisibleCol(int AVisualIndex)
{
  if (AVisualIndex < 0 || AVisualIndex >= ColCount() || AVisualIndex == FFirstPaintedColInScrollAreaIndex)
    return;
  TsxCustomCol* col = GetVisualCol(AVisualIndex);
  if (!col) {
    ScrollHorz(0);
    return;
  }
  FFirstPaintedColInScrollAreaIndex = AVisualIndex;
  ScrollHorz(GetColOuterRect(col).left() - LeftFixedWidth() - HorzPosition());
  LastUsedNavigatePos().HorzScrollPos = HorzPosition();
  SetRepaintRequested(true);
  repaint();
}

// --- rows going away ---------------------------------------------------------------------------

bool TsxVisualGrid::DoDeleteRow(int AIndex)
{
  TsxCustomRow* row = GetRow(AIndex);
  if (!row)
    return false;
  if (!IsCleared())
    if (auto* tree = dynamic_cast<TsxTreeRow*>(row))
      for (int i = tree->ChildRowsCount() - 1; i >= 0; --i)
        if (TsxTreeRow* child = tree->ChildRow(i))
          DeleteRow(child->GetIndex());
  const int index = row->GetIndex();
  return index >= 0 && TsxZoomableGrid::DoDeleteRow(index);
}

void TsxVisualGrid::RowDeleted(int AIndex)
{
  if (TsxCustomRow* row = GetRow(AIndex)) {
    // The maps are checked on every look-up and rebuilt when stale: the row only leaves.
    row->SetVisualIndex(-1);
    SetRowOrderChanged();
  }
  TsxZoomableGrid::RowDeleted(AIndex);
}

void TsxVisualGrid::MoveFocusFromRow(int ACol, int ARow)
{
  TsxZoomableGrid::MoveFocusFromRow(ACol, ARow);
  TsxCustomRow* row = GetRow(ARow);
  if (IsCleared() || !row || row->IsHidden())
    return;
  if (auto* tree = dynamic_cast<TsxTreeRow*>(row); tree && tree->HasChildRows())
    tree->SetCollapsed(true);
  TsxCustomRow* next = FRowEnumerator->NextFocusable(row);
  if (!next || next->GetParentRow() == row)
    next = FRowEnumerator->PriorFocusable(row);
  if (next == row)
    next = FRowEnumerator->PriorFocusable(next);
  if (next && next != row)
    SetFocusedNode(ACol, next->GetIndex());
}

// --- keyboard targets --------------------------------------------------------------------------

void TsxVisualGrid::FindEdgeNode(int& ACol, int& ARow, int AColDir, int ARowDir)
{
  if (AColDir != 0) {
    const int count = static_cast<int>(VisualColIndexes().size());
    int p = AColDir > 0 ? 0 : count - 1;
    while (p >= 0 && p < count && VisualColIndexes()[p] < 0)
      p += AColDir > 0 ? 1 : -1;
    for (; p >= 0 && p < count; p += AColDir) {
      const int entry = VisualColIndexes()[p];
      if (entry == ACol)
        break;
      if (entry < 0)
        continue;
      TsxCustomNode* node = GetGridNode(entry, ARow);
      if (!node || node->FocusOnNode()->Hidden())
        continue;
      if (!GetHorzScroller() || HorzPosition() == 0 || GetCol(entry)->FixedPosition() == FP::nfpNone) {
        ACol = entry;
        break;
      }
    }
  }
  if (ARowDir != 0) {
    const int count = static_cast<int>(VisualRowIndexes().size());
    int p = ARowDir > 0 ? 0 : count - 1;
    while (p >= 0 && p < count && VisualRowIndexes()[p] < 0)
      p += ARowDir > 0 ? 1 : -1;
    for (; p >= 0 && p < count; p += ARowDir) {
      const int entry = VisualRowIndexes()[p];
      if (entry == ARow)
        break;
      if (entry < 0)
        continue;
      if (entry == 0 && GetRow(0)->FixedPosition() == FP::nfpNone && p >= TopFixedRows()->Count())
        continue;
      TsxCustomNode* node = GetGridNode(ACol, entry);
      if (!node || node->FocusOnNode()->Hidden())
        continue;
      ARow = entry;
      break;
    }
  }
}

void TsxVisualGrid::FindNextNode(int& ACol, int& ARow, int AColStep, int ARowStep)
{
  if (AColStep != 0 && GetCol(ACol)) {
    for (int p = GetCol(ACol)->VisualIndex() + AColStep; p >= 0 && p < static_cast<int>(VisualColIndexes().size());
         p += AColStep) {
      const int entry = VisualColIndexes()[p];
      if (entry < 0)
        continue;
      TsxCustomNode* node = GetGridNode(entry, ARow);
      if (node && !node->FocusOnNode()->Hidden() && node->FocusOnNode()->ColIndex() == entry) {
        ACol = entry;
        break;
      }
    }
  }
  if (ARowStep != 0 && GetRow(ARow)) {
    for (int p = GetRow(ARow)->VisualIndex() + ARowStep; p >= 0 && p < static_cast<int>(VisualRowIndexes().size());
         p += ARowStep) {
      const int entry = VisualRowIndexes()[p];
      if (entry < 0)
        continue;
      TsxCustomNode* node = GetGridNode(ACol, entry);
      if (node && !node->FocusOnNode()->Hidden() && node->FocusOnNode()->RowIndex() == entry) {
        ARow = entry;
        break;
      }
    }
  }
}

void TsxVisualGrid::FindPageNode(int& ACol, int& ARow, int ARowDir)
{
  TsxCustomRow* focused = GetRow(ARow);
  TsxCustomRow* first = GetVisualRow(FFirstPaintedRowInScrollAreaIndex);
  int k = 0;
  if (focused && first && focused != first && ColCount() > 0) {
    int r = first->GetIndex();
    int c = ACol;
    while (r != ARow && k < RowCount()) {
      const int before = r;
      FindNextNode(c, r, 0, focused->VisualIndex() > first->VisualIndex() ? 1 : -1);
      if (r == before)
        break;
      ++k;
    }
  }
  int target = -1;
  if (ARowDir < 0) {
    int c = ACol;
    int last = ARow;
    FindEdgeNode(c, last, 0, -1);
    TsxCustomRow* lastRow = GetRow(last);
    if (lastRow && lastRow->VisualIndex() > FLastPaintedRowInScrollAreaIndex) {
      TsxCustomRow* row = GetVisualRow(FLastPaintedRowInScrollAreaIndex);
      row = FRowEnumerator->PriorFocusable(FRowEnumerator->PriorFocusable(row));
      if (row)
        SetFirstVisibleRow(row->VisualIndex());
      target = FFirstPaintedRowInScrollAreaIndex;
    } else {
      target = lastRow ? lastRow->VisualIndex() : -1;
      k = 0;
    }
  } else {
    if (FFirstPaintedRowInScrollAreaIndex > 2) {
      TsxCustomRow* row = GetVisualRow(FFirstPaintedRowInScrollAreaIndex);
      row = FRowEnumerator->NextFocusable(FRowEnumerator->NextFocusable(row));
      if (row)
        SetLastVisibleRow(row->VisualIndex());
      target = FFirstPaintedRowInScrollAreaIndex;
    } else {
      int c = ACol;
      int firstRow = ARow;
      FindEdgeNode(c, firstRow, 0, 1);
      target = GetRow(firstRow) ? GetRow(firstRow)->VisualIndex() : -1;
      k = 0;
    }
  }
  TsxCustomRow* row = nullptr;
  if (k >= 1 && target + k < RowCount() && GetVisualRow(target + k)) {
    int r = GetVisualRow(target + k)->GetIndex();
    int c = ACol;
    if (target + k >= 2) {
      FindNextNode(c, r, 0, -1);
      FindNextNode(c, r, 0, 1);
    } else {
      FindNextNode(c, r, 0, 1);
      FindNextNode(c, r, 0, -1);
    }
    row = GetRow(r);
  } else {
    row = GetVisualRow(target);
  }
  if (row)
    ARow = row->GetIndex();
}
