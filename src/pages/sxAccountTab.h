#pragma once
// The tab of one account or holding of the portfolio: its chart is the account's cash flow
// day by day, a Gantt chart fed by a Gantt grid. The grid follows the tab's operations as
// they are edited and deleted; the chart shows a pair of axis points for every day with
// money movements, and the hint of a bar tells the balance before and after it.

#include "charts/sxGanttChart.h"
#include "pages/sxCustomPortfolioCategoryTab.h"

class TsxGanttChart;
class TsxGanttGrid;
class TsxMoneyPages;

class TsxAccountTab : public TsxCustomPortfolioCategoryTab
{
public:
  using TsxCustomPortfolioCategoryTab::TsxCustomPortfolioCategoryTab;
  ~TsxAccountTab() override;
  const char* className() const override { return "TsxAccountTab"; }

  // --- opening ---
  // The tab of an account or a holding on the money pages (or the one open already): its
  // list takes the operations of the row and of every row under it, as account or as
  // holding. The page's index; -1 without a row.
  static int OpenTab(TsxMoneyPages* APages, TsxMoneyCategoryRow* ACategory);
  // The tab class OpenTab hands the pages, with the filter of every portfolio tab.
  static TsxCustomCategoryTabClass TabClass();
  // The tab class of an account that has no row (the budgetary one): the tab shows the
  // identity the pages give it and its list takes the operations made on that account.
  static TsxVirtualCategoryTabClass RowLessTabClass();

  // The diagram's grid; null before the diagram is set up.
  TsxGanttGrid* GanttGrid() const;
  // The diagram's chart; null before the diagram is set up.
  TsxGanttChart* GanttChart() const;
  // The hint of data row ARow at X point APoint (see the unit's comment); empty for -1.
  QString BarHint(int ARow, int APoint);
  // The balance link's plan value: the row's figure less what the year's plans brought in
  // and out, plus the incoming balance, converted as the fact value is.
  double PlanBalance(double AValue) const;

  // --- overrides ---
  void CreateControls() override;
  // The chart and the Gantt grid.
  void SetupDiagram() override;
  // The Gantt grid rebuilt from the tab's operations, then the chart's values.
  void FillDiagram() override;
  // The Gantt grid recalculates by itself.
  void RecalcDiagramGrid() override {}
  void OperationEdited(QObject* ASender, int AOperationIndex, const TsxMoneyOperationInfo* AOldValues) override;
  void OperationDeleted(QObject* ASender, TsxMoneyOperationInfo* AOperation) override;
  void OperationsCleared(QObject* ASender) override;
  // Amounts show a "+" before positive values.
  void SetupOperationColumns() override;
  // The opening balance of the grid follows the currency.
  void AccountingCurrencyChanged() override;

private:
  void DateBecameUsed(int ADateIndex, const QString& ADateTitle);
  void DateGoneUnUsed(int ADateIndex);
  void DateValuesUpdated(int ADateIndex);
  // The node the grid's first day opens with: the incoming balance in the tab's currency.
  TsxCustomNode* OpeningBalanceNode() const;
  TsxCustomNode* OtherOpeningBalanceNode() const;
  void RegisterOpeningBalance();

  bool FTabGoing = false;
  // The grid is being filled anew: its days' announcements ask for no rebuild (one runs)
  bool FFilling = false;
};
