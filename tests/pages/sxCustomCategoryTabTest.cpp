// The category tab: the operations of its category and sub-categories through the filter
// from the main operations grid, an edit that moves an operation out, and the tab following
// its row's entity (a rename, a new colour, the category deleted).

#include "pages/sxCustomCategoryTab.h"

#include "core/sxGUIDRoutines.h"
#include "grid/sxPeriodController.h"
#include "money/sxEntity.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxTestDate.h"
#include "pages/sxBindManager.h"
#include "pages/sxCustomPages.h"
#include "pages/sxEventRelays.h"
#include "pages/sxMoneyOperationsFilters.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

class CustomCategoryTabTest : public testing::Test
{
protected:
  void SetUp() override
  {
    Window.resize(900, 700);
    Control = TsxCustomGrid::Create<TsxMoneyControl>(&Window);
    Control->SetPeriodController(&Period);
    Control->ClearGrid();
    TsxGridLoadGuard(*Control, TsxGridLoadGuard::glpConfig, Control, QString()).Commit();
    Source = TsxCustomGrid::Create<TsxMoneyOperations>(&Window);
    Source->SetPeriodController(&Period);
    Source->ClearGrid();
    Pages = new TsxCustomPages(&Window);
    // The tabs' grids join the binder of the main grid, as in the money pages.
    ASSERT_TRUE(TsxBindManager::BindTo(Control, Source));

    Food = AddCategory(Control->Expenses()->Kind(0), QStringLiteral("Продукты"));
    Dairy = AddCategory(Food, QStringLiteral("Молочное"));
    Flat = AddCategory(Control->Expenses()->Kind(1), QStringLiteral("Квартира"));
  }
  void TearDown() override
  {
    delete Pages;
    Source->teardown();
    Control->teardown();
    delete Source;
    delete Control;
    TsxBindManager::Reset();
    sxEventRelays::Reset();
  }

  TsxMoneyControlCategoryRow* AddCategory(TsxCustomRow* AParent, const QString& ATitle, bool AEntity = true)
  {
    const QUuid id = QUuid::createUuid();
    const TsxAppointment appointment{"C" + id.toByteArray(QUuid::Id128).left(8), ATitle};
    auto* row = dynamic_cast<TsxMoneyControlCategoryRow*>(Control->GetRow(Control->AddNewRow(&appointment, AParent)));
    row->SetID(id);
    row->SetTitle(ATitle);
    if (AEntity)
      row->Loaded(); // the control keeps an entity for a loaded category
    return row;
  }

  QUuid AddOperation(TsxCustomRow* ACategory, int ADay, double ASum)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = ACategory->ID();
    info.AccountID = Account;
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    info.OperationDate = sxTest::Date(Period.CurrentPeriodValue(), 3, ADay);
    info.Sum = ASum;
    EXPECT_NE(Source->AddOperation(info), nullptr);
    Added.push_back(info.OperationID);
    return info.OperationID;
  }

  // Opens the tab of the row as the money pages do, its filter listing the row and ASubRows.
  TsxCustomCategoryTab* OpenTab(TsxMoneyCategoryRow* ARow, const std::vector<TsxCustomRow*>& ASubRows = {})
  {
    const TsxCustomCategoryTabClass tabClass = TsxCustomCategoryTab::CategoryClassOf<TsxCustomCategoryTab>();
    TsxCustomCategoryTab* tab = tabClass(Pages, Source, ARow);
    Pages->AddPage(tab->Title(), tab->Appointment(), tab->TabActiveControl(), tab);
    tab->Setup();
    QString conditions = sxGUIDRoutines::GUIDToText(ARow->ID());
    for (TsxCustomRow* row : ASubRows)
      conditions += QStringLiteral("\r\n") + sxGUIDRoutines::GUIDToText(row->ID());
    tab->Operations()->BeginLoading();
    tab->BindToMasterOps(Source);
    tab->Binded();
    tab->SetupFilter(sxFilterClassOf<TsxMoneyOperationsFilterByCategory>(), conditions);
    tab->Operations()->EndLoading();
    tab->OnTitleChanged = [this](TsxCustomCategoryTab*) { ++TitleChanges; };
    Deliver();
    return tab;
  }

  // The filters work through posted messages.
  static void Deliver()
  {
    for (int i = 0; i < 50; ++i)
      QCoreApplication::processEvents();
  }

  // The operations added here that the tab's grid holds.
  std::vector<QUuid> Shown(TsxCustomCategoryTab* ATab) const
  {
    std::vector<QUuid> result;
    TsxFilteredMoneyOperations* grid = ATab->Operations();
    for (const QUuid& id : Added)
      if (grid->OperationByID(id) >= 0)
        result.push_back(id);
    EXPECT_EQ(grid->OperationCount(), static_cast<int>(result.size()));
    std::sort(result.begin(), result.end());
    return result;
  }
  static std::vector<QUuid> Sorted(std::vector<QUuid> AIDs)
  {
    std::sort(AIDs.begin(), AIDs.end());
    return AIDs;
  }

  QWidget Window;
  TsxPeriodController Period;
  TsxMoneyControl* Control = nullptr;
  TsxMoneyOperations* Source = nullptr;
  TsxCustomPages* Pages = nullptr;
  TsxMoneyControlCategoryRow* Food = nullptr;
  TsxMoneyControlCategoryRow* Dairy = nullptr;
  TsxMoneyControlCategoryRow* Flat = nullptr;
  int TitleChanges = 0;
  const QUuid Account = QUuid::createUuid();
  std::vector<QUuid> Added;
};

TEST_F(CustomCategoryTabTest, TheTabShowsTheOperationsOfItsCategoryAndItsSubCategories)
{
  const QUuid bread = AddOperation(Food, 3, 100);
  const QUuid milk = AddOperation(Dairy, 4, 50);
  AddOperation(Flat, 5, 3000);
  TsxCustomCategoryTab* tab = OpenTab(Food, {Dairy});
  EXPECT_EQ(tab->Title(), QStringLiteral("Продукты"));
  EXPECT_EQ(tab->ID(), Food->ID());
  EXPECT_EQ(tab->Appointment(), Food->Appointment());
  EXPECT_EQ(tab->HeaderLabel()->text(), QStringLiteral("Продукты"));
  EXPECT_EQ(Shown(tab), Sorted({bread, milk}));

  // Operations written later travel too, only the tab's.
  const QUuid cheese = AddOperation(Dairy, 6, 70);
  AddOperation(Flat, 7, 10);
  Deliver();
  EXPECT_EQ(Shown(tab), Sorted({bread, milk, cheese}));

  // The tab has no switches: its grid takes the focus.
  EXPECT_EQ(tab->TabActiveControl(), tab->Operations());
}

TEST_F(CustomCategoryTabTest, AnEditThatMovesAnOperationOutOfTheCategoryRemovesItFromTheTab)
{
  const QUuid bread = AddOperation(Food, 3, 100);
  const QUuid milk = AddOperation(Dairy, 4, 50);
  TsxCustomCategoryTab* tab = OpenTab(Food, {Dairy});
  ASSERT_EQ(Shown(tab), Sorted({bread, milk}));

  const int index = Source->OperationByID(milk);
  ASSERT_GE(index, 0);
  TsxMoneyOperationInfo info;
  Source->GetOperations(index, info);
  info.CategoryID = Flat->ID();
  Source->SetOperations(index, info);
  Deliver();
  EXPECT_EQ(Shown(tab), std::vector<QUuid>{bread});

  // Moved back, it comes back; deleted in the main grid, it goes.
  info.CategoryID = Food->ID();
  Source->SetOperations(Source->OperationByID(milk), info);
  Deliver();
  EXPECT_EQ(Shown(tab), Sorted({bread, milk}));
  Source->DeleteRow(Source->OperationByID(bread));
  Deliver();
  EXPECT_EQ(Shown(tab), std::vector<QUuid>{milk});
}

TEST_F(CustomCategoryTabTest, TheTabFollowsARenameAndAColourChangeOfItsRow)
{
  TsxCustomCategoryTab* tab = OpenTab(Food, {Dairy});
  ASSERT_NE(tab->EntityInstance(), nullptr);

  Food->SetTitle(QStringLiteral("Еда"));
  EXPECT_EQ(tab->HeaderLabel()->text(), QStringLiteral("Еда"));
  EXPECT_EQ(tab->Title(), QStringLiteral("Еда"));
  EXPECT_EQ(TitleChanges, 1);

  // A change that keeps the title raises nothing; a new colour reaches the header.
  const std::shared_ptr<IsxEntity> entity = tab->EntityInstance()->Entity();
  Food->SetColor(0x40C040);
  entity->SetEntityPropertiesChanged(nullptr);
  EXPECT_EQ(TitleChanges, 1);
  EXPECT_EQ(tab->BgColor(), 0x40C040u);
  EXPECT_EQ(tab->Header()->BgColor(), 0x40C040u);

  // A grid cleared for another file frees its rows without a word: the tab stops reading
  // the row and keeps what it showed.
  Control->ClearGrid();
  EXPECT_EQ(tab->Category(), nullptr);
  EXPECT_EQ(tab->Title(), QStringLiteral("Еда"));
  EXPECT_EQ(tab->BgColor(), 0x40C040u);
  EXPECT_EQ(tab->HeaderLabel()->text(), QStringLiteral("Еда"));
}

TEST_F(CustomCategoryTabTest, DeletingTheCategoryClosesItsTab)
{
  AddOperation(Food, 3, 100);
  TsxCustomCategoryTab* tab = OpenTab(Food, {Dairy});
  QPointer<TsxCustomCategoryTab> watch = tab;
  const QUuid id = Food->ID();
  const QString title = Food->Title();
  ASSERT_GE(Pages->IndexOfCategoryTabByID(id), 0);
  TsxCustomCategoryTab* other = OpenTab(Flat);

  Control->DeleteRow(Food->GetIndex());
  // Until the close arrives the tab answers what its row showed, without the row.
  ASSERT_FALSE(watch.isNull());
  EXPECT_EQ(tab->Category(), nullptr);
  EXPECT_EQ(tab->Title(), title);
  EXPECT_EQ(tab->ID(), id);
  Deliver();
  EXPECT_TRUE(watch.isNull());
  EXPECT_EQ(Pages->IndexOfCategoryTabByID(id), -1);
  EXPECT_GE(Pages->IndexOfCategoryTabByID(Flat->ID()), 0) << "the other tab stays";
  EXPECT_EQ(other->Category(), Flat);
}

TEST_F(CustomCategoryTabTest, ATabOfACategoryWithoutAnEntityShowsItsOperationsAndNeverRenamesItself)
{
  TsxMoneyControlCategoryRow* loose = AddCategory(Control->Expenses()->Kind(2), QStringLiteral("Разное"), false);
  const QUuid op = AddOperation(loose, 8, 20);
  TsxCustomCategoryTab* tab = OpenTab(loose);
  EXPECT_EQ(tab->EntityInstance(), nullptr);
  EXPECT_EQ(Shown(tab), std::vector<QUuid>{op});
  loose->SetTitle(QStringLiteral("Прочее"));
  EXPECT_EQ(tab->HeaderLabel()->text(), QStringLiteral("Разное"));
  EXPECT_EQ(TitleChanges, 0);
}

} // namespace
