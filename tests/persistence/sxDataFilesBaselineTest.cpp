// The sample data files of tests/data, read through the loaders: every operation of
// operations-two-years.xml lands in the grid of its year with the totals its side file
// states, and totals-by-year.xml feeds the incoming totals its comment states.

#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "grid/sxCustomNode.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyOperations.h"
#include "pages/sxEventRelays.h"
#include "support/sxTestSupport.h"

#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <memory>

namespace {

// Sample files live in the folder named by TALLYRA_TEST_DATA.
QString DataFile(const char* AName)
{
  return QStringLiteral(TALLYRA_TEST_DATA "/") + QString::fromLatin1(AName);
}

// A copy in the test's home, so that nothing writes into the sample.
QString CopyOf(const char* AName)
{
  const QString copy = sxTest::HomeFolder() + QLatin1Char('/') + QString::fromLatin1(AName);
  sxTest::WriteFile(copy, sxTest::ReadFile(DataFile(AName)));
  return copy;
}

// Sums for one year and category: the fact amounts, the plan amounts and the number of operations.
struct TsxTotals
{
  double Facts = 0;
  double Plans = 0;
  int Count = 0;
};

class DataFilesBaseline : public testing::Test
{
protected:
  void SetUp() override
  {
    // The period controller sets 2023 as the current period for the grids that use it.
    FController->SetCurrentPeriodValue(2023);
  }
  void TearDown() override
  {
    TsxFiles::Clear();
    FParent.reset();
    sxEventRelays::Reset(); // the grids are gone: so are their subscriptions
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  std::unique_ptr<TsxPeriodController> FController = std::make_unique<TsxPeriodController>();
};

} // namespace

TEST_F(DataFilesBaseline, OperationsOfTwoYearsGiveTheTotalsOfTheirSideFile)
{
  const QString file = CopyOf("operations-two-years.xml");
  auto operations = TsxCustomGrid::CreateOwned<TsxMoneyOperations>();
  operations->SetPeriodController(FController.get());
  operations->ClearGrid();
  auto history = TsxCustomGrid::CreateOwned<TsxHistoryOperations>();
  history->SetYear(2023);
  history->ClearGrid();
  operations->LoadData(file);
  history->LoadData(file);

  std::map<std::pair<int, QString>, TsxTotals> read;
  // Rows of both grids go into one map. Null rows, rows with a zero ID and header rows carry no
  // operation and are skipped.
  for (TsxCustomMoneyOperations* grid : {static_cast<TsxCustomMoneyOperations*>(operations.get()),
                                         static_cast<TsxCustomMoneyOperations*>(history.get())})
    for (int r = 0; r < grid->RowCount(); ++r) {
      TsxMoneyOperationRow* row = grid->GetOperationRows(r);
      if (!row || row->HasZeroID() || row->IsHeader())
        continue;
      TsxMoneyOperationInfo info;
      grid->GetOperations(r, info);
      int year = 0, month = 0, day = 0;
      TsxDateRoutines::TryDecodeDate(info.OperationDate, year, month, day);
      // Operations of 2023 appear only in the current-period grid, and those of other years only
      // in the history grid.
      EXPECT_EQ(year == 2023, grid == operations.get());
      // The key holds the category ID in braces and upper case, which is the form the side file's
      // lines are matched against.
      TsxTotals& totals = read[{year, info.CategoryID.toString(QUuid::WithBraces).toUpper()}];
      (info.IsPlan ? totals.Plans : totals.Facts) += info.Sum;
      ++totals.Count;
    }

  int lines = 0;
  for (const QByteArray& line : sxTest::ReadFile(DataFile("operations-two-years.totals")).split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // Comment lines and lines with fewer than three fields are skipped. A "date" line names an
    // operation ID and its expected date; every other line gives year, category, facts, plans and
    // count.
    if (line.startsWith('#') || fields.size() < 3)
      continue;
    SCOPED_TRACE(line.toStdString());
    if (fields[0] == "date") {
      // A date line is checked in the current-period grid only.
      const int index = operations->OperationByID(QUuid::fromString(QLatin1String(fields[1])));
      TsxMoneyOperationInfo info;
      operations->GetOperations(index, info);
      EXPECT_EQ(TsxDateRoutines::DateToStrAnsi(info.OperationDate), QString::fromLatin1(fields[2]));
      continue;
    }
    ++lines;
    const TsxTotals& totals = read[{fields[0].toInt(), QString::fromLatin1(fields[1])}];
    EXPECT_NEAR(totals.Facts, fields[2].toDouble(), 1e-9);
    EXPECT_NEAR(totals.Plans, fields[3].toDouble(), 1e-9);
    EXPECT_EQ(totals.Count, fields[4].toInt());
  }
  EXPECT_EQ(lines, 5);
  // The operator[] above inserts a zero entry for any line that has no matching operations. Equal
  // sizes therefore mean the totals lines and the keys read from the grids are the same set.
  EXPECT_EQ(static_cast<int>(read.size()), lines);
}

TEST_F(DataFilesBaseline, StoredYearlyTotalsFeedTheIncomingTotals)
{
  const QString file = CopyOf("totals-by-year.xml");
  auto control = TsxCustomGrid::CreateOwned<TsxMoneyControl>();
  control->SetPeriodController(FController.get());
  control->ClearGrid();
  TsxCustomRow* category = nullptr;
  // Picks the first category row at level 3 or deeper that has no children and gives it a fixed
  // ID, so the loaded totals have a known row to land on.
  for (int r = 0; r < control->RowCount() && !category; ++r)
    if (auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(control->GetRow(r));
        row && row->Level() >= 3 && !row->HasChildRows()) {
      row->SetID(QUuid::fromString(QLatin1String("{F00D0000-0000-0000-0000-000000000001}")));
      category = row;
    }
  ASSERT_NE(category, nullptr);
  control->LoadData(file);
  // Loading fills the row's incoming fact total and incoming plan total, expected as 130 and 20.
  EXPECT_EQ(category->GetNode(control->Columns()->IncomingTotals()->GetIndex())->Value(), 130);
  EXPECT_EQ(category->GetNode(control->Columns()->IncomingTotalsPlan()->GetIndex())->Value(), 20);
}
