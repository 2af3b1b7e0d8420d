// Column widths kept by appointment code across rebuilds of the columns and across
// clearing the grid's data.

#include "grid/sxColConfig.h"
#include "grid/sxTreeGrid.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ColConfigFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    FParent = std::make_unique<QWidget>();
    // FParent and FGrid are made fresh for each test. TearDown releases only FParent. FGrid is a
    // raw pointer that the fixture never deletes itself.
    FGrid = TsxCustomGrid::Create<TsxTreeGrid>(FParent.get());
  }
  void TearDown() override { FParent.reset(); }

  TsxCustomCol* AddCol(const char* ACode)
  {
    // Only the code is set; the second field of the appointment stays empty in every column these
    // tests add.
    const TsxAppointment appointment{ACode, QString()};
    // AddNewCol returns the new column's index, which GetCol turns back into the column.
    return FGrid->GetCol(FGrid->AddNewCol(&appointment));
  }

  std::unique_ptr<QWidget> FParent;
  TsxTreeGrid* FGrid = nullptr;
};

TEST_F(ColConfigFixture, WidthsSurviveARebuildOfTheColumnsMatchedByCode)
{
  AddCol("title")->SetWidth(150);
  AddCol("plan1")->SetWidth(80);
  AddCol(" \t")->SetWidth(90);   // blank code: not kept
  AddCol("PLAN1")->SetWidth(60); // same code, higher index: the lower index wins
  // Four columns give two entries: the blank code is skipped, and "PLAN1" falls on the same entry
  // as "plan1", so case is not part of the code.
  const std::unique_ptr<TsxColConfig> config = TsxColConfigFactory::SaveColConfigs(FGrid);
  EXPECT_EQ(config->Count(), 2);
  FGrid->ClearGrid();
  AddCol("Plan1");
  AddCol("Title");
  TsxCustomCol* blank = AddCol(" \t");
  AddCol("new");
  // The columns come back in another order and case yet still get their widths, so matching is by
  // code rather than position.
  EXPECT_TRUE(config->RestoreColConfigs());
  EXPECT_EQ(FGrid->ColByAppointment("title")->Width(), 150);
  EXPECT_EQ(FGrid->ColByAppointment("plan1")->Width(), 80);
  EXPECT_EQ(blank->Width(), 40); // keeps its own width
  // A code the saved set never saw keeps the width it was given, 40 here, like the blank column.
  EXPECT_EQ(FGrid->ColByAppointment("new")->Width(), 40);
  // Restoring a single column fails both for a code that was never saved and for a column whose
  // code is blank.
  EXPECT_FALSE(config->RestoreColConfig(QByteArray("missing")));
  EXPECT_FALSE(config->RestoreColConfig(blank));
}

TEST_F(ColConfigFixture, NothingToApplyWithoutCodesOrColumns)
{
  // A column added without an appointment has no code, so saving keeps nothing and restoring has
  // nothing to apply.
  FGrid->AddNewCol(nullptr);
  const std::unique_ptr<TsxColConfig> empty = TsxColConfigFactory::SaveColConfigs(FGrid);
  EXPECT_EQ(empty->Count(), 0);
  EXPECT_FALSE(empty->RestoreColConfigs());
  // A dictionary read from a file is taken over as it is.
  TsxColConfigDictionary read;
  read.insert("Sum", TsxColConfigInfo{120, false});
  // KeepColConfigs takes the dictionary by move instead of reading widths from the grid.
  const std::unique_ptr<TsxColConfig> kept = TsxColConfigFactory::KeepColConfigs(FGrid, std::move(read));
  ASSERT_NE(kept->Find("SUM"), nullptr);
  EXPECT_FALSE(kept->Find("sum")->Visible);
  FGrid->ClearGrid();
  // An entry is kept, but with no columns there is nothing to apply it to, so the restore reports
  // false.
  EXPECT_FALSE(kept->RestoreColConfigs());
  AddCol("sum");
  // The kept configuration outlives ClearGrid and applies to a column added after it.
  EXPECT_TRUE(kept->RestoreColConfig(QByteArray("SUM")));
  EXPECT_EQ(FGrid->GetCol(0)->Width(), 120);
}

TEST_F(ColConfigFixture, ClearingTheDataKeepsTheWidths)
{
  AddCol("title");
  TsxCustomCol* sum = AddCol("sum");
  sum->SetNodesValueType(TsxNodeValueType::ndvNumeric);
  sum->SetWidth(133);
  FGrid->GetGridNode(1, 0)->SetValue(5);
  // Unlike ClearGrid, ClearGridData zeroes the node values but leaves the columns and their widths
  // in place.
  FGrid->ClearGridData();
  EXPECT_DOUBLE_EQ(FGrid->GetGridNode(1, 0)->Value(), 0);
  EXPECT_EQ(sum->Width(), 133);
}

} // namespace
