// The main window: the restart message (no question, no close handlers, exit code 0 even
// when the new executable does not start), the start-up, the closing question and what it
// writes, and the answers to the manager's and the pages' requests.

#include "core/sxAppSingleInstance.h"
#include "core/sxErrorLogger.h"
#include "platform/sxMessageBox.h"
#include "platform/sxMessageEvent.h"
#include "support/sxTestSupport.h"
#include "ui/frmErrMsg.h"
#include "ui/frmMain.h"
#include "ui/sxEntityEditDialogs.h"
#include "ui/sxExportFileDialog.h"
#include "ui/frmCustomEditForm.h"
#include "ui/frmSelectRepoItem.h"
#include "ui/sxOperationEditingHost.h"
#include "ui/sxShadeForm.h"
#include "ui/sxWndDialogs.h"
#include "ui/sxMainActions.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxSafeFileSaver.h"
#include "core/sxExceptions.h"
#include "money/sxHistoryOperations.h"
#include "app/sxAccountingService.h"
#include "app/sxActionCommands.h"
#include "app/sxActionContext.h"
#include "app/sxEntityProperties.h"
#include "money/sxMoneyEntity.h"
#include "app/sxCustomAppService.h"
#include "app/sxAppServicesIntf.h"
#include "app/sxDataExportService.h"
#include "app/sxGovernorService.h"
#include "app/sxMainCurrencyService.h"
#include "app/sxMoneyAppManager.h"
#include "app/sxBackupsControl.h"
#include "app/sxOperationsPopupList.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeRow.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyOperations.h"
#include "money/sxMoneyCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "money/sxTagsControl.h"
#include "pages/sxCustomCategoryTab.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxDesktopServices.h"
#include "online/sxWebDownloader.h"
#include "platform/sxMainThread.h"
#include "platform/sxPlatformFiles.h"
#include "support/sxTestHttpServer.h"

#include "platform/sxClock.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QDate>
#include <algorithm>
#include <cerrno>
#include <map>
#include <typeinfo>
#include <QDialog>
#include <QPointer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QResizeEvent>
#include <QScreen>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sstream>
#include <utility>

TEST(frmMain, RestartMessageWithAFailingStarterLogsAndExitsWithZero)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  std::optional<int> exitCode;
  QString started;
  form.RestartSteps().StartProcess = [&](const QString& AExecutable) {
    started = AExecutable;
    return false;
  };
  form.RestartSteps().ReleaseSingleInstance = [] {};
  form.RestartSteps().Exit = [&](int ACode) { exitCode = ACode; };

  TsxMessageEvent message(1575);
  QCoreApplication::sendEvent(&form, &message);

  EXPECT_EQ(message.Result(), 0);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(started.endsWith("/Tallyra.exe"));
  const QString log = QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
  EXPECT_TRUE(log.contains("RESTART"));
  EXPECT_TRUE(log.contains("Ошибка при перезапуске: не удалось запустить "));
  EXPECT_FALSE(log.contains("SHUTDOWN"));
  EXPECT_TRUE(boxes->Boxes.empty());
}

namespace {

QString Log()
{
  return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
}

QString DataFolder()
{
  return sxTest::HomeFolder() + QStringLiteral("/Documents/TallyraFiles");
}

} // namespace

TEST(frmMain, FirstRunCreatesTheFileOpensTheSettingsAndClosesWithShutdown)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  {
    TfrmMain form;
    form.show();
    EXPECT_FALSE(form.Starting());
    EXPECT_EQ(form.RequestedPage(), TsxMoneyPage::mpgSettings);
    const QByteArray bytes = sxTest::ReadFile(DataFolder() + QStringLiteral("/iCurrentUserData.idt"));
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.startsWith("<?xml")) << "the data file is written in the compressed form";
    EXPECT_TRUE(QDir(DataFolder() + QStringLiteral("/Backup")).exists());

    const QString log = Log();
    const QStringList order = {"\tSTART", "NewFile", "Read header", "Load config",
                               QStringLiteral("Load data %1").arg(sxClock::Today().year())};
    qsizetype at = 0;
    for (const QString& line : order) {
      const qsizetype found = log.indexOf(line, at);
      EXPECT_GE(found, at) << line.toStdString();
      at = std::max(at, found);
    }
    EXPECT_EQ(log.count(QStringLiteral("NewFile")), 1) << "the new file is announced once";
    EXPECT_TRUE(form.close());
  }
  for (const auto& box : boxes->Boxes)
    EXPECT_NE(box.Text, "Новый файл данных создан.");
  const QString finalLog = Log();
  EXPECT_TRUE(finalLog.trimmed().endsWith("SHUTDOWN")) << finalLog.right(400).toStdString();
}

TEST(frmMain, AFileThatFailsToLoadIsSetAsideAndTheBackupsPageOpens)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  QDir().mkpath(DataFolder());
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QByteArray garbage("this is no data file");
  sxTest::WriteFile(path, garbage);
  {
    TfrmMain form;
    // What the application does with a failure that leaves an event handler.
    try {
      form.show();
    } catch (const std::exception& e) {
      TfrmErrMsg::ShowError(e);
    }
    EXPECT_FALSE(form.Starting());
    EXPECT_EQ(form.RequestedPage(), TsxMoneyPage::mpgBackups);
    bool reported = false;
    for (const auto& box : boxes->Boxes)
      reported = reported || box.Text.startsWith("Не удалось прочитать файл данных.");
    EXPECT_TRUE(reported);
    form.close();
  }
  // Whatever became of the file, the unreadable bytes are kept somewhere in the data folder.
  bool kept = false;
  QDirIterator it(DataFolder(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    if (sxTest::ReadFile(it.next()) == garbage)
      kept = true;
  EXPECT_TRUE(kept);
}

namespace {

// Adds one expense of the current year so the data count as changed.
void AddExpense(TsxMoneyPages* APages)
{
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
  TsxDateRoutines::TryEncodeDate(APages->GetPeriodController()->Year(), 3, 10, info.OperationDate);
  info.Sum = info.AccSum = info.CurrencySum = 100;
  ASSERT_NE(APages->Operations()->AddOperation(info), nullptr);
}

} // namespace

TEST(frmMain, ClosingWithUnsavedDataAsksOnce)
{
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  auto boxes = sxTest::InstallRecordingMessageBox();
  {
    TfrmMain form;
    form.show();
    AddExpense(form.Pages());
    ASSERT_TRUE(form.Pages()->DataChanged());
    const QByteArray before = sxTest::ReadFile(path);

    boxes->Boxes.clear();
    boxes->Answers = {IDCANCEL};
    EXPECT_FALSE(form.close());
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].Text, "Сохранить изменения?");
    EXPECT_EQ(boxes->Boxes[0].Caption, "Подтверждение");
    EXPECT_EQ(boxes->Boxes[0].Flags, 35u);
    EXPECT_EQ(sxTest::ReadFile(path), before);

    boxes->Answers = {IDYES};
    EXPECT_TRUE(form.close());
    EXPECT_NE(sxTest::ReadFile(path), before);
  }
  EXPECT_TRUE(QDir(DataFolder()).entryList({"*.~tlratemp"}, QDir::Files).isEmpty());
  EXPECT_TRUE(Log().trimmed().endsWith("SHUTDOWN"));
}

namespace {

// A leaf expense category of the money control that carries an ID.
TsxCustomRow* ExpenseCategory(TsxMoneyPages* APages)
{
  TsxCustomRow* row = APages->MoneyControl()->Expenses()->Kind(0);
  for (auto* tree = dynamic_cast<TsxTreeRow*>(row); tree && tree->ChildRowsCount() > 0;
       tree = dynamic_cast<TsxTreeRow*>(row))
    row = tree->ChildRow(0);
  if (row->ID().isNull())
    row->SetID(QUuid::createUuid());
  return row;
}

} // namespace

TEST(frmMain, ANewOperationAskedForInAMoneyCellIsCountedInItsCategory)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxMoneyControl* control = form.Pages()->MoneyControl();
  TsxCustomRow* category = ExpenseCategory(form.Pages());
  TsxMoneyOperationInfo opened;
  form.OperationHost()->SetDialogRunner(
    [&](TsxOperationDialogKind AKind, TsxOperationEditData& AData, TsxChequeRows&, const TsxOperationCaptions&) {
      EXPECT_EQ(AKind, TsxOperationDialogKind::odkMoney);
      EXPECT_NE(AData.CategoriesList, nullptr);
      opened = AData.OperationEditData;
      AData.OperationEditData.Sum = AData.OperationEditData.AccSum = AData.OperationEditData.CurrencySum = 250;
      return true;
    });

  const TDateTime day = TsxDateRoutines::Today();
  const int col = control->Columns()->PeriodCol(false, day);
  const double before = category->GetNode(col)->Value();
  control->AddNewOperationByCategoryNode(col, control->RowIndexOf(category));

  EXPECT_EQ(opened.CategoryID, category->ID());
  EXPECT_EQ(opened.OperationType, TsxMoneyOperationType::mtpExpenses);
  EXPECT_FALSE(opened.AccountID.isNull()) << "a new operation starts on the default account";
  EXPECT_EQ(category->GetNode(col)->Value(), before + 250);
  EXPECT_TRUE(form.Pages()->DataChanged());
  boxes->Answers = {IDNO};
  form.close();
}

TEST(frmMain, DeletingAnOperationAsksFirstAndKeepsItOnCancel)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  AddExpense(form.Pages());
  TsxMoneyOperations* operations = form.Pages()->Operations();
  const int count = operations->RowCount();
  int row = -1;
  for (int i = 0; i < count && row < 0; ++i)
    if (!operations->GetRow(i)->HasZeroID())
      row = i;
  ASSERT_GE(row, 0);

  boxes->Boxes.clear();
  boxes->Answers = {IDCANCEL};
  EXPECT_FALSE(operations->DeleteOperationRequest(row));
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  EXPECT_EQ(boxes->Boxes[0].Text, "Удалить выделенную операцию?");
  EXPECT_EQ(operations->RowCount(), count);

  boxes->Answers = {IDOK};
  EXPECT_TRUE(operations->DeleteOperationRequest(row));
  EXPECT_EQ(operations->RowCount(), count - 1);
  boxes->Answers = {IDNO};
  form.close();
}

namespace {

// The rate question cancelled.
struct TsxCancelledInput : IsxInputQueryRunner
{
  bool Query(const QString&, const QString&, QString&) override
  {
    ++Asked;
    return false;
  }
  int Asked = 0;
};

} // namespace

TEST(frmMain, AMainCurrencyChangeWithOperationsAsksAndACancelledRateKeepsTheCurrency)
{
  struct TsxCase
  {
    const char* Name;
    std::vector<int> Answers;
    std::size_t Boxes;
    int RateQuestions;
  };
  const TsxCase cases[] = {
    {"cancelled at the first question", {IDCANCEL}, 1, 0},
    {"converting, the rate cancelled", {IDOK, IDNO}, 2, 1},
  };
  auto boxes = sxTest::InstallRecordingMessageBox();
  auto input = std::make_shared<TsxCancelledInput>();
  sxWndDialogs::SetInputRunner(input);
  TfrmMain form;
  form.show();
  AddExpense(form.Pages());
  auto* currency = form.App()->Supports<TsxMainCurrencyService>();
  ASSERT_NE(currency, nullptr);
  const QByteArray before = currency->GetMainCurrency();
  const QByteArray other = before == "USD" ? QByteArray("EUR") : QByteArray("USD");
  for (const TsxCase& c : cases) {
    boxes->Boxes.clear();
    boxes->Answers = c.Answers;
    input->Asked = 0;
    bool inOps = true;
    double rate = -1;
    bool allow = true;
    currency->MainCurrencyChangeRequested(nullptr, other, inOps, rate, allow, QByteArray());
    EXPECT_FALSE(allow) << c.Name;
    EXPECT_EQ(currency->GetMainCurrency(), before) << c.Name;
    ASSERT_EQ(boxes->Boxes.size(), c.Boxes) << c.Name;
    EXPECT_EQ(boxes->Boxes[0].Caption, "Смена основной валюты учета") << c.Name;
    EXPECT_TRUE(boxes->Boxes[0].Text.contains(QString::fromLatin1(other))) << c.Name;
    EXPECT_EQ(input->Asked, c.RateQuestions) << c.Name;
  }
  sxWndDialogs::SetInputRunner(nullptr);
  boxes->Answers = {IDNO};
  form.close();
}

TEST(frmMain, AnAccountingModeSwitchIsAnnouncedOnlyAfterTheStart)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  for (const auto& box : boxes->Boxes)
    EXPECT_FALSE(box.Text.startsWith("Режим учета переключен")) << "silent while starting";
  boxes->Boxes.clear();
  form.App()->ApplyAccountingMode();
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  EXPECT_EQ(boxes->Boxes[0].Caption, "Сложность учета");
  EXPECT_TRUE(boxes->Boxes[0].Text.startsWith("Режим учета переключен на Простой.") ||
              boxes->Boxes[0].Text.startsWith("Режим учета переключен на Расширенный."));
  boxes->Answers = {IDNO};
  form.close();
}

TEST(frmMain, AStartYearAfterTheEarliestOperationIsRefusedWithoutAQuestion)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  AddExpense(form.Pages());
  auto* accounting = form.App()->Supports<TsxAccountingService>();
  ASSERT_NE(accounting, nullptr);
  const int year = form.Pages()->GetPeriodController()->Year();
  const int earlier = std::min<int>(accounting->GetStartYear(), year) - 1;
  struct TsxCase
  {
    const char* Name;
    int StartYear;
    int Answer;
    bool Allowed;
    QString Text;
  };
  const TsxCase cases[] = {
    {"later than the operation", year + 1, IDOK, false,
     QStringLiteral("Смена начала учета на %1 невозможна, т.к. введены более ранние операции (см. %2).")
       .arg(year + 1)
       .arg(year)},
    {"earlier, confirmed", earlier, IDOK, true,
     QStringLiteral("Сменить год начала учета с %1 на %2?").arg(accounting->GetStartYear()).arg(earlier)},
    {"earlier, cancelled", earlier, IDCANCEL, false,
     QStringLiteral("Сменить год начала учета с %1 на %2?").arg(accounting->GetStartYear()).arg(earlier)},
  };
  for (const TsxCase& c : cases) {
    boxes->Boxes.clear();
    boxes->Answers = {c.Answer};
    bool allow = !c.Allowed;
    accounting->StartYearChangeRequested(c.StartYear, allow);
    EXPECT_EQ(allow, c.Allowed) << c.Name;
    ASSERT_EQ(boxes->Boxes.size(), 1u) << c.Name;
    EXPECT_EQ(boxes->Boxes[0].Text, c.Text) << c.Name;
  }
  boxes->Answers = {IDNO};
  form.close();
}

// The settings name the year every later start opens on: they are written once that year's
// data have loaded.
TEST(frmMain, AnotherYearLoadsThatYearsDataAndThenSavesTheConfiguration)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxPeriodController* periods = form.Pages()->GetPeriodController();
  const int year = periods->Year();
  const qsizetype from = Log().size();
  periods->SetCurrentPeriodValue(year - 1);
  const QString log = Log().mid(from);
  const qsizetype saved = log.indexOf(QStringLiteral("Save config"));
  const qsizetype loaded = log.indexOf(QStringLiteral("Load data %1").arg(year - 1));
  EXPECT_GE(loaded, 0) << log.toStdString();
  EXPECT_GT(saved, loaded) << log.toStdString();
  boxes->Answers = {IDNO};
  form.close();
}

TEST(frmMain, TheStartYearIsPickedInTheSelectDialog)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  int shown = 0;
  TfrmCustomEditForm::SetExecHook([&shown](TfrmCustomEditForm& ADialog) {
    ++shown;
    EXPECT_NE(dynamic_cast<TfrmSelectRepoItem*>(&ADialog), nullptr);
    return static_cast<int>(QDialog::Accepted);
  });
  const int current = sxClock::Today().year();
  int year = current;
  bool ok = false;
  form.App()->SelectStartYear(year, ok);
  TfrmCustomEditForm::SetExecHook(nullptr);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(year, current) << "the preselected year is the one confirmed";
}

namespace {

// The operations of the shown year (rows that carry an operation).
int OperationCount(TsxMoneyPages* APages)
{
  int count = 0;
  TsxMoneyOperations* operations = APages->Operations();
  for (int i = 0; i < operations->RowCount(); ++i)
    if (!operations->GetRow(i)->HasZeroID())
      ++count;
  return count;
}

// The backup folders whose name carries AComment.
QStringList BackupFolders(const QString& AComment)
{
  return QDir(DataFolder() + QStringLiteral("/Backup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(AComment);
}

// Starts on a file made by an earlier run and closes it unchanged.
void FirstRun()
{
  TfrmMain form;
  form.show();
  form.close();
}

} // namespace

TEST(frmMain, TheAnswerToSaveChangesDecidesWhatIsWrittenAndBackedUp)
{
  struct TsxCase
  {
    const char* Name;
    int Answer;
    bool DataSaved;
  };
  const TsxCase cases[] = {
    {"Yes writes the data and backs up on close", IDYES, true},
    {"No drops the data but saves the configuration", IDNO, false},
  };
  for (const TsxCase& c : cases) {
    QDir(DataFolder()).removeRecursively();
    auto boxes = sxTest::InstallRecordingMessageBox();
    FirstRun();
    {
      TfrmMain form;
      form.show();
      ASSERT_EQ(OperationCount(form.Pages()), 0) << c.Name;
      AddExpense(form.Pages());
      const qsizetype from = Log().size();
      boxes->Boxes.clear();
      boxes->Answers = {c.Answer};
      EXPECT_TRUE(form.close()) << c.Name;
      ASSERT_EQ(boxes->Boxes.size(), 1u) << c.Name;
      EXPECT_EQ(boxes->Boxes[0].Text, "Сохранить изменения?") << c.Name;
      const QString log = Log().mid(from);
      EXPECT_TRUE(log.contains(QStringLiteral("Save config"))) << c.Name;
      EXPECT_EQ(log.contains(QStringLiteral("Save data")), c.DataSaved) << c.Name;
    }
    EXPECT_EQ(BackupFolders(QStringLiteral("При закрытии")).size(), c.DataSaved ? 1 : 0) << c.Name;

    TfrmMain again;
    again.show();
    EXPECT_EQ(OperationCount(again.Pages()), c.DataSaved ? 1 : 0) << c.Name;
    boxes->Boxes.clear();
    EXPECT_TRUE(again.close()) << c.Name;
    EXPECT_TRUE(boxes->Boxes.empty()) << c.Name << ": nothing changed, nothing asked";
  }
}

TEST(frmMain, ARestoredBackupIsTakenUpAsAtTheStart)
{
  FirstRun();
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  AddExpense(form.Pages());
  form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  form.App()->BackupDataFile(QStringLiteral("одна операция"));
  const QStringList backups = BackupFolders(QStringLiteral("одна операция"));
  ASSERT_EQ(backups.size(), 1);
  AddExpense(form.Pages());
  form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  ASSERT_EQ(OperationCount(form.Pages()), 2);

  auto* food = dynamic_cast<TsxMoneyCategoryRow*>(form.Pages()->MoneyControl()->Expenses()->Kind(0));
  ASSERT_NE(food, nullptr);
  const int pages = form.Pages()->PageCount();
  form.Pages()->AddCategoryTab(TsxCustomCategoryTab::CategoryClassOf<TsxCustomCategoryTab>(),
                               sxFilterClassOf<TsxMoneyOperationsFilterByCategory>(), food);
  ASSERT_EQ(form.Pages()->PageCount(), pages + 1);

  const qsizetype from = Log().size();
  boxes->Boxes.clear();
  boxes->Answers = {IDNO, IDOK}; // no backup before; the restore confirmed
  auto* dataFile = form.App()->Supports<IsxDataFileService>();
  ASSERT_NE(dataFile, nullptr);
  EXPECT_TRUE(dataFile->DoRestoreBackup(nullptr, backups[0]));

  EXPECT_EQ(form.Pages()->PageCount(), pages) << "the user tab is closed";
  EXPECT_FALSE(form.Starting());
  EXPECT_TRUE(form.Pages()->isEnabled());
  EXPECT_EQ(OperationCount(form.Pages()), 1) << "the backup's data are shown";
  const QString log = Log().mid(from);
  const QStringList order = {"RESTORE success", "Read header", "Load config",
                             QStringLiteral("Load data %1").arg(sxClock::Today().year())};
  qsizetype at = 0;
  for (const QString& line : order) {
    const qsizetype found = log.indexOf(line, at);
    EXPECT_GE(found, at) << line.toStdString() << "\n" << log.toStdString();
    at = std::max(at, found);
  }
  ASSERT_FALSE(boxes->Boxes.empty());
  EXPECT_EQ(boxes->Boxes.back().Caption, "Восстановление данных");
  EXPECT_TRUE(boxes->Boxes.back().Text.startsWith("Резервная копия успешно восстановлена"));
  boxes->Answers = {IDNO};
  form.close();
}

// A restore refused after the copy of the backup was on disk beside the data file (its rename
// over the data file failed, or the folder could not be flushed after it, the data file put back
// at once) leaves the data file as it was, and the window shows what it showed: the user's tab,
// the work not yet saved, the close still asking. Nothing is read again.
TEST(frmMain, ARestoreRefusedAtItsOwnReplacementLeavesTheWindowAsItWas)
{
  FirstRun();
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QString kept = DataFolder() + QStringLiteral("/iCurrentUserData.~tlrakeep");
  const QString proof = DataFolder() + QStringLiteral("/iCurrentUserData.~tlraproof");
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  AddExpense(form.Pages());
  form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  form.App()->BackupDataFile(QStringLiteral("одна операция"));
  const QStringList backups = BackupFolders(QStringLiteral("одна операция"));
  ASSERT_EQ(backups.size(), 1);
  const QByteArray backupBytes = sxTest::ReadFile(DataFolder() + QStringLiteral("/Backup/") + backups[0] +
                                                  QStringLiteral("/iCurrentUserData.idt"));
  AddExpense(form.Pages());
  form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  auto* food = dynamic_cast<TsxMoneyCategoryRow*>(form.Pages()->MoneyControl()->Expenses()->Kind(0));
  ASSERT_NE(food, nullptr);
  form.Pages()->AddCategoryTab(TsxCustomCategoryTab::CategoryClassOf<TsxCustomCategoryTab>(),
                               sxFilterClassOf<TsxMoneyOperationsFilterByCategory>(), food);
  const int pages = form.Pages()->PageCount();
  AddExpense(form.Pages());
  ASSERT_EQ(OperationCount(form.Pages()), 3);
  const QByteArray before = sxTest::ReadFile(path);

  struct TsxCase
  {
    const char* Name;
    TsxSafeSaveStep Step;
  };
  for (const TsxCase& c : {TsxCase{"the rename", TsxSafeSaveStep::sssRename},
                           TsxCase{"the folder's flush", TsxSafeSaveStep::sssFlushFolder}}) {
    SCOPED_TRACE(c.Name);
    // Only the restore's own write fails: the data file's copy and its proof are beside it
    // (and, at the flush, the backup's bytes are in its place).
    TsxSafeFileSaver::SetFaultFunc([&](TsxSafeSaveStep AStep) {
      const bool restoring = QFile::exists(kept) && QFile::exists(proof);
      if (AStep != c.Step || !restoring)
        return 0;
      return AStep == TsxSafeSaveStep::sssRename || sxTest::ReadFile(path) == backupBytes ? EIO : 0;
    });
    const qsizetype from = Log().size();
    boxes->Boxes.clear();
    boxes->Answers = {IDNO, IDOK}; // no backup before; the restore confirmed
    // the refusal is raised to the backups page, which shows it
    QString refusal;
    try {
      form.App()->Supports<IsxDataFileService>()->DoRestoreBackup(nullptr, backups[0]);
    } catch (const std::exception& E) {
      refusal = sxExceptionMessage(E);
    }
    TsxSafeFileSaver::SetFaultFunc(nullptr);

    EXPECT_TRUE(refusal.endsWith(QStringLiteral("Данные остались прежними."))) << refusal.toStdString();
    EXPECT_EQ(sxTest::ReadFile(path), before);
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_FALSE(QFile::exists(proof));
    EXPECT_EQ(form.Pages()->PageCount(), pages) << "the user's tab is closed";
    EXPECT_EQ(OperationCount(form.Pages()), 3) << "the work not yet saved is gone from the screen";
    EXPECT_TRUE(form.Pages()->DataChanged()) << "the close would not ask";
    EXPECT_TRUE(form.Pages()->isEnabled());
    EXPECT_FALSE(form.Starting());
    EXPECT_FALSE(Log().mid(from).contains(QStringLiteral("Read header"))) << "the data file was read again";
  }
  boxes->Boxes.clear();
  boxes->Answers = {IDNO};
  EXPECT_TRUE(form.close());
  ASSERT_FALSE(boxes->Boxes.empty());
  EXPECT_EQ(boxes->Boxes[0].Text, "Сохранить изменения?");
}

namespace {

// The file with the first operation of AYear stripped of its ID (its load gives it one and says
// so); empty when the year has none.
QByteArray WithoutOperationID(const QByteArray& AFile, int AYear)
{
  const QByteArray plain = sxCompressedForm::Decode(AFile);
  pugi::xml_document doc;
  if (!doc.load_buffer(plain.constData(), static_cast<size_t>(plain.size())))
    return {};
  for (const pugi::xpath_node& period : doc.select_nodes("//OperationsDetails/TemporalData/Period"))
    if (period.node().attribute("Year").as_int() == AYear)
      if (pugi::xml_node operation = period.node().child("Category").child("Operation")) {
        operation.remove_attribute("OperationID");
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        return sxCompressedForm::Encode(QByteArray::fromStdString(out.str()));
      }
  return {};
}

} // namespace

// What the load of a restored file found (here an operation without its ID, given one) is told
// as the restore's load ends, before the restore is called a success, as a start tells it; not
// at some later report.
TEST(frmMain, TheNotesOfARestoredFilesLoadAreToldWhenTheRestoreEnds)
{
  FirstRun();
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  AddExpense(form.Pages());
  form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  const QString backup = QStringLiteral("2024-06-19 09.00.00 - без идентификатора");
  const QByteArray damaged = WithoutOperationID(sxTest::ReadFile(path), sxClock::Today().year());
  ASSERT_FALSE(damaged.isEmpty());
  sxTest::WriteFile(DataFolder() + QStringLiteral("/Backup/") + backup + QStringLiteral("/iCurrentUserData.idt"),
                    damaged);

  boxes->Boxes.clear();
  boxes->Answers = {IDNO, IDOK, IDOK, IDOK}; // no backup before; the restore confirmed
  EXPECT_TRUE(form.App()->Supports<IsxDataFileService>()->DoRestoreBackup(nullptr, backup));
  std::ptrdiff_t noted = -1;
  std::ptrdiff_t succeeded = -1;
  for (std::ptrdiff_t i = 0; i < std::ssize(boxes->Boxes); ++i) {
    if (boxes->Boxes[i].Text.contains(QStringLiteral("без собственного идентификатора")))
      noted = i;
    if (boxes->Boxes[i].Text.startsWith(QStringLiteral("Резервная копия успешно восстановлена")))
      succeeded = i;
  }
  EXPECT_GE(noted, 0) << "the operation given an ID is not told as the restore ends";
  EXPECT_GT(succeeded, noted);
  // told once: the events that follow tell nothing more
  const std::size_t told = boxes->Boxes.size();
  sxMainThread::WaitUntil([] { return false; }, 100);
  for (std::size_t i = told; i < boxes->Boxes.size(); ++i)
    EXPECT_FALSE(boxes->Boxes[i].Text.contains(QStringLiteral("без собственного идентификатора")));
  boxes->Answers = {IDNO};
  form.close();
}

namespace {

// Records where the file manager was asked to show a file.
struct TsxRecordingDesktop : IsxDesktopServices
{
  bool OpenFile(const QString&) override { return true; }
  bool ShowInFileManager(const QString& AFilePath) override
  {
    Shown << AFilePath;
    return true;
  }
  QStringList Shown;
};

// The export dialog that answers a fixed file.
struct TsxFixedExportDialog : IsxExportFileDialog
{
  bool Execute(QString& AFileName) override
  {
    AFileName = FileName;
    return true;
  }
  QString FileName;
};

} // namespace

TEST(frmMain, AFinishedExportShowsTheFileThenTells)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  auto desktop = std::make_shared<TsxRecordingDesktop>();
  sxDesktopServices::SetServices(desktop);
  TfrmMain form;
  form.show();
  AddExpense(form.Pages());
  auto* exporter = form.App()->Supports<TsxDataExportService>();
  ASSERT_NE(exporter, nullptr);
  TsxFixedExportDialog dialog;
  dialog.FileName = sxTest::HomeFolder() + QStringLiteral("/Tallyra-export.csv");
  exporter->SetExportFileDialog(&dialog);
  boxes->Boxes.clear();
  EXPECT_TRUE(exporter->ExportData());
  exporter->SetExportFileDialog(nullptr);
  sxDesktopServices::SetServices(nullptr);
  EXPECT_EQ(desktop->Shown, QStringList{dialog.FileName});
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  // It says where the file went.
  EXPECT_EQ(boxes->Boxes[0].Text,
            QStringLiteral("Экспорт успешно выполнен.\r\n\r\nФайл: ") + QDir::toNativeSeparators(dialog.FileName));
  EXPECT_EQ(boxes->Boxes[0].Caption, "Экспорт данных");
  boxes->Answers = {IDNO};
  form.close();
}

// The export asked for its save dialog and had none: Ctrl+Shift+E did nothing at all.
TEST(frmMain, TheExportHasASaveDialogForACsvFile)
{
  TfrmMain form;
  auto* exporter = form.App()->Supports<TsxDataExportService>();
  ASSERT_NE(exporter, nullptr);
  auto* given = dynamic_cast<TsxExportFileDialog*>(exporter->ExportFileDialog());
  ASSERT_NE(given, nullptr);
  const std::unique_ptr<QFileDialog> dialog = given->MakeDialog(QStringLiteral("Tallyra-2025"));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Экспорт данных"));
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Экспорт в файл CSV (*.csv)")});
  EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("csv"));
  EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_EQ(dialog->parentWidget(), &form);
  // The name the service starts from is offered in the documents folder; a full path keeps
  // its folder.
  const QString folder = sxTest::HomeFolder();
  const std::unique_ptr<QFileDialog> placed = given->MakeDialog(folder + QStringLiteral("/Tallyra-Все года"));
  EXPECT_EQ(QDir(placed->directory()).canonicalPath(), QDir(folder).canonicalPath());
}

TEST(frmMain, NewPeriodOptionsAskAboutUnsavedChangesFirst)
{
  struct TsxCase
  {
    const char* Name;
    bool Changed;
    int Answer;
    bool Allowed;
    std::size_t Boxes;
  };
  const TsxCase cases[] = {
    {"nothing changed: no question", false, IDOK, true, 0},
    {"changed, saved", true, IDYES, true, 1},
    {"changed, cancelled", true, IDCANCEL, false, 1},
  };
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  auto* accounting = form.App()->Supports<IsxAccountingService>();
  ASSERT_NE(accounting, nullptr);
  ASSERT_TRUE(accounting->GetOnPeriodOptionsChangeRequest());
  for (const TsxCase& c : cases) {
    if (c.Changed)
      AddExpense(form.Pages());
    boxes->Boxes.clear();
    boxes->Answers = {c.Answer};
    bool allow = true;
    accounting->GetOnPeriodOptionsChangeRequest()(accounting->GetPeriodOptions(), allow);
    EXPECT_EQ(allow, c.Allowed) << c.Name;
    ASSERT_EQ(boxes->Boxes.size(), c.Boxes) << c.Name;
    if (c.Boxes) {
      EXPECT_EQ(boxes->Boxes[0].Text, "Сохранить изменения?") << c.Name;
    }
  }
  boxes->Answers = {IDNO};
  form.close();
}

namespace {

class TsxCommand : public IsxAction
{
public:
  explicit TsxCommand(QUuid AID) : FID(AID) {}
  QUuid ID() const override { return FID; }
  QString GetTitle(IsxActionContext*, IsxActionSubject*) override { return {}; }
  bool GetEnabled(IsxActionContext*, IsxActionSubject*) override { return true; }
  bool Perform(IsxActionContext*, IsxActionSubject*) override { return false; }

private:
  QUuid FID;
};

// A subject whose entity has an ID and a title and nothing else.
class TsxTitledSubject : public IsxActionSubject, public IsxEntity
{
public:
  TsxTitledSubject(QUuid AID, QString ATitle) : FID(AID), FTitle(std::move(ATitle)) {}
  std::shared_ptr<IsxEntity> GetEntity() override { return std::shared_ptr<IsxEntity>(std::shared_ptr<void>(), this); }
  QUuid GetID() const override { return FID; }
  QString GetTitle() const override { return FTitle; }
  std::shared_ptr<IsxEntity> GetParentEntity() const override { return nullptr; }
  IsxEntityProperties* GetProperties() const override { return nullptr; }
  std::shared_ptr<IsxEntityRepository> GetRepository() const override { return nullptr; }
  void SetEntityPropertiesChanged(const void*) override {}

private:
  QUuid FID;
  QString FTitle;
};

} // namespace

TEST(frmMain, ACommandIsConfirmedByWhatItDoes)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  TsxMoneyPages* pages = form.Pages();
  TsxCustomRow* cash = pages->Portfolio()->AccountCurrents()->Cash();
  if (cash->ID().isNull())
    cash->SetID(QUuid::createUuid());
  const int year = pages->Tags()->Year();
  QWidget listParent;
  TsxFlatOperationsList* list = TsxCustomGrid::Create<TsxFlatOperationsList>(&listParent);
  struct TsxCase
  {
    const char* Name;
    QObject* Sender;
    QUuid Command;
    QUuid EntityID;
    int Answer;
    bool Allowed;
    QString Text; // the one question; empty: none asked
  };
  const TsxCase cases[] = {
    {"deleting a portfolio row asks with the row's own title", pages->Portfolio(), cmdDelete, cash->ID(), IDOK, true,
     QStringLiteral("Удалить \"%1\"?").arg(cash->UserDefinedTitle())},
    {"deleting refused", pages->Portfolio(), cmdDelete, cash->ID(), IDCANCEL, false,
     QStringLiteral("Удалить \"%1\"?").arg(cash->UserDefinedTitle())},
    {"a row the grid does not hold", pages->Portfolio(), cmdDelete, QUuid::createUuid(), IDOK, false, QString()},
    {"deleting from a control that deletes nothing", &form, cmdDelete, cash->ID(), IDOK, false, QString()},
    {"deleting an operation of the list behind a figure: its own delete request asks", list, cmdDelete, QUuid(),
     IDCANCEL, true, QString()},
    {"deleting a tag's operations", pages->Tags(), cmdDeleteTagOps, QUuid::createUuid(), IDOK, true,
     QStringLiteral("Удалить операции за %1 в которых присутствует метка\"Дача\"?").arg(year)},
    {"taking the tag off its operations, refused", pages->Tags(), cmdRemoveTagFromOps, QUuid::createUuid(), IDCANCEL,
     false, QStringLiteral("Удалить метку \"Дача\" из операций  за %1?").arg(year)},
    {"any other command", pages->Portfolio(), cmdHide, cash->ID(), IDCANCEL, true, QString()},
  };
  auto* governor = form.App()->Supports<IsxGovernorService>();
  ASSERT_NE(governor, nullptr);
  for (const TsxCase& c : cases) {
    boxes->Boxes.clear();
    boxes->Answers = {c.Answer};
    TsxActionContext context(c.Sender);
    TsxCommand command(c.Command);
    TsxTitledSubject subject(c.EntityID, QStringLiteral("Дача"));
    EXPECT_EQ(governor->ConfirmAppCommand(&context, &command, &subject), c.Allowed) << c.Name;
    if (c.Text.isEmpty()) {
      EXPECT_TRUE(boxes->Boxes.empty()) << c.Name;
      continue;
    }
    ASSERT_EQ(boxes->Boxes.size(), 1u) << c.Name;
    EXPECT_EQ(boxes->Boxes[0].Text, c.Text) << c.Name;
  }

  // A backup of the backups page is asked about by its folder's name.
  auto* backupsList = TsxCustomGrid::Create<TsxBackupsControl>(&form);
  for (const int answer : {IDOK, IDCANCEL}) {
    boxes->Boxes.clear();
    boxes->Answers = {answer};
    TsxActionContext context(backupsList);
    TsxCommand command(cmdDelete);
    TsxBackupSubject subject(QStringLiteral("2024-06-19 10.00.00 - отпуск"));
    EXPECT_EQ(governor->ConfirmAppCommand(&context, &command, &subject), answer == IDOK);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].Text, QStringLiteral("Удалить \"2024-06-19 10.00.00 - отпуск\"?"));
  }

  // In the all-years mode both tag commands act on every year, and their questions say so.
  form.App()->Supports<TsxAccountingService>()->SetSelectedYear(-1);
  ASSERT_TRUE(pages->Tags()->AllYearsMode());
  for (const QUuid& id : {cmdRemoveTagFromOps, cmdDeleteTagOps}) {
    boxes->Boxes.clear();
    TsxActionContext context(pages->Tags());
    TsxCommand command(id);
    TsxTitledSubject subject(QUuid::createUuid(), QStringLiteral("Дача"));
    governor->ConfirmAppCommand(&context, &command, &subject);
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_TRUE(boxes->Boxes[0].Text.contains(QStringLiteral("По всем годам"))) << boxes->Boxes[0].Text.toStdString();
  }
  form.close();
}

TEST(frmMain, TheYearListFollowsTheChoiceAndACancelledChangeKeepsTheYear)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  QComboBox* years = form.YearCombo();
  auto* accounting = form.App()->Supports<TsxAccountingService>();
  ASSERT_NE(accounting, nullptr);
  const int current = sxClock::Today().year();
  ASSERT_GT(years->count(), 2);
  EXPECT_EQ(years->itemText(0), "Все года");
  EXPECT_EQ(years->currentText(), QString::number(current));
  EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" %1").arg(current)));
  const int previous = years->findText(QString::number(current - 1));
  ASSERT_GT(previous, 0);

  // Cancelled at the save question: the year, the list and the caption stay.
  AddExpense(form.Pages());
  boxes->Boxes.clear();
  boxes->Answers = {IDCANCEL};
  years->setCurrentIndex(previous);
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  EXPECT_EQ(boxes->Boxes[0].Text, "Сохранить изменения?");
  EXPECT_EQ(accounting->GetSelectedYear(), current);
  EXPECT_EQ(years->currentText(), QString::number(current));
  EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" %1").arg(current)));

  // Saved: the previous year is shown.
  boxes->Answers = {IDYES};
  years->setCurrentIndex(previous);
  EXPECT_EQ(accounting->GetSelectedYear(), current - 1);
  EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" %1").arg(current - 1)));

  // To all years without unsaved data: the settings are written before the data load.
  const qsizetype from = Log().size();
  boxes->Boxes.clear();
  years->setCurrentIndex(0);
  EXPECT_TRUE(boxes->Boxes.empty());
  EXPECT_TRUE(accounting->GetAllYearsMode());
  EXPECT_TRUE(form.windowTitle().endsWith(" Все года"));
  const QString log = Log().mid(from);
  const qsizetype saved = log.indexOf(QStringLiteral("Save config"));
  EXPECT_GE(saved, 0) << log.toStdString();
  EXPECT_GT(log.indexOf(QStringLiteral("Load data"), saved), saved) << log.toStdString();
  form.close();
}

namespace {

// The data folder taken away with a file in its place: no write reaches it, also for root
// (a folder without write permission is still written by root).
class TsxDataFolderTakenAway
{
public:
  TsxDataFolderTakenAway()
  {
    EXPECT_TRUE(QDir().rename(DataFolder(), DataFolder() + QStringLiteral(".away")));
    sxTest::WriteFile(DataFolder(), "a file where the folder was");
  }
  ~TsxDataFolderTakenAway() { GiveBack(); }
  TsxDataFolderTakenAway(const TsxDataFolderTakenAway&) = delete;
  TsxDataFolderTakenAway& operator=(const TsxDataFolderTakenAway&) = delete;
  void GiveBack()
  {
    if (FGivenBack)
      return;
    FGivenBack = true;
    QFile::remove(DataFolder());
    EXPECT_TRUE(QDir().rename(DataFolder() + QStringLiteral(".away"), DataFolder()));
  }

private:
  bool FGivenBack = false;
};

} // namespace

// "Да" whose save fails: the error is shown, the window stays open and the data stay unsaved;
// once the folder is back, closing again saves them. "Нет" ends the program while the fault
// lasts: the changes are dropped as asked, and the user is told only that the window's
// settings could not be kept.
TEST(frmMain, ASaveOnClosingThatFailsKeepsTheWindowOpenAndTheChangesUnsaved)
{
  struct TsxCase
  {
    const char* Name;
    int Answer;
  };
  const TsxCase cases[] = {{"Да", IDYES}};
  for (const TsxCase& c : cases) {
    QDir(DataFolder()).removeRecursively();
    auto boxes = sxTest::InstallRecordingMessageBox();
    FirstRun();
    {
      TfrmMain form;
      form.show();
      AddExpense(form.Pages());
      {
        TsxDataFolderTakenAway away;
        boxes->Boxes.clear();
        boxes->Answers = {c.Answer, IDOK};
        EXPECT_FALSE(form.close()) << c.Name;
        ASSERT_EQ(boxes->Boxes.size(), 2u) << c.Name;
        EXPECT_EQ(boxes->Boxes[0].Text, "Сохранить изменения?") << c.Name;
        EXPECT_TRUE(boxes->Boxes[1].Text.contains(DataFolder())) << c.Name << ": " << qPrintable(boxes->Boxes[1].Text);
        EXPECT_TRUE(form.Pages()->DataChanged()) << c.Name;
      }
      boxes->Boxes.clear();
      boxes->Answers = {IDYES};
      EXPECT_TRUE(form.close()) << c.Name;
      ASSERT_EQ(boxes->Boxes.size(), 1u) << c.Name << ": asked again, nothing else";
    }
    TfrmMain again;
    again.show();
    EXPECT_EQ(OperationCount(again.Pages()), 1) << c.Name;
    again.close();
  }
}

TEST(frmMain, NoAtTheCloseEndsTheProgramWhileTheFileCannotBeWritten)
{
  QDir(DataFolder()).removeRecursively();
  auto boxes = sxTest::InstallRecordingMessageBox();
  FirstRun();
  {
    TfrmMain form;
    form.show();
    AddExpense(form.Pages());
    TsxDataFolderTakenAway away;
    boxes->Boxes.clear();
    boxes->Answers = {IDNO, IDOK};
    EXPECT_TRUE(form.close());
    ASSERT_EQ(boxes->Boxes.size(), 2u);
    EXPECT_EQ(boxes->Boxes[0].Text, "Сохранить изменения?");
    EXPECT_TRUE(boxes->Boxes[1].Text.startsWith("Изменения не сохранены, как вы и выбрали. Настройки окна"))
      << qPrintable(boxes->Boxes[1].Text);
  }
  TfrmMain again;
  again.show();
  EXPECT_EQ(OperationCount(again.Pages()), 0);
  again.close();
}

// "Нет" at the close whose settings hold a value the next start would refuse (a yield of
// 10^20 %): the file keeps what it held, the program ends, and the user is told that the
// window's settings were not kept, and why: the value, not a file that cannot be written.
TEST(frmMain, NoAtTheCloseTellsWhenTheSettingsAreRefusedBeforeTheyAreWritten)
{
  QDir(DataFolder()).removeRecursively();
  auto boxes = sxTest::InstallRecordingMessageBox();
  FirstRun();
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QByteArray before = sxTest::ReadFile(path);
  ASSERT_FALSE(before.isEmpty());
  {
    TfrmMain form;
    form.show();
    AddExpense(form.Pages());
    TsxPortfolioControl* portfolio = form.Pages()->Portfolio();
    TsxCustomRow* account = portfolio->AccountCurrents()->DefaultItem();
    ASSERT_NE(account, nullptr);
    account->GetNode(portfolio->PortfolioColumns()->Yield()->GetIndex())->SetValue(1e20);
    boxes->Boxes.clear();
    boxes->Answers = {IDNO, IDOK};
    EXPECT_TRUE(form.close());
    ASSERT_EQ(boxes->Boxes.size(), 2u);
    EXPECT_EQ(boxes->Boxes[0].Text, "Сохранить изменения?");
    EXPECT_TRUE(boxes->Boxes[1].Text.startsWith("Изменения не сохранены, как вы и выбрали. Настройки окна"))
      << qPrintable(boxes->Boxes[1].Text);
    EXPECT_TRUE(boxes->Boxes[1].Text.contains("Доходность")) << qPrintable(boxes->Boxes[1].Text);
    // The file could be written: the notice gives the reason it was not, and no other.
    EXPECT_FALSE(boxes->Boxes[1].Text.contains("недоступен")) << qPrintable(boxes->Boxes[1].Text);
  }
  EXPECT_EQ(sxTest::ReadFile(path), before);
  // The program has ended: nothing of its file cache is left to the next start.
  TsxFiles::DiscardFile(path);
  TfrmMain again;
  again.show();
  EXPECT_TRUE(again.Pages()->DataLoadOK());
  EXPECT_EQ(OperationCount(again.Pages()), 0);
  again.close();
}

// A change of the main currency whose save fails (a full disk), in the window: the user is
// told that the currency and the amounts stayed as they were, the window shows them so, the
// close answered "Нет" ends the program, and the next start shows the file as it was.
double ExpensesOfTheYear(TsxMoneyPages* APages)
{
  TsxMoneyControl* control = APages->MoneyControl();
  return control->Expenses()->GetNode(control->Columns()->YearTotals()->GetIndex())->Value();
}

TEST(frmMain, AMainCurrencyChangeWhoseSaveFailsIsTakenBackInTheWindow)
{
  for (const bool unsavedWork : {false, true}) {
    SCOPED_TRACE(unsavedWork ? "with unsaved work" : "without unsaved work");
    QDir(DataFolder()).removeRecursively();
    auto boxes = sxTest::InstallRecordingMessageBox();
    FirstRun();
    {
      TfrmMain form;
      form.show();
      AddExpense(form.Pages());
      form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
      if (unsavedWork)
        AddExpense(form.Pages());
      auto* currency = form.App()->Supports<TsxMainCurrencyService>();
      ASSERT_NE(currency, nullptr);
      const QByteArray before = currency->GetMainCurrency();
      const double expenses = ExpensesOfTheYear(form.Pages());
      struct TsxFullDisk
      {
        TsxFullDisk()
        {
          TsxSafeFileSaver::SetFaultFunc(
            [](TsxSafeSaveStep AStep) { return AStep == TsxSafeSaveStep::sssWrite ? ENOSPC : 0; });
        }
        ~TsxFullDisk() { TsxSafeFileSaver::SetFaultFunc(nullptr); }
      } full;
      boxes->Boxes.clear();
      QString told;
      try {
        currency->MainCurrencyChange(nullptr, before == "USD" ? "EUR" : "USD", false, 0.01, "USA");
      } catch (const std::exception& E) {
        told = sxExceptionMessage(E);
      }
      EXPECT_TRUE(told.startsWith(QStringLiteral("Основная валюта не изменена: файл данных не удалось сохранить.")))
        << qPrintable(told);
      EXPECT_EQ(currency->GetMainCurrency(), before);
      EXPECT_EQ(ExpensesOfTheYear(form.Pages()), expenses);
      EXPECT_EQ(form.Pages()->DataChanged(), unsavedWork);
      // the message raised is the one notice
      EXPECT_TRUE(boxes->Boxes.empty()) << qPrintable(boxes->Boxes.front().Text);
      boxes->Boxes.clear();
      boxes->Answers = {IDNO, IDOK};
      EXPECT_TRUE(form.close());
      // The close asks about the work typed before the change only; "Нет" ends the program.
      ASSERT_EQ(boxes->Boxes.size(), unsavedWork ? 2u : 0u);
      if (unsavedWork) {
        EXPECT_EQ(boxes->Boxes[0].Text, "Сохранить изменения?");
      }
    }
    TfrmMain again;
    again.show();
    auto* currency = again.App()->Supports<TsxMainCurrencyService>();
    EXPECT_EQ(OperationCount(again.Pages()), 1);
    EXPECT_EQ(ExpensesOfTheYear(again.Pages()), 100);
    EXPECT_NE(currency->GetMainCurrency(), "USD");
    again.close();
  }
}

// A change of the main currency whose save fails while the data folder is gone altogether (a
// drive pulled out): the file cannot be read again either. The user is told, nothing is written
// over the file, "Нет" ends the program, and once the folder is back the file is as it was.
TEST(frmMain, AMainCurrencyChangeWhoseFileIsGoneLeavesTheFileAsItWas)
{
  QDir(DataFolder()).removeRecursively();
  auto boxes = sxTest::InstallRecordingMessageBox();
  FirstRun();
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  QByteArray saved;
  {
    TfrmMain form;
    form.show();
    AddExpense(form.Pages());
    form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    saved = sxTest::ReadFile(path);
    auto* currency = form.App()->Supports<TsxMainCurrencyService>();
    ASSERT_NE(currency, nullptr);
    const QByteArray before = currency->GetMainCurrency();
    TsxDataFolderTakenAway away;
    boxes->Boxes.clear();
    boxes->Answers = {IDOK, IDOK, IDOK};
    QString told;
    try {
      currency->MainCurrencyChange(nullptr, before == "USD" ? "EUR" : "USD", false, 0.01, "USA");
    } catch (const std::exception& E) {
      told = sxExceptionMessage(E);
    }
    EXPECT_FALSE(told.isEmpty()) << "the user is not told";
    EXPECT_EQ(currency->GetMainCurrency(), before);
    boxes->Boxes.clear();
    boxes->Answers = {IDNO, IDOK, IDOK};
    EXPECT_TRUE(form.close());
  }
  EXPECT_EQ(sxTest::ReadFile(path), saved);
  TfrmMain again;
  again.show();
  EXPECT_EQ(OperationCount(again.Pages()), 1);
  EXPECT_EQ(ExpensesOfTheYear(again.Pages()), 100);
  again.close();
}

// "Создать новый файл" whose file cannot be written (a full disk): the user is told that no new
// file was made and the data file stayed as it was, and the window goes on showing that file.
TEST(frmMain, ANewFileThatCannotBeWrittenIsReportedAndTheFileStays)
{
  QDir(DataFolder()).removeRecursively();
  auto boxes = sxTest::InstallRecordingMessageBox();
  FirstRun();
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  {
    TfrmMain form;
    form.show();
    AddExpense(form.Pages());
    form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    const QByteArray saved = sxTest::ReadFile(path);
    {
      struct TsxFullDisk
      {
        TsxFullDisk()
        {
          TsxSafeFileSaver::SetFaultFunc(
            [](TsxSafeSaveStep AStep) { return AStep == TsxSafeSaveStep::sssWrite ? ENOSPC : 0; });
        }
        ~TsxFullDisk() { TsxSafeFileSaver::SetFaultFunc(nullptr); }
      } full;
      boxes->Boxes.clear();
      // sure; no backup first; the notice
      boxes->Answers = {IDOK, IDNO, IDOK};
      QAction* newFile = form.Actions()->Action(QStringLiteral("acNewFile"));
      ASSERT_NE(newFile, nullptr);
      try {
        newFile->trigger();
      } catch (const std::exception& e) {
        TfrmErrMsg::ShowError(e);
      }
    }
    ASSERT_EQ(boxes->Boxes.size(), 3u) << "the user is not told that no new file was made";
    EXPECT_TRUE(boxes->Boxes[2].Text.startsWith(QStringLiteral("Новый файл не создан"))) << qPrintable(boxes->Boxes[2].Text);
    EXPECT_TRUE(boxes->Boxes[2].Text.contains(QStringLiteral("Файл данных остался прежним")))
      << qPrintable(boxes->Boxes[2].Text);
    EXPECT_EQ(sxTest::ReadFile(path), saved);
    EXPECT_EQ(OperationCount(form.Pages()), 1);
    EXPECT_TRUE(form.Pages()->DataLoadOK());
    boxes->Boxes.clear();
    boxes->Answers = {IDNO};
    EXPECT_TRUE(form.close());
  }
  TfrmMain again;
  again.show();
  EXPECT_EQ(OperationCount(again.Pages()), 1);
  again.close();
}

// "Да" writes the data file once: the closing steps do not write the configuration again.
TEST(frmMain, ClosingWithYesWritesTheFileOnce)
{
  FirstRun();
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  form.show();
  AddExpense(form.Pages());
  const qsizetype from = Log().size();
  boxes->Answers = {IDYES};
  EXPECT_TRUE(form.close());
  const QString log = Log().mid(from);
  EXPECT_EQ(log.count(QStringLiteral("Save data")), 1) << qPrintable(log);
  EXPECT_EQ(log.count(QStringLiteral("Save config")), 1) << qPrintable(log);
  EXPECT_EQ(log.count(QStringLiteral("Write header")), 1) << qPrintable(log);
}

// The window opens where it was left: the place of its client area read when it closes is the
// place it is put at the next start, so it does not slide at every start.
TEST(frmMain, TheWindowOpensWhereItWasLeft)
{
  FirstRun();
  // The window is as wide as its smallest width and the test screen: only its top can move.
  const QPoint place(0, 40);
  {
    TfrmMain form;
    form.show();
    form.setWindowState(Qt::WindowNoState);
    form.setGeometry(QRect(place, QSize(800, 462)));
    form.close();
    EXPECT_EQ(form.App()->ConfigValue(QStringLiteral("MainWindowLeft")), QStringLiteral("0"));
    EXPECT_EQ(form.App()->ConfigValue(QStringLiteral("MainWindowTop")), QStringLiteral("40"));
  }
  for (int start = 0; start < 2; ++start) {
    TfrmMain form;
    form.show();
    EXPECT_EQ(form.geometry().topLeft(), place) << "start " << start;
    form.close();
  }
}

// The window's size, its maximised state and the full screen are kept with the settings and
// taken up at the next start.
TEST(frmMain, TheWindowSizeStateAndFullScreenAreKeptForTheNextStart)
{
  FirstRun();
  const QSize size(800, 500);
  {
    TfrmMain form;
    form.show();
    form.resize(size);
    form.close();
    EXPECT_EQ(form.App()->ConfigValue(QStringLiteral("MainWindowWidth")), QStringLiteral("800"));
    EXPECT_EQ(form.App()->ConfigValue(QStringLiteral("MainWindowHeight")), QStringLiteral("500"));
  }
  {
    TfrmMain form;
    form.show();
    EXPECT_EQ(form.size(), size);
    EXPECT_FALSE(form.isMaximized());
    form.setWindowState(Qt::WindowMaximized);
    form.close();
  }
  {
    TfrmMain form;
    form.show();
    EXPECT_TRUE(form.isMaximized());
    form.setWindowState(Qt::WindowNoState);
    form.App()->Supports<IsxAppMainFormService>()->SetFullScreen(true);
    form.close();
  }
  {
    TfrmMain form;
    form.show();
    ASSERT_TRUE(form.App()->Supports<IsxAppMainFormService>()->GetFullScreen());
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(form.size(), form.screen()->size());
    form.App()->Supports<IsxAppMainFormService>()->SetFullScreen(false);
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    form.close();
  }
}

// Once the settings are applied at the start (the stored size among them), the window lays
// itself out again and a shade lying over it takes its new bounds, once; the end of the
// start-up takes the shade away.
TEST(frmMain, AShadeOverTheWindowTakesTheSizeTheSettingsGiveItAtTheStart)
{
  FirstRun();
  const QSize stored(800, 500);
  {
    TfrmMain form;
    form.show();
    form.resize(stored);
    form.close();
  }
  TfrmMain form;
  const QPointer<TShadeForm> shade = TsxFadeIn::ShowShadeForm(&form, true);
  ASSERT_TRUE(shade);
  ASSERT_NE(shade->size(), stored);
  struct TsxResizes : QObject
  {
    std::vector<QSize> Sizes;
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
      if (AEvent->type() == QEvent::Resize)
        Sizes.push_back(static_cast<QResizeEvent*>(AEvent)->size());
      return false;
    }
  } resizes;
  shade->installEventFilter(&resizes);

  form.show();
  EXPECT_EQ(form.size(), stored);
  EXPECT_EQ(std::count(resizes.Sizes.begin(), resizes.Sizes.end(), stored), 1);
  EXPECT_FALSE(shade) << "the start-up's end takes the shade away";
  EXPECT_FALSE(TsxFadeIn::Instance());
  form.close();
}

// A modal window over the started main window lays the shade over it, which follows the
// window's size and goes when the modal window closes.
TEST(frmMain, AModalWindowLaysTheShadeOverTheWindowUntilItCloses)
{
  FirstRun();
  TfrmMain form;
  form.show();
  ASSERT_FALSE(TsxFadeIn::Instance());
  {
    QDialog dialog(&form);
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(TsxFadeIn::Instance());
    const QPointer<TShadeForm> shade = TsxFadeIn::Instance()->Shader();
    ASSERT_TRUE(shade);
    EXPECT_EQ(shade->parentWidget(), &form);
    EXPECT_EQ(shade->geometry(), form.rect());
    EXPECT_TRUE(shade->isHidden()) << "the shade shows only after a long wait";
    shade->show();
    form.resize(form.width() - 40, form.height() - 30);
    EXPECT_EQ(shade->geometry(), form.rect()) << "a shade that shows follows the window";
    dialog.hide();
    EXPECT_FALSE(shade);
    EXPECT_FALSE(TsxFadeIn::Instance());
  }
  form.close();
}

// An empty or damaged data file is set aside with one message, the backups page opens, and
// the file is left as it is (no blank data set saved over it, no backups of patching it).
TEST(frmMain, AnEmptyOrDamagedFileIsSetAsideWithOneMessage)
{
  struct TsxCase
  {
    const char* Name;
    QByteArray Bytes;
  };
  const TsxCase cases[] = {{"empty", QByteArray()}, {"damaged", QByteArray("this is no data file")}};
  for (const TsxCase& c : cases) {
    QDir(DataFolder()).removeRecursively();
    QDir().mkpath(DataFolder());
    const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
    sxTest::WriteFile(path, c.Bytes);
    auto boxes = sxTest::InstallRecordingMessageBox();
    // Every start meets the same file; each says so once, and one copy of it is kept.
    for (int start = 0; start < 2; ++start) {
      boxes->Boxes.clear();
      TfrmMain form;
      try {
        form.show();
      } catch (const std::exception& e) {
        TfrmErrMsg::ShowError(e);
      }
      EXPECT_EQ(form.RequestedPage(), TsxMoneyPage::mpgBackups) << c.Name;
      ASSERT_EQ(boxes->Boxes.size(), 1u) << c.Name;
      EXPECT_TRUE(boxes->Boxes[0].Text.startsWith("Не удалось прочитать файл данных.")) << c.Name;
      EXPECT_TRUE(form.close()) << c.Name;
    }
    EXPECT_EQ(sxTest::ReadFile(path), c.Bytes) << c.Name;
    EXPECT_TRUE(BackupFolders(QStringLiteral("patching")).isEmpty()) << c.Name;
    QStringList setAside;
    QDirIterator it(DataFolder() + QStringLiteral("/Backup"), {QStringLiteral("iCurrentUserData.Corrupt.*.idt")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
      setAside << it.next();
    ASSERT_EQ(setAside.size(), 1) << c.Name;
    EXPECT_EQ(sxTest::ReadFile(setAside[0]), c.Bytes) << c.Name;
  }
}

// The start-up goes on without backups, or with a data folder nothing can be written into:
// the window opens, the data load, and one warning says what is wrong and where.
TEST(frmMain, AStartWithoutBackupsStillLoadsTheDataAndSaysWhy)
{
  FirstRun();
  const QString backup = DataFolder() + QStringLiteral("/Backup");
  QDir(backup).removeRecursively();
  sxTest::WriteFile(backup, "a file where the backups should be");
  auto boxes = sxTest::InstallRecordingMessageBox();
  {
    TfrmMain form;
    form.show();
    EXPECT_FALSE(form.Starting());
    EXPECT_TRUE(form.Pages()->DataLoadOK());
    ASSERT_EQ(boxes->Boxes.size(), 1u);
    EXPECT_EQ(boxes->Boxes[0].Caption, "Предупреждение");
    EXPECT_TRUE(boxes->Boxes[0].Text.contains(QStringLiteral("Резервные копии не создаются.")))
      << qPrintable(boxes->Boxes[0].Text);
    EXPECT_TRUE(boxes->Boxes[0].Text.contains(backup)) << qPrintable(boxes->Boxes[0].Text);
    // One cause, told once: not again for the folder and for the copy it could not take.
    EXPECT_EQ(boxes->Boxes[0].Text.count(QStringLiteral("\r\n\r\n")), 0) << qPrintable(boxes->Boxes[0].Text);
    AddExpense(form.Pages());
    boxes->Boxes.clear();
    boxes->Answers = {IDYES};
    EXPECT_TRUE(form.close());
  }
  QFile::remove(backup);
  TfrmMain again;
  again.show();
  EXPECT_EQ(OperationCount(again.Pages()), 1) << "saved without backups";
  again.close();
}

TEST(frmMain, AStartOverADataFolderThatCannotBeWrittenOpensTheWindowAndSaysWhere)
{
  FirstRun();
  auto boxes = sxTest::InstallRecordingMessageBox();
  TsxDataFolderTakenAway away;
  {
    TfrmMain form;
    form.show();
    EXPECT_FALSE(form.Starting());
    ASSERT_FALSE(boxes->Boxes.empty());
    const QString text = boxes->Boxes.back().Text;
    EXPECT_TRUE(text.contains(QStringLiteral("В папку данных невозможно записать файл"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(DataFolder())) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Журнал программы не записывается."))) << qPrintable(text);
    boxes->Answers = {IDNO, IDOK};
    form.close();
  }
  away.GiveBack();
}

// What the main window sets on its manager: updates are checked every four hours, the
// program updates itself at most once in five days, and asks before restarting.
TEST(frmMain, TheManagerTakesTheWindowsUpdateSettings)
{
  TfrmMain form;
  EXPECT_EQ(form.App()->OneUpdatePerDays(), 5);
  EXPECT_EQ(form.App()->UpdateRetryInterval(), 14400000);
  EXPECT_FALSE(form.App()->ImmediateRestartAfterUpdate());
}

// The program's own update check starts once the quote updater has found the internet, and
// only while the settings keep an update interval: 0 turns it off, and is kept for the next
// start.
TEST(frmMain, TheProgramsUpdateCheckFollowsTheOnlineProbeUnlessTheSettingsTurnItOff)
{
  FirstRun();
  TsxWebDownloader::SetServerAddress(
    QStringLiteral("https://127.0.0.1:%1").arg(sxTest::TsxTestHttpServer::ClosedPort()));
  {
    TfrmMain form;
    form.show();
    const TsxPagesNotifyEvent online = form.Pages()->OnUpdateStarted();
    ASSERT_TRUE(online) << "an update is looked for every four hours";
    std::vector<TsxCustomAppManager::TsxUpdateCheckResult> told;
    form.App()->AwaitUpdateCheckResult(
      [&told](TsxCustomAppManager::TsxUpdateCheckResult AResult, const QString&) { told.push_back(AResult); });
    online(nullptr);
    EXPECT_TRUE(sxMainThread::WaitUntil([&told] { return !told.empty(); }, 20000)) << "the check was made";
    EXPECT_TRUE(form.App()->WaitForAppUpdateComplete());
    form.App()->SetUpdateRetryInterval(0);
    form.close();
    EXPECT_EQ(form.App()->ConfigValue(QStringLiteral("AutoUpdateAppInterval")), QStringLiteral("0"));
  }
  {
    TfrmMain form;
    form.show();
    EXPECT_EQ(form.App()->UpdateRetryInterval(), 0);
    EXPECT_FALSE(form.Pages()->OnUpdateStarted()) << "no check follows the quotes";
    form.close();
  }
  TsxWebDownloader::SetServerAddress(QString());
}

// The edit dialog of an entity at the top (a portfolio group) is the plain category dialog;
// an entity below it gets the dialog of its role.
TEST(frmMain, ATopGroupIsEditedWithTheCategoryDialogAndTheItemsBelowWithTheirRolesDialog)
{
  FirstRun();
  TfrmMain form;
  form.show();
  const auto top = TsxMoneyEntity::EntityOfRow(form.Pages()->Portfolio()->Investments());
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->GetParentEntity(), nullptr);
  const auto topDialog = sxEntityEditDialogs::CreateDialog(top, &form, {});
  ASSERT_NE(topDialog, nullptr);
  EXPECT_EQ(typeid(*topDialog), typeid(TfrmCreateCategory));
  const auto deposits = TsxMoneyEntity::EntityOfRow(form.Pages()->Portfolio()->Investments()->Deposits());
  ASSERT_NE(deposits, nullptr);
  ASSERT_NE(deposits->GetParentEntity(), nullptr);
  EXPECT_NE(
    dynamic_cast<TfrmCreatePortfolioFixedPeriodAccount*>(sxEntityEditDialogs::CreateDialog(deposits, &form, {}).get()),
    nullptr);
  const auto kind = TsxMoneyEntity::EntityOfRow(form.Pages()->MoneyControl()->Expenses()->Kind(0));
  ASSERT_NE(kind, nullptr);
  EXPECT_NE(dynamic_cast<TfrmCreateOverturnCategory*>(sxEntityEditDialogs::CreateDialog(kind, &form, {}).get()),
            nullptr);
  form.close();
}

// The data file with the first "ActivePeriod" it stores made unreadable: the file reads, but a
// load refuses it as damaged. Empty when the file holds none.
QByteArray WithUnreadableActivePeriod(const QByteArray& AFile)
{
  const QByteArray plain = sxCompressedForm::Decode(AFile);
  pugi::xml_document doc;
  if (!doc.load_buffer(plain.constData(), static_cast<size_t>(plain.size())))
    return {};
  const pugi::xpath_node found = doc.select_node("//*[@ActivePeriod]");
  if (!found)
    return {};
  found.node().attribute("ActivePeriod").set_value("12abc");
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  return sxCompressedForm::Encode(QByteArray::fromStdString(out.str()));
}

namespace {
QByteArray WithUnreadableAmount(const QByteArray& AFile, int AYear);
} // namespace

// A backup that does not read is refused before the data file changes; one that reads but does
// not load gives way to the data file that was there. A file that fails to load, here one found
// damaged at a start (an unreadable amount), leaves only the backups page to choose, and no save writes over it; a
// backup that does not load leaves it so, and restoring a good backup gives the pages back.
TEST(frmMain, AFileThatFailsToLoadLocksTheOtherPagesAndIsNeverWrittenOver)
{
  FirstRun();
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QString backupRoot = DataFolder() + QStringLiteral("/Backup/");
  const QString good = QStringLiteral("2024-06-19 09.00.00 - исправная");
  const QString unreadable = QStringLiteral("2024-06-19 10.00.00 - нечитаемая");
  const QString broken = QStringLiteral("2024-06-19 11.00.00 - испорченная");
  const QByteArray goodBytes = sxTest::ReadFile(path);
  sxTest::WriteFile(backupRoot + good + QStringLiteral("/iCurrentUserData.idt"), goodBytes);
  sxTest::WriteFile(backupRoot + unreadable + QStringLiteral("/iCurrentUserData.idt"), "this is no data file");
  const QByteArray damaged = WithUnreadableActivePeriod(goodBytes);
  ASSERT_FALSE(damaged.isEmpty());
  sxTest::WriteFile(backupRoot + broken + QStringLiteral("/iCurrentUserData.idt"), damaged);
  auto boxes = sxTest::InstallRecordingMessageBox();
  struct Told
  {
    bool Reported = false, Failed = false, Succeeded = false;
  };
  const auto told = [&boxes] {
    Told result;
    for (const auto& box : boxes->Boxes) {
      // the load failure, whichever part of the file it was in
      result.Reported = result.Reported || box.Text.contains("Работа программы с данным файлом невозможна.");
      result.Failed = result.Failed || box.Text.startsWith("Не удалось восстановить резервную копию");
      result.Succeeded = result.Succeeded || box.Text.contains("успешно");
    }
    return result;
  };
  const auto mainPage = [](TsxMoneyPages* APages) {
    const int index = APages->IndexOf(QByteArrayLiteral("MoneyControl"));
    return index >= 0 ? index : 0;
  };
  const auto shown = [](TsxMoneyPages* APages) { return APages->GetMoneyPageByIndex(APages->ActivePage()); };

  {
    TfrmMain form;
    form.show();
    TsxMoneyPages* pages = form.Pages();
    auto* dataFile = form.App()->Supports<IsxDataFileService>();
    ASSERT_NE(dataFile, nullptr);
    const int main = mainPage(pages);
    ASSERT_EQ(pages->GetMoneyPageByIndex(main), TsxMoneyPage::mpgMoneyControl);

    // A backup that does not read never replaces the data file.
    boxes->Boxes.clear();
    boxes->Answers = {IDNO, IDOK}; // no backup before; the restore confirmed
    const QByteArray before = sxTest::ReadFile(path);
    EXPECT_FALSE(dataFile->DoRestoreBackup(nullptr, unreadable));
    EXPECT_TRUE(told().Failed);
    EXPECT_FALSE(told().Reported);
    EXPECT_FALSE(told().Succeeded);
    EXPECT_EQ(sxTest::ReadFile(path), before);
    EXPECT_TRUE(pages->DataLoadOK());
    pages->SetActivePage(main);
    EXPECT_EQ(shown(pages), TsxMoneyPage::mpgMoneyControl);

    // A restored file that does not load is no success: the user is told so, never "успешно",
    // and the data file that was there is back, loaded, with the pages free.
    boxes->Boxes.clear();
    boxes->Answers = {IDNO, IDOK};
    EXPECT_FALSE(dataFile->DoRestoreBackup(nullptr, broken));
    EXPECT_TRUE(told().Failed);
    EXPECT_FALSE(told().Reported);
    EXPECT_FALSE(told().Succeeded);
    EXPECT_EQ(sxTest::ReadFile(path), before);
    EXPECT_TRUE(pages->DataLoadOK());
    EXPECT_FALSE(form.App()->TabsLocked());
    pages->SetActivePage(main);
    EXPECT_EQ(shown(pages), TsxMoneyPage::mpgMoneyControl);
    // an operation whose amount the next start finds unreadable
    AddExpense(pages);
    form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    boxes->Answers = {IDNO};
    ASSERT_TRUE(form.close());
  }

  const QByteArray damagedData =
    WithUnreadableAmount(sxTest::ReadFile(path), sxClock::Today().year());
  ASSERT_FALSE(damagedData.isEmpty());
  sxTest::WriteFile(path, damagedData);
  boxes->Boxes.clear();
  TfrmMain form;
  try {
    form.show();
  } catch (const std::exception& e) {
    TfrmErrMsg::ShowError(e);
  }
  TsxMoneyPages* pages = form.Pages();
  auto* dataFile = form.App()->Supports<IsxDataFileService>();
  ASSERT_NE(dataFile, nullptr);
  const int main = mainPage(pages);
  EXPECT_TRUE(told().Reported);
  EXPECT_EQ(shown(pages), TsxMoneyPage::mpgBackups);
  pages->SetActivePage(main);
  EXPECT_EQ(shown(pages), TsxMoneyPage::mpgBackups) << "another page chosen after the failed load";

  // Ctrl+S and the saves of closing leave the file as it is.
  AddExpense(pages);
  try {
    form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  } catch (const EsxException&) {
  }
  form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofConfig, TsxMoneyFile::mofHeader});
  form.App()->DataFileService()->FlushDataCacheOnClose();
  EXPECT_EQ(sxTest::ReadFile(path), damagedData);

  // A backup that does not load gives way to the damaged file again: it stays, and so does the
  // lock.
  boxes->Boxes.clear();
  boxes->Answers = {IDOK};
  EXPECT_FALSE(dataFile->DoRestoreBackup(nullptr, broken));
  EXPECT_TRUE(told().Failed);
  EXPECT_FALSE(told().Succeeded);
  EXPECT_EQ(sxTest::ReadFile(path), damagedData);
  EXPECT_TRUE(form.App()->TabsLocked());
  pages->SetActivePage(main);
  EXPECT_EQ(shown(pages), TsxMoneyPage::mpgBackups);

  boxes->Boxes.clear();
  boxes->Answers = {IDOK};
  EXPECT_TRUE(dataFile->DoRestoreBackup(nullptr, good));
  EXPECT_TRUE(form.Pages()->DataLoadOK());
  pages->SetActivePage(main);
  EXPECT_EQ(shown(pages), TsxMoneyPage::mpgMoneyControl) << "the pages are still locked after a good restore";
  boxes->Answers = {IDNO};
  form.close();
}

// A data file's name taken by a folder: the start says so and keeps the backups page in front
// (the new file that could not be made does not open the settings).
TEST(frmMain, AFolderInPlaceOfTheDataFileKeepsTheBackupsPageInFront)
{
  QDir(DataFolder()).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(DataFolder() + QStringLiteral("/iCurrentUserData.idt")));
  auto boxes = sxTest::InstallRecordingMessageBox();
  {
    TfrmMain form;
    try {
      form.show();
    } catch (const std::exception& e) {
      TfrmErrMsg::ShowError(e);
    }
    EXPECT_EQ(form.RequestedPage(), TsxMoneyPage::mpgBackups);
    EXPECT_EQ(form.Pages()->GetMoneyPageByIndex(form.Pages()->ActivePage()), TsxMoneyPage::mpgBackups);
    form.close();
  }
  QDir(DataFolder()).removeRecursively();
}

namespace {

// An expense (of 100 unless told) in March of AYear: into the operations list for the year
// shown, into the past years otherwise. AID, when given, gets the operation's ID.
void AddExpenseOf(TsxMoneyPages* APages, int AYear, double ASum = 100, QUuid* AID = nullptr)
{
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
  TsxDateRoutines::TryEncodeDate(AYear, 3, 10, info.OperationDate);
  info.Sum = info.AccSum = info.CurrencySum = ASum;
  if (AID)
    *AID = info.OperationID;
  TsxCustomMoneyOperations* grid = AYear == APages->GetPeriodController()->Year()
                                     ? static_cast<TsxCustomMoneyOperations*>(APages->Operations())
                                     : static_cast<TsxCustomMoneyOperations*>(APages->HystOps());
  ASSERT_NE(grid->AddOperation(info), nullptr);
}

// The data file with the amount of AYear's first operation made unreadable.
QByteArray WithUnreadableAmount(const QByteArray& AFile, int AYear)
{
  const QByteArray plain = sxCompressedForm::Decode(AFile);
  pugi::xml_document doc;
  if (!doc.load_buffer(plain.constData(), static_cast<size_t>(plain.size())))
    return {};
  bool damaged = false;
  for (const pugi::xpath_node& period : doc.select_nodes("//OperationsDetails/TemporalData/Period"))
    if (period.node().attribute("Year").as_int() == AYear && !damaged)
      if (pugi::xml_node operation = period.node().child("Category").child("Operation")) {
        operation.attribute("Fact").set_value("12abc");
        damaged = true;
      }
  if (!damaged)
    return {};
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  return sxCompressedForm::Encode(QByteArray::fromStdString(out.str()));
}

// The copies of the damaged file set aside under the backup folder.
QStringList SetAsideCopies()
{
  QStringList found;
  QDirIterator it(DataFolder() + QStringLiteral("/Backup"), {QStringLiteral("iCurrentUserData.Corrupt.*.idt")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    found << it.next();
  return found;
}

// The main window started and given the time to read the past years after its first paint.
void StartAndReadThePastYears(TfrmMain& AForm)
{
  try {
    AForm.show();
  } catch (const std::exception& e) {
    TfrmErrMsg::ShowError(e);
  }
  for (int i = 0; i < 200 && AForm.Pages()->HistoryPending(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
}

} // namespace

// A file with one unreadable operation, in the year shown or in a past year (which is read only
// after the first paint): either way one message headed as a data error, the damaged file set
// aside once and kept byte for byte, the backups page in front and the other pages locked, so nothing can be typed that cannot be saved. The
// keys of new operations do nothing there, and a close asks nothing.
TEST(frmMain, AnUnreadableOperationOfAnyYearLocksThePagesBehindTheBackupsPage)
{
  const int current = sxClock::Today().year();
  const struct
  {
    const char* Name;
    int DamagedYear;
  } cases[] = {{"the year shown", current}, {"a past year", current - 1}};
  for (const auto& c : cases) {
    QDir(DataFolder()).removeRecursively();
    auto boxes = sxTest::InstallRecordingMessageBox();
    {
      TfrmMain form;
      form.show();
      AddExpenseOf(form.Pages(), current);
      AddExpenseOf(form.Pages(), current - 1);
      form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
      ASSERT_TRUE(form.close()) << c.Name;
    }
    const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
    const QByteArray damaged = WithUnreadableAmount(sxTest::ReadFile(path), c.DamagedYear);
    ASSERT_FALSE(damaged.isEmpty()) << c.Name;
    sxTest::WriteFile(path, damaged);

    boxes->Boxes.clear();
    TfrmMain form;
    StartAndReadThePastYears(form);
    ASSERT_FALSE(form.Pages()->HistoryPending()) << c.Name;
    ASSERT_EQ(boxes->Boxes.size(), 1u) << c.Name;
    EXPECT_TRUE(boxes->Boxes[0].Text.startsWith(
      QStringLiteral("Не удалось прочитать данные.\r\n\r\nНе удалось загрузить файл \r\n") + path))
      << c.Name << ": " << boxes->Boxes[0].Text.toStdString();
    EXPECT_TRUE(boxes->Boxes[0].Text.contains(
      QStringLiteral("Файл данных повреждён (раздел \"OperationsDetails\"): год %1").arg(c.DamagedYear)))
      << c.Name << ": " << boxes->Boxes[0].Text.toStdString();
    EXPECT_FALSE(form.Pages()->DataLoadOK()) << c.Name;
    EXPECT_EQ(form.RequestedPage(), TsxMoneyPage::mpgBackups) << c.Name;
    EXPECT_EQ(form.Pages()->ActiveMoneyPage(), TsxMoneyPage::mpgBackups) << c.Name;
    EXPECT_TRUE(form.App()->TabsLocked()) << c.Name;

    // F7, F8 and Shift+F8 start no operation and say nothing.
    int dialogs = 0;
    form.OperationHost()->SetDialogRunner(
      [&](TsxOperationDialogKind, TsxOperationEditData&, TsxChequeRows&, const TsxOperationCaptions&) {
        ++dialogs;
        return false;
      });
    boxes->Boxes.clear();
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)})
      for (const Qt::Key key : {Qt::Key_F7, Qt::Key_F8})
        QTest::sendKeyEvent(QTest::Click, &form, key, QString(), modifiers);
    EXPECT_EQ(dialogs, 0) << c.Name;
    EXPECT_TRUE(boxes->Boxes.empty()) << c.Name << ": "
                                      << (boxes->Boxes.empty() ? "" : boxes->Boxes[0].Text.toStdString());

    EXPECT_TRUE(form.close()) << c.Name;
    EXPECT_TRUE(boxes->Boxes.empty()) << c.Name << ": the close asked or said something";
    EXPECT_EQ(sxTest::ReadFile(path), damaged) << c.Name << ": the damaged file was written";
    const QStringList copies = SetAsideCopies();
    ASSERT_EQ(copies.size(), 1) << c.Name;
    EXPECT_EQ(sxTest::ReadFile(copies[0]), damaged) << c.Name;
  }
}

// An expense added while the past years are still to be read, one of which then turns out
// damaged: the expense can no longer be saved, and the close says so instead of ending without a
// word. Cancel keeps the window; going on closes it with the damaged file as it was. A start
// over the same file, nothing typed, asks nothing.
TEST(frmMain, WorkMadeBeforeAPastYearIsFoundDamagedIsAskedAboutAtTheClose)
{
  const int current = sxClock::Today().year();
  QDir(DataFolder()).removeRecursively();
  auto boxes = sxTest::InstallRecordingMessageBox();
  {
    TfrmMain form;
    form.show();
    AddExpenseOf(form.Pages(), current);
    AddExpenseOf(form.Pages(), current - 1);
    form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    ASSERT_TRUE(form.close());
  }
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QByteArray damaged = WithUnreadableAmount(sxTest::ReadFile(path), current - 1);
  ASSERT_FALSE(damaged.isEmpty());
  sxTest::WriteFile(path, damaged);

  for (const bool typed : {true, false}) {
    boxes->Boxes.clear();
    TfrmMain form;
    try {
      form.show();
    } catch (const std::exception& e) {
      TfrmErrMsg::ShowError(e);
    }
    ASSERT_TRUE(form.Pages()->HistoryPending()) << typed;
    ASSERT_TRUE(form.Pages()->DataLoadOK()) << typed;
    if (typed)
      AddExpenseOf(form.Pages(), current, 250);
    StartAndReadThePastYears(form);
    ASSERT_FALSE(form.Pages()->DataLoadOK()) << typed;
    ASSERT_EQ(boxes->Boxes.size(), 1u) << typed;
    boxes->Boxes.clear();
    if (!typed) {
      EXPECT_TRUE(form.close());
      EXPECT_TRUE(boxes->Boxes.empty()) << "the close of an untouched file asked or said something";
      continue;
    }
    boxes->Answers = {IDCANCEL, IDOK};
    EXPECT_FALSE(form.close()) << "Cancel closed the window";
    ASSERT_EQ(boxes->Boxes.size(), 1u) << "the close dropped the expense without a word";
    EXPECT_TRUE(boxes->Boxes[0].Text.startsWith(
      QStringLiteral("Сохранение данных невозможно, т.к. загрузка не была выполнена корректно.")))
      << boxes->Boxes[0].Text.toStdString();
    EXPECT_TRUE(form.close());
    EXPECT_EQ(boxes->Boxes.size(), 2u);
    EXPECT_EQ(sxTest::ReadFile(path), damaged) << "the damaged file was written";
  }
  EXPECT_EQ(sxTest::ReadFile(path), damaged);
}

// After the work typed before a past year turned out damaged, the year switch and the restart
// after an update ask as the close does (Cancel stays, OK goes on writing nothing over the
// damaged file), and a good backup restored in its place is a file like any other: its close
// asks nothing.
TEST(frmMain, WorkMadeBeforeAPastYearIsFoundDamagedIsAskedAboutBeforeTheYearSwitchAndTheRestart)
{
  const int current = sxClock::Today().year();
  QDir(DataFolder()).removeRecursively();
  auto boxes = sxTest::InstallRecordingMessageBox();
  {
    TfrmMain form;
    form.show();
    AddExpenseOf(form.Pages(), current);
    AddExpenseOf(form.Pages(), current - 1);
    form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    ASSERT_TRUE(form.close());
  }
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QByteArray good = sxTest::ReadFile(path);
  const QString backup = QStringLiteral("2024-06-19 09.00.00 - исправная");
  sxTest::WriteFile(DataFolder() + QStringLiteral("/Backup/") + backup + QStringLiteral("/iCurrentUserData.idt"), good);
  const QByteArray damaged = WithUnreadableAmount(good, current - 1);
  ASSERT_FALSE(damaged.isEmpty());
  const QString cannotSave = QStringLiteral("Сохранение данных невозможно, т.к. загрузка не была выполнена корректно.");
  const auto asked = [&] {
    const bool found = std::any_of(boxes->Boxes.begin(), boxes->Boxes.end(),
                                   [&](const auto& ABox) { return ABox.Text.startsWith(cannotSave); });
    boxes->Boxes.clear();
    return found;
  };

  enum class TsxNext
  {
    YearSwitch,
    Restart,
    Restore
  };
  const struct
  {
    const char* Name;
    TsxNext Next;
  } cases[] = {{"the year switch", TsxNext::YearSwitch},
               {"the restart after an update", TsxNext::Restart},
               {"a good backup restored", TsxNext::Restore}};
  for (const auto& c : cases) {
    sxTest::WriteFile(path, damaged);
    boxes->Boxes.clear();
    boxes->Answers.clear();
    TfrmMain form;
    int restarts = 0;
    form.RestartSteps().SaveConfig = [&form] { form.SaveConfigFiles(); };
    form.RestartSteps().FlushDataCache = [&form] { form.App()->DataFileService()->FlushDataCacheOnClose(); };
    form.RestartSteps().ReleaseSingleInstance = [] {};
    form.RestartSteps().StartProcess = [&restarts](const QString&) { return ++restarts > 0; };
    form.RestartSteps().Exit = [](int) {};
    try {
      form.show();
    } catch (const std::exception& e) {
      TfrmErrMsg::ShowError(e);
    }
    ASSERT_TRUE(form.Pages()->HistoryPending()) << c.Name;
    AddExpenseOf(form.Pages(), current, 250);
    StartAndReadThePastYears(form);
    ASSERT_FALSE(form.Pages()->DataLoadOK()) << c.Name;
    ASSERT_EQ(boxes->Boxes.size(), 1u) << c.Name;
    boxes->Boxes.clear();

    switch (c.Next) {
    case TsxNext::YearSwitch: {
      const int shown = form.YearCombo()->currentIndex();
      ASSERT_GT(shown, 0) << c.Name;
      boxes->Answers = {IDCANCEL};
      EXPECT_EQ(form.SelectYearByIndex(0), shown) << c.Name << ": Cancel switched the year";
      EXPECT_TRUE(asked()) << c.Name << ": the switch dropped the expense without a word";
      boxes->Answers = {IDOK, IDOK};
      EXPECT_EQ(form.SelectYearByIndex(0), 0) << c.Name;
      EXPECT_TRUE(asked()) << c.Name;
      break;
    }
    case TsxNext::Restart:
      boxes->Answers = {IDYES, IDCANCEL};
      form.App()->RestartTimerElapsed();
      QCoreApplication::processEvents();
      EXPECT_TRUE(asked()) << c.Name << ": the restart dropped the expense without a word";
      EXPECT_EQ(restarts, 0) << c.Name << ": Cancel restarted";
      boxes->Answers = {IDYES, IDOK};
      form.App()->RestartTimerElapsed();
      QCoreApplication::processEvents();
      EXPECT_TRUE(asked()) << c.Name;
      EXPECT_EQ(restarts, 1) << c.Name;
      break;
    case TsxNext::Restore:
      boxes->Answers = {IDOK, IDOK};
      EXPECT_TRUE(form.App()->DataFileService()->DoRestoreBackup(nullptr, backup)) << c.Name;
      EXPECT_TRUE(form.Pages()->DataLoadOK()) << c.Name;
      boxes->Boxes.clear();
      break;
    }
    // The damaged file is written over only by the backup the user chose.
    EXPECT_EQ(sxTest::ReadFile(path) == damaged, c.Next != TsxNext::Restore) << c.Name;
    if (c.Next == TsxNext::Restart)
      continue;
    // What was let go (or replaced by the backup) is asked about no more.
    boxes->Answers = {IDCANCEL};
    EXPECT_TRUE(form.close()) << c.Name;
    EXPECT_TRUE(boxes->Boxes.empty()) << c.Name << ": " << boxes->Boxes[0].Text.toStdString();
    EXPECT_EQ(sxTest::ReadFile(path) == damaged, c.Next != TsxNext::Restore) << c.Name;
  }
}

// A year switch whose "Да" finds a past year damaged (the save reads the past years first)
// cannot save: the failure is told, the year shown stays, and the year list stays on it too, so
// that choosing the other year again asks again instead of doing nothing.
TEST(frmMain, AYearSwitchWhoseSaveFailsLeavesTheYearListOnTheYearShown)
{
  const int current = sxClock::Today().year();
  QDir(DataFolder()).removeRecursively();
  auto boxes = sxTest::InstallRecordingMessageBox();
  {
    TfrmMain form;
    form.show();
    AddExpenseOf(form.Pages(), current);
    AddExpenseOf(form.Pages(), current - 1);
    form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    ASSERT_TRUE(form.close());
  }
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QByteArray damaged = WithUnreadableAmount(sxTest::ReadFile(path), current - 1);
  ASSERT_FALSE(damaged.isEmpty());
  sxTest::WriteFile(path, damaged);
  boxes->Boxes.clear();
  TfrmMain form;
  try {
    form.show();
  } catch (const std::exception& e) {
    TfrmErrMsg::ShowError(e);
  }
  ASSERT_TRUE(form.Pages()->HistoryPending());
  AddExpenseOf(form.Pages(), current, 250);
  const int shown = form.YearCombo()->currentIndex();
  const QString caption = form.windowTitle();
  ASSERT_GT(shown, 0);

  boxes->Answers = {IDYES};
  EXPECT_THROW(form.SelectYearByIndex(0), EsxException);
  EXPECT_FALSE(form.Pages()->DataLoadOK());
  EXPECT_EQ(form.YearCombo()->currentIndex(), shown) << "the year list left on the year not switched to";
  EXPECT_EQ(form.windowTitle(), caption);

  boxes->Boxes.clear();
  boxes->Answers = {IDCANCEL};
  EXPECT_EQ(form.SelectYearByIndex(0), shown);
  ASSERT_EQ(boxes->Boxes.size(), 1u) << "choosing the year again did nothing";
  EXPECT_TRUE(boxes->Boxes[0].Text.startsWith(
    QStringLiteral("Сохранение данных невозможно, т.к. загрузка не была выполнена корректно.")))
    << boxes->Boxes[0].Text.toStdString();
  boxes->Answers = {IDOK};
  EXPECT_TRUE(form.close());
  EXPECT_EQ(sxTest::ReadFile(path), damaged);
}

namespace {

const QString cRestartQuestion =
  QStringLiteral("Программа обновлена.\r\nПерезапустить сейчас чтобы обновления вступили в силу?");

// The restart after an update kept in the test: the new executable counted, not started, and
// the process left running.
void CountRestarts(TfrmMain& AForm, int& ARestarts)
{
  AForm.RestartSteps().SaveConfig = [&AForm] { AForm.SaveConfigFiles(); };
  AForm.RestartSteps().FlushDataCache = [&AForm] { AForm.App()->DataFileService()->FlushDataCacheOnClose(); };
  AForm.RestartSteps().ReleaseSingleInstance = [] {};
  AForm.RestartSteps().StartProcess = [&ARestarts](const QString&) { return ++ARestarts > 0; };
  AForm.RestartSteps().Exit = [](int) {};
}

// The manager's restart after a finished update, with its question answered by AAnswers.
void AskToRestart(TfrmMain& AForm, sxTest::TsxRecordingMessageBox& ABoxes, std::initializer_list<int> AAnswers)
{
  ABoxes.Boxes.clear();
  ABoxes.Answers = AAnswers;
  AForm.App()->RestartTimerElapsed();
  QCoreApplication::processEvents();
}

} // namespace

// "Да" before the restart after an update, whose save cannot be written (the data folder gone):
// the user is told as at the close, the program does not restart and the changes stay unsaved;
// once the folder is back, the next restart asks again, saves them and restarts.
TEST(frmMain, ASaveBeforeTheRestartThatFailsIsToldAndNothingRestartsUntilItIsWritten)
{
  QDir(DataFolder()).removeRecursively();
  auto boxes = sxTest::InstallRecordingMessageBox();
  FirstRun();
  {
    TfrmMain form;
    int restarts = 0;
    CountRestarts(form, restarts);
    StartAndReadThePastYears(form);
    QCoreApplication::processEvents();
    AddExpense(form.Pages());
    {
      TsxDataFolderTakenAway away;
      AskToRestart(form, *boxes, {IDYES, IDYES, IDOK, IDOK});
      ASSERT_EQ(boxes->Boxes.size(), 3u);
      EXPECT_EQ(boxes->Boxes[0].Text, cRestartQuestion);
      EXPECT_EQ(boxes->Boxes[1].Text, "Сохранить изменения?");
      EXPECT_TRUE(boxes->Boxes[2].Text.contains(DataFolder())) << qPrintable(boxes->Boxes[2].Text);
      EXPECT_TRUE(boxes->Boxes[2].Text.endsWith("Изменения не сохранены: файл данных остался прежним."))
        << qPrintable(boxes->Boxes[2].Text);
      EXPECT_EQ(restarts, 0) << "restarted over changes that were not written";
      EXPECT_TRUE(form.Pages()->DataChanged());
    }
    AskToRestart(form, *boxes, {IDYES, IDYES});
    ASSERT_EQ(boxes->Boxes.size(), 2u) << qPrintable(boxes->Boxes.back().Text);
    EXPECT_EQ(boxes->Boxes[1].Text, "Сохранить изменения?");
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(form.Pages()->DataChanged());
  }
  TfrmMain again;
  again.show();
  EXPECT_EQ(OperationCount(again.Pages()), 1);
  again.close();
}

// The restart after an update asked for while the past years are still to be read, one of them
// damaged: as at the close, they are read first, the damage is told once and nothing else is
// asked; the program does not restart, and the work typed before stays unsaved, so the close
// still asks about it.
TEST(frmMain, ARestartThatFindsAPastYearDamagedTellsItOnceAndStays)
{
  const int current = sxClock::Today().year();
  QDir(DataFolder()).removeRecursively();
  auto boxes = sxTest::InstallRecordingMessageBox();
  {
    TfrmMain form;
    form.show();
    AddExpenseOf(form.Pages(), current);
    AddExpenseOf(form.Pages(), current - 1);
    form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    ASSERT_TRUE(form.close());
  }
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QByteArray damaged = WithUnreadableAmount(sxTest::ReadFile(path), current - 1);
  ASSERT_FALSE(damaged.isEmpty());
  sxTest::WriteFile(path, damaged);
  TfrmMain form;
  int restarts = 0;
  CountRestarts(form, restarts);
  try {
    form.show();
  } catch (const std::exception& e) {
    TfrmErrMsg::ShowError(e);
  }
  ASSERT_TRUE(form.Pages()->HistoryPending());
  AddExpenseOf(form.Pages(), current, 250);

  AskToRestart(form, *boxes, {IDYES, IDYES, IDOK, IDOK});
  ASSERT_EQ(boxes->Boxes.size(), 2u) << qPrintable(boxes->Boxes.back().Text);
  EXPECT_EQ(boxes->Boxes[0].Text, cRestartQuestion);
  EXPECT_NE(boxes->Boxes[1].Text, "Сохранить изменения?");
  EXPECT_FALSE(form.Pages()->DataLoadOK());
  EXPECT_EQ(restarts, 0);
  EXPECT_TRUE(form.Pages()->ChangesMadeBeforeLoadFailed());

  boxes->Boxes.clear();
  boxes->Answers = {IDCANCEL};
  EXPECT_FALSE(form.close());
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  EXPECT_TRUE(boxes->Boxes[0].Text.startsWith(
    QStringLiteral("Сохранение данных невозможно, т.к. загрузка не была выполнена корректно.")))
    << boxes->Boxes[0].Text.toStdString();
  boxes->Answers = {IDOK};
  EXPECT_TRUE(form.close());
  EXPECT_EQ(sxTest::ReadFile(path), damaged);
}

// After "Да" before the restart could not write the file, whatever the user does next asks
// about the changes again and does what the answer says: nothing was lost, nor written behind
// the user's back, by the failed save.
TEST(frmMain, AfterTheSaveBeforeTheRestartFailedTheNextStepAsksAgainAndDoesWhatItIsTold)
{
  enum class TsxNext
  {
    Close,
    YearSwitch,
    Restart
  };
  const QString cSaveQuestion = QStringLiteral("Сохранить изменения?");
  const struct
  {
    const char* Name;
    TsxNext Next;
    std::initializer_list<int> Answers;
    QStringList Asked;
    int Restarts;
    int OperationsKept;
  } cases[] = {
    {"the close, Да", TsxNext::Close, {IDYES}, {cSaveQuestion}, 0, 1},
    {"the close, Нет", TsxNext::Close, {IDNO}, {cSaveQuestion}, 0, 0},
    {"the year switch, Да", TsxNext::YearSwitch, {IDYES}, {cSaveQuestion}, 0, 1},
    {"the restart, Отмена", TsxNext::Restart, {IDYES, IDCANCEL}, {cRestartQuestion, cSaveQuestion}, 0, 1},
    {"the restart, Нет", TsxNext::Restart, {IDYES, IDNO}, {cRestartQuestion, cSaveQuestion}, 1, 0},
    {"the restart declined", TsxNext::Restart, {IDNO}, {cRestartQuestion}, 0, 1},
  };
  for (const auto& c : cases) {
    QDir(DataFolder()).removeRecursively();
    auto boxes = sxTest::InstallRecordingMessageBox();
    FirstRun();
    {
      TfrmMain form;
      int restarts = 0;
      CountRestarts(form, restarts);
      StartAndReadThePastYears(form);
      QCoreApplication::processEvents();
      AddExpense(form.Pages());
      {
        TsxDataFolderTakenAway away;
        AskToRestart(form, *boxes, {IDYES, IDYES, IDOK, IDOK});
        ASSERT_EQ(boxes->Boxes.size(), 3u) << c.Name;
        ASSERT_EQ(restarts, 0) << c.Name;
      }
      boxes->Boxes.clear();
      boxes->Answers = c.Answers;
      switch (c.Next) {
      case TsxNext::Close:
        EXPECT_TRUE(form.close()) << c.Name;
        break;
      case TsxNext::YearSwitch:
        ASSERT_GT(form.YearCombo()->currentIndex(), 0) << c.Name;
        EXPECT_EQ(form.SelectYearByIndex(0), 0) << c.Name;
        break;
      case TsxNext::Restart:
        AskToRestart(form, *boxes, c.Answers);
        break;
      }
      QStringList asked;
      for (const auto& box : boxes->Boxes)
        asked << box.Text;
      EXPECT_EQ(asked, c.Asked) << c.Name << ": " << asked.join(" | ").toStdString();
      EXPECT_EQ(restarts, c.Restarts) << c.Name;
      if (c.Next != TsxNext::Close && c.Restarts == 0) {
        // Saved by the year switch, or still unsaved: the close asks only about what is unsaved.
        const bool unsaved = c.Next == TsxNext::Restart;
        EXPECT_EQ(form.Pages()->DataChanged(), unsaved) << c.Name;
        boxes->Boxes.clear();
        boxes->Answers = {IDYES};
        EXPECT_TRUE(form.close()) << c.Name;
        EXPECT_EQ(boxes->Boxes.size(), unsaved ? 1u : 0u) << c.Name;
      }
    }
    boxes->Boxes.clear();
    TfrmMain again;
    again.show();
    EXPECT_EQ(OperationCount(again.Pages()), c.OperationsKept) << c.Name;
    again.close();
  }
}

// A Ctrl+S still writing when the restart is asked for, and failing: as at the close, its
// failure is told first, then the question asks about the work it could not write; a "Да" that
// fails again is told too, and the program does not restart over the unsaved work.
TEST(frmMain, ACtrlSThatFailsWhileTheRestartIsAskedForIsToldAndTheProgramStays)
{
  QDir(DataFolder()).removeRecursively();
  auto boxes = sxTest::InstallRecordingMessageBox();
  FirstRun();
  {
    TfrmMain form;
    int restarts = 0;
    CountRestarts(form, restarts);
    StartAndReadThePastYears(form);
    QCoreApplication::processEvents();
    AddExpense(form.Pages());
    struct TsxFailingDisk
    {
      TsxFailingDisk()
      {
        TsxSafeFileSaver::SetFaultFunc([](TsxSafeSaveStep AStep) { return AStep == TsxSafeSaveStep::sssWrite ? EIO : 0; });
      }
      ~TsxFailingDisk() { TsxSafeFileSaver::SetFaultFunc(nullptr); }
    };
    {
      TsxFailingDisk failing;
      form.App()->StartSave(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
      AskToRestart(form, *boxes, {IDYES, IDOK, IDYES, IDOK, IDOK});
    }
    QStringList asked;
    for (const auto& box : boxes->Boxes)
      asked << box.Text;
    ASSERT_EQ(asked.size(), 4) << asked.join(" | ").toStdString();
    EXPECT_EQ(asked[0], cRestartQuestion);
    EXPECT_TRUE(asked[1].contains(DataFolder())) << qPrintable(asked[1]);
    EXPECT_EQ(asked[2], "Сохранить изменения?");
    EXPECT_TRUE(asked[3].contains(DataFolder())) << qPrintable(asked[3]);
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(form.Pages()->DataChanged());
    boxes->Boxes.clear();
    boxes->Answers = {IDYES};
    EXPECT_TRUE(form.close());
    EXPECT_EQ(boxes->Boxes.size(), 1u);
  }
  TfrmMain again;
  again.show();
  EXPECT_EQ(OperationCount(again.Pages()), 1);
  again.close();
}

// A switch to all years while the past years are still to be read: the settings written with the
// answer "Нет" (or, nothing typed, before the switch) read them first. A damaged past year is told
// once, by the report of the failed load, where it was told again by the year's load that
// followed; the switch stops there, as a close does: the year list stays on the year shown, the
// backups page in front, the damaged file as it was. Healthy past years, once in, filled the
// year list again on the year shown, so the switch was lost ("Нет") or the list named a year
// while all years were shown (nothing typed): the switch goes to all years, without a word.
TEST(frmMain, AYearSwitchBeforeThePastYearsAreReadKeepsTheChoiceAndTellsADamagedOneOnce)
{
  const int current = sxClock::Today().year();
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QString question = QStringLiteral("Сохранить изменения?");
  const QString readError = QStringLiteral("Не удалось прочитать данные.");
  const struct
  {
    const char* Name;
    bool Damaged;
    bool Typed; // an expense added before the switch, answered "Нет"
  } cases[] = {{"\"Нет\", a damaged past year", true, true},
               {"nothing typed, a damaged past year", true, false},
               {"\"Нет\", healthy past years", false, true},
               {"nothing typed, healthy past years", false, false}};
  for (const auto& c : cases) {
    QDir(DataFolder()).removeRecursively();
    auto boxes = sxTest::InstallRecordingMessageBox();
    {
      TfrmMain form;
      form.show();
      AddExpenseOf(form.Pages(), current);
      AddExpenseOf(form.Pages(), current - 1);
      form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
      ASSERT_TRUE(form.close()) << c.Name;
    }
    const QByteArray good = sxTest::ReadFile(path);
    const QByteArray stored = c.Damaged ? WithUnreadableAmount(good, current - 1) : good;
    ASSERT_FALSE(stored.isEmpty()) << c.Name;
    sxTest::WriteFile(path, stored);
    boxes->Boxes.clear();
    TfrmMain form;
    try {
      form.show();
    } catch (const std::exception& e) {
      TfrmErrMsg::ShowError(e);
    }
    ASSERT_TRUE(form.Pages()->HistoryPending()) << c.Name;
    if (c.Typed)
      AddExpenseOf(form.Pages(), current, 250);
    const int shown = form.YearCombo()->currentIndex();
    ASSERT_GT(shown, 0) << c.Name;

    boxes->Answers = {IDNO};
    try {
      form.SelectYearByIndex(0);
    } catch (const std::exception& e) {
      TfrmErrMsg::ShowError(e);
    }
    QCoreApplication::processEvents();
    QStringList expected;
    if (c.Typed)
      expected << question;
    if (c.Damaged)
      expected << readError;
    QStringList told;
    for (const auto& box : boxes->Boxes)
      told << (box.Text.startsWith(readError) ? readError : box.Text);
    EXPECT_EQ(told, expected) << c.Name << ": " << told.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(form.Pages()->DataLoadOK(), !c.Damaged) << c.Name;
    EXPECT_EQ(form.YearCombo()->currentIndex(), c.Damaged ? shown : 0) << c.Name;
    EXPECT_EQ(form.App()->Supports<TsxAccountingService>()->GetAllYearsMode(), !c.Damaged) << c.Name;
    EXPECT_TRUE(form.windowTitle().endsWith(form.YearCombo()->currentText())) << c.Name;
    if (c.Damaged) {
      EXPECT_TRUE(boxes->Boxes.back().Text.contains(
        QStringLiteral("Файл данных повреждён (раздел \"OperationsDetails\"): год %1").arg(current - 1)))
        << c.Name << ": " << boxes->Boxes.back().Text.toStdString();
      EXPECT_EQ(form.Pages()->ActiveMoneyPage(), TsxMoneyPage::mpgBackups) << c.Name;
      EXPECT_EQ(sxTest::ReadFile(path), stored) << c.Name << ": the damaged file was written";
    }
    boxes->Boxes.clear();
    // The work typed is still asked about at the close; a damaged file is never written over.
    boxes->Answers = {c.Damaged ? IDOK : IDNO};
    EXPECT_TRUE(form.close()) << c.Name;
    if (c.Damaged) {
      EXPECT_EQ(sxTest::ReadFile(path), stored) << c.Name;
    }
  }
}

// The settings written before a switch between one year and all years are refused (another
// copy of the program took the data folder): nothing is switched, and the year list and the
// caption stay on what is shown, or they named all years over one year's figures (or a year over
// all years) and choosing the item again did nothing. Once the folder is the program's again,
// the same choice switches. Before and after the past years are read, both ways.
TEST(frmMain, ARefusedSettingsWriteBeforeAModeSwitchLeavesTheYearListOnWhatIsShown)
{
  const int current = sxClock::Today().year();
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QString lockFile = sxAppSingleInstance::LockFilePath(DataFolder());
  const struct
  {
    const char* Name;
    bool PastYearsRead;
    bool FromAllYears;
  } cases[] = {{"to all years, past years unread", false, false},
               {"to all years, past years read", true, false},
               {"back from all years", true, true}};
  for (const auto& c : cases) {
    QDir(DataFolder()).removeRecursively();
    auto boxes = sxTest::InstallRecordingMessageBox();
    {
      TfrmMain form;
      form.show();
      AddExpenseOf(form.Pages(), current);
      AddExpenseOf(form.Pages(), current - 1);
      form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
      ASSERT_TRUE(form.close()) << c.Name;
    }
    boxes->Boxes.clear();
    TfrmMain form;
    if (c.PastYearsRead) {
      StartAndReadThePastYears(form);
    } else {
      form.show();
    }
    ASSERT_EQ(form.Pages()->HistoryPending(), !c.PastYearsRead) << c.Name;
    const int yearItem = form.YearCombo()->findText(QString::number(current));
    ASSERT_GT(yearItem, 0) << c.Name;
    if (c.FromAllYears) {
      ASSERT_EQ(form.SelectYearByIndex(0), 0) << c.Name;
    }
    const auto* accounting = form.App()->Supports<TsxAccountingService>();
    ASSERT_EQ(accounting->GetAllYearsMode(), c.FromAllYears) << c.Name;
    const int shown = form.YearCombo()->currentIndex();
    const int wanted = c.FromAllYears ? yearItem : 0;
    const QString caption = form.windowTitle();
    form.App()->FlushDataCache();
    const QByteArray stored = sxTest::ReadFile(path);

    // Another copy of the program holds the data folder now.
    QFile::remove(lockFile);
    sxPlatformFiles::TsxLockAttempt other = sxPlatformFiles::TryLockExclusive(lockFile);
    ASSERT_EQ(other.Verdict, sxPlatformFiles::TsxLockVerdict::lvTaken) << c.Name;
    EXPECT_THROW(form.SelectYearByIndex(wanted), EsxDataModificationError) << c.Name;
    EXPECT_EQ(accounting->GetAllYearsMode(), c.FromAllYears) << c.Name;
    EXPECT_EQ(form.YearCombo()->currentIndex(), shown) << c.Name << ": the year list left on what was not shown";
    EXPECT_EQ(form.windowTitle(), caption) << c.Name;
    sxPlatformFiles::CloseHandle(other.Handle);

    EXPECT_EQ(form.SelectYearByIndex(wanted), wanted) << c.Name;
    EXPECT_EQ(accounting->GetAllYearsMode(), !c.FromAllYears) << c.Name << ": choosing the item again did nothing";
    EXPECT_TRUE(form.windowTitle().endsWith(form.YearCombo()->itemText(wanted))) << c.Name;
    EXPECT_TRUE(form.close()) << c.Name;
    EXPECT_NE(sxTest::ReadFile(path), stored) << c.Name << ": the switch's settings were not written";
  }
}

// A year switch made before the past years are read, nothing typed: what their read found (here
// an operation of last year without its ID, given one) is told once they are in, as it is when
// the past years are read after the first paint. The switch to another year read them in its own
// load, and what waited for them was dropped there: nothing was told.
TEST(frmMain, WhatThePastYearsReadFoundIsToldAfterAYearSwitchMadeBeforeTheyWereRead)
{
  const int current = sxClock::Today().year();
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QString note = QStringLiteral("без собственного идентификатора");
  const struct
  {
    const char* Name;
    int Year; // 0: all years
  } cases[] = {{"to another year", current + 1}, {"to all years", 0}};
  for (const auto& c : cases) {
    QDir(DataFolder()).removeRecursively();
    auto boxes = sxTest::InstallRecordingMessageBox();
    {
      TfrmMain form;
      form.show();
      AddExpenseOf(form.Pages(), current);
      AddExpenseOf(form.Pages(), current - 1);
      form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
      ASSERT_TRUE(form.close()) << c.Name;
    }
    const QByteArray stripped = WithoutOperationID(sxTest::ReadFile(path), current - 1);
    ASSERT_FALSE(stripped.isEmpty()) << c.Name;
    sxTest::WriteFile(path, stripped);
    boxes->Boxes.clear();
    TfrmMain form;
    form.show();
    ASSERT_TRUE(form.Pages()->HistoryPending()) << c.Name;
    const int item = c.Year ? form.YearCombo()->findText(QString::number(c.Year)) : 0;
    ASSERT_GE(item, 0) << c.Name;
    EXPECT_EQ(form.SelectYearByIndex(item), item) << c.Name;
    const auto told = [&] {
      return std::count_if(boxes->Boxes.begin(), boxes->Boxes.end(),
                           [&](const auto& ABox) { return ABox.Text.contains(note); });
    };
    sxMainThread::WaitUntil([&] { return told() > 0; }, 2000);
    sxMainThread::WaitUntil([] { return false; }, 100);
    EXPECT_EQ(told(), 1) << c.Name;
    EXPECT_TRUE(form.Pages()->DataLoadOK()) << c.Name;
    // The year list filled again once they are in stays on the year chosen.
    const QString chosen = c.Year ? QString::number(c.Year) : QStringLiteral("Все года");
    EXPECT_EQ(form.YearCombo()->currentText(), chosen) << c.Name;
    EXPECT_TRUE(form.windowTitle().endsWith(chosen)) << c.Name;
    EXPECT_TRUE(form.close()) << c.Name;
  }
}

namespace {

// The data file with AYear's stored total of its first category made unreadable: the load of
// that year passes over it (the year's operations give it), the load of any other year reads it.
QByteArray WithUnreadableTotal(const QByteArray& AFile, int AYear)
{
  const QByteArray plain = sxCompressedForm::Decode(AFile);
  pugi::xml_document doc;
  if (!doc.load_buffer(plain.constData(), static_cast<size_t>(plain.size())))
    return {};
  for (const pugi::xpath_node& totals : doc.select_nodes("//OperationsSummary/TemporalData/Category/TotalsOfYear"))
    if (totals.node().attribute("Year").as_int() == AYear) {
      totals.node().attribute("FactValue").set_value("12abc");
      std::ostringstream out;
      doc.save(out, "", pugi::format_raw);
      return sxCompressedForm::Encode(QByteArray::fromStdString(out.str()));
    }
  return {};
}

} // namespace

// A switch to another year made before the past years are read, whose own year then does not
// load (a total of the year shown, which only another year's load reads, or an operation of the
// year switched to): the read of the past years the start left for after its first paint goes
// with the start's load, and so does all that waited for it. The failure is told once, as for a
// damaged file, with the backups page in front; the past years are not read afterwards, at the
// close neither, which says nothing more; the file is set aside once and never written.
TEST(frmMain, AYearThatFailsToLoadBeforeThePastYearsAreReadDropsTheirPendingRead)
{
  const int current = sxClock::Today().year();
  const int next = current + 1;
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QString pastYearsRead = QStringLiteral("Load data of other years");
  const struct
  {
    const char* Name;
    bool Total; // else an operation
  } cases[] = {{"a total of the year shown", true}, {"an operation of the year switched to", false}};
  for (const auto& c : cases) {
    QDir(DataFolder()).removeRecursively();
    auto boxes = sxTest::InstallRecordingMessageBox();
    {
      TfrmMain form;
      form.show();
      AddExpenseOf(form.Pages(), current);
      AddExpenseOf(form.Pages(), current - 1);
      AddExpenseOf(form.Pages(), next);
      form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
      ASSERT_TRUE(form.close()) << c.Name;
    }
    const QByteArray good = sxTest::ReadFile(path);
    const QByteArray damaged = c.Total ? WithUnreadableTotal(good, current) : WithUnreadableAmount(good, next);
    ASSERT_FALSE(damaged.isEmpty()) << c.Name;
    sxTest::WriteFile(path, damaged);
    boxes->Boxes.clear();
    TfrmMain form;
    try {
      form.show();
    } catch (const std::exception& e) {
      TfrmErrMsg::ShowError(e);
    }
    ASSERT_TRUE(form.Pages()->DataLoadOK()) << c.Name;
    ASSERT_TRUE(form.Pages()->HistoryPending()) << c.Name;
    ASSERT_TRUE(boxes->Boxes.empty()) << c.Name << ": " << boxes->Boxes[0].Text.toStdString();
    const int item = form.YearCombo()->findText(QString::number(next));
    ASSERT_GT(item, 0) << c.Name;
    const qsizetype readsBefore = Log().count(pastYearsRead);

    try {
      form.SelectYearByIndex(item);
    } catch (const std::exception& e) {
      TfrmErrMsg::ShowError(e);
    }
    EXPECT_FALSE(form.Pages()->DataLoadOK()) << c.Name;
    EXPECT_FALSE(form.Pages()->HistoryPending()) << c.Name << ": the start's read of the past years still waits";
    // Time for whatever was left waiting to come.
    sxMainThread::WaitUntil([] { return false; }, 300);
    ASSERT_EQ(boxes->Boxes.size(), 1u) << c.Name;
    EXPECT_TRUE(boxes->Boxes[0].Text.startsWith(QStringLiteral("Не удалось прочитать данные.")))
      << c.Name << ": " << boxes->Boxes[0].Text.toStdString();
    EXPECT_TRUE(boxes->Boxes[0].Text.contains(QStringLiteral("Файл данных повреждён")))
      << c.Name << ": " << boxes->Boxes[0].Text.toStdString();
    EXPECT_EQ(form.Pages()->ActiveMoneyPage(), TsxMoneyPage::mpgBackups) << c.Name;
    EXPECT_TRUE(form.App()->TabsLocked()) << c.Name;

    boxes->Boxes.clear();
    EXPECT_TRUE(form.close()) << c.Name;
    sxMainThread::WaitUntil([] { return false; }, 100);
    EXPECT_TRUE(boxes->Boxes.empty()) << c.Name << ": " << boxes->Boxes[0].Text.toStdString();
    EXPECT_EQ(Log().count(pastYearsRead), readsBefore) << c.Name << ": the past years were read after the failure";
    EXPECT_EQ(sxTest::ReadFile(path), damaged) << c.Name << ": the damaged file was written";
    const QStringList copies = SetAsideCopies();
    ASSERT_EQ(copies.size(), 1) << c.Name;
    EXPECT_EQ(sxTest::ReadFile(copies[0]), damaged) << c.Name;
  }
}

// What waited for the past years of the start (what their read found is told, among it) waits
// through a year switch that fails before they are read (a total of the year shown, which only
// another year's load reads): the next load that succeeds, of the year left or of a backup
// restored, tells it once, and the failure alone is told before.
TEST(frmMain, WhatThePastYearsReadFoundIsToldOnceAfterAFailedYearSwitchIsLeft)
{
  const int current = sxClock::Today().year();
  const int next = current + 1;
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QString note = QStringLiteral("без собственного идентификатора");
  const QString backup = QStringLiteral("2024-06-19 09.00.00 - без идентификатора");
  const struct
  {
    const char* Name;
    bool Restore; // else back to the year left
  } cases[] = {{"back to the year left", false}, {"a backup restored", true}};
  for (const auto& c : cases) {
    QDir(DataFolder()).removeRecursively();
    auto boxes = sxTest::InstallRecordingMessageBox();
    {
      TfrmMain form;
      form.show();
      AddExpenseOf(form.Pages(), current);
      AddExpenseOf(form.Pages(), current - 1);
      AddExpenseOf(form.Pages(), next);
      form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
      ASSERT_TRUE(form.close()) << c.Name;
    }
    const QByteArray stripped = WithoutOperationID(sxTest::ReadFile(path), current - 1);
    const QByteArray damaged = WithUnreadableTotal(stripped, current);
    ASSERT_FALSE(damaged.isEmpty()) << c.Name;
    sxTest::WriteFile(path, damaged);
    sxTest::WriteFile(DataFolder() + QStringLiteral("/Backup/") + backup + QStringLiteral("/iCurrentUserData.idt"),
                      stripped);
    boxes->Boxes.clear();
    TfrmMain form;
    form.show();
    ASSERT_TRUE(form.Pages()->HistoryPending()) << c.Name;
    const auto told = [&] {
      return std::count_if(boxes->Boxes.begin(), boxes->Boxes.end(),
                           [&](const auto& ABox) { return ABox.Text.contains(note); });
    };
    try {
      form.SelectYearByIndex(form.YearCombo()->findText(QString::number(next)));
    } catch (const std::exception& e) {
      TfrmErrMsg::ShowError(e);
    }
    sxMainThread::WaitUntil([] { return false; }, 200);
    ASSERT_FALSE(form.Pages()->DataLoadOK()) << c.Name;
    ASSERT_EQ(boxes->Boxes.size(), 1u) << c.Name;
    EXPECT_EQ(told(), 0) << c.Name;

    boxes->Boxes.clear();
    if (c.Restore) {
      boxes->Answers = {IDOK, IDOK, IDOK}; // the restore confirmed (no backup of a file that failed)
      EXPECT_TRUE(form.App()->DataFileService()->DoRestoreBackup(nullptr, backup)) << c.Name;
    } else {
      try {
        form.SelectYearByIndex(form.YearCombo()->findText(QString::number(current)));
      } catch (const std::exception& e) {
        TfrmErrMsg::ShowError(e);
      }
    }
    sxMainThread::WaitUntil([&] { return told() > 0; }, 2000);
    sxMainThread::WaitUntil([] { return false; }, 100);
    EXPECT_TRUE(form.Pages()->DataLoadOK()) << c.Name;
    EXPECT_EQ(told(), 1) << c.Name;
    if (!c.Restore) {
      EXPECT_EQ(boxes->Boxes.size(), 1u) << c.Name;
      EXPECT_EQ(form.YearCombo()->currentText(), QString::number(current)) << c.Name;
    }
    boxes->Answers = {IDNO};
    EXPECT_TRUE(form.close()) << c.Name;
    EXPECT_EQ(told(), 1) << c.Name;
  }
}

// Every file under the folder, by its path below the folder, with its bytes.
std::map<QString, QByteArray> FilesUnder(const QString& AFolder)
{
  std::map<QString, QByteArray> files;
  QDirIterator it(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    files[QDir(AFolder).relativeFilePath(file)] = sxTest::ReadFile(file);
  }
  return files;
}

// A backup that reads but whose data the grids refuse (an unreadable amount, of the year shown
// or of a past year) gives way to the data file that was there, whether a copy was made before
// the restore or not: the file keeps its bytes, the pages show its figures again and stay
// unlocked, the user is told only that the restore failed and the data stayed as they were,
// and the backups gain nothing but the copy asked for (no damaged copy set aside).
TEST(frmMain, ABackupThatDoesNotLoadGivesWayToTheDataThatWereThere)
{
  const int current = sxClock::Today().year();
  const struct
  {
    const char* Name;
    int Answer; // to the copy before the restore
    int DamagedYear;
  } cases[] = {{"Нет, the year shown", IDNO, current}, {"Да, a past year", IDYES, current - 1}};
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QString backupRoot = DataFolder() + QStringLiteral("/Backup");
  const QString broken = QStringLiteral("2024-06-19 11.00.00 - испорченная");
  const TsxMoneyFiles all{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(DataFolder()).removeRecursively();
    auto boxes = sxTest::InstallRecordingMessageBox();
    // the backup holds the data of an earlier moment, one amount made unreadable; the data went
    // on after it: an expense of 250
    QUuid later;
    {
      TfrmMain form;
      form.show();
      AddExpenseOf(form.Pages(), current);
      AddExpenseOf(form.Pages(), current - 1);
      form.App()->Save(all);
      const QByteArray damaged = WithUnreadableAmount(sxTest::ReadFile(path), c.DamagedYear);
      ASSERT_FALSE(damaged.isEmpty());
      sxTest::WriteFile(backupRoot + QLatin1Char('/') + broken + QStringLiteral("/iCurrentUserData.idt"), damaged);
      AddExpenseOf(form.Pages(), current, 250, &later);
      form.App()->Save(all);
      ASSERT_TRUE(form.close());
    }
    TfrmMain form;
    StartAndReadThePastYears(form);
    TsxMoneyPages* pages = form.Pages();
    ASSERT_TRUE(pages->DataLoadOK());
    const int main = pages->ActivePage();
    ASSERT_EQ(pages->GetMoneyPageByIndex(main), TsxMoneyPage::mpgMoneyControl);
    const QByteArray before = sxTest::ReadFile(path);
    const std::map<QString, QByteArray> backupsBefore = FilesUnder(backupRoot);

    boxes->Boxes.clear();
    boxes->Answers = {c.Answer, IDOK}; // the copy before the restore; the restore confirmed
    EXPECT_FALSE(form.App()->DataFileService()->DoRestoreBackup(nullptr, broken));
    QStringList texts;
    for (const auto& box : boxes->Boxes)
      texts << box.Text;
    EXPECT_EQ(texts.filter(QStringLiteral("Не удалось восстановить резервную копию\r\n") + broken +
                           QStringLiteral("\r\nДанные остались прежними.")).size(),
              1)
      << texts.join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_EQ(texts.filter(QStringLiteral("Работа программы с данным файлом невозможна.")), QStringList());
    EXPECT_EQ(texts.filter(QStringLiteral("успешно")), QStringList());

    EXPECT_EQ(sxTest::ReadFile(path), before);
    EXPECT_TRUE(pages->DataLoadOK());
    EXPECT_FALSE(form.App()->TabsLocked());
    pages->EnsureHistoryLoaded();
    EXPECT_TRUE(pages->DataLoadOK());
    EXPECT_EQ(pages->Operations()->OperationCount(), 2);
    EXPECT_EQ(pages->HystOps()->OperationCount(), 1);
    const int row = pages->Operations()->GetOperationRow(later);
    ASSERT_GE(row, 0);
    TsxMoneyOperationInfo info;
    pages->Operations()->GetOperations(row, info);
    EXPECT_EQ(info.Sum, 250);
    pages->SetActivePage(main);
    EXPECT_EQ(pages->GetMoneyPageByIndex(pages->ActivePage()), TsxMoneyPage::mpgMoneyControl);

    EXPECT_EQ(SetAsideCopies(), QStringList());
    std::map<QString, QByteArray> gained = FilesUnder(backupRoot);
    for (const auto& [file, bytes] : backupsBefore) {
      EXPECT_EQ(gained[file], bytes) << file.toStdString();
      gained.erase(file);
    }
    ASSERT_EQ(gained.size(), c.Answer == IDYES ? 1u : 0u);
    if (!gained.empty()) {
      EXPECT_TRUE(gained.begin()->first.contains(QStringLiteral(" - Перед восстановлением ") + broken + QLatin1Char('/')))
        << gained.begin()->first.toStdString();
    }
    EXPECT_EQ(QDir(DataFolder()).entryList({QStringLiteral("iCurrentUserData.*")}, QDir::Files | QDir::Hidden),
              QStringList({"iCurrentUserData.idt"}));
    boxes->Answers = {IDNO};
    form.close();
  }
}

// "Создать новый файл" over a file that did not load: after its question the new file takes the
// damaged one's place, which stays set aside (once), the user is told, and the pages come back.
TEST(frmMain, ANewFileTakesThePlaceOfADamagedOneKeptAside)
{
  const int current = sxClock::Today().year();
  QDir(DataFolder()).removeRecursively();
  auto boxes = sxTest::InstallRecordingMessageBox();
  {
    TfrmMain form;
    form.show();
    AddExpenseOf(form.Pages(), current);
    form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
    ASSERT_TRUE(form.close());
  }
  const QString path = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QByteArray damaged = WithUnreadableAmount(sxTest::ReadFile(path), current);
  ASSERT_FALSE(damaged.isEmpty());
  sxTest::WriteFile(path, damaged);

  TfrmMain form;
  StartAndReadThePastYears(form);
  ASSERT_FALSE(form.Pages()->DataLoadOK());
  ASSERT_TRUE(form.App()->TabsLocked());
  boxes->Boxes.clear();
  boxes->Answers = {IDOK};
  QAction* newFile = form.Actions()->Action(QStringLiteral("acNewFile"));
  ASSERT_NE(newFile, nullptr);
  try {
    newFile->trigger();
  } catch (const std::exception& e) {
    TfrmErrMsg::ShowError(e);
  }
  QStringList texts;
  for (const auto& box : boxes->Boxes)
    texts << box.Text;
  EXPECT_EQ(texts,
            (QStringList{QStringLiteral("Уверены что хотите сбросить все введенные данные и начать учет заново?"),
                         QStringLiteral("Новый файл данных создан.")}));
  EXPECT_TRUE(form.Pages()->DataLoadOK());
  EXPECT_FALSE(form.App()->TabsLocked()) << "the other pages stay locked over the new file";
  EXPECT_EQ(OperationCount(form.Pages()), 0);
  EXPECT_NE(sxTest::ReadFile(path), damaged);
  const QStringList copies = SetAsideCopies();
  ASSERT_EQ(copies.size(), 1);
  EXPECT_EQ(sxTest::ReadFile(copies[0]), damaged);
  boxes->Boxes.clear();
  EXPECT_TRUE(form.close());
}


namespace {

// Answers as the recording presenter does, counts the boxes open at once, and runs WhileOpen
// while the first box after it was set is open: what a timer does that fires in the event loop
// of a question.
class TsxBoxesWithATimer : public sxTest::TsxRecordingMessageBox
{
public:
  int Show(const QString& AText, const QString& ACaption, unsigned AFlags) override
  {
    ++FOpen;
    MostOpen = std::max(MostOpen, FOpen);
    const int answer = TsxRecordingMessageBox::Show(AText, ACaption, AFlags);
    if (std::function<void()> run = std::exchange(WhileOpen, nullptr))
      run();
    --FOpen;
    return answer;
  }

  std::function<void()> WhileOpen;
  int MostOpen = 0;

private:
  int FOpen = 0;
};

std::shared_ptr<TsxBoxesWithATimer> InstallBoxesWithATimer()
{
  auto presenter = std::make_shared<TsxBoxesWithATimer>();
  sxMessageBox::SetPresenter(presenter);
  return presenter;
}

QStringList Asked(const sxTest::TsxRecordingMessageBox& ABoxes, size_t AFrom = 0)
{
  QStringList asked;
  for (size_t i = AFrom; i < ABoxes.Boxes.size(); ++i)
    asked << ABoxes.Boxes[i].Text;
  return asked;
}

// The texts one after the other, readable in a failure.
std::string Texts(const QStringList& ATexts)
{
  return ATexts.join(QStringLiteral(" | ")).toStdString();
}

// Long enough for a restart that waits to look again.
void LetARestartThatWaitsAsk()
{
  QTest::qWait(700);
}

// Another item of the year list than the one shown: all years, or from there the current year.
int AnotherYear(TfrmMain& AForm)
{
  return AForm.YearCombo()->currentIndex() == 0
           ? AForm.YearCombo()->findText(QString::number(sxClock::Today().year()))
           : 0;
}

} // namespace

// The restart after an update that comes due while the close, the year switch or the restore
// asks its question: one question shows at a time. The restart waits for the answer and asks
// after the step is done; when the close goes on it is dropped. Each answer does what it said.
TEST(frmMain, ARestartThatComesDueWhileAQuestionIsOpenWaitsForTheAnswer)
{
  enum class TsxFlow
  {
    Close,
    YearSwitch,
    Restore
  };
  const QString cSaveQuestion = QStringLiteral("Сохранить изменения?");
  const struct
  {
    const char* Name;
    TsxFlow Flow;
    std::initializer_list<int> Answers; // the step's, then the restart's
    bool RestartAsked;
    int Restarts;
    int OperationsKept;
  } cases[] = {
    {"the close, Отмена", TsxFlow::Close, {IDCANCEL, IDYES, IDYES}, true, 1, 1},
    {"the close, Нет", TsxFlow::Close, {IDNO}, false, 0, 0},
    {"the close, Да", TsxFlow::Close, {IDYES}, false, 0, 1},
    {"the year switch, Да", TsxFlow::YearSwitch, {IDYES, IDYES}, true, 1, 1},
    {"the year switch, Отмена", TsxFlow::YearSwitch, {IDCANCEL, IDNO}, true, 0, 0},
    {"the restore", TsxFlow::Restore, {IDNO, IDOK, IDOK, IDYES}, true, 1, 1},
  };
  for (const auto& c : cases) {
    QDir(DataFolder()).removeRecursively();
    auto boxes = InstallBoxesWithATimer();
    FirstRun();
    {
      TfrmMain form;
      int restarts = 0;
      CountRestarts(form, restarts);
      StartAndReadThePastYears(form);
      QCoreApplication::processEvents();
      AddExpense(form.Pages());
      QString backup;
      if (c.Flow == TsxFlow::Restore) {
        form.App()->Save(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
        form.App()->BackupDataFile(QStringLiteral("одна операция"));
        ASSERT_EQ(BackupFolders(QStringLiteral("одна операция")).size(), 1) << c.Name;
        backup = BackupFolders(QStringLiteral("одна операция"))[0];
        AddExpense(form.Pages());
      }
      boxes->Boxes.clear();
      boxes->Answers = c.Answers;
      boxes->MostOpen = 0;
      boxes->WhileOpen = [&form] { form.App()->RestartTimerElapsed(); };
      switch (c.Flow) {
      case TsxFlow::Close:
        form.close();
        break;
      case TsxFlow::YearSwitch:
        form.SelectYearByIndex(AnotherYear(form));
        break;
      case TsxFlow::Restore:
        form.App()->Supports<IsxDataFileService>()->DoRestoreBackup(nullptr, backup);
        break;
      }
      const size_t stepAsked = boxes->Boxes.size();
      EXPECT_FALSE(Asked(*boxes).contains(cRestartQuestion)) << c.Name << ": " << Texts(Asked(*boxes));
      EXPECT_EQ(restarts, 0) << c.Name;
      if (c.Flow != TsxFlow::Restore) {
        EXPECT_EQ(Texts(Asked(*boxes)), Texts({cSaveQuestion})) << c.Name;
      }
      LetARestartThatWaitsAsk();
      const QStringList after = Asked(*boxes, stepAsked);
      EXPECT_EQ(after.contains(cRestartQuestion), c.RestartAsked) << c.Name << ": " << Texts(after);
      EXPECT_EQ(boxes->MostOpen, 1) << c.Name << ": " << Texts(Asked(*boxes));
      EXPECT_EQ(restarts, c.Restarts) << c.Name;
      EXPECT_TRUE(boxes->Answers.empty()) << c.Name;
      if (form.isVisible() && c.Restarts == 0) {
        boxes->Answers = {IDNO};
        EXPECT_TRUE(form.close()) << c.Name;
      }
    }
    sxTest::InstallRecordingMessageBox();
    TfrmMain again;
    again.show();
    EXPECT_EQ(OperationCount(again.Pages()), c.OperationsKept) << c.Name;
    again.close();
  }
}

// The restart after an update leaves the file and the backups as the close does with the same
// answer: the settings written once, the data with "Да" only, and the closing backup when
// changes were saved in the session.
TEST(frmMain, TheRestartWritesTheFileAndTheBackupsAsTheCloseDoes)
{
  struct TsxWritten
  {
    qsizetype Config, Header, Data;
    qsizetype ClosingBackups;
    int Kept;
    bool operator==(const TsxWritten&) const = default;
  };
  const struct
  {
    const char* Name;
    bool Changed;
    int Answer;
    TsxWritten Close;
  } cases[] = {
    {"Да", true, IDYES, {1, 1, 1, 1, 1}},
    {"Нет", true, IDNO, {1, 1, 0, 0, 0}},
    {"nothing changed", false, IDYES, {1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto run = [&c](bool ARestart) {
      QDir(DataFolder()).removeRecursively();
      auto boxes = sxTest::InstallRecordingMessageBox();
      FirstRun();
      TsxWritten written{};
      {
        TfrmMain form;
        int restarts = 0;
        form.RestartSteps().ReleaseSingleInstance = [] {};
        form.RestartSteps().StartProcess = [&restarts](const QString&) { return ++restarts > 0; };
        form.RestartSteps().Exit = [](int) {};
        StartAndReadThePastYears(form);
        QCoreApplication::processEvents();
        if (c.Changed)
          AddExpense(form.Pages());
        const qsizetype from = Log().size();
        if (ARestart) {
          AskToRestart(form, *boxes, {IDYES, c.Answer});
          EXPECT_EQ(restarts, 1) << c.Name;
        } else {
          boxes->Answers = {c.Answer};
          EXPECT_TRUE(form.close()) << c.Name;
        }
        const QString log = Log().mid(from);
        written.Config = log.count(QStringLiteral("Save config"));
        written.Header = log.count(QStringLiteral("Write header"));
        written.Data = log.count(QStringLiteral("Save data"));
        written.ClosingBackups = BackupFolders(QStringLiteral("При закрытии")).size();
      }
      TfrmMain again;
      again.show();
      written.Kept = OperationCount(again.Pages());
      again.close();
      return written;
    };
    const TsxWritten closed = run(false);
    const TsxWritten restarted = run(true);
    EXPECT_EQ(closed, c.Close) << c.Name;
    EXPECT_EQ(restarted, closed) << c.Name << ": the restart wrote the settings " << restarted.Config
                                 << " times, the data " << restarted.Data << " times, made "
                                 << restarted.ClosingBackups << " closing backups";
  }
}

// What the user does after answering the year switch's question while a restart came due, and
// declining the restart (or cancelling its save): each next step asks only about what is still
// unsaved, once, and does what it is told; the restart is not asked again behind it.
TEST(frmMain, AfterARestartThatWaitedForTheYearSwitchEachNextStepDoesWhatItSays)
{
  enum class TsxNext
  {
    Close,
    YearSwitch,
    CtrlS
  };
  const QString cSaveQuestion = QStringLiteral("Сохранить изменения?");
  for (const int yearAnswer : {IDYES, IDNO, IDCANCEL})
    for (const TsxNext next : {TsxNext::Close, TsxNext::YearSwitch, TsxNext::CtrlS}) {
      const std::string name = std::to_string(yearAnswer) + "/" + std::to_string(static_cast<int>(next));
      const bool unsaved = yearAnswer == IDCANCEL;
      QDir(DataFolder()).removeRecursively();
      auto boxes = InstallBoxesWithATimer();
      FirstRun();
      {
        TfrmMain form;
        int restarts = 0;
        CountRestarts(form, restarts);
        StartAndReadThePastYears(form);
        QCoreApplication::processEvents();
        AddExpense(form.Pages());
        boxes->Boxes.clear();
        // With the work still unsaved the restart asks about it and is cancelled there; else it
        // is declined.
        boxes->Answers = unsaved ? std::vector<int>{IDCANCEL, IDYES, IDCANCEL} : std::vector<int>{yearAnswer, IDNO};
        boxes->WhileOpen = [&form] { form.App()->RestartTimerElapsed(); };
        form.SelectYearByIndex(AnotherYear(form));
        LetARestartThatWaitsAsk();
        EXPECT_EQ(Texts(Asked(*boxes)), unsaved ? Texts({cSaveQuestion, cRestartQuestion, cSaveQuestion})
                                                : Texts({cSaveQuestion, cRestartQuestion}))
          << name;
        EXPECT_EQ(form.Pages()->DataChanged(), unsaved) << name;

        boxes->Boxes.clear();
        boxes->Answers = {IDYES};
        switch (next) {
        case TsxNext::Close:
          EXPECT_TRUE(form.close()) << name;
          break;
        case TsxNext::YearSwitch:
          form.SelectYearByIndex(AnotherYear(form));
          break;
        case TsxNext::CtrlS:
          QTest::sendKeyEvent(QTest::Click, &form, Qt::Key_S, QString(), Qt::ControlModifier);
          form.App()->FinishSaveInFlight();
          break;
        }
        LetARestartThatWaitsAsk();
        EXPECT_EQ(Texts(Asked(*boxes)), unsaved && next != TsxNext::CtrlS ? Texts({cSaveQuestion}) : std::string())
          << name;
        EXPECT_EQ(boxes->MostOpen, 1) << name;
        EXPECT_EQ(restarts, 0) << name;
        EXPECT_FALSE(form.Pages()->DataChanged()) << name;
        if (form.isVisible()) {
          boxes->Boxes.clear();
          EXPECT_TRUE(form.close()) << name;
          EXPECT_TRUE(boxes->Boxes.empty()) << name;
        }
      }
      sxTest::InstallRecordingMessageBox();
      TfrmMain again;
      again.show();
      EXPECT_EQ(OperationCount(again.Pages()), yearAnswer == IDNO ? 0 : 1) << name;
      again.close();
    }
}

// The restart after an update whose closing copy the backups' disk refuses (full, read-only, a
// rename that fails): the restart goes on all the same, or, when its last step fails, the
// program stays; either way the failure is logged once and nothing of the copy stays behind,
// and the data file holds what "Да" saved. The program that stayed makes the copy at its close;
// the next start opens the file with the work in it.
TEST(frmMain, ARestartWhoseClosingCopyTheDiskRefusesGoesOnOrStaysAndTheCloseMakesTheCopy)
{
  const struct
  {
    const char* Name;
    sxPlatformFiles::TsxFileStep Step;
    int Code;
  } faults[] = {{"the backups' disk full", sxPlatformFiles::TsxFileStep::fsWrite, ENOSPC},
                {"the backups' folder read-only", sxPlatformFiles::TsxFileStep::fsMakeFolder, EROFS},
                {"the copy's rename failing", sxPlatformFiles::TsxFileStep::fsRename, EIO}};
  const QString root = DataFolder() + QStringLiteral("/Backup");
  const QString data = DataFolder() + QStringLiteral("/iCurrentUserData.idt");
  const QString logged = QStringLiteral("Backup on close error: ");
  for (const auto& f : faults)
    for (const bool stays : {false, true}) {
      const std::string name = std::string(f.Name) + (stays ? ", the restart stays" : ", the restart goes on");
      QDir(DataFolder()).removeRecursively();
      auto boxes = sxTest::InstallRecordingMessageBox();
      FirstRun();
      {
        TfrmMain form;
        int restarts = 0;
        CountRestarts(form, restarts);
        if (stays)
          form.RestartSteps().ReleaseSingleInstance = [] { throw EsxException(QStringLiteral("lock held")); };
        StartAndReadThePastYears(form);
        QCoreApplication::processEvents();
        AddExpense(form.Pages());
        const std::map<QString, QByteArray> backupsBefore = FilesUnder(root);
        const QStringList foldersBefore = BackupFolders(QString());
        const qsizetype from = Log().size();
        sxPlatformFiles::SetFileFaultFunc([&](sxPlatformFiles::TsxFileStep AStep, const QString& APath) {
          return AStep == f.Step && APath.startsWith(root) ? f.Code : 0;
        });
        AskToRestart(form, *boxes, {IDYES, IDYES});
        sxPlatformFiles::SetFileFaultFunc(nullptr);
        EXPECT_EQ(restarts, stays ? 0 : 1) << name;
        EXPECT_EQ(Texts(Asked(*boxes)), Texts({cRestartQuestion, QStringLiteral("Сохранить изменения?")})) << name;
        EXPECT_EQ(Log().mid(from).count(logged), 1) << name;
        EXPECT_EQ(FilesUnder(root), backupsBefore) << name << ": what the failed copy left";
        EXPECT_EQ(BackupFolders(QString()), foldersBefore) << name << ": the failed copy's folder stays";
        EXPECT_FALSE(form.Pages()->DataChanged()) << name;
        const QByteArray saved = sxTest::ReadFile(data);
        if (stays) {
          boxes->Boxes.clear();
          EXPECT_TRUE(form.close()) << name;
          EXPECT_TRUE(boxes->Boxes.empty()) << name << ": " << Texts(Asked(*boxes));
          const QStringList closing = BackupFolders(QStringLiteral("При закрытии"));
          ASSERT_EQ(closing.size(), 1) << name << ": the close made no copy after the failed one";
          EXPECT_EQ(sxTest::ReadFile(root + QLatin1Char('/') + closing.first() + QStringLiteral("/iCurrentUserData.idt")),
                    saved)
            << name;
          EXPECT_EQ(Log().mid(from).count(logged), 1) << name;
        }
        EXPECT_EQ(sxTest::ReadFile(data), saved) << name;
      }
      TfrmMain again;
      again.show();
      EXPECT_TRUE(again.Pages()->DataLoadOK()) << name;
      EXPECT_EQ(OperationCount(again.Pages()), 1) << name;
      again.close();
    }
}

// A restart after an update whose last step fails (the single-instance lock cannot be let go)
// leaves the program running after its questions were answered. A restart made later without
// a question (the forced update) writes the settings as one with nothing to ask does, not as
// the earlier answer did.
TEST(frmMain, AfterARestartThatFailedAtItsLastStepALaterRestartWritesTheSettings)
{
  const struct
  {
    const char* Name;
    bool SavedAfter;
    int Kept;
  } cases[] = {
    {"nothing saved after the restart", false, 1},
    {"an operation saved after the restart", true, 2},
  };
  for (const auto& c : cases) {
    QDir(DataFolder()).removeRecursively();
    auto boxes = sxTest::InstallRecordingMessageBox();
    FirstRun();
    {
      TfrmMain form;
      int restarts = 0;
      CountRestarts(form, restarts);
      form.RestartSteps().ReleaseSingleInstance = [] { throw EsxException(QStringLiteral("lock held")); };
      StartAndReadThePastYears(form);
      QCoreApplication::processEvents();
      AddExpense(form.Pages());
      AskToRestart(form, *boxes, {IDYES, IDYES});
      EXPECT_EQ(restarts, 0) << c.Name;
      EXPECT_TRUE(Log().contains(QStringLiteral("Ошибка при перезапуске: lock held"))) << c.Name;
      EXPECT_EQ(BackupFolders(QStringLiteral("При закрытии")).size(), 1) << c.Name;
      if (c.SavedAfter) {
        AddExpense(form.Pages());
        QTest::sendKeyEvent(QTest::Click, &form, Qt::Key_S, QString(), Qt::ControlModifier);
        form.App()->FinishSaveInFlight();
      }
      // The forced update restarts without asking: the settings are written with the file.
      form.RestartSteps().ReleaseSingleInstance = [] {};
      const qsizetype from = Log().size();
      TsxMessageEvent message(1575);
      QCoreApplication::sendEvent(&form, &message);
      EXPECT_EQ(restarts, 1) << c.Name;
      EXPECT_EQ(Log().mid(from).count(QStringLiteral("Save config")), 1) << c.Name;
      boxes->Boxes.clear();
      EXPECT_TRUE(form.close()) << c.Name;
      EXPECT_TRUE(boxes->Boxes.empty()) << c.Name;
    }
    TfrmMain again;
    again.show();
    EXPECT_EQ(OperationCount(again.Pages()), c.Kept) << c.Name;
    again.close();
  }
}

