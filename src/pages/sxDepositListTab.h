#pragma once
// The tab of a group of deposits: the account-list tab with the group's interest total in the
// header beside its balance, the group's balance and interest by period in its chart
// ("диаграмма"), the review grouped by bank or by currency from the balance link's
// menu, and a new operation started from the review made for the holding of its row: an
// income from an interest cell, a deposit into it from any other.

#include "pages/sxAccountListTab.h"
#include "grid/sxCustomFilter.h"

#include <QPointer>
#include <memory>
#include <vector>

class QAction;
class TsxCustom2DPeriodicChart;
class TsxFormula;
class TsxMoneyAnalyticsGrid;
class TsxMoneyLink;
class TsxMoneyPages;
class TsxPortfolioGridCategoryRow;

class TsxDepositListTab : public TsxAccountListTab
{
public:
  using TsxAccountListTab::TsxAccountListTab;
  ~TsxDepositListTab() override;
  const char* className() const override { return "TsxDepositListTab"; }

  // --- opening ---
  // The tab of a group of deposits on the money pages (or the one open already): its list
  // takes the operations of the group's row and of every row under it. The page's index; -1
  // without a row.
  static int OpenTab(TsxMoneyPages* APages, TsxMoneyCategoryRow* ACategory);
  // The tab class OpenTab hands the pages, with the filter of every portfolio tab.
  static TsxCustomCategoryTabClass TabClass();

  TsxMoneyLink* IncomeTotalLabel() const { return FIncomeTotalLabel; }
  QAction* GroupByOwnerItem() const { return pmiGroupByOwner; }
  QAction* GroupByCurrencyItem() const { return pmiGroupByCurrency; }
  // The chart of the group's balance and interest by period and its data grid.
  TsxCustom2DPeriodicChart* PeriodicChart() const;
  TsxMoneyAnalyticsGrid* FiguresGrid() const;
  // The grid's rows of the group's balance ("Остаток") and interest; null until filled.
  TsxMoneyCategoryRow* FiguresRow() const { return FFiguresRow; }
  TsxMoneyCategoryRow* InterestRow() const { return FInterestRow; }
  // The deposits the chart sums: every holding below the tab's row that holds no other.
  std::vector<TsxPortfolioGridCategoryRow*> GroupDeposits() const;

  // The record of a new operation started from a cell of the review or of the diagram's grid.
  void NewOperationAnswer(QObject* ASender, TsxCustomNode* ANode, TsxMoneyOperationInfo* AInfo);
  // The balance link's plan value: the group's figure less what the year's plans brought in
  // and out, plus the incoming balance; 0 while there is nothing to read it against.
  double PlanBalance(double AValue) const;

  // --- overrides ---
  void CreateControls() override;
  void AfterSetup() override;
  void SetupReview() override;
  void CreateBalanceMenu() override;
  void RebuildReview() override;
  // The diagram's data grid: an analytics grid whose new operations are the tab's.
  void SetupDiagram() override;
  void FillDiagram() override;
  void RowExcludedFromDiagram(QObject* ASender, int ARowIndex) override;
  void RowIncludedToDiagram(QObject* ASender, int ARowIndex) override;
  // A deposit that joins or leaves the group joins or leaves the chart too.
  int AddHoldingRow(TsxMoneyCategoryRow* AHolding) override;
  void RemoveHoldingRow(TsxMoneyCategoryRow* AHolding) override;
  // Besides the operations and the review, the group's chart ("диаграмма").
  void AddToggles() override;
  void OperationEdited(QObject* ASender, int AOperationIndex, const TsxMoneyOperationInfo* AOldValues) override;
  // The chart's figures are copies: an operation that goes asks for them anew.
  void OperationDeleted(QObject* ASender, TsxMoneyOperationInfo* AOperation) override;
  void DisplaySettingsChanged() override;
  void ArrangeControls() override;

private:
  // The labels read nothing while the tab has no diagram grid, it reloads, or the tab is
  // being loaded or destroyed.
  bool PlanValuesReadable() const;
  // The chart converts the deposits at the rates of its filling: it follows their Rate cells
  // in the portfolio and is filled again once a rate has moved (checked after the change has
  // gone through, so that a recalculation that leaves the rates as they were costs nothing).
  void WatchRates(const std::vector<TsxPortfolioGridCategoryRow*>& ADeposits);
  void RateMayHaveChanged();
  void CheckRates();
  static std::vector<double> RatesOf(const std::vector<TsxPortfolioGridCategoryRow*>& ADeposits);

  QPointer<TsxMoneyLink> FIncomeTotalLabel;
  QPointer<QAction> pmiGroupByOwner;
  QPointer<QAction> pmiGroupByCurrency;
  bool FGoing = false;
  // Rows of the diagram's grid (the grid owns them)
  TsxMoneyCategoryRow* FFiguresRow = nullptr;
  TsxMoneyCategoryRow* FInterestRow = nullptr;
  // The deposits' rates the chart was filled at, and the formula over their Rate cells that
  // tells of a change
  std::unique_ptr<TsxFormula> FRatesWatch;
  std::vector<double> FFilledRates;
  int FWatchedRates = 0;
  bool FRateCheckPosted = false;
};
