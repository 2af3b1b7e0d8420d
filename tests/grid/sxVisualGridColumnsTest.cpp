// Column sets: period arithmetic of a temporal grid in both period modes, plan columns told
// by their codes, named properties that follow the column carrying their code (renamed,
// taken over by another column, deleted, reset), and the total nodes of one row.

#include "grid/sxVisualGridColumns.h"

#include "core/sxDateRoutines.h"
#include "grid/sxIPeriodical.h"
#include "grid/sxPeriodController.h"
#include "grid/sxVisualGrid.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

TDateTime Date(int AYear, int AMonth, int ADay)
{
  TDateTime result = 0;
  EXPECT_TRUE(TsxDateRoutines::TryEncodeDate(AYear, AMonth, ADay, result));
  return result;
}

// A money column set with one property that also sets the fact total, as the concrete sets do.
class TestColumns : public TsxMoneyGridColumns
{
public:
  explicit TestColumns(TsxCustomGrid* AGrid) : TsxMoneyGridColumns(AGrid)
  {
    BindColumnProperty("YearTotals", &FYearTotals, [this](TsxVisualCol* ACol) { SetTotalFact(ACol); });
    BindColumnProperty("YearTotalsPlan", &FYearTotalsPlan, [this](TsxVisualCol* ACol) { SetTotalPlan(ACol); });
    BindColumnProperty("Comment", &FComment);
  }
  TsxVisualCol* YearTotals() const { return FYearTotals; }
  TsxVisualCol* Comment() const { return FComment; }

  int Setups = 0;
  void UpdateColAppointments() override { ++Setups; }
  void UpdateColTitles() override {}
  void SetDefaultConfig() override {}
  void HideInternalColumns() override {}
  void ShowInternalDataInDebug() override {}

private:
  TsxVisualCol* FYearTotals = nullptr;
  TsxVisualCol* FYearTotalsPlan = nullptr;
  TsxVisualCol* FComment = nullptr;
};

// A period-bound grid that owns a column set and reports its columns' codes to it.
class PeriodGrid : public TsxVisualGrid, public IsxPeriodical
{
public:
  using TsxVisualGrid::TsxVisualGrid;
  void init() override
  {
    TsxVisualGrid::init();
    FColumns = std::make_unique<TestColumns>(this);
  }
  IsxVisualGridColumns* GetColumns() override { return FColumns.get(); }
  TestColumns* Columns() const { return FColumns.get(); }
  void ColAppointmentChanged(TsxCustomCol* ACol, const QByteArray& AOld, const QByteArray& ANew) override
  {
    if (FColumns)
      FColumns->ColAppointmentChanged(ACol, AOld, ANew);
  }
  void PeriodChanged(QObject*) override {}
  void PeriodWidthChanged(QObject*, int) override {}
  void SetPeriodController(TsxPeriodController* AValue) override { FController = AValue; }
  TsxPeriodController* PeriodController() const override { return FController; }

  int AddCol(const QByteArray& ACode)
  {
    const TsxAppointment appointment{ACode, QString()};
    return AddNewCol(&appointment);
  }

protected:
  void ColRemoving(int AIndex) override
  {
    TsxVisualGrid::ColRemoving(AIndex);
    FColumns->ColRemoving(GetCol(AIndex));
  }

private:
  std::unique_ptr<TestColumns> FColumns;
  TsxPeriodController* FController = nullptr;
};

class ColumnsFixture : public testing::Test
{
protected:
  void SetUp() override { FGrid = TsxCustomGrid::Create<PeriodGrid>(FParent.get()); }
  void TearDown() override { FGrid->teardown(); }

  // Column 0 the titles, then a plan and a fact column per period with the mode's codes.
  void AddPeriodColumns(const QByteArray& APeriodCode, int ACount)
  {
    FGrid->AddCol("Title");
    for (int i = 1; i <= ACount; ++i) {
      FGrid->AddCol(APeriodCode + ":PLAN:" + QByteArray::number(i));
      FGrid->AddCol(APeriodCode + ":FACT:" + QByteArray::number(i));
    }
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  PeriodGrid* FGrid = nullptr;
  TsxPeriodController FController; // the current year, 2024
};

TEST_F(ColumnsFixture, TwelveMonthsMapPlanAndFactColumnsToTheirPeriod)
{
  AddPeriodColumns("Month", 12);
  FGrid->AddCol("YearTotals");
  TestColumns& columns = *FGrid->Columns();
  // Without a controller no column belongs to a period, and "PLAN" alone marks a plan column.
  EXPECT_EQ(columns.PeriodIndex(1), -1);
  EXPECT_EQ(columns.PeriodIndex(Date(2024, 3, 1)), -1);
  EXPECT_FALSE(columns.IsPlanCol(1));
  FGrid->SetPeriodController(&FController);
  for (int col = 1; col <= 24; ++col) {
    EXPECT_EQ(columns.PeriodIndex(col), (col + 1) / 2) << col;
    EXPECT_EQ(columns.IsPlanCol(col), col % 2 == 1) << col;
  }
  EXPECT_EQ(columns.PeriodIndex(0), -1);
  EXPECT_EQ(columns.PeriodIndex(25), -1);
  EXPECT_EQ(columns.PeriodIndex(-1), -1);
  // The period of a date, and its two columns.
  EXPECT_EQ(columns.PeriodIndex(Date(2024, 3, 15)), 3);
  EXPECT_EQ(columns.PeriodPlanCol(Date(2024, 3, 15)), 5);
  EXPECT_EQ(columns.PeriodFactCol(Date(2024, 3, 15)), 6);
  EXPECT_EQ(columns.PeriodCol(true, Date(2024, 12, 31)), 23);
  EXPECT_EQ(columns.PeriodCol(12, false), 24);
  // A date outside the year names no period; its columns are no columns.
  EXPECT_EQ(columns.PeriodIndex(Date(2025, 1, 1)), -1);
  EXPECT_EQ(columns.PeriodPlanCol(Date(2025, 1, 1)), -3);
  EXPECT_EQ(columns.PeriodFactCol(Date(2025, 1, 1)), -2);
}

TEST_F(ColumnsFixture, AllYearsModeHasOnePeriodPerYear)
{
  FController.SetPeriodWidth(Date(2015, 1, 1), Date(2026, 12, 31));
  ASSERT_TRUE(FController.AllYearsMode());
  AddPeriodColumns("Year", 12);
  FGrid->SetPeriodController(&FController);
  TestColumns& columns = *FGrid->Columns();
  EXPECT_EQ(columns.PeriodIndex(Date(2016, 7, 1)), 2);
  EXPECT_EQ(columns.PeriodPlanCol(Date(2016, 7, 1)), 3);
  EXPECT_EQ(columns.PeriodFactCol(Date(2016, 7, 1)), 4);
  EXPECT_EQ(columns.PeriodIndex(3), 2);
  EXPECT_EQ(columns.PeriodIndex(4), 2);
  EXPECT_TRUE(columns.IsPlanCol(23));
  // The single-year codes are no plan columns in this mode.
  FGrid->GetCol(1)->SetAppointment(QByteArray("Month:PLAN:1"));
  EXPECT_FALSE(columns.IsPlanCol(1));
  EXPECT_EQ(columns.PeriodIndex(Date(2014, 12, 31)), -1);
}

TEST_F(ColumnsFixture, NamedPropertiesFollowTheColumnThatCarriesTheirCode)
{
  FGrid->AddCol("Title");
  const int first = FGrid->AddCol("YearTotals");
  const int second = FGrid->AddCol("Other");
  TestColumns& columns = *FGrid->Columns();
  auto* firstCol = dynamic_cast<TsxVisualCol*>(FGrid->GetCol(first));
  auto* secondCol = dynamic_cast<TsxVisualCol*>(FGrid->GetCol(second));
  EXPECT_EQ(columns.YearTotals(), firstCol);
  EXPECT_EQ(columns.TotalFact(), firstCol); // the property sets the total too
  EXPECT_EQ(columns.ColumnProperty("YearTotals"), firstCol);
  EXPECT_EQ(columns.ColumnProperty("yeartotals"), nullptr); // names compare exactly

  // Renamed to another property's name: the binding moves.
  firstCol->SetAppointment(QByteArray("Comment"));
  EXPECT_EQ(columns.YearTotals(), nullptr);
  EXPECT_EQ(columns.TotalFact(), nullptr);
  EXPECT_EQ(columns.Comment(), firstCol);
  // Renamed to a code that names no property: only the old binding goes.
  firstCol->SetAppointment(QByteArray("Nothing"));
  EXPECT_EQ(columns.Comment(), nullptr);

  // A second column takes the code; the first one then leaving that code does not unbind it.
  firstCol->SetAppointment(QByteArray("YearTotals"));
  secondCol->SetAppointment(QByteArray("YearTotals"));
  EXPECT_EQ(columns.YearTotals(), secondCol);
  firstCol->SetAppointment(QByteArray("Nothing"));
  EXPECT_EQ(columns.YearTotals(), secondCol);
  EXPECT_EQ(columns.TotalFact(), secondCol);

  // A deleted column leaves no property pointing at it.
  ASSERT_TRUE(FGrid->DeleteCol(second));
  EXPECT_EQ(columns.YearTotals(), nullptr);
  EXPECT_EQ(columns.TotalFact(), nullptr);
}

TEST_F(ColumnsFixture, ResetEmptiesEveryPropertyAndTheVisualOrder)
{
  FGrid->AddCol("Title");
  FGrid->AddCol("YearTotals");
  FGrid->AddCol("YearTotalsPlan");
  TestColumns& columns = *FGrid->Columns();
  FGrid->GetCol(1)->SetVisualIndex(1);
  ASSERT_NE(columns.TotalPlan(), nullptr);
  columns.Reset();
  EXPECT_EQ(columns.YearTotals(), nullptr);
  EXPECT_EQ(columns.TotalPlan(), nullptr);
  EXPECT_EQ(columns.TotalFact(), nullptr);
  EXPECT_EQ(FGrid->GetCol(1)->VisualIndex(), -1);
  EXPECT_TRUE(FGrid->ColOrderChanged());
  EXPECT_EQ(columns.GetColumn(2), FGrid->GetCol(2));
  EXPECT_EQ(columns.GetColumn(3), nullptr);
  columns.SetupColumns();
  EXPECT_EQ(columns.Setups, 1);
}

TEST_F(ColumnsFixture, CategoryValuesReadTheRowsTotalNodes)
{
  FGrid->AddCol("Title");
  FGrid->AddCol("YearTotalsPlan");
  FGrid->AddCol("YearTotals");
  FGrid->AddNewRow(nullptr, nullptr);
  const int row = FGrid->AddNewRow(nullptr, nullptr);
  const TsxMoneyCategoryValues values(row, FGrid);
  EXPECT_EQ(values.TotalPlan(), FGrid->GetGridNode(1, row));
  EXPECT_EQ(values.TotalFact(), FGrid->GetGridNode(2, row));
  FGrid->Columns()->Reset();
  EXPECT_EQ(values.TotalFact(), nullptr);

  // A grid without a money column set answers no nodes.
  std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
  auto* plain = TsxCustomGrid::Create<TsxVisualGrid>(parent.get());
  plain->AddNewCol(nullptr);
  plain->AddNewRow(nullptr, nullptr);
  const TsxMoneyCategoryValues none(0, plain);
  EXPECT_EQ(none.MoneyGridColumns(), nullptr);
  EXPECT_EQ(none.TotalFact(), nullptr);
  plain->teardown();
}

} // namespace
