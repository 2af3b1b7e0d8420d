/*
 * Shows one loan's movement per period: what was received (sum and interest), what was repaid (sum
 * and interest), and a hidden total of received less repaid. The loan and its currency are set by
 * Create; the seven rows are rebuilt by SetDefaultStruct, which prunes the old rows'
 * accumulations, makes the rows, links their formulas and sets the totals columns. Operations of
 * an operations grid are not copied: their cells become summands of the period cells, attached by
 * UpdBurndown (which first detaches a moved operation from its old column), released by
 * UpdBurndownOnDel and reattached wholesale by Refeed. A repayment without interest made on a day
 * with a receipt counts against the received sum instead of in the repaid rows.
 */
#include "pages/sxBurndownGrid.h"

#include "core/sxGlobalInstruments.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxTreeNode.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxOperationLinks.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxPortfolioLinker.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Col = TsxMoneyOperationsColumn;
using MOT = TsxMoneyOperationType;
using NCT = TsxNodeValueCalcType;
using VA = TsxValueAggregation;

// The seven row appointments: the codes name the rows to the grid, the Russian titles are what the
// user sees.
const TsxAppointment appCredit{"CREDIT", QStringLiteral("Итог")};
const TsxAppointment appCreditInc{"CREDIT:INC", QStringLiteral("Увеличение кредита")};
const TsxAppointment appCreditIncSum{"CREDIT:INC:SUM", QStringLiteral("Сумма кредита")};
const TsxAppointment appCreditIncPercent{"CREDIT:INC:PERCENT", QStringLiteral("Проценты")};
const TsxAppointment appCreditDec{"CREDIT:DEC", QStringLiteral("Погашение")};
const TsxAppointment appCreditDecSum{"CREDIT:DEC:SUM", QStringLiteral("Сумма кредита")};
const TsxAppointment appCreditDecPercent{"CREDIT:DEC:PERCENT", QStringLiteral("Проценты")};

// The colour of the repayment group, the one group row left visible.
constexpr TColor CreditDecColor = 0xBCBCBC;
// The fixed indent ApplyTotalsLook gives the first visible year-total column.
constexpr int TotalsIndent = 10;

// The operation cells a loan operation may attach (its amounts in the operation's currency,
// the account's, the holding's and the main one).
constexpr Col AttachedCols[] = {Col::CurrencySums,       Col::CommissCurrencySums, Col::ChargeSums,
                                Col::ChargeCurrencySums, Col::AccFactSumms,        Col::AccPlanSumms,
                                Col::AccCommissSums,     Col::AccChargeSums,       Col::TransferFactSums,
                                Col::TransferPlanSums,   Col::TransferCommissSums, Col::TransferChargeSums};

// Answers -1, 0 or 1; Moved compares only this, so an amount going from 100 to 150 keeps its sign,
// while 100 to -50 changes it.
int Sign(double AValue)
{
  return (AValue > 0) - (AValue < 0);
}

// The time of day drops out: 45000.25 and 45000.75 are both day 45000, so two operations of one
// date compare equal.
int DayOf(TDateTime ADate)
{
  return static_cast<int>(std::floor(ADate));
}

// A null ID is never a loan; otherwise the portfolio linker's kind of that row decides.
bool IsLoan(const QUuid& AID)
{
  return !AID.isNull() && TsxPortfolioLinker::RowKind(AID) == TsxPortfolioRowKind::prkLoans;
}

// Null for a null node or a node whose row is not an operation row, which separates operation
// summands from links between the grid's own rows.
TsxMoneyOperationRow* OperationRowOf(const TsxCustomNode* ANode)
{
  return ANode ? dynamic_cast<TsxMoneyOperationRow*>(ANode->Row()) : nullptr;
}

// The cell of the operation row in the column, asked of the grid that holds the row.
TsxCustomNode* OperationNode(TsxMoneyOperationRow* ARow, Col AColumn)
{
  // Null when the row is null or its grid does not implement the row-owner interface; Register
  // then skips the link.
  auto* owner = ARow ? dynamic_cast<IsxMoneyOperationRowOwner*>(ARow->OwnerGrid()) : nullptr;
  return owner ? owner->OperationNode(ARow, AColumn) : nullptr;
}

// A repayment that may count against a receipt of its day: of a loan held, without an
// interest part.
bool IsPlainRepayment(const TsxMoneyOperationRow* ARow)
{
  // A zero charge means the repayment has no interest part; only such a repayment of a loan may
  // move to the received sum.
  return ARow && ARow->OperationType() == MOT::mtpPortfolioDecPos && ARow->ChargeCurrencySum() == 0 &&
         IsLoan(ARow->PortfolioCategoryID());
}

} // namespace

// --- the moved test ----------------------------------------------------------------------

bool sxBurndown::Moved(const TsxMoneyOperationInfo& AOld, const TsxMoneyOperationInfo& ANew)
{
  // True when anything changed that decides the column or the cells and rows the operation feeds:
  // its day, plan flag, type, amount sign, account, holding, commission kind, whether it has a
  // charge, or its currency. An edit of the amount alone is no move: the same registrations carry
  // the new value.
  return DayOf(AOld.OperationDate) != DayOf(ANew.OperationDate) || AOld.CommissCalcType != ANew.CommissCalcType ||
         AOld.OperationType != ANew.OperationType || Sign(AOld.CurrencySum) != Sign(ANew.CurrencySum) ||
         AOld.AccountID != ANew.AccountID || AOld.PortfolioCategoryID != ANew.PortfolioCategoryID ||
         AOld.IsPlan != ANew.IsPlan || (AOld.ChargeCurrencySum == 0) != (ANew.ChargeCurrencySum == 0) ||
         AOld.CurrencyID != ANew.CurrencyID;
}

// --- construction ----------------------------------------------------------------------------

TsxBurndownGrid::TsxBurndownGrid(QWidget* AParent) : TsxMoneyAnalyticsGrid(AParent) {}

TsxBurndownGrid::~TsxBurndownGrid() = default;

// The main currency at creation is remembered so that FedUnderOtherCurrencies can tell later that
// it changed.
TsxBurndownGrid* TsxBurndownGrid::Create(QWidget* AOwner, const QUuid& ASubjCurrencyID, const QUuid& ASubjID)
{
  auto* grid = TsxCustomGrid::Create<TsxBurndownGrid>(AOwner);
  grid->FSubjCurrencyID = ASubjCurrencyID;
  grid->FSubjID = ASubjID;
  grid->FFedMainCurrencyID = sxConstants::GlobalCurrencyList().MainCurrencyID();
  return grid;
}

// --- structure -------------------------------------------------------------------------------

void TsxBurndownGrid::PruneRows()
{
  // A clear may have freed the rows already: only those the grid still holds are pruned.
  std::vector<TsxCustomRow*> held;
  // Only rows still in the grid are collected; pointers to freed rows are never dereferenced.
  for (int r = 0; r < RowCount(); ++r)
    held.push_back(GetRow(r));
  // Each held row's accumulation targets are removed from the last to the first until none is
  // left, so removal never shifts the index of a target still to be removed.
  for (TsxMoneyAnalyticsCategoryRow* row :
       {FCreditSummary, FCreditInc, FCreditSumInc, FCreditCommissInc, FCreditDec, FCreditSumDec, FCreditCommissDec})
    if (row && std::find(held.begin(), held.end(), static_cast<TsxCustomRow*>(row)) != held.end())
      while (row->ValueAccumulationTargetsCount() > 0)
        row->UnAccumulateValuesFrom(row->GetValueAccumulationTargets(row->ValueAccumulationTargetsCount() - 1), false);
}

// Pruning has to run before the pointers are cleared, since afterwards the rows could not be
// found; clearing them before the base rebuild leaves no pointer to a freed row.
void TsxBurndownGrid::SetDefaultStruct()
{
  PruneRows();
  FCreditSummary = FCreditInc = FCreditSumInc = FCreditCommissInc = nullptr;
  FCreditDec = FCreditSumDec = FCreditCommissDec = nullptr;
  TsxMoneyAnalyticsGrid::SetDefaultStruct();
  CreateRows();
  // The two header rows scroll with the rest: the grid is too small for fixed rows. They are
  // numbered first among the rows, ahead of the loan's own.
  for (int r = 0; r < 2; ++r)
    if (TsxCustomRow* header = GetRow(r)) {
      // A header row is numbered 1 or 2 only when it is a category row.
      header->SetFixedPosition(TsxNodeContainerFixedPos::nfpNone);
      if (auto* numbered = dynamic_cast<TsxCategoryRow*>(header))
        numbered->SetInternalIndex(r + 1);
    }
  ApplyTotalsLook();
}

void TsxBurndownGrid::CreateRows()
{
  // Adds a row for the appointment under AParent (null for a top row), gives it the title and
  // type, and sets its internal index only when the index is above zero. An error is reported when
  // the new row is not an analytics category row.
  auto add = [this](const TsxAppointment& AAppointment, TsxCustomRow* AParent, MOT AType, int AInternalIndex) {
    auto* row = dynamic_cast<TsxMoneyAnalyticsCategoryRow*>(GetRow(AddNewRow(&AAppointment, AParent)));
    if (!row)
      sxNotificator::Error(QStringLiteral("Burndown grid row error: ") + QString::fromLatin1(AAppointment.Name));
    row->SetUserDefinedTitle(AAppointment.Title);
    row->SetTitle(AAppointment.Title);
    row->SetOperationsType(AType);
    if (AInternalIndex > 0)
      row->SetInternalIndex(AInternalIndex);
    return row;
  };
  // The seven rows are added inside one update section.
  TsxUpdateGuard update(*this);
  // Internal indexes: the received group is 3 and the repaid group 4, after the two headers;
  // inside each group the sum is 1 and the interest 2.
  FCreditSummary = add(appCredit, nullptr, MOT::mtpPortfolioUnknown, 0);
  FCreditInc = add(appCreditInc, nullptr, MOT::mtpPortfolioIncPos, 3);
  FCreditSumInc = add(appCreditIncSum, FCreditInc, MOT::mtpPortfolioIncPos, 1);
  FCreditCommissInc = add(appCreditIncPercent, FCreditInc, MOT::mtpPortfolioIncPos, 2);
  FCreditDec = add(appCreditDec, nullptr, MOT::mtpPortfolioDecPos, 4);
  FCreditSumDec = add(appCreditDecSum, FCreditDec, MOT::mtpPortfolioDecPos, 1);
  FCreditCommissDec = add(appCreditDecPercent, FCreditDec, MOT::mtpPortfolioDecPos, 2);

  // The total is a custom summary and stays hidden, like the received group; the user is shown the
  // repaid group and the sub-rows.
  FCreditSummary->SetNodesCalcType(NCT::ndcCustomSummary);
  FCreditSummary->SetVisible(false);
  FCreditInc->SetVisible(false);
  FCreditDec->SetColor(CreditDecColor);
  FCreditDec->SetCollapsed(false);
  // "Погашение" stays shown: the user may not hide it.
  TsxCategoryRowConfigProperties properties = FCreditDec->ConfigurableProperties();
  properties.Exclude(TsxCategoryRowConfigProperty::cfpHidden);
  FCreditDec->SetConfigurableProperties(properties);
  // Linking runs once the rows exist; SetupAverageColumns links them again after a column rebuild.
  LinkRowFormulas();
}

void TsxBurndownGrid::LinkRowFormulas()
{
  // Before CreateRows there are no rows, and nothing is linked.
  if (!FCreditSummary)
    return;
  // The sub-rows sum into their parents as children; the total is received less repaid.
  for (TsxMoneyAnalyticsCategoryRow* row : {FCreditSumInc, FCreditCommissInc, FCreditSumDec, FCreditCommissDec})
    for (int c = 0; c < row->NodesCount(); ++c)
      if (TsxCustomNode* node = row->GetNode(c); node && !node->IsHeaderNode())
        node->RegisterAtSummaryNode(false);
  // Per column the total is received minus repaid: 1000 received and 300 repaid give 700.
  FCreditInc->AccumulateNodeValuesAt(FCreditSummary, VA::vaAdd, false);
  FCreditDec->AccumulateNodeValuesAt(FCreditSummary, VA::vaSubstract, false);
  // The year totals of the four sub-rows are the sums of their periods.
  TsxMoneyControlGridColumns* columns = Columns();
  const int periods = columns->PeriodCount();
  for (TsxMoneyAnalyticsCategoryRow* row : {FCreditSumInc, FCreditCommissInc, FCreditSumDec, FCreditCommissDec}) {
    TsxCustomNode* yearFact = sxNodeIn(row, columns->YearTotals());
    TsxCustomNode* yearPlan = sxNodeIn(row, columns->YearTotalsPlan());
    for (int i = 1; i <= periods; ++i) {
      if (TsxCustomNode* fact = NodeAt(row, columns->PeriodFactCol(i)); fact && yearFact)
        fact->RegisterAtSummaryNode(yearFact, VA::vaAdd, false);
      if (TsxCustomNode* plan = NodeAt(row, columns->PeriodPlanCol(i)); plan && yearPlan)
        plan->RegisterAtSummaryNode(yearPlan, VA::vaAdd, false);
    }
  }
}

// The average columns are hidden and both year-total columns get side borders. The indent goes on
// the plan column when plan is shown, otherwise on the fact column, so the first visible totals
// column is the one indented.
void TsxBurndownGrid::ApplyTotalsLook()
{
  TsxMoneyControlGridColumns* columns = Columns();
  if (TsxVisualCol* col = AvgColPlan())
    col->SetVisible(false);
  if (TsxVisualCol* col = AvgColFact())
    col->SetVisible(false);
  TsxVisualCol* yearFact = columns->YearTotals();
  TsxVisualCol* yearPlan = columns->YearTotalsPlan();
  const bool showPlan = ShowPlan();
  for (TsxVisualCol* col : {yearFact, yearPlan})
    if (col) {
      col->BorderWidths().Left = 1;
      col->BorderWidths().Right = 1;
    }
  if (yearFact)
    yearFact->SetVisible(true);
  if (yearPlan) {
    yearPlan->SetVisible(showPlan);
    yearPlan->SetFixedIndentX(TotalsIndent);
  }
  if (yearFact && !showPlan)
    yearFact->SetFixedIndentX(TotalsIndent);
}

// The old rows' accumulations go before the base rebuilds the columns.
void TsxBurndownGrid::CreateColumns()
{
  PruneRows();
  TsxMoneyAnalyticsGrid::CreateColumns();
}

// The sub-rows and year totals are linked again for the columns as the base has just set them up.
void TsxBurndownGrid::SetupAverageColumns()
{
  TsxMoneyAnalyticsGrid::SetupAverageColumns();
  LinkRowFormulas();
}

// Column titles update only when columns exist.
void TsxBurndownGrid::PeriodChanged(QObject* Sender)
{
  TsxMoneyAnalyticsGrid::PeriodChanged(Sender);
  if (ColCount() > 0)
    Columns()->UpdateColTitles();
}

// Does nothing on a cleared grid or before the rows exist.
void TsxBurndownGrid::ShowPlanChanged()
{
  if (IsCleared() || !FCreditSummary)
    return;
  TsxMoneyAnalyticsGrid::ShowPlanChanged();
  TsxMoneyControlGridColumns* columns = Columns();
  if (TsxVisualCol* col = AvgColPlan())
    col->SetVisible(false);
  if (TsxVisualCol* col = AvgColFact())
    col->SetVisible(false);
  TsxVisualCol* yearFact = columns->YearTotals();
  TsxVisualCol* yearPlan = columns->YearTotalsPlan();
  if (!yearFact || !yearPlan)
    return;
  const bool showPlan = ShowPlan();
  yearPlan->SetVisible(showPlan);
  yearFact->SetVisible(true);
  // The plan year column's header spans one column when plan is shown and none when it is hidden.
  if (TsxCustomNode* header = yearPlan->GetNode(0))
    header->SetColSpan(showPlan ? 1 : 0);
  // With plan hidden, the fact column takes the plan column's indent; with plan shown, it has
  // none.
  yearFact->SetFixedIndentX(showPlan ? 0 : yearPlan->FixedIndentX());
}

// Rows at or below the repaid group, by index, subtract; rows above it add.
int TsxBurndownGrid::GetCategoryAggregationKind(TsxCustomRow* ACategory)
{
  if (ACategory && FCreditDec && ACategory->GetIndex() >= FCreditDec->GetIndex())
    return static_cast<int>(VA::vaSubstract);
  return static_cast<int>(VA::vaAdd);
}

// Whatever the base filled in, the info of any node names this loan, its currency and
// FCreditMoneyCatID.
void TsxBurndownGrid::GetCategoryInfoByNode(TsxCustomNode* ANode, TsxMoneyOperationInfo& AInfo)
{
  TsxMoneyAnalyticsGrid::GetCategoryInfoByNode(ANode, AInfo);
  AInfo.PortfolioCategoryID = FSubjID;
  AInfo.CurrencyID = FSubjCurrencyID;
  AInfo.CategoryID = FCreditMoneyCatID;
}

// --- the year's opening --------------------------------------------------------------------

void TsxBurndownGrid::LinkIncomingValues(TsxPortfolioGridCategoryRow* ALoan)
{
  // Links the loan's incoming portfolio cells to the incoming-total columns. Bring-in adds to the
  // received sum, and the same node feeds both fact and plan. Bring-out adds to the repaid sum.
  // Capitalized amounts and interest are subtracted from the repaid sum and repaid interest, each
  // from its own fact or plan node.
  if (!ALoan || !FCreditSummary)
    return;
  TsxMoneyControlGridColumns* columns = Columns();
  auto link = [&](TsxCustomNode* ASummand, TsxCustomRow* ARow, bool AIsPlan, VA AKind) {
    TsxCustomNode* summary = sxNodeIn(ARow, AIsPlan ? columns->IncomingTotalsPlan() : columns->IncomingTotals());
    if (ASummand && summary)
      ASummand->RegisterAtSummaryNode(summary, AKind, false);
  };
  link(ALoan->IncomingBringIn(), FCreditSumInc, false, VA::vaAdd);
  link(ALoan->IncomingBringIn(), FCreditSumInc, true, VA::vaAdd);
  link(ALoan->IncomingCapitalized(), FCreditSumDec, false, VA::vaSubstract);
  link(ALoan->IncomingCapitalizedPlan(), FCreditSumDec, true, VA::vaSubstract);
  link(ALoan->IncomingBringOut(), FCreditSumDec, false, VA::vaAdd);
  link(ALoan->IncomingBringOutPlan(), FCreditSumDec, true, VA::vaAdd);
  link(ALoan->IncomingInterest(), FCreditCommissDec, false, VA::vaSubstract);
  link(ALoan->IncomingInterestPlan(), FCreditCommissDec, true, VA::vaSubstract);
}

// The incoming fact and plan columns, where they exist, then each period's fact and plan column:
// with 12 periods, up to 26 indexes.
std::vector<int> TsxBurndownGrid::FigureCols() const
{
  const TsxMoneyControlGridColumns* columns = Columns();
  std::vector<int> result;
  for (TsxVisualCol* col : {columns->IncomingTotals(), columns->IncomingTotalsPlan()})
    if (col)
      result.push_back(col->GetIndex());
  for (int i = 1; i <= columns->PeriodCount(); ++i) {
    result.push_back(columns->PeriodFactCol(i));
    result.push_back(columns->PeriodPlanCol(i));
  }
  return result;
}

// Zeroes the received sum and interest cells in every figure column; the operation summands stay
// registered.
void TsxBurndownGrid::ClearWrittenFigures()
{
  if (!FCreditSummary)
    return;
  // Only a rebuild writes numbers of its own into these cells: the operations are summands.
  for (const int col : FigureCols())
    for (TsxMoneyAnalyticsCategoryRow* row : {FCreditCommissInc, FCreditSumInc})
      if (TsxCustomNode* node = NodeAt(row, col))
        node->SetValue(0);
}

// With AValue, each figure column's repaid-interest cell also adds into the charged-interest cell
// of that column; without it, that registration is removed.
void TsxBurndownGrid::SetInterestChargedAsRepaid(bool AValue)
{
  if (!FCreditSummary)
    return;
  for (const int col : FigureCols()) {
    TsxCustomNode* repaid = NodeAt(FCreditCommissDec, col);
    TsxCustomNode* charged = NodeAt(FCreditCommissInc, col);
    if (!repaid || !charged)
      continue;
    if (AValue)
      repaid->RegisterAtSummaryNode(charged, VA::vaAdd, false);
    else
      repaid->UnRegisterFromSummaryNode(charged, false);
  }
}

// --- the operations --------------------------------------------------------------------------

TsxBurndownGrid::TsxLoanCells TsxBurndownGrid::LoanCellsOf(const TsxMoneyOperationInfo& AInfo) const
{
  // An operation in another currency counts what it moved on the loan, as the portfolio
  // counts the loan's debt: the header and the chart show one debt in one currency.
  TsxLoanCells cells{Col::CurrencySums, Col::ChargeCurrencySums, Col::CommissCurrencySums};
  // One that keeps another amount for the loan than its own moved the loan by that amount.
  const bool ownAmount =
    AInfo.CurrencyID == FSubjCurrencyID &&
    !(AInfo.PortfolioCategoryID == FSubjID && TsxOperationLinks::KeepsOtherHoldingAmount(AInfo, FSubjCurrencyID));
  // With either currency null, or an operation in the loan's currency that keeps no other amount
  // for the loan, the operation-currency cells are used.
  if (AInfo.CurrencyID.isNull() || FSubjCurrencyID.isNull() || ownAmount)
    return cells;
  // Stays null without a portfolio, without an account, or when the account row is not a money
  // category row; LoanChargeNode then gets a null account currency.
  QUuid accountCurrency;
  if (TsxPortfolioControl* portfolio = TsxPortfolioLinker::Portfolio(); portfolio && !AInfo.AccountID.isNull())
    if (const auto* account = dynamic_cast<const TsxMoneyCategoryRow*>(portfolio->RowByID(AInfo.AccountID)))
      accountCurrency = account->CurrencyID();
  // Example: for a loan in EUR, a USD operation paid from an EUR account reads the account cells,
  // and one paid from a USD account reads the transfer cells.
  if (AInfo.PortfolioCategoryID == FSubjID) {
    // Paid from (or into) an account kept in the loan's currency, the loan moves by what the
    // account gave or took, at the account's rate; else by the amount at the loan's own rate.
    if (!accountCurrency.isNull() && accountCurrency == FSubjCurrencyID && AInfo.CurrencyID != FSubjCurrencyID)
      cells.Sum = AInfo.IsPlan ? Col::AccPlanSumms : Col::AccFactSumms;
    else
      cells.Sum = AInfo.IsPlan ? Col::TransferPlanSums : Col::TransferFactSums;
    cells.Commission = Col::TransferCommissSums;
  } else if (AInfo.AccountID == FSubjID) {
    // Where the loan is the operation's account, the loan moved by the account cells.
    cells.Sum = AInfo.IsPlan ? Col::AccPlanSumms : Col::AccFactSumms;
    cells.Commission = Col::AccCommissSums;
  }
  // The charge as the portfolio takes it off the debt.
  cells.Charge = TsxOperationLinks::LoanChargeNode(AInfo, FSubjCurrencyID,
                                                   sxConstants::GlobalCurrencyList().MainCurrencyID(), accountCurrency);
  return cells;
}

// Reads the row's record from its owning grid. A row that is not an operation row, or has no
// owner, gives an empty record, whose null currency selects the default cells.
TsxBurndownGrid::TsxLoanCells TsxBurndownGrid::LoanCellsOf(TsxCustomRow* AOperation) const
{
  auto* row = dynamic_cast<TsxMoneyOperationRow*>(AOperation);
  auto* owner = row ? dynamic_cast<TsxCustomMoneyOperations*>(row->OwnerGrid()) : nullptr;
  TsxMoneyOperationInfo info;
  if (owner)
    owner->GetOperations(owner->RowIndexOf(row), info);
  return LoanCellsOf(info);
}

// Null for a null row or a negative column, which is PeriodColOf's answer for a date outside the
// periods.
TsxCustomNode* TsxBurndownGrid::NodeAt(TsxCustomRow* ARow, int ACol)
{
  return ARow && ACol >= 0 ? ARow->GetNode(ACol) : nullptr;
}

// A date whose period index lies outside 1..PeriodCount gives -1, and callers attach nothing.
int TsxBurndownGrid::PeriodColOf(TDateTime ADate, bool AIsPlan) const
{
  const TsxMoneyControlGridColumns* columns = Columns();
  const int period = columns->PeriodIndex(ADate);
  if (period < 1 || period > columns->PeriodCount())
    return -1;
  return AIsPlan ? columns->PeriodPlanCol(period) : columns->PeriodFactCol(period);
}

// A null summand or summary registers nothing.
void TsxBurndownGrid::Register(TsxCustomNode* ASummand, TsxCustomNode* ASummary, VA AKind, bool ANow)
{
  if (ASummand && ASummary)
    ASummand->RegisterAtSummaryNode(ASummary, AKind, ANow);
}

// Every attachable cell of the operation leaves each of the four sub-rows in that column,
// whichever it was registered at, so a caller need not know how it was attached.
void TsxBurndownGrid::Detach(TsxCustomMoneyOperations* /*AOps*/, TsxCustomRow* AOperation, int ACol)
{
  auto* row = dynamic_cast<TsxMoneyOperationRow*>(AOperation);
  for (const Col column : AttachedCols) {
    TsxCustomNode* node = OperationNode(row, column);
    if (!node)
      continue;
    for (TsxMoneyAnalyticsCategoryRow* target : {FCreditSumInc, FCreditCommissInc, FCreditSumDec, FCreditCommissDec})
      if (TsxCustomNode* summary = NodeAt(target, ACol))
        node->UnRegisterFromSummaryNode(summary, true);
  }
}

// The sum is subtracted from the repaid sum. The charge adds into the repaid interest and is also
// subtracted from the repaid sum. The commission is subtracted from the repaid sum only when it is
// included in the amount.
void TsxBurndownGrid::AttachRepayment(TsxCustomMoneyOperations* /*AOps*/, TsxCustomRow* AOperation, int ACol, bool ANow)
{
  auto* row = dynamic_cast<TsxMoneyOperationRow*>(AOperation);
  if (!row)
    return;
  const TsxLoanCells cells = LoanCellsOf(row);
  TsxCustomNode* sumDec = NodeAt(FCreditSumDec, ACol);
  TsxCustomNode* charge = OperationNode(row, cells.Charge);
  Register(OperationNode(row, cells.Sum), sumDec, VA::vaSubstract, ANow);
  // The interest part is interest repaid, not principal.
  Register(charge, NodeAt(FCreditCommissDec, ACol), VA::vaAdd, ANow);
  Register(charge, sumDec, VA::vaSubstract, ANow);
  if (row->CommissCalcType() == TsxCommissCalcType::cmtIncluded)
    Register(OperationNode(row, cells.Commission), sumDec, VA::vaSubstract, ANow);
}

// Looks for an added summand of the received-sum cell that is an expense or position-increase
// operation on that day. Once one is found, the remaining summands are not checked.
bool TsxBurndownGrid::HasReceiptOn(int ACol, int ADay) const
{
  TsxCustomNode* node = NodeAt(FCreditSumInc, ACol);
  TsxTreeNode* tree = node ? node->AsTreeNode() : nullptr;
  if (!tree)
    return false;
  bool found = false;
  tree->ForEachSummand([&](TsxTreeNode* ASummand, VA AKind) {
    if (found || AKind != VA::vaAdd)
      return;
    const TsxMoneyOperationRow* row = OperationRowOf(ASummand);
    found = row && (row->OperationType() == MOT::mtpExpenses || row->OperationType() == MOT::mtpPortfolioIncPos) &&
            DayOf(row->OperationDate()) == ADay;
  });
  return found;
}

// Runs when a receipt has left the column. If another receipt remains on that day, nothing moves;
// otherwise the plain repayments of that day that were added into the received sum go back to the
// repaid rows.
void TsxBurndownGrid::ReleaseSameDayRepayments(TsxCustomMoneyOperations* AOps, int ACol, int ADay)
{
  if (HasReceiptOn(ACol, ADay))
    return;
  TsxCustomNode* node = NodeAt(FCreditSumInc, ACol);
  TsxTreeNode* tree = node ? node->AsTreeNode() : nullptr;
  if (!tree)
    return;
  std::vector<TsxMoneyOperationRow*> repayments;
  tree->ForEachSummand([&](TsxTreeNode* ASummand, VA AKind) {
    TsxMoneyOperationRow* row = OperationRowOf(ASummand);
    if (AKind == VA::vaAdd && IsPlainRepayment(row) && DayOf(row->OperationDate()) == ADay)
      repayments.push_back(row);
  });
  // The immediate recalculation runs only in an interactive grid whose operations are not being
  // reloaded.
  const bool now = !IsNonInteractive() && !(AOps && AOps->IsReloaded());
  for (TsxMoneyOperationRow* row : repayments) {
    Detach(AOps, row, ACol);
    AttachRepayment(AOps, row, ACol, now);
  }
}

void TsxBurndownGrid::UpdBurndown(TsxCustomMoneyOperations* ASender, int AOperationIndex,
                                  const TsxMoneyOperationInfo* AOldValues)
{
  // Nothing is attached into a cleared or dying grid, from a cleared sender, or before the rows
  // exist.
  if (!ASender || IsCleared() || ASender->IsCleared() || GridState().Contains(TsxGridStates::gsDestroying) ||
      !FCreditSummary)
    return;
  try {
    const bool now = !IsNonInteractive() && !ASender->IsReloaded();
    if (now)
      FullRecalc();
    TsxMoneyOperationRow* row = ASender->GetOperationRows(AOperationIndex);
    if (!row)
      return;
    TsxMoneyOperationInfo info;
    ASender->GetOperations(AOperationIndex, info);
    // An operation whose cheque ID equals its own ID is not attached.
    if (!info.ChequeID.isNull() && info.ChequeID == info.OperationID)
      return;

    // Without an old record, or without a move, the operation keeps its registrations; a moved one
    // leaves its old column, and that day's repayments are released if its receipt was the last
    // one.
    if (AOldValues && !AOldValues->OperationID.isNull() && sxBurndown::Moved(*AOldValues, info)) {
      // The old record says where the operation was: its day and its plan flag.
      const int oldCol = PeriodColOf(AOldValues->OperationDate, AOldValues->IsPlan);
      if (oldCol >= 0) {
        Detach(ASender, row, oldCol);
        ReleaseSameDayRepayments(ASender, oldCol, DayOf(AOldValues->OperationDate));
      }
    }

    // An operation with zero amount and zero charge, or of a type other than position increase or
    // decrease, is not attached.
    if (info.CurrencySum == 0 && info.ChargeCurrencySum == 0)
      return;
    if (info.OperationType != MOT::mtpPortfolioIncPos && info.OperationType != MOT::mtpPortfolioDecPos)
      return;
    const int col = PeriodColOf(info.OperationDate, info.IsPlan);
    if (col < 0)
      return;
    const int day = DayOf(info.OperationDate);
    const TsxLoanCells cells = LoanCellsOf(info);
    TsxCustomNode* sum = OperationNode(row, cells.Sum);
    TsxCustomNode* sumInc = NodeAt(FCreditSumInc, col);

    // A loan repayment without interest, on a day that has a receipt, is added into the received
    // sum at once; any other loan repayment goes to the repaid rows.
    if (info.OperationType == MOT::mtpPortfolioDecPos && IsLoan(info.PortfolioCategoryID)) {
      // Money repaid the day the loan was received lowers the amount received.
      if (info.ChargeCurrencySum == 0 && HasReceiptOn(col, day))
        Register(sum, sumInc, VA::vaAdd, true);
      else
        AttachRepayment(ASender, row, col, now);
      return;
    }
    // A receipt is an operation with the loan as its account, or a position increase of the loan:
    // its sum adds into the received sum and its charge into the repaid sum.
    if (IsLoan(info.AccountID) || (IsLoan(info.PortfolioCategoryID) && info.OperationType == MOT::mtpPortfolioIncPos)) {
      Register(sum, sumInc, VA::vaAdd, true);
      Register(OperationNode(row, cells.Charge), NodeAt(FCreditSumDec, col), VA::vaAdd, now);
      // Repayments of the day booked before the receipt now count against it.
      TsxCustomNode* sumDec = NodeAt(FCreditSumDec, col);
      TsxTreeNode* tree = sumDec ? sumDec->AsTreeNode() : nullptr;
      // The same repayment may have several cells in the repaid-sum cell, so each is collected
      // once; the operation itself is excluded.
      std::vector<TsxMoneyOperationRow*> repayments;
      if (tree)
        tree->ForEachSummand([&](TsxTreeNode* ASummand, VA /*AKind*/) {
          TsxMoneyOperationRow* other = OperationRowOf(ASummand);
          if (other && other != row && other->OperationType() == MOT::mtpPortfolioDecPos &&
              other->ChargeCurrencySum() == 0 && DayOf(other->OperationDate()) == day &&
              std::find(repayments.begin(), repayments.end(), other) == repayments.end())
            repayments.push_back(other);
        });
      for (auto it = repayments.rbegin(); it != repayments.rend(); ++it) {
        Detach(ASender, *it, col);
        Register(OperationNode(*it, LoanCellsOf(*it).Sum), sumInc, VA::vaAdd, true);
      }
    }
  } catch (const EsxException& E) {
    sxNotificator::LogEvent(QStringLiteral("Burndown grid update error: %1").arg(E.Message()));
  } catch (const std::exception& E) {
    sxNotificator::LogEvent(QStringLiteral("Burndown grid update error: %1").arg(QString::fromLocal8Bit(E.what())));
  }
}

void TsxBurndownGrid::UpdBurndownOnDel(TsxCustomMoneyOperations* ASender, const TsxMoneyOperationInfo& AOldValues)
{
  // A deleted operation is not detached here; only that day's repayments are released when no
  // receipt remains.
  if (AOldValues.OperationID.isNull() || IsCleared() || GridState().Contains(TsxGridStates::gsDestroying) ||
      !FCreditSummary)
    return;
  try {
    const int col = PeriodColOf(AOldValues.OperationDate, AOldValues.IsPlan);
    if (col >= 0)
      ReleaseSameDayRepayments(ASender, col, DayOf(AOldValues.OperationDate));
  } catch (const EsxException& E) {
    sxNotificator::LogEvent(QStringLiteral("Burndown grid update error: %1").arg(E.Message()));
  }
}

bool TsxBurndownGrid::FedUnderOtherCurrencies(const QUuid& ASubjCurrencyID) const
{
  // True when the loan's currency differs from the one fed, or the main currency changed since
  // Create or the last Refeed.
  return FSubjCurrencyID != ASubjCurrencyID || FFedMainCurrencyID != sxConstants::GlobalCurrencyList().MainCurrencyID();
}

void TsxBurndownGrid::Refeed(TsxCustomMoneyOperations* AOps, const QUuid& ASubjCurrencyID)
{
  // The currencies are recorded first, so FedUnderOtherCurrencies compares with them even when the
  // grid is not fed now.
  FSubjCurrencyID = ASubjCurrencyID;
  FFedMainCurrencyID = sxConstants::GlobalCurrencyList().MainCurrencyID();
  if (IsCleared() || GridState().Contains(TsxGridStates::gsDestroying) || !FCreditSummary)
    return;
  // Only the operations' cells go: the links of the grid's own rows stay.
  for (const int col : FigureCols())
    for (TsxMoneyAnalyticsCategoryRow* target : {FCreditSumInc, FCreditCommissInc, FCreditSumDec, FCreditCommissDec}) {
      TsxCustomNode* summary = NodeAt(target, col);
      TsxTreeNode* tree = summary ? summary->AsTreeNode() : nullptr;
      if (!tree)
        continue;
      std::vector<TsxTreeNode*> attached;
      // Operation summands are collected during the walk and unregistered after it, so the summand
      // list is not changed while it is being walked.
      tree->ForEachSummand([&](TsxTreeNode* ASummand, VA /*AKind*/) {
        if (OperationRowOf(ASummand))
          attached.push_back(ASummand);
      });
      for (TsxTreeNode* summand : attached)
        summand->UnRegisterFromSummaryNode(summary, false);
    }
  {
    // Inside an update the operations are attached without a recalculation each: one follows.
    TsxUpdateGuard update(*this);
    // Rows without an operation ID are skipped; with no old record, UpdBurndown only attaches.
    if (AOps && !AOps->IsCleared())
      for (int r = 0; r < AOps->RowCount(); ++r)
        if (const TsxMoneyOperationRow* row = AOps->GetOperationRows(r); row && !row->OperationID().isNull())
          UpdBurndown(AOps, r, nullptr);
  }
  // One full recalculation covers every operation attached above.
  FullRecalc();
}
