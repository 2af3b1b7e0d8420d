#include "money/sxPortfolioValueHandlers.h"

#include "core/sxCachedCast.h"
#include "core/sxDateRoutines.h"
#include "core/sxFloatRoutines.h"
#include "core/sxIThreadSafe.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxCustomNode.h"
#include "grid/sxFormula.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeNode.h"
#include "grid/sxTreeRow.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxPortfolioCategoryRow.h"

#include <algorithm>
#include <cmath>

namespace sxPortfolioValueHandlers {

namespace {

using PVH = TsxPortfolioValueHandler;
using Cols = TsxPortfolioControlGridColumns;
using ColGetter = TsxVisualCol* (Cols::*)() const;

bool NearZero(double A)
{
  return std::fabs(A) <= 1E-12;
}

TsxCustomNode* NodeOf(const TsxCustomRow* ARow, const Cols* AColumns, ColGetter AColumn)
{
  return sxNodeIn(ARow, AColumns ? (AColumns->*AColumn)() : nullptr);
}

double ValueOf(const TsxCustomRow* ARow, const Cols* AColumns, ColGetter AColumn)
{
  TsxCustomNode* node = NodeOf(ARow, AColumns, AColumn);
  return node ? node->Value() : 0;
}

void SetValueOf(const TsxCustomRow* ARow, const Cols* AColumns, ColGetter AColumn, double AValue)
{
  if (TsxCustomNode* node = NodeOf(ARow, AColumns, AColumn))
    node->SetValue(AValue);
}

// A cell of the operation, read without making it; 0 when the row keeps no such cell.
double OperationCell(const TsxMoneyOperationRow* ARow, TsxMoneyOperationsColumn AColumn)
{
  const auto* owner = sxCachedCast<IsxMoneyOperationRowOwner>(ARow->OwnerGrid());
  if (!owner || !owner->HasOperationColumn(AColumn))
    return 0;
  TsxCustomNode* node = owner->MadeOperationNode(ARow, AColumn);
  return node ? node->Value() : 0;
}

// An operation with its place in the matching order read once: a holding may hold thousands
// of operations, and the order is asked for n log n times while they are sorted.
struct TsxOperationNode
{
  int Day;  // yyyymmdd
  int Rank; // on one day: sales and withdrawals, other operations, purchases, incomes
  TsxPFOperation Op;
};

// The order of TsxMoneyOperationsNodeSorter: by day, then by kind, then by row.
int MatchRank(TsxMoneyOperationType AType)
{
  switch (AType) {
  case TsxMoneyOperationType::mtpPortfolioDecPos: return 0;
  case TsxMoneyOperationType::mtpPortfolioIncPos: return 2;
  case TsxMoneyOperationType::mtpIncomes: return 3;
  default: return 1;
  }
}

// The operations registered into the row's node of the column (add list, and with ASubtracted
// the subtract list too), in the order they are matched in.
void AppendOperations(TsxPFOperations& AList, const TsxCustomRow* ARow, const Cols* AColumns, ColGetter AColumn,
                      bool ASubtracted, bool AIncoming)
{
  TsxCustomNode* node = NodeOf(ARow, AColumns, AColumn);
  TsxTreeNode* tree = node ? node->AsTreeNode() : nullptr;
  if (!tree || !tree->HasNodesToSum())
    return;
  std::vector<TsxOperationNode> found;
  const auto takeOne = [&](TsxCustomNode* ASource) {
    const auto* row = ASource ? dynamic_cast<const TsxMoneyOperationRow*>(ASource->Row()) : nullptr;
    if (!row)
      return;
    TsxPFOperation op;
    op.Quantity = std::fabs(ASource->Value());
    op.Sum = std::fabs(row->Sum());
    op.OwnSum = OperationCell(row, TsxMoneyOperationsColumn::CurrencySums);
    op.OwnRate = OperationCell(row, TsxMoneyOperationsColumn::CurrencyRates);
    op.Date = row->OperationDate();
    op.AccountID = row->AccountID();
    op.RowIndex = ASource->RowIndex();
    op.Incoming = AIncoming;
    found.push_back({row->Year() * 10000 + row->Month() * 100 + row->Day(), MatchRank(row->OperationType()), op});
  };
  // The listed summands of the kind, then the light ones (operations summed without a
  // formula of their own) in the order linked: the operations are read where they are, so
  // that reading a holding gives none of them a formula.
  TsxGridFormula* formula = tree->FormulaOrNull();
  if (!formula)
    return;
  const auto take = [&](TsxValueAggregation AKind) {
    if (const TsxListOfNodes* list = formula->FormulaNodes()->KindList(AKind))
      for (int i = 0; i < list->Count(); ++i)
        takeOne((*list)[i]);
    if (formula->HasLightSummands())
      for (const TsxTreeNodeSummaryNodes::TsxLightSummand& light : formula->FormulaNodes()->Light())
        if (light.Kind() == AKind)
          takeOne(light.Node());
  };
  take(TsxValueAggregation::vaAdd);
  if (ASubtracted)
    take(TsxValueAggregation::vaSubstract);
  std::sort(found.begin(), found.end(), [](const TsxOperationNode& A, const TsxOperationNode& B) {
    if (A.Day != B.Day)
      return A.Day < B.Day;
    if (A.Rank != B.Rank)
      return A.Rank < B.Rank;
    return A.Op.RowIndex < B.Op.RowIndex;
  });
  for (const TsxOperationNode& n : found)
    AList.push_back(n.Op);
}

bool IsGroupNode(TsxCustomNode* ANode)
{
  return ANode->NodeType().Contains(TsxNodeTypes::ndtGroupNode) ||
         ANode->NodeType().Contains(TsxNodeTypes::ndtSummary) ||
         ANode->CalcType() == TsxNodeValueCalcType::ndcGroupSummary;
}

QString FailureText(const std::exception& E, const char* AStep)
{
  return QStringLiteral("%1 (%2): %3").arg(sxExceptionClassName(E), QString::fromLatin1(AStep), sxExceptionMessage(E));
}

// Runs ACalc for the node's holding row: math errors are logged and give 0, other failures of
// the system go on with the step's text.
template <typename F>
TsxOnGetNodeValueEvent Guard(const char* AStep, F ACalc)
{
  return [AStep, ACalc](TsxCustomNode* ANode, double& AValue) {
    try {
      const TsxReRaiseBracket bracket; // the outermost bracket logs
      AValue = sxPortfolioCalc::Checked(ACalc(ANode));
    } catch (const EsxMathError& E) {
      sxPortfolioCalc::LogMathError(E, AStep);
      AValue = 0;
    } catch (const EsxException& E) {
      TsxReRaiseBracket::ReRaise(E, FailureText(E, AStep));
    }
  };
}

const TsxPortfolioGridCategoryRow* HoldingRow(TsxCustomNode* ANode)
{
  return ANode ? dynamic_cast<const TsxPortfolioGridCategoryRow*>(ANode->Row()) : nullptr;
}

// The row of an investment holding, or null when the figure shows 0 (reloading, elsewhere).
const TsxPortfolioGridCategoryRow* InvestmentRow(TsxCustomNode* ANode)
{
  const TsxPortfolioGridCategoryRow* row = HoldingRow(ANode);
  if (!row || !row->OwnerGrid() || row->OwnerGrid()->IsReloaded() || !IsUnderInvestments(row))
    return nullptr;
  return row;
}

// Amount column × Rate × currency factor; a group node sums its children instead.
TsxOnGetNodeValueEvent AmountInMoney(const char* AStep, Cols* AColumns, ColGetter AAmount)
{
  return Guard(AStep, [AColumns, AAmount](TsxCustomNode* ANode) -> double {
    if (!ANode)
      return 0;
    if (IsGroupNode(ANode)) {
      // A group sums its holdings like any group; the handler answers that sum and leaves the
      // node as it is, so that reading a figure never changes the grid.
      double sum = 0;
      if (TsxTreeNode* tree = ANode->AsTreeNode())
        tree->ForEachSummand([&sum](TsxTreeNode* ASummand, TsxValueAggregation AKind) {
          if (AKind == TsxValueAggregation::vaAdd)
            sum += ASummand->Value();
          else if (AKind == TsxValueAggregation::vaSubstract)
            sum -= ASummand->Value();
        });
      return sum;
    }
    const TsxPortfolioGridCategoryRow* row = HoldingRow(ANode);
    if (!row)
      return 0;
    // Unguarded: a failure is logged once, by the handler's guard, under this column's step.
    TsxPFHolding h;
    h.Rate = ValueOf(row, AColumns, &Cols::Rate);
    h.CurrencyFactor = CurrencyFactor(row);
    return sxPortfolioCalc::InMoney(ValueOf(row, AColumns, AAmount), h);
  });
}

TsxPFHolding ReadLocked(const TsxPortfolioGridCategoryRow* ARow, const Cols* AColumns)
{
  TsxDataLockGuard<IsxThreadSafe> lock(dynamic_cast<IsxThreadSafe*>(ARow->OwnerGrid()));
  return ReadHolding(ARow, AColumns);
}

// The stated figures of the holding: the matching of its sales, under the grid's data lock; all
// 0 while the grid reloads or outside the investments.
TsxPFMatchResult StatedFigures(const TsxPortfolioGridCategoryRow* ARow, const Cols* AColumns)
{
  if (!ARow->OwnerGrid() || ARow->OwnerGrid()->IsReloaded() || !IsUnderInvestments(ARow))
    return {};
  TsxDataLockGuard<IsxThreadSafe> lock(dynamic_cast<IsxThreadSafe*>(ARow->OwnerGrid()));
  return sxPortfolioCalc::StatedProfit(ReadHolding(ARow, AColumns));
}

// Whether the row has an operation of a sale or withdrawal registered, or as a deposit one
// of capitalised interest: without them the matching closes nothing and states no
// percentage, so the stated figures are 0 and the row's operations (a holding may have
// thousands) need not be read. A group's summands are its holdings' cells, no operations.
bool HasSomethingToMatch(const TsxPortfolioGridCategoryRow* ARow, const Cols* AColumns)
{
  const auto registered = [&](ColGetter AColumn) {
    TsxCustomNode* node = NodeOf(ARow, AColumns, AColumn);
    TsxTreeNode* tree = node ? node->AsTreeNode() : nullptr;
    TsxGridFormula* formula = tree ? tree->FormulaOrNull() : nullptr;
    if (!formula)
      return false;
    const auto operation = [](const TsxCustomNode* ANode) {
      return ANode && dynamic_cast<const TsxMoneyOperationRow*>(ANode->Row()) != nullptr;
    };
    // Operations are summed light or by formula; the group summands are cells of child rows.
    if (formula->HasLightSummands())
      for (const TsxTreeNodeSummaryNodes::TsxLightSummand& light : formula->FormulaNodes()->Light())
        if (operation(light.Node()))
          return true;
    for (int i = 0; i < formula->ChildCount(); ++i)
      if (auto* child = dynamic_cast<TsxGridFormula*>(formula->GetChild(i)->FormulaObject()))
        if (operation(child->OwnerNode()))
          return true;
    return false;
  };
  if (registered(&Cols::BringOutAmount) || registered(&Cols::Incoming_BringOutAmount))
    return true;
  return IsUnderDeposits(ARow) &&
         (registered(&Cols::CapitalizedAmount) || registered(&Cols::Incoming_CapitalizedAmount));
}

// The investments group the row lies in, or null.
const TsxPortfolioGroupInvestments* InvestmentsOf(const TsxTreeRow* ARow)
{
  const TsxTreeRow* top = ARow;
  while (top && top->ParentRow())
    top = top->ParentRow();
  return dynamic_cast<const TsxPortfolioGroupInvestments*>(top);
}

} // namespace

double CurrencyFactor(const TsxPortfolioGridCategoryRow* ARow)
{
  const auto* row = dynamic_cast<const TsxPortfolioCategoryRow*>(ARow);
  if (!row || row->CurrencyID().isNull())
    return 1;
  const TsxCurrencyList* currencies = row->Currencies();
  const TsxCurrency* main = currencies ? currencies->MainCurrency() : nullptr;
  if (!currencies || (main && main->ID() == row->CurrencyID()))
    return 1;
  auto* config = const_cast<TsxPortfolioCategoryRow*>(row)->UserConfig();
  if (!config || config->QuantitativeAccounting() != TsxRequiredAttribute::reqRequired)
    return 1;
  const TsxCurrency* currency = currencies->GetCurrencyByID(row->CurrencyID());
  return currency ? currencies->GetRateEx(currencies->DefaultOwner(), currency->Code()) : 1;
}

bool IsUnderInvestments(const TsxPortfolioGridCategoryRow* ARow)
{
  return InvestmentsOf(ARow) != nullptr;
}

bool IsUnderDeposits(const TsxPortfolioGridCategoryRow* ARow)
{
  const TsxPortfolioGroupInvestments* investments = InvestmentsOf(ARow);
  if (!investments || !investments->Deposits())
    return false;
  for (const TsxTreeRow* r = ARow; r; r = r->ParentRow())
    if (r == investments->Deposits())
      return true;
  return false;
}

// What the operations dated after ADay add to the row's figure made of the columns, each
// added (1) or subtracted (-1).
struct TsxSignedColumn
{
  ColGetter Column;
  double Sign;
};
template <std::size_t N>
double SumDatedAfter(const TsxCustomRow* ARow, const Cols* AColumns, const TsxSignedColumn (&AColumnsOf)[N],
                     double ADay)
{
  double result = 0;
  for (const TsxSignedColumn& column : AColumnsOf) {
    TsxCustomNode* node = NodeOf(ARow, AColumns, column.Column);
    TsxTreeNode* tree = node ? node->AsTreeNode() : nullptr;
    if (!tree)
      continue;
    tree->ForEachSummand([&](TsxTreeNode* ASummand, TsxValueAggregation AKind) {
      const auto* operation = dynamic_cast<const TsxMoneyOperationRow*>(ASummand->Row());
      if (!operation || std::floor(operation->OperationDate()) <= ADay)
        return;
      if (AKind == TsxValueAggregation::vaAdd)
        result += column.Sign * ASummand->Value();
      else if (AKind == TsxValueAggregation::vaSubstract)
        result -= column.Sign * ASummand->Value();
    });
  }
  return result;
}

// The sources of CurrentAmount, as the portfolio's formulas add them up.
constexpr TsxSignedColumn AmountColumns[] = {
  {&Cols::Incoming_BringInAmount, 1},     {&Cols::BringInAmount, 1},           {&Cols::CapitalizedAmount, 1},
  {&Cols::Incoming_CapitalizedAmount, 1}, {&Cols::Incoming_BringOutAmount, -1}, {&Cols::BringOutAmount, -1}};
constexpr TsxSignedColumn BringInColumns[] = {{&Cols::BringIn, 1}, {&Cols::Incoming_BringIn, 1}};

TsxPFHolding ReadHolding(const TsxPortfolioGridCategoryRow* ARow, const Cols* AColumns)
{
  TsxPFHolding h;
  if (!ARow || !AColumns)
    return h;
  AppendOperations(h.BringIn, ARow, AColumns, &Cols::BringInAmount, true, false);
  AppendOperations(h.BringIn, ARow, AColumns, &Cols::Incoming_BringInAmount, true, true);
  AppendOperations(h.BringOut, ARow, AColumns, &Cols::BringOutAmount, true, false);
  AppendOperations(h.BringOut, ARow, AColumns, &Cols::Incoming_BringOutAmount, true, true);
  AppendOperations(h.Capitalized, ARow, AColumns, &Cols::CapitalizedAmount, false, false);
  AppendOperations(h.Capitalized, ARow, AColumns, &Cols::Incoming_CapitalizedAmount, false, true);
  AppendOperations(h.Interest, ARow, AColumns, &Cols::AccumulatedInterest, false, false);
  AppendOperations(h.Interest, ARow, AColumns, &Cols::Incoming_Interest, false, true);
  h.CurrentAmount = ValueOf(ARow, AColumns, &Cols::CurrentAmount);
  h.Rate = ValueOf(ARow, AColumns, &Cols::Rate);
  h.CurrencyFactor = CurrencyFactor(ARow);
  h.BringInSum = ValueOf(ARow, AColumns, &Cols::BringIn);
  h.IncomingBringInSum = ValueOf(ARow, AColumns, &Cols::Incoming_BringIn);
  h.StatedResultSum = ValueOf(ARow, AColumns, &Cols::StatedResultSum);
  h.IsDeposit = IsUnderDeposits(ARow);
  if (h.IsDeposit) {
    // A fee paid out of the deposit is subtracted from its capitalised income.
    TsxPFOperations capitalised;
    AppendOperations(capitalised, ARow, AColumns, &Cols::CapitalizedAmount, true, false);
    AppendOperations(capitalised, ARow, AColumns, &Cols::Incoming_CapitalizedAmount, true, true);
    h.CapitalizedTakenOut = capitalised.size() > h.Capitalized.size();
  }
  if (const TsxPeriodController* controller = AColumns->PeriodController()) {
    h.MinDate = controller->MinDate();
    h.MaxDate = controller->MaxDate();
  }
  h.Today = TsxDateRoutines::Today();
  const double today = std::floor(h.Today);
  h.LaterAmount = SumDatedAfter(ARow, AColumns, AmountColumns, today);
  h.LaterBringInSum = SumDatedAfter(ARow, AColumns, BringInColumns, today);
  return h;
}

TsxOnGetNodeValueEvent Handler(Cols* AColumns, TsxPortfolioValueHandler AName)
{
  namespace calc = sxPortfolioCalc;
  switch (AName) {
  case PVH::pvhCurrentSum: return AmountInMoney("CalcCurrentSum", AColumns, &Cols::CurrentAmount);
  case PVH::pvhIncomingRestsSum: return AmountInMoney("CalcIncomingRestsSum", AColumns, &Cols::Incoming_Rests);
  case PVH::pvhIncomingRestsPlanSum:
    return AmountInMoney("CalcIncomingRestsPlanSum", AColumns, &Cols::Incoming_RestsPlan);
  case PVH::pvhCurrentYield:
    return Guard("CalcCurrentSum", [AColumns](TsxCustomNode* ANode) -> double {
      const TsxPortfolioGridCategoryRow* row = InvestmentRow(ANode);
      return row ? calc::CurrentYield(ReadLocked(row, AColumns)) : 0;
    });
  case PVH::pvhCurrentPercentage:
    return Guard("CalcCurrentPercentage", [AColumns](TsxCustomNode* ANode) -> double {
      const TsxPortfolioGridCategoryRow* row = InvestmentRow(ANode);
      return row ? calc::CurrentPercentage(ReadLocked(row, AColumns)) : 0;
    });
  case PVH::pvhCurrentPercentageAnnual:
    return Guard("CalcCurrentPercentageAnnual", [AColumns](TsxCustomNode* ANode) -> double {
      const TsxPortfolioGridCategoryRow* row = InvestmentRow(ANode);
      if (!row || !row->Currencies())
        return 0;
      return calc::CurrentPercentageAnnual(ReadLocked(row, AColumns));
    });
  // The closed position and each sale's profit are written by PublishStatedFigures, never by
  // this read.
  case PVH::pvhStatedProfit:
    return Guard("CalcStatedProfit", [AColumns](TsxCustomNode* ANode) -> double {
      const TsxPortfolioGridCategoryRow* row = HoldingRow(ANode);
      if (!row || !row->OwnerGrid() || row->OwnerGrid()->IsReloaded())
        return 0;
      return StatedFigures(row, AColumns).StatedProfit;
    });
  // The stated percentages match the holding themselves rather than read the stated profit's
  // node, so that each figure rests only on the operations.
  case PVH::pvhStatedPercentage:
    return Guard("CalcCurrentSum", [AColumns](TsxCustomNode* ANode) -> double {
      const TsxPortfolioGridCategoryRow* row = HoldingRow(ANode);
      if (!row)
        return 0;
      const TsxPFMatchResult r = StatedFigures(row, AColumns);
      return calc::StatedPercentage(r.StatedProfit, r.ClosedCost);
    });
  case PVH::pvhStatedPercentageAnnual:
    return Guard("CalcCurrentSum", [AColumns](TsxCustomNode* ANode) -> double {
      const TsxPortfolioGridCategoryRow* row = HoldingRow(ANode);
      return row ? StatedFigures(row, AColumns).AnnualPercentage : 0;
    });
  case PVH::pvhPeriodicGroupRestsSum:
    return [](TsxCustomNode* ANode, double& AValue) {
      double sum = 0;
      try {
        const TsxReRaiseBracket bracket; // the outermost bracket logs
        TsxTreeNode* tree = ANode ? ANode->AsTreeNode() : nullptr;
        const TsxListOfNodes* sources = tree && tree->HasNodesToSum() ? tree->NodesToSum_Add() : nullptr;
        for (int i = 0; sources && i < sources->Count(); ++i) {
          TsxCustomNode* source = (*sources)[i];
          const auto* row = source ? dynamic_cast<const TsxPortfolioCategoryRow*>(source->Row()) : nullptr;
          const double value = row ? source->Value() : 0;
          if (!row || NearZero(value))
            continue;
          if (row == ANode->Row() || row->HasChildRows()) {
            sum = sxPortfolioCalc::Checked(sum + value);
          } else {
            TsxPFHolding h;
            h.CurrentAmount = value;
            h.Rate = ValueOf(row, dynamic_cast<const Cols*>(row->OwnerGrid()->GetColumns()), &Cols::Rate);
            h.CurrencyFactor = CurrencyFactor(row);
            sum = sxPortfolioCalc::Checked(sum + sxPortfolioCalc::Checked(h.CurrentAmount * h.Rate * h.CurrencyFactor));
          }
        }
      } catch (const EsxMathError& E) {
        sxPortfolioCalc::LogMathError(E, "CalcPeriodicGroupRestsSum");
      } catch (const EsxException& E) {
        TsxReRaiseBracket::ReRaise(E, FailureText(E, "CalcPeriodicGroupRestsSum"));
      }
      AValue = sum;
    };
  case PVH::pvhNone:
  case PVH::pvhPotential: break;
  }
  return {};
}

void PublishStatedFigures(const TsxPortfolioGridCategoryRow* ARow, Cols* AColumns)
{
  if (!ARow || !AColumns || !ARow->OwnerGrid() || ARow->OwnerGrid()->IsReloaded())
    return;
  // A holding outside the investments has no closed position: what an earlier step wrote
  // there (before the holding was moved out) must not stay on screen.
  const bool matched = IsUnderInvestments(ARow) && HasSomethingToMatch(ARow, AColumns);
  const TsxPFMatchResult r = matched ? StatedFigures(ARow, AColumns) : TsxPFMatchResult();
  SetValueOf(ARow, AColumns, &Cols::ClosedBringIn, r.ClosedCost);
  SetValueOf(ARow, AColumns, &Cols::ClosedBringInAmount, r.ClosedQuantity);
  SetValueOf(ARow, AColumns, &Cols::ComputedStatedPercentageAnnual, r.AnnualPercentage);
  // A sale's result is money: in kopecks, as every amount it is made of (a holding in another
  // currency states it from its amounts before they were rounded in the main one, with a
  // remainder below a kopeck); the sales' results add up to the stated profit's kopecks.
  if (const TsxOnNodeValueComputed& event = AColumns->OnInvestResultComputed()) {
    std::vector<TsxPFSaleProfit> sales = r.SaleProfits;
    sxPortfolioCalc::RoundSaleResults(sales);
    for (const TsxPFSaleProfit& sale : sales)
      event(sale.RowIndex, sale.Profit);
  }
}

void PublishStatedFigures(IsxVisualGrid* AGrid, Cols* AColumns)
{
  if (!AGrid || !AColumns || AGrid->IsReloaded())
    return;
  for (int r = 0; r < AGrid->RowCount(); ++r)
    if (const auto* holding = dynamic_cast<const TsxPortfolioGridCategoryRow*>(AGrid->RowByIndex(r)))
      PublishStatedFigures(holding, AColumns);
}

void Install(Cols* AColumns)
{
  if (AColumns)
    AColumns->SetValueHandlerProvider(&Handler);
}

} // namespace sxPortfolioValueHandlers
