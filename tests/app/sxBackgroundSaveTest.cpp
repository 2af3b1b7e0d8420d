// The window's Ctrl+S writes the data file on a thread of its own: the handler returns before
// the write ends and the window's events and timers are served meanwhile; the end is applied on
// the window's thread. Whatever the user does next while the write is in flight (or after it
// failed), and a fresh start after it: the file holds one whole state, the one the user was last
// told is saved, a failure is told as a failed save in the handler told it, and the unsaved mark
// is right (the close asks exactly when work is not on disk).

#include "app/sxBackgroundSave.h"
#include "app/sxBackupService.h"
#include "app/sxSaveFixture.h"
#include "app/sxDataFileService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxBackupServiceIntf.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxSafeFileSaver.h"
#include "persistence/sxMoneyOperationsLoader.h"
#include "persistence/sxSimpleXMLFileLoader.h"
#include "persistence/sxXMLValues.h"
#include "platform/sxMessageBox.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <chrono>
#include <condition_variable>
#include <cctype>
#include <deque>
#include <map>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <set>
#include <new>
#include <optional>
#include <random>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The rows of the tables of cases below print, and name their tests, by their Name.
template <typename TRow>
  requires requires(const TRow& ARow) { ARow.Name; }
void PrintTo(const TRow& ARow, std::ostream* AOut)
{
  *AOut << ARow.Name;
}

struct TsxRowName
{
  template <typename TRow>
  std::string operator()(const testing::TestParamInfo<TRow>& AInfo) const
  {
    return std::string(AInfo.param.Name);
  }
};

// A row's name made of parts, kept as long as the program runs: the row keeps a pointer to it.
const char* KeptName(std::string AName)
{
  static std::deque<std::string> names;
  return names.emplace_back(std::move(AName)).c_str();
}

const TsxMoneyFiles cAllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};
const TsxMoneyFiles cSettingsParts{TsxMoneyFile::mofConfig, TsxMoneyFile::mofHeader};

// The writes of the safe saver held at their write step until let go (or 5 s have passed, so
// that a save made in the caller's handler cannot hang the test), the first of them failing with
// a fault when one is set. Notes whether a write ran on the caller's thread.
class TsxHeldWrite
{
public:
  explicit TsxHeldWrite(int AFault = 0) : FFault(AFault), FCaller(std::this_thread::get_id())
  {
    TsxSafeFileSaver::SetFaultFunc([this](TsxSafeSaveStep AStep) {
      const int fault = FFault.exchange(0);
      if (AStep == TsxSafeSaveStep::sssCreateTemp && fault == EROFS)
        return EROFS;
      if (AStep != TsxSafeSaveStep::sssWrite) {
        FFault = fault;
        return 0;
      }
      if (std::this_thread::get_id() == FCaller)
        FOnCaller = true;
      std::unique_lock lock(FLock);
      FHeld = true;
      FChanged.notify_all();
      FChanged.wait_for(lock, std::chrono::seconds(5), [this] { return FLetGo; });
      FHeld = false;
      return fault;
    });
  }
  ~TsxHeldWrite()
  {
    LetGo();
    TsxSafeFileSaver::SetFaultFunc(nullptr);
  }
  TsxHeldWrite(const TsxHeldWrite&) = delete;
  TsxHeldWrite& operator=(const TsxHeldWrite&) = delete;

  // A write waits at its write step now.
  bool Held()
  {
    std::lock_guard lock(FLock);
    return FHeld;
  }
  void LetGo()
  {
    std::lock_guard lock(FLock);
    FLetGo = true;
    FChanged.notify_all();
  }
  // Lets go after a while, from another thread: the caller meanwhile blocks on the write.
  std::thread LetGoSoon()
  {
    return std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      LetGo();
    });
  }
  bool WroteOnCaller() const { return FOnCaller; }

private:
  std::atomic<int> FFault;
  std::thread::id FCaller;
  std::atomic<bool> FOnCaller{false};
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FHeld = false;
  bool FLetGo = false;
};

// The sum of the operations a data file holds; -1 when it does not open.
double StoredSums(const QString& APath)
{
  pugi::xml_document doc;
  if (!LoadStoredDocument(APath, doc))
    return -1;
  double sums = 0;
  for (const pugi::xpath_node& found : doc.select_nodes("//Operation"))
    sums += found.node().attribute("CurrencySum").as_double();
  return sums;
}

class BackgroundSaveTest : public TsxSaveFixture
{
public:
  // A file of one expense of 300.
  void SetUp() override { MakeFile({300}); }

  // The window's close: a save in flight ends first, then the question about unsaved work
  // (answered AYes), then the closing flush. Answers whether the question was asked.
  bool CloseWindow(bool AYes)
  {
    Manager->FinishSaveInFlight();
    const bool asked = Pages->DataChanged();
    if (asked) {
      try {
        Manager->Save(AYes ? cAllParts : cSettingsParts);
      } catch (const std::exception& E) {
        Failures << sxExceptionMessage(E);
      }
    }
    Manager->DataFileService()->FlushDataCacheOnClose();
    Kill();
    return asked;
  }
  // The window's Ctrl+S, its turns served until its write has begun (or, without a thread, is
  // made).
  void CtrlS()
  {
    Manager->StartSave(cAllParts);
    QElapsedTimer clock;
    clock.start();
    while (Manager->DataFileService()->SaveTurnsPending() && clock.elapsed() < 10000)
      QCoreApplication::processEvents();
  }
  // A fresh start: the sum of what the program shows, which must be what the file holds.
  double FreshStart()
  {
    Kill();
    const double stored = StoredSums(Path());
    Start();
    EXPECT_EQ(Shown(), stored) << "a fresh open does not show what the file holds";
    Kill();
    return stored;
  }
  double Shown() const
  {
    double sums = 0;
    TsxMoneyOperations* operations = Pages->Operations();
    for (int r = 0; r < operations->RowCount(); ++r) {
      if (operations->GetRow(r)->HasZeroID())
        continue;
      TsxMoneyOperationInfo info;
      operations->GetOperations(r, info);
      if (!info.OperationID.isNull() && info.OperationType != TsxMoneyOperationType::mtpUnknown)
        sums += info.Sum;
    }
    return sums;
  }
};

} // namespace

TEST_F(BackgroundSaveTest, TheHandlerReturnsBeforeTheWriteEndsAndTheWindowIsServedMeanwhile)
{
  AddExpense(25);
  TsxHeldWrite write;
  CtrlS();
  EXPECT_FALSE(write.WroteOnCaller()) << "the file was written in the handler";
  // The handler has returned while the write waits: the window's timers run, the user types,
  // and the file is still the old one, whole (what a kill now leaves).
  bool ticked = false;
  QTimer::singleShot(1, [&ticked] { ticked = true; });
  QElapsedTimer clock;
  clock.start();
  while ((!ticked || !write.Held()) && clock.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(ticked) << "no timer was served while the file was written";
  ASSERT_TRUE(write.Held());
  EXPECT_TRUE(Manager->DataFileService()->SaveInFlight());
  EXPECT_EQ(StoredSums(Path()), 300);
  AddExpense(5);

  write.LetGo();
  ServeUntilSaved();
  EXPECT_FALSE(Manager->DataFileService()->SaveInFlight()) << "the end never came back";
  EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  // The file holds the state of the Ctrl+S; what was typed meanwhile is still unsaved.
  EXPECT_EQ(StoredSums(Path()), 325);
  EXPECT_TRUE(Pages->DataChanged()) << "the work typed during the write lost its unsaved mark";
  EXPECT_TRUE(CloseWindow(false));
  EXPECT_EQ(FreshStart(), 325);
}

namespace {

// The user's next step while the Ctrl+S writes (the write let go only once the step has begun)
// or after its end was applied.
enum class TsxStep
{
  stCtrlSAgain,
  stTypeThenCtrlS,
  stCloseYes,
  stCloseNo,
  stYearSwitchNo,
  stKill
};

struct TsxStepRow
{
  const char* Name;
  int Fault; // at the write of the Ctrl+S only: 0, ENOSPC (writing) or EROFS (the temporary file)
  bool InFlight;
  TsxStep Step;
};

class BackgroundSaveStepTest : public BackgroundSaveTest, public testing::WithParamInterface<TsxStepRow>
{};

std::vector<TsxStepRow> StepRows()
{
  std::vector<TsxStepRow> rows;
  const struct
  {
    const char* Name;
    int Code;
  } faults[] = {{"Written", 0}, {"ENOSPC", ENOSPC}, {"EROFS", EROFS}};
  const struct
  {
    const char* Name;
    TsxStep Step;
  } steps[] = {{"CtrlSAgain", TsxStep::stCtrlSAgain},   {"TypeThenCtrlS", TsxStep::stTypeThenCtrlS},
               {"CloseYes", TsxStep::stCloseYes},       {"CloseNo", TsxStep::stCloseNo},
               {"YearSwitchNo", TsxStep::stYearSwitchNo}, {"Kill", TsxStep::stKill}};
  for (const auto& fault : faults)
    for (const bool inFlight : {true, false})
      for (const auto& step : steps) {
        // a kill while the write is held cannot be made in this process: the kill-point tests
        // of the safe saver stop it at every step
        if (inFlight && step.Step == TsxStep::stKill)
          continue;
        rows.push_back({KeptName(std::string(fault.Name) + (inFlight ? "_InFlight_" : "_AfterEnd_") + step.Name),
                        fault.Code, inFlight, step.Step});
      }
  return rows;
}

} // namespace

TEST_P(BackgroundSaveStepTest, AfterTheNextStepTheFileHoldsTheStateTheUserWasLastToldOf)
{
  const TsxStepRow& row = GetParam();
  // The failure a Ctrl+S made in its handler showed for this fault.
  QString expectedFailure;
  if (row.Fault) {
    AddExpense(25);
    {
      TsxHeldWrite failing(row.Fault);
      failing.LetGo();
      try {
        Manager->Save(cAllParts);
      } catch (const std::exception& E) {
        expectedFailure = sxExceptionMessage(E);
      }
    }
    ASSERT_FALSE(expectedFailure.isEmpty());
    Kill();
    Start();
  }

  AddExpense(25);
  double told = 300;
  bool asked = false;
  {
    TsxHeldWrite write(row.Fault);
    CtrlS();
    ASSERT_FALSE(write.WroteOnCaller());
    std::thread letGo;
    if (row.InFlight)
      letGo = write.LetGoSoon();
    else {
      write.LetGo();
      ServeUntilSaved();
      ASSERT_FALSE(Manager->DataFileService()->SaveInFlight());
      // the end is applied: a failure keeps the work marked unsaved, a success clears the mark
      EXPECT_EQ(Pages->DataChanged(), row.Fault != 0);
    }
    switch (row.Step) {
    case TsxStep::stCtrlSAgain:
      CtrlS();
      ServeUntilSaved();
      told = 325;
      asked = CloseWindow(true);
      break;
    case TsxStep::stTypeThenCtrlS:
      AddExpense(5);
      CtrlS();
      ServeUntilSaved();
      told = 330;
      asked = CloseWindow(true);
      break;
    case TsxStep::stCloseYes:
      asked = CloseWindow(true);
      told = 325;
      break;
    case TsxStep::stCloseNo:
      asked = CloseWindow(false);
      told = row.Fault ? 300 : 325;
      break;
    case TsxStep::stYearSwitchNo:
      // as the window switches: a save in flight ends, the question, "Нет", the data read again
      Manager->FinishSaveInFlight();
      if (Pages->DataChanged())
        Manager->Save(cSettingsParts);
      Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
      told = row.Fault ? 300 : 325;
      asked = CloseWindow(true);
      break;
    case TsxStep::stKill:
      told = row.Fault ? 300 : 325;
      Kill();
      break;
    }
    if (letGo.joinable())
      letGo.join();
  }
  // A failure is told once, as the handler told it; a success tells nothing.
  if (row.Fault)
    EXPECT_EQ(Failures, QStringList{expectedFailure});
  else
    EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  // The close asks exactly about work not on disk: after a failed Ctrl+S when it is the next
  // step, never after a Ctrl+S that went through, nor once a next step wrote or dropped the work.
  const bool closeNext = row.Step == TsxStep::stCloseYes || row.Step == TsxStep::stCloseNo;
  EXPECT_EQ(asked, closeNext && row.Fault != 0);
  EXPECT_EQ(FreshStart(), told);
  EXPECT_FALSE(QFile::exists(TsxSafeFileSaver::TempFileName(Path())));
}

INSTANTIATE_TEST_SUITE_P(Steps, BackgroundSaveStepTest, testing::ValuesIn(StepRows()), TsxRowName());

// The close "Да" and "Нет" while a failed write is in flight: the close first learns of the
// failure, then asks, and its answer decides.
TEST_F(BackgroundSaveTest, ACloseWhileAFailingWriteIsInFlightAsksAndNeverReportsSuccess)
{
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Да" : "Нет");
    const double before = StoredSums(Path());
    AddExpense(25);
    {
      TsxHeldWrite write(ENOSPC);
      CtrlS();
      std::thread letGo = write.LetGoSoon();
      Manager->FinishSaveInFlight();
      letGo.join();
      EXPECT_EQ(Failures.size(), 1);
      EXPECT_TRUE(Pages->DataChanged()) << "a failed write left the work marked saved";
    }
    EXPECT_TRUE(CloseWindow(yes));
    EXPECT_EQ(FreshStart(), yes ? before + 25 : before);
    Start();
  }
}

// A Ctrl+S whose file was put in place but whose folder the system did not confirm on disk is a
// save done: the work counts as saved, the file holds it, and the user is told of the doubt once,
// as the write ends, not at some later report.
TEST_F(BackgroundSaveTest, AFolderNotConfirmedOnDiskIsASaveDoneAndTheUserIsToldAsItEnds)
{
  QStringList warnings;
  Manager->DataFileService()->SetOnSaveWarning([&warnings](const QString& ANote) { warnings << ANote; });
  std::atomic<bool> failed{false};
  TsxSafeFileSaver::SetFaultFunc([&failed](TsxSafeSaveStep AStep) {
    return AStep == TsxSafeSaveStep::sssFlushFolder && !failed.exchange(true) ? EIO : 0;
  });
  AddExpense(25);
  CtrlS();
  ServeUntilSaved();
  TsxSafeFileSaver::SetFaultFunc(nullptr);
  EXPECT_TRUE(failed) << "the folder's flush was never reached";
  EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings.front().contains(QStringLiteral("iCurrentUserData.idt"))) << warnings.front().toStdString();
  EXPECT_TRUE(TsxSafeFileSaver::TakeUnconfirmedNote().isEmpty()) << "the note is told twice";
  EXPECT_FALSE(Pages->DataChanged());
  EXPECT_EQ(StoredSums(Path()), 325);
  EXPECT_FALSE(CloseWindow(false)) << "the close asks about work that is saved";
  EXPECT_EQ(FreshStart(), 325);
}

namespace {

// The system refuses the save's thread while the guard lives, as at its limit of threads or
// without memory for a thread's stack.
class TsxThreadsRefused
{
public:
  explicit TsxThreadsRefused(int ACode) { TsxBackgroundSave::SetThreadRefusalForTests(ACode); }
  ~TsxThreadsRefused() { TsxBackgroundSave::SetThreadRefusalForTests(0); }
  TsxThreadsRefused(const TsxThreadsRefused&) = delete;
  TsxThreadsRefused& operator=(const TsxThreadsRefused&) = delete;
};

// The first write of the safe saver fails with AFault (none when 0); those after it go through.
void FailFirstWrite(int AFault)
{
  auto failed = std::make_shared<std::atomic<bool>>(AFault == 0);
  TsxSafeFileSaver::SetFaultFunc([failed, AFault](TsxSafeSaveStep AStep) {
    return AStep == TsxSafeSaveStep::sssWrite && !failed->exchange(true) ? AFault : 0;
  });
}

// Whether a message reads in Russian alone, whatever the locale: no Latin letter outside the
// paths of the test's folder it names.
::testing::AssertionResult ReadsInRussian(const QString& AMessage, const QString& AFolder)
{
  QString text = AMessage;
  text.remove(QRegularExpression(QRegularExpression::escape(AFolder) + QStringLiteral("[^\"\\r\\n]*")));
  if (text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
    return ::testing::AssertionFailure() << "not Russian: " << AMessage.toStdString();
  return ::testing::AssertionSuccess();
}

enum class TsxNextStep
{
  nsCtrlSAgain,
  nsTypeThenCtrlS,
  nsCloseYes,
  nsCloseNo,
  nsRestore
};

struct TsxRefusedRow
{
  const char* Name;
  int Refusal; // the code the system refuses the thread with
  int Fault;   // at the write of the refused Ctrl+S: 0 or ENOSPC
  TsxNextStep Next;
};

std::vector<TsxRefusedRow> RefusedRows()
{
  std::vector<TsxRefusedRow> rows;
  const struct
  {
    const char* Name;
    int Code;
  } refusals[] = {{"EAGAIN", EAGAIN}, {"ENOMEM", ENOMEM}}, faults[] = {{"Written", 0}, {"ENOSPC", ENOSPC}};
  const struct
  {
    const char* Name;
    TsxNextStep Step;
  } steps[] = {{"CtrlSAgain", TsxNextStep::nsCtrlSAgain},
               {"TypeThenCtrlS", TsxNextStep::nsTypeThenCtrlS},
               {"CloseYes", TsxNextStep::nsCloseYes},
               {"CloseNo", TsxNextStep::nsCloseNo},
               {"Restore", TsxNextStep::nsRestore}};
  for (const auto& refusal : refusals)
    for (const auto& fault : faults)
      for (const auto& step : steps) {
        rows.push_back(
          {KeptName(std::string(refusal.Name) + "_" + fault.Name + "_" + step.Name), refusal.Code, fault.Code, step.Step});
      }
  return rows;
}

class ThreadRefusedTest : public BackgroundSaveTest, public testing::WithParamInterface<TsxRefusedRow>
{};

const QString cBackupName = QStringLiteral("2024-06-19 10.00.00");

} // namespace

// A Ctrl+S whose thread the system refuses is made in its handler: nothing counts as in flight,
// a failure is told there, in Russian, saying what the file holds, and every next step (the
// threads still refused) finds the file and the close's question as after any save.
TEST_P(ThreadRefusedTest, TheSaveIsMadeWhereItStandsAndEveryNextStepFindsTheFileRight)
{
  const TsxRefusedRow& row = GetParam();
  // a copy of the file as it stands (the expense of 300), for the restore
  const QString root = Manager->Supports<IsxBackupService>()->GetBackupRootFolder();
  const QString backup = sxFileSystemRoutines::ConcatPath(root, cBackupName);
  ASSERT_TRUE(QDir().mkpath(backup));
  ASSERT_TRUE(QFile::copy(Path(), sxFileSystemRoutines::ConcatPath(backup, QStringLiteral("iCurrentUserData.idt"))));

  const TsxThreadsRefused refused(row.Refusal);
  AddExpense(25);
  FailFirstWrite(row.Fault);
  CtrlS();
  EXPECT_FALSE(Manager->DataFileService()->SaveInFlight()) << "a save without a thread counts as in flight";
  EXPECT_EQ(StoredSums(Path()), row.Fault ? 300 : 325) << "the save was not made in its handler";
  EXPECT_EQ(Pages->DataChanged(), row.Fault != 0);
  if (row.Fault) {
    ASSERT_EQ(Failures.size(), 1);
    EXPECT_TRUE(ReadsInRussian(Failures.front(), Folder));
    EXPECT_TRUE(Failures.front().contains(QStringLiteral("файл данных остался прежним"))) << Failures.front().toStdString();
  } else {
    EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  }
  const qsizetype told = Failures.size();

  double stored = 0;
  bool asked = false;
  bool askedExpected = false;
  switch (row.Next) {
  case TsxNextStep::nsCtrlSAgain:
    CtrlS();
    EXPECT_FALSE(Manager->DataFileService()->SaveInFlight());
    stored = 325;
    asked = CloseWindow(false);
    break;
  case TsxNextStep::nsTypeThenCtrlS:
    AddExpense(5);
    CtrlS();
    stored = 330;
    asked = CloseWindow(false);
    break;
  case TsxNextStep::nsCloseYes:
    asked = CloseWindow(true);
    askedExpected = row.Fault != 0;
    stored = 325;
    break;
  case TsxNextStep::nsCloseNo:
    asked = CloseWindow(false);
    askedExpected = row.Fault != 0;
    stored = row.Fault ? 300 : 325;
    break;
  case TsxNextStep::nsRestore:
    // no copy before the restore; the program lets the file go and takes it up again at the
    // restore's stages, as the window does
    Manager->DataFileService()->SetOnConfirmBackupBeforeAction(
      [](TsxDataFileService*, const QString&, int& AAnswer) { AAnswer = IDNO; });
    Manager->SetOnBackupRestoreStarted([](QObject*) { TsxFiles::Clear(); });
    Manager->SetOnBackupRestoreFinished([this](QObject*) {
      Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader});
      Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofConfig});
      Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
    });
    EXPECT_TRUE(Manager->DataFileService()->DoRestoreBackup(nullptr, cBackupName)) << "the restore was refused";
    EXPECT_EQ(Shown(), 300);
    stored = 300;
    asked = CloseWindow(false);
    break;
  }
  EXPECT_EQ(Failures.size(), told) << Failures.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(asked, askedExpected) << "the close's question does not follow the unsaved work";
  EXPECT_EQ(FreshStart(), stored);
  EXPECT_FALSE(QFile::exists(TsxSafeFileSaver::TempFileName(Path())));
}

INSTANTIATE_TEST_SUITE_P(Refusals, ThreadRefusedTest, testing::ValuesIn(RefusedRows()), TsxRowName());

namespace {

// How a save reaches the disk: the window's Ctrl+S on its thread, the same with the thread
// refused (made in its handler), and the close's "Да" (made in the window's handler).
enum class TsxSavePath
{
  spCtrlS,
  spCtrlSWithoutThread,
  spCloseYes
};

// A failure of the safe save: a system error at one of its steps, or an exception of the
// standard library raised on the way (memory, a system call of the library).
struct TsxFailureRow
{
  const char* Name;
  TsxSafeSaveStep Step;
  int Code;
  int Thrown; // 0: Code returned at Step; 1: std::bad_alloc raised there; 2: std::system_error(Code)
};

const TsxFailureRow cFailures[] = {
  {"ENOSPC", TsxSafeSaveStep::sssWrite, ENOSPC, 0},
  {"EDQUOT", TsxSafeSaveStep::sssWrite, EDQUOT, 0},
  {"EIO", TsxSafeSaveStep::sssWrite, EIO, 0},
  {"EFBIG", TsxSafeSaveStep::sssWrite, EFBIG, 0},
  {"EIOAtFlush", TsxSafeSaveStep::sssFlush, EIO, 0},
  {"EROFS", TsxSafeSaveStep::sssCreateTemp, EROFS, 0},
  {"EACCES", TsxSafeSaveStep::sssCreateTemp, EACCES, 0},
  {"EPERM", TsxSafeSaveStep::sssCreateTemp, EPERM, 0},
  {"EMFILE", TsxSafeSaveStep::sssCreateTemp, EMFILE, 0},
  {"ENFILE", TsxSafeSaveStep::sssCreateTemp, ENFILE, 0},
  {"ENAMETOOLONG", TsxSafeSaveStep::sssCreateTemp, ENAMETOOLONG, 0},
  {"ENOENT", TsxSafeSaveStep::sssCreateTemp, ENOENT, 0},
  {"EXDEVAtRename", TsxSafeSaveStep::sssRename, EXDEV, 0},
  {"EBUSYAtRename", TsxSafeSaveStep::sssRename, EBUSY, 0},
  {"BadAlloc", TsxSafeSaveStep::sssCreateTemp, ENOMEM, 1},
  {"SystemErrorEAGAIN", TsxSafeSaveStep::sssCreateTemp, EAGAIN, 2},
  {"SystemErrorEINVAL", TsxSafeSaveStep::sssCreateTemp, EINVAL, 2},
};

struct TsxMessageRow
{
  TsxSavePath Path;
  TsxFailureRow Failure;
  std::string Name;
};

std::vector<TsxMessageRow> MessageRows()
{
  std::vector<TsxMessageRow> rows;
  const struct
  {
    const char* Name;
    TsxSavePath Path;
  } paths[] = {{"CtrlS", TsxSavePath::spCtrlS},
               {"CtrlSWithoutThread", TsxSavePath::spCtrlSWithoutThread},
               {"CloseYes", TsxSavePath::spCloseYes}};
  for (const auto& path : paths)
    for (const TsxFailureRow& failure : cFailures)
      rows.push_back({path.Path, failure, std::string(path.Name) + "_" + failure.Name});
  return rows;
}

class SaveFailureMessageTest : public BackgroundSaveTest, public testing::WithParamInterface<TsxMessageRow>
{
public:
  void SetUp() override
  {
    // The system's own texts in English, as on most machines.
    FLocale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");
    BackgroundSaveTest::SetUp();
  }
  void TearDown() override
  {
    BackgroundSaveTest::TearDown();
    std::setlocale(LC_ALL, FLocale.c_str());
  }

private:
  std::string FLocale;
};

} // namespace

// Whatever the system answers a save with, the user reads in Russian why the file was not
// saved and that it holds what it held, on every path a save takes; the work stays unsaved and
// the file whole.
TEST_P(SaveFailureMessageTest, EveryFailureOfASaveIsToldInRussianWithWhatTheFileHolds)
{
  const TsxMessageRow& row = GetParam();
  const TsxFailureRow failure = row.Failure;
  auto failed = std::make_shared<std::atomic<bool>>(false);
  TsxSafeFileSaver::SetFaultFunc([failed, failure](TsxSafeSaveStep AStep) {
    if (AStep != failure.Step || failed->exchange(true))
      return 0;
    if (failure.Thrown == 1)
      throw std::bad_alloc();
    if (failure.Thrown == 2)
      throw std::system_error(failure.Code, std::generic_category());
    return failure.Code;
  });
  AddExpense(25);
  std::optional<TsxThreadsRefused> refused;
  if (row.Path == TsxSavePath::spCtrlSWithoutThread)
    refused.emplace(EAGAIN);
  if (row.Path == TsxSavePath::spCloseYes) {
    try {
      Manager->Save(cAllParts);
    } catch (const std::exception& E) {
      Failures << sxExceptionMessage(E);
    }
  } else {
    CtrlS();
    ServeUntilSaved();
  }
  TsxSafeFileSaver::SetFaultFunc(nullptr);
  ASSERT_TRUE(*failed) << "the failing step was never reached";
  ASSERT_EQ(Failures.size(), 1);
  const QString& message = Failures.front();
  EXPECT_TRUE(ReadsInRussian(message, Folder));
  EXPECT_TRUE(message.contains(QStringLiteral("файл данных остался прежним"))) << message.toStdString();
  EXPECT_TRUE(Pages->DataChanged()) << "the work lost its unsaved mark";
  EXPECT_EQ(StoredSums(Path()), 300);
  EXPECT_FALSE(QFile::exists(TsxSafeFileSaver::TempFileName(Path())));
}

INSTANTIATE_TEST_SUITE_P(Failures, SaveFailureMessageTest, testing::ValuesIn(MessageRows()), TsxRowName());

// The past years read after the first paint let go of what they read in the data file's
// document, which a Ctrl+S prints on its thread: while the save is in flight their steps wait,
// the window answering, and a read that cannot wait (the user opens a page of past figures)
// lets the save end first. The file holds the Ctrl+S's state and every year.
TEST_F(BackgroundSaveTest, ThePastYearsAreReadOnlyOnceTheSavePrintingTheDocumentEnded)
{
  TsxMoneyOperationInfo past;
  past.OperationID = QUuid::createUuid();
  past.OperationType = TsxMoneyOperationType::mtpExpenses;
  past.CategoryID = Pages->MoneyControl()->Expenses()->Kind(0)->ID();
  past.AccountID = Pages->Portfolio()->AccountCurrents()->Cash()->ID();
  past.CurrencyID = sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID();
  TsxDateRoutines::TryEncodeDate(Pages->GetPeriodController()->Year() - 1, 5, 10, past.OperationDate);
  past.Sum = past.AccSum = past.CurrencySum = 40;
  past.CurrencyRate = past.AccRate = 1;
  ASSERT_NE(Pages->HystOps()->AddOperation(past), nullptr);
  Manager->Save(cAllParts);
  ASSERT_EQ(StoredSums(Path()), 340);
  Kill();

  for (const bool waitForSteps : {true, false}) {
    SCOPED_TRACE(waitForSteps ? "the steps after the first paint" : "a read that cannot wait");
    Open();
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig});
    Pages->show();
    Pages->DeferHistoryLoad();
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
    ASSERT_TRUE(Pages->HistoryPending());
    AddExpense(25);
    const double before = StoredSums(Path());
    {
      TsxHeldWrite write;
      CtrlS();
      std::thread letGo;
      if (waitForSteps) {
        // the first paint and many turns of the event loop while the save is in flight
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 400)
          QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(write.Held());
        EXPECT_TRUE(Pages->HistoryPending()) << "a past year was read while the save printed the document";
        write.LetGo();
      } else {
        letGo = write.LetGoSoon();
        Pages->EnsureHistoryLoaded();
        EXPECT_FALSE(Manager->DataFileService()->SaveInFlight()) << "the past years were read while the save printed";
        letGo.join();
      }
      ServeUntilSaved();
      QElapsedTimer clock;
      clock.start();
      while (Pages->HistoryPending() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      EXPECT_FALSE(Pages->HistoryPending()) << "the past years never came";
    }
    EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(StoredSums(Path()), before + 25);
    EXPECT_TRUE(Pages->DataLoadOK());
    EXPECT_FALSE(CloseWindow(false));
    EXPECT_EQ(StoredSums(Path()), before + 25);
  }
}

namespace {

// What the window's thread may do while a Ctrl+S prints the data file's cached document on its
// thread: save the settings (a year switch, the settings page, the updater's date), read the year
// again, Ctrl+Shift+B, the hourly copy, read the program's settings, type this year's or a past
// year's operation, make a new file, close.
enum class TsxRaceStep
{
  rsCtrlS,
  rsSettingsSave,
  rsPeriodLoad,
  rsBackupKey,
  rsHourlyBackup,
  rsAppConfigRead,
  rsTyping,
  rsPastYearTyping,
  rsNewFile,
  rsClose,
};

// When the step begins: as the save's thread is about to build the document's nodes, once it
// built them and before it prints them, once it printed them, or at once.
enum class TsxRaceStage
{
  rgBuilding,
  rgBuilt,
  rgPrinted,
  rgRacing,
};

struct TsxRaceRow
{
  const char* Name;
  TsxRaceStep Step;
  TsxRaceStage Stage;
};

class RaceStepTest : public BackgroundSaveTest, public testing::WithParamInterface<TsxRaceRow>
{};

// The document's text and the nodes it is made of: a part written again with the same text is
// a change too (its nodes are new).
std::string DocumentText(const pugi::xml_document& ADocument)
{
  std::ostringstream out;
  ADocument.save(out, "", pugi::format_raw);
  struct TsxNodes : pugi::xml_tree_walker
  {
    std::ostringstream* Out;
    bool for_each(pugi::xml_node& ANode) override
    {
      *Out << static_cast<const void*>(ANode.internal_object());
      for (const pugi::xml_attribute& attribute : ANode.attributes())
        *Out << static_cast<const void*>(attribute.internal_object()) << static_cast<const void*>(attribute.value());
      return true;
    }
  } nodes;
  nodes.Out = &out;
  const_cast<pugi::xml_document&>(ADocument).traverse(nodes);
  return out.str();
}

std::vector<TsxRaceRow> RaceRows()
{
  std::vector<TsxRaceRow> rows;
  const struct
  {
    const char* Name;
    TsxRaceStep Step;
  } steps[] = {{"CtrlS", TsxRaceStep::rsCtrlS},
               {"SettingsSave", TsxRaceStep::rsSettingsSave},
               {"PeriodLoad", TsxRaceStep::rsPeriodLoad},
               {"BackupKey", TsxRaceStep::rsBackupKey},
               {"HourlyBackup", TsxRaceStep::rsHourlyBackup},
               {"AppConfigRead", TsxRaceStep::rsAppConfigRead},
               {"Typing", TsxRaceStep::rsTyping},
               {"PastYearTyping", TsxRaceStep::rsPastYearTyping},
               {"NewFile", TsxRaceStep::rsNewFile},
               {"Close", TsxRaceStep::rsClose}};
  const struct
  {
    const char* Name;
    TsxRaceStage Stage;
  } stages[] = {{"Building_", TsxRaceStage::rgBuilding},
                {"Built_", TsxRaceStage::rgBuilt}, {"Parked_", TsxRaceStage::rgPrinted}, {"Racing_", TsxRaceStage::rgRacing}};
  for (const auto& stage : stages)
    for (const auto& step : steps)
      rows.push_back({KeptName(std::string(stage.Name) + step.Name), step.Step, stage.Stage});
  return rows;
}

} // namespace

// Whatever the window does while a Ctrl+S is in flight, the document the save prints stays as it
// was built on the save's thread until the save's end: a step that changes it, or reads it, waits
// for the end first. The save is held as it is about to build the document's nodes (Building),
// once they are built (Built: before the printing) or once they are printed (Parked), the step
// beginning then (Racing: at once, so that a thread checker sees the step beside the building and
// the printing), and let go after a while;
// at the write the printed document is read again, nodes and text, and compared with the
// document as it was built.
TEST_P(RaceStepTest, NoStepChangesTheDocumentTheSavePrintsBeforeItEnds)
{
  const TsxRaceRow& row = GetParam();
  for (int i = 0; i < 200; ++i)
    AddExpense(1 + i);
  Manager->Save(cAllParts);
  AddExpense(25);
  Manager->DataFileService()->SetOnConfirmBackupBeforeAction(
    [](TsxDataFileService*, const QString&, int& AAnswer) { AAnswer = IDNO; });
  std::mutex lock;
  std::condition_variable changed;
  bool held = false, letGo = false, checked = false, built = false;
  std::string before;
  TsxXMLDocument printed;
  std::optional<bool> same;
  const std::thread::id window = std::this_thread::get_id();
  bool building = false, stepEnded = false, stepEndedFirst = false;
  TsxDeferredBuilds::SetBuildHookForTests([&](const pugi::xml_document& ADocument, bool ABuilt) {
    if (std::this_thread::get_id() == window)
      return;
    std::unique_lock guard(lock);
    if (!ABuilt) {
      if (building)
        return;
      building = true;
      if (row.Stage != TsxRaceStage::rgBuilding)
        return;
    } else {
      if (built)
        return;
      built = true;
      stepEndedFirst = stepEnded;
      before = DocumentText(ADocument);
      if (row.Stage != TsxRaceStage::rgBuilt)
        return;
    }
    held = true;
    changed.notify_all();
    changed.wait_for(guard, std::chrono::seconds(5), [&] { return letGo; });
  });
  TsxSafeFileSaver::SetFaultFunc([&](TsxSafeSaveStep AStep) {
    if (AStep != TsxSafeSaveStep::sssWrite || std::this_thread::get_id() == window)
      return 0;
    std::unique_lock guard(lock);
    if (checked)
      return 0;
    checked = true;
    held = true;
    changed.notify_all();
    changed.wait_for(guard, std::chrono::seconds(5), [&] { return letGo; });
    same = printed && built && DocumentText(*printed) == before;
    return 0;
  });
  CtrlS();
  {
    std::unique_lock guard(lock);
    const int index = TsxFiles::IndexOfFile(Path());
    ASSERT_GE(index, 0);
    printed = TsxFiles::GetFiles(index).Data();
    if (row.Stage != TsxRaceStage::rgRacing)
      changed.wait_for(guard, std::chrono::seconds(5), [&] { return held; });
  }
  std::thread letGoLater([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::lock_guard guard(lock);
    letGo = true;
    changed.notify_all();
  });
  switch (row.Step) {
  case TsxRaceStep::rsCtrlS: CtrlS(); break;
  case TsxRaceStep::rsSettingsSave: Manager->Save(cSettingsParts); break;
  case TsxRaceStep::rsPeriodLoad: Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData}); break;
  case TsxRaceStep::rsBackupKey: Manager->BackupDataFile(QStringLiteral("key")); break;
  case TsxRaceStep::rsHourlyBackup:
    if (auto* backup = dynamic_cast<TsxCustomBackupService*>(Manager->Service(TsxAppServiceKind::askBackup)))
      backup->BackupAllFiles();
    break;
  case TsxRaceStep::rsAppConfigRead: Manager->LoadAppConfig(); break;
  case TsxRaceStep::rsTyping: AddExpense(5); break;
  case TsxRaceStep::rsPastYearTyping: {
    TsxMoneyOperationInfo past;
    past.OperationID = QUuid::createUuid();
    past.OperationType = TsxMoneyOperationType::mtpExpenses;
    past.CategoryID = Pages->MoneyControl()->Expenses()->Kind(0)->ID();
    past.AccountID = Pages->Portfolio()->AccountCurrents()->Cash()->ID();
    past.CurrencyID = sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID();
    TsxDateRoutines::TryEncodeDate(Pages->GetPeriodController()->Year() - 1, 5, 10, past.OperationDate);
    past.Sum = past.AccSum = past.CurrencySum = 40;
    past.CurrencyRate = past.AccRate = 1;
    Pages->HystOps()->AddOperation(past);
    break;
  }
  case TsxRaceStep::rsNewFile: Manager->CreateNewFile(); break;
  case TsxRaceStep::rsClose: CloseWindow(true); break;
  }
  {
    const std::lock_guard guard(lock);
    stepEnded = true;
  }
  letGoLater.join();
  if (row.Step != TsxRaceStep::rsClose)
    ServeUntilSaved();
  TsxSafeFileSaver::SetFaultFunc(nullptr);
  TsxDeferredBuilds::SetBuildHookForTests(nullptr);
  // A step that reads or changes the document, begun while the save's thread builds it, ends
  // after the build (the typing and the hourly copy of the file on disk leave it alone).
  const bool touchesDocument = row.Step != TsxRaceStep::rsTyping && row.Step != TsxRaceStep::rsPastYearTyping &&
                               row.Step != TsxRaceStep::rsHourlyBackup;
  if (row.Stage == TsxRaceStage::rgBuilding && touchesDocument) {
    EXPECT_FALSE(stepEndedFirst) << "the step went on while the save's thread was building the document";
  }
  ASSERT_TRUE(same.has_value());
  EXPECT_TRUE(*same) << "the step changed the document the save printed before the save ended";
  EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  EXPECT_GE(StoredSums(Path()), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, RaceStepTest, testing::ValuesIn(RaceRows()), TsxRowName());

namespace {

// What the user does while a Ctrl+S builds the shown year's operations on its thread: type an
// operation, delete one, switch the year (answering "Нет" to saving), close ("Да").
enum class TsxBuildEdit
{
  beTyping,
  beDeleting,
  beYearSwitch,
  beClose,
};

struct TsxBuildEditRow
{
  const char* Name;
  TsxBuildEdit Edit;
  // whether the work is marked unsaved once the save ended, and what a fresh start shows after
  // a close "Да"
  bool Unsaved;
  double Told;
};

class BuildEditTest : public BackgroundSaveTest, public testing::WithParamInterface<TsxBuildEditRow>
{};

const TsxBuildEditRow cBuildEditRows[] = {
  {"Typing", TsxBuildEdit::beTyping, true, 330},
  {"Deleting", TsxBuildEdit::beDeleting, true, 25},
  {"YearSwitch", TsxBuildEdit::beYearSwitch, false, 325},
  {"Close", TsxBuildEdit::beClose, false, 325},
};

} // namespace

// The save writes the operations as they stood at the Ctrl+S, whatever the user does while its
// thread builds them: an edit made meanwhile is not in the file, stays marked unsaved and goes
// in with the next save; a step that reads the data again waits for the save's end.
TEST_P(BuildEditTest, AnEditWhileTheSaveBuildsTheYearIsNotInItAndStaysUnsaved)
{
  const TsxBuildEditRow& row = GetParam();
  AddExpense(25);
  std::mutex lock;
  std::condition_variable changed;
  bool held = false, letGo = false, unbuilt = false;
  const std::thread::id window = std::this_thread::get_id();
  TsxDeferredBuilds::SetBuildHookForTests([&](const pugi::xml_document& ADocument, bool ABuilt) {
    if (ABuilt || std::this_thread::get_id() == window)
      return;
    std::unique_lock guard(lock);
    if (held)
      return;
    unbuilt = TsxDeferredBuilds::Unbuilt(ADocument);
    held = true;
    changed.notify_all();
    changed.wait_for(guard, std::chrono::seconds(5), [&] { return letGo; });
  });
  CtrlS();
  {
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(5), [&] { return held; }));
  }
  EXPECT_TRUE(unbuilt) << "the year's operations were not left to the save's thread";
  std::thread letGoLater([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::lock_guard guard(lock);
    letGo = true;
    changed.notify_all();
  });
  switch (row.Edit) {
  case TsxBuildEdit::beTyping: AddExpense(5); break;
  case TsxBuildEdit::beDeleting: {
    TsxMoneyOperations* operations = Pages->Operations();
    for (int r = 0; r < operations->RowCount(); ++r) {
      TsxMoneyOperationInfo info;
      operations->GetOperations(r, info);
      if (!operations->GetRow(r)->HasZeroID() && info.Sum == 300) {
        EXPECT_TRUE(operations->DeleteOperationRequest(r));
        break;
      }
    }
    break;
  }
  case TsxBuildEdit::beYearSwitch:
    // as the window switches: a save in flight ends, the question, "Нет", the data read again
    Manager->FinishSaveInFlight();
    if (Pages->DataChanged())
      Manager->Save(cSettingsParts);
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
    break;
  case TsxBuildEdit::beClose: break;
  }
  if (row.Edit == TsxBuildEdit::beClose) {
    EXPECT_FALSE(CloseWindow(true));
  } else {
    ServeUntilSaved();
    EXPECT_EQ(StoredSums(Path()), 325) << "the file does not hold the operations as they stood at the Ctrl+S";
    EXPECT_EQ(Pages->DataChanged(), row.Unsaved);
    CloseWindow(true);
  }
  letGoLater.join();
  TsxDeferredBuilds::SetBuildHookForTests(nullptr);
  EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(FreshStart(), row.Told);
}

INSTANTIATE_TEST_SUITE_P(Edits, BuildEditTest, testing::ValuesIn(cBuildEditRows), TsxRowName());

// An operation of the year shown with a value the next start would refuse, found as the save's
// thread checks what it built: the Ctrl+S is told failed once, in Russian, naming the value, the
// file keeps what it held and the work stays marked unsaved.
TEST_F(BackgroundSaveTest, AValueTheNextStartWouldRefuseStopsTheCtrlSAndIsToldOnce)
{
  const QByteArray before = sxTest::ReadFile(Path());
  AddExpense(1e20);
  CtrlS();
  ServeUntilSaved();
  ASSERT_EQ(Failures.size(), 1) << Failures.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(Failures[0].startsWith(QStringLiteral("Файл данных не сохранён: при следующем запуске программа не смогла бы его открыть.")))
    << Failures[0].toStdString();
  EXPECT_TRUE(Failures[0].endsWith(QStringLiteral("Изменения не сохранены: файл данных остался прежним.")))
    << Failures[0].toStdString();
  EXPECT_EQ(sxTest::ReadFile(Path()), before) << "the file changed";
  EXPECT_TRUE(Pages->DataChanged());
  EXPECT_TRUE(CloseWindow(false));
  EXPECT_EQ(FreshStart(), 300);
}

namespace {

// The operations' section of a data file as printed text; empty when the file does not open.
std::string StoredOperations(const QString& APath)
{
  pugi::xml_document doc;
  if (!LoadStoredDocument(APath, doc))
    return {};
  std::ostringstream text;
  for (const pugi::xpath_node& found : doc.select_nodes("//OperationsDetails"))
    found.node().print(text);
  return text.str();
}

using TsxStoredFields = std::map<QString, std::map<std::string, std::string>>;

// Every field a save writes of every operation of the grid, as the grid's record of it gives it;
// without ADerived, not the sums a read works out again from the rest (and so ignores).
TsxStoredFields RecordedFields(TsxCustomMoneyOperations* AOperations, bool ADerived = true)
{
  using Col = TsxMoneyOperationsColumn;
  const auto number = [](double AValue) { return QString::number(AValue, 'g', 17).toStdString(); };
  const auto made = [&](TsxMoneyOperationRow* ARow, Col AColumn) {
    TsxCustomNode* node = AOperations->MadeOperationNode(ARow, AColumn);
    return number(node ? node->Value() : 0);
  };
  TsxStoredFields result;
  for (int r = 1; r < AOperations->RowCount(); ++r) {
    TsxMoneyOperationRow* row = AOperations->GetOperationRows(r);
    if (!row || row->IsHeader() || row->HasZeroID() || row->Day() == 99)
      continue;
    TsxMoneyOperationInfo info;
    AOperations->GetOperations(r, info);
    std::map<std::string, std::string>& fields = result[info.OperationID.toString()];
    fields["Comment"] = info.Comment.toStdString();
    fields["IsPlan"] = info.IsPlan ? "true" : "";
    fields["Fact"] = number(info.Sum);
    fields["AccSum"] = number(info.AccSum);
    fields["TransferSum"] = number(info.TransferSum);
    fields["TagList"] = (row->HasTags() ? info.TagList : row->StoredTagIDs().trimmed()).toStdString();
    fields["Category"] = info.CategoryID.toString().toStdString();
    fields["AccountID"] = info.AccountID.toString().toStdString();
    fields["PortfolioCategoryID"] =
      info.PortfolioCategoryID.isNull() ? "" : info.PortfolioCategoryID.toString().toStdString();
    fields["CurrencyID"] = info.CurrencyID.toString().toStdString();
    fields["ChequeID"] = info.ChequeID.isNull() ? "" : info.ChequeID.toString().toStdString();
    fields["ExternalIDInfo"] = info.ExternalIDInfo.toStdString();
    fields["OperationType"] = std::to_string(static_cast<int>(info.OperationType));
    fields["UnitQuantity"] = number(info.UnitQuantity);
    // The file keeps no price or rate below zero, and a commission or charge only above it.
    fields["UnitPrice"] = number(std::max(info.UnitPrice, 0.0));
    fields["CurrencySum"] = number(info.CurrencySum);
    fields["CurrencyRate"] = number(std::max(info.CurrencyRate, 0.0));
    fields["AccRate"] = number(info.AccRate);
    fields["TransferRate"] = number(info.TransferRate);
    fields["InvestResult"] = number(info.InvestResult);
    const bool commiss = info.CommissCalcType != TsxCommissCalcType::cmtNone &&
                         (info.CommissCurrencySum > 0 || info.CommissPercent > 0);
    fields["CommissCalcType"] = std::to_string(commiss ? static_cast<int>(info.CommissCalcType) : 0);
    fields["CommissSum"] = number(commiss ? std::max(info.CommissCurrencySum, 0.0) : 0.0);
    fields["CommissPercent"] = number(commiss ? std::max(info.CommissPercent, 0.0) : 0.0);
    fields["ChargeSum"] = number(std::max(info.ChargeCurrencySum, 0.0));
    fields["InternalIndex"] = std::to_string(info.InternalIndex);
    if (ADerived) {
      fields["AccCommissSums"] = made(row, Col::AccCommissSums);
      fields["AccChargeSums"] = made(row, Col::AccChargeSums);
      fields["TransferCommissSum"] = made(row, Col::TransferCommissSums);
    }
  }
  return result;
}

// The operations of the file's section (StoredOperations) against the fields the grid's record
// gives: a field the file leaves out reads as nothing, 0 or cmtNone.
void ExpectStoredAsRecorded(const std::string& AStored, const TsxStoredFields& AExpected)
{
  const std::set<std::string> texts{"Comment", "IsPlan", "TagList", "ExternalIDInfo"};
  const std::set<std::string> guids{"Category", "AccountID", "CurrencyID", "ChequeID", "PortfolioCategoryID"};
  const auto number = [](double AValue) { return QString::number(AValue, 'g', 17).toStdString(); };
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(AStored.c_str()));
  std::size_t found = 0;
  for (const pugi::xpath_node& node : doc.select_nodes("//Operation")) {
    const pugi::xml_node operation = node.node();
    const auto fields = AExpected.find(sxXMLValues::TextToGUID(operation.attribute("OperationID").value()).toString());
    ASSERT_NE(fields, AExpected.end()) << "an operation the grid does not hold";
    ++found;
    for (const auto& [name, value] : fields->second) {
      // The category is the element the operation stands in.
      const pugi::xml_attribute attribute =
        name == "Category" ? operation.parent().attribute("ID") : operation.attribute(name.c_str());
      std::string stored = attribute.value();
      if (guids.count(name) && attribute) {
        stored = sxXMLValues::TextToGUID(attribute.value()).toString().toStdString();
      } else if (!texts.count(name) && !guids.count(name)) {
        double read = 0;
        EXPECT_TRUE(!attribute || sxXMLValues::TryTextToFloat(attribute.value(), read)) << name << ": " << stored;
        stored = number(read);
      }
      EXPECT_EQ(stored, value) << name << " of the operation " << fields->first.toStdString();
    }
  }
  EXPECT_EQ(found, AExpected.size());
}

// How many nodes each operation row has made.
std::vector<int> MadeNodes(TsxCustomMoneyOperations* AOperations)
{
  std::vector<int> result;
  for (int r = 0; r < AOperations->RowCount(); ++r)
    result.push_back(AOperations->GetRow(r)->NodesCount());
  return result;
}


} // namespace

// Ctrl+S copies the operations' values on the window's thread straight from the grid's cells; the
// file must hold what the grid's record of each operation says, every field, and what the save
// on the window's thread writes, byte for byte.
TEST_F(BackgroundSaveTest, ACtrlSWritesEveryFieldOfEveryOperationAsTheGridHoldsItAndAsTheWholeSaveDoes)
{
  using Col = TsxMoneyOperationsColumn;
  TsxMoneyOperations* operations = Pages->Operations();
  TsxCustomRow* expense = Pages->MoneyControl()->Expenses()->Kind(0);
  TsxCustomRow* income = Pages->MoneyControl()->Incomes()->OtherIncomes();
  if (income->ID().isNull())
    income->SetID(QUuid::createUuid());
  TsxCustomRow* cash = Pages->Portfolio()->AccountCurrents()->Cash();
  const QUuid rub = sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID();
  const QUuid usd = sxConstants::GlobalCurrencyList().GetCurrency("USD")->ID();
  const QUuid cheque = QUuid::createUuid();
  const auto record = [&](TsxCustomRow* ACategory, TsxMoneyOperationType AType, bool APlan, int AMonth) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = AType;
    info.CategoryID = ACategory->ID();
    info.AccountID = cash->ID();
    info.CurrencyID = rub;
    info.IsPlan = APlan;
    TsxDateRoutines::TryEncodeDate(Pages->GetPeriodController()->Year(), AMonth, 7, info.OperationDate);
    info.Sum = info.AccSum = info.CurrencySum = 100.25 * AMonth;
    info.CurrencyRate = info.AccRate = 1;
    return info;
  };
  std::vector<TsxMoneyOperationInfo> records;
  records.push_back(record(expense, TsxMoneyOperationType::mtpExpenses, false, 1));
  records.back().Comment = QStringLiteral("Обед; \"кафе\" & <чай>");
  records.back().TagList = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1();
  records.push_back(record(expense, TsxMoneyOperationType::mtpExpenses, true, 2));
  records.back().ExternalIDInfo = QStringLiteral("bank:42");
  records.back().TagList = QByteArrayLiteral("просто текст");
  records.push_back(record(income, TsxMoneyOperationType::mtpIncomes, false, 3));
  records.back().CurrencyID = usd;
  records.back().CurrencySum = 10;
  records.back().CurrencyRate = 90.5;
  records.back().AccRate = 90.5;
  records.back().CommissCalcType = TsxCommissCalcType::cmtAdditional;
  records.back().CommissCurrencySum = 1.5;
  records.back().CommissPercent = 2.25;
  records.back().ChargeCurrencySum = 0.75;
  records.push_back(record(income, TsxMoneyOperationType::mtpIncomes, true, 4));
  records.back().CommissCalcType = TsxCommissCalcType::cmtIncluded;
  records.back().CommissPercent = 1;
  records.back().TransferSum = 55.5;
  records.back().TransferRate = 1.125;
  records.push_back(record(expense, TsxMoneyOperationType::mtpExpenses, false, 5));
  records.back().ChequeID = cheque;
  records.back().InternalIndex = 3;
  records.back().UnitQuantity = 4;
  records.back().UnitPrice = 12.5;
  records.back().InvestResult = -7.75;
  records.push_back(record(expense, TsxMoneyOperationType::mtpUnknown, false, 6));
  for (const TsxMoneyOperationInfo& info : records)
    ASSERT_NE(operations->AddOperation(info), nullptr);
  // The columns a save writes that the record does not carry, in some rows.
  double made = 0.5;
  for (int r = 1; r < operations->RowCount(); ++r)
    if (TsxMoneyOperationRow* row = operations->GetOperationRows(r); row && !row->HasZeroID() && row->Month() % 2)
      for (const Col column : {Col::AccCommissSums, Col::AccChargeSums, Col::TransferCommissSums})
        operations->OperationNode(row, column)->SetValue(made += 1.25);

  // What the grid holds, operation by operation, as the file must give it back.
  const TsxStoredFields expected = RecordedFields(operations);
  ASSERT_EQ(expected.size(), records.size() + 1);

  CtrlS();
  ServeUntilSaved();
  ASSERT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  const std::string ctrlS = StoredOperations(Path());
  ExpectStoredAsRecorded(ctrlS, expected);

  // The whole save on the window's thread of the same state writes the same text.
  Manager->Save(cAllParts);
  EXPECT_EQ(StoredOperations(Path()), ctrlS);
}


// Operations of every shape, with cells that work their values out in every way a cell can
// (a value handler of the node or of its column, a formula, a span covering it, a text in a
// number's column, a number in the comment's), edited and deleted after they were added and
// read back from the file: a Ctrl+S writes each as the grid's record gives it, the whole save
// writes the same, and neither makes a cell of a row that has not made it.
TEST_F(BackgroundSaveTest, ASeededMixOfOperationsAndOfCellsIsWrittenAsTheGridsRecordGivesIt)
{
  using Col = TsxMoneyOperationsColumn;
  using NCT = TsxNodeValueCalcType;
  std::mt19937 random(20261215);
  const auto pick = [&random](int ACount) { return std::uniform_int_distribution<int>(0, ACount - 1)(random); };
  const auto amount = [&](bool AZero) { return AZero && pick(3) == 0 ? 0.0 : (pick(2000000) - 500000) / 100.0; };

  TsxCustomRow* expenses[] = {Pages->MoneyControl()->Expenses()->Kind(0), Pages->MoneyControl()->Expenses()->Kind(1)};
  TsxCustomRow* income = Pages->MoneyControl()->Incomes()->OtherIncomes();
  for (TsxCustomRow* category : {expenses[0], expenses[1], income})
    if (category->ID().isNull())
      category->SetID(QUuid::createUuid());
  TsxCustomRow* cash = Pages->Portfolio()->AccountCurrents()->Cash();
  const QUuid currencies[] = {sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID(),
                              sxConstants::GlobalCurrencyList().GetCurrency("USD")->ID()};
  const QString comments[] = {QString(), QStringLiteral("Обед"), QStringLiteral("a < b & \"c\" > 'd'"),
                              QStringLiteral("две\nстроки\r\nи\tтаб"), QStringLiteral("  пробелы  "),
                              QStringLiteral("12,50"), QStringLiteral("]]> <!-- &amp;")};
  // Tags the repository knows, alone and beside one it does not.
  const auto tagID = [](TsxCustomRow* ATag) { return ATag->ID().toString(QUuid::WithBraces).toUpper().toLatin1(); };
  TsxCustomRow* sea = Pages->Tags()->AddTag(QStringLiteral("море"), QString(), QUuid());
  TsxCustomRow* hills = Pages->Tags()->AddTag(QStringLiteral("горы"), QString(), QUuid());
  ASSERT_TRUE(sea && hills);
  const QByteArray tags[] = {tagID(sea), tagID(sea) + ";" + tagID(hills),
                             tagID(hills) + ";" + QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1(),
                             QByteArray(), QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1(),
                             QUuid::createUuid().toString(QUuid::WithBraces).toLatin1() + ";" +
                               QUuid::createUuid().toString(QUuid::WithBraces).toLatin1(),
                             QByteArrayLiteral("просто текст"), QByteArrayLiteral(" {не guid} ")};
  const TsxMoneyOperationType types[] = {TsxMoneyOperationType::mtpExpenses, TsxMoneyOperationType::mtpIncomes,
                                         TsxMoneyOperationType::mtpUnknown, TsxMoneyOperationType::mtpPortfolioIncPos,
                                         TsxMoneyOperationType::mtpPortfolioDecPos};
  const int year = Pages->GetPeriodController()->Year();
  const auto operation = [&](int AYear) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = types[pick(5)];
    info.CategoryID = info.OperationType == TsxMoneyOperationType::mtpIncomes ? income->ID() : expenses[pick(2)]->ID();
    info.AccountID = cash->ID();
    const bool moves = info.OperationType == TsxMoneyOperationType::mtpPortfolioIncPos ||
                       info.OperationType == TsxMoneyOperationType::mtpPortfolioDecPos;
    if (moves || pick(4) == 0)
      info.PortfolioCategoryID = cash->ID();
    info.CurrencyID = currencies[pick(2)];
    info.IsPlan = pick(3) == 0;
    TsxDateRoutines::TryEncodeDate(AYear, 1 + pick(12), 1 + pick(28), info.OperationDate);
    info.Sum = amount(false);
    info.AccSum = amount(true);
    info.CurrencySum = amount(true);
    info.CurrencyRate = pick(2) ? 1.0 : 0.0125 * (1 + pick(9000));
    info.AccRate = pick(2) ? 1.0 : 0.0125 * (1 + pick(9000));
    info.TransferSum = amount(true);
    info.TransferRate = amount(true);
    info.UnitQuantity = amount(true);
    info.UnitPrice = amount(true);
    info.InvestResult = amount(true);
    info.CommissCalcType = static_cast<TsxCommissCalcType>(pick(3));
    info.CommissCurrencySum = amount(true);
    info.CommissPercent = amount(true);
    info.ChargeCurrencySum = amount(true);
    info.InternalIndex = pick(3) == 0 ? pick(50) : 0;
    if (pick(4) == 0)
      info.ChequeID = QUuid::createUuid();
    if (pick(4) == 0)
      info.ExternalIDInfo = QStringLiteral("bank:%1 <&>").arg(pick(100000));
    info.Comment = comments[pick(7)];
    info.TagList = tags[pick(8)];
    return info;
  };

  TsxMoneyOperations* operations = Pages->Operations();
  std::vector<QUuid> added;
  for (int i = 0; i < 150; ++i) {
    const TsxMoneyOperationInfo info = operation(year);
    ASSERT_NE(operations->AddOperation(info), nullptr);
    added.push_back(info.OperationID);
  }
  // Past years' operations are the history's.
  for (int i = 0; i < 40; ++i)
    ASSERT_NE(Pages->HystOps()->AddOperation(operation(year - 1 - pick(3))), nullptr);
  // Some edited after they were added, as the operation's dialog writes them; some deleted.
  const auto rowOf = [&](const QUuid& AID) {
    for (int r = 1; r < operations->RowCount(); ++r)
      if (TsxMoneyOperationRow* row = operations->GetOperationRows(r); row && !row->HasZeroID() && row->OperationID() == AID)
        return r;
    return -1;
  };
  for (int i = 0; i < 20; ++i) {
    const int r = rowOf(added[pick(static_cast<int>(added.size()))]);
    if (r < 0)
      continue;
    TsxMoneyOperationInfo info = operation(year);
    TsxMoneyOperationInfo old;
    operations->GetOperations(r, old);
    info.OperationID = old.OperationID;
    info.CategoryID = old.CategoryID;
    operations->SetOperations(r, info);
  }
  for (int i = 0; i < 10; ++i) {
    if (const int r = rowOf(added[pick(static_cast<int>(added.size()))]); r >= 0) {
      EXPECT_TRUE(operations->DeleteOperationRequest(r));
    }
  }
  for (int i = 0; i < 10; ++i)
    ASSERT_NE(operations->AddOperation(operation(year)), nullptr);

  // Cells that work their values out, each in its own way.
  const Col numbers[] = {Col::FactSumms,      Col::PlanSumms,      Col::AccFactSumms,       Col::AccPlanSumms,
                         Col::TransferFactSums, Col::TransferPlanSums, Col::Quantities,     Col::Prices,
                         Col::CurrencySums,   Col::CurrencyRates,  Col::InvestResults,      Col::AccRates,
                         Col::TransferRates,  Col::CommissCurrencySums, Col::ChargeCurrencySums,
                         Col::AccCommissSums, Col::AccChargeSums,  Col::TransferCommissSums};
  TsxCustomMoneyOperations* const grids[] = {operations, Pages->HystOps()};
  for (TsxCustomMoneyOperations* grid : grids) {
    grid->GetCol(grid->OperationNodeIndex(Col::Prices))
      ->SetOnGetNodeValue([](TsxCustomNode*, double& AValue) { AValue = AValue * 3 - 1; });
    for (int r = 1; r < grid->RowCount(); ++r) {
      TsxMoneyOperationRow* row = grid->GetOperationRows(r);
      if (!row || row->HasZeroID() || pick(2))
        continue;
      TsxCustomNode* node = grid->OperationNode(row, numbers[pick(18)]);
      switch (pick(8)) {
      case 0: node->SetOnGetValue([](TsxCustomNode*, double& AValue) { AValue = AValue * 2 + 1; }); break;
      case 1: node->SetCalcType(NCT::ndcNoSubValues); break;
      case 2: node->SetCalcType(NCT::ndcCustomSummary); break;
      case 3:
        node->SetValueType(TsxNodeValueType::ndvText);
        node->SetText(QStringLiteral("12,5"));
        break;
      case 4: grid->OperationNode(row, Col::Comments)->SetValue(7.25); break;
      case 5: node->SetColSpan(2); break;
      case 6: grid->OperationNode(row, Col::Comments)->SetColSpan(1); break;
      case 7:
        grid->OperationNode(row, Col::Comments)
          ->SetOnGetText([](TsxCustomNode*, QString& AText) { AText += QStringLiteral(" (пометка)"); });
        break;
      }
    }
  }

  int tagged = 0;
  for (int r = 1; r < operations->RowCount(); ++r)
    if (TsxMoneyOperationRow* row = operations->GetOperationRows(r); row && row->HasTags())
      ++tagged;
  ASSERT_GT(tagged, 0) << "no operation has a tag the repository knows";

  // "Все года" last: the operations grid holds every year of the range.
  for (const int pass : {0, 1, 2}) {
    const bool loaded = pass > 0;
    SCOPED_TRACE(pass == 0 ? "as added" : pass == 1 ? "read back from the file" : "all years");
    if (pass == 2) {
      TsxPeriodController* periods = Pages->GetPeriodController();
      periods->SetPeriodWidth(TsxDateRoutines::FirstDateOfAYear(year - 3), TsxDateRoutines::LastDateOfAYear(year));
      periods->SetCurrentPeriodValue(-1);
      ASSERT_TRUE(periods->AllYearsMode());
      Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
      operations = Pages->Operations();
      int past = 0;
      for (int r = 1; r < operations->RowCount(); ++r)
        if (TsxMoneyOperationRow* row = operations->GetOperationRows(r); row && !row->HasZeroID() && row->Year() < year)
          ++past;
      ASSERT_GT(past, 0) << "the grid of all years holds no past year's operation";
    }
    // The history read back has not worked out again the sums a read ignores (they follow from
    // the rest), while its file keeps them as the first save wrote them.
    TsxStoredFields expected = RecordedFields(operations);
    expected.merge(RecordedFields(Pages->HystOps(), !loaded));
    ASSERT_GT(expected.size(), 150u);
    const std::vector<int> made = MadeNodes(operations);
    const std::vector<int> madePast = MadeNodes(Pages->HystOps());
    // The Ctrl+S copies the year in many slices, a turn each.
    TsxMoneyAppManager::SetSaveSliceRowsForTests(7);
    CtrlS();
    ServeUntilSaved();
    ASSERT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
    const std::string ctrlS = StoredOperations(Path());
    ExpectStoredAsRecorded(ctrlS, expected);
    Manager->Save(cAllParts);
    EXPECT_EQ(StoredOperations(Path()), ctrlS);
    EXPECT_EQ(MadeNodes(operations), made) << "a save made cells";
    EXPECT_EQ(MadeNodes(Pages->HystOps()), madePast) << "a save made cells of the past years";
    TsxStoredFields after = RecordedFields(operations);
    after.merge(RecordedFields(Pages->HystOps(), !loaded));
    EXPECT_EQ(after, expected) << "a save changed what the grids hold";
    if (pass == 0) {
      Kill();
      Start();
      operations = Pages->Operations();
    }
  }
}

// --- the Ctrl+S copies the year shown in slices, a turn of the event loop each ---------------

namespace {

// One pass over what is waiting: one posted turn of the save, not the turns it posts.
void ServeOneTurn()
{
  QCoreApplication::processEvents();
}

// Turns served until the Ctrl+S's copy has copied ARows rows of the year (it collects them
// first, in turns of their own).
void ServeUntilCopied(TsxCustomMoneyOperations* AOperations, std::size_t ARows)
{
  const auto* loader = dynamic_cast<const TsxMoneyOperationsLoader*>(AOperations->GridLoader());
  ASSERT_NE(loader, nullptr);
  for (int t = 0; t < 1000 && loader->SlicedRowsCopied() < ARows; ++t)
    ServeOneTurn();
  ASSERT_EQ(loader->SlicedRowsCopied(), ARows) << "the copy did not come to its rows";
}

// The row of the operation of the shown year with the sum; -1 when none.
int RowOfSum(TsxCustomMoneyOperations* AOperations, double ASum)
{
  for (int r = 1; r < AOperations->RowCount(); ++r) {
    TsxMoneyOperationRow* row = AOperations->GetOperationRows(r);
    if (!row || row->HasZeroID())
      continue;
    TsxMoneyOperationInfo info;
    AOperations->GetOperations(r, info);
    if (info.Sum == ASum)
      return r;
  }
  return -1;
}

enum class TsxSliceEdit
{
  seAdd,
  seChangeCopied,
  seDeleteCopied,
  seChangeCategoryOfCopied,
};

struct TsxSliceEditRow
{
  const char* Name;
  TsxSliceEdit Edit;
  // what the file holds after the save
  double Stored;
};

const TsxSliceEditRow cSliceEditRows[] = {
  {"AnOperationAdded", TsxSliceEdit::seAdd, 455},
  {"ACopiedOperationChanged", TsxSliceEdit::seChangeCopied, 460},
  {"ACopiedOperationDeleted", TsxSliceEdit::seDeleteCopied, 440},
  {"ACopiedOperationMovedToAnotherCategory", TsxSliceEdit::seChangeCategoryOfCopied, 450},
};

class SliceEditTest : public BackgroundSaveTest, public testing::WithParamInterface<TsxSliceEditRow>
{};

} // namespace

TEST_P(SliceEditTest, AnEditBetweenTheSlicesIsInTheFileAndTheFileHoldsOneState)
{
  for (const double sum : {10.0, 20.0, 40.0, 80.0})
    AddExpense(sum);
  TsxMoneyAppManager::SetSaveSliceRowsForTests(1);
  TsxHeldWrite write;
  Manager->StartSave(cAllParts);
  ServeUntilCopied(Pages->Operations(), 2);
  ASSERT_TRUE(Manager->DataFileService()->SaveInFlight());
  ASSERT_FALSE(write.Held()) << "the slices were over before the edit";
  TsxMoneyOperations* operations = Pages->Operations();
  switch (GetParam().Edit) {
  case TsxSliceEdit::seAdd: AddExpense(5); break;
  case TsxSliceEdit::seChangeCopied:
  case TsxSliceEdit::seChangeCategoryOfCopied: {
    // the first row of the year is copied by the first slice
    const int r = RowOfSum(operations, 300);
    ASSERT_GE(r, 0);
    TsxMoneyOperationInfo info;
    operations->GetOperations(r, info);
    if (GetParam().Edit == TsxSliceEdit::seChangeCopied) {
      info.Sum = info.AccSum = info.CurrencySum = 310;
    } else {
      TsxCustomRow* other = Pages->MoneyControl()->Expenses()->Kind(1);
      if (other->ID().isNull())
        other->SetID(QUuid::createUuid());
      info.CategoryID = other->ID();
    }
    operations->SetOperations(r, info);
    break;
  }
  case TsxSliceEdit::seDeleteCopied: {
    const int r = RowOfSum(operations, 10);
    ASSERT_GE(r, 0);
    ASSERT_TRUE(operations->DeleteOperationRequest(r));
    break;
  }
  }
  const double shown = Shown();
  write.LetGo();
  ServeUntilSaved();
  EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(StoredSums(Path()), GetParam().Stored);
  EXPECT_EQ(shown, GetParam().Stored);
  // The file holds what the grid held as its write began, the edit too: nothing is left unsaved,
  // and a save on the spot now writes the very same operations.
  EXPECT_FALSE(Pages->DataChanged());
  const std::string ctrlS = StoredOperations(Path());
  Manager->Save(cAllParts);
  EXPECT_EQ(StoredOperations(Path()), ctrlS);
  EXPECT_FALSE(CloseWindow(false));
  EXPECT_EQ(FreshStart(), GetParam().Stored);
}

INSTANTIATE_TEST_SUITE_P(Edits, SliceEditTest, testing::ValuesIn(cSliceEditRows), TsxRowName());

namespace {

enum class TsxCollectEdit
{
  ceAdd,
  // an operation of a month before the others: ahead of every row looked at already
  ceAddEarlier,
  // the operation of the first grid rows, looked at already while collecting
  ceDeleteFirst,
  // the operation of the last grid row, not looked at yet while collecting: the grid shrinks
  ceDeleteLast,
  ceDeleteAll,
  ceFirstToAnotherCategory,
  ceLastToAnotherYear,
  // the close's gate: the rest of the turns made at once
  ceGate,
};

struct TsxCollectEditRow
{
  std::string Name;
  TsxCollectEdit Edit;
  // made once every row is collected, before the first is copied (amid the collection if not)
  bool Collected;
};

std::vector<TsxCollectEditRow> CollectEditRows()
{
  const std::pair<const char*, TsxCollectEdit> edits[] = {
    {"AnOperationAdded", TsxCollectEdit::ceAdd},
    {"AnOperationOfAnEarlierMonthAdded", TsxCollectEdit::ceAddEarlier},
    {"TheFirstOperationDeleted", TsxCollectEdit::ceDeleteFirst},
    {"TheLastOperationDeleted", TsxCollectEdit::ceDeleteLast},
    {"EveryOperationDeleted", TsxCollectEdit::ceDeleteAll},
    {"TheFirstOperationMovedToAnotherCategory", TsxCollectEdit::ceFirstToAnotherCategory},
    {"TheLastOperationMovedToAnotherYear", TsxCollectEdit::ceLastToAnotherYear},
    {"TheGate", TsxCollectEdit::ceGate},
  };
  std::vector<TsxCollectEditRow> rows;
  for (const bool collected : {false, true})
    for (const auto& [name, edit] : edits)
      rows.push_back({std::string(name) + (collected ? "BeforeTheCopy" : "AmidTheCollection"), edit, collected});
  return rows;
}

class SliceCollectEditTest : public BackgroundSaveTest, public testing::WithParamInterface<TsxCollectEditRow>
{};

// The operation rows of the year shown, first to last.
std::vector<int> OperationRows(TsxCustomMoneyOperations* AOperations)
{
  std::vector<int> rows;
  for (int r = 0; r < AOperations->RowCount(); ++r) {
    if (AOperations->GetRow(r)->HasZeroID())
      continue;
    TsxMoneyOperationInfo info;
    AOperations->GetOperations(r, info);
    if (!info.OperationID.isNull() && info.OperationType != TsxMoneyOperationType::mtpUnknown)
      rows.push_back(r);
  }
  return rows;
}

} // namespace

// The Ctrl+S looks at the grid's rows in turns of their own before it copies any: an edit amid
// them, or between them and the copy, reaches the file, which holds one state of the grid, the
// one a save on the spot then writes; nothing is left unsaved.
TEST_P(SliceCollectEditTest, AnEditWhileTheRowsAreCollectedIsInTheFile)
{
  const TsxCollectEditRow& param = GetParam();
  for (int sum = 1; sum <= 30; ++sum)
    AddExpense(sum);
  Manager->Save(cAllParts);
  TsxMoneyOperations* operations = Pages->Operations();
  const int rowCount = operations->RowCount();
  // a slice of one row: a turn looks at eight rows of the grid
  ASSERT_GT(rowCount, 3 * 8) << "the rows are collected in a turn or two";
  TsxMoneyAppManager::SetSaveSliceRowsForTests(1);
  const auto* loader = dynamic_cast<const TsxMoneyOperationsLoader*>(operations->GridLoader());
  ASSERT_NE(loader, nullptr);
  Manager->StartSave(cAllParts);
  const int turns = param.Collected ? (rowCount + 7) / 8 : 1;
  for (int t = 0; t < turns; ++t)
    ServeOneTurn();
  ASSERT_TRUE(Manager->DataFileService()->SaveTurnsPending());
  ASSERT_EQ(loader->SlicedRowsCopied(), 0u) << "the copy began before the edit";
  const std::vector<int> rows = OperationRows(operations);
  ASSERT_EQ(rows.size(), 31u);
  double elsewhere = 0;
  switch (param.Edit) {
  case TsxCollectEdit::ceAdd: AddExpense(1000); break;
  case TsxCollectEdit::ceAddEarlier: {
    TsxMoneyOperationInfo info;
    operations->GetOperations(rows.front(), info);
    info.OperationID = QUuid::createUuid();
    TsxDateRoutines::TryEncodeDate(Pages->GetPeriodController()->Year(), 1, 5, info.OperationDate);
    info.Sum = info.AccSum = info.CurrencySum = 2000;
    ASSERT_NE(operations->AddOperation(info), nullptr);
    break;
  }
  case TsxCollectEdit::ceDeleteFirst: ASSERT_TRUE(operations->DeleteOperationRequest(rows.front())); break;
  case TsxCollectEdit::ceDeleteLast: ASSERT_TRUE(operations->DeleteOperationRequest(rows.back())); break;
  case TsxCollectEdit::ceDeleteAll:
    for (auto r = rows.rbegin(); r != rows.rend(); ++r)
      ASSERT_TRUE(operations->DeleteOperationRequest(*r));
    break;
  case TsxCollectEdit::ceFirstToAnotherCategory: {
    TsxMoneyOperationInfo info;
    operations->GetOperations(rows.front(), info);
    TsxCustomRow* other = Pages->MoneyControl()->Expenses()->Kind(1);
    if (other->ID().isNull())
      other->SetID(QUuid::createUuid());
    info.CategoryID = other->ID();
    operations->SetOperations(rows.front(), info);
    break;
  }
  case TsxCollectEdit::ceLastToAnotherYear: {
    // the grid of the year shown lets go of it, the past years' takes it
    TsxMoneyOperationInfo info;
    operations->GetOperations(rows.back(), info);
    ASSERT_TRUE(operations->DeleteOperationRequest(rows.back()));
    TsxDateRoutines::TryEncodeDate(Pages->GetPeriodController()->Year() - 1, 3, 10, info.OperationDate);
    ASSERT_NE(Pages->HystOps()->AddOperation(info), nullptr);
    elsewhere = info.Sum;
    break;
  }
  case TsxCollectEdit::ceGate:
    Manager->FinishSaveInFlight();
    EXPECT_FALSE(Manager->DataFileService()->SaveTurnsPending());
    break;
  }
  const double shown = Shown();
  ServeUntilSaved();
  EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(StoredSums(Path()), shown + elsewhere);
  EXPECT_FALSE(Pages->DataChanged()) << "work left unsaved";
  const std::string ctrlS = StoredOperations(Path());
  Manager->Save(cAllParts);
  EXPECT_EQ(StoredOperations(Path()), ctrlS) << "the Ctrl+S did not write what a save on the spot writes";
}

INSTANTIATE_TEST_SUITE_P(Edits, SliceCollectEditTest, testing::ValuesIn(CollectEditRows()), TsxRowName());

namespace {

enum class TsxSliceGate
{
  sgClose,
  sgAnotherCtrlS,
  sgSaveOnTheSpot,
  sgYearSwitch,
  sgLoad,
};

struct TsxSliceGateRow
{
  const char* Name;
  TsxSliceGate Gate;
};

const TsxSliceGateRow cSliceGateRows[] = {
  {"TheClose", TsxSliceGate::sgClose},           {"AnotherCtrlS", TsxSliceGate::sgAnotherCtrlS},
  {"ASaveOnTheSpot", TsxSliceGate::sgSaveOnTheSpot}, {"AYearSwitch", TsxSliceGate::sgYearSwitch},
  {"ALoad", TsxSliceGate::sgLoad},
};

class SliceGateTest : public BackgroundSaveTest, public testing::WithParamInterface<TsxSliceGateRow>
{};

} // namespace

TEST_P(SliceGateTest, WhatNeedsTheDataStableFinishesTheSlicesFirst)
{
  for (const double sum : {10.0, 20.0, 40.0, 80.0})
    AddExpense(sum);
  TsxMoneyAppManager::SetSaveSliceRowsForTests(1);
  Manager->StartSave(cAllParts);
  ServeOneTurn();
  ASSERT_TRUE(Manager->DataFileService()->SaveInFlight());
  const int year = Pages->GetPeriodController()->Year();
  switch (GetParam().Gate) {
  case TsxSliceGate::sgClose:
    // Nothing is left to ask about: the Ctrl+S wrote everything.
    EXPECT_FALSE(CloseWindow(false));
    break;
  case TsxSliceGate::sgAnotherCtrlS:
    Manager->StartSave(cAllParts);
    EXPECT_EQ(StoredSums(Path()), 450) << "the first Ctrl+S was not written before the second began";
    ServeUntilSaved();
    break;
  case TsxSliceGate::sgSaveOnTheSpot:
    Manager->Save(cSettingsParts);
    break;
  case TsxSliceGate::sgYearSwitch:
    // the window's switch: the period first, then the year's data read
    Pages->GetPeriodController()->SetCurrentPeriodValue(year - 1);
    EXPECT_FALSE(Manager->DataFileService()->SaveInFlight());
    EXPECT_EQ(StoredSums(Path()), 450);
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
    Pages->GetPeriodController()->SetCurrentPeriodValue(year);
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
    EXPECT_EQ(Shown(), 450);
    break;
  case TsxSliceGate::sgLoad: Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData}); break;
  }
  if (Manager) {
    EXPECT_FALSE(Manager->DataFileService()->SaveInFlight());
    EXPECT_EQ(StoredSums(Path()), 450);
    EXPECT_FALSE(Pages->DataChanged());
    // No turn of the finished Ctrl+S comes afterwards.
    ServeUntilSaved();
    ServeOneTurn();
    EXPECT_FALSE(Manager->DataFileService()->SaveInFlight());
  }
  EXPECT_TRUE(Failures.isEmpty()) << Failures.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(FreshStart(), 450);
}

INSTANTIATE_TEST_SUITE_P(Gates, SliceGateTest, testing::ValuesIn(cSliceGateRows), TsxRowName());

// A past year holding a value the next start would refuse stops the save where it begins, after
// the slices: told once, whether the turns ran or the close's gate made them.
TEST_F(BackgroundSaveTest, AFailureAfterTheSlicesIsToldOnceAndTheWorkStaysUnsaved)
{
  for (const bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "the close's gate" : "the turns served");
    Kill();
    Start();
    const QByteArray before = sxTest::ReadFile(Path());
    AddExpense(20);
    TsxMoneyOperationInfo past;
    TsxMoneyOperations* operations = Pages->Operations();
    operations->GetOperations(RowOfSum(operations, 20), past);
    past.OperationID = QUuid::createUuid();
    past.Sum = past.AccSum = past.CurrencySum = 1e20;
    TsxDateRoutines::TryEncodeDate(Pages->GetPeriodController()->Year() - 1, 3, 10, past.OperationDate);
    ASSERT_NE(Pages->HystOps()->AddOperation(past), nullptr);
    TsxMoneyAppManager::SetSaveSliceRowsForTests(1);
    Manager->StartSave(cAllParts);
    ServeOneTurn();
    ASSERT_TRUE(Manager->DataFileService()->SaveInFlight());
    if (closing)
      Manager->FinishSaveInFlight();
    ServeUntilSaved();
    Manager->FinishSaveInFlight();
    ServeOneTurn();
    ASSERT_EQ(Failures.size(), 1) << Failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Failures[0].endsWith(QStringLiteral("Изменения не сохранены: файл данных остался прежним.")))
      << Failures[0].toStdString();
    EXPECT_EQ(sxTest::ReadFile(Path()), before) << "the file changed";
    EXPECT_TRUE(Pages->DataChanged()) << "the work lost its unsaved mark";
  }
}

// The turns themselves: a step a turn, the finish in a turn of its own and once, the gate
// making what is left at once, a step that fails leaving the rest to the finish.
TEST(SaveTurnsTest, StepsGoOneATurnAndTheFinishOnce)
{
  struct TsxRow
  {
    const char* Name;
    int FailingStep; // -1: none
    int TurnsServed;
    bool Gate;
    int Steps;    // steps made in the end
    int Finishes; // always 1
  };
  const TsxRow rows[] = {
    {"served", -1, 10, false, 3, 1},
    {"gate after one turn", -1, 1, true, 3, 1},
    {"gate before any turn", -1, 0, true, 3, 1},
    {"second step fails, served", 1, 10, false, 2, 1},
    {"second step fails, gate", 1, 1, true, 2, 1},
  };
  for (const TsxRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TsxSaveTurns turns;
    int steps = 0;
    int finishes = 0;
    std::vector<int> stepsAtTurn;
    turns.Start(
      [&] {
        if (steps++ == row.FailingStep)
          throw std::runtime_error("step");
        return steps == 3;
      },
      [&] {
        ++finishes;
        EXPECT_FALSE(turns.Pending()) << "the finish met its own turns pending";
      });
    EXPECT_EQ(steps, 0) << "a step was made before a turn";
    for (int t = 0; t < row.TurnsServed; ++t) {
      ServeOneTurn();
      stepsAtTurn.push_back(steps);
    }
    if (!row.Gate && row.FailingStep < 0) {
      // one step a turn, then the finish in a turn of its own
      ASSERT_GE(stepsAtTurn.size(), 4u);
      EXPECT_EQ(stepsAtTurn[0], 1);
      EXPECT_EQ(stepsAtTurn[1], 2);
      EXPECT_EQ(stepsAtTurn[2], 3);
      EXPECT_EQ(finishes, stepsAtTurn.size() > 3 ? 1 : 0);
    }
    if (row.Gate)
      turns.Finish();
    turns.Finish();
    for (int t = 0; t < 3; ++t)
      ServeOneTurn();
    EXPECT_EQ(steps, row.Steps);
    EXPECT_EQ(finishes, row.Finishes);
    EXPECT_FALSE(turns.Pending());
  }
}

// A step whose own work passes the gate (a past year read before the data are printed) leaves
// the turns to go on from it: the gate does not make the steps again from inside one.
TEST(SaveTurnsTest, TheGateCalledFromAStepsOwnWorkLeavesTheTurnsAsTheyGo)
{
  TsxSaveTurns turns;
  int steps = 0;
  int finishes = 0;
  turns.Start(
    [&] {
      ++steps;
      turns.Finish();
      return steps == 2;
    },
    [&] { ++finishes; });
  ServeOneTurn();
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(finishes, 0);
  EXPECT_TRUE(turns.Pending());
  turns.Finish();
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(finishes, 1);
  EXPECT_FALSE(turns.Pending());
}

// What the next turn of a Ctrl+S makes, from where its turns stand.
TEST(SaveTurnsTest, TheCtrlSsNextTurn)
{
  struct TsxRow
  {
    const char* Name;
    TsxCtrlSState State;
    TsxCtrlSTurn Next;
  };
  const TsxRow rows[] = {
    {"slices to copy", {false, false, 0, 0, false}, TsxCtrlSTurn::ctSlice},
    {"the copy whole", {true, false, 0, 0, false}, TsxCtrlSTurn::ctConfirm},
    {"confirmed, no piece made", {true, true, 0, 7, false}, TsxCtrlSTurn::ctPiece},
    {"a piece left", {true, true, 6, 7, false}, TsxCtrlSTurn::ctPiece},
    {"every piece made", {true, true, 7, 7, false}, TsxCtrlSTurn::ctWrite},
    {"nothing to print", {true, true, 0, 0, false}, TsxCtrlSTurn::ctWrite},
    {"the data changed amid the pieces", {true, true, 3, 7, true}, TsxCtrlSTurn::ctPrintAgain},
    {"the data changed after the last piece", {true, true, 7, 7, true}, TsxCtrlSTurn::ctPrintAgain},
  };
  for (const TsxRow& row : rows)
    EXPECT_EQ(CtrlSNextTurn(row.State), row.Next) << row.Name;
}
