#pragma once
// The data grid beside a deposit's chart: an analytics grid with a plan and a fact column per
// period and, under the deposit's own row ("Остаток"), two rows: "Пополнение" (the money
// brought in less the money taken out) and "Проценты" (the interest earned). Each operation
// of the deposit that the portfolio counts in the deposit's money brought in, taken out or
// earned is attached to the period of its date, in the plan or the fact column; the opening
// balance and interest of the year go into the incoming totals. The deposit's row is the sum
// of the two in the incoming and year columns and, in each period's column, the balance at
// the period's end: the opening balance and every movement up to it. Interest paid into an
// account counts under "Проценты" but not in the balance, which follows the portfolio's, and
// so do the fees paid out of the deposit. A deposit counts in its own money; a group of
// deposits in the main currency, as its header does.

#include "money/sxMoneyAnalyticsGrid.h"

#include <functional>
#include <vector>

class TsxMoneyOperationRow;
class TsxPortfolioGridCategoryRow;

class TsxDepositGrid : public TsxMoneyAnalyticsGrid
{
public:
  using TsxMoneyAnalyticsGrid::TsxMoneyAnalyticsGrid;
  const char* className() const override { return "TsxDepositGrid"; }

  // The codes of the two rows under the deposit's row (a row's code in the grid follows its
  // parent's).
  static inline const QByteArray BalanceAppointment = QByteArrayLiteral("DEPOSIT:BALANCE");
  static inline const QByteArray InterestAppointment = QByteArrayLiteral("DEPOSIT:INTEREST");

  // Clears the data and builds the rows of the deposit ADeposit anew (its row found through
  // OnAddCategoryToAnalytics by its appointment). The deposit's row, or null when it cannot be
  // added.
  TsxMoneyCategoryRow* Fill(TsxPortfolioGridCategoryRow* ADeposit);
  TsxMoneyCategoryRow* DepositRow() const { return FDepositRow; }

  // The two rows under a deposit's row in any analytics grid.
  struct TsxFigureRows
  {
    TsxMoneyCategoryRow* Balance = nullptr;
    TsxMoneyCategoryRow* Interest = nullptr;
  };
  // Adds "Пополнение" and "Проценты" under AParent of AGrid, fed by every deposit of
  // ADeposits: a group of deposits shows their sum, each deposit in its own money or, with
  // AInMainCurrency, in the main currency at today's rate. Their year totals sum their periods.
  static TsxFigureRows AddFigureRows(TsxMoneyAnalyticsGrid& AGrid, TsxMoneyCategoryRow* AParent,
                                     const std::vector<TsxPortfolioGridCategoryRow*>& ADeposits, bool AInMainCurrency);
  // A row of AGrid of its own (not a copy of another grid's row): code, title, operation type
  // and internal index.
  static TsxMoneyCategoryRow* AddOwnRow(TsxMoneyAnalyticsGrid& AGrid, const QByteArray& ACode, const QString& ATitle,
                                        TsxMoneyCategoryRow* AParent, TsxMoneyOperationType AType, int AInternalIndex);
  // What one unit of ADeposit's own money is worth in the main currency today, as the
  // portfolio converts the deposit's balance: its rate times its currency's.
  static double MainCurrencyFactor(const TsxPortfolioGridCategoryRow* ADeposit);
  TsxMoneyCategoryRow* BalanceRow() const { return FBalanceRow; }
  TsxMoneyCategoryRow* InterestRow() const { return FInterestRow; }

  // --- overrides ---
  void SetDefaultStruct() override;
  // The deposit's row sums its two rows: it takes nothing from the portfolio's periods, only
  // the deposit's entity (its renames and its deletion).
  void LinkSourceRow(TsxConfigurableMoneyCategoryRow* ASource, TsxMoneyCategoryRow* ARow) override;

private:
  // The rows a deposit's figures go into: its money brought in less taken out, its interest,
  // and what leaves its balance besides (interest paid out, fees).
  struct TsxFigureTargets
  {
    TsxMoneyCategoryRow* Balance = nullptr;
    TsxMoneyCategoryRow* Interest = nullptr;
    TsxMoneyCategoryRow* Rests = nullptr;
  };
  static void LinkDeposit(const TsxMoneyControlGridColumns* AColumns, TsxPortfolioGridCategoryRow* ADeposit,
                          const TsxFigureTargets& AInto);
  // The same through hidden rows of ADeposit's own whose every cell is multiplied by AFactor.
  static void LinkConverted(TsxMoneyAnalyticsGrid& AGrid, TsxPortfolioGridCategoryRow* ADeposit, double AFactor,
                            const TsxFigureTargets& AInto);
  // ARests ("Остаток" above the balance row ABalance) shows the balance at the end of each
  // period, plan and fact, instead of the period's movements.
  static void LinkRunningBalance(const TsxMoneyControlGridColumns& AColumns, TsxMoneyCategoryRow* ARests,
                                 TsxMoneyCategoryRow* ABalance);
  // The deposit's operations of type AType that ANode sums go into ARow's cells of their
  // periods in AColumns: an operation the portfolio adds with AKind, one it subtracts the
  // other way. With APaidOutOnly only the operations booked on a real account (interest paid
  // out of the deposit) go, into the periods' cells and into the year's column of ARow.
  static void AttachOperations(const TsxMoneyControlGridColumns* AColumns, TsxCustomNode* ANode, TsxCustomRow* ARow,
                               TsxValueAggregation AKind, TsxMoneyOperationType AType, bool APaidOutOnly = false);
  // The fees ADeposit pays out of its own money go off ARests ("Остаток") in their periods
  // and its year's column, as they go off the portfolio's balance of the deposit.
  static void AttachFees(const TsxMoneyControlGridColumns* AColumns, TsxPortfolioGridCategoryRow* ADeposit,
                         TsxCustomRow* ARests);
  // Which summands of a node go: the operation and the kind the node sums it with.
  using TsxSummandFilter = std::function<bool(const TsxMoneyOperationRow&, TsxValueAggregation)>;
  // The operations of ANode that ATakes lets through go into ARow's cells of their periods
  // (and, with AIntoYear, into its year's column): one ANode adds with AKind, one it subtracts
  // the other way.
  static void AttachSummands(const TsxMoneyControlGridColumns* AColumns, TsxCustomNode* ANode, TsxCustomRow* ARow,
                             TsxValueAggregation AKind, bool AIntoYear, const TsxSummandFilter& ATakes);

  // The three rows (the grid owns them); null until filled
  TsxMoneyCategoryRow* FDepositRow = nullptr;
  TsxMoneyCategoryRow* FBalanceRow = nullptr;
  TsxMoneyCategoryRow* FInterestRow = nullptr;
};
