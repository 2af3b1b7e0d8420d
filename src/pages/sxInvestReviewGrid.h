#pragma once
// The review of a group of holdings (deposits): one row per holding, grouped under owner
// (bank) rows or under currency rows, with the holding's currency, yield, deposits made,
// interest earned and balance, each as plan and fact, the highest balance it ever reached and
// the interest accrued over its whole life. Every value is a link to the holding's row in the
// portfolio; the grid computes only the highest balance, from the dated operations behind
// those rows.
//
// Two column sets stand side by side: the values in the holding's own currency and the same
// values in the main currency; the main-currency data mode shows the second set in place of
// the first. Every holding has a group row of each kind from the start, so that switching the
// grouping only moves rows. A group of owners sums its holdings in the main currency (they may
// hold different currencies); a group of one currency sums them in that currency.

#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxMoneyOperationsNodeSorter.h"
#include "money/sxMoneyTypes.h"
#include "pages/sxInvestReviewRules.h"

#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

class TsxCurrencyList;
class TsxVisualCol;

// The columns of the review, in the order they are made.
enum class TsxInvestReviewColumn : std::uint8_t
{
  ircCurrency,
  ircYield,
  ircRate,
  ircPeriod,
  ircBringInPlan,
  ircBringInFact,
  ircInterestPlan,
  ircInterestFact,
  ircBalancePlan,
  ircBalanceFact,
  ircTopBalance,
  ircTotalIncome,
  ircBringInPlanSum,
  ircBringInFactSum,
  ircInterestPlanSum,
  ircInterestFactSum,
  ircBalancePlanSum,
  ircBalanceFactSum,
  ircTopBalanceSum,
  ircTotalIncomeSum
};

class TsxInvestReviewGrid : public TsxMoneyAnalyticsGrid
{
public:
  static constexpr int ColumnCount = 20;

  explicit TsxInvestReviewGrid(QWidget* AParent = nullptr);
  ~TsxInvestReviewGrid() override;
  void init() override;
  void teardown() override;
  const char* className() const override { return "TsxInvestReviewGrid"; }

  // --- the columns (null until made) ---
  TsxVisualCol* Column(TsxInvestReviewColumn AColumn) const { return FColumns[static_cast<int>(AColumn)]; }
  TsxVisualCol* Yield() const { return Column(TsxInvestReviewColumn::ircYield); }
  TsxVisualCol* Rate() const { return Column(TsxInvestReviewColumn::ircRate); }
  TsxVisualCol* Currency() const { return Column(TsxInvestReviewColumn::ircCurrency); }
  TsxVisualCol* Period() const { return Column(TsxInvestReviewColumn::ircPeriod); }
  TsxVisualCol* BringInPlan() const { return Column(TsxInvestReviewColumn::ircBringInPlan); }
  TsxVisualCol* BringInFact() const { return Column(TsxInvestReviewColumn::ircBringInFact); }
  TsxVisualCol* InterestPlan() const { return Column(TsxInvestReviewColumn::ircInterestPlan); }
  TsxVisualCol* InterestFact() const { return Column(TsxInvestReviewColumn::ircInterestFact); }
  TsxVisualCol* BalancePlan() const { return Column(TsxInvestReviewColumn::ircBalancePlan); }
  TsxVisualCol* BalanceFact() const { return Column(TsxInvestReviewColumn::ircBalanceFact); }
  TsxVisualCol* TopBalance() const { return Column(TsxInvestReviewColumn::ircTopBalance); }
  TsxVisualCol* TotalIncome() const { return Column(TsxInvestReviewColumn::ircTotalIncome); }
  TsxVisualCol* BringInPlanSum() const { return Column(TsxInvestReviewColumn::ircBringInPlanSum); }
  TsxVisualCol* BringInFactSum() const { return Column(TsxInvestReviewColumn::ircBringInFactSum); }
  TsxVisualCol* InterestPlanSum() const { return Column(TsxInvestReviewColumn::ircInterestPlanSum); }
  TsxVisualCol* InterestFactSum() const { return Column(TsxInvestReviewColumn::ircInterestFactSum); }
  TsxVisualCol* BalancePlanSum() const { return Column(TsxInvestReviewColumn::ircBalancePlanSum); }
  TsxVisualCol* BalanceFactSum() const { return Column(TsxInvestReviewColumn::ircBalanceFactSum); }
  TsxVisualCol* TopBalanceSum() const { return Column(TsxInvestReviewColumn::ircTopBalanceSum); }
  TsxVisualCol* TotalIncomeSum() const { return Column(TsxInvestReviewColumn::ircTotalIncomeSum); }

  // --- grouping and data mode ---
  TsxPortfolioCategoriesGroupBy GroupBy() const { return FGroupBy; }
  // Another grouping moves every holding under its group row of the new kind.
  void SetGroupBy(TsxPortfolioCategoriesGroupBy AValue);
  // The group rows of the current grouping; empty for a grouping without group rows.
  const std::vector<TsxMoneyCategoryRow*>& GroupRows() const;
  bool MainCurrencyDataMode() const { return FMainCurrencyDataMode; }
  void SetMainCurrencyDataMode(bool AValue);
  // The rates the highest balance in the main currency is converted with (not owned).
  const TsxCurrencyList* Currencies() const { return FCurrencies; }
  void SetCurrencies(const TsxCurrencyList* AValue) { FCurrencies = AValue; }

  // One holding more (one that joined the group after the rows were loaded): its row under its
  // group row, read as the loaded ones are. The row's index; -1 when the holding has no source.
  int AddHolding(TsxMoneyCategoryRow* AHolding, TsxMoneyCategoryRow* ATopMostParent);

  // The set of columns on screen follows the data mode and the plan display; holdings show
  // their currency beside each value unless the view is in one currency.
  void UpdateCurrencyColumns();

  // --- the highest balance (value handlers) ---
  // Of a holding's cell: from the operations behind the portfolio nodes the cell sums.
  void CalcTopBalance(TsxCustomNode* ANode, double& AValue);
  // Of a group's cell: from the operations of all the holdings whose cells it sums.
  void CalcGroupTopBalance(TsxCustomNode* ANode, double& AValue);

  // --- overrides ---
  void SetupAverageColumns() override;
  void CreateColumns() override;
  void SetDefaultConfig() override;
  void SetDefaultStruct() override;
  TsxMoneyCategoryRow* GetParentRowForSubcategory(TsxMoneyCategoryRow* ASubcategory,
                                                  TsxMoneyCategoryRow* ATopMostParent) override;
  void LinkSourceRow(TsxConfigurableMoneyCategoryRow* ASource, TsxMoneyCategoryRow* ARow) override;
  void ShowPlanChanged() override;
  void RowRemoving(int AIndex) override;

protected:
  void RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow, TsxCustomRow* AChildRow) override;
  void AfterSetDefaultStruct() override;
  void BeforeClearGrid() override;

private:
  using TsxNodeList = std::vector<TsxCustomNode*>;

  // The group row of the kind for the holding (found or made); null for kinds without rows.
  TsxMoneyCategoryRow* GroupRowFor(TsxPortfolioCategoriesGroupBy AKind, TsxMoneyCategoryRow* AHolding,
                                   TsxMoneyCategoryRow* ATopMostParent);
  TsxMoneyCategoryRow* CreateGroupRow(TsxPortfolioCategoriesGroupBy AKind, const QString& ATitle,
                                      TsxMoneyCategoryRow* AHolding, TsxMoneyCategoryRow* ATopMostParent);
  void GroupChildRemoved(TsxMoneyCategoryRow* AGroupRow, TsxTreeRow* AChild);
  void Regroup(TsxPortfolioCategoriesGroupBy AFormer);
  std::vector<TsxMoneyCategoryRow*>* GroupList(TsxPortfolioCategoriesGroupBy AKind);
  // The title the holding is grouped by: a review row's shortened title is not.
  QString HoldingTitle(const TsxMoneyCategoryRow* AHolding) const;
  // The holding's title as its group row shows it.
  void ApplyHoldingTitle(TsxMoneyCategoryRow* AHolding);
  // The links a holding row makes to its group row; with AUnlink taken back.
  void LinkToGroup(TsxCustomRow* AChild, TsxCustomRow* AParent, bool AUnlink);
  // The columns of the base grid that the review does not show.
  void HideBaseColumns();
  // The flows of X (summed into a highest-balance cell with AKind) into the lists.
  static void CollectFlows(TsxTreeNode* AX, TsxValueAggregation AKind, TsxNodeList& AInflows, TsxNodeList& AOutflows);
  void PrepareFlowNodes(TsxNodeList& AList) const;
  // The operations behind a highest-balance cell (of a holding, or of a group: one level
  // deeper), in date order; false when there is nothing to read.
  bool CollectOperations(TsxCustomNode* ANode, bool AGroupForm, TsxNodeList& AInflows, TsxNodeList& AOutflows);
  std::vector<sxInvestReview::TsxFlow> FlowsOf(const TsxNodeList& ANodes, bool AConvert) const;
  double Merge(const TsxNodeList& AInflows, const TsxNodeList& AOutflows, bool AConvert) const;
  double TopBalanceOf(TsxCustomNode* ANode, bool AGroupForm);
  // The text of a holding's "Срок" cell: the time it has held money.
  QString TermText(TsxCustomNode* ANode);
  bool InColumn(const TsxCustomNode* ANode, TsxInvestReviewColumn AColumn) const;
  // A title wider than its column ("Пополнения, RUB", "Начислено за все время") widens the
  // column to show whole; a column and its main-currency twin keep one width.
  void WidenColumnsToTheirTitles();

  // The columns (not owned)
  TsxVisualCol* FColumns[ColumnCount] = {};
  // The operations' order for the highest balance
  std::unique_ptr<TsxMoneyOperationsNodeSorter> FMoneyNodesSorter;
  // The group rows of each kind (the grid owns the rows)
  std::vector<TsxMoneyCategoryRow*> FOwnerList;
  std::vector<TsxMoneyCategoryRow*> FCurrencyList;
  // The full title of each holding row, as the portfolio has it
  std::unordered_map<const TsxCustomRow*, QString> FHoldingTitles;
  // Switches
  TsxPortfolioCategoriesGroupBy FGroupBy = TsxPortfolioCategoriesGroupBy::pcgbOwner;
  bool FMainCurrencyDataMode = false;
  const TsxCurrencyList* FCurrencies = nullptr; // not owned
};
