#pragma once
// The tab of a loan: besides the loan's operations, a burndown chart of the debt still owed
// at the end of every period of the year, the fact line from the operations made and the plan
// line from the planned ones, both from the debt at the start of the year, over the burndown
// grid that keeps the loan's money per period. The grid follows the tab's operations as they
// are added, edited and deleted (also while the list loads); every rebuild of the chart reads
// the loan's calculated figures again and lays the plan line from them.

#include "money/sxCategoryRowConfig.h"
#include "money/sxMoneyOperations.h"
#include "pages/sxCustomPortfolioCategoryTab.h"

class TsxBurndownChart;
class TsxBurndownGrid;
class TsxMoneyPages;

// The loan calculation of a loan row's configuration: the interest over the whole term, the
// amount borrowed and the monthly payment.
class IsxLoanCalculationValues
{
public:
  virtual ~IsxLoanCalculationValues() = default;
  virtual double CreditInterestSum() const = 0;
  virtual double CreditSum() const = 0;
  virtual double MonthlyPaySum() const = 0;
};

class TsxCreditTab : public TsxCustomPortfolioCategoryTab
{
public:
  using TsxCustomPortfolioCategoryTab::TsxCustomPortfolioCategoryTab;
  ~TsxCreditTab() override;
  const char* className() const override { return "TsxCreditTab"; }

  // --- opening ---
  // The tab of a row of the loans group on the money pages (or the one open already): its list takes the
  // operations of the row and of every row under it, as account or as holding. The page's
  // index; -1 without a row.
  static int OpenTab(TsxMoneyPages* APages, TsxMoneyCategoryRow* ACategory);
  // The tab class OpenTab hands the pages, with the filter of every portfolio tab.
  static TsxCustomCategoryTabClass TabClass();

  TsxBurndownGrid* BurndownGrid() const;
  TsxBurndownChart* BurndownChart() const;

  // --- the loan's figures (from its configuration; zero without a loan calculation) ---
  double InitPlanValue() const { return FInitPlanValue; }
  double BurndownStep() const { return CreditBurndownStep; }
  double BurndownSum() const { return CreditBurndownSum; }
  double BurndownInterest() const { return CreditBurndownInterest; }
  // Reads the four figures from the loan row's configuration; a configuration without a loan
  // calculation leaves them as they are.
  void ReadLoanValues();
  // The loan's configuration changed (its sum, rate, term or payment): the chart is laid
  // again from the new figures.
  void LoanConfigChanged();

  // --- overrides ---
  void CreateControls() override;
  // What is owed: never below zero, also when more was repaid than received.
  double ShownBalance(double AValue) const override;
  // The burndown chart and grid.
  void SetupDiagram() override;
  // The grid's opening values and the chart's two lines.
  void FillDiagram() override;
  void OperationEdited(QObject* ASender, int AOperationIndex, const TsxMoneyOperationInfo* AOldValues) override;
  void OperationDeleted(QObject* ASender, TsxMoneyOperationInfo* AOperation) override;
  void MarkDiagramRebuildNeeded() override;
  // After the pages' update (a change of the main currency among others): a grid attached
  // under other currencies than the loan's and the main one now is fed again first.
  void DoAfterEndUpdate() override;
  // Leaving principal repaid (or interest repaid) out of the chart leaves out what was
  // received (or charged) with it, so that "Итог" stays the debt; taking it in again undoes it.
  void RowExcludedFromDiagram(QObject* ASender, int ARowIndex) override;
  void RowIncludedToDiagram(QObject* ASender, int ARowIndex) override;

private:
  // Follows the loan row's configuration: its change event keeps calling the row's own
  // handler first, then the tab's; the tab gives the row its handler back when it goes.
  void WatchLoanConfig();
  void ForgetLoanConfig();
  // The burndown grid fed again when the loan's currency or the main one is no longer the one
  // it was fed under; whether it was.
  bool RefeedOnCurrencyChange();

  // The configuration watched (the row's; borrowed) and the handler it had before
  TsxCategoryRowConfig* FLoanConfig = nullptr;
  TsxCategoryRowConfigChangedEvent FOldLoanConfigChanged;
  // The debt the balance link's plan value adds
  double FInitPlanValue = 0;
  // The loan's calculated figures
  double CreditBurndownStep = 0;
  double CreditBurndownSum = 0;
  double CreditBurndownInterest = 0;
};
