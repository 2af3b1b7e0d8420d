// The money pages over the real grid loaders: the fixed pages and their kinds, category tabs
// that are not made twice, the load flags after a configuration that loads and data that do
// not, a round trip of random operations through the system's own save, and a teardown with
// a tab open and the updater running.

#include "pages/sxMoneyPages.h"

#include "core/sxDateRoutines.h"
#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeRow.h"
#include "charts/sxMoneyAnalytics.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxBinderMoneyCoOps.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxPortfolioLinker.h"
#include "platform/sxClock.h"
#include "support/sxTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace {

using MT = TsxMoneyOperationType;

using sxTest::Date;

QString DocumentText(const QString& AFile)
{
  TsxXMLDocument doc;
  if (!TsxFiles::LoadFrom(doc, AFile))
    return QString();
  std::ostringstream out;
  // The document's own save prints the whole loaded XML, so two calls on an unchanged file give
  // equal text. An empty result means the file did not load.
  doc->save(out);
  return QString::fromStdString(out.str());
}

// Each test gets new pages in the home folder. Configuration and data share one file name, so
// File() is the path for both the load and the save calls.
class MoneyPagesTest : public testing::Test
{
protected:
  // Tests that reopen the program reset Pages and call SetUp again. The names must be set before
  // any load, because File() is built from them.
  void SetUp() override
  {
    Folder = sxTest::HomeFolder();
    Pages = std::make_unique<TsxMoneyPages>();
    Pages->resize(800, 600);
    Pages->SetFileFolder(Folder);
    Pages->SetConfigFileName(QStringLiteral("book.xml"));
    Pages->SetDataFileName(QStringLiteral("book.xml"));
  }
  // The pages are destroyed first, then the cached files and the bind manager's state are cleared,
  // so the next test starts with none of this test's files or bindings.
  void TearDown() override
  {
    Pages.reset();
    TsxFiles::Clear();
    TsxBindManager::Reset();
  }
  // This is the data path, and it is also the configuration path, because both names were set to
  // the same file.
  QString File() const { return Pages->DataFilePathName(); }

  QString Folder;
  std::unique_ptr<TsxMoneyPages> Pages;
};

} // namespace

// There are five fixed tabs, at indices 0 to 4. Any index outside that range, on either side, maps
// to mpgUnknown.
TEST_F(MoneyPagesTest, TheFivePagesAndTheKindOfEveryTab)
{
  Pages->show();
  ASSERT_EQ(Pages->PageCount(), 5);
  // Index 5 and index -1 check both ends past the fixed tabs.
  const struct
  {
    int Index;
    TsxMoneyPage Kind;
  } cases[] = {{0, TsxMoneyPage::mpgMoneyControl},    {1, TsxMoneyPage::mpgMoneyOperations},
               {2, TsxMoneyPage::mpgPortfolioControl}, {3, TsxMoneyPage::mpgAnalytics},
               {4, TsxMoneyPage::mpgReview},           {5, TsxMoneyPage::mpgUnknown},
               {-1, TsxMoneyPage::mpgUnknown}};
  for (const auto& c : cases)
    EXPECT_EQ(Pages->GetMoneyPageByIndex(c.Index), c.Kind) << c.Index;
  // The active control of each fixed tab must be the very widget that the matching getter returns.
  EXPECT_EQ(Pages->GetTabInfo(0).PageActiveControl, static_cast<QWidget*>(Pages->MoneyControl()));
  EXPECT_EQ(Pages->GetTabInfo(1).PageActiveControl, static_cast<QWidget*>(Pages->Operations()));
  EXPECT_EQ(Pages->GetTabInfo(2).PageActiveControl, static_cast<QWidget*>(Pages->Portfolio()));
  EXPECT_EQ(Pages->GetTabInfo(3).PageActiveControl, static_cast<QWidget*>(Pages->Analytics()));
  // The first four fixed tabs are shown, usable and cannot be removed by the user. The review tab
  // at index 4 exists but is hidden and disabled.
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Pages->GetTabVisible(i) && Pages->GetTabEnabled(i)) << i;
    EXPECT_FALSE(Pages->GetTabRemovable(i)) << i;
  }
  EXPECT_FALSE(Pages->GetTabVisible(4));
  EXPECT_FALSE(Pages->GetTabEnabled(4));
  // After show, the money control page is active, and the history grid stays out of view.
  EXPECT_EQ(Pages->ActivePage(), 0);
  EXPECT_EQ(Pages->ActiveMoneyPage(), TsxMoneyPage::mpgMoneyControl);
  EXPECT_TRUE(Pages->HystOps()->isHidden());

  std::vector<TsxMoneyPage> changes;
  // The handler records every page change it is told of. One SetActivePage call must give exactly
  // one entry, naming the portfolio kind.
  Pages->SetOnMoneyPageChanged([&](QObject*, TsxMoneyPage APage) { changes.push_back(APage); });
  Pages->SetActivePage(2);
  EXPECT_EQ(changes, std::vector<TsxMoneyPage>{TsxMoneyPage::mpgPortfolioControl});

  // A tab under another name is of no fixed kind, in any letter case the fixed names are.
  const int settings = Pages->AddCategoryTab(TsxCustomTab::ClassOf<TsxCustomTab>(), QByteArray("SETTINGS"));
  // The mixed-case name gives no fixed kind, while the upper-case SETTINGS tab above is still read
  // as mpgSettings.
  const int other = Pages->AddCategoryTab(TsxCustomTab::ClassOf<TsxCustomTab>(), QByteArray("Something"));
  EXPECT_EQ(Pages->GetMoneyPageByIndex(settings), TsxMoneyPage::mpgSettings);
  EXPECT_EQ(Pages->GetMoneyPageByIndex(other), TsxMoneyPage::mpgUnknown);
}

TEST_F(MoneyPagesTest, ACategoryTabIsMadeOnceAndIsOfNoFixedKind)
{
  // Loading the configuration builds the expense groups, so Kind(0) is the first expense category
  // row.
  Pages->LoadConfig(File());
  TsxMoneyCategoryRow* food = dynamic_cast<TsxMoneyCategoryRow*>(Pages->MoneyControl()->Expenses()->Kind(0));
  ASSERT_NE(food, nullptr);
  // The tab class, the filter class and the category row together identify a category tab. Adding
  // the same three again must return the existing tab.
  const auto tabClass = TsxCustomCategoryTab::CategoryClassOf<TsxCustomCategoryTab>();
  const auto filter = sxFilterClassOf<TsxMoneyOperationsFilterByCategory>();
  const int first = Pages->AddCategoryTab(tabClass, filter, food);
  const int count = Pages->PageCount();
  const int second = Pages->AddCategoryTab(tabClass, filter, food);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, first);
  EXPECT_EQ(Pages->PageCount(), count);
  // The count is six: the five fixed tabs plus the new one, which takes index 5 as the next free
  // index.
  EXPECT_EQ(count, 6);
  Pages->SetActivePage(first);
  // A category tab has no fixed kind, so activating it reports mpgUnknown.
  EXPECT_EQ(Pages->ActiveMoneyPage(), TsxMoneyPage::mpgUnknown);
}

TEST_F(MoneyPagesTest, ACategoryTabsOperationsFollowTheMainListsLinks)
{
  Pages->LoadConfig(File());
  QString clicked;
  // The lambda keeps the link text that reaches the main operations list.
  Pages->Operations()->SetOnNodeTextLinkClick(
    [&clicked](QObject*, int, int, const QString& ALink, int, Qt::MouseButton) { clicked = ALink; });
  TsxMoneyCategoryRow* food = dynamic_cast<TsxMoneyCategoryRow*>(Pages->MoneyControl()->Expenses()->Kind(0));
  ASSERT_NE(food, nullptr);
  const int tab = Pages->AddCategoryTab(TsxCustomCategoryTab::CategoryClassOf<TsxCustomCategoryTab>(),
                                        sxFilterClassOf<TsxMoneyOperationsFilterByCategory>(), food);
  // The category tab has its own operations grid. It must be a different object from the main
  // list, yet it must carry a link handler.
  auto* operations = dynamic_cast<TsxMoneyOperations*>(Pages->GetTabInfo(tab).PageActiveControl.data());
  ASSERT_NE(operations, nullptr);
  ASSERT_NE(operations, Pages->Operations());
  ASSERT_TRUE(operations->OnNodeTextLinkClick());
  // Calling the tab grid's handler directly must deliver the same link text to the main list's
  // callback.
  operations->OnNodeTextLinkClick()(nullptr, 0, 0, QStringLiteral("Еда"), 0, Qt::LeftButton);
  EXPECT_EQ(clicked, QStringLiteral("Еда"));
}

TEST_F(MoneyPagesTest, DataThatFailAfterAConfigurationThatLoadedAreNeverSavedOverTheFile)
{
  // A first file with configuration and data.
  Pages->LoadConfig(File());
  // This first round writes a file that holds both configuration and data, so the later loads have
  // something to read.
  Pages->LoadData(File());
  ASSERT_TRUE(Pages->DataLoadOK());
  Pages->SaveConfig(File());
  Pages->SaveData(File());
  // This writes TsxFiles' buffered output to disk, so that later reads, DocumentText among them,
  // see what was saved.
  TsxFiles::FlushBuffers();

  std::vector<std::pair<QString, TsxFileCorruptReason>> corrupt;
  // Every corrupt-file report is collected with its path and reason, so the test can check the
  // first one.
  Pages->SetOnCorruptFile([&](const QString& AFile, TsxFileCorruptReason AReason) { corrupt.emplace_back(AFile, AReason); });
  Pages->LoadConfig(File());
  EXPECT_TRUE(Pages->ConfigLoadOK());
  // Throwing from the history's before-load hook makes the data load fail after the configuration
  // has loaded. LoadData is expected to report this as EsxFileCorrupt.
  Pages->HystOps()->SetOnBeforeLoadData(
    [](QObject*, const QString&) { throw EsxException(QStringLiteral("broken history")); });
  EXPECT_THROW(Pages->LoadData(File()), EsxFileCorrupt);
  // A failed data load clears only the data flag; the configuration flag stays set.
  EXPECT_TRUE(Pages->ConfigLoadOK());
  EXPECT_FALSE(Pages->DataLoadOK());
  ASSERT_FALSE(corrupt.empty());
  EXPECT_EQ(corrupt.front().first, File());
  EXPECT_EQ(corrupt.front().second, TsxFileCorruptReason::crptBroken);

  // The text is taken now to prove that the data save below leaves the file untouched.
  const QString before = DocumentText(File());
  int dataSaves = 0, configSaves = 0;
  Pages->Operations()->SetOnBeforeSaveData([&](QObject*, const QString&) { ++dataSaves; });
  Pages->Tags()->SetOnBeforeSaveConfig([&](QObject*, const QString&) { ++configSaves; });
  // With DataLoadOK false, SaveData must not reach the operations' before-save hook. The
  // configuration save still runs the tags' hook once.
  Pages->SaveData(File());
  EXPECT_EQ(dataSaves, 0);
  EXPECT_EQ(DocumentText(File()), before);
  Pages->SaveConfig(File());
  EXPECT_EQ(configSaves, 1);
}

TEST_F(MoneyPagesTest, AConfigurationReloadAloneAllowsNoDataSave)
{
  Pages->LoadConfig(File());
  Pages->LoadData(File());
  ASSERT_TRUE(Pages->DataLoadOK());
  // Reloading only the configuration clears DataLoadOK, even though the earlier data load
  // succeeded.
  Pages->LoadConfig(File());
  EXPECT_TRUE(Pages->ConfigLoadOK());
  EXPECT_FALSE(Pages->DataLoadOK());
  int dataSaves = 0;
  Pages->Operations()->SetOnBeforeSaveData([&](QObject*, const QString&) { ++dataSaves; });
  // No data save may happen until LoadData succeeds again, which the last step shows.
  Pages->SaveData(File());
  EXPECT_EQ(dataSaves, 0);
  Pages->LoadData(File());
  EXPECT_TRUE(Pages->DataLoadOK());
}

namespace {

// Every node value of every row of a grid, row by row.
std::vector<double> Totals(TsxCustomGrid* AGrid)
{
  // Values are gathered row by row, column by column, skipping missing rows and nodes. The length
  // of the result therefore depends on which nodes exist, which is why the comparison checks sizes
  // first.
  std::vector<double> result;
  for (int r = 0; r < AGrid->RowCount(); ++r)
    if (TsxCustomRow* row = AGrid->GetRow(r))
      for (int c = 0; c < AGrid->ColCount(); ++c)
        if (TsxCustomNode* node = row->GetNode(c))
          result.push_back(node->Value());
  return result;
}

// Sums made in another order may differ in the last bits.
void ExpectSameTotals(const std::vector<double>& AActual, const std::vector<double>& AExpected, const char* AGrid)
{
  // The sizes are asserted first, so a short vector never gets indexed past its end.
  ASSERT_EQ(AActual.size(), AExpected.size()) << AGrid;
  for (std::size_t i = 0; i < AActual.size(); ++i)
    EXPECT_NEAR(AActual[i], AExpected[i], 1e-6 * (1 + std::abs(AExpected[i]))) << AGrid << " node " << i;
}

} // namespace

TEST_F(MoneyPagesTest, RandomOperationsSavedByTheSystemLoadBackIntoTheSameTotals)
{
  Pages->LoadConfig(File());
  Pages->LoadData(File());
  ASSERT_TRUE(Pages->DataLoadOK());
  // IDs are set on three expense rows, on the job incomes row and on both fixed accounts, so that
  // operations can refer to them by ID.
  TsxMoneyControl* control = Pages->MoneyControl();
  TsxPortfolioControl* portfolio = Pages->Portfolio();
  std::vector<QUuid> expenses, incomes, accounts;
  for (int i = 0; i < 3; ++i) {
    TsxCustomRow* row = control->Expenses()->Kind(i);
    row->SetID(QUuid::createUuid());
    expenses.push_back(row->ID());
  }
  control->Incomes()->JobIncomes()->SetID(QUuid::createUuid());
  incomes.push_back(control->Incomes()->JobIncomes()->ID());
  // The fixed account rows: their IDs travel with the configuration.
  for (TsxCustomRow* row : {static_cast<TsxCustomRow*>(portfolio->AccountCurrents()->Cash()),
                            static_cast<TsxCustomRow*>(portfolio->AccountCurrents()->BankAccount())}) {
    row->SetID(QUuid::createUuid());
    accounts.push_back(row->ID());
  }
  const int year = Pages->GetPeriodController()->Year();
  // The fixed seed gives the same sequence of picks on every run, and so the same kinds,
  // categories, accounts, dates and sums. Only the UUIDs differ from run to run.
  std::mt19937 random(52);
  // The distribution includes both ends. pick(3) == 0 makes about one operation in four an income,
  // and pick(1) chooses between the two accounts.
  auto pick = [&](int AMax) { return std::uniform_int_distribution<int>(0, AMax)(random); };
  for (int i = 0; i < 200; ++i) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    const bool income = pick(3) == 0;
    info.OperationType = income ? MT::mtpIncomes : MT::mtpExpenses;
    info.CategoryID = income ? incomes[0] : expenses[static_cast<std::size_t>(pick(2))];
    info.AccountID = accounts[static_cast<std::size_t>(pick(1))];
    // The month runs from 1 to 12 and the day from 1 to 28, so every date is valid in any month.
    info.OperationDate = Date(year, 1 + pick(11), 1 + pick(27));
    info.IsPlan = pick(9) == 0;
    // The sums are whole hundredths from 0.00 to 1000.00. For example, pick 12345 gives 123.45.
    info.Sum = info.AccSum = info.CurrencySum = pick(100000) / 100.0;
    ASSERT_NE(Pages->Operations()->AddOperation(info), nullptr) << i;
  }
  const std::vector<double> controlTotals = Totals(control);
  const std::vector<double> portfolioTotals = Totals(portfolio);
  const std::vector<double> tagTotals = Totals(Pages->Tags());
  // At least one non-zero value must exist in each grid; otherwise the comparison after reloading
  // would only match zeros.
  ASSERT_NE(std::count_if(controlTotals.begin(), controlTotals.end(), [](double AValue) { return AValue != 0; }), 0);
  ASSERT_NE(std::count_if(portfolioTotals.begin(), portfolioTotals.end(), [](double AValue) { return AValue != 0; }), 0);
  Pages->SaveConfig(File());
  Pages->SaveData(File());
  TsxFiles::FlushBuffers();
  // The pages are destroyed and the file cache is cleared before SetUp builds new pages, so the
  // reload reads from disk the way a fresh start would.
  Pages.reset();
  TsxFiles::Clear();

  SetUp();
  Pages->LoadConfig(File());
  Pages->LoadData(File());
  ASSERT_TRUE(Pages->DataLoadOK());
  // Every one of the 200 operations must come back from the file.
  EXPECT_EQ(Pages->Operations()->OperationCount(), 200);
  ExpectSameTotals(Totals(Pages->MoneyControl()), controlTotals, "money control");
  ExpectSameTotals(Totals(Pages->Portfolio()), portfolioTotals, "portfolio");
  ExpectSameTotals(Totals(Pages->Tags()), tagTotals, "tags");
}

TEST_F(MoneyPagesTest, TeardownWithATabOpenAndTheUpdaterRunningRaisesNothing)
{
  // The pages are shown so that the category tab and the updater work in a visible window.
  Pages->show();
  Pages->LoadConfig(File());
  Pages->LoadData(File());
  auto* food = dynamic_cast<TsxMoneyCategoryRow*>(Pages->MoneyControl()->Expenses()->Kind(0));
  ASSERT_NE(food, nullptr);
  const int tab = Pages->AddCategoryTab(TsxCustomCategoryTab::CategoryClassOf<TsxCustomCategoryTab>(),
                                        sxFilterClassOf<TsxMoneyOperationsFilterByCategory>(), food);
  Pages->SetActivePage(tab);
  // StartUpdate must leave the portfolio updater running; in these tests that updater is
  // TsxNullPortfolioUpdater.
  Pages->StartUpdate();
  auto* updater = dynamic_cast<TsxNullPortfolioUpdater*>(Pages->PortfolioDataUpdater());
  ASSERT_NE(updater, nullptr);
  EXPECT_TRUE(updater->Running());
  // Bindings are counted before destruction. Destroying the pages must remove exactly one binding
  // and clear the linker's static portfolio.
  const std::size_t binders = TsxBindManager::Instance().Bindings().size();
  // The destructor runs while the category tab is active and the updater is running.
  EXPECT_NO_THROW(Pages.reset());
  EXPECT_EQ(TsxBindManager::Instance().Bindings().size(), binders - 1);
  EXPECT_EQ(TsxPortfolioLinker::Portfolio(), nullptr);
}

TEST_F(MoneyPagesTest, TotalsMissingBesideOperationsAreWrittenAgainRightAfterLoading)
{
  Pages->LoadConfig(File());
  Pages->LoadData(File());
  ASSERT_TRUE(Pages->DataLoadOK());
  TsxCustomRow* food = Pages->MoneyControl()->Expenses()->Kind(0);
  food->SetID(QUuid::createUuid());
  TsxCustomRow* cash = Pages->Portfolio()->AccountCurrents()->Cash();
  cash->SetID(QUuid::createUuid());
  const int year = Pages->GetPeriodController()->Year();
  // This adds three food expenses on the 10th of months 1 to 3. Their sums are 25.5, 51 and 76.5,
  // which adds up to 153.
  for (int month = 1; month <= 3; ++month) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = MT::mtpExpenses;
    info.CategoryID = food->ID();
    info.AccountID = cash->ID();
    info.OperationDate = Date(year, month, 10);
    info.Sum = info.AccSum = info.CurrencySum = 25.5 * month;
    ASSERT_NE(Pages->Operations()->AddOperation(info), nullptr);
  }
  const std::vector<double> totals = Totals(Pages->MoneyControl());
  // The path is kept because File() needs Pages, which is reset below.
  const QString path = File();
  Pages->SaveConfig(File());
  Pages->SaveData(File());
  TsxFiles::FlushBuffers();
  Pages.reset();
  TsxFiles::Clear();

  // the money control's totals go from the file; a stale totals file lies beside it
  {
    TsxXMLDocument doc;
    ASSERT_TRUE(TsxFiles::LoadFrom(doc, path));
    // The nodes are collected first and removed afterwards, so the removal does not run while the
    // xpath result is being walked.
    std::vector<pugi::xml_node> stale;
    for (const pugi::xpath_node& node : doc->select_nodes("//TotalsOfYear"))
      stale.push_back(node.node());
    ASSERT_FALSE(stale.empty());
    for (pugi::xml_node& node : stale)
      node.parent().remove_child(node);
    // After saving, the buffers are flushed and the cache is cleared, so the next load reads the
    // edited file from disk.
    TsxFiles::SaveTo(doc, path);
    TsxFiles::FlushBuffers();
    TsxFiles::Clear();
  }
  // The stale totals file is placed in the same folder as the data file.
  const QString staleTotals = QDir(QFileInfo(path).path()).filePath(QStringLiteral("tlraTotals.idt"));
  {
    QFile file(staleTotals);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
  }

  SetUp();
  Pages->LoadConfig(File());
  // Loading must rebuild the same totals from the operations alone. Afterwards, the file must
  // contain TotalsOfYear elements again and the stale file must be gone.
  Pages->LoadData(File());
  ASSERT_TRUE(Pages->DataLoadOK());
  ExpectSameTotals(Totals(Pages->MoneyControl()), totals, "money control");
  TsxFiles::FlushBuffers();
  EXPECT_TRUE(DocumentText(File()).contains(QStringLiteral("TotalsOfYear")));
  EXPECT_FALSE(QFileInfo::exists(staleTotals));
}

TEST_F(MoneyPagesTest, TheHistoryIsSavedAndLoggedOnlyWhenItChanged)
{
  Pages->LoadConfig(File());
  Pages->LoadData(File());
  ASSERT_TRUE(Pages->DataLoadOK());
  // The whole log is read on every call. Earlier lines may already be there, so the test compares
  // against a baseline rather than zero.
  auto savesLogged = [] {
    return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName())).count(QStringLiteral("Save hyst needed"));
  };
  const qsizetype before = savesLogged();
  Pages->SaveData(File());
  // A save with no change in the history must log nothing.
  EXPECT_EQ(savesLogged(), before);

  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = MT::mtpExpenses;
  TsxCustomRow* food = Pages->MoneyControl()->Expenses()->Kind(0);
  food->SetID(QUuid::createUuid());
  info.CategoryID = food->ID();
  // Three years before the year in view puts the operation outside that year, into the history
  // grid.
  info.OperationDate = Date(Pages->GetPeriodController()->Year() - 3, 5, 1);
  info.Sum = info.AccSum = info.CurrencySum = 12;
  ASSERT_NE(Pages->HystOps()->AddOperation(info), nullptr);
  Pages->SaveData(File());
  EXPECT_EQ(savesLogged(), before + 1);
  // saved once, the change is applied: the next save leaves the history alone
  Pages->SaveData(File());
  EXPECT_EQ(savesLogged(), before + 1);
}

// Random operations of the year shown and the two before it, the expenses tagged in part (the
// tag counts in a row under each expense group), saved with the year in view and again with
// "Все года" in view: each fresh open tells of no recomputed totals and shows the same totals.
TEST_F(MoneyPagesTest, TaggedOperationsOfPastYearsSavedInEitherViewOpenWithNothingToTell)
{
  Pages->LoadConfig(File());
  Pages->LoadData(File());
  ASSERT_TRUE(Pages->DataLoadOK());
  TsxMoneyControl* control = Pages->MoneyControl();
  std::vector<QUuid> expenses, accounts;
  for (int i = 0; i < 3; ++i) {
    TsxCustomRow* row = control->Expenses()->Kind(i);
    row->SetID(QUuid::createUuid());
    expenses.push_back(row->ID());
  }
  TsxCustomRow* job = control->Incomes()->JobIncomes();
  job->SetID(QUuid::createUuid());
  for (TsxCustomRow* row : {static_cast<TsxCustomRow*>(Pages->Portfolio()->AccountCurrents()->Cash()),
                            static_cast<TsxCustomRow*>(Pages->Portfolio()->AccountCurrents()->BankAccount())}) {
    row->SetID(QUuid::createUuid());
    accounts.push_back(row->ID());
  }
  // The tag belongs to no group, as the null group ID shows.
  const QUuid tagID = Pages->Tags()->AddTag(QStringLiteral("отпуск"), QString(), QUuid())->ID();
  // An operation's tag list holds the tag's ID as upper-case text in braces.
  const QByteArray tag = tagID.toString().toUpper().toLatin1();
  const int year = Pages->GetPeriodController()->Year();
  std::mt19937 random(125);
  auto pick = [&](int AMax) { return std::uniform_int_distribution<int>(0, AMax)(random); };
  for (int i = 0; i < 150; ++i) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    const bool income = pick(3) == 0;
    info.OperationType = income ? MT::mtpIncomes : MT::mtpExpenses;
    info.CategoryID = income ? job->ID() : expenses[static_cast<std::size_t>(pick(2))];
    info.AccountID = accounts[static_cast<std::size_t>(pick(1))];
    // The year is the year shown, or one or two years before it. Only the year shown goes to the
    // main grid; earlier years go to the history.
    const int of = year - pick(2);
    info.OperationDate = Date(of, 1 + pick(11), 1 + pick(27));
    info.IsPlan = pick(9) == 0;
    // Kopecks that add up with binary tails.
    info.Sum = info.AccSum = info.CurrencySum = pick(100000) / 100.0 + 0.1;
    // About one expense in three gets the tag.
    if (!income && pick(2) == 0)
      info.TagList = tag;
    TsxCustomMoneyOperations* grid = of == year ? static_cast<TsxCustomMoneyOperations*>(Pages->Operations())
                                                : static_cast<TsxCustomMoneyOperations*>(Pages->HystOps());
    ASSERT_NE(grid->AddOperation(info), nullptr) << i;
  }
  // This returns the years whose totals the binder recomputed while loading. When no such binder
  // exists, it returns {-1}, which never equals the empty set, so the check then fails instead of
  // passing.
  const auto recomputed = [this] {
    const auto* binder = dynamic_cast<const TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(Pages->Operations()));
    return binder ? binder->RecomputedYears() : std::set<int>{-1};
  };
  // An ASSERT inside this lambda returns only from the lambda, not from the test; the EXPECT that
  // follows still runs.
  const auto saveAndOpen = [&] {
    Pages->SaveConfig(File());
    Pages->SaveData(File());
    TsxFiles::FlushBuffers();
    Pages.reset();
    TsxFiles::Clear();
    SetUp();
    Pages->LoadConfig(File());
    Pages->LoadData(File());
    ASSERT_TRUE(Pages->DataLoadOK());
  };
  saveAndOpen();
  // An empty set means the load recomputed no year's totals.
  EXPECT_EQ(recomputed(), std::set<int>()) << "saved in the year view";
  const std::vector<double> totals = Totals(Pages->MoneyControl());

  // "Все года": the year before and the year shown in view, the data read again, then saved.
  TsxPeriodController* periods = Pages->GetPeriodController();
  // The period spans the year before through the year shown. A current value of -1 switches to
  // all-years mode, and LoadData reads the data again for the wider span before the save.
  periods->SetPeriodWidth(TsxDateRoutines::FirstDateOfAYear(year - 1), TsxDateRoutines::LastDateOfAYear(year));
  periods->SetCurrentPeriodValue(-1);
  ASSERT_TRUE(periods->AllYearsMode());
  Pages->LoadData(File());
  ASSERT_TRUE(Pages->DataLoadOK());
  saveAndOpen();
  EXPECT_EQ(recomputed(), std::set<int>()) << "saved in all years";
  ExpectSameTotals(Totals(Pages->MoneyControl()), totals, "money control after a save in all years");
  // A fresh open must leave nothing marked as changed.
  EXPECT_FALSE(Pages->DataChanged());
}

namespace {

// The settings section of the file as the pages wrote it, its GUIDs numbered by their first
// appearance (the built-in rows get new ones on every run).
QString SettingsText(const QString& AFile)
{
  TsxXMLDocument doc;
  if (!TsxFiles::LoadFrom(doc, AFile))
    return QString();
  std::ostringstream out;
  // Only the MoneyControlConfig child of the root element is printed, indented with two spaces.
  doc->document_element().child("MoneyControlConfig").print(out, "  ");
  QString text = QString::fromStdString(out.str());
  // The pattern matches a braced GUID: eight hex digits, a dash, then 27 hex digits or dashes.
  static const QRegularExpression guid(QStringLiteral("\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f-]{27}\\}"));
  QHash<QString, int> numbers;
  QString result;
  qsizetype from = 0;
  for (QRegularExpressionMatchIterator it = guid.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // A GUID seen for the first time gets the next number, and a repeated GUID reuses its number.
    // For example, A B A becomes guid-1 guid-2 guid-1, so references between equal GUIDs survive.
    const int number = numbers.contains(m.captured()) ? numbers.value(m.captured()) : (numbers[m.captured()] = int(numbers.size()) + 1);
    // The text since the last match is copied, followed by the placeholder; the tail after the
    // last match is appended on return.
    result += text.mid(from, m.capturedStart() - from) + QStringLiteral("{guid-%1}").arg(number);
    from = m.capturedEnd();
  }
  return result + text.mid(from);
}

// The portfolio's unit trusts read from a list of the test's own while the object lives.
struct TsxListOfPortfolio
{
  // Sets the portfolio's unit trust list to the given list for as long as this object lives.
  TsxListOfPortfolio(TsxPortfolioControl* AControl, TsxCustomMoneyInstrumentList* AList) : FControl(AControl)
  {
    FControl->SetMutualFundsList(AList);
  }
  // Setting the list back to null means the portfolio does not keep pointing at the list once this
  // object is gone.
  ~TsxListOfPortfolio() { FControl->SetMutualFundsList(nullptr); }
  TsxListOfPortfolio(const TsxListOfPortfolio&) = delete;
  TsxListOfPortfolio& operator=(const TsxListOfPortfolio&) = delete;
  // The portfolio is not owned here; the pages own it.
  TsxPortfolioControl* FControl;
};

// Fixes sxClock at one moment for the object's lifetime and resets the clock when the object is
// destroyed.
struct TsxFixedClock
{
  explicit TsxFixedClock(const QDateTime& AMoment) { sxClock::SetFixed(AMoment); }
  ~TsxFixedClock() { sxClock::Reset(); }
  TsxFixedClock(const TsxFixedClock&) = delete;
  TsxFixedClock& operator=(const TsxFixedClock&) = delete;
};

} // namespace

// What the five grids write of their settings is what users' files hold: a user's state
// (groups collapsed and open, rows hidden and renamed, last used values, tags, widths, a
// hidden column, a category tab open) saved in the year view and again in "Все года" gives
// the text kept in tests/data, byte for byte.
TEST_F(MoneyPagesTest, TheFiveGridsWriteTheirSettingsByteForByteAsKept)
{
  // The clock is fixed before new pages are built. The fixture's first pages were made before
  // that, so they are reset and built again, and the year then comes from the fixed moment.
  const TsxFixedClock clock(QDateTime(QDate(2026, 3, 15), QTime(12, 0)));
  Pages.reset();
  TsxFiles::Clear();
  SetUp();
  Pages->LoadConfig(File());
  Pages->LoadData(File());
  ASSERT_TRUE(Pages->DataLoadOK());
  ASSERT_EQ(Pages->GetPeriodController()->Year(), 2026);
  TsxMoneyControl* control = Pages->MoneyControl();
  // The lambda returns null for a row that is not a tree row; only Kind(0) is checked before use.
  const auto tree = [](TsxCustomRow* ARow) { return dynamic_cast<TsxTreeRow*>(ARow); };
  ASSERT_NE(tree(control->Expenses()->Kind(0)), nullptr);
  tree(control->Expenses()->Kind(0))->SetCollapsed(true);
  tree(control->Expenses()->Kind(2))->SetCollapsed(true);
  tree(control->Expenses()->Kind(1))->SetCollapsed(false);
  tree(control->Incomes())->SetCollapsed(true);
  // A group renamed and described, a category hidden, the dialog's last values of another.
  auto* renamed = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(control->Expenses()->Kind(1));
  ASSERT_NE(renamed, nullptr);
  // Title, hidden and description are added to the properties the row already allows, so the
  // user's values for them are written.
  renamed->SetConfigurableProperties(renamed->ConfigurableProperties() +
                                     TsxCategoryRowConfigProperties{TsxCategoryRowConfigProperty::cfpTitle,
                                                                    TsxCategoryRowConfigProperty::cfpHidden,
                                                                    TsxCategoryRowConfigProperty::cfpDescr});
  renamed->UserConfig()->SetTitle(QStringLiteral("Дом и быт"));
  // The description contains & and angle brackets, so the kept text also covers their escaping in
  // XML.
  renamed->UserConfig()->SetDescr(QStringLiteral("квартира & дача <лето>"));
  // This collects configurable category rows that have no child rows, in row order. More than 40
  // are needed so that leaves[3] and leaves[37] exist.
  std::vector<TsxConfigurableMoneyCategoryRow*> leaves;
  for (int r = 0; r < control->RowCount(); ++r)
    if (auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(control->GetRow(r)); row && !row->HasChildRows())
      leaves.push_back(row);
  ASSERT_GT(leaves.size(), 40u);
  TsxConfigurableMoneyCategoryRow* hidden = leaves[3];
  hidden->SetConfigurableProperties(hidden->ConfigurableProperties() +
                                    TsxCategoryRowConfigProperties{TsxCategoryRowConfigProperty::cfpHidden});
  hidden->UserConfig()->SetHidden(true);
  TsxConfigurableMoneyCategoryRow* used = leaves[37];
  TsxOperationEditLastUsedData last;
  // A fixed account GUID keeps the written value the same on every run.
  last.AccountID = QUuid(QStringLiteral("{0A0B0C0D-0000-4000-8000-000000000001}"));
  last.FactDay = 12;
  last.PlanDay = 3;
  used->SetLastUsed(last);
  // Tags of a group of the user's and one of no group.
  TsxTagsControl* tags = Pages->Tags();
  TsxTagGroup* trips = tags->AddTagGroup(QStringLiteral("Поездки"), QStringLiteral("в отпуск"),
                                         TsxTagSemanticGroup::tgEvent);
  ASSERT_NE(trips, nullptr);
  tags->AddTag(QStringLiteral("море"), QStringLiteral("юг"), trips->ID());
  tags->AddTag(QStringLiteral("отпуск"), QString(), QUuid());
  // Unit trusts the quotes list: one quoted by two owners, one by a single owner.
  const std::unique_ptr<TsxInternationalInstrumentList> funds = TsxInternationalInstrumentList::CreateList();
  // This object is declared after the list, so it is destroyed first and detaches the portfolio
  // before the list goes.
  const TsxListOfPortfolio listed(Pages->Portfolio(), funds.get());
  const QUuid fund(QStringLiteral("{0A0B0C0D-0000-4000-8000-000000000002}"));
  // GROWTH is added from BANKA, and SetRate then gives it a second owner, BANKB. BONDS has BANKB
  // alone. A negative result from AddInstrument fails the test.
  ASSERT_GE(funds->AddInstrument("GROWTH", QStringLiteral("Фонд «Рост»"), 123.45, fund, "BANKA", QStringLiteral("Банк А")),
            0);
  funds->SetRate("BANKB", "GROWTH", 0.5);
  ASSERT_GE(funds->AddInstrument("BONDS", QStringLiteral("Облигации"), 7.25,
                                 QUuid(QStringLiteral("{0A0B0C0D-0000-4000-8000-000000000003}")), "BANKB",
                                 QStringLiteral("Банк Б")),
            0);
  // Widths in every grid, a hidden column, the accounts folded.
  control->GetCol(1)->SetWidth(131);
  control->GetCol(control->ColCount() - 1)->SetWidth(77);
  Pages->Operations()->GetCol(2)->SetWidth(240);
  Pages->Operations()->GetCol(3)->SetVisible(false);
  Pages->Portfolio()->GetCol(0)->SetWidth(260);
  tree(Pages->Portfolio()->AccountCurrents())->SetCollapsed(true);
  // The width is set only when the analytics grid exists and has at least one column.
  if (TsxMoneyAnalyticsGrid* analytics = Pages->Analytics()->DataGrid(); analytics && analytics->ColCount() > 0)
    analytics->GetCol(0)->SetWidth(90);
  auto* food = dynamic_cast<TsxMoneyCategoryRow*>(control->Expenses()->Kind(0));
  ASSERT_NE(food, nullptr);
  Pages->AddCategoryTab(TsxCustomCategoryTab::CategoryClassOf<TsxCustomCategoryTab>(),
                        sxFilterClassOf<TsxMoneyOperationsFilterByCategory>(), food);

  // The settings are saved first in the year view. Then the period is widened to all years,
  // starting two years before the year shown, and the settings are saved again. The two texts are
  // joined under their marker comments.
  Pages->SaveConfig(File());
  QString text = QStringLiteral("<!-- the year in view -->\n") + SettingsText(File());
  TsxPeriodController* periods = Pages->GetPeriodController();
  periods->SetPeriodWidth(TsxDateRoutines::FirstDateOfAYear(2024), TsxDateRoutines::LastDateOfAYear(2026));
  periods->SetCurrentPeriodValue(-1);
  ASSERT_TRUE(periods->AllYearsMode());
  Pages->SaveConfig(File());
  text += QStringLiteral("<!-- all years in view -->\n") + SettingsText(File());

  const QString kept = QStringLiteral(TALLYRA_TEST_DATA "/money-pages-settings.xml");
  const QByteArray expected = sxTest::ReadFile(kept);
  if (text.toUtf8() != expected) {
    const QString actual = QDir::temp().filePath(QStringLiteral("money-pages-settings.actual.xml"));
    sxTest::WriteFile(actual, text.toUtf8());
    const QStringList want = QString::fromUtf8(expected).split(QLatin1Char('\n'));
    const QStringList got = text.split(QLatin1Char('\n'));
    qsizetype line = 0;
    while (line < want.size() && line < got.size() && want[line] == got[line])
      ++line;
    ADD_FAILURE() << "the settings differ from " << kept.toStdString() << " at line " << line + 1 << ":\n  kept:    "
                  << (line < want.size() ? want[line].toStdString() : "<end>")
                  << "\n  written: " << (line < got.size() ? got[line].toStdString() : "<end>")
                  << "\n(the whole text written is in " << actual.toStdString() << ")";
  }
}
