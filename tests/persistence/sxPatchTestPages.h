/*
 * Builds, for the patcher tests, the five money grids a patch can touch and hands them out through
 * IsxPatchPages, with typed getters the tests use to inspect the results. The four grids made by
 * Make share one period controller; the history grid is made apart and set to the year before the
 * controller's current period. Target() bundles the pages with Accounting, which returns MinDate
 * as the earliest operation and stores the year SetStartYear receives. Copying is deleted because
 * the destructor deletes the grids the pages own.
 */
#pragma once
// Bare grids of the money pages for the patcher tests: a money control, a portfolio, a
// tags grid, the operations and the history, all fresh as a new file leaves them, with an
// accounting stand-in that records the start year it is given.

#include "grid/sxCustomGrid.h"
#include "grid/sxPeriodController.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxEventRelays.h"
#include "persistence/sxPatchPages.h"

namespace sxTest {

class TsxPatchTestAccounting : public IsxPatchAccounting
{
public:
  double MinOperationDate() override { return MinDate; }
  void SetStartYear(int AYear) override { StartYear = AYear; }
  double MinDate = 0;
  int StartYear = 0;
};

class TsxPatchTestPages : public IsxPatchPages
{
public:
  // Make gives four grids the shared period controller and clears them. The history grid gets no
  // controller; it is set to the year before the controller's current period and then cleared.
  TsxPatchTestPages()
  {
    FMoneyControl = Make<TsxMoneyControl>();
    FPortfolio = Make<TsxPortfolioControl>();
    FTags = Make<TsxTagsControl>();
    FOperations = Make<TsxMoneyOperations>();
    FHistory = TsxCustomGrid::Create<TsxHistoryOperations>(nullptr);
    FHistory->SetYear(FController.CurrentPeriodValue() - 1);
    FHistory->ClearGrid();
  }
  // Tears the grids down in the reverse order of their creation, then resets the event relays so
  // no subscription of a deleted grid remains for the next test.
  ~TsxPatchTestPages() override
  {
    for (TsxCustomGrid* grid : std::initializer_list<TsxCustomGrid*>{FHistory, FOperations, FTags, FPortfolio,
                                                                     FMoneyControl}) {
      grid->teardown();
      delete grid;
    }
    sxEventRelays::Reset();
  }
  TsxPatchTestPages(const TsxPatchTestPages&) = delete;
  TsxPatchTestPages& operator=(const TsxPatchTestPages&) = delete;

  void BeginUpdate() override { ++UpdateDepth; }
  void EndUpdate() override { --UpdateDepth; }
  TsxMoneyControlGrid* MoneyControl() const override { return FMoneyControl; }
  TsxPortfolioControlGrid* PortfolioControl() const override { return FPortfolio; }
  TsxTagsControlGrid* TagsControl() const override { return FTags; }
  TsxCustomMoneyOperationsGrid* MoneyOperations() const override { return FOperations; }
  TsxCustomMoneyOperationsGrid* HistoryOperations() const override { return FHistory; }

  // Holds pointers to these pages and their Accounting, so the pages must outlive any target taken
  // from them.
  TsxPatchTarget Target() { return {this, &Accounting}; }
  TsxMoneyControl* MoneyControlGrid() const { return FMoneyControl; }
  TsxPortfolioControl* Portfolio() const { return FPortfolio; }
  TsxTagsControl* Tags() const { return FTags; }
  TsxMoneyOperations* Operations() const { return FOperations; }
  TsxHistoryOperations* History() const { return FHistory; }

  TsxPatchTestAccounting Accounting;
  int UpdateDepth = 0;

private:
  template <typename T>
  T* Make()
  {
    T* grid = TsxCustomGrid::Create<T>(nullptr);
    grid->SetPeriodController(&FController);
    grid->ClearGrid();
    return grid;
  }

  TsxPeriodController FController;
  TsxMoneyControl* FMoneyControl = nullptr;
  TsxPortfolioControl* FPortfolio = nullptr;
  TsxTagsControl* FTags = nullptr;
  TsxMoneyOperations* FOperations = nullptr;
  TsxHistoryOperations* FHistory = nullptr;
};

} // namespace sxTest
