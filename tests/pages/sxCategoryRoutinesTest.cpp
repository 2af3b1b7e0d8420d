// The category and tag routines: a category goes with its operations (and its sub-categories'),
// keeping every total equal to the grids rebuilt from the operations left; a renamed category
// or tag shows its new title; a tag leaves its operations of every year or of the year shown.

#include "pages/sxCategoryRoutines.h"

#include "sxBoundGrids.h"

#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyOperationsTags.h"

namespace {

using namespace sxBindingTest;

class CategoryRoutinesTest : public OperationBindingTest
{
protected:
  // A category the user added under AParent.
  TsxMoneyControlCategoryRow* AddCategory(TsxCustomRow* AParent, int AID, const QString& ATitle)
  {
    // The appointment key is "U" plus the decimal ID, so AID 40 gives "U40" and each added
    // category gets its own key.
    const TsxAppointment appointment{"U" + QByteArray::number(AID), ATitle};
    auto* row = dynamic_cast<TsxMoneyControlCategoryRow*>(
      Grids->Control->GetRow(Grids->Control->AddNewRow(&appointment, AParent)));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in void functions;
    // callers check the returned pointer themselves.
    EXPECT_NE(row, nullptr);
    if (row) {
      // Fixed(AID) gives the ID that the tests later look up, as in RowByID(Fixed(40)) after the
      // delete.
      row->SetID(Fixed(AID));
      // Marked as user-added so the category counts in UserAddedSubcategoriesCount; one test turns
      // this off to make a built-in row.
      row->SetUserbyAdded(true);
    }
    return row;
  }
  TsxMoneyOperationInfo In(const QUuid& ACategory, double ASum, TDateTime ADate) const
  {
    // Starts from the fixture's Expense so the sum, date and account match the other operations;
    // only the category changes.
    TsxMoneyOperationInfo info = Expense(ASum, ADate);
    info.CategoryID = ACategory;
    return info;
  }
  QString TagsText(const QUuid& AID) const
  {
    TsxCustomMoneyOperations* grid = Grids->Holder(AID);
    // Finds the grid that holds the operation, then its row, then reads the displayed text of the
    // Tags cell; it assumes the operation exists.
    TsxMoneyOperationRow* row = grid->GetOperationRows(grid->OperationByID(AID));
    return grid->OperationNode(row, Col::Tags)->Text();
  }
};

TEST_F(CategoryRoutinesTest, ACategoryGoesWithEveryOperationOfItAndItsSubCategories)
{
  struct Case
  {
    const char* Name;
    bool BuiltIn;
  };
  // The same delete runs on a user-added category and on a built-in one; only whether the row
  // survives should differ.
  for (const Case& c : {Case{"added by the user: the row goes too", false},
                        Case{"came with the system: the row stays", true}}) {
    SCOPED_TRACE(c.Name);
    TsxBoundGrids& g = *Grids;
    // Reloading with nothing empties the grids, so the second case does not see the first case's
    // operations or rows.
    g.Reload({});
    TsxMoneyControlCategoryRow* repair = AddCategory(g.Control->Expenses(), 40, QStringLiteral("Ремонт"));
    TsxMoneyControlCategoryRow* paint = AddCategory(repair, 41, QStringLiteral("Краска"));
    ASSERT_TRUE(repair && paint);
    // Whether the category is built in is set only after its sub-category is added.
    repair->SetOfficiallyAdded(c.BuiltIn);
    const TsxMoneyOperationInfo kept = Expense(7, Date(2025, 3, 2));
    std::vector<TsxMoneyOperationInfo> gone = {In(repair->ID(), 10, Date(2025, 3, 5)), In(repair->ID(), 20, Date(2025, 3, 6)),
                                               In(repair->ID(), 30, Date(2025, 3, 7)), In(paint->ID(), 40, Date(2025, 4, 1))};
    ASSERT_NE(g.Add(kept), nullptr);
    for (const TsxMoneyOperationInfo& info : gone)
      ASSERT_NE(g.Add(info), nullptr);
    // Repair's three March operations give 10 + 20 + 30 = 60; paint's 40 is dated April, so it
    // falls outside the March figure.
    ASSERT_EQ(g.Money(repair, false, Date(2025, 3, 1)), 60);

    TsxCategoryRoutines::DeleteCategoryWithOperations(g.Control, repair->ID());

    // Five operations were added and four belonged to repair or paint, so only the one kept is
    // left.
    EXPECT_EQ(g.OperationCount(), 1);
    for (const TsxMoneyOperationInfo& info : gone)
      EXPECT_EQ(g.Holder(info.OperationID), nullptr);
    // The row with ID 40 survives only when it came with the system.
    EXPECT_EQ(g.Control->RowByID(Fixed(40)) != nullptr, c.BuiltIn);
    // New grids loaded with the kept operation alone give the totals the edited grids must match,
    // cell for cell.
    TsxBoundGrids rebuilt(FParent.get(), &FPeriod, &FPlans);
    rebuilt.Reload({kept});
    EXPECT_TRUE(SameValues(g.Control, rebuilt.Control));
    EXPECT_TRUE(SameValues(g.Portfolio, rebuilt.Portfolio));
    EXPECT_TRUE(SameValues(g.Tags, rebuilt.Tags));
  }
}

TEST_F(CategoryRoutinesTest, RenamingACategorySetsItsTitlesAndAMissingOneIsNoFailure)
{
  TsxBoundGrids& g = *Grids;
  TsxMoneyControlCategoryRow* repair = AddCategory(g.Control->Expenses(), 40, QStringLiteral("Ремонт"));
  ASSERT_NE(repair, nullptr);
  ASSERT_NE(g.Add(In(repair->ID(), 10, Date(2025, 3, 5))), nullptr);
  TsxCategoryRoutines::RenameCategory(g.Control, repair->ID(), QStringLiteral("Стройка"));
  EXPECT_EQ(repair->Title(), QStringLiteral("Стройка"));
  EXPECT_EQ(g.Money(repair, false, Date(2025, 3, 5)), 10);
  // ID 99 was never added, so both routines meet a missing category and must leave the one
  // operation alone.
  EXPECT_NO_THROW(TsxCategoryRoutines::RenameCategory(g.Control, Fixed(99), QStringLiteral("x")));
  EXPECT_NO_THROW(TsxCategoryRoutines::DeleteCategoryWithOperations(g.Control, Fixed(99)));
  EXPECT_EQ(g.OperationCount(), 1);
}

TEST_F(CategoryRoutinesTest, UserAddedSubcategoriesCountSkipsBuiltInAndRemovedRows)
{
  TsxBoundGrids& g = *Grids;
  TsxMoneyControlCategoryRow* repair = AddCategory(g.Control->Expenses(), 40, QStringLiteral("Ремонт"));
  ASSERT_NE(repair, nullptr);
  AddCategory(repair, 41, QStringLiteral("Краска"));
  AddCategory(repair, 42, QStringLiteral("Плитка"));
  TsxMoneyControlCategoryRow* removed = AddCategory(repair, 43, QStringLiteral("Обои"));
  TsxMoneyControlCategoryRow* builtIn = AddCategory(repair, 44, QStringLiteral("Клей"));
  ASSERT_TRUE(removed && builtIn);
  removed->SetOfficiallyRemoved(true);
  builtIn->SetUserbyAdded(false);
  // Repair has four sub-categories: 43 is removed and 44 is built in, which leaves 41 and 42. An
  // index of -1 gives zero.
  EXPECT_EQ(TsxCategoryRoutines::UserAddedSubcategoriesCount(g.Control, g.Control->RowIndexOf(repair)), 2);
  EXPECT_EQ(TsxCategoryRoutines::UserAddedSubcategoriesCount(g.Control, -1), 0);
}

TEST_F(CategoryRoutinesTest, ATagIsRenamedRemovedOrDeletedInItsOperationsOfEveryYear)
{
  TsxBoundGrids& g = *Grids;
  const QUuid tag = g.TagIDs[0];
  // Operations carry the tag as its GUID text in TagList; carries checks for that text.
  const QByteArray tagList = sxGUIDRoutines::GUIDToAnsiString(tag);
  auto tagged = [&](TDateTime ADate) {
    TsxMoneyOperationInfo info = Expense(10, ADate);
    info.TagList = tagList;
    EXPECT_NE(g.Add(info), nullptr);
    return info.OperationID;
  };
  const QUuid thisYear = tagged(Date(2025, 3, 5));
  const QUuid lastYear = tagged(Date(2024, 3, 5));
  auto carries = [&](const QUuid& AID) { return g.Read(AID).TagList.contains(tagList); };

  TsxCategoryRoutines::RenameTag(g.Tags, tag, QStringLiteral("море"));
  EXPECT_EQ(g.Tags->TagByID(tag)->Title(), QStringLiteral("море"));
  for (const QUuid& id : {thisYear, lastYear})
    EXPECT_TRUE(TagsText(id).contains(QStringLiteral("море"))) << TagsText(id).toStdString();

  // The year shown only: the history keeps it.
  TsxCategoryRoutines::RemoveTagFromOperations(g.Tags, tag, false);
  // The 2025 operation loses the tag, while the 2024 one keeps it.
  EXPECT_FALSE(carries(thisYear));
  EXPECT_TRUE(carries(lastYear));

  // Every year: the operations that carry it go.
  TsxCategoryRoutines::DeleteTagOperations(g.Tags, tag, true);
  // The 2025 operation survives because it was untagged before this delete; only the 2024 one
  // still carried the tag.
  EXPECT_NE(g.Holder(thisYear), nullptr);
  EXPECT_EQ(g.Holder(lastYear), nullptr);

  // Untagged everywhere, then gone.
  const QUuid again = tagged(Date(2023, 1, 1));
  // The first call finds the tag and returns true; the second finds nothing and returns false. The
  // untagged operation stays.
  EXPECT_TRUE(TsxCategoryRoutines::DeleteTagAndUntagOperations(g.Tags, tag));
  EXPECT_EQ(g.Tags->TagByID(tag), nullptr);
  EXPECT_FALSE(carries(again));
  EXPECT_NE(g.Holder(again), nullptr);
  EXPECT_FALSE(TsxCategoryRoutines::DeleteTagAndUntagOperations(g.Tags, tag));
}

} // namespace
