#pragma once
// The data grid under a loan's burndown chart: a small analytics grid with a plan and a fact
// column per period and seven fixed rows that split the loan into money received, interest
// charged, principal repaid and interest repaid. Nothing is added by hand: every cell is a
// node of the formula graph, and each operation of the loan is attached to its period by
// registering the operation's cells (in the tab's operations grid) at the rows' cells of the
// period's plan or fact column.
//
//   "CREDIT" (Итог) = "CREDIT:INC" − "CREDIT:DEC"
//   "CREDIT:INC"   = "CREDIT:INC:SUM" (received) + "CREDIT:INC:PERCENT" (interest charged)
//   "CREDIT:DEC"   = "CREDIT:DEC:SUM" (principal repaid) + "CREDIT:DEC:PERCENT" (interest repaid)
//
// Money repaid on the very day the loan was received (with no interest part) counts against
// the amount received, not as a repayment, whichever of the two was booked first.

#include "money/sxMoneyAnalyticsGrid.h"

#include <QUuid>
#include <optional>
#include <vector>

class TsxCustomMoneyOperations;

namespace sxBurndown {

// An edited operation leaves the cells it was attached to when its day, its commission
// calculation type, its type, the sign of its amount, its account or its holding changed;
// also when it turned from plan into fact or back (it moves into the other column of the
// period) and when its interest part appeared or went (a repayment without one may count
// against the day's receipt, one with it never does), and when its currency changed (its
// amount in the loan's currency is another cell).
bool Moved(const TsxMoneyOperationInfo& AOld, const TsxMoneyOperationInfo& ANew);

} // namespace sxBurndown

class TsxMoneyAnalyticsCategoryRow;
class TsxPortfolioGridCategoryRow;

class TsxBurndownGrid : public TsxMoneyAnalyticsGrid
{
public:
  explicit TsxBurndownGrid(QWidget* AParent = nullptr);
  ~TsxBurndownGrid() override;
  const char* className() const override { return "TsxBurndownGrid"; }

  // Made and initialised under AOwner, for the loan ASubjID kept in ASubjCurrencyID.
  static TsxBurndownGrid* Create(QWidget* AOwner, const QUuid& ASubjCurrencyID, const QUuid& ASubjID);

  // --- the loan ---
  const QUuid& SubjID() const { return FSubjID; }
  const QUuid& SubjCurrencyID() const { return FSubjCurrencyID; }
  // The money-control category new loan operations made from a cell are filed under.
  const QUuid& CreditMoneyCatID() const { return FCreditMoneyCatID; }
  void SetCreditMoneyCatID(const QUuid& AValue) { FCreditMoneyCatID = AValue; }

  // --- the seven rows (null until the structure is built) ---
  TsxMoneyAnalyticsCategoryRow* CreditSummary() const { return FCreditSummary; }
  TsxMoneyAnalyticsCategoryRow* CreditInc() const { return FCreditInc; }
  TsxMoneyAnalyticsCategoryRow* CreditSumInc() const { return FCreditSumInc; }
  TsxMoneyAnalyticsCategoryRow* CreditCommissInc() const { return FCreditCommissInc; }
  TsxMoneyAnalyticsCategoryRow* CreditDec() const { return FCreditDec; }
  TsxMoneyAnalyticsCategoryRow* CreditSumDec() const { return FCreditSumDec; }
  TsxMoneyAnalyticsCategoryRow* CreditCommissDec() const { return FCreditCommissDec; }

  // --- the operations ---
  // Attaches the operation at AOperationIndex of the operations grid to its period, after
  // detaching it from where its old record (AOldValues with an OperationID: an edit) had put
  // it. Failures are logged ("Burndown grid update error: %s") and leave the grid as far as
  // it got.
  void UpdBurndown(TsxCustomMoneyOperations* ASender, int AOperationIndex, const TsxMoneyOperationInfo* AOldValues);
  // After an operation was deleted (its cells left the formulas with its row): repayments of
  // its day that were counted against a receipt that is no longer there count as repayments
  // again.
  void UpdBurndownOnDel(TsxCustomMoneyOperations* ASender, const TsxMoneyOperationInfo& AOldValues);

  // --- a change of the currencies ---
  // The operations were attached for the loan kept in another currency than ASubjCurrencyID,
  // or under another main currency than now's: an operation in another currency than the
  // loan's holds the interest it paid, in the loan's currency, in a cell chosen by the main one.
  bool FedUnderOtherCurrencies(const QUuid& ASubjCurrencyID) const;
  // Every operation leaves the cells it was attached to, and the operations of AOps are
  // attached again, in their order, as a grid opened afresh takes them, for the loan now kept
  // in ASubjCurrencyID and the main currency of now.
  void Refeed(TsxCustomMoneyOperations* AOps, const QUuid& ASubjCurrencyID);

  // --- the year's opening ---
  // The loan row's opening values into the incoming-total columns: the amount received
  // before the year, less what was capitalised, plus what was repaid, the interest paid.
  void LinkIncomingValues(TsxPortfolioGridCategoryRow* ALoan);

  // --- what a rebuild of the chart writes ---
  // The figures a rebuild writes into the receipts' cells (the interest charged over the
  // term, the amount the plan starts from) go: each rebuild writes them anew for where the
  // loan stands now.
  void ClearWrittenFigures();
  // With AValue, the interest repaid in a period (or before the year) counts as charged in it
  // too, so that paying it leaves the debt as it was: a loan without a calculated interest
  // charges nothing else. Without, the link goes.
  void SetInterestChargedAsRepaid(bool AValue);

  // --- overrides ---
  void SetDefaultStruct() override;
  void CreateColumns() override;
  void SetupAverageColumns() override;
  void PeriodChanged(QObject* Sender) override;
  void ShowPlanChanged() override;
  // Rows from "Погашение" down subtract; the others add.
  int GetCategoryAggregationKind(TsxCustomRow* ACategory) override;
  // A new operation asked for from a cell is an operation of this loan.
  void GetCategoryInfoByNode(TsxCustomNode* ANode, TsxMoneyOperationInfo& AInfo) override;

private:
  // The operation's cells that hold what it moved on the loan, in the loan's own currency.
  struct TsxLoanCells
  {
    TsxMoneyOperationsColumn Sum;
    // The interest part as the portfolio takes it off the debt (TsxOperationLinks::LoanChargeNode)
    TsxMoneyOperationsColumn Charge;
    TsxMoneyOperationsColumn Commission;
  };
  TsxLoanCells LoanCellsOf(const TsxMoneyOperationInfo& AInfo) const;
  TsxLoanCells LoanCellsOf(TsxCustomRow* AOperation) const;
  // Registers the summand "now": with the target recalculated at once when the grid is
  // interactive and the operations grid is not reloading, else left to the full
  // recalculation.
  void Register(TsxCustomNode* ASummand, TsxCustomNode* ASummary, TsxValueAggregation AKind, bool ANow);
  // The operation row's cells leave the four leaf rows' cells of column ACol.
  void Detach(TsxCustomMoneyOperations* AOps, TsxCustomRow* AOperation, int ACol);
  // A repayment as a repayment: principal and interest part into "Погашение".
  void AttachRepayment(TsxCustomMoneyOperations* AOps, TsxCustomRow* AOperation, int ACol, bool ANow);
  // The cell of ARow in column ACol.
  static TsxCustomNode* NodeAt(TsxCustomRow* ARow, int ACol);
  // The period column of the date, plan or fact; -1 when the date lies in no period.
  int PeriodColOf(TDateTime ADate, bool AIsPlan) const;
  // "Сумма кредита" of the receipts sums, at ACol, a receipt (an expense or a position
  // brought in) dated ADay.
  bool HasReceiptOn(int ACol, int ADay) const;
  // Repayments of the day counted against the receipts at ACol go back to "Погашение"
  // when no receipt of that day is left there.
  void ReleaseSameDayRepayments(TsxCustomMoneyOperations* AOps, int ACol, int ADay);
  // The seven rows and their formulas.
  void CreateRows();
  void LinkRowFormulas();
  // Lets the seven rows go of what they are accumulated into, and forgets them.
  void PruneRows();
  void ApplyTotalsLook();
  // The incoming columns and every period's plan and fact column.
  std::vector<int> FigureCols() const;

  // The loan
  QUuid FSubjID;
  QUuid FSubjCurrencyID;
  QUuid FCreditMoneyCatID;
  // The main currency the operations were attached under
  QUuid FFedMainCurrencyID;
  // The seven rows (the grid owns them)
  TsxMoneyAnalyticsCategoryRow* FCreditSummary = nullptr;
  TsxMoneyAnalyticsCategoryRow* FCreditInc = nullptr;
  TsxMoneyAnalyticsCategoryRow* FCreditSumInc = nullptr;
  TsxMoneyAnalyticsCategoryRow* FCreditCommissInc = nullptr;
  TsxMoneyAnalyticsCategoryRow* FCreditDec = nullptr;
  TsxMoneyAnalyticsCategoryRow* FCreditSumDec = nullptr;
  TsxMoneyAnalyticsCategoryRow* FCreditCommissDec = nullptr;
};
