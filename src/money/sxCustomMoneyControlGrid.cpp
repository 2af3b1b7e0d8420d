/*
 * Lays out the money control grid's columns and header rows, keeps the summation links of its
 * category rows in step with that layout, and ties plan display to an outside plan controller.
 * CreateColumns trims the grid and unlinks every column before setting the laid-out count.
 * RebuildColumns wraps that between unlinking the rows and relinking them through
 * RelinkCategoryRow, then puts the column configurations back. SetShowPlan, ApplyPlanDisplay and
 * SetPlanController share FShowPlan: the grid pushes its value to a controller that differs, and
 * when bound it takes the controller's value instead. The two active-period methods map between
 * the focused column or row and a 1-based period index through FColumns.
 */
#include "money/sxCustomMoneyControlGrid.h"

#include "core/sxConstAppointments.h"
#include "core/sxCustomEventSubscriber.h"
#include "core/sxDateRoutines.h"
#include "core/sxIThreadSafe.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxColConfig.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPlanControllerEventsPublisher.h"
#include "grid/sxPlanController.h"
#include "grid/sxTreeNode.h"
#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyGroup.h"

namespace {

using GS = TsxGridStates;
using NVT = TsxNodeValueType;
using NCT = TsxNodeValueCalcType;
using VA = TsxValueAggregation;

// Joins the grid-header prefix, APart and the index as text; SetupHeaders tags header rows 0 and 1
// and title column 0 with it.
QByteArray HeaderCode(const QByteArray& APart, int AIndex)
{
  return sxAppointments::GridHeader + APart + QByteArray::number(AIndex);
}

// Links ANode into ASummary unless the summary sums the child rows (a group's totals take
// their children's totals, never the group's own periods as well).
void AddInto(TsxCustomNode* ANode, TsxCustomNode* ASummary)
{
  if (ANode && ASummary && ASummary->CalcType() != NCT::ndcGroupSummary && ASummary->CalcType() != NCT::ndcRowSummary)
    ANode->RegisterAtSummaryNode(ASummary, VA::vaAdd, false);
}

} // namespace

TsxCustomMoneyControlGrid::TsxCustomMoneyControlGrid(QWidget* AParent) : TsxTemporalGrid(AParent) {}

TsxCustomMoneyControlGrid::~TsxCustomMoneyControlGrid()
{
  // Unbinding runs here as well as in teardown; with no controller left, the call only clears the
  // pointer.
  UnbindPlanController();
}

void TsxCustomMoneyControlGrid::init()
{
  // Made first: the overrides below (CreateColumns, LaidOutColCount, SetDefaultStruct) use
  // FColumns without a null check.
  FColumns = std::make_unique<TsxMoneyControlGridColumns>(this);
  TsxTemporalGrid::init();
  // Rows the grid makes from here on are money control category rows, which IsSummedCategoryRow
  // accepts.
  SetRowClass(&sxNewRow<TsxMoneyControlCategoryRow>);
  SetCategorySorterClass(&sxNewSorter<TsxMoneyControlCategorySorter>);
}

void TsxCustomMoneyControlGrid::teardown()
{
  UnbindPlanController();
  TsxTemporalGrid::teardown();
}

bool TsxCustomMoneyControlGrid::IsSummedCategoryRow(const TsxCustomRow* ARow)
{
  // Rows of either type link their nodes into summaries in RelinkCategoryRow; every other row is
  // unlinked there.
  return dynamic_cast<const TsxMoneyControlCategoryRow*>(ARow) || dynamic_cast<const TsxMoneyGroup*>(ARow);
}

// --- columns -------------------------------------------------------------------------------

int TsxCustomMoneyControlGrid::LaidOutColCount() const
{
  // With 12 periods this gives 2 * 12 + 7 = 31 columns: titles, 24 period columns, six totals.
  return 2 * FColumns->PeriodCount() + 7;
}

void TsxCustomMoneyControlGrid::CreateColumns()
{
  // Columns past TrimmedColCount go first; the loop then walks the rest from the right.
  if (ColCount() > TrimmedColCount)
    SetColCount(TrimmedColCount);
  for (int c = ColCount() - 1; c >= 0; --c) {
    TsxCustomCol* col = GetCol(c);
    if (!col)
      continue;
    // Removes targets from the last one down, so the count shrinks by one each pass until it
    // reaches zero.
    while (col->ValueAccumulationTargetsCount() > 0)
      col->UnAccumulateValuesFrom(col->GetValueAccumulationTargets(col->ValueAccumulationTargetsCount() - 1), false);
  }
  // Grows the grid back to the full count for the current number of periods.
  SetColCount(LaidOutColCount());
}

void TsxCustomMoneyControlGrid::RebuildColumns()
{
  TsxUpdateGuard update(*this);
  // The user's configuration is saved before any column changes and restored last, so it wins over
  // the columns object's original configuration restored just before it.
  std::unique_ptr<TsxColConfig> saved = TsxColConfigFactory::SaveColConfigs(this);
  std::vector<TsxCustomRow*> rows;
  // Rows 0 and 1 are the header rows. Money groups are neither unlinked nor relinked here.
  for (int r = 2; r < RowCount(); ++r) {
    TsxCustomRow* row = GetRow(r);
    if (!row || dynamic_cast<TsxMoneyGroup*>(row))
      continue;
    rows.push_back(row);
    // Each tree node leaves the summary it feeds and drops the summaries fed into it, so no link
    // is left pointing at a column that Reset and CreateColumns replace.
    for (int c = row->NodesCount() - 1; c >= 0; --c)
      if (TsxTreeNode* node = row->GetNode(c) ? row->GetNode(c)->AsTreeNode() : nullptr) {
        node->UnRegisterFromSummaryNode(false);
        node->ClearSummaryNodes();
      }
  }
  FColumns->Reset();
  CreateColumns();
  FColumns->SetupColumns();
  for (TsxCustomRow* row : rows)
    RelinkCategoryRow(row);
  if (TsxColConfig* original = FColumns->OriginalConfig())
    original->RestoreColConfigs();
  if (saved)
    saved->RestoreColConfigs();
}

void TsxCustomMoneyControlGrid::RelinkCategoryRow(TsxCustomRow* ARow)
{
  if (!ARow)
    return;
  if (IsSummedCategoryRow(ARow)) {
    // Registration is immediate only outside a reload.
    const bool immediate = !IsReloaded();
    for (int c = 0; c < ARow->NodesCount(); ++c)
      if (TsxCustomNode* node = ARow->GetNode(c))
        node->RegisterAtSummaryNode(immediate);
  } else {
    for (int c = ARow->NodesCount() - 1; c >= 0; --c)
      if (TsxTreeNode* node = ARow->GetNode(c) ? ARow->GetNode(c)->AsTreeNode() : nullptr)
        node->UnRegisterFromSummaryNode(false);
  }
  const auto* tree = dynamic_cast<const TsxTreeRow*>(ARow);
  // Only tree rows at level 3 or deeper get their own totals links; other rows stop after the
  // parent links.
  if (!tree || tree->Level() < 3)
    return;
  TsxCustomNode* yearTotals = sxNodeIn(ARow, FColumns->YearTotals());
  TsxCustomNode* yearTotalsPlan = sxNodeIn(ARow, FColumns->YearTotalsPlan());
  // Periods run 1 to n: each fact cell adds into the year fact total and each plan cell into the
  // year plan total.
  for (int i = 1; i <= FColumns->PeriodCount(); ++i) {
    AddInto(ARow->GetNode(FColumns->PeriodFactCol(i)), yearTotals);
    AddInto(ARow->GetNode(FColumns->PeriodPlanCol(i)), yearTotalsPlan);
  }
  TsxCustomNode* allYears = sxNodeIn(ARow, FColumns->AllYearsTotals());
  TsxCustomNode* allYearsPlan = sxNodeIn(ARow, FColumns->AllYearsTotalsPlan());
  // The all-years fact total is the year fact total plus the incoming fact total; the plan side is
  // the same. AddInto skips any missing node.
  AddInto(yearTotals, allYears);
  AddInto(sxNodeIn(ARow, FColumns->IncomingTotals()), allYears);
  AddInto(yearTotalsPlan, allYearsPlan);
  AddInto(sxNodeIn(ARow, FColumns->IncomingTotalsPlan()), allYearsPlan);
}

// --- plans ---------------------------------------------------------------------------------

void TsxCustomMoneyControlGrid::SetShowPlan(bool AValue)
{
  // A repeated value ends here, such as the one that comes back from the controller through
  // PlanDisplayChanged.
  if (AValue == FShowPlan)
    return;
  FShowPlan = AValue;
  {
    // The inner scope ends the update guard before the controller hears of the change.
    TsxUpdateGuard update(*this);
    ApplyPlanDisplay();
  }
  if (TsxPlanController* controller = PlanController(); controller && controller->ShowPlan() != FShowPlan)
    controller->SetShowPlan(FShowPlan);
}

void TsxCustomMoneyControlGrid::ApplyPlanDisplay()
{
  // Row 1 holds the plan and fact captions.
  if (TsxCustomRow* captions = GetRow(1))
    captions->SetVisible(FShowPlan);
  const TsxPeriodController* controller = PeriodController();
  const int count = FColumns->PeriodCount();
  // Without a period controller, or before the last period's plan column exists, only the caption
  // row changes.
  if (!controller || !GetCol(FColumns->PeriodPlanCol(count)))
    return;
  // The all-years plan total is always hidden here.
  if (TsxVisualCol* col = FColumns->AllYearsTotalsPlan())
    col->SetVisible(false);
  // The year plan total shows only with plans on, in single-year mode, and while the year fact
  // total exists and shows.
  if (TsxVisualCol* col = FColumns->YearTotalsPlan())
    col->SetVisible(FShowPlan && !AllYearsMode() && FColumns->YearTotals() && FColumns->YearTotals()->Visible());
  for (int i = 1; i <= count; ++i) {
    TsxCustomCol* plan = GetCol(FColumns->PeriodPlanCol(i));
    const TsxCustomCol* fact = GetCol(FColumns->PeriodFactCol(i));
    if (!plan)
      continue;
    // A plan column follows its fact column: a hidden fact column hides its plan even with plans
    // on.
    const bool visible = FShowPlan && fact && fact->Visible();
    plan->SetVisible(visible);
    // The period's title spans its plan and fact column while both show.
    if (TsxCustomNode* title = plan->GetNode(0))
      title->SetColSpan(visible ? 1 : 0);
  }
}

void TsxCustomMoneyControlGrid::PlanDisplayChanged(QObject* /*ASender*/)
{
  // SetShowPlan ignores the value when it already matches.
  if (TsxPlanController* controller = PlanController())
    SetShowPlan(controller->ShowPlan());
}

void TsxCustomMoneyControlGrid::UnbindPlanController()
{
  if (FPlanController)
    TsxCustomEventSubscriber::UnSubscribeFrom(&TsxGridEventSubscriber::SubscriberClassFor, this, FPlanController);
  // Cleared even when nothing was bound.
  FPlanController = nullptr;
}

void TsxCustomMoneyControlGrid::SetPlanController(TsxPlanController* AValue)
{
  // Rebinding the same controller does nothing, not even SetChanged.
  if (AValue == FPlanController)
    return;
  UnbindPlanController();
  FPlanController = AValue;
  if (AValue) {
    // On binding, the grid takes the controller's value; since both then agree, SetShowPlan pushes
    // nothing back.
    if (AValue->ShowPlan() != FShowPlan) {
      SetShowPlan(AValue->ShowPlan());
      if (ConfigLoaded())
        PlanDisplayChanged(AValue);
    }
    // Subscribed after the values agree, so only later changes arrive.
    TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, this, AValue,
                                        sxPlanEvents::ShowPlanChanged);
  }
  // Any new binding, a null one too, marks the grid changed.
  SetChanged();
}

// --- the active period ---------------------------------------------------------------------

int TsxCustomMoneyControlGrid::ActivePeriodIndex() const
{
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    const TsxCustomCol* focused = FocusedCol();
    const int col = focused ? ColIndexOf(focused) : -1;
    const TsxVisualCol* yearTotals = FColumns->YearTotals();
    const TsxVisualCol* yearTotalsPlan = FColumns->YearTotalsPlan();
    // col > 0 leaves out the title column and the no-focus case (-1); the column must not be fixed
    // and must lie left of the year total and of the year plan total while that shows.
    const bool inPeriods = col > 0 && focused->FixedPosition() == TsxNodeContainerFixedPos::nfpNone &&
                           (!yearTotals || col < yearTotals->GetIndex()) &&
                           (!yearTotalsPlan || !yearTotalsPlan->Visible() || col < yearTotalsPlan->GetIndex());
    if (inPeriods)
      if (const int period = FColumns->PeriodIndex(col); period > 0)
        return period;
    // Outside the periods (titles, totals, no focus) the period of today's fact column answers.
    return FColumns->PeriodIndex(FColumns->PeriodFactCol(TsxDateRoutines::Today()));
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E, QStringLiteral("Get active period column error: ") + E.Message());
  }
}

void TsxCustomMoneyControlGrid::SetActivePeriodIndex(int AValue)
{
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    // Zero, negative and past-the-end indexes are ignored.
    if (AValue <= 0 || AValue > FColumns->PeriodCount())
      return;
    // With plans shown the plan column takes the focus, else the fact column.
    TsxVisualCol* target = dynamic_cast<TsxVisualCol*>(GetCol(FColumns->PeriodCol(AValue, FShowPlan)));
    if (!target)
      return;
    const TsxCustomRow* focusedRow = FocusedRow();
    // Without a focused row, the first row of the scroll area takes the focus; with neither, focus
    // stays and only the scroll below runs.
    int row = focusedRow ? RowIndexOf(focusedRow) : -1;
    if (row < 0)
      if (const TsxCustomRow* first = RowsEnumerator()->FirstInScrollArea())
        row = RowIndexOf(first);
    if (row >= 0)
      SetFocusedNode(target->GetIndex(), row);
    const TsxPeriodController* controller = PeriodController();
    // When the controller's minimum period value is below AValue the previous period goes to the
    // left edge, e.g. AValue 5 puts period 4 there; otherwise AValue itself.
    const int shown = controller && controller->MinPeriodValue() < AValue ? AValue - 1 : AValue;
    const auto* first = dynamic_cast<const TsxVisualCol*>(GetCol(FColumns->PeriodCol(shown, FShowPlan)));
    // A missing column scrolls to visual column 0.
    SetFirstVisibleCol(first ? first->VisualIndex() : 0);
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E, QStringLiteral("Set active period column error: ") + E.Message());
  }
}

// --- structure -----------------------------------------------------------------------------

void TsxCustomMoneyControlGrid::SetDefaultStruct()
{
  {
    // The cleaning state covers the base structure, the reset and the column layout, and ends
    // before headers and columns are set up.
    const TsxGridStateGuard cleaning(*this, GS::gsCleaning);
    // A failure of the base step was logged where it was raised: it travels on as it is.
    TsxTemporalGrid::SetDefaultStruct();
    FColumns->Reset();
    // Emptying then setting two rows gives two fresh header rows.
    SetRowCount(0);
    SetRowCount(2);
    CreateColumns();
  }
  SetupHeaders();
  FColumns->SetupColumns();
  // Row 1 shows only while plans do, as in ApplyPlanDisplay.
  if (TsxCustomRow* captions = GetRow(1))
    captions->SetVisible(FShowPlan);
}

void TsxCustomMoneyControlGrid::SetupHeaders()
{
  for (int r = 0; r < 2; ++r) {
    TsxCustomRow* row = GetRow(r);
    if (!row)
      continue;
    row->SetAppointment(HeaderCode(sxAppointments::GridHeaderRow, r));
    row->SetAsHeader();
    row->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
    row->SetNodesValueType(NVT::ndvText);
    row->SetColor(HeaderColor);
    // The corner node of each header row is hidden and loses its buttons.
    if (TsxCustomNode* corner = row->GetNode(0)) {
      corner->SetVisible(false);
      corner->SetButtons(TsxVisualNodeButtons());
    }
  }
  if (TsxCustomCol* titles = GetCol(0)) {
    titles->SetAppointment(HeaderCode(sxAppointments::GridHeaderCol, 0));
    titles->SetAsHeader();
    titles->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
  }
}

void TsxCustomMoneyControlGrid::DoNodeValueChanged(int ACol, int ARow)
{
  // Header nodes go to the header handler and all others to the data handler; both get the period
  // index and whether the column is a plan column.
  const bool header = GetNodesType(ACol, ARow).Contains(TsxNodeTypes::ndtHeader);
  const TsxOnNodeValueChangedEvent& handler = header ? OnHeaderNodeValueChanged() : OnDataNodeValueChanged();
  if (handler)
    handler(this, ACol, ARow, FColumns->PeriodIndex(ACol), FColumns->IsPlanCol(ACol));
}
