#pragma once
// The base of every tree grid: owns the rows, the columns and the node at every crossing,
// keeps them consistent while they come and go, counts update and loading brackets,
// derives the state flags every layer consults, turns value changes of nodes into the
// data-changed flag and its event, and declares the hooks the layers above fill in.
//
// Made in two steps: construct, init() (makes the lists), endCreating(). Destruction runs
// its hooks in teardown(), which the destructor calls when nobody did.

#include "core/sxIThreadSafe.h"
#include "core/sxOwned.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxRowKeyIndex.h"
#include "grid/sxWinGraphicControl.h"

#include <QPoint>
#include <atomic>
#include <memory>
#include <mutex>

class TsxCustomGrid : public TsxWinGraphicControl, public IsxVisualGrid, public IsxThreadSafe, public IsxThreadUpdLock
{
public:
  explicit TsxCustomGrid(QWidget* AParent = nullptr);
  ~TsxCustomGrid() override;

  // Makes a grid of the class in both construction steps.
  template <typename T>
  static T* Create(QWidget* AParent = nullptr)
  {
    T* grid = new T(AParent);
    grid->init();
    grid->endCreating();
    return grid;
  }
  // The same, held by an owning pointer that runs teardown() before delete. A grid that
  // also has a Qt parent must be let go of before that parent goes.
  template <typename T>
  static TsxOwned<T> CreateOwned(QWidget* AParent = nullptr)
  {
    return sxOwn(Create<T>(AParent));
  }
  virtual void init();
  virtual void endCreating() {}
  virtual void teardown();
  virtual const char* className() const { return "TsxCustomGrid"; }

  // --- structure ---
  int AddNewRow(const TsxAppointment* AAppointment, TsxCustomRow* AParentRow);
  int AddNewCustomRow(TsxRowClass ACustomRowClass, const TsxAppointment* AAppointment, TsxCustomRow* AParentRow);
  int AddNewCol(const TsxAppointment* AAppointment);
  int AddNewCustomCol(TsxColClass ACustomColClass, const TsxAppointment* AAppointment);
  int AppendRow(const TsxAppointment* AAppointment, TsxCustomRow* AParent) override;
  int AppendCol(const TsxAppointment* AAppointment, QObject* AParent) override;
  int AddRow(TsxCustomRow* ARow) override;
  int AddCol(TsxCustomCol* ACol) override;
  bool DeleteRow(int AIndex) override;
  bool DeleteCol(int AIndex);
  bool CanDeleteRow(int ARow) override;
  bool CanDeleteCol(int ACol) override;
  void SetRowCount(int ACount);
  void SetColCount(int ACount);
  void ClearGrid();
  void ClearGridData();
  void SetRowCapacity(int ACapacity);

  int RowCount() const override { return FRows ? FRows->Count() : 0; }
  int ColCount() const override { return FCols ? FCols->Count() : 0; }
  int RowListCount() const { return FRows->Count(); }
  int ColListCount() const { return FCols->Count(); }
  TsxCustomRow* GetRow(int AIndex) const { return FRows ? FRows->GetRow(AIndex) : nullptr; }
  TsxCustomCol* GetCol(int AIndex) const { return FCols ? FCols->GetCol(AIndex) : nullptr; }
  TsxCustomRow* RowByIndex(int AIndex) const override { return GetRow(AIndex); }
  TsxCustomCol* ColByIndex(int AIndex) const override { return GetCol(AIndex); }
  TsxCustomNode* GetGridNode(int ACol, int ARow) const override;
  int RowIndexOf(const TsxCustomRow* ARow) const override;
  int ColIndexOf(const TsxCustomCol* ACol) const override;
  TsxCustomNode* NodeIn(const TsxCustomRow* ARow, const TsxCustomCol* ACol) const override;
  // Where NodeIn finds the column's node in a row (-1: nowhere); for reading the nodes of
  // many rows while the columns stay as they are.
  int NodeIndexOf(const TsxCustomCol* ACol) const;
  // Makes a row's nodes left unmade, up to the column before ACount (see TsxCustomRow::
  // NodesPending), with the steps a new row's nodes take.
  void MakePendingNodes(TsxCustomRow* ARow, int ACount) override;

  // While it lives, the next row added makes the nodes of its first ANodes columns only (the
  // others are made the first time one is asked for); a negative ANodes makes them all.
  class TsxNewRowNodesGuard
  {
  public:
    TsxNewRowNodesGuard(TsxCustomGrid& AGrid, int ANodes) : FGrid(AGrid), FOld(AGrid.FNewRowNodes)
    {
      AGrid.FNewRowNodes = ANodes;
    }
    ~TsxNewRowNodesGuard() { FGrid.FNewRowNodes = FOld; }
    TsxNewRowNodesGuard(const TsxNewRowNodesGuard&) = delete;
    TsxNewRowNodesGuard& operator=(const TsxNewRowNodesGuard&) = delete;

  private:
    TsxCustomGrid& FGrid;
    int FOld;
  };

  // --- lookups ---
  TsxCustomRow* RowByAppointment(const QByteArray& AAppmt, TsxCustomRow* AParentRow = nullptr);
  TsxCustomRow* ChildRowByAppointment(const QByteArray& AChildAppmt, TsxCustomRow* AParentRow);
  TsxCustomCol* ColByAppointment(const QByteArray& AAppmt);
  int IndexOfRow(const QByteArray& ACode) override;
  int IndexOfCol(const QByteArray& ACode) override;
  TsxCustomRow* RowByID(const QUuid& AID);
  TsxCustomRow* RowByID(const QUuid& AID, TsxCustomRow* AParentRow);
  TsxCustomCol* ColByID(const QUuid& AID);
  TsxCustomRow* GetRowByID(const QUuid& AID) override { return RowByID(AID); }
  TsxCustomCol* GetColByID(const QUuid& AID) override { return ColByID(AID); }
  TsxCustomRow* RowByTitle(const QString& ATitle, TsxCustomRow* AParentRow = nullptr,
                           TsxCustomRow* AExceptRow = nullptr);
  TsxCustomCol* ColByTitle(const QString& ATitle);

  // --- keyed row indexes ---
  // Rows looked up per operation by a GUID of their own (an operation's, an external ID)
  // are found through an index that the row class feeds: AddRowKeyIndex makes one over the
  // rows listed now and returns its slot; the row reports every change of its key through
  // RowKeyChanged; the grid adds listed rows, drops deleted ones and empties it on a clear.
  // RowByKey answers as the scan from the last row to the first for that key would.
  int AddRowKeyIndex(TsxRowIndex<QUuid>::TsxKeyOf AKeyOf);
  TsxCustomRow* RowByKey(int ASlot, const QUuid& AKey);
  void RowKeyChanged(int ASlot, TsxCustomRow* ARow, const QUuid& AOldKey, const QUuid& ANewKey) override;
  // The slot of the rows' identity index.
  static constexpr int RowIDKeySlot = 0;

  // --- position and geometry ---
  TsxCustomCol* ColAtPos(int X);
  // Layers that keep their rows in display order answer faster (every mouse move asks).
  virtual TsxCustomRow* RowAtPos(int Y);
  virtual TsxCustomNode* NodeAtPos(int X, int Y);
  TsxCustomNode* NodeAtPoint(QPoint XY) { return NodeAtPos(XY.x(), XY.y()); }
  int GetWidth() const override { return width(); }
  int GetHeight() const override { return height(); }
  int GetGridWidth() const override { return FGridWidth; }
  int GetGridHeight() const override { return FGridHeight; }
  int GetGridFullWidth() const override { return FGridWidth + FHiddenColsWidth; }
  int GetGridFullHeight() const override { return FGridHeight + FHiddenRowsHeight; }
  void SetGridWidth(int AValue);
  void SetGridHeight(int AValue);
  QRect GetClientRect() const override { return rect(); }
  QRect GetOuterRectOf(TsxAbstractNodeContainer* ASender) override;
  QRect GetRowOuterRect(TsxCustomRow* ARow) override;
  QRect GetRowInnerRect(TsxCustomRow* ARow) override;
  QRect GetColOuterRect(TsxCustomCol* ACol) override;
  QRect GetColInnerRect(TsxCustomCol* ACol) override;
  virtual int GetColIndentLeft(int ACol);
  int FixedSize(Qt::Edge AFixedPos) const;
  // Set by the layout of the layers above (left fixed columns, top fixed rows).
  void SetFixedSize(Qt::Edge AFixedPos, int AValue);

  // --- focus ---
  TsxCustomRow* FocusedRow() const { return FFocusedNode ? FFocusedNode->Row() : nullptr; }
  TsxCustomCol* FocusedCol() const { return FFocusedNode ? FFocusedNode->Col() : nullptr; }
  TsxCustomNode* FocusedNode() const { return FFocusedNode; }
  TsxCustomNode* MouseOverNode() const { return FMouseOverNode; }
  QPoint GetFocusedNode() const override;
  void SetFocusedNode(int ACol, int ARow) override;
  void SetMouseOverNode(int ACol, int ARow) override;
  bool FocusedNodeIsEditable() const { return FFocusedNode && FFocusedNode->IsEditable(); }

  // --- updating and loading ---
  std::recursive_mutex& GetUpdateLockObject() override { return FUpdateLock; }
  void BeginUpdate() override;
  void EndUpdate() override;
  void AfterEndUpdate() override;
  bool IsUpdated() const override { return FUpdateCount.load() > 0; }
  int UpdateCount() const override { return FUpdateCount.load(); }
  void BeginLoading();
  void EndLoading();
  int LoadingCount() const { return FLoadingStateCount.load(); }

  // --- locks ---
  void LockItems() override;
  void UnLockItems() override;
  void UnlockItems() { UnLockItems(); }
  bool TryLockItems();
  void LockData() override { FDataLock.lock(); }
  void UnLockData() override { FDataLock.unlock(); }
  void UnlockData() { UnLockData(); }

  // --- change marks ---
  void SetChanged();
  void SetChangesApplyed() { FDataChanged = false; }
  void SetDataChanged();
  bool DataChanged() const { return FDataChanged; }
  void SetRowChanged(int /*AIndex*/) override { FRowChanged = true; }
  void SetColChanged(int /*AIndex*/) override { FColChanged = true; }
  void SetRowChangesApplyed() override;
  void SetColChangesApplyed() override;
  virtual void SetRowOrderChanged();
  void SetRowOrderApplyed() { FRowOrderChanged = FRowVisualPositionChanged = false; }
  void SetColOrderChanged() { FColOrderChanged = true; }
  void SetColOrderApplyed() { FColOrderChanged = false; }
  void SetRowVisualPositionChanged() { FRowVisualPositionChanged = true; }
  void SetRowVisualPositionApplied() { FRowVisualPositionChanged = false; }
  void SetRowPositionInvalidated(int /*AIndex*/) override { SetRowOrderChanged(); }
  void SetColPositionInvalidated(int /*AIndex*/) override { FColOrderChanged = true; }
  bool RowOrderChanged() const { return FRowOrderChanged; }
  // Counts the marks of a changed row order or row position, except the one a full repaint
  // makes without any change: a layer that lays rows out may keep its layout while the
  // count stands still.
  std::uint64_t RowLayoutStamp() const { return FRowLayoutStamp; }
  void BumpRowLayoutStamp() { ++FRowLayoutStamp; }
  bool ColOrderChanged() const { return FColOrderChanged; }
  bool RepaintRequested() const { return FRepaintRequested; }
  void UpdateColAndRowPositions();
  // True while row and column positions are being placed: lookups by visual position then
  // answer only what is placed and never start a second layout inside the first (a span
  // walk runs whenever a container's visual index changes).
  bool PositionsUpdating() const { return FPositionsUpdating > 0; }

  // --- recalculation and painting ---
  virtual void FullRecalc();
  void FullRepaint();
  void Paint() override;
  void PaintFailed() override;

  // --- appearance and classes ---
  TColor GetBgColor() const override;
  TColor GetBorderLinesColor() const override { return FBorderLinesColor; }
  void SetBorderLinesColor(TColor AValue);
  QString GetFontName() const override { return font().family(); }
  TsxRowClass RowClass() const { return FRowClass; }
  void SetRowClass(TsxRowClass AValue) { FRowClass = AValue; }
  TsxColClass ColClass() const { return FColClass; }
  void SetColClass(TsxColClass AValue) { FColClass = AValue; }
  const TsxNodeClass& NodeClass() const { return FNodeClass; }
  void SetNodeClass(const TsxNodeClass& AValue) { FNodeClass = AValue; }
  QObject* GetInstance() override { return this; }

  // --- state ---
  TsxGridState GridState() const { return FGridState; }
  TsxGridState RefreshGridState() override;
  void SetGridState(TsxGridState AState);
  bool IsCleared() const override { return FGridIsCleaned; }
  bool IsReloaded() const override { return FGridIsReloaded; }
  void SpanInfoCountChanged(int ADelta) override { FSpanInfoCount += ADelta; }
  int SpanInfoCount() const override { return FSpanInfoCount; }
  bool IsNonInteractive() const override { return FGridIsNonInteractive || !OwnVisible(); }

  // --- events ---
  void SetOnNodeDblClick(const TsxOnNodeDblClickEvent& AValue) { FOnNodeDblClick = AValue; }
  void SetOnCanDeleteRow(const TsxOnCanDeleteRowEvent& AValue) { FOnCanDeleteRow = AValue; }
  void SetOnCanDeleteCol(const TsxOnCanDeleteColEvent& AValue) { FOnCanDeleteCol = AValue; }
  void SetOnDataChanged(const TsxGridNotifyEvent& AValue) { FOnDataChanged = AValue; }
  void SetOnGridResized(const TsxGridNotifyEvent& AValue) { FOnGridResized = AValue; }
  void SetOnColResized(const std::function<void(TsxCustomCol*)>& AValue) { FOnColResized = AValue; }
  void SetOnRowResized(const std::function<void(TsxCustomRow*)>& AValue) { FOnRowResized = AValue; }
  void SetOnAfterEndLoading(const TsxGridNotifyEvent& AValue) { FOnAfterEndLoading = AValue; }

  // --- keyboard ---
  // Virtual key codes of the keys the grid handles itself.
  enum : int
  {
    VK_RETURN = 13,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40
  };
  // Handles a key; true when the grid used it.
  virtual bool KeyDown(int AKey, Qt::KeyboardModifiers AShift);
  // Tab and Shift+Tab move the focus to the next and the previous cell of the row, as in a
  // spreadsheet, and the focus stays in the table (on by default). Off, they move on to the
  // next control of the window, as in a dialog whose grid is one of its fields.
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool AValue) { FWantTabs = AValue; }
  void NavigateByKey(int AKey, Qt::KeyboardModifiers AShift);
  virtual void ActivateFocusedNode();

  // --- painting and layout hooks of the layers above (a grid without them places and
  // repaints nothing) ---
  void DoPaint() override;
  virtual void RefreshCachedRect(const QRect& /*ARect*/) {}
  virtual void InvalidateRect(const QRect& ARect) { update(ARect); }
  virtual void UpdateRowPositions() {}
  virtual void UpdateColPositions() {}

  // --- IsxVisualGrid reports ---
  QString GetNodeText(int ACol, int ARow) override;
  TsxNodeType GetNodesType(int ACol, int ARow) override;
  void NodeValueChanged(int ACol, int ARow) override;
  void ContainerCodeChanged(TsxVisualNodeContainer* AContainer, const QByteArray& AOldCode) override;
  void ContainerIDChanged(TsxCustomNodeContainer* AContainer, const QUuid& AOldID) override;
  int FixedPositionChanged(TsxCustomNodeContainer* AContainer, TsxNodeContainerFixedPos AFixedPosition) override;
  void AfterSetRowParent(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow) override;
  void AccumulationTargetAdded(TsxCustomNodeContainer* AContainer) override;
  void ReleaseFocusFromVisualRow(int AVisualIndex) override;
  void RowRemoving(int AIndex) override;
  void GridResized() override;
  void DoRowResized(int AIndex) override;
  void DoColResized(int AIndex) override;

  // Lists of the fixed and scrolling parts.
  TsxListOfRows* ScrollableRows() const { return FScrollableRows.get(); }
  TsxListOfCols* ScrollableCols() const { return FScrollableCols.get(); }
  TsxListOfRows* TopFixedRows() const { return FTopFixedRows.get(); }
  TsxListOfCols* LeftFixedCols() const { return FLeftFixedCols.get(); }

protected:
  // Showing or hiding the control changes whether the grid is interactive: the derived state
  // is worked out again, and a resize that waited while the grid was hidden runs now.
  virtual void RequestAlign();
  void showEvent(QShowEvent* AEvent) override;
  void hideEvent(QHideEvent* AEvent) override;

  // Marks the placing of row and column positions for its lifetime.
  class TsxPositionsUpdateGuard
  {
  public:
    explicit TsxPositionsUpdateGuard(TsxCustomGrid& AGrid) : FGrid(AGrid) { ++FGrid.FPositionsUpdating; }
    ~TsxPositionsUpdateGuard() { --FGrid.FPositionsUpdating; }
    TsxPositionsUpdateGuard(const TsxPositionsUpdateGuard&) = delete;
    TsxPositionsUpdateGuard& operator=(const TsxPositionsUpdateGuard&) = delete;

  private:
    TsxCustomGrid& FGrid;
  };
  // --- hooks of the layers above ---
  virtual void ResetItemLists();
  virtual void RowDeleted(int AIndex);
  virtual bool DoDeleteRow(int AIndex);
  virtual bool DoDeleteCol(int AIndex);
  virtual void MoveFocusFromRow(int /*ACol*/, int /*ARow*/) { FFocusedNode = nullptr; }
  virtual void FindEdgeNode(int& ACol, int& ARow, int AColDir, int ARowDir);
  virtual void FindNextNode(int& ACol, int& ARow, int AColStep, int ARowStep);
  virtual void FindPageNode(int& ACol, int& ARow, int ARowDir) { FindEdgeNode(ACol, ARow, 0, ARowDir); }
  virtual void ClearRowValues(int AIndex);
  virtual void AfterAddCol(int AIndex);
  virtual void AfterAddRow(int AIndex);
  virtual void SetupNewNode(TsxCustomNode* ANode, TsxCustomCol* ACol, TsxCustomRow* ARow);
  virtual void DoDblClick(QObject* /*ASender*/) {}
  virtual void AfterFullRecalc() {}
  virtual void AfterFullRepaint() {}
  virtual void RowParentChanged(TsxCustomRow* /*AOldParentRow*/, TsxCustomRow* /*AParentRow*/,
                                TsxCustomRow* /*AChildRow*/)
  {}
  virtual void ClearGridStep();
  virtual void DoClearGridData();
  virtual void BeforeClearGrid() {}
  virtual void AfterClearGrid();
  virtual void DoNodeDblClick(int ACol, int ARow);
  virtual void PaintGridArea() {}
  virtual void ColRemoving(int AIndex);
  virtual void AfterEndLoading();
  void EndBulkGrowth();

  void RegisterNodeAtTargets(TsxCustomNode* ANode, TsxCustomNodeContainer* AContainer, int AIndex);

  // For the layout and painting layers: extents of the fixed and hidden parts, and the
  // full-repaint and pending-resize requests.
  void SetFixedSizes(int ALeftFixedWidth, int ATopFixedHeight)
  {
    FLeftFixedColsWidth = ALeftFixedWidth;
    FTopFixedRowsHeight = ATopFixedHeight;
  }
  void SetHiddenColsWidth(int AValue) { FHiddenColsWidth = AValue; }
  void SetHiddenRowsHeight(int AValue) { FHiddenRowsHeight = AValue; }
  bool FullRepaintRequested() const { return FFullRepaint; }
  void SetFullRepaintRequested(bool AValue) { FFullRepaint = AValue; }
  bool PendingGridResize() const { return FPendingGridResize; }
  void SetRepaintRequested(bool AValue) { FRepaintRequested = AValue; }

  // Qt entry points
  bool event(QEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
  void HandleLoadingMessage(quint32 AMsg);

  void AppendToRowIndexes(TsxCustomRow* ARow);
  void RemoveFromRowIndexes(TsxCustomRow* ARow);
  void ClearRowIndexes();
  void RebuildRowIndexes();
  TsxCustomRow* ScanRowByAppointment(const QByteArray& AAppmt, TsxCustomRow* AParentRow);

  // The lists: all rows and columns, and their fixed and scrolling parts
  std::unique_ptr<TsxListOfCols> FCols;
  std::unique_ptr<TsxListOfRows> FRows;
  std::unique_ptr<TsxListOfCols> FLeftFixedCols;
  std::unique_ptr<TsxListOfRows> FTopFixedRows;
  std::unique_ptr<TsxListOfRows> FScrollableRows;
  std::unique_ptr<TsxListOfCols> FScrollableCols;
  // Indexes of all rows: by code, and by GUID keys (slot 0: the identity); of all columns
  // by code
  std::unique_ptr<TsxRowIndex<QByteArray>> FRowCodeIndex;
  std::unique_ptr<TsxColCodeIndex> FColCodeIndex;
  bool FRowIndexesOff = false; // while every row goes at once
  std::vector<std::unique_ptr<TsxRowIndex<QUuid>>> FRowKeyIndexes;
  // Classes of new rows, columns and nodes
  TsxRowClass FRowClass;
  TsxColClass FColClass;
  TsxNodeClass FNodeClass;
  // How many nodes the next row added makes (TsxNewRowNodesGuard); -1: one per column.
  int FNewRowNodes = -1;
  // Focus and mouse-over (always the spanning node)
  TsxCustomNode* FFocusedNode = nullptr;
  TsxCustomNode* FMouseOverNode = nullptr;
  // Extents of the laid-out content, kept by the layers above
  int FGridHeight = 0;
  int FGridWidth = 0;
  int FHiddenColsWidth = 0;
  int FHiddenRowsHeight = 0;
  int FLeftFixedColsWidth = 0;
  int FRightFixedColsWidth = 0;
  int FBottomFixedRowsHeight = 0;
  int FTopFixedRowsHeight = 0;
  // Brackets, locks and state
  std::atomic<int> FUpdateCount{0};
  std::atomic<int> FLoadingStateCount{0};
  std::recursive_mutex FDataLock;
  std::recursive_mutex FUpdateLock;
  TsxGridState FGridState;
  bool FGridIsCleaned = false;
  bool FGridIsReloaded = false;
  bool FGridIsNonInteractive = true;
  bool FWMLoadingStarted = false;
  std::atomic<bool> FBulkGrowth{false}; // this grid's loading bracket holds the node pools' bulk bracket
  bool FTornDown = false;
  // Nodes holding span data (see SpanInfoCount)
  int FSpanInfoCount = 0;
  // Change and layout marks
  bool FColChanged = false;
  bool FRowChanged = false;
  bool FDataChanged = false;
  bool FRowOrderChanged = false;
  std::uint64_t FRowLayoutStamp = 0;
  bool FRepaintMarksOrder = false; // SetRowOrderChanged runs for a full repaint alone
  bool FColOrderChanged = false;
  bool FRowVisualPositionChanged = false;
  bool FFullRepaint = false;
  bool FRepaintRequested = false;
  bool FWantTabs = true;
  bool FPendingGridResize = false;
  // Whether any row (column) of the grid ever took an accumulation target: until then a row
  // (column) that goes has no other to be taken out of, and the walk over all of them is
  // skipped.
  bool FRowTargetsUsed = false;
  bool FColTargetsUsed = false;
  int FPositionsUpdating = 0; // nested placings of row and column positions
  // Appearance
  TColor FBorderLinesColor = 0x503030;
  // Events
  TsxOnNodeDblClickEvent FOnNodeDblClick;
  TsxOnCanDeleteRowEvent FOnCanDeleteRow;
  TsxOnCanDeleteColEvent FOnCanDeleteCol;
  TsxGridNotifyEvent FOnDataChanged;
  TsxGridNotifyEvent FOnGridResized;
  std::function<void(TsxCustomCol*)> FOnColResized;
  std::function<void(TsxCustomRow*)> FOnRowResized;
  TsxGridNotifyEvent FOnAfterEndLoading;
};

// Holds a loading bracket of a grid for one scope (the bracket ends however the scope is left;
// a failure of the end is logged, as for every bracket guard).
class TsxLoadingGuard
{
public:
  explicit TsxLoadingGuard(TsxCustomGrid& AGrid) : FGrid(AGrid) { FGrid.BeginLoading(); }
  ~TsxLoadingGuard() noexcept
  {
    sxCloseBracketQuietly([this] { FGrid.EndLoading(); }, "EndLoading: ");
  }
  TsxLoadingGuard(const TsxLoadingGuard&) = delete;
  TsxLoadingGuard& operator=(const TsxLoadingGuard&) = delete;

private:
  TsxCustomGrid& FGrid;
};

// Holds one state of a grid (gsCleaning while a grid is rebuilt) for one scope: set on entry,
// taken away however the scope is left. A state is a flag, not a count: an inner guard of the
// same state takes it away for the rest of the outer scope too (a grid cleared rebuilds its
// default structure inside, and what follows that rebuild runs outside the cleaning state).
class TsxGridStateGuard
{
public:
  TsxGridStateGuard(TsxCustomGrid& AGrid, TsxGridStates AState) : FGrid(AGrid), FState(AState)
  {
    FGrid.SetGridState(FGrid.RefreshGridState() + TsxGridState{FState});
  }
  ~TsxGridStateGuard() noexcept
  {
    sxCloseBracketQuietly([this] { FGrid.SetGridState(FGrid.RefreshGridState() - TsxGridState{FState}); },
                          "SetGridState: ");
  }
  TsxGridStateGuard(const TsxGridStateGuard&) = delete;
  TsxGridStateGuard& operator=(const TsxGridStateGuard&) = delete;

private:
  TsxCustomGrid& FGrid;
  TsxGridStates FState;
};
