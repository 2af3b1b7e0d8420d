// The tabs service and the tab-list menu over the real money pages: the fixed pages, the
// separate tabs of rows, the restore lock, the saved tabs of a restart, and the menu that
// follows the open tabs through a seeded random sequence.

#include "app/sxMoneyAppManager.h"
#include "app/sxMoneyPagesAdapter.h"
#include "app/sxTabListMenuService.h"
#include "app/sxTabsService.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyEntity.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxCategoryRoutines.h"
#include "pages/sxAccountTab.h"
#include "pages/sxDepositListTab.h"
#include "pages/sxMoneyCategoryTabs.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxMoneyPages.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// Saving all three parts is what lets a later Open and Load bring the tabs back in the restart
// tests.
const TsxMoneyFiles cAllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};

// Each test starts on a fresh data folder and a newly created file. Open and Close are also called
// in mid-test to play a restart against the same folder.
class TabsServiceTest : public testing::Test
{
protected:
  // The file registry is cleared first so no file from an earlier test is seen. If the new file
  // cannot be created, the test stops here.
  void SetUp() override
  {
    TsxFiles::Clear();
    Folder = sxFileSystemRoutines::ConcatPath(sxTest::HomeFolder(), QStringLiteral("Data")) + QLatin1Char('/');
    QDir().mkpath(Folder);
    Open();
    ASSERT_TRUE(Manager->CreateNewFile());
  }
  // Close runs before the registry is cleared, so the pages and the manager are gone before their
  // files are.
  void TearDown() override
  {
    Close();
    TsxFiles::Clear();
  }

  // The pages come first because the manager is built over them. The menu is handed to the menu
  // service only after init has created that service, and before InitTabListMenuItems fills it.
  void Open()
  {
    // The pages close the tab of a deleted category only while they sit in a window.
    Pages = std::make_unique<TsxMoneyPages>(&Window);
    Pages->resize(800, 600);
    Pages->SetFileFolder(Folder);
    Pages->SetConfigFileName(QStringLiteral("iCurrentUserData.idt"));
    Pages->SetDataFileName(QStringLiteral("iCurrentUserData.idt"));
    // The manager gets no parent and is owned by this fixture, so Close decides when it goes.
    Manager = std::make_unique<TsxMoneyAppManager>(nullptr, Pages.get());
    Manager->init();
    Menu = std::make_unique<QMenu>();
    MenuService()->SetTabListMenu(Menu.get());
    MenuService()->InitTabListMenuItems();
  }
  // Objects go in reverse order of creation: the manager and its services before the menu and
  // pages they point at. The bind manager is then reset so the next Open starts with no bindings
  // left over.
  void Close()
  {
    Manager.reset();
    Menu.reset();
    Pages.reset();
    TsxBindManager::Reset();
  }

  // dynamic_cast gives null if the askTabs service is not a TsxTabsService. The tests call through
  // the result unchecked, so a mismatch crashes rather than failing an expectation.
  TsxTabsService* Tabs() const
  {
    return dynamic_cast<TsxTabsService*>(Manager->Service(TsxAppServiceKind::askTabs));
  }
  TsxTabListMenuService* MenuService() const
  {
    return dynamic_cast<TsxTabListMenuService*>(Manager->Service(TsxAppServiceKind::askAppMenus));
  }
  TsxMoneyControl* Control() const { return Pages->MoneyControl(); }

  // A category the user adds under a kind of expenses, made as the category actions make it.
  TsxMoneyControlCategoryRow* AddCategory(const QString& ATitle, int AKind = 0)
  {
    // AKind picks the kind under expenses. The tests use 0 and 1 to place categories under two
    // different kinds.
    return AddCategoryUnder(Control()->Expenses()->Kind(AKind), ATitle);
  }
  // The parent may be any row, including another category; the deletion test nests one category
  // under another this way.
  TsxMoneyControlCategoryRow* AddCategoryUnder(TsxCustomRow* parent, const QString& ATitle)
  {
    TsxAppointment appointment;
    // A fresh UUID is appended to the parent's appointment, so two categories with the same title
    // still get distinct appointments.
    appointment.Name = parent->Appointment() + ":UserDefined:" + QUuid::createUuid().toByteArray(QUuid::Id128);
    auto* row =
      dynamic_cast<TsxMoneyControlCategoryRow*>(Control()->GetRow(Control()->AddNewRow(&appointment, parent)));
    row->SetUserbyAdded(true);
    // Not every row has a user config, so unhiding only happens when there is one.
    if (TsxCategoryRowConfig* config = row->UserConfig())
      config->SetHidden(false);
    row->SetUserDefinedTitle(ATitle);
    row->SetTitle(row->UserDefinedTitle());
    row->Loaded();
    // The tabs, the menu and the restore all find rows by ID, so a row that came out of Loaded
    // without one is given one.
    if (row->ID().isNull())
      row->SetID(QUuid::createUuid());
    return row;
  }
  // An account the user adds under the cash accounts, with its entity.
  TsxConfigurableMoneyCategoryRow* AddAccount(const QString& ATitle)
  {
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    // "H" plus the first eight bytes of a fresh UUID's text gives a unique appointment per call;
    // the title is the second field.
    const TsxAppointment appointment{"H" + QUuid::createUuid().toByteArray(QUuid::Id128).left(8), ATitle};
    auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(
      portfolio->GetRow(portfolio->AddNewRow(&appointment, portfolio->AccountCurrents()->Cash())));
    // Unlike AddCategoryUnder, the ID is always replaced here, whatever Loaded left.
    row->SetID(QUuid::createUuid());
    row->SetUserbyAdded(true);
    row->SetTitle(ATitle);
    row->Loaded();
    return row;
  }
  // A rename as the properties dialog makes it: the row's own title, the entity told, then
  // the routine that renames the row in its operations.
  static void Rename(TsxCategorizedVisualGrid* AGrid, TsxConfigurableMoneyCategoryRow* ARow, const QString& ATitle)
  {
    if (TsxCategoryRowConfig* config = ARow->UserConfig())
      config->SetTitle(ATitle);
    if (const std::shared_ptr<IsxEntity> entity = TsxMoneyEntity::EntityOfRow(ARow))
      entity->SetEntityPropertiesChanged(nullptr);
    TsxCategoryRoutines::RenameCategory(AGrid, ARow->ID(), ATitle);
  }
  TsxCustomCategoryTab* TabAt(int AIndex) const
  {
    // Gives null for pages that are not category tabs, such as the fixed pages, because the cast
    // fails on them.
    return dynamic_cast<TsxCustomCategoryTab*>(Pages->GetTabInfo(AIndex).PageContainer.data());
  }
  // Posted messages (closing tabs, rebuilds, filters) arrive.
  static void Deliver()
  {
    // Twenty rounds also deliver messages that are posted by the handlers of earlier ones, which a
    // single round could leave waiting.
    for (int i = 0; i < 20; ++i)
      QCoreApplication::processEvents();
  }

  // The menu as it stands: appointment, check mark and tag of every item.
  struct TsxItem
  {
    QByteArray Appointment;
    bool Checked;
    int Tag;
    bool operator==(const TsxItem&) const = default;
  };
  // Actions that are not TsxMenuItem, such as the separator, get an empty appointment. The tag is
  // read from every action.
  std::vector<TsxItem> MenuItems() const
  {
    std::vector<TsxItem> items;
    for (QAction* action : Menu->actions()) {
      auto* item = dynamic_cast<TsxMenuItem*>(action);
      items.push_back({item ? item->Appointment() : QByteArray(), action->isChecked(), sxMenuItemTag(action)});
    }
    return items;
  }
  // What the menu should show for the open pages: the fixed items, "Метки" checked while the
  // tags page is open, then one checked item per category tab (each is open) in tab order.
  std::vector<TsxItem> ExpectedItems() const
  {
    // A page counts as a category tab when its money page is mpgUnknown, and its item carries the
    // tab's internal name with tag 0. For example, with the tags page and one category tab open,
    // the list has eight items: six fixed ones, the separator and that tab.
    const bool tagsOpen = Pages->IndexOf(QByteArrayLiteral("Tags")) >= 0;
    std::vector<TsxItem> items{{"MoneyControl", true, 1}, {"Operations", true, 2}, {"Portfolio", true, 3},
                               {"Analytics", true, 4},    {"Review", false, 5},    {"Tags", tagsOpen, 6},
                               {QByteArray(), false, 0}};
    for (int i = 0; i < Pages->PageCount(); ++i)
      if (Pages->GetMoneyPageByIndex(i) == TsxMoneyPage::mpgUnknown)
        items.push_back({Pages->GetTabInfo(i).InternalName, true, 0});
    return items;
  }

  QString Folder;
  // Declared before Pages, so it is destroyed after them; the pages are created with it as their
  // parent.
  QWidget Window;
  std::unique_ptr<TsxMoneyPages> Pages;
  std::unique_ptr<TsxMoneyAppManager> Manager;
  std::unique_ptr<QMenu> Menu;
};

TEST_F(TabsServiceTest, OnlyTheTagsBackupsAndSettingsPagesOpenThroughShowTabAndNoneWhileLocked)
{
  // ShowTab refuses the fixed pages and mpgUnknown and answers -1 for them. Only pages it can add,
  // like tags, settings and backups, give an index.
  EXPECT_EQ(Tabs()->ShowTab(TsxMoneyPage::mpgMoneyControl), -1);
  EXPECT_EQ(Tabs()->ShowTab(TsxMoneyPage::mpgMoneyOperations), -1);
  EXPECT_EQ(Tabs()->ShowTab(TsxMoneyPage::mpgUnknown), -1);
  // Kept so the test can check that neither showing a page nor a refused activation changes the
  // active page.
  const int active = Pages->ActivePage();

  const int tags = Tabs()->ShowTab(TsxMoneyPage::mpgTags);
  ASSERT_GE(tags, 0);
  EXPECT_EQ(Pages->GetMoneyPageByIndex(tags), TsxMoneyPage::mpgTags);
  EXPECT_EQ(Pages->GetTabInfo(tags).PageTitle.trimmed(), QStringLiteral("Метки"));
  EXPECT_EQ(Pages->ActivePage(), active) << "showing a page does not activate it";
  EXPECT_EQ(Tabs()->ShowTab(TsxMoneyPage::mpgTags), tags) << "found, not added again";
  // Item 5 is the sixth fixed item, the tags page's.
  EXPECT_TRUE(MenuItems()[5].Checked) << "the menu checks the page shown";

  // While the tabs are locked, ShowTab answers -1 even for a page it would open, and ActivateTab
  // fails. Unlocking restores both.
  Tabs()->LockTabsForRestore();
  EXPECT_TRUE(Manager->TabsLocked());
  EXPECT_EQ(Tabs()->ShowTab(TsxMoneyPage::mpgTags), -1);
  EXPECT_EQ(Tabs()->ShowTab(TsxMoneyPage::mpgSettings), -1);
  EXPECT_FALSE(Tabs()->ActivateTab(tags)) << "the locked container refuses the change";
  EXPECT_EQ(Pages->ActivePage(), active);

  Tabs()->UnlockTabsAfterBackupRestore();
  EXPECT_FALSE(Manager->TabsLocked());
  EXPECT_TRUE(Tabs()->ActivateTab(tags));
  EXPECT_EQ(Pages->ActivePage(), tags);
}

TEST_F(TabsServiceTest, ARowOpensItsTabOnceWithTheRowAndItsDescendantsAsTheFilter)
{
  TsxMoneyControlCategoryRow* food = AddCategory(QStringLiteral("Продукты"));
  // Taken after the category is added and before its tab opens, so count + 1 shows the second Show
  // added no page.
  const int count = Pages->PageCount();

  const int index = Tabs()->ShowMoneyControlCategoryTab(food->ID());
  ASSERT_GE(index, 0);
  auto* tab = dynamic_cast<TsxMoneyCategoryTab*>(TabAt(index));
  ASSERT_NE(tab, nullptr);
  EXPECT_STREQ(tab->className(), "TsxMoneyCategoryTab");
  EXPECT_EQ(tab->Category(), food);
  auto* filter = dynamic_cast<TsxMoneyOperationsFilterByCategory*>(tab->Filter());
  ASSERT_NE(filter, nullptr);
  // A plain category's filter holds only its own ID; its group's filter also holds the IDs under
  // it.
  EXPECT_EQ(filter->CategoryIDs(), std::vector<QUuid>{food->ID()});
  EXPECT_EQ(Tabs()->ShowMoneyControlCategoryTab(food->ID()), index) << "the same tab";
  EXPECT_EQ(Pages->PageCount(), count + 1);

  // The expenses group opens its own tab class, filtered by itself and every category under it.
  const int expenses = Tabs()->ShowMoneyControlCategoryTab(Control()->Expenses()->ID());
  ASSERT_GE(expenses, 0);
  EXPECT_STREQ(TabAt(expenses)->className(), "TsxExpensesTab");
  auto* groupFilter = dynamic_cast<TsxMoneyOperationsFilterByCategory*>(TabAt(expenses)->Filter());
  ASSERT_NE(groupFilter, nullptr);
  // binary_search needs ascending order, so these checks hold only while the filter keeps its IDs
  // sorted.
  const std::vector<QUuid>& ids = groupFilter->CategoryIDs();
  EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), food->ID()));
  EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), Control()->Expenses()->ID()));

  // Through the entity, as the command "Показать на отдельной закладке" asks.
  EXPECT_EQ(Tabs()->ShowEntityInSeparateTab(nullptr, food->GetEntity()), index);
  // The entity route returned the same index, so activating it lands on the category's existing
  // tab.
  EXPECT_TRUE(Tabs()->ActivateTab(index));
  EXPECT_EQ(Pages->ActivePage(), index);
}

TEST_F(TabsServiceTest, APortfolioIDWithoutARowIsAnErrorAndAnAccountOpensItsAccountTabOnce)
{
  // A random UUID matches no row and is not the budgetary ID, so the service throws rather than
  // answering -1.
  EXPECT_THROW(Tabs()->ShowPortfolioTab(QUuid::createUuid()), EsxException);
  const int count = Pages->PageCount();
  auto* cash = dynamic_cast<TsxTreeRow*>(Pages->Portfolio()->AccountCurrents()->DefaultItem());
  ASSERT_NE(cash, nullptr);
  // The default account may have no ID in a new file, and the tab is looked up by one.
  if (cash->ID().isNull())
    cash->SetID(QUuid::createUuid());
  const int index = Tabs()->ShowPortfolioTab(cash->ID());
  ASSERT_GE(index, 0);
  EXPECT_STREQ(TabAt(index)->className(), "TsxAccountTab");
  EXPECT_EQ(Tabs()->ShowPortfolioTab(cash->ID()), index) << "the same tab";
  EXPECT_EQ(Pages->PageCount(), count + 1);
  EXPECT_TRUE(Tabs()->MissingTabClasses().empty());
}

// The budgetary pseudo-account has no row: its tab carries its own title, colour and
// appointment, lists only the operations made on that account, opens once, and comes back
// after a restart.
TEST_F(TabsServiceTest, TheBudgetaryAccountOpensItsOwnAccountTabOnceAndComesBackAfterARestart)
{
  const QUuid food = AddCategory(QStringLiteral("Продукты"))->ID();
  auto* cash = dynamic_cast<TsxTreeRow*>(Pages->Portfolio()->AccountCurrents()->DefaultItem());
  ASSERT_NE(cash, nullptr);
  if (cash->ID().isNull())
    cash->SetID(QUuid::createUuid());
  // The date falls in the year the control shows, so both operations count in that year.
  TDateTime date = 0;
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(Control()->Year(), 3, 1, date));
  // All four sums are set to the same value. The lambda returns the new operation's ID so the
  // listing can be compared by ID.
  const auto add = [&](const QUuid& AAccount, double ASum) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    info.CategoryID = food;
    info.AccountID = AAccount;
    info.OperationDate = date;
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    EXPECT_NE(Pages->Operations()->AddOperation(info), nullptr);
    return info.OperationID;
  };
  // 120 goes to the budgetary account and 70 to cash; the tab must list only the first operation.
  const QUuid budgetary = add(sxConstants::BudgetAccountID, 120);
  add(cash->ID(), 70);
  // The operations a tab lists.
  const auto listed = [](TsxCustomCategoryTab* ATab) {
    std::vector<QUuid> ids;
    TsxFilteredMoneyOperations* ops = ATab->Operations();
    for (int r = 0; r < ops->RowCount(); ++r) {
      const TsxMoneyOperationRow* row = ops->GetOperationRows(r);
      if (row && !row->OperationID().isNull() && row->OperationType() != TsxMoneyOperationType::mtpUnknown)
        ids.push_back(row->OperationID());
    }
    return ids;
  };

  const int count = Pages->PageCount();
  // The budgetary ID has no row, yet it opens a tab, unlike the random UUID above that throws.
  const int index = Tabs()->ShowPortfolioTab(sxConstants::BudgetAccountID);
  ASSERT_GE(index, 0);
  TsxCustomCategoryTab* tab = TabAt(index);
  ASSERT_NE(tab, nullptr);
  EXPECT_STREQ(tab->className(), "TsxAccountTab");
  EXPECT_EQ(tab->Title(), QStringLiteral("Бюджетные средства"));
  EXPECT_EQ(Pages->GetTabInfo(index).InternalName, QByteArrayLiteral("Portfolio:Budgetary"));
  EXPECT_EQ(tab->BgColor(), TColor(0x00CFFF));
  EXPECT_EQ(tab->GetID(), sxConstants::BudgetAccountID);
  EXPECT_NE(dynamic_cast<TsxMoneyOperationsFilterByAccount*>(tab->Filter()), nullptr);
  // The listing is checked only after posted messages arrive, since the filter is applied through
  // them.
  Deliver();
  EXPECT_EQ(listed(tab), std::vector<QUuid>{budgetary});
  EXPECT_EQ(Tabs()->ShowPortfolioTab(sxConstants::BudgetAccountID), index) << "the same tab";
  EXPECT_EQ(Pages->PageCount(), count + 1);
  EXPECT_TRUE(Tabs()->MissingTabClasses().empty());
  // Its diagram builds from the account's operations alone.
  auto* account = dynamic_cast<TsxAccountTab*>(tab);
  ASSERT_NE(account, nullptr);
  // The tab is activated before the diagram is rebuilt, and the Gantt grid must exist afterwards.
  ASSERT_TRUE(Tabs()->ActivateTab(index));
  account->RebuildDiagram();
  EXPECT_NE(account->GanttGrid(), nullptr);

  // The restart loads the header and config, then the app config that holds the open tabs, then
  // the data. Delivery comes after that, and only then is the tab looked up by its internal name.
  Manager->Save(cAllParts);
  Close();
  TsxFiles::Clear();
  Open();
  Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader});
  Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofConfig});
  Manager->LoadAppConfig();
  Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
  Deliver();
  const int restored = Pages->IndexOf(QByteArrayLiteral("Portfolio:Budgetary"));
  ASSERT_GE(restored, 0);
  EXPECT_EQ(TabAt(restored)->Title(), QStringLiteral("Бюджетные средства"));
  EXPECT_EQ(listed(TabAt(restored)), std::vector<QUuid>{budgetary});
  EXPECT_EQ(MenuItems(), ExpectedItems());
}

TEST_F(TabsServiceTest, ADepositGroupOpensItsListTabWhoseReviewOffersThePortfoliosMenus)
{
  auto* deposits = dynamic_cast<TsxTreeRow*>(Pages->Portfolio()->Investments()->Deposits());
  ASSERT_NE(deposits, nullptr);
  if (deposits->ID().isNull())
    deposits->SetID(QUuid::createUuid());
  // Two deposits give the group child rows, which is what selects the list tab rather than a
  // single deposit's tab.
  for (int i = 0; i < 2; ++i) {
    const TsxAppointment appointment{"TD" + QByteArray::number(i), QStringLiteral("Банк - Вклад %1").arg(i)};
    TsxCustomRow* row = Pages->Portfolio()->GetRow(Pages->Portfolio()->AddNewRow(&appointment, deposits));
    ASSERT_NE(row, nullptr);
    row->SetID(QUuid::createUuid());
  }
  const int index = Tabs()->ShowPortfolioTab(deposits->ID());
  ASSERT_GE(index, 0);
  auto* list = dynamic_cast<TsxDepositListTab*>(TabAt(index));
  ASSERT_NE(list, nullptr) << TabAt(index)->className();
  ASSERT_NE(list->AccGrid(), nullptr);
  // The review's context-menu handler must be set; a null handler fails this.
  EXPECT_TRUE(list->AccGrid()->OnNodeContextMenuPopup()) << "a right click in the review reaches the command service";
}

TEST_F(TabsServiceTest, TheSettingsAndBackupsPagesOpenOnceThroughShowTab)
{
  const int settings = Tabs()->ShowTab(TsxMoneyPage::mpgSettings);
  ASSERT_GE(settings, 0);
  EXPECT_EQ(Pages->GetMoneyPageByIndex(settings), TsxMoneyPage::mpgSettings);
  EXPECT_EQ(Tabs()->ShowTab(TsxMoneyPage::mpgSettings), settings);
  const int backups = Tabs()->ShowTab(TsxMoneyPage::mpgBackups);
  ASSERT_GE(backups, 0);
  // Settings and backups are separate pages, each found again on a second call.
  EXPECT_NE(backups, settings);
  EXPECT_EQ(Pages->GetMoneyPageByIndex(backups), TsxMoneyPage::mpgBackups);
  EXPECT_EQ(Tabs()->ShowTab(TsxMoneyPage::mpgBackups), backups);
}

TEST_F(TabsServiceTest, ARestoredValueOpensTheTagsPageOrTheRowsTabAndAnUnknownGUIDNothing)
{
  const int count = Pages->PageCount();
  // A well-formed GUID with no row and a text that is not a GUID both open nothing, so the page
  // count stays the same.
  Tabs()->RestoreTabPageFromConfig(QByteArrayLiteral("{00000000-1111-2222-3333-444444444444}"));
  Tabs()->RestoreTabPageFromConfig(QByteArrayLiteral("nonsense"));
  EXPECT_EQ(Pages->PageCount(), count);

  // The lowercase value "tags" opens the page whose internal name is "Tags".
  Tabs()->RestoreTabPageFromConfig(QByteArrayLiteral("tags"));
  EXPECT_GE(Pages->IndexOf(QByteArrayLiteral("Tags")), 0);
  TsxMoneyControlCategoryRow* food = AddCategory(QStringLiteral("Продукты"));
  // The category's ID as GUID text opens that category's tab.
  Tabs()->RestoreTabPageFromConfig(sxGUIDRoutines::GUIDToText(food->ID()).toLatin1());
  EXPECT_GE(Pages->IndexOfCategoryTabByID(food->ID()), 0);
}

TEST_F(TabsServiceTest, RemoveCustomTabsKeepsTheFixedPages)
{
  Tabs()->ShowTab(TsxMoneyPage::mpgTags);
  Tabs()->ShowMoneyControlCategoryTab(AddCategory(QStringLiteral("Продукты"))->ID());
  Tabs()->ShowMoneyControlCategoryTab(Control()->Incomes()->ID());
  // Only mpgUnknown pages close. The tags page was added through ShowTab but counts as a fixed
  // page and stays.
  Tabs()->RemoveCustomTabs();
  for (int i = 0; i < Pages->PageCount(); ++i)
    EXPECT_NE(Pages->GetMoneyPageByIndex(i), TsxMoneyPage::mpgUnknown) << i;
  EXPECT_GE(Pages->IndexOf(QByteArrayLiteral("Tags")), 0);
  EXPECT_EQ(MenuItems(), ExpectedItems());
}

// Open tabs come back after a restart in their order with the active one active; a tab whose
// row went meanwhile stays closed, and the others are all there.
TEST_F(TabsServiceTest, OpenTabsSurviveARestartInTheirOrderWithTheActiveOneActive)
{
  const QUuid food = AddCategory(QStringLiteral("Продукты"))->ID();
  // Placed under kind 1, so the restored tabs come from two different kinds.
  const QUuid flat = AddCategory(QStringLiteral("Квартира"), 1)->ID();
  const QUuid gone = AddCategory(QStringLiteral("Разное"))->ID();
  const QUuid expenses = Control()->Expenses()->ID();
  ASSERT_GE(Tabs()->ShowMoneyControlCategoryTab(flat), 0);
  ASSERT_GE(Tabs()->ShowMoneyControlCategoryTab(gone), 0);
  ASSERT_GE(Tabs()->ShowTab(TsxMoneyPage::mpgTags), 0);
  ASSERT_GE(Tabs()->ShowMoneyControlCategoryTab(expenses), 0);
  // Flat is activated after food was opened last, so the active tab is not simply the last one
  // opened.
  const int active = Tabs()->ShowMoneyControlCategoryTab(food);
  ASSERT_TRUE(Tabs()->ActivateTab(Pages->IndexOfCategoryTabByID(flat)));
  const std::vector<QByteArray> order = [this] {
    std::vector<QByteArray> names;
    for (int i = 0; i < Pages->PageCount(); ++i)
      names.push_back(Pages->GetTabInfo(i).InternalName);
    return names;
  }();
  ASSERT_GE(active, 0);
  // The deleted row's tab name is taken before saving, to remove it from the expected order
  // afterwards.
  const QByteArray goneName = Pages->GetTabInfo(Pages->IndexOfCategoryTabByID(gone)).InternalName;
  Manager->Save(cAllParts);
  Close();
  TsxFiles::Clear();

  Open();
  Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader});
  Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofConfig});
  // the row of one tab is gone before the tabs come back
  for (const QUuid& id : {food, flat, gone})
    ASSERT_NE(Control()->RowByID(id), nullptr) << id.toString().toStdString();
  // The row goes after the config load but before LoadAppConfig, so it is missing when the saved
  // tabs are restored.
  ASSERT_TRUE(Control()->DeleteRow(Control()->RowByID(gone)->GetIndex()));
  Manager->LoadAppConfig();
  Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
  Deliver();

  // The expected list is the saved order with only the vanished tab removed; every other tab keeps
  // its place.
  std::vector<QByteArray> expected = order;
  std::erase(expected, goneName);
  std::vector<QByteArray> restored;
  for (int i = 0; i < Pages->PageCount(); ++i)
    restored.push_back(Pages->GetTabInfo(i).InternalName);
  EXPECT_EQ(restored, expected);
  EXPECT_EQ(Pages->ActivePage(), Pages->IndexOfCategoryTabByID(flat));
  // The expenses group comes back with its own tab class, not a generic one.
  EXPECT_STREQ(TabAt(Pages->IndexOfCategoryTabByID(expenses))->className(), "TsxExpensesTab");
  EXPECT_EQ(MenuItems(), ExpectedItems());
}

TEST_F(TabsServiceTest, TheMenuListsThePagesWithTheirCaptionsAndStates)
{
  const QList<QAction*> items = Menu->actions();
  // Six page items plus the separator.
  ASSERT_EQ(items.size(), 7);
  const struct
  {
    const char* Caption;
    bool Checked;
    bool Enabled;
  } expected[] = {{"Сводная", true, true},   {"Операции", true, true},
                  {"Портфель", true, true},  {"Аналитика", true, true},
                  {"Итоги (в разработке)", false, false}, {"Метки", false, true}};
  // Tags run 1 to 6 in menu order; the separator's tag is 0.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(items[i]->text(), QString::fromUtf8(expected[i].Caption)) << i;
    EXPECT_EQ(items[i]->isChecked(), expected[i].Checked) << i;
    EXPECT_EQ(items[i]->isEnabled(), expected[i].Enabled) << i;
    EXPECT_EQ(sxMenuItemTag(items[i]), i + 1);
  }
  EXPECT_TRUE(items[6]->isSeparator());
  EXPECT_EQ(sxMenuItemTag(items[6]), 0);

  // A click on "Метки" opens the page, activates it and checks the item; closing the page
  // unchecks the item and keeps it.
  items[5]->trigger();
  const int tags = Pages->IndexOf(QByteArrayLiteral("Tags"));
  ASSERT_GE(tags, 0);
  EXPECT_EQ(Pages->ActivePage(), tags);
  EXPECT_TRUE(items[5]->isChecked());
  items[5]->trigger();
  EXPECT_TRUE(items[5]->isChecked()) << "a second click only activates";
  // Closing the page unchecks its item but keeps it, so the menu keeps seven actions.
  Pages->RemoveTab(tags);
  EXPECT_FALSE(items[5]->isChecked());
  EXPECT_EQ(Menu->actions().size(), 7);

  // The review item stays unchecked whatever happens to it.
  items[4]->trigger();
  EXPECT_FALSE(items[4]->isChecked());

  // The lookup matches "portfolio" to the "Portfolio" item regardless of case. An appointment that
  // matches nothing leaves the earlier default in place.
  MenuService()->SetMenuItemByAppointmentAsDetault(QByteArrayLiteral("portfolio"));
  EXPECT_EQ(Menu->defaultAction(), items[2]);
  MenuService()->SetMenuItemByAppointmentAsDetault(QByteArrayLiteral("nothing"));
  EXPECT_EQ(Menu->defaultAction(), items[2]);
}

TEST_F(TabsServiceTest, AnImportReplacesTheCopiesOfTheEarlierOneAndKeepsTheOwnItems)
{
  QMenu source;
  int clicks = 0;
  QAction* first = source.addAction(QStringLiteral("Первый"));
  QObject::connect(first, &QAction::triggered, [&clicks] { ++clicks; });
  QMenu* sub = source.addMenu(QStringLiteral("Ещё"));
  sub->addAction(QStringLiteral("Вложенный"));
  source.setDefaultAction(first);
  QMenu target;
  // The target's own item must survive every import and stay after the copies.
  target.addAction(QStringLiteral("Свой"));

  // Two rounds check that a second import replaces the first one's copies rather than adding to
  // them, so the count stays at 3.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(MenuService()->ImportPopupMenuItems(&target, &source, true));
    const QList<QAction*> items = target.actions();
    ASSERT_EQ(items.size(), 3) << "round " << round;
    EXPECT_EQ(items[0]->text(), QStringLiteral("Первый"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Ещё"));
    EXPECT_EQ(items[2]->text(), QStringLiteral("Свой"));
    EXPECT_EQ(sxMenuItemTag(items[0]), -1);
    // The source's default action carries over to its copy.
    EXPECT_EQ(target.defaultAction(), items[0]);
    ASSERT_NE(items[1]->menu<QMenu*>(), nullptr);
    ASSERT_EQ(items[1]->menu<QMenu*>()->actions().size(), 1);
    EXPECT_EQ(items[1]->menu<QMenu*>()->actions()[0]->text(), QStringLiteral("Вложенный"));
    items[0]->trigger();
    // clicks grows by one per round, so the copy's trigger reaches the source action's handler.
    EXPECT_EQ(clicks, round + 1) << "the copy's click is the source's";
  }
  // A null source with false removes the copies and keeps only the target's own item.
  EXPECT_TRUE(MenuService()->ImportPopupMenuItems(&target, nullptr, false));
  ASSERT_EQ(target.actions().size(), 1);
  EXPECT_EQ(target.actions()[0]->text(), QStringLiteral("Свой"));
}

// Open, close, activate, rename the row, delete the row, in a seeded random order: after
// every step the menu's items and check marks are the open pages'.
TEST_F(TabsServiceTest, TheMenuFollowsASeededRandomSequenceOfTabChanges)
{
  // A fixed seed repeats the same 300 steps on every run, so a failing step can be reproduced.
  std::mt19937 random(20261212);
  std::vector<QUuid> rows;
  for (int i = 0; i < 6; ++i)
    rows.push_back(AddCategory(QStringLiteral("Категория %1").arg(i), i % 2)->ID());
  // Returns a value from 0 to ACount - 1; ACount must be at least 1.
  const auto pick = [&random](int ACount) { return std::uniform_int_distribution<int>(0, ACount - 1)(random); };
  int renames = 0;
  for (int step = 0; step < 300; ++step) {
    // Values 0 and 1 both open a tab, so opening is twice as likely as each of the other five
    // actions.
    const int action = pick(7);
    QString what;
    if (action <= 1) {
      const QUuid id = rows[static_cast<std::size_t>(pick(static_cast<int>(rows.size())))];
      what = QStringLiteral("open");
      Tabs()->ShowMoneyControlCategoryTab(id);
    } else if (action == 2) {
      what = QStringLiteral("tags");
      Tabs()->ShowTab(TsxMoneyPage::mpgTags);
    } else if (action == 3) {
      what = QStringLiteral("close");
      const int index = pick(Pages->PageCount());
      Pages->RemoveTab(index);
    } else if (action == 4) {
      what = QStringLiteral("activate");
      // Any item may be triggered, including the separator and the review item.
      const QList<QAction*> items = Menu->actions();
      items[pick(static_cast<int>(items.size()))]->trigger();
    } else if (action == 5) {
      what = QStringLiteral("rename");
      const QUuid id = rows[static_cast<std::size_t>(pick(static_cast<int>(rows.size())))];
      // A row that was deleted and not yet replaced is skipped.
      if (auto* row = dynamic_cast<TsxMoneyControlCategoryRow*>(Control()->RowByID(id)))
        row->SetTitle(QStringLiteral("Новое имя %1").arg(++renames));
    } else {
      what = QStringLiteral("delete");
      const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(rows.size())));
      if (TsxCustomRow* row = Control()->RowByID(rows[at]))
        Control()->DeleteRow(row->GetIndex());
      // Each deleted row is replaced at once, so rows always holds six IDs. Later steps can open,
      // rename and delete the new row.
      rows[at] = AddCategory(QStringLiteral("Взамен %1").arg(step))->ID();
    }
    Deliver();
    // ASSERT stops at the first step where the menu and the pages disagree, naming that step and
    // its action.
    ASSERT_EQ(MenuItems(), ExpectedItems()) << "step " << step << ": " << what.toStdString();
    for (int i = 0; i < Pages->PageCount(); ++i) {
      if (TsxCustomCategoryTab* tab = TabAt(i)) {
        // A tab that outlived its row would have no category.
        ASSERT_NE(tab->Category(), nullptr) << "a tab of a deleted row stayed open, step " << step;
      }
    }
  }
}

} // namespace

namespace {

// The tab's way back to its row: the row focused on its table, which becomes the active page.
// A row the user hid is shown through its group's set-up mode; only a row that stays out of
// sight even there cannot be shown.
TEST_F(TabsServiceTest, ATabShowsItsRowOnItsTableThroughTheGroupsSetUpModeWhenTheRowIsHidden)
{
  TsxMoneyControlCategoryRow* food = AddCategory(QStringLiteral("Продукты"));
  TsxConfigurableMoneyCategoryRow* wallet = AddAccount(QStringLiteral("Кошелёк"));
  struct TsxCase
  {
    const char* Name;
    TsxConfigurableMoneyCategoryRow* Row;
    TsxCustomGrid* Grid;
    QByteArray Page;
    int Tab;
  };
  // Both tabs open while the array is built, before the loop hides anything.
  const TsxCase cases[] = {
    {"a category", food, Control(), QByteArrayLiteral("MoneyControl"), Tabs()->ShowMoneyControlCategoryTab(food->ID())},
    {"an account", wallet, Pages->Portfolio(), QByteArrayLiteral("Portfolio"), Tabs()->ShowPortfolioTab(wallet->ID())},
  };
  for (const TsxCase& c : cases) {
    for (const bool hidden : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (hidden ? ", hidden" : ", shown"));
      ASSERT_GE(c.Tab, 0);
      // The row is hidden through its user config, the same flag checked again after the set-up
      // mode is saved.
      c.Row->UserConfig()->SetHidden(hidden);
      ASSERT_EQ(c.Row->IsShown(), !hidden);
      ASSERT_TRUE(Tabs()->ActivateTab(c.Tab));
      TsxCustomCategoryTab* tab = TabAt(c.Tab);
      ASSERT_TRUE(tab->OnShowAtControlBoard);
      // The tab's callback is called directly, as the tab itself would call it.
      tab->OnShowAtControlBoard(tab);
      EXPECT_EQ(Pages->ActivePageName(), c.Page);
      EXPECT_TRUE(c.Row->IsShown());
      auto* parent = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(c.Row->ParentRow());
      ASSERT_NE(parent, nullptr);
      EXPECT_EQ(parent->IsConfigurated(), hidden) << "the group is in its set-up mode only for a hidden row";
      ASSERT_NE(c.Grid->FocusedNode(), nullptr);
      EXPECT_EQ(c.Grid->FocusedNode()->RowIndex(), c.Grid->RowIndexOf(c.Row));
      // Leaving the set-up mode must keep the hidden flag the user set; showing the row does not
      // change it.
      parent->SaveGroupConfigurator();
      EXPECT_EQ(c.Row->UserConfig()->Hidden(), hidden) << "showing the row leaves it as the user set it";
    }
  }

  // A removed category stays out of sight in the set-up mode too.
  food->SetOfficiallyRemoved(true);
  // With the category officially removed, the callback throws with the category's title in the
  // message. The tab stays the active page.
  ASSERT_TRUE(Tabs()->ActivateTab(cases[0].Tab));
  TsxCustomCategoryTab* tab = TabAt(cases[0].Tab);
  try {
    tab->OnShowAtControlBoard(tab);
    ADD_FAILURE() << "no exception";
  } catch (const EsxException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Категория сводной \"Продукты\" скрыта."));
  }
  EXPECT_EQ(Pages->ActivePage(), cases[0].Tab);
}

// A renamed category or account renames its tab, and the tab list names the tab as it is
// now the next time the menu opens.
TEST_F(TabsServiceTest, TheTabListNamesARenamedCategorysOrAccountsTabByItsNewTitle)
{
  TsxMoneyControlCategoryRow* food = AddCategory(QStringLiteral("Продукты"));
  TsxConfigurableMoneyCategoryRow* wallet = AddAccount(QStringLiteral("Кошелёк"));
  const int foodTab = Tabs()->ShowMoneyControlCategoryTab(food->ID());
  const int walletTab = Tabs()->ShowPortfolioTab(wallet->ID());
  ASSERT_GE(foodTab, 0);
  ASSERT_GE(walletTab, 0);
  // A missing item shows as "(no item)", so a failure names what was found.
  const auto captionOf = [this](int ATab) {
    TsxMenuItem* item = MenuService()->FindMenuItemByTabIndex(ATab);
    return item ? item->text() : QStringLiteral("(no item)");
  };
  EXPECT_EQ(captionOf(foodTab), QStringLiteral("Продукты"));
  EXPECT_EQ(captionOf(walletTab), QStringLiteral("Кошелёк"));

  Rename(Control(), food, QStringLiteral("Еда"));
  Rename(Pages->Portfolio(), wallet, QStringLiteral("Карман"));
  // The tab captions change as soon as the rename is done.
  ASSERT_EQ(Pages->PageTabs()->Caption(foodTab).trimmed(), QStringLiteral("Еда"));
  ASSERT_EQ(Pages->PageTabs()->Caption(walletTab).trimmed(), QStringLiteral("Карман"));
  // The menu item captions are compared only after aboutToShow, where the menu picks up the new
  // titles.
  emit Menu->aboutToShow();
  EXPECT_EQ(captionOf(foodTab), QStringLiteral("Еда"));
  EXPECT_EQ(captionOf(walletTab), QStringLiteral("Карман"));
  EXPECT_EQ(MenuItems(), ExpectedItems());
}

// "Закладки" as they show: every open page's item carries the mark (a category tab's as well,
// also after a click on it), a closed page's none, and the separator stands only above
// category tabs.
TEST_F(TabsServiceTest, TheMenuMarksTheOpenPagesAndPartsOnlyCategoryTabsByItsSeparator)
{
  // Lists the visible actions after aboutToShow: "-" for a separator and "+" before a checked
  // item.
  const auto shown = [this] {
    emit Menu->aboutToShow();
    QStringList items;
    for (QAction* action : Menu->actions())
      if (action->isVisible())
        items << (action->isSeparator() ? QStringLiteral("-")
                                        : (action->isChecked() ? QStringLiteral("+") : QString()) + action->text());
    return items.join(QStringLiteral(", ")).toStdString();
  };
  const QString fixed = QStringLiteral("+Сводная, +Операции, +Портфель, +Аналитика, Итоги (в разработке)");
  // With no category tab open, the separator is hidden and the closed tags page is unchecked.
  EXPECT_EQ(shown(), (fixed + QStringLiteral(", Метки")).toStdString());

  const int foodTab = Tabs()->ShowMoneyControlCategoryTab(AddCategory(QStringLiteral("Продукты"))->ID());
  ASSERT_GE(foodTab, 0);
  Tabs()->ShowTab(TsxMoneyPage::mpgTags);
  EXPECT_EQ(shown(), (fixed + QStringLiteral(", +Метки, -, +Продукты")).toStdString());
  // The food item is found through the tab's index, looked up by its internal name.
  TsxMenuItem* food = MenuService()->FindMenuItemByTabIndex(Pages->IndexOf(Pages->GetTabInfo(foodTab).InternalName));
  ASSERT_NE(food, nullptr);
  food->trigger();
  EXPECT_EQ(shown(), (fixed + QStringLiteral(", +Метки, -, +Продукты")).toStdString());

  // Both pages are closed by internal name, tags first, so the second lookup runs on the page list
  // after the first removal.
  Pages->RemoveTab(Pages->IndexOf(QByteArrayLiteral("Tags")));
  Pages->RemoveTab(Pages->IndexOf(food->Appointment()));
  Deliver();
  EXPECT_EQ(shown(), (fixed + QStringLiteral(", Метки")).toStdString());
}

// Deleting a category closes the tabs of the category and of every category under it, and
// deleting an account closes the account's tab; other tabs stay.
TEST_F(TabsServiceTest, DeletingACategoryOrAnAccountClosesEveryTabOfWhatWentWithIt)
{
  TsxMoneyControlCategoryRow* food = AddCategory(QStringLiteral("Продукты"));
  // Nested under food, so deleting food must also close this tab.
  TsxMoneyControlCategoryRow* dairy = AddCategoryUnder(food, QStringLiteral("Молочное"));
  TsxMoneyControlCategoryRow* flat = AddCategory(QStringLiteral("Квартира"), 1);
  TsxConfigurableMoneyCategoryRow* wallet = AddAccount(QStringLiteral("Кошелёк"));
  const QUuid foodID = food->ID();
  const QUuid dairyID = dairy->ID();
  const QUuid walletID = wallet->ID();
  for (const QUuid& id : {foodID, dairyID, flat->ID()})
    ASSERT_GE(Tabs()->ShowMoneyControlCategoryTab(id), 0);
  ASSERT_GE(Tabs()->ShowPortfolioTab(walletID), 0);

  // One routine deletes from either grid: the category with its subtree, and the account.
  TsxCategoryRoutines::DeleteCategoryWithOperations(Control(), foodID);
  TsxCategoryRoutines::DeleteCategoryWithOperations(Pages->Portfolio(), walletID);
  Deliver();
  EXPECT_EQ(Pages->IndexOfCategoryTabByID(foodID), -1);
  EXPECT_EQ(Pages->IndexOfCategoryTabByID(dairyID), -1) << "the tab of a category under the deleted one";
  EXPECT_EQ(Pages->IndexOfCategoryTabByID(walletID), -1) << "the account's tab";
  EXPECT_GE(Pages->IndexOfCategoryTabByID(flat->ID()), 0) << "the other tab stays";
  EXPECT_EQ(MenuItems(), ExpectedItems());
}

} // namespace
