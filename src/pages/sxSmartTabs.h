#pragma once
// The smart tabs: category tabs with two views under the header, the operations list of the
// category ("OPS", "операции") and a data diagram ("DIAGRAM", "диаграмма"): a chart with its
// data grid. The header carries the category's balance link. The diagram is expensive, so
// the tab rebuilds it lazily: only while it is shown and the tab active, once per burst of
// changes (a posted message gathers them), and never from inside a rebuild.
//
// TsxScrollableSmartTab adds the hand-over of the scroll bars to whichever view is shown;
// TsxCustomSmartTabAlignController is the tab's scroll controller, which routes them into the
// diagram.

#include "charts/sxDataDiagram.h"
#include "money/sxCategoryEditVisualGrid.h"
#include "money/sxIMoneyOperationsEventsPublisher.h"
#include "pages/sxCustomCategoryTab.h"
#include "pages/sxMoneyLink.h"

#include <QByteArray>
#include <QPointer>
#include <atomic>
#include <cstdint>

class TsxCustomSmartTab;
class TsxDiagram;

// --- the rebuild rule ------------------------------------------------------------------------

namespace sxSmartTabRebuild {

// The private message that gathers a burst of changes into one rebuild.
constexpr quint32 WM_SXREBUILDDIAGRAM = 1576;

// What asks for a rebuild: a direct call (the tab activated, the diagram shown, the tabs
// service), a request after a change, or the posted message arriving.
enum class TsxRebuildTrigger : std::uint8_t
{
  rbtCall,
  rbtRequest,
  rbtMessage
};

// What happens: the diagram is rebuilt now; it is left for later (a message is posted, or the
// mark stays for the next activation or showing); nothing is done (a rebuild is running or
// already asked for, or the tab goes).
enum class TsxRebuildOutcome : std::uint8_t
{
  rboNow,
  rboLater,
  rboNot
};

struct TsxRebuildState
{
  bool DiagramVisible = false;
  bool TabActive = false;
  bool InSetup = false;
  // the tab's operations grid is being loaded, cleared or destroyed
  bool OpsLoading = false;
  bool OpsCleared = false;
  bool TabDestroying = false;
  bool HasParent = true;
  // a rebuild runs (the interlocked counter is taken)
  bool RebuildRunning = false;
  // a rebuild message is on its way
  bool RequestPending = false;
};

// The tab may rebuild now: active, outside Setup, its grid quiet and the diagram shown.
bool CanRebuild(const TsxRebuildState& AState);
TsxRebuildOutcome Decide(TsxRebuildTrigger ATrigger, const TsxRebuildState& AState);

} // namespace sxSmartTabRebuild

// --- the scroll controller ----------------------------------------------------------------------

// Never owns its bars; locked while the tab's diagram is inside an update. A bar attached while
// the diagram shows goes on to the diagram's own scroll interface; a bar let go is let go by
// the diagram, its grid and its chart as well.
class TsxCustomSmartTabAlignController : public TsxCustomControlScrollController
{
public:
  explicit TsxCustomSmartTabAlignController(TsxCustomSmartTab* ATab);

  void SetHorzScroller(QScrollBar* AValue) override;
  void SetVertScroller(QScrollBar* AValue) override;
  int GetScrollControlFullHeight() const override;
  int GetScrollControlFullWidth() const override;

protected:
  bool IsUpdateLocked() const override;

private:
  TsxCustomSmartTab* FTab; // borrowed: the control
};

// --- the smart tab --------------------------------------------------------------------------

class TsxCustomSmartTab : public TsxCustomCategoryTab
{
public:
  // The names of the two views.
  static inline const QByteArray OpsView = QByteArrayLiteral("OPS");
  static inline const QByteArray DiagramView = QByteArrayLiteral("DIAGRAM");

  TsxCustomSmartTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations, TsxMoneyCategoryRow* ACategory);
  TsxCustomSmartTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations, const TsxCategoryTabIdentity& AIdentity);
  ~TsxCustomSmartTab() override;
  const char* className() const override { return "TsxCustomSmartTab"; }

  // --- parts ---
  TsxDataDiagram* DataDiagram() const { return FDataDiagram; }
  TsxDiagram* Diagram() const { return FDataDiagram ? FDataDiagram->Diagram() : nullptr; }
  TsxVisualGrid* DiagramGrid() const { return FDataDiagram ? FDataDiagram->DataGrid() : nullptr; }
  // The data diagram takes another grid.
  void SetDiagramGrid(TsxVisualGrid* AValue);
  TsxMoneyLink* BalanceLabel() const { return FBalanceLabel; }

  // --- the rebuild ---
  // Rebuilds the diagram now when it may, else marks it for later; refused from inside a
  // rebuild.
  void RebuildDiagram();
  // Posts one rebuild message unless one is on its way (the tab must have a parent).
  void RequestRebuild();
  bool DiagramRebuildNeeded() const { return FDiagramRebuildNeeded; }
  bool DiagramRebuildRequested() const { return FDiagramRebuildRequested; }
  // The rebuilds that ran (for tests and measures).
  int RebuildCount() const { return FRebuildCount; }
  bool ForceUpdateAnyTime() const { return FForceUpdateAnyTime; }
  void SetForceUpdateAnyTime(bool AValue) { FForceUpdateAnyTime = AValue; }
  // What the rebuild rule is told now.
  sxSmartTabRebuild::TsxRebuildState RebuildState() const;

  // --- the smart tab's own virtual operations ---
  virtual bool CanRebuildDiagram() const;
  // The operations grid's display settings reach the balance link and the data diagram.
  virtual void DisplaySettingsChanged();
  // A full recalculation of the diagram's data grid.
  virtual void RecalcDiagramGrid();
  virtual void RowExcludedFromDiagram(QObject* ASender, int ARowIndex);
  virtual void RowIncludedToDiagram(QObject* ASender, int ARowIndex);
  // A text of the balance (no part of the program asks for it: the link makes its own).
  virtual QString GetBalanceText() const = 0;
  virtual void OperationEdited(QObject* ASender, int AOperationIndex, const TsxMoneyOperationInfo* AOldValues);
  virtual void OperationDeleted(QObject* ASender, TsxMoneyOperationInfo* AOperation);
  virtual void MarkDiagramRebuildNeeded() { FDiagramRebuildNeeded = true; }
  virtual void OperationsCleared(QObject* ASender);
  // The columns of the tab's operations grid; none here.
  virtual void SetupOperationColumns() {}
  // The chart type, the data grid and its wiring.
  virtual void SetupDiagram() = 0;
  // The data grid's rows become the chart's data rows.
  virtual void FillDiagram() = 0;

  // --- overrides ---
  void CreateControls() override;
  void InitControls() override;
  void BuildControls() override;
  void AddToggles() override;
  void AfterSetup() override;
  void TabActivated() override;
  void ZoomBy(double /*AFactor*/) override {}
  void DoBeginUpdate() override;
  void DoEndUpdate() override;
  void DoAfterEndUpdate() override;
  void OperationsLoaded(QObject* ASender) override;
  void Binded() override;
  void BindToMasterOps(TsxMoneyOperations* AMasterOps) override;
  void ArrangeControls() override;
  // Showing the diagram rebuilds it when a rebuild is marked.
  void ViewToggled(QObject* ASender, const QByteArray& AView, const QByteArray& APriorView) override;

protected:
  // The class of the diagram's data grid, chosen by descendants before the controls are made;
  // none: the descendant attaches its grid in SetupDiagram.
  void SetDataGridClass(const TsxVisualGridClass& AValue) { FDataGridClass = AValue; }
  bool event(QEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  // The tab's operations grid is being cleared or loaded (or goes).
  bool OpsBusy() const;
  // The chart of the diagram has data rows.
  bool ChartHasData() const;

private:
  void AfterOperationEdited(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo);
  void AfterOperationDeleted(QObject* ASender, TsxMoneyOperationInfo* AOperation);
  void AfterOperationsCleared(QObject* ASender);
  void RebuildMessage();
  void RefreshBalance();
  void PlaceBalanceLabel();

  // Parts (children of the tab)
  QPointer<TsxDataDiagram> FDataDiagram;
  QPointer<TsxMoneyLink> FBalanceLabel;
  // The handlers of the tab's operations grid found before the tab hooked it
  TsxOnAfterOperationEditedEvent FOldAfterEdit;
  TsxOnDeleteOpRequestEvent FOldAfterDel;
  TsxGridNotifyEvent FOldAfterClear;
  // The rebuild: the mark, the interlocked counter and the message on its way
  bool FDiagramRebuildNeeded = false;
  std::atomic<int> FRebuildCounter{0};
  bool FDiagramRebuildRequested = false;
  bool FForceUpdateAnyTime = false;
  int FRebuildCount = 0;
  bool FDestroying = false;
  TsxVisualGridClass FDataGridClass;
};

// A smart tab whose scroll bars go to the view shown.
class TsxScrollableSmartTab : public TsxCustomSmartTab
{
public:
  using TsxCustomSmartTab::TsxCustomSmartTab;
  const char* className() const override { return "TsxScrollableSmartTab"; }

  TsxScrollControllerClass GetScrollControllerClass() const override;
  // Ctrl zooms the operations grid (and every grid sharing its zoom controller).
  void WheelRoll(QObject* ASender, Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos,
                 bool& AHandled) override;
  // The bars move from the view left to the view shown.
  void ViewToggled(QObject* ASender, const QByteArray& AView, const QByteArray& APriorView) override;

protected:
  void resizeEvent(QResizeEvent* AEvent) override;
};
