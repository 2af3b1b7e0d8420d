// The settings and backups pages in the real program: the first start shows the settings, a
// choice made there is kept in the data file's configuration for the next start, and the
// backups page lists what the backup service made, follows the backup folder and gives the
// folder a restore brings back.

#include "app/sxAccountingService.h"
#include "app/sxAppServicesIntf.h"
#include "app/sxBackupsControl.h"
#include "app/sxBackupsList.h"
#include "app/sxDisplaySettingsService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxDateRoutines.h"
#include "core/sxFileSystemRoutines.h"
#include "grid/sxHyperlink.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxAppSettingsTab.h"
#include "pages/sxBackupsTab.h"
#include "pages/sxMoneyPages.h"
#include "pages/sxSoftTabSet.h"
#include "platform/sxMessageBox.h"
#include "support/sxTestSupport.h"
#include "ui/frmMain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// All three parts of the money file, passed to Save so that header, configuration and data are all
// written before a backup copies the file.
const TsxMoneyFiles cAllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};

// The data folder under the test home folder; the backups live in its Backup subfolder.
QString DataFolder()
{
  return sxTest::HomeFolder() + QStringLiteral("/Documents/TallyraFiles");
}

QString BackupRoot()
{
  return DataFolder() + QStringLiteral("/Backup");
}

// The page of that kind, opened through the tabs service and made active.
template <typename TTab>
TTab* OpenPage(TfrmMain& AForm, TsxMoneyPage APage)
{
  // Null is returned when the form has no tabs service, when ShowTab gives a negative index, or
  // when the page at that index is not a TTab.
  IsxTabsService* tabs = AForm.App()->Supports<IsxTabsService>();
  if (!tabs)
    return nullptr;
  // ShowTab returns the index of the page of that kind; the first test relies on it finding a page
  // already open rather than adding one.
  const int index = tabs->ShowTab(APage);
  if (index < 0)
    return nullptr;
  AForm.Pages()->SetActivePage(index);
  return dynamic_cast<TTab*>(AForm.Pages()->GetTabInfo(index).PageContainer.data());
}

QString Chosen(const TsxAppSettingsTab& ATab, const char* AGroup)
{
  const TsxHyperlink* link = ATab.ChosenLink(QString::fromLatin1(AGroup));
  return link ? link->text() : QStringLiteral("<none>");
}

// Adds one expense of the current year.
void AddExpense(TsxMoneyPages* APages)
{
  // The first expense kind and the cash account get IDs if they have none, since the operation
  // refers to both by ID.
  TsxCustomRow* expense = APages->MoneyControl()->Expenses()->Kind(0);
  if (expense->ID().isNull())
    expense->SetID(QUuid::createUuid());
  TsxCustomRow* cash = APages->Portfolio()->AccountCurrents()->Cash();
  if (cash->ID().isNull())
    cash->SetID(QUuid::createUuid());
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = TsxMoneyOperationType::mtpExpenses;
  info.CategoryID = expense->ID();
  info.AccountID = cash->ID();
  // The 10th of March of the period controller's year, so the operation falls in the year shown.
  TsxDateRoutines::TryEncodeDate(APages->GetPeriodController()->Year(), 3, 10, info.OperationDate);
  info.Sum = info.AccSum = info.CurrencySum = 100;
  // Being in a void helper, a failed ASSERT returns only from this function; the caller goes on.
  ASSERT_NE(APages->Operations()->AddOperation(info), nullptr);
}

bool HasOperation(TsxMoneyPages* APages, const QUuid& AID)
{
  // Rows with a zero ID are skipped; true only for a row whose ID equals AID.
  TsxMoneyOperations* operations = APages->Operations();
  for (int i = 0; i < operations->RowCount(); ++i)
    if (TsxCustomRow* row = operations->GetRow(i); row && !row->HasZeroID() && row->ID() == AID)
      return true;
  return false;
}

QUuid LastOperationID(TsxMoneyPages* APages)
{
  // Scans backwards and returns the ID of the last row with a non-zero ID, or a null QUuid when
  // there is none; the test takes this as the expense just added.
  TsxMoneyOperations* operations = APages->Operations();
  for (int i = operations->RowCount() - 1; i >= 0; --i)
    if (TsxCustomRow* row = operations->GetRow(i); row && !row->HasZeroID())
      return row->ID();
  return QUuid();
}

// The folders the backups page lists, sorted.
QStringList Listed(const TsxBackupsTab& ATab)
{
  // Rows for which ShownBackupAt gives false are skipped, and a null list gives an empty result;
  // sorting lets the result be compared with OnDisk regardless of row order.
  QStringList folders;
  IsxBackupsList* list = ATab.BackupList();
  for (int r = 0; list && r < list->RowCount(); ++r)
    if (QString folder; list->ShownBackupAt(r, folder))
      folders << folder;
  folders.sort();
  return folders;
}

// The backup folders that hold the data file, sorted.
QStringList OnDisk()
{
  // A subfolder counts only if it holds iCurrentUserData.idt, so other folders under the backup
  // root are not compared.
  QStringList folders;
  for (const QString& name : QDir(BackupRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (QFile::exists(BackupRoot() + QLatin1Char('/') + name + QStringLiteral("/iCurrentUserData.idt")))
      folders << name;
  folders.sort();
  return folders;
}

// Lets the folder watch report until the page lists what is on disk (or two seconds passed).
bool WaitUntilListed(const TsxBackupsTab& ATab)
{
  // Each round handles events for up to 50 ms and then sleeps 20 ms; the check after the deadline
  // catches a change that arrived during the last round.
  QDeadlineTimer deadline(2000);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (Listed(ATab) == OnDisk())
      return true;
    QThread::msleep(20);
  }
  return Listed(ATab) == OnDisk();
}

} // namespace

// On the first show the settings page is the active one, and each label matches what the
// accounting service reports; a start year of 1900 or less shows the not-set text.
TEST(SettingsPages, TheFirstStartShowsTheSettingsPageWithTheSettingsInEffect)
{
  // Message boxes are recorded and answered from Answers instead of being shown, so the tests
  // never block on a dialog.
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  auto* tab = dynamic_cast<TsxAppSettingsTab*>(form.Pages()->ActivePageControl());
  ASSERT_NE(tab, nullptr) << "the active page is the settings page";
  EXPECT_EQ(form.Pages()->GetMoneyPageByIndex(form.Pages()->ActivePage()), TsxMoneyPage::mpgSettings);
  const auto* accounting = form.App()->Supports<IsxAccountingService>();
  ASSERT_NE(accounting, nullptr);
  EXPECT_EQ(Chosen(*tab, "ACCOUNTING_MODE"),
            accounting->GetAccountingMode() == TsxMoneyAccountingMode::macmSimple ? "Простой учет" : "Расширенный учет");
  const TsxYear startYear = accounting->GetPeriodOptions().StartYear;
  EXPECT_EQ(tab->StartYearLabel()->text(), startYear > 1900 ? QString::number(startYear) : QStringLiteral("Не задано"));
  EXPECT_FALSE(tab->AccountingCurrencyLabel()->text().isEmpty());
  // Asked again, the page is found, not made twice.
  const int pages = form.Pages()->PageCount();
  EXPECT_EQ(OpenPage<TsxAppSettingsTab>(form, TsxMoneyPage::mpgSettings), tab);
  EXPECT_EQ(form.Pages()->PageCount(), pages);
  form.close();
}

// The first form lives in its own block and is destroyed before the second is made, so the second
// start reads only what the first wrote to the data file's configuration.
TEST(SettingsPages, ChoicesOnTheSettingsPageAreKeptForTheNextStart)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  {
    TfrmMain form;
    form.show();
    TsxAppSettingsTab* tab = OpenPage<TsxAppSettingsTab>(form, TsxMoneyPage::mpgSettings);
    ASSERT_NE(tab, nullptr);
    // Three clicks, one per option group; the service checks right after show that each click took
    // effect at once, before any restart.
    tab->SimpleModeLink()->Click();
    tab->PeriodLink(QStringLiteral("ACCOINTING_PERIOD_PAST"), TsxDisplayAdditionalPeriodsChoice::dapercMax)->Click();
    tab->CurrencyDisplayFullLink()->Click();
    EXPECT_EQ(form.App()->Supports<IsxAccountingService>()->GetAccountingMode(), TsxMoneyAccountingMode::macmSimple);
    EXPECT_EQ(form.App()->Supports<IsxAccountingService>()->GetPeriodOptions().PastYears,
              TsxDisplayAdditionalPeriodsChoice::dapercMax);
    EXPECT_EQ(form.App()->Supports<IsxDisplaySettingsService>()->GetCurrencyDisplayMode(),
              TsxCurrencyDisplayMode::cudmFull);
    // The box that appears on close is answered with IDNO.
    boxes->Answers = {IDNO};
    form.close();
  }
  TfrmMain again;
  again.show();
  TsxAppSettingsTab* tab = OpenPage<TsxAppSettingsTab>(again, TsxMoneyPage::mpgSettings);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(Chosen(*tab, "ACCOUNTING_MODE"), QStringLiteral("Простой учет"));
  EXPECT_EQ(Chosen(*tab, "ACCOINTING_PERIOD_PAST"), QStringLiteral("С начала учета"));
  EXPECT_EQ(Chosen(*tab, "CURRENCY_DISPLAY_MODE"), QStringLiteral("Всегда"));
  EXPECT_EQ(again.App()->Supports<IsxAccountingService>()->GetAccountingMode(), TsxMoneyAccountingMode::macmSimple);
  boxes->Answers = {IDNO};
  again.close();
}

TEST(SettingsPages, TheBackupsPageListsTheBackupsAndFollowsTheFolder)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  // This backup exists before the page opens, so the page's first listing must already hold it.
  form.App()->BackupDataFile(QStringLiteral("первая"));
  TsxBackupsTab* tab = OpenPage<TsxBackupsTab>(form, TsxMoneyPage::mpgBackups);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(form.Pages()->GetMoneyPageByIndex(form.Pages()->ActivePage()), TsxMoneyPage::mpgBackups);
  ASSERT_FALSE(OnDisk().filter(QStringLiteral("первая")).isEmpty());
  EXPECT_EQ(Listed(*tab), OnDisk());

  // A backup made while the page is shown appears; one deleted on disk goes.
  form.App()->BackupDataFile(QStringLiteral("вторая"));
  ASSERT_FALSE(OnDisk().filter(QStringLiteral("вторая")).isEmpty());
  // The page learns of the new folder only through the folder watch, hence the waiting; on failure
  // the message shows the rows listed.
  EXPECT_TRUE(WaitUntilListed(*tab)) << Listed(*tab).join(", ").toStdString();
  const QString first = OnDisk().filter(QStringLiteral("первая")).first();
  // The backup is removed on disk directly, not through the page, so the page must notice the
  // deletion itself.
  ASSERT_TRUE(QDir(BackupRoot() + QLatin1Char('/') + first).removeRecursively());
  EXPECT_TRUE(WaitUntilListed(*tab)) << Listed(*tab).join(", ").toStdString();
  EXPECT_FALSE(Listed(*tab).contains(first));

  // Each row shows the size of its data file.
  auto* list = dynamic_cast<TsxBackupsControlList*>(tab->BackupList());
  ASSERT_NE(list, nullptr);
  // The size is shown in the Comments column; each row's text must equal FileSizeName of that
  // backup's data file, and sized being above zero proves at least one row was checked.
  const int sizeCol = list->Grid()->Columns()->Comments()->Index();
  int sized = 0;
  for (int r = 0; r < list->RowCount(); ++r)
    if (QString folder; list->ShownBackupAt(r, folder)) {
      const QString file = BackupRoot() + QLatin1Char('/') + folder + QStringLiteral("/iCurrentUserData.idt");
      EXPECT_EQ(list->Grid()->GetNodeText(sizeCol, r), sxFileSystemRoutines::FileSizeName(file)) << folder.toStdString();
      ++sized;
    }
  EXPECT_GT(sized, 0);

  // A reload with nothing changed keeps the rows, once each.
  const QStringList before = Listed(*tab);
  // A reload with the same folders on disk must neither drop rows nor list any twice.
  tab->BackupList()->ReloadBackupsList();
  EXPECT_EQ(Listed(*tab), before);
  boxes->Answers = {IDNO};
  form.close();
}

TEST(SettingsPages, ARestoreOfABackupListedOnThePageBringsItsOperationBack)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  AddExpense(form.Pages());
  const QUuid expense = LastOperationID(form.Pages());
  ASSERT_FALSE(expense.isNull());
  // Save comes before the backup so that the copied file holds the expense.
  form.App()->Save(cAllParts);
  form.App()->BackupDataFile(QStringLiteral("с расходом"));
  TsxBackupsTab* tab = OpenPage<TsxBackupsTab>(form, TsxMoneyPage::mpgBackups);
  ASSERT_NE(tab, nullptr);
  const QStringList listed = Listed(*tab).filter(QStringLiteral("с расходом"));
  // Exactly one listed folder must carry the label, so the restore below picks this backup and no
  // other.
  ASSERT_EQ(listed.size(), 1);

  // The data file loses the operation: a new empty file is started over it.
  ASSERT_TRUE(form.App()->CreateNewFile());
  ASSERT_FALSE(HasOperation(form.Pages(), expense));

  // The restore's confirmation box is answered OK; without it the restore would not go ahead.
  boxes->Answers = {IDOK}; // the restore confirmed
  auto* dataFile = form.App()->Supports<IsxDataFileService>();
  ASSERT_NE(dataFile, nullptr);
  // The restore is asked for by the listed folder name, the same value the page gives for that
  // row.
  EXPECT_TRUE(dataFile->DoRestoreBackup(nullptr, listed.first()));
  EXPECT_TRUE(HasOperation(form.Pages(), expense)) << "the backup's operation is back";
  boxes->Answers = {IDNO};
  form.close();
}

// The settings page writes only the option clicked: a start year changed elsewhere while the
// page is open, by the program or by a restore from a backup, stays; and after a restore the
// page shows the settings the backup brought.
TEST(SettingsPages, AClickWritesOnlyItsOptionAndARestoreShowsTheSettingsItBrought)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  auto* accounting = form.App()->Supports<TsxAccountingService>();
  ASSERT_NE(accounting, nullptr);
  // Start years are set relative to the current year: the backup holds current-3, the file is then
  // saved with current-1, and the program sets current-2 while the page is open.
  const int current = form.Pages()->GetPeriodController()->Year();
  accounting->SetStartYear(current - 3);
  form.App()->Save(cAllParts);
  form.App()->BackupDataFile(QStringLiteral("с началом учета"));
  TsxBackupsTab* backups = OpenPage<TsxBackupsTab>(form, TsxMoneyPage::mpgBackups);
  ASSERT_NE(backups, nullptr);
  const QStringList listed = Listed(*backups).filter(QStringLiteral("с началом учета"));
  ASSERT_EQ(listed.size(), 1);
  accounting->SetStartYear(current - 1);
  form.App()->Save(cAllParts);

  TsxAppSettingsTab* tab = OpenPage<TsxAppSettingsTab>(form, TsxMoneyPage::mpgSettings);
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(tab->StartYearLabel()->text(), QString::number(current - 1));
  // Each click starts with an empty box record, so any box raised by the past-years click itself
  // is caught.
  const auto clickPast = [&](TsxDisplayAdditionalPeriodsChoice AChoice) {
    TsxHyperlink* link = tab->PeriodLink(QStringLiteral("ACCOINTING_PERIOD_PAST"), AChoice);
    ASSERT_NE(link, nullptr);
    boxes->Boxes.clear();
    link->Click();
    EXPECT_EQ(accounting->GetPeriodOptions().PastYears, AChoice);
    EXPECT_TRUE(boxes->Boxes.empty()) << "no question for a past-years choice";
  };

  // Changed by the program while the page is open.
  accounting->SetStartYear(current - 2);
  clickPast(TsxDisplayAdditionalPeriodsChoice::dapercMax);
  // The page opened reading current-1; a click that wrote back all its options would have put that
  // year back.
  EXPECT_EQ(accounting->GetStartYear(), current - 2) << "the start year stays as it was set elsewhere";

  // Changed by a restore: the page shows it, and a click keeps it.
  boxes->Answers = {IDOK};
  auto* dataFile = form.App()->Supports<IsxDataFileService>();
  ASSERT_NE(dataFile, nullptr);
  ASSERT_TRUE(dataFile->DoRestoreBackup(nullptr, listed.first()));
  ASSERT_EQ(accounting->GetStartYear(), current - 3) << "the backup's start year";
  // The page is fetched again after the restore, and it must show the restored year both in its
  // label and in the options it holds.
  tab = OpenPage<TsxAppSettingsTab>(form, TsxMoneyPage::mpgSettings);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->StartYearLabel()->text(), QString::number(current - 3)) << "the page shows the restored settings";
  EXPECT_EQ(tab->PeriodControllerOptions().StartYear, current - 3);
  // The choice not now in effect is picked, so the click is a real change and the check that the
  // start year stays means something.
  const TsxDisplayAdditionalPeriodsChoice other =
    accounting->GetPeriodOptions().PastYears == TsxDisplayAdditionalPeriodsChoice::dapercMax
      ? TsxDisplayAdditionalPeriodsChoice::dapercMin
      : TsxDisplayAdditionalPeriodsChoice::dapercMax;
  clickPast(other);
  EXPECT_EQ(accounting->GetStartYear(), current - 3);
  boxes->Answers = {IDNO};
  form.close();
}

// The settings page, scrolled down in a small window and left, opens again at its top with
// every control in place: through F9 and through a click on its tab.
TEST(SettingsPages, TheSettingsPageOpensAgainAtItsTopWithItsControlsInPlace)
{
  // Two ways to bring the settings page back; Open gets the form and the page's tab index, which
  // only the tab click uses.
  struct TsxReopen
  {
    const char* Name;
    void (*Open)(TfrmMain& AForm, int ATab);
  };
  const TsxReopen reopens[] = {
    {"F9", [](TfrmMain& AForm, int) { QTest::keyClick(&AForm, Qt::Key_F9); }},
    {"a click on its tab",
     [](TfrmMain& AForm, int ATab) {
       TsxSoftTabSet* tabs = AForm.Pages()->PageTabs();
       QTest::mousePress(tabs, Qt::LeftButton, Qt::NoModifier, tabs->TabRect(ATab).center());
     }},
  };
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  // At 800 by 462 the page is taller than its view, so it can scroll by 200.
  form.resize(800, 462);
  TsxAppSettingsTab* tab = OpenPage<TsxAppSettingsTab>(form, TsxMoneyPage::mpgSettings);
  ASSERT_NE(tab, nullptr);
  QCoreApplication::processEvents();
  const int settings = form.Pages()->ActivePage();
  // Where the first option link sits when the page is at scroll position 0.
  const QPoint top = tab->SimpleModeLink()->pos();
  for (const TsxReopen& reopen : reopens) {
    QScrollBar* bar = tab->GetVertScroller();
    ASSERT_NE(bar, nullptr) << reopen.Name;
    bar->setValue(200);
    ASSERT_EQ(tab->VertPosition(), 200) << reopen.Name << ": the page scrolls in a small window";
    ASSERT_EQ(tab->SimpleModeLink()->pos(), top - QPoint(0, 200)) << reopen.Name;
    // Switching to page 0 leaves the settings page while it is still scrolled down.
    form.Pages()->SetActivePage(0);
    QCoreApplication::processEvents();
    reopen.Open(form, settings);
    QCoreApplication::processEvents();
    ASSERT_EQ(form.Pages()->ActivePage(), settings) << reopen.Name;
    EXPECT_EQ(tab->VertPosition(), 0) << reopen.Name;
    EXPECT_EQ(tab->SimpleModeLink()->pos(), top) << reopen.Name << ": the first option link at the top";
    // Scrolling must still move the link after the page reopens; resetting to 0 gives the next way
    // of reopening the same start.
    bar->setValue(100);
    EXPECT_EQ(tab->SimpleModeLink()->pos(), top - QPoint(0, 100)) << reopen.Name << ": scrolling moves it";
    bar->setValue(0);
  }
  form.close();
}
