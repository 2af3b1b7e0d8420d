#pragma once
// The top layer of the grid framework: lays rows and columns out in display order (tree
// order), paints through a two-level cache (each column renders its nodes into its own
// image, which is copied into the paint cache, which the screen copies), draws the focus
// rectangle, highlights the row and column headers of the focused cell, moves the focus by
// edges and pages, keeps it on a neighbour when the focused row goes, and tells its owner
// when node positions may have moved (message 1559).

#include "grid/sxZoomableGrid.h"

#include <functional>
#include <memory>
#include <vector>

class TsxCustomSorter;
class TsxVisualGrid;

using TsxOnNodeValueChangedEvent =
  std::function<void(QObject* ASender, int ACol, int ARow, int APeriodIndex, bool AIsPlan)>;
using TsxOnGridNodeEvent = std::function<void(QObject* ASender, int ACol, int ARow)>;

namespace sxGridMessages {
constexpr quint32 WM_SX_NODE_POSITION_CHANGED = 0x0617; // 1559
} // namespace sxGridMessages

// Walks the rows in display order.
class TsxVisualGridRowsEnumerator : public TsxCustomNodeContainersEnumerator
{
public:
  explicit TsxVisualGridRowsEnumerator(TsxVisualGrid* AOwnerGrid);
  TsxCustomRow* Current(TsxCustomRow* ACurrent) const;
  TsxCustomRow* FirstFixed() const;
  TsxCustomRow* FirstFocusable() const;
  TsxCustomRow* FirstInScrollArea() const { return FirstFocusable(); }
  TsxCustomRow* LastInScrollArea() const;
  TsxCustomRow* Next(TsxCustomRow* ACurrent) const;
  TsxCustomRow* Prior(TsxCustomRow* ACurrent) const;
  TsxCustomRow* NextFixed(TsxCustomRow* ACurrent) const;
  TsxCustomRow* PriorFixed(TsxCustomRow* ACurrent) const;
  TsxCustomRow* NextFocusable(TsxCustomRow* ACurrent) const;
  TsxCustomRow* PriorFocusable(TsxCustomRow* ACurrent) const;
  TsxCustomRow* NextInScrollArea(TsxCustomRow* ACurrent) const;
  TsxCustomRow* PriorInScrollArea(TsxCustomRow* ACurrent) const;
  TsxCustomRow* FirstFocusableParent(TsxCustomRow* ACurrent) const;
  TsxCustomNodeContainer* NextFocusableContainer(TsxCustomNodeContainer* ACurrent) const override;

private:
  TsxVisualGrid* FOwnerGrid;
};

class TsxVisualGrid : public TsxZoomableGrid
{
public:
  explicit TsxVisualGrid(QWidget* AParent = nullptr);
  ~TsxVisualGrid() override;
  void init() override;
  const char* className() const override { return "TsxVisualGrid"; }

  // --- layout ---
  void UpdateRowPositions() override;
  void UpdateColPositions() override;
  TsxCustomSorter* RowSorter() const { return FRowSorter; }
  virtual void SetRowSorter(TsxCustomSorter* AValue);
  TsxVisualGridRowsEnumerator* RowsEnumerator() const { return FRowEnumerator.get(); }
  std::unique_ptr<TsxCustomNodeContainersEnumerator> CreateRowEnumerator() override
  {
    return std::make_unique<TsxVisualGridRowsEnumerator>(this);
  }

  // --- geometry ---
  QRect GetNodeOuterRect(int ACol, int ARow) override;
  QRect GetNodeInnerRect(int ACol, int ARow) override;
  QRect GetClientRectNonFixed() override;
  QRect GetClientRectFixedOffsets() override;
  int TopFixedHeight() const { return FixedSize(Qt::TopEdge); }
  int LeftFixedWidth() const { return FixedSize(Qt::LeftEdge); }
  // The width (unzoomed) at which ACol shows AText whole in its node of ARow: the text at the
  // font that node is painted with, plus the column's borders, padding and the inner offsets.
  int WidthToShow(TsxCustomCol* ACol, TsxCustomRow* ARow, const QString& AText);
  // The same for a node painted in AStyle (its font name, size and style), in any row but the
  // first column's.
  int WidthToShow(TsxCustomCol* ACol, const TsxVisualNodeDrawStyle& AStyle, const QString& AText);
  // The same for the widest of ATexts, measured with one font.
  int WidthToShow(TsxCustomCol* ACol, const TsxVisualNodeDrawStyle& AStyle, const QStringList& ATexts);
  // A caption of a header row: the further shown columns it spans and the width its text
  // needs (WidthToShow).
  struct TsxHeaderCaption
  {
    int Span = 0;
    int TextWidth = 0;
  };
  // The captions of ACol's header rows, which lead the grid: none of an empty node nor of one
  // under a caption spanning from a column before.
  std::vector<TsxHeaderCaption> HeaderCaptions(TsxCustomCol* ACol);
  // The width (unzoomed) at which ACol shows the texts of its header rows whole; a caption
  // that spans further shown columns counts their widths as its own.
  int WidthToShowHeaders(TsxCustomCol* ACol);
  // Widens ACol to WidthToShowHeaders when it is narrower; a wider column stays as it is.
  void WidenToShowHeaders(TsxCustomCol* ACol);
  // Whether the node of ACol in the header row ARow lies under the caption of a column
  // before it that spans as far.
  bool UnderSpanningCaption(TsxCustomCol* ACol, TsxCustomRow* ARow);

  // --- painting ---
  void DoPaint() override;
  void PaintCol(int AIndex) override;
  bool IsPainting() const { return FIsPainting; }
  // Run by a paint that can render, before the columns and rows are placed: a grid whose
  // widths follow its texts sets them here (inside the paint, so that setting them starts
  // no paint of its own).
  virtual void BeforeLayout() {}
  QImage* RenderedNodes(int ACol);
  void InvalidateRect(const QRect& ARect) override;
  // Copies the area of ADisplayRect's size from the paint cache at ACacheRect's top-left to
  // the screen at ADisplayRect. The custom grid's one-rectangle hook stays callable beside it.
  using TsxCustomGrid::RefreshCachedRect;
  void RefreshCachedRect(const QRect& ACacheRect, const QRect& ADisplayRect);
  // Renders the node again into its column cache, copies it into the paint cache at its
  // display position and shows that rectangle.
  void RepaintNode(TsxCustomNode* ANode);
  TsxGridDrawSamplesHolder* DrawSamples() const { return FDrawSamples.get(); }
  void SetDrawSamples(std::unique_ptr<TsxGridDrawSamplesHolder> AValue) { FDrawSamples = std::move(AValue); }
  QRect GetSampleRect(TsxGridDrawSample ASample) override { return FDrawSamples->GetSampleRect(ASample); }
  void PaintSampleTo(QPainter* ACanvas, TsxGridDrawSample ASample, QRect& APaintRect) override
  {
    FDrawSamples->PaintSampleTo(ACanvas, ASample, APaintRect);
  }
  // The focus rectangle in display coordinates; empty when none is drawn.
  QRect FocusRect();

  // --- visible range ---
  int FirstVisibleRow() const { return FirstPaintedRow(); }
  int LastVisibleRow() const { return LastPaintedRow(); }
  int FirstVisibleCol() const { return FirstPaintedCol(); }
  int LastVisibleCol() const { return LastPaintedCol(); }
  void SetFirstVisibleRow(int AVisualIndex);
  void SetLastVisibleRow(int AVisualIndex);
  void SetFirstVisibleCol(int AVisualIndex);

  // --- focus and changes ---
  void SetFocusedNode(int ACol, int ARow) override;
  void NodeValueChanged(int ACol, int ARow) override;
  void NodeStateChanged(int ACol, int ARow) override;
  void SetRowOrderChanged() override;
  // The same answer as the scan over every row, found among the placed rows near Y.
  TsxCustomRow* RowAtPos(int Y) override;
  void GridResized() override;
  void ZoomChanged(QObject* ASender) override;
  void VertScrollPosChanged(QObject* ASender) override;
  void HorzScrollPosChanged(QObject* ASender) override;

  void SetOnHeaderNodeValueChanged(const TsxOnNodeValueChangedEvent& AValue) { FOnHeaderNodeValueChanged = AValue; }
  void SetOnDataNodeValueChanged(const TsxOnNodeValueChangedEvent& AValue) { FOnDataNodeValueChanged = AValue; }
  const TsxOnNodeValueChangedEvent& OnHeaderNodeValueChanged() const { return FOnHeaderNodeValueChanged; }
  const TsxOnNodeValueChangedEvent& OnDataNodeValueChanged() const { return FOnDataNodeValueChanged; }
  void SetOnNodePositionChanged(const TsxGridNotifyEvent& AValue) { FOnNodePositionChanged = AValue; }
  void SetOnNodeStateChanged(const TsxOnGridNodeEvent& AValue) { FOnNodeStateChanged = AValue; }

  // The whole text of the cell at APos (in the grid's pixels) when its text was last drawn not
  // whole at its own size (cut, smaller, or as "###"); empty for any other place. Pointed at,
  // such a cell shows it as a tip.
  QString CutTextAt(QPoint APos);

  // --- the layer's own virtual operations ---
  virtual void DoNodeValueChanged(int ACol, int ARow);
  virtual void CollectScrollableRows(std::vector<TsxCustomRow*>& AList);
  // Places the row at Y (the layout calls it for every shown row, in display order).
  virtual void PositionRow(TsxCustomRow* ARow, int& Y);
  virtual void PositionCol(TsxCustomCol* ACol, int& X, int& AHiddenWidth, int& ACount);

protected:
  // What a row layout is made from: the rows, their tree, their order (a sorted grid's values
  // too), their shown or hidden state and the zoom. While it stays the same, every row would be
  // placed where it stands.
  struct TsxRowLayoutInputs
  {
    std::uint64_t RowLayoutStamp = 0;
    unsigned TreeStamp = 0;
    std::uint64_t ScrollableStamp = 0, FixedStamp = 0;
    int RowCount = -1;
    double Zoom = 0;
    const void* Sorter = nullptr;
    bool operator==(const TsxRowLayoutInputs&) const = default;
  };
  TsxRowLayoutInputs RowLayoutInputs() const;

  void PaintGridArea() override;
  void PaintScreenOverlay(QPainter& APainter) override;
  void RowDeleted(int AIndex) override;
  bool DoDeleteRow(int AIndex) override;
  void MoveFocusFromRow(int ACol, int ARow) override;
  void FindEdgeNode(int& ACol, int& ARow, int AColDir, int ARowDir) override;
  void FindNextNode(int& ACol, int& ARow, int AColStep, int ARowStep) override;
  void FindPageNode(int& ACol, int& ARow, int ARowDir) override;
  bool event(QEvent* AEvent) override;
  void moveEvent(QMoveEvent* AEvent) override;

private:
  // While a column is painted, the copies of its nodes from the column cache to the paint
  // cache are joined into runs: rows one under another go in one block copy.
  struct TsxCopyRun
  {
    QRect C; // in the column cache
    QRect D; // in the paint cache
    bool Active = false;
  };

  int ZoomedRowHeight(TsxCustomRow* ARow);
  int ZoomedColWidth(TsxCustomCol* ACol);
  // Places ARow and its shown subtree from Y on, appending their list indexes to the
  // visual-row map being built.
  void PlaceRowTree(TsxCustomRow* ARow, std::vector<int>& AVisualRows, int& Y, int& ACount, int& AHiddenHeight);
  void UnplaceRowTree(TsxCustomRow* ARow);
  int FixedPositionChanged(TsxCustomNodeContainer* AContainer, TsxNodeContainerFixedPos AFixedPosition) override;
  void ResetItemLists() override;
  void AfterSetRowParent(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow) override;
  void RenderNodeToColCache(TsxCustomNode* ANode, QPainter& APainter, int Y, bool AForce);
  // Draws ANode into ACol's cache at Y (ACol is the node's own column, or, for a span whose
  // own column is scrolled away, the first painted column it covers) and copies the node's
  // whole area, across every column it spans, into the paint cache (joined into ARun when
  // given, else at once). Answers the copied width in the cache (0 when nothing was copied).
  int PaintNodeThroughCache(TsxVisualCol* ACol, QPainter& ACache, QPainter& ATarget, TsxCustomNode* ANode,
                            TsxCustomRow* ARow, bool ARowFixed, int Y, bool AForce, TsxCopyRun* ARun,
                            QRect* ADisplayRect = nullptr);
  // Whether the last full paint drew the column.
  bool ColPainted(const TsxCustomCol* ACol) const;
  void PostPositionChanged();
  int CacheTopOf(TsxCustomRow* ARow);
  void SetHeaderIndicators(int AVisualCol, int AVisualRow, bool AOn);
  // Scrolls so that the row stands at the top (or bottom) edge of the scroll area.
  void ShowRowAtEdge(int AVisualIndex, bool ABottomEdge);

  // Painting state
  bool FIsPainting = false;
  // The column caches hold the scroll rows of a window of the grid: a row sits at its top
  // minus the window's origin, so a scroll inside the window draws only the rows that come
  // into view. The fixed rows follow the window.
  int FCacheOrigin = 0;
  int FCacheSpan = 0;
  int FCachedHeight = -1;
  unsigned FLayoutStamp = 0; // counts the row layouts
  // What the last row layout was made from: a full repaint with none of it changed keeps
  // the layout (every row placed again would give the same places).
  TsxRowLayoutInputs FLaidOutFrom;
  bool FLaidOut = false;
  unsigned FCacheLayoutStamp = ~0u; // the layout the window's pixels were drawn for
  // What the last paint through the column caches drew: rows that were outside it are drawn
  // again when they come into view.
  TsxPaintedRange FCachePainted;
  // Rows placed in the scroll area, in display order, for finding the painted range.
  std::vector<int> FPlacedVisual;
  std::vector<int> FPlacedBottom;
  int FPlacedMaxIndentY = 0; // the largest zoomed vertical indent among the placed rows
  // Sorting (not owned), samples (owned), rows enumerator
  TsxCustomSorter* FRowSorter = nullptr;
  std::unique_ptr<TsxGridDrawSamplesHolder> FDrawSamples;
  std::unique_ptr<TsxVisualGridRowsEnumerator> FRowEnumerator;
  // The scrollable rows without a parent and a fixed place, as last collected: kept while
  // the scrollable-row list, the rows' parents and their fixed places stay as they were,
  // so that a layout does not read every row twice.
  std::vector<TsxCustomRow*> FTopRows;
  const void* FTopRowsList = nullptr;
  std::uint32_t FTopRowsListStamp = 0;
  unsigned FTopRowsTreeStamp = ~0u;
  unsigned FRowTreeStamp = 0; // counts changes of parents and fixed places
  // Events
  TsxOnNodeValueChangedEvent FOnHeaderNodeValueChanged;
  TsxOnNodeValueChangedEvent FOnDataNodeValueChanged;
  TsxGridNotifyEvent FOnNodePositionChanged;
  TsxOnGridNodeEvent FOnNodeStateChanged;
};

// The width a caption over column AColumn and the next ASpan shown columns (of ACount) needs
// from its own column: its text's width less the widths of those others, as a span walks.
template <typename Shown, typename Width>
int sxCaptionOwnWidth(int AColumn, int ASpan, int ATextWidth, int ACount, Shown AShown, Width AWidth)
{
  int need = ATextWidth;
  for (int c = AColumn + 1; ASpan > 0 && c < ACount; ++c)
    if (AShown(c)) {
      need -= AWidth(c);
      --ASpan;
    }
  return need;
}
