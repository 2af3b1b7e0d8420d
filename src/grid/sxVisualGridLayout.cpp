// The visual grid's layout: rows placed in display order (tree order, sorted when a sorter
// is set), columns fixed first, the row under a point, and the node rectangles that follow
// from the placement.

#include "grid/sxVisualGrid.h"

#include "core/sxCustomSorter.h"
#include "grid/sxTreeRow.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>

namespace {

using FP = TsxNodeContainerFixedPos;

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

void TsxVisualGrid::PositionRow(TsxCustomRow* ARow, int& Y)
{
  if (!ARow)
    return;
  if (ARow->Top() != Y) {
    ARow->SetTop(Y);
    ARow->SetChanged();
  }
  // A row with a fixed indent is drawn that far below its top: the next row starts below the
  // drawn row, or the indented row would paint over its top (as a column's indent widens it).
  Y += ZoomedRowHeight(ARow) + GetRenderSize(ARow->FixedIndentY()) - 1;
}

void TsxVisualGrid::PlaceRowTree(TsxCustomRow* ARow, std::vector<int>& AVisualRows, int& Y, int& ACount,
                                 int& AHiddenHeight)
{
  if (!ARow->Visible()) {
    // Left out with its subtree: none of them may keep a visual index from an earlier
    // layout, or it would pass for the row now shown there.
    UnplaceRowTree(ARow);
    return;
  }
  const int v = ACount++;
  AVisualRows.push_back(ARow->GetIndex());
  ARow->SetVisualIndex(v);
  if (ARow->IsHidden()) {
    AHiddenHeight += ZoomedRowHeight(ARow) - 1;
  } else {
    PositionRow(ARow, Y);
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
        PlaceRowTree(child, AVisualRows, Y, ACount, AHiddenHeight);
    }
  }
}

TsxVisualGrid::TsxRowLayoutInputs TsxVisualGrid::RowLayoutInputs() const
{
  return {RowLayoutStamp(), FRowTreeStamp, ScrollableRows()->ChangeStamp(), TopFixedRows()->ChangeStamp(), RowCount(),
          Zoom(),           FRowSorter};
}

void TsxVisualGrid::UpdateRowPositions()
{
  if (RowCount() == 0 || IsReloaded() || (!RowOrderChanged() && GetGridHeight() > 0))
    return;
  // A full repaint asks for a layout whatever changed; when nothing it is made from did,
  // every row would land where it stands (a big grid spares a pass over all its rows).
  const TsxRowLayoutInputs inputs = RowLayoutInputs();
  if (FLaidOut && inputs == FLaidOutFrom && GetGridHeight() > 0) {
    SetRowOrderApplyed();
    return;
  }
  // The list indexes of the rows placed, by visual index.
  std::vector<int> visualRows;
  visualRows.reserve(static_cast<std::size_t>(RowCount()));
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
      PlaceRowTree(row, visualRows, y, count, hidden);
  SetFixedSizes(FixedSize(Qt::LeftEdge), y);
  for (TsxCustomRow* row : rows)
    PlaceRowTree(row, visualRows, y, count, hidden);
  SetHiddenRowsHeight(hidden);
  // The placement met every shown row: its list indexes in display order are the map.
  AssignVisualRowIndexes(std::move(visualRows));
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
    if (Y < R.top() - GetRenderSize(ARow->FixedIndentY()) || Y >= sxGridRect::Bottom(R))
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
  const int right =
    horz != node && horz->Col() ? sxGridRect::Right(GetColOuterRect(horz->Col())) : sxGridRect::Right(colR);
  const int bottom =
    vert != node && vert->Row() ? sxGridRect::Bottom(GetRowOuterRect(vert->Row())) : sxGridRect::Bottom(rowR);
  int left = colR.left();
  if (col->VisualIndex() == 0)
    left += GetRenderSize(row->RowIndent());
  return sxGridRect::Make(left, rowR.top(), right, bottom);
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
  const int right = sxGridRect::Right(R) - inset(rightCol->BorderWidthsValue().Right, rightCol->PaddingValue().Right);
  const int bottom =
    sxGridRect::Bottom(R) - inset(bottomRow->BorderWidthsValue().Bottom, bottomRow->PaddingValue().Bottom);
  return sxGridRect::Make(left, top, right, bottom);
}

namespace {

// The inner offset on each side of a node's text at unit zoom (the zoomable grid's own).
constexpr int UnitInnerOffsetX = 2;

} // namespace

int TsxVisualGrid::WidthToShow(TsxCustomCol* ACol, TsxCustomRow* ARow, const QString& AText)
{
  if (!ACol || !ARow)
    return 0;
  // The row's style at unit zoom, as the renderer asks it for the node.
  TsxVisualNodeDrawStyle style;
  ARow->GetNodeDrawStyle(GetNodesType(ACol->GetIndex(), ARow->GetIndex()), TsxNodeInteractiveState(), style);
  int width = WidthToShow(ACol, style, AText);
  if (width > 0 && ACol->VisualIndex() == 0)
    width += ARow->RowIndent() + ARow->PaddingValue().Left;
  return width;
}

int TsxVisualGrid::WidthToShow(TsxCustomCol* ACol, const TsxVisualNodeDrawStyle& AStyle, const QString& AText)
{
  return WidthToShow(ACol, AStyle, QStringList{AText});
}

int TsxVisualGrid::WidthToShow(TsxCustomCol* ACol, const TsxVisualNodeDrawStyle& AStyle, const QStringList& ATexts)
{
  if (!ACol)
    return 0;
  // The font as the renderer makes it: the grid's family unless the style names another.
  QFont font(AStyle.FontName.isEmpty() ? this->font().family() : AStyle.FontName);
  font.setPointSize(std::max(1, AStyle.FontSize));
  font.setBold(AStyle.FontStyle.Contains(TsxFontStyles::fsBold));
  font.setItalic(AStyle.FontStyle.Contains(TsxFontStyles::fsItalic));
  const TsxBoundsSimpleClass b = ACol->BorderWidthsValue();
  const TsxBoundsSimpleClass p = ACol->PaddingValue();
  const int insets = (b.Left + p.Left + 1) + (b.Right + p.Right + 1) + 2 * UnitInnerOffsetX;
  const QFontMetrics metrics(font);
  int widest = 0;
  for (const QString& text : ATexts)
    widest = std::max(widest, metrics.horizontalAdvance(text));
  return widest + insets;
}

bool TsxVisualGrid::UnderSpanningCaption(TsxCustomCol* ACol, TsxCustomRow* ARow)
{
  // The spans as set, not as placed: a default configuration is made before the columns are.
  int steps = 0;
  for (int c = ACol->GetIndex() - 1; c >= 0; --c) {
    TsxCustomCol* col = GetCol(c);
    if (!col || !col->Visible())
      continue;
    ++steps;
    if (TsxCustomNode* node = ARow->GetNode(c); node && node->ColSpan() >= steps)
      return true;
  }
  return false;
}

std::vector<TsxVisualGrid::TsxHeaderCaption> TsxVisualGrid::HeaderCaptions(TsxCustomCol* ACol)
{
  std::vector<TsxHeaderCaption> result;
  if (!ACol)
    return result;
  for (int r = 0; r < RowCount(); ++r) {
    TsxCustomRow* row = GetRow(r);
    if (!row || !row->IsHeader())
      break;
    TsxCustomNode* node = row->GetNode(ACol->GetIndex());
    if (!node || node->Text().isEmpty() || UnderSpanningCaption(ACol, row))
      continue;
    result.push_back({std::max(0, node->ColSpan()), WidthToShow(ACol, row, node->Text())});
  }
  return result;
}

int TsxVisualGrid::WidthToShowHeaders(TsxCustomCol* ACol)
{
  int result = 0;
  for (const TsxHeaderCaption& caption : HeaderCaptions(ACol))
    result = std::max(result, sxCaptionOwnWidth(
                                ACol->GetIndex(), caption.Span, caption.TextWidth, ColCount(),
                                [this](int C) {
                                  const TsxCustomCol* col = GetCol(C);
                                  return col && col->Visible();
                                },
                                [this](int C) { return GetCol(C)->Width(); }));
  return result;
}

void TsxVisualGrid::WidenToShowHeaders(TsxCustomCol* ACol)
{
  if (!ACol)
    return;
  if (const int width = WidthToShowHeaders(ACol); ACol->Width() < width)
    ACol->SetWidth(width);
}

QRect TsxVisualGrid::GetClientRectNonFixed()
{
  const QRect C = GetClientRect();
  return sxGridRect::Make(C.left() + LeftFixedWidth(), C.top() + TopFixedHeight(), sxGridRect::Right(C),
                          sxGridRect::Bottom(C));
}

QRect TsxVisualGrid::GetClientRectFixedOffsets()
{
  return sxGridRect::Make(LeftFixedWidth(), TopFixedHeight(), 0, 0);
}
