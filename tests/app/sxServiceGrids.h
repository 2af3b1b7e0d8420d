/*
 * Builds four real money grids for the service tests and serves them through the money pages' grid
 * interfaces. Each grid comes from Make and is recorded in FGrids, then bound to the others and
 * given fixed IDs, so tests can find rows across reloads. Cell, All and Reload read and refill the
 * operations list. SameTotals compares two money controls figure by figure. The destructor unbinds
 * the grids first, then tears down and deletes whichever grids still exist.
 */
#pragma once
// The bound money grids that the service tests work on, answering the money pages'
// interfaces: the money control, the operations list, the history and the portfolio, bound by
// the real binder, with food (and bread under it), job incomes and a cash account.

#include "app/sxOperationsService.h"

#include "core/sxDateRoutines.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"

#include "sxAppTestFakes.h"

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace sxAppTest {

inline TDateTime Date(int AYear, int AMonth, int ADay)
{
  // Zeroed first: this is what comes back if the call writes nothing for an invalid date.
  TDateTime result = 0;
  TsxDateRoutines::TryEncodeDate(AYear, AMonth, ADay, result);
  return result;
}

inline QUuid Fixed(int AIndex)
{
  // The index fills the last group as 12 decimal digits padded with zeros, e.g. 4 gives
  // {00000000-0000-0000-0000-000000000004}; the same index always yields the same ID.
  return QUuid(QStringLiteral("{00000000-0000-0000-0000-%1}").arg(AIndex, 12, 10, QLatin1Char('0')));
}

inline const QUuid cFood = Fixed(1);
inline const QUuid cBread = Fixed(2); // a sub-category of food
inline const QUuid cJob = Fixed(3);
inline const QUuid cCash = Fixed(4);

// The money control, the operations list, the history and the portfolio, bound by the real
// binder, with food (and bread under it), job incomes and a cash account.
class TsxServiceGrids : public TsxFakeMoneyPages, public IsxMoneyPagesGrids
{
public:
  TsxServiceGrids(QWidget* AParent, TsxPeriodController* APeriod, TsxPlanController* APlans)
  {
    Control = Make<TsxMoneyControl>(AParent, APeriod);
    Control->SetPlanController(APlans);
    Operations = Make<TsxMoneyOperations>(AParent, APeriod);
    Operations->SetPlanController(APlans);
    History = Make<TsxHistoryOperations>(AParent, APeriod);
    Portfolio = Make<TsxPortfolioControl>(AParent, APeriod);
    // Binding makes the operations list feed the money control and the portfolio; a failed bind is
    // reported but construction goes on.
    EXPECT_TRUE(TsxBindManager::BindTo(Control, Operations));
    EXPECT_TRUE(TsxBindManager::BindMore(Portfolio, Operations));
    // Only the two tree grids run the config hooks, with an empty name, before any row below gets
    // an ID or a child.
    for (TsxTreeGrid* grid : {static_cast<TsxTreeGrid*>(Control), static_cast<TsxTreeGrid*>(Portfolio)}) {
      grid->DoBeforeLoadConfig(grid, QString());
      grid->DoConfigLoaded(grid, QString());
    }
    Control->Expenses()->Kind(0)->SetID(cFood);
    Control->Incomes()->JobIncomes()->SetID(cJob);
    const TsxAppointment bread{"Bread", QStringLiteral("Хлеб")};
    // AddNewRow returns the new row's index, which GetRow turns into the row; bread hangs under
    // the first expense kind, the same row as food.
    Control->GetRow(Control->AddNewRow(&bread, Control->Expenses()->Kind(0)))->SetID(cBread);
    const TsxAppointment cash{"H1", QStringLiteral("Кошелёк")};
    Portfolio->GetRow(Portfolio->AddNewRow(&cash, Portfolio->AccountCurrents()->Cash()))->SetID(cCash);
  }
  ~TsxServiceGrids() override
  {
    // Unbinding comes before any deletion, so no binding is left pointing at a deleted grid.
    TsxBindManager::UnBindFrom(Control, nullptr);
    // QPointer turns null for a grid already destroyed elsewhere, so that grid is skipped rather
    // than deleted twice.
    for (const QPointer<TsxCustomGrid>& grid : FGrids)
      if (grid) {
        grid->teardown();
        delete grid.data();
      }
  }
  TsxServiceGrids(const TsxServiceGrids&) = delete;
  TsxServiceGrids& operator=(const TsxServiceGrids&) = delete;

  TsxCustomMoneyOperations* OperationsGrid() const override { return Operations; }
  TsxCustomMoneyOperations* HistoryOperationsGrid() const override { return History; }
  TsxMoneyControl* MoneyControlGrid() const override { return Control; }
  TsxPortfolioControl* PortfolioControlGrid() const override { return Portfolio; }

  TsxCustomNode* Cell(const QUuid& ACategory, bool AIsPlan, TDateTime ADate) const
  {
    // RowByID is dereferenced unchecked: ACategory must be one of the IDs set in the constructor.
    return Control->RowByID(ACategory)->GetNode(Control->Columns()->PeriodCol(AIsPlan, ADate));
  }
  // Every operation of the list (the period rows of the several-years layout are none).
  std::vector<TsxMoneyOperationInfo> All() const
  {
    std::vector<TsxMoneyOperationInfo> result;
    for (int r = 0; r < Operations->RowCount(); ++r)
      if (TsxMoneyOperationRow* row = Operations->GetOperationRows(r);
          row && !row->OperationID().isNull() && row->OperationType() != TsxMoneyOperationType::mtpUnknown) {
        TsxMoneyOperationInfo info;
        Operations->GetOperations(r, info);
        result.push_back(info);
      }
    return result;
  }
  void Reload(const std::vector<TsxMoneyOperationInfo>& AInfos)
  {
    // Deleting from the last row down keeps the indices of rows not yet visited valid; rows
    // without an operation ID stay.
    for (int r = Operations->RowCount() - 1; r >= 0; --r)
      if (TsxMoneyOperationRow* row = Operations->GetOperationRows(r); row && !row->OperationID().isNull())
        Operations->DeleteRow(r);
    // The operations are added inside a data-load guard, and Commit ends it only after all of them
    // are in.
    TsxGridLoadGuard load(*Operations, TsxGridLoadGuard::glpData, Operations, QString());
    for (const TsxMoneyOperationInfo& info : AInfos)
      Operations->AddOperation(info);
    load.Commit();
  }

  TsxMoneyControl* Control = nullptr;
  TsxMoneyOperations* Operations = nullptr;
  TsxHistoryOperations* History = nullptr;
  TsxPortfolioControl* Portfolio = nullptr;

private:
  template <typename T>
  T* Make(QWidget* AParent, TsxPeriodController* APeriod)
  {
    // Each grid goes into FGrids at once, so the destructor deletes it even if a later step fails.
    auto* grid = TsxCustomGrid::Create<T>(AParent);
    FGrids.emplace_back(grid);
    grid->SetPeriodController(APeriod);
    grid->ClearGrid();
    return grid;
  }

  std::vector<QPointer<TsxCustomGrid>> FGrids;
};

// Every figure of both money controls alike; the first difference is reported.
inline testing::AssertionResult SameTotals(TsxMoneyControl* A, TsxMoneyControl* B)
{
  // Equal layouts are checked first, so every (column, row) pair below exists in both grids.
  if (A->RowCount() != B->RowCount() || A->ColCount() != B->ColCount())
    return testing::AssertionFailure() << "the layouts differ";
  for (int r = 0; r < A->RowCount(); ++r)
    for (int c = 0; c < A->ColCount(); ++c) {
      const double a = A->GetGridNode(c, r)->Value();
      const double b = B->GetGridNode(c, r)->Value();
      // Values within 1e-9 count as equal; the first cell off by more stops the scan with its row
      // title and column.
      if (std::abs(a - b) > 1e-9)
        return testing::AssertionFailure() << "row " << r << " (" << A->GetRow(r)->Appointment().constData()
                                           << ") column " << c << ": " << a << " against " << b;
    }
  return testing::AssertionSuccess();
}

} // namespace sxAppTest
