/*
 * Implements the smart category tab: a tab with an operations list, a balance link in its header
 * and a data diagram behind a second switch, together with the pure rule for when that diagram is
 * rebuilt. Binded puts the tab's hooks before the grid's edit, delete and clear handlers, and the
 * destructor restores them; the hooks recalculate the diagram grid or mark a rebuild due. A due
 * rebuild posts one WM_SXREBUILDDIAGRAM message, which event() routes through RebuildMessage to
 * RebuildDiagram; that method recalculates and fills the chart under a ticket that refuses nested
 * rebuilds. The align controller and TsxScrollableSmartTab move the scroll bars between the views.
 */
#include "pages/sxSmartTabs.h"

#include "charts/sxCustomDiagram.h"
#include "core/sxIThreadSafe.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "grid/sxVisualGrid.h"
#include "grid/sxZoomController.h"
#include "money/sxMoneyOperations.h"
#include "pages/sxBindManager.h"
#include "platform/sxMessageEvent.h"

#include <QBoxLayout>
#include <QPen>
#include <QScrollBar>
#include <algorithm>

// --- the rebuild rule ------------------------------------------------------------------------

namespace sxSmartTabRebuild {

bool CanRebuild(const TsxRebuildState& AState)
{
  // All six conditions must hold. For example, an active, idle tab whose diagram is hidden gives
  // false, so the rebuild waits for the diagram switch (ViewToggled).
  return AState.TabActive && !AState.InSetup && !AState.OpsLoading && !AState.OpsCleared && !AState.TabDestroying &&
         AState.DiagramVisible;
}

TsxRebuildOutcome Decide(TsxRebuildTrigger ATrigger, const TsxRebuildState& AState)
{
  // A tab being destroyed ends every trigger here, before the pending and running checks.
  if (AState.TabDestroying)
    return TsxRebuildOutcome::rboNot;
  switch (ATrigger) {
  // A request never answers rboNow: it gives rboNot when a message is pending and rboLater
  // otherwise, whatever the tab's state.
  case TsxRebuildTrigger::rbtRequest:
    // One message gathers the burst; a tab out of its container keeps the mark for its
    // activation.
    return AState.RequestPending ? TsxRebuildOutcome::rboNot : TsxRebuildOutcome::rboLater;
  case TsxRebuildTrigger::rbtMessage:
    // The message is spent whatever follows: a grid busy now keeps the mark, and the next
    // change posts again.
    if (AState.OpsLoading || AState.OpsCleared)
      return TsxRebuildOutcome::rboLater;
    break;
  // A direct call goes straight to the common checks below.
  case TsxRebuildTrigger::rbtCall:
    break;
  }
  // This check comes after the trigger cases. A message that meets a busy list therefore answers
  // rboLater even during a rebuild, while rbtCall during a rebuild answers rboNot even when every
  // CanRebuild field holds.
  if (AState.RebuildRunning)
    return TsxRebuildOutcome::rboNot;
  // For example, rbtMessage with no rebuild running and an idle list but an inactive tab:
  // CanRebuild is false, so the answer is rboLater.
  return CanRebuild(AState) ? TsxRebuildOutcome::rboNow : TsxRebuildOutcome::rboLater;
}

} // namespace sxSmartTabRebuild

namespace {

using sxSmartTabRebuild::TsxRebuildOutcome;
using sxSmartTabRebuild::TsxRebuildTrigger;

// Taken for the length of one rebuild; refused while another holds it.
class TsxRebuildTicket
{
public:
  // Only the change from 0 to 1 takes the ticket, so only one holder at a time passes; a refused
  // ticket leaves the counter alone.
  explicit TsxRebuildTicket(std::atomic<int>& ACounter) : FCounter(ACounter)
  {
    int expected = 0;
    FTaken = FCounter.compare_exchange_strong(expected, 1);
  }
  ~TsxRebuildTicket()
  {
    // Only a taken ticket gives its count back, so a refused one cannot release the holder's
    // count.
    if (FTaken)
      FCounter.fetch_sub(1);
  }
  TsxRebuildTicket(const TsxRebuildTicket&) = delete;
  TsxRebuildTicket& operator=(const TsxRebuildTicket&) = delete;
  bool Taken() const { return FTaken; }

private:
  std::atomic<int>& FCounter;
  bool FTaken = false;
};

bool GridBusy(TsxCustomGrid* AGrid)
{
  // A missing grid counts as busy, so callers treat it like one that is loading.
  if (!AGrid)
    return true;
  // Busy covers cleaning, loading, destroying and an open loading count. For example, a grid in
  // none of these states but with LoadingCount 1 is busy.
  const TsxGridState state = AGrid->RefreshGridState();
  return state.Contains(TsxGridStates::gsCleaning) || state.Contains(TsxGridStates::gsLoading) ||
         state.Contains(TsxGridStates::gsDestroying) || AGrid->LoadingCount() > 0;
}

} // namespace

// --- TsxCustomSmartTabAlignController -------------------------------------------------------------

TsxCustomSmartTabAlignController::TsxCustomSmartTabAlignController(TsxCustomSmartTab* ATab)
  : TsxCustomControlScrollController(ATab),
    FTab(ATab)
{
  // The scroll bars are handed to the controller from outside (ViewToggled, the tab), so it owns
  // neither of them.
  SetOwnsHorzScroller(false);
  SetOwnsVertScroller(false);
}

bool TsxCustomSmartTabAlignController::IsUpdateLocked() const
{
  // The controller counts as update-locked exactly while the tab's diagram is inside an update;
  // without a diagram it never is.
  TsxDiagram* diagram = FTab->Diagram();
  return diagram && diagram->IsUpdated();
}

void TsxCustomSmartTabAlignController::SetHorzScroller(QScrollBar* AValue)
{
  TsxDataDiagram* dataDiagram = FTab->DataDiagram();
  // A given bar goes to the base and also to the data diagram, but to the data diagram only while
  // it is shown.
  if (AValue) {
    TsxCustomControlScrollController::SetHorzScroller(AValue);
    if (dataDiagram && !dataDiagram->isHidden())
      dataDiagram->SetHorzScroller(AValue);
    return;
  }
  // Taking the bar away clears it wherever it may have been passed: the base, the data diagram,
  // its data grid when that grid is scrollable, and its inner diagram, whether or not the data
  // diagram is shown.
  TsxCustomControlScrollController::SetHorzScroller(nullptr);
  if (!dataDiagram)
    return;
  dataDiagram->SetHorzScroller(nullptr);
  if (auto* grid = dynamic_cast<IsxScrollable*>(static_cast<QWidget*>(dataDiagram->DataGrid())))
    grid->SetHorzScroller(nullptr);
  if (TsxDiagram* diagram = dataDiagram->Diagram())
    diagram->SetHorzScroller(nullptr);
}

// The same handover as SetHorzScroller, for the vertical bar.
void TsxCustomSmartTabAlignController::SetVertScroller(QScrollBar* AValue)
{
  TsxDataDiagram* dataDiagram = FTab->DataDiagram();
  if (AValue) {
    TsxCustomControlScrollController::SetVertScroller(AValue);
    if (dataDiagram && !dataDiagram->isHidden())
      dataDiagram->SetVertScroller(AValue);
    return;
  }
  TsxCustomControlScrollController::SetVertScroller(nullptr);
  if (!dataDiagram)
    return;
  dataDiagram->SetVertScroller(nullptr);
  if (auto* grid = dynamic_cast<IsxScrollable*>(static_cast<QWidget*>(dataDiagram->DataGrid())))
    grid->SetVertScroller(nullptr);
  if (TsxDiagram* diagram = dataDiagram->Diagram())
    diagram->SetVertScroller(nullptr);
}

int TsxCustomSmartTabAlignController::GetScrollControlFullHeight() const
{
  TsxDataDiagram* dataDiagram = FTab->DataDiagram();
  // The full height is the data diagram's while it is shown, else the base's measure; the width
  // below follows the same rule.
  if (dataDiagram && !dataDiagram->isHidden())
    return dataDiagram->GetScrollControlFullHeight();
  return TsxCustomControlScrollController::GetScrollControlFullHeight();
}

int TsxCustomSmartTabAlignController::GetScrollControlFullWidth() const
{
  TsxDataDiagram* dataDiagram = FTab->DataDiagram();
  if (dataDiagram && !dataDiagram->isHidden())
    return dataDiagram->GetScrollControlFullWidth();
  return TsxCustomControlScrollController::GetScrollControlFullWidth();
}

// --- TsxCustomSmartTab ------------------------------------------------------------------------

TsxCustomSmartTab::TsxCustomSmartTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations,
                                     TsxMoneyCategoryRow* ACategory)
  : TsxCustomCategoryTab(AOwner, ASrcOperations, ACategory)
{}

TsxCustomSmartTab::TsxCustomSmartTab(QWidget* AOwner, TsxMoneyOperations* ASrcOperations,
                                     const TsxCategoryTabIdentity& AIdentity)
  : TsxCustomCategoryTab(AOwner, ASrcOperations, AIdentity)
{}

TsxCustomSmartTab::~TsxCustomSmartTab()
{
  // Set first, so the hooks and rebuild paths that check FDestroying do nothing from here on.
  FDestroying = true;
  // The grid and the diagram go after this part of the tab: nothing of theirs may call it.
  if (TsxFilteredMoneyOperations* grid = Operations()) {
    // The grid gets back the handlers it had before Binded. The two that only the tab set are
    // cleared, not restored.
    grid->SetOnAfterEdit(FOldAfterEdit);
    grid->SetOnAfterDelete(FOldAfterDel);
    grid->SetOnAfterClearGrid(FOldAfterClear);
    grid->SetOnDisplaySettingsChanged(nullptr);
    grid->SetOnAfterEndLoading(nullptr);
  }
  if (TsxDataDiagram* dataDiagram = FDataDiagram) {
    // The diagram's callbacks capture this, so they are cleared while the tab part still exists.
    dataDiagram->OnRowExcludedFromDiagram = nullptr;
    dataDiagram->OnRowIncludedToDiagram = nullptr;
    if (TsxVisualGrid* grid = dataDiagram->DataGrid())
      grid->SetOnAfterEndLoading(nullptr);
  }
  if (TsxMoneyLink* link = FBalanceLabel)
    link->SetCategory(nullptr);
}

void TsxCustomSmartTab::SetDiagramGrid(TsxVisualGrid* AValue)
{
  // Without a data diagram the given grid is dropped.
  if (FDataDiagram)
    FDataDiagram->SetDataGrid(AValue);
}

sxSmartTabRebuild::TsxRebuildState TsxCustomSmartTab::RebuildState() const
{
  sxSmartTabRebuild::TsxRebuildState state;
  state.DiagramVisible = FDataDiagram && !FDataDiagram->isHidden();
  state.TabActive = IsTabActive();
  state.InSetup = TabIsConfigured();
  // Loading covers the state flag and an open loading count, and cleaning or destroying counts as
  // cleared. With no operations list at all the tab counts as cleared, so CanRebuild is false.
  if (TsxFilteredMoneyOperations* grid = Operations()) {
    const TsxGridState gridState = grid->RefreshGridState();
    state.OpsLoading = gridState.Contains(TsxGridStates::gsLoading) || grid->LoadingCount() > 0;
    state.OpsCleared = gridState.Contains(TsxGridStates::gsCleaning) || gridState.Contains(TsxGridStates::gsDestroying);
  } else
    state.OpsCleared = true;
  // The tab counts as going once its destructor starts, and also while the base reports loading or
  // destroying.
  state.TabDestroying = FDestroying || IsLoadingOrDestroying();
  state.HasParent = parentWidget() != nullptr;
  // Read from the ticket counter: non-zero while a RebuildDiagram holds the ticket.
  state.RebuildRunning = FRebuildCounter.load() != 0;
  state.RequestPending = FDiagramRebuildRequested;
  return state;
}

bool TsxCustomSmartTab::CanRebuildDiagram() const
{
  return sxSmartTabRebuild::CanRebuild(RebuildState());
}

bool TsxCustomSmartTab::OpsBusy() const
{
  return GridBusy(Operations());
}

bool TsxCustomSmartTab::ChartHasData() const
{
  TsxDiagram* diagram = Diagram();
  // A chart with no data rows makes the edit and delete hooks mark a rebuild instead of
  // recalculating the grid.
  return diagram && diagram->Chart() && diagram->Chart()->DataRows()->Count() > 0;
}

void TsxCustomSmartTab::RebuildDiagram()
{
  // The ticket is taken before any check, so a call made while a rebuild runs returns without
  // touching the marks.
  TsxRebuildTicket ticket(FRebuildCounter);
  if (!ticket.Taken())
    return;
  // A tab that cannot rebuild now keeps the rebuild due, to be served by TabActivated, the diagram
  // switch or the request posted at the next update end.
  if (!CanRebuildDiagram()) {
    MarkDiagramRebuildNeeded();
    return;
  }
  {
    // The category row, the tab's list and the diagram grid are recalculated in that order, then
    // the chart is filled, all within one update of the tab.
    TsxUpdateGuard<TsxCustomSmartTab> update(*this);
    if (TsxMoneyCategoryRow* category = Category())
      category->FullRecalc();
    if (TsxFilteredMoneyOperations* grid = Operations())
      grid->FullRecalc();
    if (TsxVisualGrid* grid = DiagramGrid())
      grid->FullRecalc();
    FillDiagram();
    ++FRebuildCount;
    // Both marks clear only after a fill that ran; a message that led here has already cleared the
    // request mark itself.
    FDiagramRebuildNeeded = false;
    FDiagramRebuildRequested = false;
  }
  // The diagram grid is asked to repaint only after the update guard has closed.
  if (TsxVisualGrid* grid = DiagramGrid())
    grid->update();
}

void TsxCustomSmartTab::RequestRebuild()
{
  // Nothing is posted without a parent widget or while the tab is going, and the due mark then
  // waits for activation or the next update end. The flag takes PostMessage's answer, so a failed
  // post leaves the next request free to try.
  if (FDiagramRebuildRequested || !parentWidget() || FDestroying)
    return;
  FDiagramRebuildRequested = sxMessages::PostMessage(this, sxSmartTabRebuild::WM_SXREBUILDDIAGRAM);
}

void TsxCustomSmartTab::RebuildMessage()
{
  // The message is spent: a request that cannot be served now must not stop the next one
  // from posting (the mark keeps the rebuild for the activation or the next burst).
  FDiagramRebuildRequested = false;
  // A busy or missing list drops the message; a due rebuild is asked for again when loading ends
  // (OperationsLoaded) or served on activation.
  if (FDestroying || IsLoadingOrDestroying() || !Operations() || OpsBusy())
    return;
  RebuildDiagram();
}

bool TsxCustomSmartTab::event(QEvent* AEvent)
{
  // Only the tab's own rebuild message is taken here; everything else goes to the base class.
  if (const TsxMessageEvent* message = sxMessages::AsMessage(AEvent);
      message && message->Msg() == sxSmartTabRebuild::WM_SXREBUILDDIAGRAM) {
    RebuildMessage();
    return true;
  }
  return TsxCustomCategoryTab::event(AEvent);
}

void TsxCustomSmartTab::ViewToggled(QObject*, const QByteArray& AView, const QByteArray&)
{
  // Switching to the diagram rebuilds only when a rebuild is due; switching to the list does
  // nothing here.
  if (AView == DiagramView && FDiagramRebuildNeeded)
    RebuildDiagram();
}

void TsxCustomSmartTab::DisplaySettingsChanged()
{
  TsxFilteredMoneyOperations* grid = Operations();
  // Without a list, both the link and the diagram are given null settings.
  TsxDisplaySettingsController* settings = grid ? grid->DisplaySettings() : nullptr;
  if (FBalanceLabel)
    FBalanceLabel->SetDisplaySettings(settings);
  if (FDataDiagram)
    FDataDiagram->SetDisplaySettings(settings);
}

void TsxCustomSmartTab::RecalcDiagramGrid()
{
  if (TsxVisualGrid* grid = DiagramGrid())
    grid->FullRecalc();
}

void TsxCustomSmartTab::RowExcludedFromDiagram(QObject*, int)
{
  RebuildDiagram();
}

void TsxCustomSmartTab::RowIncludedToDiagram(QObject*, int)
{
  RebuildDiagram();
}

void TsxCustomSmartTab::OperationEdited(QObject*, int, const TsxMoneyOperationInfo*)
{
  RecalcDiagramGrid();
}

void TsxCustomSmartTab::OperationDeleted(QObject*, TsxMoneyOperationInfo*)
{
  RecalcDiagramGrid();
}

void TsxCustomSmartTab::OperationsCleared(QObject*)
{
  // Clearing the list empties the diagram grid's data and the chart, so a rebuild is due before
  // they show anything again.
  if (TsxVisualGrid* grid = DiagramGrid())
    grid->ClearGridData();
  if (TsxDiagram* diagram = Diagram())
    diagram->Clear();
  MarkDiagramRebuildNeeded();
  SetupOperationColumns();
  TsxVisualGrid* grid = DiagramGrid();
  TsxDiagram* diagram = Diagram();
  // The diagram grid is recalculated at once only when it is shown, outside any update, not busy
  // and its chart is not updating; otherwise the rebuild stays marked.
  if ((diagram && diagram->IsUpdated()) || !grid || grid->isHidden() || grid->IsUpdated() || GridBusy(grid))
    MarkDiagramRebuildNeeded();
  else
    RecalcDiagramGrid();
}

// --- the tab's grid hooks ---------------------------------------------------------------------------

void TsxCustomSmartTab::AfterOperationEdited(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo)
{
  // The handler the grid had before Binded runs first, even while the tab is going.
  if (FOldAfterEdit)
    FOldAfterEdit(ASender, ARow, AOldInfo);
  if (FDestroying)
    return;
  const bool busy = OpsBusy();
  // FForceUpdateAnyTime lets an edit recalculate the diagram grid even while the list is busy, but
  // an empty chart always marks a rebuild instead. For example, a busy list with the flag set and
  // a chart with rows recalculates; a busy list without the flag marks.
  if ((!busy || FForceUpdateAnyTime) && ChartHasData())
    OperationEdited(ASender, ARow, AOldInfo);
  else
    MarkDiagramRebuildNeeded();
  // The balance link is refreshed only when the list is idle and the tab is outside an update.
  if (!busy && !IsUpdated())
    RefreshBalance();
}

void TsxCustomSmartTab::AfterOperationDeleted(QObject* ASender, TsxMoneyOperationInfo* AOperation)
{
  if (FOldAfterDel)
    FOldAfterDel(ASender, AOperation);
  if (FDestroying)
    return;
  const bool busy = OpsBusy();
  // Deletes follow the edit rule without the force flag: a busy list or an empty chart marks a
  // rebuild.
  if (!busy && ChartHasData())
    OperationDeleted(ASender, AOperation);
  else
    MarkDiagramRebuildNeeded();
  if (!busy && !IsUpdated())
    RefreshBalance();
}

void TsxCustomSmartTab::AfterOperationsCleared(QObject* ASender)
{
  if (FOldAfterClear)
    FOldAfterClear(ASender);
  // The previous handler still runs during teardown; the tab's own clearing work does not.
  if (!FDestroying)
    OperationsCleared(ASender);
}

void TsxCustomSmartTab::RefreshBalance()
{
  TsxMoneyLink* link = FBalanceLabel;
  if (!link)
    return;
  // A row its grid let go of is no longer read.
  if (link->Category() != Category())
    link->SetCategory(Category());
  link->LabelText();
  link->update();
}

// --- the steps of the tab's life -------------------------------------------------------------------

void TsxCustomSmartTab::CreateControls()
{
  // The saved handlers and the marks are reset before the base creates its controls; Binded fills
  // the handlers later.
  FOldAfterEdit = nullptr;
  FOldAfterDel = nullptr;
  FOldAfterClear = nullptr;
  FRebuildCounter.store(0);
  FForceUpdateAnyTime = false;
  FDiagramRebuildNeeded = false;
  TsxCustomCategoryTab::CreateControls();
  if (QLabel* label = HeaderLabel())
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // The balance link, in the header at the title's left edge.
  FBalanceLabel = new TsxMoneyLink(Header());
  FBalanceLabel->SetLinkUnderline(QPen(Qt::NoPen));
  FBalanceLabel->SetAlwaysShowUnderline(false);
  FBalanceLabel->SetTransparent(true);
  QFont font = FBalanceLabel->font();
  font.setPointSize(12);
  FBalanceLabel->setFont(font);
  FBalanceLabel->SetCategory(Category());
  FBalanceLabel->show();

  // The data diagram, hidden until its switch shows it.
  FDataDiagram = TsxDataDiagram::Create(this, FDataGridClass);
  FDataDiagram->hide();
  FDataDiagram->OnRowExcludedFromDiagram = [this](QObject* ASender, int ARow) { RowExcludedFromDiagram(ASender, ARow); };
  FDataDiagram->OnRowIncludedToDiagram = [this](QObject* ASender, int ARow) { RowIncludedToDiagram(ASender, ARow); };
  if (TsxVisualGrid* grid = FDataDiagram->DataGrid())
    grid->ClearGrid();
  if (TsxVisualGrid* grid = FDataDiagram->DataGrid())
    grid->BeginUpdate();
  if (TsxDiagram* diagram = FDataDiagram->Diagram()) {
    diagram->BeginUpdate();
    diagram->SetChartType(TsxChartType::cht2DChart);
    QFont chartFont = diagram->Chart()->font();
    chartFont.setPointSize(9);
    diagram->Chart()->setFont(chartFont);
  }
  FDataDiagram->setContentsMargins(8, 8, 8, 0);
  // A new tab starts with a rebuild due; AfterSetup posts the request for it.
  MarkDiagramRebuildNeeded();
}

void TsxCustomSmartTab::InitControls()
{
  TsxCustomCategoryTab::InitControls();
  TsxFilteredMoneyOperations* grid = Operations();
  if (grid) {
    // The tab's list shows money as the main list does.
    if (!grid->DisplaySettings())
      if (TsxMoneyOperations* source = SrcOperations())
        grid->SetDisplaySettings(source->DisplaySettings());
    // Later changes of the list's settings reach the link and the diagram through
    // DisplaySettingsChanged.
    grid->SetOnDisplaySettingsChanged([this](QObject*) { DisplaySettingsChanged(); });
  }
  if (FBalanceLabel && grid) {
    FBalanceLabel->SetPlanController(grid->PlanController());
    FBalanceLabel->SetDisplaySettings(grid->DisplaySettings());
  }
  if (FDataDiagram) {
    // The data diagram is appended to the tab's layout with stretch 1, only when that layout is a
    // QBoxLayout that does not hold it yet.
    if (auto* box = qobject_cast<QBoxLayout*>(layout()); box && box->indexOf(FDataDiagram) < 0)
      box->addWidget(FDataDiagram, 1);
    if (grid) {
      // The diagram takes the list's margins and its period, zoom, plan and display controllers,
      // so both views follow the same controllers.
      FDataDiagram->setContentsMargins(grid->contentsMargins());
      FDataDiagram->SetPeriodController(grid->PeriodController());
      FDataDiagram->SetZoomController(grid->ZoomController());
      FDataDiagram->SetPlanController(grid->PlanController());
      FDataDiagram->SetDisplaySettings(grid->DisplaySettings());
    }
  }
  SetupOperationColumns();
}

void TsxCustomSmartTab::BuildControls()
{
  TsxCustomCategoryTab::BuildControls();
  SetupDiagram();
}

void TsxCustomSmartTab::AddToggles()
{
  // OpsView and DiagramView are the names ViewToggled compares against; each switch shows the
  // widget given here.
  Toggles()->Add(OpsView, QStringLiteral("операции"), Operations());
  Toggles()->Add(DiagramView, QStringLiteral("диаграмма"), FDataDiagram);
}

void TsxCustomSmartTab::AfterSetup()
{
  TsxCustomCategoryTab::AfterSetup();
  // Each time the diagram grid ends loading, the whole tab repaints.
  if (TsxVisualGrid* grid = DiagramGrid())
    grid->SetOnAfterEndLoading([this](QObject*) { repaint(); });
  // The first rebuild after setup always goes through a message, whether or not one is marked due.
  RequestRebuild();
  if (FBalanceLabel)
    FBalanceLabel->Refresh();
  PlaceBalanceLabel();
}

void TsxCustomSmartTab::TabActivated()
{
  if (parentWidget() && Header())
    Header()->repaint();
  // A rebuild kept while the tab was inactive is run on activation, before the base's activation
  // work.
  if (FDiagramRebuildNeeded)
    RebuildDiagram();
  TsxCustomCategoryTab::TabActivated();
}

void TsxCustomSmartTab::DoBeginUpdate()
{
  TsxCustomCategoryTab::DoBeginUpdate();
  // The chart and then the diagram grid enter the update after the base; DoEndUpdate releases them
  // in reverse order after the base ends.
  if (TsxDiagram* diagram = Diagram())
    diagram->BeginUpdate();
  if (TsxVisualGrid* grid = DiagramGrid())
    grid->BeginUpdate();
}

void TsxCustomSmartTab::DoEndUpdate()
{
  TsxCustomCategoryTab::DoEndUpdate();
  if (TsxVisualGrid* grid = DiagramGrid())
    grid->EndUpdate();
  if (TsxDiagram* diagram = Diagram())
    diagram->EndUpdate();
}

void TsxCustomSmartTab::DoAfterEndUpdate()
{
  // A rebuild marked during the update is posted once the update ends, rather than run inside it.
  if (FDiagramRebuildNeeded)
    RequestRebuild();
  TsxCustomCategoryTab::DoAfterEndUpdate();
}

void TsxCustomSmartTab::OperationsLoaded(QObject* ASender)
{
  TsxCustomCategoryTab::OperationsLoaded(ASender);
  // A rebuild skipped while the list was loading is asked for again when loading ends.
  if (FDiagramRebuildNeeded)
    RequestRebuild();
}

void TsxCustomSmartTab::Binded()
{
  TsxCustomCategoryTab::Binded();
  TsxFilteredMoneyOperations* grid = Operations();
  if (!grid)
    return;
  // Each grid handler is saved before it is replaced, so the tab's hook can call it first and the
  // destructor can put it back.
  FOldAfterEdit = grid->OnAfterEdit();
  grid->SetOnAfterEdit([this](QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo) {
    AfterOperationEdited(ASender, ARow, AOldInfo);
  });
  FOldAfterDel = grid->OnAfterDelete();
  grid->SetOnAfterDelete(
    [this](QObject* ASender, TsxMoneyOperationInfo* AOperation) { AfterOperationDeleted(ASender, AOperation); });
  FOldAfterClear = grid->OnAfterClearGrid();
  grid->SetOnAfterClearGrid([this](QObject* ASender) { AfterOperationsCleared(ASender); });
}

void TsxCustomSmartTab::BindToMasterOps(TsxMoneyOperations* AMasterOps)
{
  TsxCustomCategoryTab::BindToMasterOps(AMasterOps);
  // The diagram grid is bound to the same master list as the tab's own list.
  if (TsxVisualGrid* grid = DiagramGrid())
    TsxBindManager::BindMore(grid, AMasterOps);
}

void TsxCustomSmartTab::ArrangeControls()
{
  // The layout places the header and the views; the link and the switches sit in the header.
  PlaceBalanceLabel();
}

void TsxCustomSmartTab::PlaceBalanceLabel()
{
  TsxMoneyLink* link = FBalanceLabel;
  QLabel* label = HeaderLabel();
  Tsx3dStylePanel* header = Header();
  if (!link || !label || !header)
    return;
  link->adjustSize();
  // The link sits at the title's left content edge, 4 pixels above the header's bottom less the
  // title's bottom margin. For example, header 80, link 20 and margin 2 give a top of 54; a
  // negative top is clamped to 0.
  const int left = label->x() + label->contentsMargins().left();
  const int top = header->height() - link->height() - label->contentsMargins().bottom() - 4;
  link->move(left, std::max(0, top));
  // Raised so the title label does not cover it.
  link->raise();
}

bool TsxCustomSmartTab::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  // The base filter's answer is returned unchanged; the layout only runs beside it.
  const bool result = TsxCustomCategoryTab::eventFilter(AWatched, AEvent);
  // The header's new size lays out the tab's controls, its own labels among them (a deposit's
  // interest beside the balance): the subclasses' layout runs from here.
  if (AEvent->type() == QEvent::Resize && AWatched == Header())
    ArrangeControls();
  return result;
}

// --- TsxScrollableSmartTab --------------------------------------------------------------------------

TsxScrollControllerClass TsxScrollableSmartTab::GetScrollControllerClass() const
{
  // The factory ignores its widget argument and builds a controller for this tab; the const_cast
  // lets a const method hand out the non-const tab.
  auto* self = const_cast<TsxScrollableSmartTab*>(this);
  return [self](QWidget*) { return std::make_unique<TsxCustomSmartTabAlignController>(self); };
}

void TsxScrollableSmartTab::resizeEvent(QResizeEvent* AEvent)
{
  TsxCustomSmartTab::resizeEvent(AEvent);
  // After each resize the scroll controller updates its bars to the new size.
  if (TsxCustomControlScrollController* controller = ScrollController())
    controller->UpdateScrollers(false);
}

void TsxScrollableSmartTab::WheelRoll(QObject* ASender, Qt::KeyboardModifiers AShift, int AWheelDelta,
                                      QPoint AMousePos, bool& AHandled)
{
  if (AHandled)
    return;
  // Only Ctrl without Shift zooms; any other combination scrolls as the base does.
  if (!(AShift & Qt::ControlModifier) || (AShift & Qt::ShiftModifier)) {
    TsxCustomSmartTab::WheelRoll(ASender, AShift, AWheelDelta, AMousePos, AHandled);
    return;
  }
  TsxFilteredMoneyOperations* grid = Operations();
  if (!grid)
    return;
  // Each wheel delta moves the zoom by delta/500. For example, a standard notch of 120 adds 0.24,
  // and a notch back subtracts 0.24.
  double zoom = grid->Zoom() + static_cast<double>(AWheelDelta) / 500.0;
  if (TsxZoomController* controller = grid->ZoomController()) {
    // With a zoom controller, the value is passed to ControlZoomValue and then set on the
    // controller that the diagram shares too; without one, only the list zooms.
    TsxZoomController::ControlZoomValue(zoom);
    controller->SetZoom(zoom);
  } else
    grid->SetZoom(zoom);
  // The event counts as handled only after a zoom; with no list it stays unhandled.
  AHandled = true;
}

void TsxScrollableSmartTab::ViewToggled(QObject* ASender, const QByteArray& AView, const QByteArray& APriorView)
{
  TsxToggleView* toggles = Toggles();
  if (!toggles)
    return;
  // Alignment stays off for the whole handover, and the guard below turns it back on at every
  // exit.
  DisableAlign();
  struct TsxAlignBack
  {
    TsxScrollableSmartTab* Tab;
    ~TsxAlignBack() { Tab->EnableAlign(); }
  } alignBack{this};
  (void)ASender;

  // 1. The bars of the view left, else the list's, else the tab's own.
  QScrollBar* vert = nullptr;
  QScrollBar* horz = nullptr;
  // An empty prior view skips straight to the fallbacks.
  if (!APriorView.isEmpty())
    if (TsxToggleViewItem* prior = toggles->GetItemByName(APriorView); prior && prior->View()) {
      auto* scrollable = dynamic_cast<IsxScrollable*>(prior->View());
      if (!scrollable)
        sxNotificator::Error(QStringLiteral("non scrollable control under toggle ") +
                             QString::fromLatin1(toggles->ActiveToggle()));
      vert = scrollable->GetVertScroller();
      horz = scrollable->GetHorzScroller();
    }
  // The fallbacks apply only when the prior view gave no bar at all. For example, a prior view
  // with only a vertical bar keeps its null horizontal one.
  if (!vert && !horz) {
    if (auto* grid = dynamic_cast<IsxScrollable*>(static_cast<QWidget*>(Operations()))) {
      vert = grid->GetVertScroller();
      horz = grid->GetHorzScroller();
    }
    if (!vert && !horz) {
      vert = GetVertScroller();
      horz = GetHorzScroller();
    }
  }

  // 2. Every view lets go of its bars.
  for (int i = 0; i < toggles->Count(); ++i)
    if (TsxToggleViewItem* item = toggles->GetItemByIndex(i))
      if (auto* scrollable = dynamic_cast<IsxScrollable*>(item->View())) {
        // Every view is cleared first, so after the handover no two views hold the same bar.
        scrollable->SetVertScroller(nullptr);
        scrollable->SetHorzScroller(nullptr);
      }

  // 3. The view shown takes them: a grid itself, anything else through the tab's controller.
  TsxToggleViewItem* shown = toggles->GetItemByName(AView);
  QWidget* view = shown ? shown->View() : nullptr;
  TsxCustomControlScrollController* controller = ScrollController();
  // A grid gets the bars directly and the controller drops its own; any other view gets them
  // through the controller, which passes them on to the data diagram while it is shown.
  if (auto* grid = dynamic_cast<TsxVisualGrid*>(view)) {
    if (controller) {
      controller->SetVertScroller(nullptr);
      controller->SetHorzScroller(nullptr);
    }
    if (auto* scrollable = dynamic_cast<IsxScrollable*>(static_cast<QWidget*>(grid))) {
      scrollable->SetVertScroller(vert);
      scrollable->SetHorzScroller(horz);
    }
  } else {
    if (controller) {
      controller->SetVertScroller(vert);
      controller->SetHorzScroller(horz);
    }
    // A due rebuild is run when the data diagram is switched in.
    if (view && view == DataDiagram() && DiagramRebuildNeeded())
      RebuildDiagram();
  }

  // 4. The view shown takes the focus.
  if (view && view->isVisible() && view->focusPolicy() != Qt::NoFocus)
    view->setFocus();
}
