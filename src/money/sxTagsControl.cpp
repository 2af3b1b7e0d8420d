/*
 * Builds the tags grid. It has two header rows, a title column, and a year pair and an all-years
 * pair of count and date columns, alongside sum columns. Its rows are tag groups holding tag rows.
 * Each tag gets counter rows for incomes, expenses, transfers, investments and loans, plus a
 * caption row that is shown while none of them counts an operation. The column set installs count
 * and date handlers that read which operations a counter's sum node takes as summands, refreshing
 * that sum first. A counter's sum feeds its count and dates, and its all-years sum, by
 * registration. TsxTagsControlGrid keeps the group dictionary, the misc group, the sort order and
 * a title column narrowed to fit. TsxTagsControl adds the tag entity repository: it binds each
 * loaded tag row to an entity and deletes the entity with the tag row.
 */
#include "money/sxTagsControl.h"

#include "core/sxCachedCast.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxNotificatorClass.h"
#include "core/sxStringRoutines.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeNode.h"
#include "grid/sxVisualGrid.h"
#include "money/sxMoneyEntity.h"
#include "money/sxMoneyOperationRow.h"

#include <QScrollBar>
#include <algorithm>
#include <vector>

namespace {

using CFP = TsxCategoryRowConfigProperty;
using DVO = TsxDecimalValueDisplayOption;
using NCT = TsxNodeValueCalcType;
using NVT = TsxNodeValueType;
using VA = TsxValueAggregation;

// Each appointment pairs the code a column binds under with that column's header caption. The
// count, sum and date captions repeat between the year pair and the all-years pair.
const TsxAppointment appOpsCount{"OpsCount", QStringLiteral("Операций")};
const TsxAppointment appOpsTotals{"OpsTotals", QStringLiteral("На сумму")};
const TsxAppointment appOpsTotalsPlan{"OpsTotalsPlan", QStringLiteral("По плану сумма")};
const TsxAppointment appLastDate{"LastDate", QStringLiteral("Ближайшая")};
const TsxAppointment appAllYearsCount{"AllYearsCount", QStringLiteral("Операций")};
const TsxAppointment appAllYearsTotals{"AllYearsTotals", QStringLiteral("На сумму")};
const TsxAppointment appAllYearsLastDate{"AllYearsLastDate", QStringLiteral("Ближайшая")};

const QString TitlesCaption = QStringLiteral("Метки");
const QString AllYearsCaption = QStringLiteral("По всем годам");
const QString YearCaption = QStringLiteral("Использование метки в ");
const QString MiscGroupUndeletable = QStringLiteral("Группу меток \"Прочее\" удалить невозможно");
const QString EmptyTagName = QStringLiteral("Название метки не может быть пустым!");

constexpr TColor White = 0xFFFFFF;

QByteArray HeaderColCode()
{
  return QByteArrayLiteral("GridHeader:Col:0");
}

// The top-most row above ARow (ARow itself at the top).
TsxCustomRow* TopMost(TsxCustomRow* ARow)
{
  // Stops at the first row that has no parent. A null row answers null.
  while (ARow && ARow->GetParentRow())
    ARow = ARow->GetParentRow();
  return ARow;
}

bool IsTagRow(const TsxCustomRow* ARow)
{
  return sxIsTagsGridKind(sxMoneyRowKindOf(ARow));
}

// Every summand of the node with its kind.
template <typename TVisit>
void ForEachSummandOf(TsxCustomNode* ANode, TVisit AVisit)
{
  // A node that is not a tree node has no summands, so the visitor never runs.
  if (TsxTreeNode* node = ANode ? ANode->AsTreeNode() : nullptr)
    node->ForEachSummand([&](TsxTreeNode* ASummand, VA AKind) { AVisit(ASummand, AKind); });
}

// A node's number as the totals above it read it: its formula's result, worked out again
// only when it is stale (the node's own value runs its handler at every read).
double ReadAsSummand(TsxTreeNode* ANode)
{
  if (!ANode)
    return 0;
  if (TsxGridFormula* formula = ANode->FormulaOrNull())
    return formula->FormulaResult();
  return ANode->Value();
}

// The count and date handlers read which nodes a total sums, never the total's value. A total
// left stale that way passes no later change on (a formula that is stale already does not
// tell the formulas above it again), so the count above it would keep its old answer: the
// handler reads the total first, and the total's next change reaches it.
void Refresh(TsxCustomNode* ANode)
{
  ReadAsSummand(ANode ? ANode->AsTreeNode() : nullptr);
}

// A renamed tag or group renames its entity, except while its grid is cleared and outside a
// grid.
bool TitleGoesToEntity(const TsxCustomRow* ARow)
{
  auto* grid = dynamic_cast<TsxCustomGrid*>(ARow->OwnerGrid());
  return grid && !grid->GridState().Contains(TsxGridStates::gsCleaning);
}

} // namespace

// --- TsxTagsControlGridColumns -------------------------------------------------------------

TsxTagsControlGridColumns::TsxTagsControlGridColumns(TsxCustomGrid* AOwnerGrid)
  : TsxMoneyGridColumns(AOwnerGrid),
    FGrid(AOwnerGrid)
{
  // Each binding fills its field when a column takes that code. The two totals bindings also hand
  // the column to SetTotalFact or SetTotalPlan.
  BindColumnProperty(appOpsCount.Name, &FOpsCount);
  BindColumnProperty(appOpsTotals.Name, &FOpsTotals, [this](TsxVisualCol* ACol) { SetTotalFact(ACol); });
  BindColumnProperty(appOpsTotalsPlan.Name, &FOpsTotalsPlan, [this](TsxVisualCol* ACol) { SetTotalPlan(ACol); });
  BindColumnProperty(appLastDate.Name, &FLastDate);
  BindColumnProperty(appAllYearsCount.Name, &FAllYearsCount);
  BindColumnProperty(appAllYearsTotals.Name, &FAllYearsTotals);
  BindColumnProperty(appAllYearsLastDate.Name, &FAllYearsLastDate);
}

void TsxTagsControlGridColumns::Reset()
{
  TsxMoneyGridColumns::Reset();
  // After Reset every column pointer is null, which is why every use below checks it until the
  // columns bind again.
  FOpsCount = FOpsTotals = FOpsTotalsPlan = FLastDate = nullptr;
  FAllYearsCount = FAllYearsTotals = FAllYearsLastDate = nullptr;
}

TsxVisualCol* TsxTagsControlGridColumns::Col(int AIndex) const
{
  // Null for an index past the columns, or for a column that is not a visual column.
  return dynamic_cast<TsxVisualCol*>(GetColumn(AIndex));
}

TsxCustomNode* TsxTagsControlGridColumns::NodeOf(TsxCustomRow* ARow, TsxVisualCol* ACol) const
{
  return sxNodeIn(ARow, ACol);
}

int TsxTagsControlGridColumns::SummandCount(TsxCustomNode* ANode)
{
  // Summands of every aggregation kind count, vaNone included. An all-years sum that takes the
  // year's sum and 3 earlier operations counts 4.
  int count = 0;
  ForEachSummandOf(ANode, [&count](TsxTreeNode*, VA) { ++count; });
  return count;
}

void TsxTagsControlGridColumns::UpdateColAppointments()
{
  // The order assigns codes to column indexes 1 to 7. Index 0 is the title column.
  const TsxAppointment* layout[] = {&appOpsCount,      &appOpsTotals,      &appOpsTotalsPlan,   &appLastDate,
                                    &appAllYearsCount, &appAllYearsTotals, &appAllYearsLastDate};
  int index = 1;
  for (const TsxAppointment* appointment : layout) {
    if (TsxVisualCol* col = Col(index)) {
      col->SetAppointment(appointment);
      // A column that kept its code through a reset reports no change: bind it here.
      ColAppointmentChanged(col, QByteArray(), col->Appointment());
      // Row 1 is the second header row, where each column's caption goes. It exists only when
      // there are more than one row.
      if (FGrid && FGrid->RowCount() > 1)
        if (TsxCustomNode* node = FGrid->GetGridNode(index, 1))
          node->SetText(appointment->Title);
    }
    ++index;
  }
}

void TsxTagsControlGridColumns::UpdateColTitles()
{
  if (TsxVisualCol* titles = Col(0))
    titles->SetTitle(TitlesCaption);
  if (!FGrid || FGrid->RowCount() < 1)
    return;
  // Row 0 holds the pair captions. Each is written into the first column of its pair, which
  // SetupColumns made span two columns.
  if (TsxCustomNode* node = NodeOf(FGrid->GetRow(0), FAllYearsCount))
    node->SetText(AllYearsCaption);
  if (TsxCustomNode* node = NodeOf(FGrid->GetRow(0), FOpsCount)) {
    const TsxPeriodController* controller = PeriodController();
    // Without a period controller, all-years mode is off and the year is taken from the temporal
    // grid when the grid is one.
    const bool allYears = controller ? controller->AllYearsMode() : false;
    int year = controller ? controller->Year() : 0;
    if (!controller)
      if (auto* temporal = dynamic_cast<TsxTemporalGrid*>(FGrid))
        year = temporal->Year();
    // A year of 0 or less also gets the all-years caption. A positive year N gives YearCaption
    // followed by N.
    node->SetText(allYears || year <= 0 ? AllYearsCaption : YearCaption + QString::number(year));
  }
}

void TsxTagsControlGridColumns::HideInternalColumns()
{
  // Only the plan totals column counts as internal: it stays bound but is hidden here.
  if (FOpsTotalsPlan)
    FOpsTotalsPlan->SetVisible(false);
}

void TsxTagsControlGridColumns::HideAllYearsColumns()
{
  for (TsxVisualCol* col : {FAllYearsCount, FAllYearsTotals, FAllYearsLastDate})
    if (col)
      col->SetVisible(false);
}

void TsxTagsControlGridColumns::SetupColumns()
{
  TsxMoneyGridColumns::SetupColumns();
  // The plan totals column is left out, so it keeps the value type and options the base setup gave
  // it.
  for (TsxVisualCol* col : {FOpsCount, FOpsTotals, FAllYearsCount, FAllYearsTotals, FLastDate, FAllYearsLastDate}) {
    if (!col)
      continue;
    const bool date = col == FLastDate || col == FAllYearsLastDate;
    // A count is a whole number of operations: it shows no kopecks.
    const bool count = col == FOpsCount || col == FAllYearsCount;
    col->SetNodesValueType(date ? NVT::ndvDate : count ? NVT::ndvInteger : NVT::ndvNumeric);
    TsxDecimalValueDisplayOptions options = col->NodesValueDisplayOptions();
    // ndoHideZero shows an empty cell instead of 0, for example for a tag without operations or
    // for a date of 0.
    options.Include(DVO::ndoHideZero);
    col->SetNodesValueDisplayOptions(options);
  }
  // Only the counts and dates get column handlers here. The sum nodes get SumCountedOnce per
  // counter row in CreateCounters.
  if (FOpsCount)
    FOpsCount->SetOnGetNodeValue([this](TsxCustomNode* ANode, double& AValue) { CalcOpsCount(ANode, AValue); });
  if (FAllYearsCount) {
    FAllYearsCount->SetOnGetNodeValue(
      [this](TsxCustomNode* ANode, double& AValue) { CalcAllYearsCount(ANode, AValue); });
    FAllYearsCount->SetFixedIndentX(8);
  }
  if (FLastDate)
    FLastDate->SetOnGetNodeValue([this](TsxCustomNode* ANode, double& AValue) { CalcLastDate(ANode, AValue); });
  if (FAllYearsLastDate)
    FAllYearsLastDate->SetOnGetNodeValue(
      [this](TsxCustomNode* ANode, double& AValue) { CalcAllYearsLastDate(ANode, AValue); });
  // The captions of row 0: each spans its pair of columns.
  if (FGrid && FGrid->RowCount() > 0) {
    TsxCustomRow* header = FGrid->GetRow(0);
    for (TsxVisualCol* col : {FOpsCount, FAllYearsCount})
      if (TsxCustomNode* node = NodeOf(header, col))
        node->SetColSpan(2);
  }
  // Like PeriodChanged, setup ends with the all-years columns hidden and row 0's captions set for
  // the current period.
  HideAllYearsColumns();
  UpdateColTitles();
}

void TsxTagsControlGridColumns::SetDefaultConfig()
{
  // Widths are given unzoomed and converted through the zoom when the grid zooms. A grid that does
  // not zoom takes them as they are.
  auto* zoomable = dynamic_cast<TsxZoomableGrid*>(FGrid);
  const auto zoomed = [zoomable](int AValue) { return zoomable ? zoomable->ZoomValue(AValue) : AValue; };
  if (TsxVisualCol* titles = Col(0))
    titles->SetWidth(zoomed(TitleColWidth));
  // The plan totals column is left out and keeps whatever width it has.
  for (TsxVisualCol* col : {FOpsCount, FOpsTotals, FLastDate, FAllYearsCount, FAllYearsTotals, FAllYearsLastDate})
    if (col)
      col->SetWidth(zoomed(ValueColWidth));
}

void TsxTagsControlGridColumns::SumCountedOnce(TsxCustomNode* ANode, double& AValue)
{
  // A node that is not a tree node leaves AValue as the caller set it.
  TsxTreeNode* total = ANode ? ANode->AsTreeNode() : nullptr;
  if (!total)
    return;
  // A plan's summand holds the facts that hang under it while plans are shown, tagged or
  // not: a tag sums the facts that carry it, so a plan adds nothing and its tagged facts add
  // themselves, whether plans are shown or not.
  const auto counts = [](TsxTreeNode* ASummand, VA AKind) {
    // Only adding and subtracting summands carry an amount. vaNone registrations are skipped.
    if (AKind != VA::vaAdd && AKind != VA::vaSubstract)
      return false;
    // A summand whose row is no operation always counts. An example is the year's sum inside an
    // all-years sum, whose row is the counter row.
    const auto* operation = dynamic_cast<const TsxMoneyOperationRow*>(ASummand->Row());
    return !operation || !operation->IsPlan();
  };
  // One walk sums; it also notes the summands that sum rows of their own (a cheque and the
  // items under it), mostly none.
  double sum = 0;
  std::vector<TsxTreeNode*> holders;
  total->ForEachSummand([&](TsxTreeNode* ASummand, VA AKind) {
    if (!counts(ASummand, AKind))
      return;
    const double value = ReadAsSummand(ASummand);
    sum = AKind == VA::vaAdd ? sum + value : sum - value;
    if (TsxCustomRow* row = ASummand->Row(); row && row->HasChildRows())
      holders.push_back(ASummand);
  });
  // Example: a cheque of 100 whose items of 60 and 40 are all summands of the sum. The first walk
  // gives 200, the second takes 60 and 40 back out, and 100 is left.
  if (!holders.empty()) {
    // A summand under one of them is in that one's sum already: it is taken back out.
    std::sort(holders.begin(), holders.end());
    total->ForEachSummand([&](TsxTreeNode* ASummand, VA AKind) {
      if (!counts(ASummand, AKind))
        return;
      TsxCustomNode* parent = ASummand->ParentNode();
      TsxTreeNode* above = parent ? parent->AsTreeNode() : nullptr;
      // Only a summand's direct parent node is looked up among the holders.
      if (!above || !std::binary_search(holders.begin(), holders.end(), above))
        return;
      const double value = ReadAsSummand(ASummand);
      // This undoes the first walk: an added summand is subtracted, and a subtracted one is added
      // back.
      sum = AKind == VA::vaAdd ? sum - value : sum + value;
    });
  }
  AValue = sum;
}

void TsxTagsControlGridColumns::CalcOpsCount(TsxCustomNode* ANode, double& AValue) const
{
  // A row whose sum takes summands counts them (the operations at a counter row); the
  // rows above sum their children's counts.
  TsxCustomNode* totals = NodeOf(ANode ? ANode->Row() : nullptr, FOpsTotals);
  Refresh(totals);
  int count = 0;
  // With no adding or subtracting summand, any stays false and AValue keeps its incoming value.
  // That is how the structural sum of the rows above, such as a tag summing its counters' counts,
  // survives.
  bool any = false;
  ForEachSummandOf(totals, [&](TsxTreeNode*, VA AKind) {
    if (AKind == VA::vaAdd || AKind == VA::vaSubstract) {
      ++count;
      any = true;
    }
  });
  if (any)
    AValue = count;
}

void TsxTagsControlGridColumns::CalcAllYearsCount(TsxCustomNode* ANode, double& AValue) const
{
  TsxCustomRow* row = ANode ? ANode->Row() : nullptr;
  // Without a row, AValue is left as it was.
  if (!row)
    return;
  TsxCustomNode* totals = NodeOf(row, FOpsTotals);
  TsxCustomNode* allYears = NodeOf(row, FAllYearsTotals);
  Refresh(totals);
  Refresh(allYears);
  // A wired row's all-years sum takes its year's sum as one of its summands, which is no
  // operation. A row without that wiring (the "Метки не заданы" placeholder of a group) takes
  // nothing off: it would count -1 into its group by structure.
  bool takesTheYear = false;
  ForEachSummandOf(allYears, [&](TsxTreeNode* ASummand, VA) {
    takesTheYear = takesTheYear || (totals && ASummand == totals->AsTreeNode());
  });
  // Unlike CalcOpsCount, AValue is always written. Example: 2 operations this year and 3 earlier,
  // in an all-years sum that also takes the year's sum, give 2 + 4 - 1 = 5.
  AValue = SummandCount(totals) + SummandCount(allYears) - (takesTheYear ? 1 : 0);
}

void TsxTagsControlGridColumns::CalcLastDate(TsxCustomNode* ANode, double& AValue) const
{
  TsxCustomRow* row = ANode ? ANode->Row() : nullptr;
  if (!row)
    return;
  // 0 is the floor. With no dated child or operation the result is 0, which ndoHideZero shows as
  // an empty cell.
  TDateTime latest = 0;
  // A row with children, such as a tag or a group, takes the latest date among its children. A row
  // without children, such as a counter, takes the latest operation date among its sum's summands.
  if (row->HasChildRows()) {
    // The latest date among the tag rows (and their counters) summed into this row.
    for (int i = 0; i < row->ChildRowsCount(); ++i) {
      auto* child = dynamic_cast<TsxTreeRow*>(row)->ChildRow(i);
      // A child counts only when its top-most ancestor is a tags-grid kind row. A row listed as
      // its own child is skipped.
      if (!child || child == row || !IsTagRow(TopMost(child)))
        continue;
      // Text-typed nodes, like those of the no-operations caption row, hold no date.
      if (TsxCustomNode* node = NodeOf(child, FLastDate); node && node->ValueType() != NVT::ndvText)
        latest = std::max(latest, node->Value());
    }
  } else {
    Refresh(NodeOf(row, FOpsTotals));
    ForEachSummandOf(NodeOf(row, FOpsTotals), [&latest](TsxTreeNode* ASummand, VA) {
      // Every summand kind counts here, plan operations included, unlike SumCountedOnce. Summands
      // whose row is no operation add no date.
      if (auto* operation = dynamic_cast<TsxMoneyOperationRow*>(ASummand->Row()))
        latest = std::max(latest, operation->OperationDate());
    });
  }
  AValue = latest;
}

void TsxTagsControlGridColumns::CalcAllYearsLastDate(TsxCustomNode* ANode, double& AValue) const
{
  TsxCustomRow* row = ANode ? ANode->Row() : nullptr;
  if (!row)
    return;
  TsxCustomNode* own = NodeOf(row, FLastDate);
  // The row's year date is the starting point, so the all-years date is never earlier than the
  // year's.
  TDateTime latest = own && own->ValueType() != NVT::ndvText ? own->Value() : 0;
  if (row->HasChildRows()) {
    for (int i = 0; i < row->ChildRowsCount(); ++i) {
      auto* child = dynamic_cast<TsxTreeRow*>(row)->ChildRow(i);
      if (!child || !IsTagRow(TopMost(child)))
        continue;
      if (TsxCustomNode* node = NodeOf(child, FAllYearsLastDate); node && node->ValueType() != NVT::ndvText)
        latest = std::max(latest, node->Value());
    }
  } else {
    // The year's sum is a summand of the all-years sum, but its row is the counter, not an
    // operation. The year's date therefore enters only through the starting value above.
    Refresh(NodeOf(row, FAllYearsTotals));
    ForEachSummandOf(NodeOf(row, FAllYearsTotals), [&latest](TsxTreeNode* ASummand, VA) {
      if (auto* operation = dynamic_cast<TsxMoneyOperationRow*>(ASummand->Row()))
        latest = std::max(latest, operation->OperationDate());
    });
  }
  AValue = latest;
}

// --- TsxTagsControlCategoryValues ----------------------------------------------------------

TsxTagsControlCategoryValues::TsxTagsControlCategoryValues(int ARowIndex, IsxVisualGrid* AGrid)
  : TsxMoneyCategoryValues(ARowIndex, AGrid),
    FColumns(AGrid ? dynamic_cast<IsxTagsControlGridColumns*>(AGrid->GetColumns()) : nullptr)
{}

// Each accessor answers null when the grid's columns are not a tags column set. Otherwise NodeIn
// finds this row's node in that column.
TsxCustomNode* TsxTagsControlCategoryValues::OpsCount() const
{
  return FColumns ? NodeIn(FColumns->OpsCount()) : nullptr;
}

TsxCustomNode* TsxTagsControlCategoryValues::OpsTotals() const
{
  return FColumns ? NodeIn(FColumns->OpsTotals()) : nullptr;
}

TsxCustomNode* TsxTagsControlCategoryValues::LastDate() const
{
  return FColumns ? NodeIn(FColumns->LastDate()) : nullptr;
}

TsxCustomNode* TsxTagsControlCategoryValues::AllYearsCount() const
{
  return FColumns ? NodeIn(FColumns->AllYearsCount()) : nullptr;
}

TsxCustomNode* TsxTagsControlCategoryValues::AllYearsLastDate() const
{
  return FColumns ? NodeIn(FColumns->AllYearsLastDate()) : nullptr;
}

TsxCustomNode* TsxTagsControlCategoryValues::AllYearsTotals() const
{
  return FColumns ? NodeIn(FColumns->AllYearsTotals()) : nullptr;
}

TsxCustomNode* TsxTagsControlCategoryValues::AllYearsTotalsPlan() const
{
  return FColumns ? NodeIn(FColumns->AllYearsTotalsPlan()) : nullptr;
}

// --- TsxTagCounterRow ----------------------------------------------------------------------

int TsxTagCounterRow::Counter() const
{
  // Answers -1 outside a grid whose columns are a tags column set.
  auto* columns = OwnerGrid() ? dynamic_cast<IsxTagsControlGridColumns*>(OwnerGrid()->GetColumns()) : nullptr;
  if (!columns)
    return -1;
  // The -1 removes the year's sum that the all-years sum takes as a summand. With 2 operations
  // this year and 3 before, the result is 2 + 4 - 1 = 5. A wired counter without operations gives
  // 0 + 1 - 1 = 0.
  return TsxTagsControlGridColumns::SummandCount(sxNodeIn(this, columns->OpsTotals())) +
         TsxTagsControlGridColumns::SummandCount(sxNodeIn(this, columns->AllYearsTotals())) - 1;
}

// --- TsxTagsControlCategoryRow -------------------------------------------------------------

void TsxTagsControlCategoryRow::InitDefaults()
{
  TsxEntityCategoryRow::InitDefaults();
  SetColor(White);
  // The tag type stays unknown until a group becomes the row's parent; RowParentChanged then
  // copies the group's type.
  FTagType = TsxTagSemanticGroup::tgUnknown;
  SetOperationsType(TsxMoneyOperationType::mtpUnknown);
  FComment.clear();
}

void TsxTagsControlCategoryRow::InitConfigurableProperties()
{
  TsxEntityCategoryRow::InitConfigurableProperties();
  // Through the user config, a tag can also be renamed, hidden, described and moved to another
  // group.
  SetConfigurableProperties(ConfigurableProperties() + TsxCategoryRowConfigProperties{CFP::cfpTitle, CFP::cfpHidden,
                                                                                      CFP::cfpDescr, CFP::cfpParent});
}

bool TsxTagsControlCategoryRow::HasOps() const
{
  // Header rows are of this class too, but they hold no counters.
  if (IsHeader())
    return false;
  // A wired counter without operations reads 0, so only a positive count is an operation.
  for (TsxTagCounterRow* counter : {FIncomes, FExpenses, FTransfers, FInvestments, FLoans})
    if (counter && counter->Counter() > 0)
      return true;
  return false;
}

void TsxTagsControlCategoryRow::ShowCounters()
{
  bool any = false;
  // Each counter is shown exactly when it counts at least one operation.
  for (TsxTagCounterRow* counter : {FIncomes, FExpenses, FLoans, FTransfers, FInvestments})
    if (counter) {
      const bool counts = counter->Counter() > 0;
      any = any || counts;
      if (counter->Visible() != counts)
        counter->SetVisible(counts);
    }
  // The no-operations row is visible exactly when no counter is.
  if (FNoOps && FNoOps->Visible() == any)
    FNoOps->SetVisible(!any);
}

std::unique_ptr<IsxTagsControlCategoryValues> TsxTagsControlCategoryRow::Values() const
{
  // A new object is made on each call, and it resolves nodes through the grid's column set as it
  // is at that moment.
  return std::make_unique<TsxTagsControlCategoryValues>(GetIndex(), OwnerGrid());
}

TsxTagCounterRow* TsxTagsControlCategoryRow::AddCounter(const QByteArray& ACode, const QString& ATitle,
                                                        int AInternalIndex, TColor AColor, bool AVisible)
{
  // Outside a TsxCustomGrid no counter is made, and the caller's field stays null.
  auto* grid = dynamic_cast<TsxCustomGrid*>(OwnerGrid());
  if (!grid)
    return nullptr;
  const TsxAppointment appointment{ACode, ATitle};
  // The counter row becomes a child of this tag, under an appointment built from ACode and ATitle.
  auto* row = dynamic_cast<TsxTagCounterRow*>(
    grid->GetRow(grid->AddNewCustomRow(&sxNewRow<TsxTagCounterRow>, &appointment, this)));
  if (!row)
    return nullptr;
  // The sorter orders first by internal index, so the counters keep the order 1 to 5 and the
  // no-operations row, with 10, comes after them.
  row->SetInternalIndex(AInternalIndex);
  row->SetColor(AColor);
  row->SetVisible(AVisible);
  return row;
}

void TsxTagsControlCategoryRow::CreateCounters()
{
  // Only the no-operations row starts visible. ShowCounters swaps visibility once counts are
  // known.
  FNoOps = AddCounter("NoOps", QStringLiteral("Нет операций с меткой"), 10, 0xD9FFFF, true);
  // The codes name the kinds for the program; the titles are what the page shows under a tag.
  FIncomes = AddCounter("Incomes", QStringLiteral("Доходы"), 1, 0x9CFFFF, false);
  FExpenses = AddCounter("Expenses", QStringLiteral("Расходы"), 2, 0xFFFFCE, false);
  FTransfers = AddCounter("Transfers", QStringLiteral("Переводы"), 3, 0x00CFFF, false);
  FInvestments = AddCounter("Investments", QStringLiteral("Инвестиции"), 4, 0x00CFFF, false);
  FLoans = AddCounter("Credits", QStringLiteral("Кредиты"), 5, 0xBCBCBC, false);
  auto* columns = OwnerGrid() ? dynamic_cast<IsxTagsControlGridColumns*>(OwnerGrid()->GetColumns()) : nullptr;
  if (FNoOps) {
    FNoOps->SetReadonly(true);
    FNoOps->SetNodesValueType(NVT::ndvText);
    // A caption: its nodes sum nothing and count nothing (a count of no operations would
    // read -1 and take one off the tag's count by structure).
    for (int c = 0; c < FNoOps->NodesCount(); ++c)
      if (TsxCustomNode* node = FNoOps->GetNode(c)) {
        node->SetCalcType(NCT::ndcNoSubValues);
        // Switching off the column handler keeps the count and date handlers away from these
        // nodes, so they keep their caption text.
        node->FollowColumnValueHandler(false);
      }
    // The caption spans the first three columns, and the all-years count cell spans its pair.
    if (TsxCustomNode* title = FNoOps->GetNode(0))
      title->SetColSpan(3);
    if (columns && columns->AllYearsCount())
      if (TsxCustomNode* node = FNoOps->GetNode(columns->AllYearsCount()->GetIndex()))
        node->SetColSpan(2);
  }
  if (!columns)
    return;
  // Each kind's sum feeds the tag's sum (by structure) and its own count and dates; its
  // all-years sum takes the year's sum.
  for (TsxTagCounterRow* counter : {FLoans, FInvestments, FTransfers, FExpenses, FIncomes}) {
    if (!counter)
      continue;
    TsxCustomNode* opsTotals = sxNodeIn(counter, columns->OpsTotals());
    TsxCustomNode* opsCount = sxNodeIn(counter, columns->OpsCount());
    TsxCustomNode* lastDate = sxNodeIn(counter, columns->LastDate());
    TsxCustomNode* allTotals = sxNodeIn(counter, columns->AllYearsTotals());
    TsxCustomNode* allCount = sxNodeIn(counter, columns->AllYearsCount());
    TsxCustomNode* allDate = sxNodeIn(counter, columns->AllYearsLastDate());
    for (TsxCustomNode* total : {opsTotals, allTotals})
      if (total)
        total->SetOnGetValue(&TsxTagsControlGridColumns::SumCountedOnce);
    if (opsTotals) {
      opsTotals->SetCalcType(NCT::ndcCustomSummary);
      if (lastDate)
        lastDate->SetCalcType(NCT::ndcCustomSummary);
      if (opsCount)
        opsCount->SetCalcType(NCT::ndcCustomSummary);
      // vaNone registrations add no amount. They tie the year's count and date to the year's sum,
      // so a change there makes them stale and their handlers run again.
      opsTotals->RegisterAtSummaryNode(lastDate, VA::vaNone, false);
      opsTotals->RegisterAtSummaryNode(opsCount, VA::vaNone, false);
      if (allTotals) {
        allTotals->SetCalcType(NCT::ndcCustomSummary);
        // With vaAdd the all-years sum includes the year's sum, which is why the counts take one
        // off.
        opsTotals->RegisterAtSummaryNode(allTotals, VA::vaAdd, false);
      }
    }
    if (allTotals) {
      if (allDate)
        allDate->SetCalcType(NCT::ndcCustomSummary);
      if (allCount)
        allCount->SetCalcType(NCT::ndcCustomSummary);
      allTotals->RegisterAtSummaryNode(allDate, VA::vaNone, false);
      allTotals->RegisterAtSummaryNode(allCount, VA::vaNone, false);
    }
  }
  // The tag's counts and sums add up its kinds by structure; its dates come from their
  // handlers, which the kinds' dates make stale.
  for (TsxVisualCol* col : {columns->LastDate(), columns->AllYearsLastDate()}) {
    TsxCustomNode* node = sxNodeIn(this, col);
    if (!node)
      continue;
    node->SetCalcType(NCT::ndcCustomSummary);
    // These nodes take their value from the column's date handler instead of from a sum.
    node->FollowColumnValueHandler(true);
    for (TsxTagCounterRow* counter : {FLoans, FInvestments, FTransfers, FExpenses, FIncomes})
      if (TsxCustomNode* date = sxNodeIn(counter, col))
        date->RegisterAtSummaryNode(node, VA::vaNone, false);
  }
}

void TsxTagsControlCategoryRow::Loaded()
{
  // A non-null FNoOps means CreateCounters has run already, so counters are made once and exist
  // before the base Loaded runs.
  if (!IsHeader() && !FNoOps)
    CreateCounters();
  TsxEntityCategoryRow::Loaded();
  // This covers a tag loaded after its group. LinkTagDates links only once the group's date nodes
  // have been made custom summaries by the group's Loaded.
  if (auto* group = dynamic_cast<TsxTagGroup*>(GetParentRow()))
    group->LinkTagDates(this, true);
}

void TsxTagsControlCategoryRow::InstancePropertiesChanged(const void* ASender)
{
  // The row ignores its own notices and reacts only while it is bound to an entity.
  if (SentByThisRow(ASender) || !EntityInstance())
    return;
  // The user config is written to the row first. The entity's title then overrides both the
  // user-defined title and the shown title.
  if (HasUserConfig())
    UserConfig()->SetToGridRow();
  if (const std::shared_ptr<IsxEntity> entity = GetEntity()) {
    SetUserDefinedTitle(entity->GetTitle());
    SetTitle(entity->GetTitle());
  }
  SetChanged();
}

void TsxTagsControlCategoryRow::TitleChanged()
{
  TsxEntityCategoryRow::TitleChanged();
  if (TitleGoesToEntity(this))
    ShareTitleChange();
}

void TsxTagsControlCategoryRow::UserConfigChanged(TsxCategoryRowConfig* ASender,
                                                  TsxCategoryRowConfigProperty AChangedProperty)
{
  TsxEntityCategoryRow::UserConfigChanged(ASender, AChangedProperty);
  // Every config change, whatever the property, is shared with the entity.
  ShareEntityChange();
}

// --- TsxTagGroup ---------------------------------------------------------------------------

void TsxTagGroup::InitConfigurableProperties()
{
  TsxEntityCategoryRow::InitConfigurableProperties();
  // A group can only be renamed and described: it cannot be hidden or moved.
  SetConfigurableProperties(ConfigurableProperties() + TsxCategoryRowConfigProperties{CFP::cfpTitle, CFP::cfpDescr});
}

void TsxTagGroup::SetGroupType(TsxTagSemanticGroup AValue)
{
  if (AValue == FGroupType)
    return;
  FGroupType = AValue;
  // The group type is one of the sorter's keys, so the row's position is marked stale.
  SetPositionInvalidated();
}

int TsxTagGroup::TagCount() const
{
  // The no-tags row is a child too, and it is not counted.
  int count = 0;
  for (int i = 0; i < ChildRowsCount(); ++i)
    if (TsxTreeRow* child = ChildRow(i); child && child != FNoTagsRow)
      ++count;
  return count;
}

void TsxTagGroup::EndCreating()
{
  TsxEntityCategoryRow::EndCreating();
  auto* grid = dynamic_cast<TsxCustomGrid*>(OwnerGrid());
  // Runs once per group. A row outside a grid, or one that already has its no-tags row, stops
  // here.
  if (!grid || FNoTagsRow)
    return;
  const TsxAppointment appointment{"Dummy", QStringLiteral("Метки не заданы")};
  FNoTagsRow = dynamic_cast<TsxMoneyCategoryRow*>(
    grid->GetRow(grid->AddNewCustomRow(&sxNewRow<TsxMoneyCategoryRow>, &appointment, this)));
  if (!FNoTagsRow)
    return;
  FNoTagsRow->SetInternalIndex(1);
  if (TsxCustomNode* title = FNoTagsRow->GetNode(0))
    title->SetColSpan(3);
  // Sets the row's visibility at once: while it is the only child, it shows.
  ChildInserted();
}

void TsxTagGroup::ChildInserted()
{
  // Runs after a child has joined. The no-tags row is itself a child, so fewer than 2 children
  // means there is no tag.
  if (FNoTagsRow)
    FNoTagsRow->SetVisible(ChildRowsCount() < 2);
}

void TsxTagGroup::ChildLeaving()
{
  // Runs before the child leaves, so the leaving tag still counts. Fewer than 3 children means the
  // no-tags row plus, at most, the tag that is leaving.
  if (FNoTagsRow)
    FNoTagsRow->SetVisible(ChildRowsCount() < 3);
}

void TsxTagGroup::Loaded()
{
  TsxEntityCategoryRow::Loaded();
  // A group counts and sums its tags; a date is no sum: the group's date cells show the latest
  // of its tags' dates, worked out by the columns' date handlers, which read them.
  auto* columns = OwnerGrid() ? dynamic_cast<IsxTagsControlGridColumns*>(OwnerGrid()->GetColumns()) : nullptr;
  if (!columns)
    return;
  for (TsxVisualCol* col : {columns->LastDate(), columns->AllYearsLastDate()})
    if (TsxCustomNode* node = sxNodeIn(this, col)) {
      node->SetCalcType(NCT::ndcCustomSummary);
      node->FollowColumnValueHandler(true);
    }
  // Every current child is linked. LinkTagDates passes over rows that are not tags, such as the
  // no-tags row.
  for (int i = 0; i < ChildRowsCount(); ++i)
    LinkTagDates(ChildRow(i), true);
}

void TsxTagGroup::LinkTagDates(TsxCustomRow* ATag, bool ALink)
{
  auto* columns = OwnerGrid() ? dynamic_cast<IsxTagsControlGridColumns*>(OwnerGrid()->GetColumns()) : nullptr;
  // Only tag rows are linked, and only into date nodes that are custom summaries, so calling this
  // before the group's Loaded does nothing.
  if (!columns || !dynamic_cast<TsxTagsControlCategoryRow*>(ATag))
    return;
  for (TsxVisualCol* col : {columns->LastDate(), columns->AllYearsLastDate()}) {
    TsxCustomNode* date = sxNodeIn(ATag, col);
    TsxCustomNode* own = sxNodeIn(this, col);
    if (!date || !own || own->CalcType() != NCT::ndcCustomSummary)
      continue;
    // With vaNone the tag's date adds nothing. It only makes the group's date stale, and the date
    // handler then reads the latest value.
    if (ALink)
      date->RegisterAtSummaryNode(own, VA::vaNone, false);
    else
      date->UnRegisterFromSummaryNode(own, false);
  }
}

bool TsxTagGroup::TakesGroupSummandsAt(const TsxCustomNode* ASummary) const
{
  auto* columns = OwnerGrid() ? dynamic_cast<IsxTagsControlGridColumns*>(OwnerGrid()->GetColumns()) : nullptr;
  // Outside a tags column set, or for no node, the group takes its summands as usual.
  if (!columns || !ASummary)
    return true;
  const TsxCustomCol* col = ASummary->Col();
  // At the two date columns the group's value comes from the date handler, not from its children's
  // sums.
  return col != columns->LastDate() && col != columns->AllYearsLastDate();
}

void TsxTagGroup::InstancePropertiesChanged(const void* ASender)
{
  // Unlike a tag, a group takes only the title from its entity. It pushes no user config and marks
  // nothing changed.
  if (SentByThisRow(ASender) || !EntityInstance())
    return;
  if (const std::shared_ptr<IsxEntity> entity = GetEntity())
    SetTitle(entity->GetTitle());
}

void TsxTagGroup::TitleChanged()
{
  TsxEntityCategoryRow::TitleChanged();
  if (TitleGoesToEntity(this))
    ShareTitleChange();
}

void TsxTagGroup::UserConfigChanged(TsxCategoryRowConfig* ASender, TsxCategoryRowConfigProperty AChangedProperty)
{
  TsxEntityCategoryRow::UserConfigChanged(ASender, AChangedProperty);
  ShareEntityChange();
}

// --- TsxTagsControlCategorySorter ----------------------------------------------------------

int TsxTagsControlCategorySorter::Compare(const TsxObject* AObj1, const TsxObject* AObj2) const
{
  if (AObj1 == AObj2)
    return 0;
  auto* a = const_cast<TsxCategoryRow*>(dynamic_cast<const TsxCategoryRow*>(AObj1));
  auto* b = const_cast<TsxCategoryRow*>(dynamic_cast<const TsxCategoryRow*>(AObj2));
  // Objects that are not category rows sort after category rows, and two such objects tie.
  if (!a || !b)
    return (a ? 0 : 1) - (b ? 0 : 1);
  // The internal index is compared first: a row with index 2 sorts before one with 5.
  if (a->InternalIndex() != b->InternalIndex())
    return a->InternalIndex() < b->InternalIndex() ? -1 : 1;
  const auto* groupA = dynamic_cast<const TsxTagGroup*>(a);
  const auto* groupB = dynamic_cast<const TsxTagGroup*>(b);
  // A group of unknown type sorts after any row with the same internal index.
  if (groupA && groupA->GroupType() == TsxTagSemanticGroup::tgUnknown)
    return 1;
  if (groupB && groupB->GroupType() == TsxTagSemanticGroup::tgUnknown)
    return -1;
  // Next come the user-defined title, the stored title and the ID text, each compared
  // case-sensitively. The ID text settles the ties that are left.
  if (const int byUser = sxStringRoutines::CompareTextCaseSensitive(a->UserDefinedTitle(), b->UserDefinedTitle()))
    return byUser;
  if (const int byTitle = sxStringRoutines::CompareTextCaseSensitive(a->StoredTitle(), b->StoredTitle()))
    return byTitle;
  return sxStringRoutines::CompareTextCaseSensitive(a->IDtext(), b->IDtext());
}

// --- TsxTagsControlGrid --------------------------------------------------------------------

TsxTagsControlGrid::TsxTagsControlGrid(QWidget* AParent) : TsxTemporalGrid(AParent) {}

TsxTagsControlGrid::~TsxTagsControlGrid() = default;

void TsxTagsControlGrid::init()
{
  TsxTemporalGrid::init();
  // The column set binds to this grid, and groups and tags are ordered by
  // TsxTagsControlCategorySorter.
  FColumns = std::make_unique<TsxTagsControlGridColumns>(this);
  SetCategorySorterClass(&sxNewSorter<TsxTagsControlCategorySorter>);
}

int TsxTagsControlGrid::FittedTitleWidth(int ATitle, int AOthers, int ARoom, int ANeeded)
{
  if (TableFits(ATitle, AOthers, ARoom))
    return ATitle;
  // When the table does not fit, the title shrinks to the room left by the other columns, but
  // never below what the names need and never above its width. Example: title 300, others 500,
  // room 700 and needed 150 give min(300, max(150, 200)) = 200.
  return std::min(ATitle, std::max(ANeeded, ARoom - AOthers));
}

void TsxTagsControlGrid::GridResized()
{
  TsxTemporalGrid::GridResized();
  FitTitleColumn();
}

void TsxTagsControlGrid::ZoomChanged(QObject* ASender)
{
  TsxTemporalGrid::ZoomChanged(ASender);
  FitTitleColumn();
}

void TsxTagsControlGrid::resizeEvent(QResizeEvent* AEvent)
{
  TsxTemporalGrid::resizeEvent(AEvent);
  FitTitleColumn();
}

void TsxTagsControlGrid::FitTitleColumn()
{
  auto* titles = ColCount() > 0 ? dynamic_cast<TsxVisualCol*>(GetCol(0)) : nullptr;
  // Nothing happens while the grid is non-interactive, not visible, cleared, or of no width.
  if (!titles || IsNonInteractive() || !OwnVisible() || IsCleared() || GetGridWidth() <= 0)
    return;
  // A width set since the column was narrowed (the user's drag, defaults, a configuration read)
  // is the one to come back to from now on.
  if (FTitleWidthNarrowed != 0 && titles->Width() != FTitleWidthNarrowed)
    FTitleWidthBefore = FTitleWidthNarrowed = 0;
  // before is the width the column is narrowed from and restored to.
  const int before = FTitleWidthBefore != 0 ? FTitleWidthBefore : titles->Width();
  // The room left of a vertical scroll bar that stands over the grid.
  int room = width();
  if (const QScrollBar* bar = GetVertScroller(); bar && bar->isVisible() && bar->parentWidget() == this)
    room -= bar->width();
  const int title = GetRenderSize(before);
  // others is the grid width minus the title column's current rendered width.
  const int others = GetGridWidth() - GetRenderSize(titles->Width());
  const int fitted =
    TableFits(title, others, room) ? title : FittedTitleWidth(title, others, room, NeededTitleWidth(titles));
  // Only a fit narrower than the rendered width before is remembered. Otherwise both memories are
  // cleared and the column goes back to before.
  if (fitted < title) {
    FTitleWidthBefore = before;
    // The narrowed width is stored unzoomed and is at least 1, because 0 stands for "not
    // narrowed".
    FTitleWidthNarrowed = std::max(1, UnZoomValue(fitted));
  } else {
    FTitleWidthBefore = FTitleWidthNarrowed = 0;
  }
  const int shown = FTitleWidthNarrowed != 0 ? FTitleWidthNarrowed : before;
  if (titles->Width() != shown)
    titles->SetWidth(shown);
}

int TsxTagsControlGrid::NeededTitleWidth(TsxVisualCol* ATitles)
{
  // The result is cached per set of row layout inputs. It is recomputed only when the inputs
  // differ or FNeeded is negative, which BeforeClearGrid sets.
  const TsxRowLayoutInputs rows = RowLayoutInputs();
  if (FNeeded >= 0 && rows == FNeededFor)
    return FNeeded;
  int needed = 0;
  for (int r = 0; r < RowCount(); ++r)
    if (TsxCustomRow* row = GetRow(r); row && !row->IsHidden())
      if (TsxCustomNode* node = row->GetNode(ATitles->GetIndex()); node && node->ColSpan() == 0)
        needed = std::max(needed, GetRenderSize(WidthToShow(ATitles, row, node->Text())));
  FNeededFor = rows;
  FNeeded = needed;
  return needed;
}

int TsxTagsControlGrid::WidthToKeep(const TsxCustomCol* AColumn) const
{
  // While the title column shows its narrowed width, the width it was narrowed from is the one
  // reported to keep.
  if (AColumn && ColCount() > 0 && AColumn == GetCol(0) && FTitleWidthNarrowed != 0 &&
      AColumn->Width() == FTitleWidthNarrowed)
    return FTitleWidthBefore;
  return AColumn ? AColumn->Width() : 0;
}

QByteArray TsxTagsControlGrid::TagCode(const QUuid& AID)
{
  // Tag and group appointments are "Tags:" followed by the braced GUID text.
  return QByteArrayLiteral("Tags:") + sxGUIDRoutines::GUIDToAnsiString(AID);
}

void TsxTagsControlGrid::SetDefaultStruct()
{
  // The misc group, the group dictionary and the entities are dropped before the base rebuilds, so
  // none of them points to rows that are about to go.
  FMiscTags = nullptr;
  FTagGroupRepository.clear();
  ClearEntities();
  TsxTemporalGrid::SetDefaultStruct();
  {
    // Under gsCleaning, the title changes this causes do not reach the entities (see
    // TitleGoesToEntity).
    const TsxGridStateGuard cleaning(*this, TsxGridStates::gsCleaning);
    FColumns->Reset();
    // Setting 0 rows and then 2 discards every row before the two header rows are made.
    SetRowCount(0);
    SetRowCount(2);
    SetColCount(TsxTagsControlGridColumns::ColumnCount);
  }
  for (int r = 0; r < 2; ++r)
    if (TsxCustomRow* header = GetRow(r)) {
      header->SetIsHeader(true);
      header->SetColor(HeaderColor);
      header->SetNodesValueType(NVT::ndvText);
      header->SetFixedPosition(TsxNodeContainerFixedPos::nfpFirst);
    }
  if (TsxCustomCol* titles = GetCol(0)) {
    titles->SetIsHeader(true);
    titles->SetColor(HeaderColor);
    titles->SetNodesValueType(NVT::ndvText);
    titles->BorderWidths().Left = 1;
    titles->SetAppointment(HeaderColCode());
  }
  if (TsxCustomRow* header = GetRow(0))
    header->SetAppointment(QByteArrayLiteral("GridHeader:Row:0"));
  // Columns are set up only after the header rows exist, because SetupColumns sets spans on row
  // 0's nodes.
  FColumns->SetupColumns();
  for (int r = 0; r < 2; ++r)
    if (TsxCustomNode* node = GetGridNode(0, r))
      node->SetButtons(TsxVisualNodeButtons());
  if (TsxCustomNode* node = GetGridNode(0, 0))
    node->SetRowSpan(1);
  // Row 0, which holds the pair captions, is made invisible together with its first two nodes.
  if (TsxCustomRow* header = GetRow(0)) {
    header->SetVisible(false);
    for (int c = 0; c < 2; ++c)
      if (TsxCustomNode* node = header->GetNode(c))
        node->SetVisible(false);
  }
}

void TsxTagsControlGrid::SetDefaultConfig()
{
  TsxUpdateGuard update(*this);
  // The columns are reset before the grid is cleared and reconfigured. Each row that is left then
  // runs Loaded again, from the last one up, which rebuilds counters and date links.
  FColumns->Reset();
  ClearGrid();
  FColumns->SetDefaultConfig();
  for (int r = RowCount() - 1; r >= 0; --r)
    if (TsxCustomRow* row = GetRow(r))
      row->Loaded();
}

void TsxTagsControlGrid::PeriodChanged(QObject* Sender)
{
  TsxTemporalGrid::PeriodChanged(Sender);
  // The year's caption changes with the period, and the all-years columns are hidden again.
  FColumns->UpdateColTitles();
  FColumns->HideAllYearsColumns();
}

TsxTagGroup* TsxTagsControlGrid::CreateTagGroup(const QString& AName, const QString& ADescr, TsxTagSemanticGroup AType)
{
  TsxTagGroup* group = nullptr;
  {
    // The update bracket and the items lock cover both making the row and its Loaded.
    TsxUpdateGuard update(*this);
    TsxItemsLockGuard lock(*this);
    // One new random ID serves as both the appointment code and the row ID.
    const QUuid id = QUuid::createUuid();
    const TsxAppointment appointment{TagCode(id), AName};
    group = dynamic_cast<TsxTagGroup*>(GetRow(AddNewCustomRow(&sxNewRow<TsxTagGroup>, &appointment, nullptr)));
    if (!group)
      return nullptr;
    group->SetID(id);
    group->SetComment(ADescr);
    group->SetGroupType(AType);
    // Its nodes are those of a group read from the file: they sum its tags from the start.
    group->Loaded();
  }
  return group;
}

TsxTagGroup* TsxTagsControlGrid::AddTagGroup(const QString& AName, const QString& ADescr, TsxTagSemanticGroup AType)
{
  // Names match ignoring case. An existing group is answered with its description and type
  // unchanged.
  if (TsxTagGroup* group = TagGroupByName(AName))
    return group;
  return CreateTagGroup(AName, ADescr, AType);
}

TsxTagGroup* TsxTagsControlGrid::TagGroupByID(const QUuid& AID) const
{
  // Only groups that RowLoaded registered are found here.
  const auto it = FTagGroupRepository.find(AID);
  return it == FTagGroupRepository.end() ? nullptr : it->second;
}

TsxTagGroup* TsxTagsControlGrid::TagGroupByName(const QString& AName)
{
  TsxItemsLockGuard lock(*this);
  for (int r = RowCount() - 1; r >= 0; --r) {
    auto* group = dynamic_cast<TsxTagGroup*>(GetRow(r));
    // Only top-level groups count, and the last match in row order wins.
    if (group && !group->HasParentRow() && sxStringRoutines::CompareTextIgnoreCase(group->StoredTitle(), AName) == 0)
      return group;
  }
  return nullptr;
}

bool TsxTagsControlGrid::DeleteTagGroup(const QUuid& AID, bool /*ADelAllTags*/)
{
  TsxUpdateGuard update(*this);
  try {
    // A null ID or an unknown row gives false.
    TsxCustomRow* row = AID.isNull() ? nullptr : RowByID(AID);
    // The misc group is reported through the notificator as undeletable.
    if (row && row == FMiscTags)
      sxNotificator::Error(MiscGroupUndeletable);
    auto* group = dynamic_cast<TsxTagGroup*>(row);
    if (!group)
      return false;
    // The tags are kept: they move to the misc group (nowhere, as top-level rows, while
    // there is none).
    std::vector<TsxTreeRow*> tags;
    // Tags are collected first, because moving them while walking would shift the group's child
    // indexes.
    for (int i = group->ChildRowsCount() - 1; i >= 0; --i)
      if (TsxTreeRow* child = group->ChildRow(i); child && child != group->NoTagsRow())
        tags.push_back(child);
    for (TsxTreeRow* tag : tags)
      tag->SetParentRow(FMiscTags);
    // The removed group's ID and appointment are recorded in RemByUserCategories, once per ID.
    if (!RemByUserCategories().contains(group->ID()))
      RemByUserCategories().insert(group->ID(), group->Appointment());
    DeleteRow(RowIndexOf(group));
    return true;
  } catch (const EsxException& E) {
    // An EsxException is logged and then rethrown to the caller. Other exceptions pass without
    // being logged.
    sxNotificator::LogEvent(QStringLiteral("Rem TagGroup error: ") + sxExceptionMessage(E));
    throw;
  }
}

void TsxTagsControlGrid::RowLoaded(TsxCustomRow* ARow)
{
  TsxTemporalGrid::RowLoaded(ARow);
  auto* group = dynamic_cast<TsxTagGroup*>(ARow);
  // Groups the user removed are kept out of the dictionary.
  if (!group || group->UserbyRemoved())
    return;
  // The first group loaded under an ID stays; a later row with the same ID does not replace it.
  if (!FTagGroupRepository.count(group->ID()))
    FTagGroupRepository.emplace(group->ID(), group);
  // The first group of unknown type to load becomes the misc group.
  if (!FMiscTags && group->GroupType() == TsxTagSemanticGroup::tgUnknown)
    FMiscTags = group;
}

void TsxTagsControlGrid::RowRemoving(int AIndex)
{
  TsxCustomRow* row = GetRow(AIndex);
  // Nothing is unhooked during cleaning or destruction. SetDefaultStruct clears the dictionary and
  // the misc group itself.
  if (row && !IsCleaning() && !GridState().Contains(TsxGridStates::gsDestroying)) {
    if (auto* parent = dynamic_cast<TsxTagGroup*>(row->GetParentRow()))
      parent->ChildLeaving();
    if (auto* group = dynamic_cast<TsxTagGroup*>(row)) {
      // Every entry that points to the group is erased, whatever its key.
      for (auto it = FTagGroupRepository.begin(); it != FTagGroupRepository.end();)
        it = it->second == group ? FTagGroupRepository.erase(it) : std::next(it);
      if (FMiscTags == group)
        FMiscTags = nullptr;
    }
  }
  TsxTemporalGrid::RowRemoving(AIndex);
}

void TsxTagsControlGrid::RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow,
                                          TsxCustomRow* AChildRow)
{
  TsxTemporalGrid::RowParentChanged(AOldParentRow, AParentRow, AChildRow);
  // The old group shows its no-tags row again once its last tag has left.
  if (auto* old = dynamic_cast<TsxTagGroup*>(AOldParentRow); old && old != AParentRow && old->NoTagsRow())
    old->NoTagsRow()->SetVisible(old->TagCount() == 0);
  // The moved row's dates stop feeding the old group's dates.
  if (auto* old = dynamic_cast<TsxTagGroup*>(AOldParentRow); old && old != AParentRow)
    old->LinkTagDates(AChildRow, false);
  auto* group = dynamic_cast<TsxTagGroup*>(AParentRow);
  if (!group)
    return;
  group->LinkTagDates(AChildRow, true);
  group->ChildInserted();
  // A tag takes its new group's type.
  if (auto* tag = dynamic_cast<TsxTagsControlCategoryRow*>(AChildRow))
    tag->SetTagType(group->GroupType());
}

void TsxTagsControlGrid::CollectScrollableRows(std::vector<TsxCustomRow*>& AList)
{
  // Groups come first, in sorter order. The stable sort keeps dictionary order, which is ID order,
  // among ties.
  std::vector<TsxCustomRow*> groups;
  for (const auto& [id, group] : FTagGroupRepository)
    if (group)
      groups.push_back(group);
  if (const TsxCustomSorter* sorter = CategorySorter())
    std::stable_sort(groups.begin(), groups.end(),
                     [sorter](TsxCustomRow* A, TsxCustomRow* B) { return sorter->Compare(A, B) < 0; });
  AList.insert(AList.end(), groups.begin(), groups.end());
  // A tag without a group (added before any misc group exists) still shows.
  std::vector<TsxCustomRow*> others;
  TsxTemporalGrid::CollectScrollableRows(others);
  // The other scrollable rows the base lists follow. Groups are skipped because they are already
  // in the list.
  for (TsxCustomRow* row : others)
    if (sxMoneyRowKindOf(row) != TsxMoneyRowKind::mrkTagGroup)
      AList.push_back(row);
}

void TsxTagsControlGrid::BeforeClearGrid()
{
  // Forces NeededTitleWidth to recompute after the rows go.
  FNeeded = -1;
  ClearEntities();
  TsxTemporalGrid::BeforeClearGrid();
}

// --- TsxTagsControl ------------------------------------------------------------------------

TsxTagsControl::TsxTagsControl(QWidget* AParent) : TsxTagsControlGrid(AParent) {}

TsxTagsControl::~TsxTagsControl()
{
  if (FEntityRepository)
    FEntityRepository->Clear();
}

void TsxTagsControl::init()
{
  // The repository makes its tag entities with this control's money entity factory.
  FEntityFactory = std::make_unique<TsxMoneyEntityFactory>(this);
  FEntityRepository = TsxTagRepository::Create(FEntityFactory.get());
  TsxTagsControlGrid::init();
  // Rows the grid makes from now on are tag rows, header rows included.
  SetRowClass(&sxNewRow<TsxTagsControlCategoryRow>);
}

void TsxTagsControl::teardown()
{
  TsxTagsControlGrid::teardown();
  if (FEntityRepository)
    FEntityRepository->Clear();
}

void TsxTagsControl::ClearEntities()
{
  if (FEntityRepository)
    FEntityRepository->Clear();
}

TsxTagsControlCategoryRow* TsxTagsControl::AddTag(const QString& AName, const QString& ADescr, const QUuid& ATagGroupID)
{
  TsxUpdateGuard update(*this);
  TsxItemsLockGuard lock(*this);
  const QString name = TsxTagConverter::PrepareTagName(AName);
  // A name that cleans to nothing would make a new nameless tag on every call.
  if (name.isEmpty())
    sxNotificator::Error<EsxInvalidTagPropertyValue>(EmptyTagName);
  // An existing tag with the cleaned name, matched ignoring case, is answered as it is. The
  // description and group passed in are then ignored.
  if (TsxTagsControlCategoryRow* found = TagByName(name))
    return found;
  // A null ID, an unknown ID or a row that is not a group falls back to the misc group, or to no
  // parent while there is none.
  TsxTagGroup* parent = ATagGroupID.isNull() ? nullptr : dynamic_cast<TsxTagGroup*>(RowByID(ATagGroupID));
  if (!parent)
    parent = MiscTags();
  const QUuid id = QUuid::createUuid();
  const TsxAppointment appointment{TagCode(id), name};
  auto* tag = dynamic_cast<TsxTagsControlCategoryRow*>(
    GetRow(AddNewCustomRow(&sxNewRow<TsxTagsControlCategoryRow>, &appointment, parent)));
  if (!tag)
    return nullptr;
  tag->SetID(id);
  tag->SetComment(ADescr);
  // Loaded makes the tag's counters and links its dates into its group.
  tag->Loaded();
  return tag;
}

TsxTagsControlCategoryRow* TsxTagsControl::TagByID(const QUuid& AID)
{
  // Asked for every tag of every operation loaded.
  return AID.isNull() ? nullptr : sxCachedCast<TsxTagsControlCategoryRow>(RowByID(AID));
}

TsxTagsControlCategoryRow* TsxTagsControl::TagByName(const QString& AName)
{
  // An empty name never matches, and nothing is found without a repository.
  if (!FEntityRepository || AName.isEmpty())
    return nullptr;
  // Tag groups are entities of the same repository: a group of that title is passed over,
  // or every call for the tag would make it anew.
  TsxItemsLockGuard lock(*FEntityRepository);
  // The first entity in ID order whose title matches and whose row is a tag wins.
  for (const auto& [id, entity] : FEntityRepository->GetEnumerator())
    if (entity && sxStringRoutines::IsSameText(entity->GetTitle(), AName))
      if (TsxTagsControlCategoryRow* tag = TagByID(id))
        return tag;
  return nullptr;
}

bool TsxTagsControl::DeleteTag(const QUuid& AID)
{
  TsxUpdateGuard update(*this);
  try {
    TsxCustomRow* row = AID.isNull() ? nullptr : RowByID(AID);
    if (!row)
      return false;
    // The ID and appointment are recorded in RemByUserCategories once. When the row goes,
    // RowRemoving deletes the entity if the row is a tag.
    if (!RemByUserCategories().contains(row->ID()))
      RemByUserCategories().insert(row->ID(), row->Appointment());
    DeleteRow(RowIndexOf(row));
    return true;
  } catch (const EsxException& E) {
    sxNotificator::LogEvent(QStringLiteral("Rem Tag error: ") + sxExceptionMessage(E));
    throw;
  }
}

void TsxTagsControl::ShowCountersOfEveryTag()
{
  TsxUpdateGuard update(*this);
  // Header rows are skipped. Each tag sets the visibility of its counters and of its no-operations
  // row.
  for (int r = RowCount() - 1; r >= 0; --r)
    if (auto* tag = dynamic_cast<TsxTagsControlCategoryRow*>(GetRow(r)); tag && !tag->IsHeader())
      tag->ShowCounters();
}

void TsxTagsControl::RowLoaded(TsxCustomRow* ARow)
{
  TsxTagsControlGrid::RowLoaded(ARow);
  // The header rows are of the tag row class too, but stand for no tag.
  if (!FEntityRepository || ARow->ID().isNull() || ARow->IsHeader())
    return;
  auto* factory = dynamic_cast<IsxEntityInstanceFactory*>(ARow);
  // Only rows of a tags-grid kind that can bind to an entity get one.
  if (!factory || !sxIsTagsGridKind(sxMoneyRowKindOf(ARow)))
    return;
  // The entity is added under the row's ID, and CreateInstanceFor binds the row to it through the
  // row's factory interface.
  FEntityRepository->CreateInstanceFor(FEntityRepository->Add(ARow->ID()), factory);
}

void TsxTagsControl::RowRemoving(int AIndex)
{
  TsxCustomRow* row = GetRow(AIndex);
  // Only tag rows lose their entity here, and only outside cleaning and destruction. A group's
  // entity stays in the repository.
  if (row && FEntityRepository && !IsCleaning() && !GridState().Contains(TsxGridStates::gsDestroying) &&
      sxMoneyRowKindOf(row) == TsxMoneyRowKind::mrkTag && !row->ID().isNull())
    FEntityRepository->Del(row->ID(), this);
  TsxTagsControlGrid::RowRemoving(AIndex);
}
