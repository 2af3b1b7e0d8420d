/*
 * Checks the aggregated app manager: the order in which it makes and frees its services, which
 * live service answers each interface, and how handlers set on the manager reach services,
 * including services made anew. Several tests swap a kind's factory before CreateServices so that
 * a service defined here is made in place of the usual one, then read what it noted. The fixtures
 * give the manager money pages, a main window or grids before CreateServices, because services
 * attach to them while being made, and tear the services down before those objects go. The
 * settings tests either write config variables, apply them and check each service's state, or set
 * state, collect it and check the variables. A table test pins the automatic zoom rule.
 */
#include "app/sxAppManagerAggregated.h"
#include "core/sxFile.h"
#include "app/sxOperationsService.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "pages/sxEventRelays.h"
#include "pages/sxPortfolioLinker.h"
#include "persistence/sxBackupServiceIntf.h"

#include "sxAppTestFakes.h"
#include "sxServiceGrids.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

using namespace sxAppTest;

namespace {

using TsxValue = std::optional<QString>;

// A service that writes into a shared record when it is made and when it goes.
class TsxRecordingService : public TsxCustomAppService
{
public:
  // Keeps the record by reference, so the list must outlive the service; the first test declares
  // it outside the manager's block because the frees land there during teardown.
  TsxRecordingService(TsxAppManagerEx& AManager, int AKind, QStringList& ARecord) :
    TsxCustomAppService(AManager), FKind(AKind), FRecord(ARecord)
  {
  }
  // Appending on destruction is how the tests see the order in which services are freed.
  ~TsxRecordingService() override { FRecord.append(QStringLiteral("free %1").arg(FKind)); }
  void init() override
  {
    // Base init runs first, and the creation entry is appended only after it returns.
    TsxCustomAppService::init();
    FRecord.append(QStringLiteral("create %1").arg(FKind));
  }
  int Kind() const { return FKind; }

private:
  int FKind;
  QStringList& FRecord;
};

TEST(AppManagerAggregated, CreatesTheServicesInTheirOrderAndFreesThemInTheOther)
{
  // The manager leaves scope at the closing brace; the final comparison holds exactly the fourteen
  // frees, so the destructor frees nothing more after teardown.
  QStringList record;
  {
    TsxTestAppManager manager;
    // Each factory captures its index by value, so the service made for kind i reports i through
    // Kind().
    for (int i = 0; i < cAppServiceCount; ++i)
      manager.SetServiceFactory(static_cast<TsxAppServiceKind>(i), [i, &record](TsxAppManagerEx& AManager) {
        return std::make_unique<TsxRecordingService>(AManager, i, record);
      });
    manager.CreateServices();

    // Services() lists services in creation order, so position i holds the service of kind i, as
    // the loop below checks.
    ASSERT_EQ(manager.Services().size(), 14U);
    for (int i = 0; i < cAppServiceCount; ++i)
      EXPECT_EQ(static_cast<TsxRecordingService*>(manager.Services()[static_cast<std::size_t>(i)])->Kind(), i);
    // Drops the fourteen create entries so that only the remake's entries are compared next.
    record.clear();

    // making one anew frees the old one first; the new one comes last in the list
    manager.CreateService(TsxAppServiceKind::askTabs);
    EXPECT_EQ(record, (QStringList{"free 7", "create 7"}));
    EXPECT_EQ(static_cast<TsxRecordingService*>(manager.Services().back())->Kind(), 7);
    // The count stays at fourteen: the old tabs service is replaced, not kept beside the new one.
    EXPECT_EQ(manager.Services().size(), 14U);
    record.clear();

    // Teardown frees in the fixed order checked at the end, which is neither the creation order
    // nor its reverse.
    manager.teardown();
    EXPECT_TRUE(manager.Services().empty());
  }
  // data-file, main-window, tabs, tab-list menu, command, main-currency, operations,
  // display-settings, backup, edit-dialog, governor, accounting, repository, data export
  EXPECT_EQ(record, (QStringList{"free 5", "free 0", "free 7", "free 2", "free 4", "free 1", "free 8", "free 6",
                                 "free 10", "free 11", "free 3", "free 12", "free 13", "free 9"}));
}

TEST(AppManagerAggregated, AnswersEachInterfaceWithItsOneLiveService)
{
  TsxTestAppManager manager;
  manager.CreateServices();
  EXPECT_EQ(manager.Services().size(), 14U);

  // HasServiceFor fills the pointer with the live main-form service, and Supports must return that
  // same object.
  IsxAppMainFormService* registered = nullptr;
  ASSERT_TRUE(manager.HasServiceFor(registered));
  EXPECT_EQ(manager.Supports<IsxAppMainFormService>(), registered);
  EXPECT_NE(manager.Supports<IsxBackupService>(), nullptr);
  EXPECT_NE(manager.Supports<IsxAccountingService>(), nullptr);
  // the backups page reaches the restore events that the main window set on the manager
  QString restored;
  manager.SetOnBackupRestored([&restored](QObject*, const QString& AFolder) { restored = AFolder; });
  // The backups controller's getter hands back the handler held by the manager, so calling it with
  // a null sender runs the lambda set just above.
  manager.Supports<IsxBackupsController>()->GetOnBackupRestored()(nullptr, QStringLiteral("2024-06-20 12.00.00"));
  EXPECT_EQ(restored, QStringLiteral("2024-06-20 12.00.00"));

  // the accounting service's period handlers follow it when it is made anew
  int widthChanges = 0;
  manager.Supports<IsxAccountingService>()->SetOnPeriodWidthChanged([&widthChanges] { ++widthChanges; });
  manager.CreateService(TsxAppServiceKind::askAccounting);
  // The getter is read from the newly made accounting service; a count of one shows the handler
  // set on the old service was carried over to it.
  manager.Supports<IsxAccountingService>()->GetOnPeriodWidthChanged()();
  EXPECT_EQ(widthChanges, 1);

  manager.teardown();
  EXPECT_TRUE(manager.Services().empty());
  // After teardown, Supports finds nothing to return, and TabsLocked reads false because no tabs
  // service is left to ask.
  EXPECT_EQ(manager.Supports<IsxAppMainFormService>(), nullptr);
  EXPECT_FALSE(manager.TabsLocked());
}

TEST(AppManagerAggregated, EventsSetOnTheManagerReachTheirServices)
{
  TsxTestAppManager manager;
  manager.CreateServices();
  QStringList fired;
  manager.SetOnLoadFailed([&fired](TsxDataFileService*, const QString& AMessage) { fired.append(AMessage); });
  manager.SetOnPeriodWidthChanged([&fired] { fired.append(QStringLiteral("width")); });
  manager.SetOnPeriodWidthChangeRequest([&fired](const TsxPeriodControllerOptions&, bool& AAllow) {
    fired.append(QStringLiteral("options"));
    // The handler answers through its reference argument; the check below shows that the answer
    // reaches the caller's variable.
    AAllow = false;
  });

  // The data-file service raises its failure, and the manager's load-failed handler receives the
  // message.
  dynamic_cast<TsxDataFileService*>(manager.Service(TsxAppServiceKind::askDataFile))->LoadFailed(QStringLiteral("bad"));
  auto* accounting = manager.Supports<IsxAccountingService>();
  accounting->GetOnPeriodWidthChanged()();
  bool allow = true;
  // allow starts true, so only a handler that writes through the reference can turn it false.
  accounting->GetOnPeriodOptionsChangeRequest()(TsxPeriodControllerOptions{}, allow);
  EXPECT_EQ(fired, (QStringList{"bad", "width", "options"}));
  EXPECT_FALSE(allow) << "the answer comes back to the asker";

  // no service imports: the event reads unset whatever was set
  manager.SetOnImportSuccess([](QObject*, const QString&) {});
  EXPECT_FALSE(manager.OnImportSuccess());
  manager.teardown();
}

// A tab-list menu that keeps the page opener it is given.
class TsxFakeTabListMenu : public TsxCustomAppService, public IsxTabListMenuService
{
public:
  using TsxCustomAppService::TsxCustomAppService;
  void SetOnAddTab(TsxAddTabEvent AEvent) override { OnAddTab = std::move(AEvent); }
  void DelTabMenuItemByTabIndex(int) override {}
  bool ImportPopupMenuItems(QMenu*, QMenu*, bool) override { return true; }
  // Starts at -2 so that a result of 3 or -1 proves the handler given by the manager wrote the
  // index.
  int AddTab(TsxMoneyPage APage) const
  {
    int index = -2;
    OnAddTab(APage, index);
    return index;
  }
  // Public so that the test can check the manager set it while creating services.
  TsxAddTabEvent OnAddTab;
};

// Tabs that open only the tags page, at index 3.
class TsxFakeTabs : public TsxCustomAppService, public IsxTabsService
{
public:
  using TsxCustomAppService::TsxCustomAppService;
  // Answers 3 only for the tags page and -1 for any other page, giving the test two distinct
  // results.
  int ShowTab(TsxMoneyPage ATabType) override { return ATabType == TsxMoneyPage::mpgTags ? 3 : -1; }
  bool ActivateTab(int) override { return false; }
  int ShowEntityInSeparateTab(QObject*, const std::shared_ptr<IsxEntity>&) override { return -1; }
  void RestoreTabPageFromConfig(const QByteArray&) override {}
  bool TabsLocked() const override { return false; }
  void SetOnBackupsControllerNeeded(TsxBackupsControllerRequest) override {}
};

TEST(AppManagerAggregated, TheTabListMenuOpensItsPagesThroughTheLiveTabsService)
{
  TsxTestAppManager manager;
  manager.SetServiceFactory(TsxAppServiceKind::askAppMenus, [](TsxAppManagerEx& AManager) {
    return std::make_unique<TsxFakeTabListMenu>(AManager);
  });
  manager.SetServiceFactory(TsxAppServiceKind::askTabs,
                            [](TsxAppManagerEx& AManager) { return std::make_unique<TsxFakeTabs>(AManager); });
  manager.CreateServices();
  const auto* menu = dynamic_cast<TsxFakeTabListMenu*>(manager.Service(TsxAppServiceKind::askAppMenus));
  // The manager hands the menu its add-tab handler during CreateServices.
  ASSERT_TRUE(menu && menu->OnAddTab);
  EXPECT_EQ(menu->AddTab(TsxMoneyPage::mpgTags), 3);
  EXPECT_EQ(menu->AddTab(TsxMoneyPage::mpgAnalytics), -1);

  // without a tabs service no page opens
  manager.SetServiceFactory(TsxAppServiceKind::askTabs, nullptr);
  // With a null factory the tabs kind is remade empty, and the same menu object is kept.
  manager.CreateService(TsxAppServiceKind::askTabs);
  // The handler now gives -1, so it looks up the tabs service when called instead of keeping the
  // one that was live when it was set.
  EXPECT_EQ(menu->AddTab(TsxMoneyPage::mpgTags), -1);
  manager.teardown();
}

// A command service that notes which grid got which menus.
class TsxRecordingMenus : public TsxCustomAppService, public IsxGridMenusService
{
public:
  // Keeps references to the fixture's record and grids, both of which outlive this service because
  // teardown runs before the fixture frees them.
  TsxRecordingMenus(TsxAppManagerEx& AManager, QStringList& ARecord, const TsxServiceGrids& AGrids)
    : TsxCustomAppService(AManager),
      FRecord(ARecord),
      FGrids(AGrids)
  {}
  void AttachPopupMenusToGrid(TsxCustomGrid* AGrid) override { FRecord.append(QStringLiteral("popup ") + Name(AGrid)); }
  void AttachPressureMenusToGrid(TsxCustomGrid* AGrid) override
  {
    FRecord.append(QStringLiteral("press ") + Name(AGrid));
  }

private:
  // Names a grid by comparing its pointer with the fixture's two grids; any other pointer is
  // reported as other.
  QString Name(TsxCustomGrid* AGrid) const
  {
    if (AGrid == FGrids.Control)
      return QStringLiteral("money");
    if (AGrid == FGrids.Portfolio)
      return QStringLiteral("portfolio");
    return QStringLiteral("other");
  }
  QStringList& FRecord;
  const TsxServiceGrids& FGrids;
};

// An operations editor that keeps the handlers it is given.
class TsxFakeOperationsEditor : public IsxOperationsEditor
{
public:
  // Each setter keeps its handler so the test can call it as the editor would.
  void SetOnInsertOperation(TsxOperationEditorEvent AEvent) override { OnInsert = std::move(AEvent); }
  void SetOnEditOperation(TsxOperationEditorEvent AEvent) override { OnEdit = std::move(AEvent); }
  void SetOnDeleteOperation(TsxOperationEditorEvent AEvent) override { OnDelete = std::move(AEvent); }
  TsxOperationEditorEvent OnInsert, OnEdit, OnDelete;
};

class AppManagerWithPagesTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // The period gets its width before the grids are made with it.
    FPeriod.SetPeriodWidth(Date(2024, 1, 1), Date(2024, 12, 31));
    Grids = std::make_unique<TsxServiceGrids>(FParent.get(), &FPeriod, &FPlans);
    // Pages are set before CreateServices because the command service attaches menus while being
    // made, which is why Menus already holds entries when a test body starts.
    Manager.SetMoneyPages(Grids.get());
    // Captures this, so the factory reads Menus and *Grids at creation time, after Grids has been
    // made above.
    Manager.SetServiceFactory(TsxAppServiceKind::askCommands, [this](TsxAppManagerEx& AManager) {
      return std::make_unique<TsxRecordingMenus>(AManager, Menus, *Grids);
    });
    Manager.CreateServices();
  }
  void TearDown() override
  {
    // Services go first while the pages are still set, then the pages are unset and the grids
    // freed before the parent widget they were made with.
    Manager.teardown();
    Manager.SetMoneyPages(nullptr);
    Grids.reset();
    // Static registries are reset so the next test starts without bindings, links or relays left
    // from this one.
    TsxBindManager::Reset();
    TsxPortfolioLinker::Reset();
    FParent.reset();
    sxEventRelays::Reset();
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FPeriod;
  TsxPlanController FPlans;
  std::unique_ptr<TsxServiceGrids> Grids;
  TsxTestAppManager Manager;
  QStringList Menus;
};

TEST_F(AppManagerWithPagesTest, TheGridsGetTheirContextMenusThenTheirLongPressMenus)
{
  // the pages here have no tags control and no analytics view: those are passed over
  EXPECT_EQ(Menus, (QStringList{"popup money", "popup portfolio", "press money", "press portfolio"}));
  Menus.clear();
  // A null grid is passed over, and nothing is recorded.
  Manager.AttachPopupMenusToGrid(nullptr);
  EXPECT_TRUE(Menus.isEmpty());
}

TEST_F(AppManagerWithPagesTest, AnOperationsEditorInsertsAndDeletesThroughTheOperationsService)
{
  TsxFakeOperationsEditor editor;
  // The manager sets all three handlers on the editor; the assertion below stops the test if any
  // is missing.
  Manager.AttachToOperationsEditing(&editor);
  ASSERT_TRUE(editor.OnInsert && editor.OnEdit && editor.OnDelete);

  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.CategoryID = cFood;
  info.AccountID = cCash;
  info.OperationType = TsxMoneyOperationType::mtpExpenses;
  info.OperationDate = Date(2024, 3, 5);
  // One chained assignment gives all four sums the same value, 120.
  info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = 120;
  IsxOperationsService* operations = Manager.Supports<IsxOperationsService>();
  ASSERT_NE(operations, nullptr);
  // Inserting through the editor's handler lands the operation in the manager's operations
  // service.
  editor.OnInsert(nullptr, info);
  EXPECT_EQ(operations->OperationCount(), 1);

  // a copy through the manager leaves the caller's record as it was
  const TsxMoneyOperationInfo before = info;
  Manager.CopyOperation(info);
  // A count of two shows that the copy was added as a further operation.
  EXPECT_EQ(operations->OperationCount(), 2);
  EXPECT_EQ(info.OperationID, before.OperationID);

  // Deleting by the caller's record removes the operation with its ID, so the copy remains and the
  // count returns to one.
  editor.OnDelete(nullptr, info);
  EXPECT_EQ(operations->OperationCount(), 1);
}

class AppSettingsTest : public testing::Test
{
public:
  void SetUp() override
  {
    // Window and pages are given before CreateServices so the services can reach them while being
    // made.
    manager.SetMainForm(&window);
    manager.SetMoneyPages(&pages);
    manager.CreateServices();
  }
  void TearDown() override
  {
    manager.teardown();
    // Clears the file registry so no buffered file carries over to the next test.
    TsxFiles::Clear();
  }

  // The accessors dereference Supports and hold only between SetUp and TearDown, while the
  // services are live.
  IsxAccountingService& accounting() { return *manager.Supports<IsxAccountingService>(); }
  IsxAppMainFormService& mainForm() { return *manager.Supports<IsxAppMainFormService>(); }
  IsxDisplaySettingsService& display() { return *manager.Supports<IsxDisplaySettingsService>(); }

  TsxTestAppManager manager;
  TsxFakeMainWindow window;
  TsxFakeMoneyPages pages;
};

TEST_F(AppSettingsTest, ReadsEachKeyByItsRule)
{
  struct Case
  {
    const char* name;
    QString key;
    TsxValue value;
    std::function<bool(AppSettingsTest&)> holds;
  };
  // Builds a predicate that checks the accounting service's start year against the given year.
  const auto startYear = [](int AYear) {
    return [AYear](AppSettingsTest& T) { return T.accounting().GetPeriodOptions().StartYear == AYear; };
  };
  // Values compare case-sensitively: lowercase compact and full fall back to the defaults while
  // the uppercase forms match, lowercase simple reads as advanced, 1 shows plans and yes hides
  // them, and a start year of 1899, abc or 2025 becomes 1900.
  const Case cases[] = {
    {"ViewStyle compact is normal", "ViewStyle", QStringLiteral("compact"), [](AppSettingsTest& T) { return !T.mainForm().GetCompactView(); }},
    {"ViewStyle COMPACT is compact", "ViewStyle", QStringLiteral("COMPACT"), [](AppSettingsTest& T) { return T.mainForm().GetCompactView(); }},
    {"FullScreen TRUE is on", "FullScreen", QStringLiteral("TRUE"), [](AppSettingsTest& T) { return T.mainForm().GetFullScreen(); }},
    {"CurrencyDisplayMode full is when-needed", "CurrencyDisplayMode", QStringLiteral("full"),
     [](AppSettingsTest& T) { return T.display().GetCurrencyDisplayMode() == TsxCurrencyDisplayMode::cudmWhenNeeded; }},
    {"CurrencyDisplayMode FULL is full", "CurrencyDisplayMode", QStringLiteral("FULL"),
     [](AppSettingsTest& T) { return T.display().GetCurrencyDisplayMode() == TsxCurrencyDisplayMode::cudmFull; }},
    {"AccountingMode missing is simple", "AccountingMode", std::nullopt,
     [](AppSettingsTest& T) { return T.accounting().GetAccountingMode() == TsxMoneyAccountingMode::macmSimple; }},
    {"AccountingMode simple is advanced", "AccountingMode", QStringLiteral("simple"),
     [](AppSettingsTest& T) { return T.accounting().GetAccountingMode() == TsxMoneyAccountingMode::macmAdvanced; }},
    {"MainFormPlansShown 1 shows plans", "MainFormPlansShown", QStringLiteral("1"), [](AppSettingsTest& T) { return T.accounting().GetShowPlan(); }},
    {"MainFormPlansShown yes hides them", "MainFormPlansShown", QStringLiteral("yes"), [](AppSettingsTest& T) { return !T.accounting().GetShowPlan(); }},
    {"PeriodFutureYears min is mid", "PeriodFutureYears", QStringLiteral("min"),
     [](AppSettingsTest& T) { return T.accounting().GetPeriodOptions().FutureYears == TsxDisplayAdditionalPeriodsChoice::dapercMid; }},
    {"PeriodStartYear 1899", "PeriodStartYear", QStringLiteral("1899"), startYear(1900)},
    {"PeriodStartYear abc", "PeriodStartYear", QStringLiteral("abc"), startYear(1900)},
    {"PeriodStartYear next year", "PeriodStartYear", QStringLiteral("2025"), startYear(1900)},
    {"PeriodStartYear 2015", "PeriodStartYear", QStringLiteral("2015"), startYear(2015)},
    {"PeriodStartYear missing keeps it", "PeriodStartYear", std::nullopt, startYear(1984)},
  };
  for (const Case& c : cases) {
    // Each case first sets the start year to 1984 and clears the variables, so no case inherits
    // another's value; only a missing key leaves the 1984.
    TsxPeriodControllerOptions options;
    options.StartYear = 1984;
    accounting().SetPeriodOptions(options);
    manager.ConfigVariables().Clear();
    if (c.value)
      manager.SetConfigValue(c.key, *c.value);
    manager.ApplyWindowConfig();
    EXPECT_TRUE(c.holds(*this)) << c.name;
  }
}

TEST_F(AppSettingsTest, WritesWhatWasSetUp)
{
  mainForm().SetCompactView(true);
  display().SetCurrencyDisplayMode(TsxCurrencyDisplayMode::cudmNoChange);
  pages.Zoom = 1.6;
  accounting().SetShowPlan(true);
  accounting().SetAccountingMode(TsxMoneyAccountingMode::macmAdvanced);
  TsxPeriodControllerOptions options;
  options.FutureYears = TsxDisplayAdditionalPeriodsChoice::dapercMin;
  options.StartYear = 2010;
  accounting().SetPeriodOptions(options);

  // Collects the current state into config variables; the expected strings are compared exactly,
  // including the mixed True and false casing.
  manager.CollectWindowConfig();
  const std::pair<const char*, const char*> expected[] = {
    {"ViewStyle", "COMPACT"},          {"CurrencyDisplayMode", "NOCHANGE"}, {"GridZoomValue", "1.6"},
    {"MainFormPlansShown", "True"},    {"AccountingMode", "ADVANCED"},     {"PeriodFutureYears", "MIN"},
    {"PeriodStartYear", "2010"},       {"FullScreen", "false"},            {"IsSaldoIncremental", "false"},
  };
  for (const auto& [key, value] : expected)
    EXPECT_EQ(manager.ConfigValue(QString::fromLatin1(key)), QString::fromLatin1(value)) << key;
}

// The window is put back where it was left while it lies wholly on the screen there; otherwise
// it is centred. The size comes first, so a place that fits only the old size is refused.
TEST_F(AppSettingsTest, PutsTheWindowBackWhereItWasLeft)
{
  window.SetBounds(QRect(120, 70, 800, 600));
  // SaveLastWindowBounds keeps the bounds that CollectWindowConfig then writes as left and top.
  manager.SaveLastWindowBounds();
  manager.CollectWindowConfig();
  EXPECT_EQ(manager.ConfigValue(QStringLiteral("MainWindowLeft")), QStringLiteral("120"));
  EXPECT_EQ(manager.ConfigValue(QStringLiteral("MainWindowTop")), QStringLiteral("70"));

  struct Case
  {
    const char* name;
    std::optional<QString> left;
    std::optional<QString> top;
    QString width;
    QPoint expected;
  };
  const QString w800 = QStringLiteral("800");
  // These expectations put the screen at 1920 by 1080: an 800 by 600 window fits up to left 1120
  // and top 480, one pixel more is refused, and a refused place centres it at ((1920-800)/2,
  // (1080-600)/2) = (560, 240); the 1000-wide window at 1100 would end at 2100, so it centres at
  // 460.
  const Case cases[] = {
    {"kept", QStringLiteral("300"), QStringLiteral("200"), w800, {300, 200}},
    {"kept at the corner", QStringLiteral("0"), QStringLiteral("0"), w800, {0, 0}},
    {"kept touching the far edges", QStringLiteral("1120"), QStringLiteral("480"), w800, {1120, 480}},
    {"never placed", std::nullopt, std::nullopt, w800, {560, 240}},
    {"top missing", QStringLiteral("300"), std::nullopt, w800, {560, 240}},
    {"off the right edge", QStringLiteral("1121"), QStringLiteral("200"), w800, {560, 240}},
    {"off the bottom", QStringLiteral("300"), QStringLiteral("481"), w800, {560, 240}},
    {"above the screen", QStringLiteral("300"), QStringLiteral("-1"), w800, {560, 240}},
    {"not a number", QStringLiteral("abc"), QStringLiteral("200"), w800, {560, 240}},
    {"the wider window no longer fits", QStringLiteral("1100"), QStringLiteral("200"), QStringLiteral("1000"),
     {460, 240}},
    // written where no window was (a data file made by a tool): the corner is no place
    {"no size beside the corner", QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), {640, 300}},
  };
  for (const Case& c : cases) {
    // Each case starts from the same 640 by 480 window at (5, 5) and from empty variables.
    window.SetBounds(QRect(5, 5, 640, 480));
    manager.ConfigVariables().Clear();
    manager.SetConfigValue(QStringLiteral("MainWindowWidth"), c.width);
    manager.SetConfigValue(QStringLiteral("MainWindowHeight"), QStringLiteral("600"));
    if (c.left)
      manager.SetConfigValue(QStringLiteral("MainWindowLeft"), *c.left);
    if (c.top)
      manager.SetConfigValue(QStringLiteral("MainWindowTop"), *c.top);
    manager.ApplyWindowConfig();
    EXPECT_EQ(window.Bounds().topLeft(), c.expected) << c.name;
    // A width of 0 keeps the current 640 by 480 size, centred at ((1920-640)/2, (1080-480)/2) =
    // (640, 300); every other case applies the stored height of 600.
    EXPECT_EQ(window.Bounds().height(), c.width == QStringLiteral("0") ? 480 : 600) << c.name;
  }
}

TEST_F(AppSettingsTest, ChoosesTheZoomWhenNoneIsStored)
{
  pages.GridWidth = 1100;
  window.Screen = QSize(1920, 1080);
  manager.ApplyWindowConfig();
  // With no GridZoomValue stored, the screen rule gives 1920 / 1000 * 1.2 = 2.304.
  EXPECT_DOUBLE_EQ(pages.Zoom, 1920.0 / 1000 * 1.2);

  pages.Zoom = 1;
  window.Screen = QSize(800, 600);
  // An 800-pixel screen gives 0.96, which is not above 1, so the zoom set to 1 just before stays.
  manager.ApplyWindowConfig();
  EXPECT_DOUBLE_EQ(pages.Zoom, 1);

  // A stored value with a comma decimal is read as 1.25.
  manager.SetConfigValue(QStringLiteral("GridZoomValue"), QStringLiteral("1,25"));
  manager.ApplyWindowConfig();
  EXPECT_DOUBLE_EQ(pages.Zoom, 1.25);
}

// The zoom a start without a stored one takes: the screen's rule, but never so large that the
// table runs past the room its window gives it (a first start at 1280 pixels took 1.71 and
// showed the table half as wide again as the window), and never below the zoom it has.
TEST(AutoZoom, FillsTheScreenButNeverPastTheTablesRoom)
{
  struct Case
  {
    const char* Name;
    int Screen;
    int Grid;
    int Room;
    std::optional<double> Zoom;
  };
  // For a room of 1700, 1700 / 1100 = 1.545 rounds down to 1.54; on a 1280 screen the rule gives
  // 1.536, but 1180 / 1100 = 1.072 caps it at 1.07; a room of 3000 allows 2.72, so the screen's
  // 2.304 stands.
  const Case cases[] = {
    {"1100 on 1920, room unknown: the screen's rule", 1920, 1100, 0, 1920.0 / 1000 * 1.2},
    {"1100 on 1920, room to spare: the screen's rule", 1920, 1100, 3000, 1920.0 / 1000 * 1.2},
    {"the room is the limit, rounded down", 1920, 1100, 1700, 1.54},
    {"1280 screen, a 1180 window: fits at 1.07", 1280, 1100, 1180, 1.07},
    {"an 800 screen keeps its zoom", 800, 1100, 3000, std::nullopt},
    {"a table that only fits at 1 stays as it is", 1280, 1100, 1100, std::nullopt},
    {"a table wider than its room is not made smaller", 1280, 1100, 900, std::nullopt},
    {"a grid of 100 or less: nothing", 1920, 100, 3000, std::nullopt},
    {"no screen: nothing", 0, 1100, 3000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::optional<double> zoom = sxAppViewConfig::AutoZoom(c.Screen, c.Grid, c.Room);
    // ASSERT returns from the whole test body, so a missing or extra result ends the remaining
    // cases too.
    ASSERT_EQ(zoom.has_value(), c.Zoom.has_value());
    if (zoom) {
      EXPECT_NEAR(*zoom, *c.Zoom, 1e-9);
      EXPECT_GT(*zoom, 1);
      if (c.Room > 0) {
        // The chosen zoom times the grid width never exceeds a known room; a room of 0 means
        // unknown and is not checked.
        EXPECT_LE(*zoom * c.Grid, c.Room);
      }
    }
  }
}

TEST_F(AppSettingsTest, AMaximisedWindowKeepsItsSizeWhenTheSettingsSayMaximisedAgain)
{
  window.Screen = QSize(1920, 1080);
  manager.SetConfigValue(QStringLiteral("MainWindowWidth"), QStringLiteral("1024"));
  manager.SetConfigValue(QStringLiteral("MainWindowHeight"), QStringLiteral("700"));
  manager.SetConfigValue(QStringLiteral("MainWindowMaximized"), QStringLiteral("true"));
  // the first reading: the stored size, then maximised
  window.SetBounds(QRect(10, 10, 800, 500));
  // The first reading applies the stored 1024 by 700 size and then maximises the window.
  manager.ApplyWindowConfig();
  EXPECT_EQ(window.Bounds().size(), QSize(1024, 700));
  EXPECT_EQ(window.WindowState(), TsxWindowState::wsMaximized);
  // read again while maximised (after a restore): the window keeps the screen's size
  window.SetBounds(QRect(0, 0, 1920, 1050));
  // Reading again while maximised leaves the screen-sized bounds untouched instead of shrinking
  // them to the stored size.
  manager.ApplyWindowConfig();
  EXPECT_EQ(window.Bounds(), QRect(0, 0, 1920, 1050));
  EXPECT_EQ(window.WindowState(), TsxWindowState::wsMaximized);
}

TEST_F(AppSettingsTest, SettingsSurviveASaveAndALoad)
{
  accounting().SetSaldoMode(TsxMoneySaldoMode::mscmCumulative);
  pages.Tabs = {{3, QStringLiteral("Tags")}};
  window.SetWindowState(TsxWindowState::wsMaximized);
  // Saving writes the saldo mode, the window state and each open user tab as CustomPage- followed
  // by its index.
  manager.SaveAppConfig();
  EXPECT_EQ(manager.ConfigValue(QStringLiteral("CustomPage-3")), QStringLiteral("Tags"));
  // Both values are changed after the save so that only the load can bring them back.
  accounting().SetSaldoMode(TsxMoneySaldoMode::mscmDiscrete);
  window.SetWindowState(TsxWindowState::wsNormal);

  manager.LoadAppConfig();
  EXPECT_EQ(accounting().GetSaldoMode(), TsxMoneySaldoMode::mscmCumulative);
  EXPECT_EQ(window.WindowState(), TsxWindowState::wsMaximized);
  // the tabs service took the user tab's variable (the next save writes the open tabs anew)
  EXPECT_FALSE(manager.ConfigValue(QStringLiteral("CustomPage-3")));
  EXPECT_TRUE(pages.Calls.contains(QStringLiteral("Activate tsMoneyControl")));
}

} // namespace
