// The tag figures across the system's own save and a fresh load of the file: the tag rows of
// the money control read back from the file are another breakdown of their group (a tagged
// expense counts once in "Питание", the expenses and the saldo), and every tag shows the
// counter rows of its operations with their counts.

#include "pages/sxMoneyPages.h"

#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxGUIDRoutines.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxBindManager.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using MT = TsxMoneyOperationType;

using sxTest::Date;

// Fixture holding one money page set on a book in the test home folder, so a test can build
// figures, save them, and read them back on a fresh set of pages.
class TagFiguresLoadTest : public testing::Test
{
protected:
  // Each test body starts with a book already opened and checked as loaded.
  void SetUp() override { Open(); }
  void TearDown() override
  {
    // The pages go first, then the file cache and the bindings are emptied, so nothing of one test
    // reaches the next.
    Pages.reset();
    TsxFiles::Clear();
    TsxBindManager::Reset();
  }
  void Open()
  {
    Pages = std::make_unique<TsxMoneyPages>();
    Pages->resize(800, 600);
    Pages->SetFileFolder(sxTest::HomeFolder());
    Pages->SetConfigFileName(QStringLiteral("book.xml"));
    // Configuration and data share one file name, so both are read from and written to the same
    // book.xml.
    Pages->SetDataFileName(QStringLiteral("book.xml"));
    Pages->LoadConfig(Pages->DataFilePathName());
    Pages->LoadData(Pages->DataFilePathName());
    // A failed load ends Open and fails the test, so the callers never run on a half-loaded book.
    ASSERT_TRUE(Pages->DataLoadOK());
  }
  void SaveAndOpenAgain()
  {
    Pages->SaveConfig(Pages->DataFilePathName());
    Pages->SaveData(Pages->DataFilePathName());
    // Saves are held in TsxFiles until flushed, so without this flush the reopen could read the
    // file as it was before the save.
    TsxFiles::FlushBuffers();
    Pages.reset();
    // The pages are dropped and the cache emptied before Open, so the figures that follow come
    // only from what the file holds.
    TsxFiles::Clear();
    Open();
  }
  double At(TsxCustomRow* ARow, int ACol) const { return ARow->GetNode(ACol)->Value(); }
  // "Питание", the expenses and the saldo in the month, the year and all years.
  void ExpectCountedOnce(double AAmount, TDateTime ADate, const std::string& AWhen)
  {
    TsxMoneyControl* control = Pages->MoneyControl();
    TsxMoneyControlGridColumns* columns = control->Columns();
    const int month = columns->PeriodCol(false, ADate);
    // The group's first kind and the expenses total are both checked: a tag row wrongly counted as
    // one more expense would push them above AAmount, e.g. to 240 instead of 120.
    for (TsxCustomRow* row : {static_cast<TsxCustomRow*>(control->Expenses()->Kind(0)),
                              static_cast<TsxCustomRow*>(control->Expenses())}) {
      EXPECT_EQ(At(row, month), AAmount) << AWhen << ": " << row->Title().toStdString();
      EXPECT_EQ(At(row, columns->YearTotals()->GetIndex()), AAmount) << AWhen << ": " << row->Title().toStdString();
      EXPECT_EQ(At(row, columns->AllYearsTotals()->GetIndex()), AAmount) << AWhen << ": " << row->Title().toStdString();
    }
    // Only expenses were added, so the saldo of the month is the amount with its sign turned.
    EXPECT_EQ(At(control->Saldo(), month), -AAmount) << AWhen;
    QString fault;
    EXPECT_TRUE(control->valid(&fault)) << AWhen << ": " << fault.toStdString();
  }

  std::unique_ptr<TsxMoneyPages> Pages;
};

TEST_F(TagFiguresLoadTest, ATaggedExpenseCountsOnceInItsGroupAndInItsTagAfterALoad)
{
  TsxMoneyControl* control = Pages->MoneyControl();
  TsxCustomRow* food = control->Expenses()->Kind(0);
  // The operations point to the category and the account by ID, so both get one before the
  // operations are built.
  food->SetID(QUuid::createUuid());
  TsxCustomRow* cash = Pages->Portfolio()->AccountCurrents()->Cash();
  cash->SetID(QUuid::createUuid());
  TsxTagsControlCategoryRow* tag = Pages->Tags()->AddTag(QStringLiteral("отпуск"), QString(), QUuid());
  // A second tag that no operation uses, to compare its rows and counts with the used one.
  TsxTagsControlCategoryRow* unused = Pages->Tags()->AddTag(QStringLiteral("дача"), QString(), QUuid());
  ASSERT_TRUE(tag && unused);
  const QUuid tagID = tag->ID();
  const QUuid unusedID = unused->ID();
  // The date lies in the controller's current year, so the month, the year and the all-years
  // columns all take the operations.
  const TDateTime date = Date(Pages->GetPeriodController()->Year(), 3, 10);
  // Two expenses of 100 and 20 with the same tag, so every checked figure is 120 and the tag's
  // count is 2.
  for (const double sum : {100.0, 20.0}) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = MT::mtpExpenses;
    info.CategoryID = food->ID();
    info.AccountID = cash->ID();
    info.OperationDate = date;
    info.Sum = info.AccSum = info.CurrencySum = sum;
    info.TagList = sxGUIDRoutines::GUIDToAnsiString(tagID);
    ASSERT_NE(Pages->Operations()->AddOperation(info), nullptr);
  }
  ExpectCountedOnce(120, date, "added");

  SaveAndOpenAgain();
  ASSERT_EQ(Pages->Operations()->OperationCount(), 2);
  ExpectCountedOnce(120, date, "loaded");
  // The tag row under "Питание" came back from the file and shows its own 120.
  auto* group = dynamic_cast<TsxTreeRow*>(Pages->MoneyControl()->Expenses()->Kind(0));
  ASSERT_NE(group, nullptr);
  int tagRows = 0;
  for (int i = 0; i < group->ChildRowsCount(); ++i)
    if (TsxMoneyControl::IsTagRow(group->ChildRow(i))) {
      ++tagRows;
      EXPECT_EQ(At(group->ChildRow(i), Pages->MoneyControl()->Columns()->PeriodCol(false, date)), 120);
    }
  EXPECT_EQ(tagRows, 1);

  TsxTagsControl* tags = Pages->Tags();
  tag = tags->TagByID(tagID);
  unused = tags->TagByID(unusedID);
  ASSERT_TRUE(tag && unused);
  TsxTagsControlGridColumns* columns = tags->Columns();
  // The used tag shows its expenses row and hides its empty row, and the unused tag does the
  // reverse.
  EXPECT_TRUE(tag->Expenses()->Visible());
  EXPECT_FALSE(tag->NoOps()->Visible());
  EXPECT_TRUE(unused->NoOps()->Visible());
  EXPECT_FALSE(unused->Expenses()->Visible());
  EXPECT_EQ(At(tag, columns->OpsCount()->GetIndex()), 2);
  EXPECT_EQ(At(tag, columns->OpsTotals()->GetIndex()), 120);
  EXPECT_EQ(At(tag, columns->AllYearsCount()->GetIndex()), 2);
  EXPECT_EQ(At(tag, columns->AllYearsTotals()->GetIndex()), 120);
  // The unused tag counts no operations in all years.
  EXPECT_EQ(At(unused, columns->AllYearsCount()->GetIndex()), 0);
}

} // namespace
