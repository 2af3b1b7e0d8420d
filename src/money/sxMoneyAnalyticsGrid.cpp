/*
 * Builds an analytics grid whose rows are copies of category rows from other money grids. Each
 * copy adds the source's period plan and fact cells into its own period cells and follows the
 * source entity's renames and deletion. A copy is made by asking the add-to-analytics handler for
 * a source row; AddRowFromCategory then copies the source's configuration, colour, ID and
 * visibility, and LinkSourceRow registers the links. Four columns added after the base columns
 * hold the per-period average and the last-minus-first change, each as a plan/fact pair found by
 * index from FAvgCol and FDeltaCol. Averages are computed when read and marked stale after
 * updates, after loading and when the grid is shown or hidden; entity deletions go through the
 * grid's own event queue.
 */
#include "money/sxMoneyAnalyticsGrid.h"

#include "core/sxAppointments.h"
#include "core/sxConstAppointments.h"
#include "core/sxDateRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxIThreadSafe.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxColConfig.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeNode.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxPortfolioControlGridColumns.h"

#include <QCoreApplication>
#include <cmath>

namespace {

using DVO = TsxDecimalValueDisplayOption;
using NCT = TsxNodeValueCalcType;
using NVT = TsxNodeValueType;
using VA = TsxValueAggregation;

// Average plan/fact pair. CreateColumns adds them in this order, so the fact column always sits at
// FAvgCol + 1.
const TsxAppointment appAvgPlan{"Avg:PLAN", QStringLiteral("В среднем")};
const TsxAppointment appAvgFact{"Avg:FACT", QStringLiteral("В среднем")};
// The change columns carry the codes of the average columns; the grid finds all four by index.
const TsxAppointment appDeltaPlan{"Avg:PLAN", QStringLiteral("Изменение")};
const TsxAppointment appDeltaFact{"Avg:FACT", QStringLiteral("Изменение")};

// Width and left indent shared by the added columns. The indent goes on the first visible column
// of each plan/fact pair.
constexpr int AddedColWidth = 64;
constexpr int AddedColIndent = 10;
constexpr TColor AddedColColor = 0xD9FFFF;
// Font colour of the plan column in the average pair and in the change pair.
constexpr TColor PlanFontColor = 0xFF0000;

// Tag rows of the money control stand for tags, not categories: their copies stay hidden.
bool IsTagRow(const TsxCategoryRow* ARow)
{
  // A null row does not count as a tag row.
  return ARow && sxIsCategoryTagKind(ARow->RowKind());
}

// Registers the source node as an added summand of the copy's node. Nothing happens if either node
// is null, so a column that one of the two rows lacks leaves that cell unlinked.
void LinkInto(TsxCustomNode* ASummand, TsxCustomNode* ASummary)
{
  if (ASummand && ASummary)
    ASummand->RegisterAtSummaryNode(ASummary, VA::vaAdd, false);
}

// Null-tolerant. Span 0 clears a cell's span before ShowPlanChanged sets it again.
void SetSpan(TsxCustomNode* ANode, int ASpan)
{
  if (ANode)
    ANode->SetColSpan(ASpan);
}

} // namespace

// --- TsxMoneyAnalyticsCategoryRow ----------------------------------------------------------

std::shared_ptr<IsxEntityInstance>
TsxMoneyAnalyticsCategoryRow::CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity)
{
  // A null entity creates no instance and leaves the row's current handlers as they are.
  if (!AEntity)
    return nullptr;
  std::shared_ptr<IsxEntityInstance> result = TsxMoneyControlCategoryRow::CreateEntityInstance(AEntity);
  // Handlers are attached only when the base created an instance. Assigning them replaces any
  // handlers already there, so the copy reacts through its own EntityTitleChanged and
  // EntityInstanceRemoved.
  if (result && EntityInstance()) {
    EntityInstance()->OnEntityPropertiesChanged = [this](const void* ASender) { EntityTitleChanged(ASender); };
    EntityInstance()->OnEntityRemoved = [this](const void* ASender) { EntityInstanceRemoved(ASender); };
  }
  return result;
}

void TsxMoneyAnalyticsCategoryRow::EntityTitleChanged(const void* ASender)
{
  // A change that this row announced itself is ignored, and so is one that arrives once the
  // instance is gone.
  if (ASender == static_cast<const void*>(this) || !EntityInstance())
    return;
  // While the entity exists its title becomes the user-defined title; otherwise the current
  // user-defined title is applied again.
  if (const std::shared_ptr<IsxEntity> entity = EntityInstance()->Entity())
    SetUserDefinedTitle(entity->GetTitle());
  SetTitle(UserDefinedTitle());
}

void TsxMoneyAnalyticsCategoryRow::EntityInstanceRemoved(const void* ASender)
{
  // The row's own removal notice is ignored. Otherwise an owner grid that owns entity instances is
  // told; this grid's EntityDeleted posts the deletion for later.
  if (ASender == static_cast<const void*>(this))
    return;
  if (auto* owner = dynamic_cast<IsxEntityInstanceOwner*>(OwnerGrid()))
    owner->EntityDeleted(ID());
}

void TsxMoneyAnalyticsCategoryRow::TitleChanged()
{
  // The copy takes entity changes only through its instance's handlers and never reports
  // its own title to the entity it shares with the source row (a sub-category's shortened
  // title is the copy's alone), so the money-control row's step is left out.
  TsxConfigurableMoneyCategoryRow::TitleChanged();
  // While the grid reloads no title-change event is raised.
  if (IsGridReloaded())
    return;
  // Listeners receive the row's index, not the row itself.
  if (auto* grid = dynamic_cast<TsxMoneyAnalyticsGrid*>(OwnerGrid()))
    grid->SetRowTitleChanged(GetIndex());
}

void TsxMoneyAnalyticsCategoryRow::InitConfigurableProperties()
{
  // After the money-control properties are set, the menu button is taken off the node in column 0,
  // so copies offer no menu there.
  TsxMoneyControlCategoryRow::InitConfigurableProperties();
  if (TsxCustomNode* node = GetNode(0)) {
    TsxVisualNodeButtons buttons = node->Buttons();
    buttons.Exclude(TsxVisualNodeButton::nbnMenu);
    node->SetButtons(buttons);
  }
}

// --- TsxMoneyAnalyticsGrid: construction ---------------------------------------------------

TsxMoneyAnalyticsGrid::TsxMoneyAnalyticsGrid(QWidget* AParent) : TsxCustomMoneyControlGrid(AParent) {}

TsxMoneyAnalyticsGrid::~TsxMoneyAnalyticsGrid() = default;

void TsxMoneyAnalyticsGrid::init()
{
  // The row class is set after the base init, so rows added from now on are analytics category
  // rows, which the dynamic casts in this file expect.
  TsxCustomMoneyControlGrid::init();
  SetRowClass(&sxNewRow<TsxMoneyAnalyticsCategoryRow>);
}

// --- rows copied from other grids ----------------------------------------------------------

TsxMoneyCategoryRow* TsxMoneyAnalyticsGrid::SourceRowOf(const QByteArray& ACategoryAppointment)
{
  // Stays null when no handler is set or the handler returns no row.
  TsxMoneyCategoryRow* result = nullptr;
  if (FOnAddCategoryToAnalytics)
    FOnAddCategoryToAnalytics(ACategoryAppointment, result);
  return result;
}

int TsxMoneyAnalyticsGrid::AddCategoryDataRow(const QByteArray& ACategoryAppointment, TsxMoneyCategoryRow* AParentRow)
{
  // Only a configurable row carries what a copy takes over (its user configuration).
  auto* source = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(SourceRowOf(ACategoryAppointment));
  // -1 when the handler gives no row or a row that is not configurable.
  if (!source)
    return -1;
  return AddRowFromCategory(source, AParentRow);
}

int TsxMoneyAnalyticsGrid::AddCategoryDataRowWithSubs(const QByteArray& ACategoryAppointment)
{
  // The top copy goes to the top level. The source is then asked for a second time to reach its
  // children.
  const int index = AddCategoryDataRow(ACategoryAppointment, nullptr);
  if (index < 0)
    return -1;
  TsxMoneyCategoryRow* source = SourceRowOf(ACategoryAppointment);
  auto* top = dynamic_cast<TsxMoneyCategoryRow*>(GetRow(index));
  // Children are copied only when the new top row is a money category row and the source has child
  // rows.
  if (source && top && source->HasChildRows())
    AddSubcategoryRows(source, top);
  return index;
}

void TsxMoneyAnalyticsGrid::AddCategoryDataRowSubs(TsxMoneyCategoryRow* ACategory, TsxMoneyCategoryRow* ATopParentRow)
{
  // Without a top row the copies go to the top level (or under the rows the grid chooses).
  if (ACategory && ACategory->HasChildRows())
    AddSubcategoryRows(ACategory, ATopParentRow);
}

void TsxMoneyAnalyticsGrid::SetRowTitleChanged(int ARowIndex)
{
  if (FOnAnalyticsCategoryTitleChanged)
    FOnAnalyticsCategoryTitleChanged(this, ARowIndex);
}

TsxMoneyCategoryRow* TsxMoneyAnalyticsGrid::GetParentRowForSubcategory(TsxMoneyCategoryRow* /*ASubcategory*/,
                                                                       TsxMoneyCategoryRow* ATopMostParent)
{
  // Each copied sub-category goes directly under the given top row. With this choice, the
  // title-shortening branch in AddSubcategoryRows (which needs a different parent) is never taken
  // here.
  return ATopMostParent;
}

int TsxMoneyAnalyticsGrid::AddRowFromCategory(TsxConfigurableMoneyCategoryRow* ASource, TsxMoneyCategoryRow* AParentRow)
{
  // One update bracket covers the add and all the property changes after it.
  TsxUpdateGuard update(*this);
  // The copy's appointment is the analytics appointment's name joined with the source's
  // appointment, and its caption is the source's title.
  const TsxAppointment appointment{
    TsxAppointmentsList::Concat(sxAppointments::appAn_Analytics.Name, ASource->Appointment()), ASource->Title()};
  const int index = AddNewRow(&appointment, AParentRow);
  auto* row = dynamic_cast<TsxMoneyCategoryRow*>(GetRow(index));
  // A new row that is not a money category row is returned by index without being configured.
  if (!row)
    return index;
  auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row);
  // The source's configuration is read, never made: asking for it would give the source one.
  const bool sourceHiddenByUser = ASource->HasUserConfig() && ASource->UserConfig()->Hidden();
  // Without a source configuration the copy keeps the configuration it was created with. Calling
  // UserConfig on the copy makes one if it had none.
  if (configurable && ASource->HasUserConfig())
    ASource->UserConfig()->AssignTo(*configurable->UserConfig());
  row->SetColor(ASource->Color());
  row->SetID(ASource->ID());
  row->SetOperationsType(ASource->OperationsType());
  // Example: a visible source that the user hid shows only while FShowHiddenByUserRows is set. A
  // tag row stays hidden in every case.
  const bool visible = ASource->Visible() && (!sourceHiddenByUser || FShowHiddenByUserRows) && !IsTagRow(ASource);
  row->SetVisible(visible);
  // When hidden rows are shown, the copy's own hidden flag is cleared. The source's flag is not
  // touched.
  if (FShowHiddenByUserRows && visible && configurable && configurable->HasUserConfig())
    configurable->UserConfig()->SetHidden(false);
  row->SetInternalIndex(ASource->InternalIndex());
  // Linking comes last, so the copy's ID, type and index are already set when it registers on the
  // source's cells and entity.
  LinkSourceRow(ASource, row);
  return index;
}

void TsxMoneyAnalyticsGrid::AddSubcategoryRows(TsxMoneyCategoryRow* ASource, TsxMoneyCategoryRow* ATarget)
{
  TsxListOfRows* children = ASource->ChildRows();
  if (!children)
    return;
  // The child list's items lock is held for the whole loop.
  TsxItemsLockGuard lock(*children);
  for (int i = 0; i < ASource->ChildRowsCount(); ++i) {
    auto* child = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ASource->ChildRow(i));
    // Skipped: children that are not configurable, and children removed officially, removed by the
    // user or disabled.
    if (!child || child->OfficiallyRemoved() || child->UserbyRemoved() || !child->Enabled())
      continue;
    TsxMoneyCategoryRow* parent = GetParentRowForSubcategory(child, ATarget);
    auto* row = dynamic_cast<TsxMoneyCategoryRow*>(GetRow(AddRowFromCategory(child, parent)));
    if (!row)
      continue;
    row->SetID(child->ID());
    if (parent && parent != ATarget) {
      // "Parent - Name" under another parent reads "Name".
      QString title = row->Title();
      // Example: parent "Food" and title "Food - Cafe". Removing "Food" gives " - Cafe", and
      // removing " - " gives "Cafe". The parent title is removed wherever it occurs, ignoring
      // case, and an empty parent title removes nothing.
      if (!parent->Title().isEmpty())
        title.remove(parent->Title(), Qt::CaseInsensitive);
      title.remove(QStringLiteral(" - "));
      row->SetTitle(title.trimmed());
    }
    auto* configurableParent = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(parent);
    auto* configurableSource = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ASource);
    // The parent copy stays hidden only if it was hidden and the source is hidden too. A visible
    // source un-hides it.
    if (configurableParent && configurableSource) {
      TsxCategoryRowConfig* config = configurableParent->UserConfig();
      config->SetHidden(config->Hidden() && configurableSource->Hidden());
    }
    row->SetOperationsType(child->OperationsType());
  }
}

void TsxMoneyAnalyticsGrid::LinkSourceRow(TsxConfigurableMoneyCategoryRow* ASource, TsxMoneyCategoryRow* ARow)
{
  // Nothing is linked during loading or destruction, or once the grid is cleared.
  if (!ASource || !ARow || IsLoadingOrDestroying() || IsCleared())
    return;
  // The period cells: the source's column set by the source's grid, this grid's own.
  const TsxPeriodController* controller = PeriodController();
  const IsxTemporalGridColumns* source = ASource->Columns();
  const TsxMoneyControlGridColumns* own = Columns();
  // Periods are matched by number, from 1 to this grid's PeriodValuesCount. Source column indexes
  // come from the source row's columns and target indexes from this grid's columns.
  if (controller && source)
    for (int i = 1; i <= controller->PeriodValuesCount(); ++i) {
      LinkInto(ASource->GetNode(source->PeriodPlanCol(i)), ARow->GetNode(own->PeriodPlanCol(i)));
      LinkInto(ASource->GetNode(source->PeriodFactCol(i)), ARow->GetNode(own->PeriodFactCol(i)));
    }
  // A holding of the portfolio brings its opening rest into the incoming totals.
  IsxVisualGrid* sourceGrid = ASource->OwnerGrid();
  // The opening rests are linked only when the source's grid uses portfolio columns; the plan and
  // fact rests each go into their matching incoming total.
  if (const auto* portfolio =
        sourceGrid ? dynamic_cast<const IsxPortfolioControlGridColumns*>(sourceGrid->GetColumns()) : nullptr) {
    LinkInto(sxNodeIn(ASource, portfolio->Incoming_RestsSum()), sxNodeIn(ARow, own->IncomingTotals()));
    LinkInto(sxNodeIn(ASource, portfolio->Incoming_RestsSumPlan()), sxNodeIn(ARow, own->IncomingTotalsPlan()));
  }
  // The copy follows the source's entity: its renames and its deletion.
  std::shared_ptr<IsxEntity> entity;
  // The entity is looked for on the source first as an entity instance, then as an action subject.
  // With neither, the copy follows no entity.
  if (auto* instance = dynamic_cast<IsxEntityInstance*>(ASource))
    entity = instance->Entity();
  else if (auto* subject = dynamic_cast<IsxActionSubject*>(ASource))
    entity = subject->GetEntity();
  // Creating the instance on the copy (see CreateEntityInstance above) attaches the rename and
  // removal handlers.
  if (entity)
    if (auto* factory = dynamic_cast<IsxEntityInstanceFactory*>(ARow))
      factory->CreateEntityInstance(entity);
}

// --- the average and change columns --------------------------------------------------------

TsxVisualCol* TsxMoneyAnalyticsGrid::VisualCol(int AIndex) const
{
  // A negative index gives null, so an unset FAvgCol or FDeltaCol (-1) yields no column.
  return AIndex >= 0 ? dynamic_cast<TsxVisualCol*>(GetCol(AIndex)) : nullptr;
}

TsxVisualCol* TsxMoneyAnalyticsGrid::AvgColPlan() const
{
  return VisualCol(FAvgCol);
}

TsxVisualCol* TsxMoneyAnalyticsGrid::AvgColFact() const
{
  // FAvgCol is checked first because -1 + 1 would otherwise reach column 0.
  return FAvgCol >= 0 ? VisualCol(FAvgCol + 1) : nullptr;
}

TsxVisualCol* TsxMoneyAnalyticsGrid::DeltaColPlan() const
{
  return VisualCol(FDeltaCol);
}

TsxVisualCol* TsxMoneyAnalyticsGrid::DeltaColFact() const
{
  return FDeltaCol >= 0 ? VisualCol(FDeltaCol + 1) : nullptr;
}

void TsxMoneyAnalyticsGrid::SetupAverageColumns()
{
  TsxVisualCol* avgPlan = AvgColPlan();
  TsxVisualCol* avgFact = AvgColFact();
  TsxVisualCol* deltaPlan = DeltaColPlan();
  TsxVisualCol* deltaFact = DeltaColFact();
  // Nothing is set up until all four added columns exist.
  if (!avgPlan || !avgFact || !deltaPlan || !deltaFact)
    return;
  TsxMoneyControlGridColumns* columns = Columns();
  const bool showPlan = ShowPlan();
  // Records the plan setting applied here, so AfterEndUpdate can tell when ShowPlan has changed
  // since.
  FAppliedShowPlan = showPlan;

  // Each added column gets custom-summary numeric cells, a caption in row 1, and the shared width
  // and colour.
  auto look = [this](TsxVisualCol* ACol, const QString& ACaption) {
    ACol->SetNodesCalcType(NCT::ndcCustomSummary);
    ACol->SetNodesValueType(NVT::ndvNumeric);
    if (TsxCustomNode* caption = GetGridNode(ACol->GetIndex(), 1))
      caption->SetText(ACaption);
    ACol->SetWidth(AddedColWidth);
    ACol->SetColor(AddedColColor);
  };
  const QString plan = QStringLiteral("План");
  const QString fact = QStringLiteral("Факт");
  look(avgPlan, plan);
  avgPlan->SetFontColor(PlanFontColor);
  avgPlan->SetVisible(showPlan);
  avgPlan->SetFixedIndentX(AddedColIndent);
  look(avgFact, fact);
  // With plans hidden, the fact column is the first visible column of the pair and takes the
  // indent.
  if (!showPlan)
    avgFact->SetFixedIndentX(AddedColIndent);
  // Year totals also switch to custom sums and follow the same indent rule.
  if (TsxVisualCol* col = columns->YearTotalsPlan()) {
    col->SetNodesCalcType(NCT::ndcCustomSummary);
    col->SetVisible(showPlan);
    if (showPlan)
      col->SetFixedIndentX(AddedColIndent);
  }
  if (TsxVisualCol* col = columns->YearTotals()) {
    col->SetNodesCalcType(NCT::ndcCustomSummary);
    col->SetVisible(true);
    if (!showPlan)
      col->SetFixedIndentX(AddedColIndent);
  }
  look(deltaPlan, plan);
  deltaPlan->SetFontColor(PlanFontColor);
  // The change pair starts hidden whatever ShowPlan says. ShowPlanChanged later shows the plan
  // column only while its fact twin is visible.
  deltaPlan->SetVisible(false);
  deltaPlan->SetFixedIndentX(AddedColIndent);
  look(deltaFact, fact);
  deltaFact->SetVisible(false);
  if (!showPlan)
    deltaFact->SetFixedIndentX(AddedColIndent);
  // Change values show an explicit plus sign for growth.
  for (TsxVisualCol* col : {deltaPlan, deltaFact})
    col->SetNodesValueDisplayOptions(col->NodesValueDisplayOptions() +
                                     TsxDecimalValueDisplayOptions{DVO::ndoShowPositiveSign});
  // One handler serves both averages; each node's own formula holds the summands it divides.
  const TsxOnGetNodeValueEvent average = [this](TsxCustomNode* ANode, double& AValue) {
    GetAverageNodeValue(ANode, AValue);
  };
  avgPlan->SetOnGetNodeValue(average);
  avgFact->SetOnGetNodeValue(average);
  // The title column is no longer fixed in place.
  if (TsxCustomCol* titles = GetCol(0))
    titles->SetFixedPosition(TsxNodeContainerFixedPos::nfpNone);
  // All-years totals are hidden in this grid.
  for (TsxVisualCol* col : {columns->AllYearsTotals(), columns->AllYearsTotalsPlan()})
    if (col)
      col->SetVisible(false);

  // Every period into the averages; the change is the last period less the first.
  auto periodCol = [&](int APeriodIndex, bool AIsPlan) {
    // Period indexes start at 1, so an index of 0 or less gives no column.
    return APeriodIndex > 0 ? VisualCol(columns->PeriodCol(APeriodIndex, AIsPlan)) : nullptr;
  };
  const TsxPeriodController* controller = PeriodController();
  const int count = controller ? controller->PeriodValuesCount() : 0;
  // Example: with 3 periods, fact columns 1 to 3 are each added into the fact average. Its formula
  // then has 3 add summands, which GetAverageNodeValue divides by.
  for (int i = 1; i <= count; ++i) {
    if (TsxVisualCol* col = periodCol(i, false))
      col->AccumulateNodeValuesAt(avgFact, VA::vaAdd);
    if (TsxVisualCol* col = periodCol(i, true))
      col->AccumulateNodeValuesAt(avgPlan, VA::vaAdd);
  }
  // The first and last periods come from the controller's min and max dates, or -1 without a
  // controller.
  const int first = controller ? controller->PeriodIndex(controller->MinDate()) : -1;
  const int last = controller ? controller->PeriodIndex(controller->MaxDate()) : -1;
  // With one period there is no change: the same cell would be both added and subtracted.
  if (first > 0 && last > 0 && first != last)
    for (const bool isPlan : {true, false}) {
      // The first period is subtracted and the last added. Example: first period 100 and last 130
      // give +30.
      TsxVisualCol* delta = isPlan ? deltaPlan : deltaFact;
      if (TsxVisualCol* col = periodCol(first, isPlan))
        col->AccumulateNodeValuesAt(delta, VA::vaSubstract);
      if (TsxVisualCol* col = periodCol(last, isPlan))
        col->AccumulateNodeValuesAt(delta, VA::vaAdd);
    }

  // A copy with sub-categories sums them in every column: giving the columns their kind of
  // cell above took that from its cells, so the sub-categories join them again.
  for (TsxVisualCol* col : {avgPlan, avgFact, deltaPlan, deltaFact, columns->YearTotalsPlan(), columns->YearTotals()}) {
    if (!col)
      continue;
    for (int r = 0; r < RowCount(); ++r) {
      TsxCustomRow* row = GetRow(r);
      // Only child rows that are not headers are registered again into their parents' sums.
      if (row && row->HasParentRow() && !row->IsHeader())
        if (TsxCustomNode* node = row->GetNode(col->GetIndex()))
          node->RegisterAtSummaryNode(false);
    }
  }
}

void TsxMoneyAnalyticsGrid::GetAverageNodeValue(TsxCustomNode* ANode, double& AValue)
{
  // The result is preset to 0, so every early return shows 0.
  AValue = 0;
  const TsxPeriodController* controller = PeriodController();
  TsxTreeNode* node = ANode ? ANode->AsTreeNode() : nullptr;
  // No value while non-interactive, without periods, or for a node with nothing to sum.
  if (IsNonInteractive() || !controller || controller->PeriodValuesCount() <= 0 || !node || !node->HasNodesToSum())
    return;
  TsxGridFormula* formula = node->FormulaOrNull();
  if (!formula)
    return;
  // DoRecalc gives the sum of the period summands, which is then divided by the number of add
  // summands.
  double result = formula->DoRecalc();
  // Every period counts, zeros included; a single summand is the sum itself.
  const int count = formula->ChildCount(VA::vaAdd);
  // Example: 10, 0 and 20 over 3 periods give 30 / 3 = 10. With a single summand the sum is kept
  // as it is.
  if (count > 1)
    result = result / count;
  // An overflow shows 0 rather than a value that means nothing.
  AValue = std::isfinite(result) ? result : 0;
}

void TsxMoneyAnalyticsGrid::MarkAveragesStale()
{
  // Skipped before the average columns exist and during loading or destruction.
  if (FAvgCol < 0 || IsLoadingOrDestroying())
    return;
  for (int r = RowCount() - 1; r >= 0; --r) {
    TsxCustomRow* row = GetRow(r);
    if (!row || row->IsHeader())
      continue;
    // Only the two average columns are marked. The change columns are not marked here.
    for (const int c : {FAvgCol, FAvgCol + 1}) {
      TsxCustomNode* node = row->GetNode(c);
      if (!node || node->IsHeaderNode())
        continue;
      node->SetNeedRecalc(true);
      // The formulas above (a parent's sum, a chart value) read the result again too.
      if (TsxTreeNode* tree = node->AsTreeNode())
        if (TsxGridFormula* formula = tree->FormulaOrNull())
          formula->RequestRecalc();
    }
  }
}

void TsxMoneyAnalyticsGrid::ShowPlanChanged()
{
  // With no rows nothing changes and FAppliedShowPlan is not updated, so the next AfterEndUpdate
  // tries again.
  if (RowCount() == 0)
    return;
  const bool showPlan = ShowPlan();
  FAppliedShowPlan = showPlan;
  // The spans of the row-0 cells in columns 0 and 1 are cleared before visibility changes; column
  // 1's span is set again at the end.
  SetSpan(GetGridNode(0, 0), 0);
  SetSpan(GetGridNode(1, 0), 0);
  TsxMoneyControlGridColumns* columns = Columns();
  TsxVisualCol* avgPlan = AvgColPlan();
  TsxVisualCol* avgFact = AvgColFact();
  TsxVisualCol* deltaPlan = DeltaColPlan();
  TsxVisualCol* deltaFact = DeltaColFact();
  TsxVisualCol* yearPlan = columns->YearTotalsPlan();
  TsxVisualCol* yearFact = columns->YearTotals();
  // All the visibility and span changes below happen in one update bracket.
  TsxUpdateGuard update(*this);
  // A plan column shows while plans do and its fact twin shows.
  const std::pair<TsxVisualCol*, TsxVisualCol*> twins[] = {{avgPlan, avgFact},
                                                           {deltaPlan, deltaFact},
                                                           {yearPlan, yearFact},
                                                           {columns->IncomingTotalsPlan(), columns->IncomingTotals()}};
  // Example: with plans on and the fact average visible, the plan average shows; with the fact
  // change hidden, the plan change stays hidden.
  for (const auto& [planCol, factCol] : twins)
    if (planCol && factCol)
      planCol->SetVisible(showPlan && factCol->Visible());
  SetSpan(GetGridNode(1, 0), 0);
  const std::pair<TsxVisualCol*, TsxVisualCol*> spanned[] = {
    {avgPlan, avgFact}, {deltaPlan, deltaFact}, {yearPlan, yearFact}};
  for (const auto& [planCol, factCol] : spanned) {
    if (!planCol || !factCol)
      continue;
    // The plan column's title spans its fact twin while both show.
    SetSpan(planCol->GetNode(0), showPlan ? 1 : 0);
    // With plans off, the fact column takes the plan column's indent, because it is then the first
    // visible column of its pair; with plans on its indent is set to 0.
    factCol->SetFixedIndentX(showPlan ? 0 : planCol->FixedIndentX());
  }
  // Column 1's row-0 span is set last: 1 while plans show, 0 otherwise.
  SetSpan(GetGridNode(1, 0), showPlan ? 1 : 0);
}

// --- overrides -----------------------------------------------------------------------------

void TsxMoneyAnalyticsGrid::AfterAddRow(int AIndex)
{
  TsxCustomMoneyControlGrid::AfterAddRow(AIndex);
  // Each new row's two average cells get the average handler; header cells are left alone.
  if (FAvgCol > 0)
    for (const int c : {FAvgCol, FAvgCol + 1})
      if (TsxCustomNode* node = GetGridNode(c, AIndex); node && !node->IsHeaderNode())
        node->SetOnGetValue([this](TsxCustomNode* ANode, double& AValue) { GetAverageNodeValue(ANode, AValue); });
  // Row-added listeners are called only outside a reload.
  if (!IsReloaded() && FOnRowAdded)
    FOnRowAdded(this, AIndex);
}

void TsxMoneyAnalyticsGrid::RestoreColConfigs(TsxColConfig* ASaved)
{
  // The columns' original configuration is restored first and the saved one after it, so saved
  // settings override the defaults.
  if (TsxColConfig* original = Columns()->OriginalConfig())
    original->RestoreColConfigs();
  if (ASaved)
    ASaved->RestoreColConfigs();
}

void TsxMoneyAnalyticsGrid::DoClearGridData()
{
  TsxUpdateGuard update(*this);
  // Column settings are saved before the structure is rebuilt and restored afterwards.
  const std::unique_ptr<TsxColConfig> saved = TsxColConfigFactory::SaveColConfigs(this);
  // Focus and hover are reset to no node before the structure is replaced.
  SetFocusedNode(-1, -1);
  SetMouseOverNode(-1, -1);
  SetDefaultStruct();
  AfterSetDefaultStruct();
  RestoreColConfigs(saved.get());
}

void TsxMoneyAnalyticsGrid::RowRemoving(int AIndex)
{
  TsxCustomMoneyControlGrid::RowRemoving(AIndex);
  if (!IsReloaded() && FOnRowRemoved)
    FOnRowRemoved(this, AIndex);
}

void TsxMoneyAnalyticsGrid::SetDefaultConfig()
{
  TsxCustomMoneyControlGrid::SetDefaultConfig();
  for (int r = RowCount() - 1; r >= 0; --r)
    if (TsxCustomRow* row = GetRow(r))
      row->Loaded();
}

void TsxMoneyAnalyticsGrid::SetDefaultStruct()
{
  // The indexes are reset before the base rebuild. SetupAverageColumns then does anything only if
  // CreateColumns set them again during that rebuild; otherwise it returns early.
  FAvgCol = -1;
  FDeltaCol = -1;
  TsxCustomMoneyControlGrid::SetDefaultStruct();
  SetupAverageColumns();
}

int TsxMoneyAnalyticsGrid::GetCategoryAggregationKind(TsxCustomRow* /*ACategory*/)
{
  // Every category adds into its parent's sum.
  return static_cast<int>(VA::vaAdd);
}

void TsxMoneyAnalyticsGrid::AfterSetDefaultStruct()
{
  TsxCustomMoneyControlGrid::AfterSetDefaultStruct();
  Columns()->SetDefaultConfig();
  Columns()->UpdateColTitles();
  UpdateColPositions();
}

void TsxMoneyAnalyticsGrid::GetCategoryInfoByNode(TsxCustomNode* ANode, TsxMoneyOperationInfo& AInfo)
{
  TsxCustomMoneyControlGrid::GetCategoryInfoByNode(ANode, AInfo);
  if (!ANode)
    return;
  // The category ID always comes from the node's row. The operation type is taken from the row
  // only when the base left it unknown.
  if (const auto* row = dynamic_cast<const TsxCategoryRow*>(ANode->Row())) {
    AInfo.CategoryID = row->ID();
    if (AInfo.OperationType == TsxMoneyOperationType::mtpUnknown)
      AInfo.OperationType = row->OperationsType();
  }
  const TsxCustomCol* col = ANode->Col();
  // The operation counts as plan only on an editable plan column; a read-only plan cell gives a
  // fact operation.
  AInfo.IsPlan = col && !col->Readonly() && Columns()->IsPlanCol(ANode->ColIndex());
  // A past period's operation falls on its last day, a future period's on its first; one
  // of the current period keeps the date it was given.
  const TsxPeriodController* controller = PeriodController();
  if (const int active = ActivePeriodIndex(); controller && active >= 0) {
    const int today = controller->PeriodIndex(TsxDateRoutines::Today());
    // Example: today in period 5 and active period 3 date the operation on period 3's last day;
    // active period 7 dates it on period 7's first day.
    if (today < active)
      AInfo.OperationDate = controller->PeriodMinDate(active);
    else if (today > active)
      AInfo.OperationDate = controller->PeriodMaxDate(active);
  }
  // Listeners may change the filled record last.
  if (FOnGetCategoryInfoByNode)
    FOnGetCategoryInfoByNode(this, ANode, &AInfo);
}

void TsxMoneyAnalyticsGrid::PeriodWidthChanged(QObject* Sender, int APeriodItemsDelta)
{
  TsxCustomMoneyControlGrid::PeriodWidthChanged(Sender, APeriodItemsDelta);
  TsxUpdateGuard update(*this);
  TsxLoadingGuard loading(*this);
  // A period-width change is handled by rebuilding every column inside update and loading
  // brackets, then flagging both row and column order as changed.
  RebuildColumns();
  SetRowOrderChanged();
  SetColOrderChanged();
}

int TsxMoneyAnalyticsGrid::ActivePeriodIndex() const
{
  try {
    const TsxReRaiseBracket bracket; // the outermost bracket logs
    const TsxCustomCol* focused = FocusedCol();
    const int col = focused ? ColIndexOf(focused) : -1;
    // Period columns lie between the title column 0 and the average column. Example: with FAvgCol
    // 13, columns 1 to 12 give their own period; any other focus gives today's period.
    if (col >= 1 && col <= FAvgCol - 1)
      return Columns()->PeriodIndex(col);
    return Columns()->PeriodIndex(Columns()->PeriodFactCol(TsxDateRoutines::Now()));
  } catch (const EsxException& E) {
    TsxReRaiseBracket::ReRaise(E, QStringLiteral("Get active period column error: ") + E.Message());
  }
}

void TsxMoneyAnalyticsGrid::CreateColumns()
{
  TsxCustomMoneyControlGrid::CreateColumns();
  // Added after the base columns in the order plan, fact, plan, fact; only the first index of each
  // pair is stored.
  FAvgCol = AddNewCol(&appAvgPlan);
  AddNewCol(&appAvgFact);
  FDeltaCol = AddNewCol(&appDeltaPlan);
  AddNewCol(&appDeltaFact);
}

void TsxMoneyAnalyticsGrid::RebuildColumns()
{
  TsxUpdateGuard update(*this);
  // Rebuild order: save settings, reset and create the columns, set them up, add the average and
  // change links, then restore the settings.
  const std::unique_ptr<TsxColConfig> saved = TsxColConfigFactory::SaveColConfigs(this);
  Columns()->Reset();
  CreateColumns();
  Columns()->SetupColumns();
  SetupAverageColumns();
  RestoreColConfigs(saved.get());
}

void TsxMoneyAnalyticsGrid::AfterEndUpdate()
{
  // Averages are marked stale before the base's step runs; afterwards the plan columns catch up
  // with ShowPlan.
  MarkAveragesStale();
  TsxCustomMoneyControlGrid::AfterEndUpdate();
  // The money-control grid shows or hides its plan columns inside an update bracket: the
  // added columns and the totals follow once it ends.
  if (FAvgCol > 0 && FAppliedShowPlan != ShowPlan() && !IsLoadingOrDestroying())
    ShowPlanChanged();
}

void TsxMoneyAnalyticsGrid::AfterEndLoading()
{
  TsxCustomMoneyControlGrid::AfterEndLoading();
  // Values loaded into the period cells make the averages stale.
  MarkAveragesStale();
}

// --- deleted entities ----------------------------------------------------------------------

void TsxMoneyAnalyticsGrid::EntityDeleted(const QUuid& AID)
{
  // The row goes later, from the message queue: the deletion is being announced to every
  // view of the entity right now, and this row's instance is among those being told.
  if (parentWidget())
    QCoreApplication::postEvent(this, new TsxEntityDeletedMessage(sxGUIDRoutines::GUIDToAnsiString(AID)));
}

void TsxMoneyAnalyticsGrid::WMEntityDeleted(const TsxEntityDeletedMessage& AMessage)
{
  // A notice that arrives while the grid goes finds no lists to look in.
  if (IsLoadingOrDestroying())
    return;
  // The row is looked up and deleted under the grid's items lock.
  TsxItemsLockGuard lock(*this);
  QUuid id;
  // A text that is not a GUID, or the null GUID, deletes nothing.
  if (!sxGUIDRoutines::TryAnsiTextToGUID(AMessage.GUIDText(), id) || id.isNull())
    return;
  // Only a row whose ID matches is deleted. No match is ignored.
  if (TsxCustomRow* row = RowByID(id))
    DeleteRow(RowIndexOf(row));
}

bool TsxMoneyAnalyticsGrid::event(QEvent* AEvent)
{
  // Entity-deleted messages are answered with 0 and consumed here; all other events go on to the
  // base after the show/hide check.
  if (const TsxMessageEvent* message = sxMessages::AsMessage(AEvent);
      message && message->Msg() == sxMoneyMessages::WM_SXENTITYDELETED) {
    if (const auto* deleted = dynamic_cast<const TsxEntityDeletedMessage*>(message)) {
      const_cast<TsxMessageEvent*>(message)->SetResult(0);
      WMEntityDeleted(*deleted);
      return true;
    }
  }
  // Averages are computed only while the grid itself is shown: showing or hiding it has
  // them computed again at the next read.
  if (AEvent->type() == QEvent::ShowToParent || AEvent->type() == QEvent::HideToParent)
    MarkAveragesStale();
  return TsxCustomMoneyControlGrid::event(AEvent);
}
