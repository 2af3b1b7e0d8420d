// Every write the program makes to its data file, failed at each of its writes by a full disk
// (ENOSPC while writing), a read-only file system (EROFS at the temporary file) or an I/O error
// at the rename over the file or at the flush of its folder, the fault lasting; then each next step of the user: "Да" (while the fault lasts, and once there is
// room), "Нет" (the same), "Отмена", Ctrl+S once there is room, a kill; then a fresh start. The
// file always opens; its header, settings and data describe one state, and that state is the
// one the user was last told is saved (a write that failed tells him so): a fresh open of it
// shows what the program showed when it was saved.
//
// The writes: Ctrl+S, "Да" at the close, a year switch answered "Нет", a change of the main
// currency answered "Да" and "Нет" (with and without unsaved work), the migration of an older
// file at the start, a new file, Ctrl+Shift+B, the restore of a backup over unsaved work (the
// copy question answered "Да" and "Нет"). The thinning of the backups is a row of the same
// kind: a TsxWriteRow whose Act thins the folder, with a Prepare that makes the backups, fits
// this table as it stands.

#include "app/sxAppServicesIntf.h"
#include "app/sxDataFileService.h"
#include "app/sxMainCurrencyService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxCustomGrid.h"
#include "grid/sxCustomNode.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "online/sxPortfolioUpdater.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxBackupServiceIntf.h"
#include "persistence/sxDataFileHeaderLoader.h"
#include "persistence/sxSafeFileSaver.h"
#include "platform/sxMainThread.h"
#include "support/sxTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <algorithm>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const TsxMoneyFiles cAllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};
const TsxMoneyFiles cSettingsParts{TsxMoneyFile::mofConfig, TsxMoneyFile::mofHeader};
constexpr int cOlderFormat = 2016315;

// What a data file holds, as far as one state of it goes: the header's format version, whether
// every operation carries what that format has (the sum in the account's currency), and what a
// fresh open of it shows: the main currency, the operations and their sums.
struct TsxFileState
{
  bool Opens = false;
  int FormatVersion = 0;
  bool AccountSums = false;
  QByteArray MainCurrency;
  int Operations = 0;
  double Sums = 0;
  QStringList Currencies;

  std::string Text() const
  {
    std::ostringstream out;
    out << (Opens ? "opens" : "does not open") << ", version " << FormatVersion
        << (AccountSums ? ", account sums" : ", no account sums") << ", main " << MainCurrency.toStdString() << ", "
        << Operations << " operations, sums " << Sums << " in " << Currencies.join(QLatin1Char(',')).toStdString();
    return out.str();
  }
  bool operator==(const TsxFileState& A) const { return Text() == A.Text(); }
};

// Where a write fails, and how: a read-only file system at the temporary file, a full disk
// while writing, an I/O error at the rename over the target or at the flush of its folder
// (after which the target already holds the new content).
struct TsxFaultKind
{
  TsxSafeSaveStep Step;
  int Code;
  const char* Name;
};

const TsxFaultKind cFaultKinds[] = {
  {TsxSafeSaveStep::sssCreateTemp, EROFS, "EROFS at the temporary file"},
  {TsxSafeSaveStep::sssWrite, ENOSPC, "ENOSPC while writing"},
  {TsxSafeSaveStep::sssRename, EIO, "EIO at the rename"},
  {TsxSafeSaveStep::sssFlushFolder, EIO, "EIO at the folder's flush"},
};

// The writes of the data file and of the copies beside it, failed from the Nth on.
class TsxWriteFault
{
public:
  TsxWriteFault()
  {
    TsxSafeFileSaver::SetFaultFunc([this](TsxSafeSaveStep AStep) {
      if (AStep == TsxSafeSaveStep::sssCreateTemp)
        ++FWrites;
      if (FFrom == 0 || FWrites < FFrom || AStep != FKind.Step)
        return 0;
      FReplacedThoughFailed = FReplacedThoughFailed || AStep == TsxSafeSaveStep::sssFlushFolder;
      return FKind.Code;
    });
  }
  ~TsxWriteFault() { TsxSafeFileSaver::SetFaultFunc(nullptr); }
  TsxWriteFault(const TsxWriteFault&) = delete;
  TsxWriteFault& operator=(const TsxWriteFault&) = delete;

  // From the AFrom-th write on (counted from now), every write fails as AKind says.
  void FailFrom(int AFrom, const TsxFaultKind& AKind)
  {
    FWrites = 0;
    FFrom = AFrom;
    FKind = AKind;
  }
  // The same for a read-only file system (EROFS, at the temporary file) or an error while
  // writing (any other code).
  void FailFrom(int AFrom, int ACode)
  {
    FailFrom(AFrom, ACode == EROFS ? cFaultKinds[0] : TsxFaultKind{TsxSafeSaveStep::sssWrite, ACode, ""});
  }
  // There is room again.
  void Clear() { FFrom = 0; }
  int Writes() const { return FWrites; }
  // A write failed after its file was replaced (only its folder was not flushed), since asked last.
  bool TakeReplacedThoughFailed() { return std::exchange(FReplacedThoughFailed, false); }

private:
  bool FReplacedThoughFailed = false;
  int FWrites = 0;
  int FFrom = 0;
  TsxFaultKind FKind{TsxSafeSaveStep::sssWrite, 0, ""};
};

class WriteFaultTest;

// One write of the program: how its file is made ready, and the user's action that writes.
struct TsxWriteRow
{
  const char* Name;
  std::function<void(WriteFaultTest&)> Prepare;
  std::function<void(WriteFaultTest&)> Act;
  // What the user does after the write, before his next step (typing more work).
  std::function<void(WriteFaultTest&)> Then = {};
  // A failure of the write leaves the program showing what it showed, the work not yet saved
  // included (the close still asks), and says that the data stayed.
  bool FailureKeepsTheWork = false;
  // The write replaces the data file (a backup copy beside it does not: the file keeps what
  // it held, the unsaved work stays unsaved).
  bool WritesTheDataFile = true;
};

// The row's name stands for it in the test's name and messages.
void PrintTo(const TsxWriteRow& ARow, std::ostream* AOut)
{
  *AOut << ARow.Name;
}

enum class TsxNextStep
{
  nsYesWhileFault,
  nsYesWithRoom,
  nsNoWhileFault,
  nsNoWithRoom,
  nsCancel,
  nsSaveWithRoom,
  nsKill
};

const char* StepName(TsxNextStep AStep)
{
  switch (AStep) {
  case TsxNextStep::nsYesWhileFault:
    return "Да while the fault lasts";
  case TsxNextStep::nsYesWithRoom:
    return "Да once there is room";
  case TsxNextStep::nsNoWhileFault:
    return "Нет while the fault lasts";
  case TsxNextStep::nsNoWithRoom:
    return "Нет once there is room";
  case TsxNextStep::nsCancel:
    return "Отмена";
  case TsxNextStep::nsSaveWithRoom:
    return "Ctrl+S once there is room";
  case TsxNextStep::nsKill:
    return "a kill";
  }
  return "?";
}

class WriteFaultTest : public testing::TestWithParam<TsxWriteRow>
{
public:
  void SetUp() override
  {
    TsxFiles::Clear();
    ResetCurrencies();
  }
  void TearDown() override
  {
    Close();
    TsxFiles::Clear();
    ResetCurrencies();
  }
  static void ResetCurrencies()
  {
    auto& global = sxConstants::GlobalCurrencyList();
    global.SetDefaultOwner("RUS");
    global.SetMainCurrency(global.GetCurrency("RUB"));
    sxConstants::GlobalMetalList().SetDefaultOwner("RUS");
  }

  QString Path() const { return Folder + QStringLiteral("iCurrentUserData.idt"); }

  void Open()
  {
    Pages = std::make_unique<TsxMoneyPages>();
    Pages->SetFileFolder(Folder);
    Pages->SetConfigFileName(QStringLiteral("iCurrentUserData.idt"));
    Pages->SetDataFileName(QStringLiteral("iCurrentUserData.idt"));
    Manager = std::make_unique<TsxMoneyAppManager>(nullptr, Pages.get());
    Manager->init();
    auto* currency = dynamic_cast<TsxMainCurrencyService*>(Manager->Supports<IsxMainCurrencyService>());
    ASSERT_NE(currency, nullptr);
    currency->SetOnCurrencyChangeRequest([](QObject*, const QByteArray&, int& AResult) { AResult = cdaOK; });
    currency->SetOnCurrencyChangeInOpsRequest([this](QObject*, const QByteArray&, int& AResult, double& ARate) {
      AResult = RelabelAnswer ? cdaYes : cdaNo;
      ARate = 0.01;
    });
  }
  // The program ends (a close, or the kill of its process): no more of the window's events
  // run, as none run in a killed process. A probe still reporting to this thread is let go
  // of at once by the stop of the quote updater, as in the program.
  void Close()
  {
    Manager.reset();
    Pages.reset();
    TsxBindManager::Reset();
  }
  // A start of the program as the window makes it: a missing file made anew, then header,
  // settings and data loaded, the quote updater started and the cache written.
  void Start()
  {
    Open();
    LoadFile();
    Manager->StartQuoteUpdates();
    try {
      Manager->FlushDataCache();
    } catch (const std::exception&) {
      // logged where raised; the start goes on, as the window's does
    }
    SettleProbe();
  }
  // The window's event loop runs after a start: the updater's probe, which reports to the
  // window's thread, has ended before the user acts. Without it, every stop of the updater
  // would wait out the probe's time limit for a probe blocked on this thread.
  void SettleProbe() const
  {
    if (const auto* updater = dynamic_cast<const TsxPortfolioUpdater*>(Pages->PortfolioDataUpdater())) {
      EXPECT_TRUE(sxMainThread::WaitUntil([updater] { return !updater->Probing(); }, 10000))
        << "the quote updater's probe does not end";
    }
  }
  // The window's steps of taking the data file up (at a start, and as a restore's stage ends).
  void LoadFile()
  {
    if (!QFile::exists(Path()))
      Manager->CreateNewFile();
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader});
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofConfig});
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
  }

  // The process ends: nothing of the cache reaches the disk any more.
  void Kill()
  {
    TsxFiles::DiscardFile(Path());
    Close();
    TsxFiles::Clear();
    ResetCurrencies();
  }
  // The window closes: the closing steps write what the cache holds (a failure is logged).
  void CloseWindow()
  {
    if (Manager && Manager->DataFileService())
      Manager->DataFileService()->FlushDataCacheOnClose();
    Kill();
  }

  // An expense of the current year in roubles, from the cash.
  void AddExpense(double ASum)
  {
    TsxCustomRow* expense = Pages->MoneyControl()->Expenses()->Kind(0);
    if (expense->ID().isNull())
      expense->SetID(QUuid::createUuid());
    TsxCustomRow* cash = Pages->Portfolio()->AccountCurrents()->Cash();
    if (cash->ID().isNull())
      cash->SetID(QUuid::createUuid());
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    info.CategoryID = expense->ID();
    info.AccountID = cash->ID();
    info.CurrencyID = sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID();
    TsxDateRoutines::TryEncodeDate(Pages->GetPeriodController()->Year(), 3, 10, info.OperationDate);
    info.Sum = info.AccSum = info.CurrencySum = ASum;
    info.CurrencyRate = info.AccRate = 1;
    ASSERT_NE(Pages->Operations()->AddOperation(info), nullptr);
  }

  // A file of one expense of 300 roubles, saved, and the program started on it.
  void MakeFile()
  {
    Folder = sxFileSystemRoutines::ConcatPath(sxTest::HomeFolder(), QStringLiteral("Data")) + QLatin1Char('/');
    QDir(Folder).removeRecursively();
    QDir().mkpath(Folder);
    Open();
    ASSERT_TRUE(Manager->CreateNewFile());
    AddExpense(300);
    Manager->Save(cAllParts);
    Kill();
  }

  // ATarget becomes a copy of the folder ASource, files and folders below it.
  static void CopyFolder(const QString& ASource, const QString& ATarget)
  {
    QDir(ATarget).removeRecursively();
    const QDir source(ASource);
    QDirIterator it(ASource, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    ASSERT_TRUE(QDir().mkpath(ATarget));
    while (it.hasNext()) {
      const QFileInfo entry(it.next());
      const QString to = QDir(ATarget).filePath(source.relativeFilePath(entry.filePath()));
      if (entry.isDir())
        ASSERT_TRUE(QDir().mkpath(to)) << to.toStdString();
      else
        ASSERT_TRUE(QDir().mkpath(QFileInfo(to).path()) && QFile::copy(entry.filePath(), to)) << to.toStdString();
    }
  }

  // The file of MakeFile in the older format: its header's number, and no operation with its
  // sum in the account's currency.
  void MakeOlderFormat()
  {
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray plain = sxCompressedForm::Decode(file.readAll());
    file.close();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(plain.constData(), static_cast<size_t>(plain.size())));
    doc.document_element().child("Header").child("FileFormat").attribute("FormatVersion") = cOlderFormat;
    for (const pugi::xpath_node& operation : doc.select_nodes("//Operation")) {
      operation.node().remove_attribute("AccSum");
      operation.node().remove_attribute("AccRate");
    }
    struct TsxWriter : pugi::xml_writer
    {
      QByteArray Text;
      void write(const void* AData, size_t ASize) override
      {
        Text.append(static_cast<const char*>(AData), static_cast<qsizetype>(ASize));
      }
    } writer;
    doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
    sxTest::WriteFile(Path(), sxCompressedForm::Encode(writer.Text));
  }

  // The file as it lies on disk: its header, the main currency of its settings, and its
  // operations (each worth its sum in its currency times its rate in the main currency).
  TsxFileState OnDisk() const
  {
    TsxFileState state;
    QFile file(Path());
    if (!file.open(QIODevice::ReadOnly))
      return state;
    const QByteArray plain = sxCompressedForm::Decode(file.readAll());
    pugi::xml_document doc;
    if (!doc.load_buffer(plain.constData(), static_cast<size_t>(plain.size())))
      return state;
    state.Opens = true;
    state.FormatVersion =
      doc.document_element().child("Header").child("FileFormat").attribute("FormatVersion").as_int();
    state.AccountSums = true;
    state.MainCurrency = doc.select_node("//*[@MainCurrencyCode]").node().attribute("MainCurrencyCode").value();
    for (const pugi::xpath_node& found : doc.select_nodes("//Operation")) {
      const pugi::xml_node operation = found.node();
      state.AccountSums = state.AccountSums && operation.attribute("AccSum");
      ++state.Operations;
      // read as the file writes numbers, whatever the process's locale (pugixml's as_double follows it)
      const auto number = [&operation](const char* AName, double AMissing) {
        const pugi::xml_attribute value = operation.attribute(AName);
        return value ? QByteArray(value.value()).toDouble() : AMissing;
      };
      state.Sums += number("CurrencySum", 0) * number("CurrencyRate", 1);
      const TsxCurrency* currency = sxConstants::GlobalCurrencyList().GetCurrencyByID(
        QUuid::fromString(QLatin1String(operation.attribute("CurrencyID").value())));
      state.Currencies << QString::fromLatin1(currency ? currency->Code() : QByteArray("?"));
    }
    state.Currencies.sort();
    return state;
  }

  // What the open program shows, beside what its file's header holds.
  TsxFileState Shown(const TsxFileState& AOnDisk) const
  {
    TsxFileState state;
    state.Opens = Pages->DataLoadOK();
    state.FormatVersion = AOnDisk.FormatVersion;
    state.AccountSums = AOnDisk.AccountSums;
    state.MainCurrency = Manager->Supports<IsxMainCurrencyService>()->GetMainCurrency();
    TsxMoneyOperations* operations = Pages->Operations();
    for (int r = 0; r < operations->RowCount(); ++r) {
      if (operations->GetRow(r)->HasZeroID())
        continue;
      TsxMoneyOperationInfo info;
      operations->GetOperations(r, info);
      if (info.OperationID.isNull() || info.OperationType == TsxMoneyOperationType::mtpUnknown)
        continue;
      ++state.Operations;
      state.Sums += info.Sum;
      const TsxCurrency* currency = sxConstants::GlobalCurrencyList().GetCurrencyByID(info.CurrencyID);
      state.Currencies << QString::fromLatin1(currency ? currency->Code() : QByteArray("?"));
    }
    state.Currencies.sort();
    return state;
  }

  // Every figure of the main table and (unless told otherwise) of the portfolio, and their
  // rows' titles.
  std::string Figures(bool APortfolio = true) const
  {
    std::ostringstream out;
    out << "main " << Manager->Supports<IsxMainCurrencyService>()->GetMainCurrency().toStdString() << '\n';
    std::vector<TsxCustomGrid*> grids{Pages->MoneyControl()};
    if (APortfolio)
      grids.push_back(Pages->Portfolio());
    for (TsxCustomGrid* grid : grids) {
      out << grid->RowCount() << " rows\n";
      // in the order of their texts: a fresh open may order rows of equal rank otherwise
      std::vector<std::string> rows;
      for (int r = 0; r < grid->RowCount(); ++r) {
        std::string row;
        for (int c = 0; c < grid->ColCount(); ++c)
          if (TsxCustomNode* node = grid->GetGridNode(c, r))
            row += (node->IsHeaderNode() ? node->Text().toStdString() : std::to_string(node->Value())) + ' ';
        rows.push_back(row);
      }
      std::sort(rows.begin(), rows.end());
      for (const std::string& row : rows)
        out << row << '\n';
    }
    return out.str();
  }

  // Every current account in dollars deleted and the file saved so: a change to dollars then
  // has the portfolio add a cash account in them.
  void DropDollarAccounts(bool AHideOnly = false)
  {
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    const QUuid usd = sxConstants::GlobalCurrencyList().GetCurrency("USD")->ID();
    const TsxCustomRow* accounts = portfolio->AccountCurrents();
    const auto under = [accounts](TsxCustomRow* ARow) {
      for (TsxCustomRow* parent = ARow->GetParentRow(); parent; parent = parent->GetParentRow())
        if (parent == accounts)
          return true;
      return false;
    };
    for (int r = portfolio->RowListCount() - 1; r >= 0; --r) {
      auto* row = dynamic_cast<TsxMoneyCategoryRow*>(portfolio->GetRow(r));
      if (row && row->CurrencyID() == usd && !row->HasChildRows() && under(row)) {
        if (AHideOnly) {
          auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row);
          ASSERT_TRUE(configurable && configurable->UserConfig()) << row->Title().toStdString();
          configurable->UserConfig()->SetHidden(true);
          portfolio->SetDataChanged();
        } else
          ASSERT_TRUE(portfolio->DeleteRow(r)) << row->Title().toStdString();
      }
    }
    Manager->Save(cAllParts);
  }

  // Every row of the portfolio, shown or not: its title, currency and whether the user hid it.
  std::string PortfolioRows() const
  {
    std::vector<std::string> rows;
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    for (int r = 0; r < portfolio->RowListCount(); ++r) {
      auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(portfolio->GetRow(r));
      if (!row)
        continue;
      const auto* money = dynamic_cast<TsxMoneyCategoryRow*>(row);
      const TsxCurrency* currency =
        money ? sxConstants::GlobalCurrencyList().GetCurrencyByID(money->CurrencyID()) : nullptr;
      rows.push_back(row->Title().toStdString() + " " + (currency ? currency->Code().toStdString() : "-") +
                     (row->HasUserConfig() && row->UserConfig()->Hidden() ? " hidden" : ""));
    }
    std::sort(rows.begin(), rows.end());
    std::string result;
    for (const std::string& row : rows)
      result += row + '\n';
    return result;
  }

  // A fresh start on the file: what it holds, checked against what the program shows of it.
  TsxFileState FreshStart()
  {
    const TsxFileState state = OnDisk();
    Start();
    EXPECT_EQ(Shown(state).Text(), state.Text()) << "a fresh open does not show what the file holds";
    Kill();
    return state;
  }

  // A write of the program that the user is told about: when it goes through, what it wrote
  // is what the program shows, and the file is what the user was last told is saved.
  bool Told(const std::function<void()>& AWrite)
  {
    Fault.TakeReplacedThoughFailed();
    try {
      AWrite();
    } catch (const std::exception& E) {
      Failure = sxExceptionMessage(E);
      // A write that replaced its file is no failure, whatever came after the rename.
      EXPECT_FALSE(Fault.TakeReplacedThoughFailed() && !PutsItsCopyBack)
        << "a write that replaced its file is told as failed: " << Failure.toStdString();
      return false;
    }
    const TsxFileState saved = OnDisk();
    if (Manager) {
      EXPECT_EQ(Shown(saved).Text(), saved.Text()) << "what was saved differs from what the program shows";
    }
    Saved = saved;
    return true;
  }

  QString Folder;
  std::unique_ptr<TsxMoneyPages> Pages;
  std::unique_ptr<TsxMoneyAppManager> Manager;
  TsxWriteFault Fault;
  // the user answers "Да" to the question about the operations' currency (they keep their
  // amounts), else "Нет" with the rate 0,01
  bool RelabelAnswer = false;
  // what the user was last told is saved, and what he was told of the last write that failed
  TsxFileState Saved;
  QString Failure;
  // the write refuses a copy it put in place unconfirmed, and puts the old file back (a restore)
  bool PutsItsCopyBack = false;
};

void ChangeMainCurrency(WriteFaultTest& T)
{
  auto* currency = T.Manager->Supports<IsxMainCurrencyService>();
  bool relabel = false;
  double rate = 0;
  bool allowed = false;
  currency->MainCurrencyChangeRequested(nullptr, "USD", relabel, rate, allowed, "USA");
  if (allowed)
    currency->MainCurrencyChange(nullptr, "USD", relabel, rate, "USA");
}

const QString cRestoredBackup = QStringLiteral("2024-06-19 10.00.00");

// A backup of the file as it was made (the expense of 300), then the file saved with another
// expense of 40, then 25 typed and not saved; the copy question of the restore answered
// AAnswer. The program lets the data file go and takes it up again at a restore's stages as the
// window does.
void PrepareRestore(WriteFaultTest& T, int AAnswer)
{
  const QString root = T.Manager->Supports<IsxBackupService>()->GetBackupRootFolder();
  QDir(root).removeRecursively();
  const QString backup = sxFileSystemRoutines::ConcatPath(root, cRestoredBackup);
  ASSERT_TRUE(QDir().mkpath(backup));
  ASSERT_TRUE(QFile::copy(T.Path(), sxFileSystemRoutines::ConcatPath(backup, QStringLiteral("iCurrentUserData.idt"))));
  T.AddExpense(40);
  ASSERT_TRUE(T.Told([&T] { T.Manager->Save(cAllParts); }));
  T.AddExpense(25);
  T.Manager->DataFileService()->SetOnConfirmBackupBeforeAction(
    [AAnswer](TsxDataFileService*, const QString&, int& AResult) { AResult = AAnswer; });
  T.Manager->SetOnBackupRestoreStarted([&T](QObject*) {
    T.Pages->EnsureHistoryLoaded();
    TsxFiles::Clear();
  });
  T.Manager->SetOnBackupRestoreFinished([&T](QObject*) { T.LoadFile(); });
}

// The restore as the backups page runs it: a refusal is told as the window tells it.
void RestoreBackup(WriteFaultTest& T)
{
  if (!T.Manager->DataFileService()->DoRestoreBackup(nullptr, cRestoredBackup))
    throw EsxException(QStringLiteral("Не удалось восстановить резервную копию\r\n") + cRestoredBackup +
                       QStringLiteral("\r\nДанные остались прежними."));
}

const TsxWriteRow cRows[] = {
  {"CtrlS", [](WriteFaultTest& T) { T.AddExpense(25); }, [](WriteFaultTest& T) { T.Manager->Save(cAllParts); }},
  {"CloseYes", [](WriteFaultTest& T) { T.AddExpense(25); },
   [](WriteFaultTest& T) {
     T.Manager->Save(cAllParts);
     T.CloseWindow();
   }},
  {"YearSwitchNo", [](WriteFaultTest& T) { T.AddExpense(25); },
   [](WriteFaultTest& T) {
     try {
       T.Manager->Save(cSettingsParts);
     } catch (const std::exception&) {
       // the changes are dropped all the same; the window's settings are not kept
     }
     T.Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
   }},
  {"MainCurrencyNo", nullptr, ChangeMainCurrency},
  {"MainCurrencyNoWithUnsavedWork", [](WriteFaultTest& T) { T.AddExpense(25); }, ChangeMainCurrency},
  {"MainCurrencyYes", [](WriteFaultTest& T) { T.RelabelAnswer = true; }, ChangeMainCurrency},
  {"MainCurrencyYesWithUnsavedWork",
   [](WriteFaultTest& T) {
     T.RelabelAnswer = true;
     T.AddExpense(25);
   },
   ChangeMainCurrency},
  {"MigrationAtStart", nullptr, nullptr},
  {"MigrationAtStartThenTyping", nullptr, nullptr, [](WriteFaultTest& T) { T.AddExpense(25); }},
  {"NewFile", nullptr, [](WriteFaultTest& T) { T.Manager->CreateNewFile(); }},
  {"CtrlShiftB", [](WriteFaultTest& T) { T.AddExpense(25); },
   [](WriteFaultTest& T) { T.Manager->DataFileService()->BackupCurrentData(QStringLiteral("Копия")); }, nullptr,
   false, false},
  {"RestoreWithCopyYes", [](WriteFaultTest& T) { PrepareRestore(T, IDYES); }, RestoreBackup, nullptr, true},
  {"RestoreWithCopyNo", [](WriteFaultTest& T) { PrepareRestore(T, IDNO); }, RestoreBackup, nullptr, true},
};

} // namespace

TEST_P(WriteFaultTest, AfterAFailedWriteAndAnyNextStepTheFileHoldsOneWholeStateTheUserWasToldOf)
{
  const TsxWriteRow& row = GetParam();
  const bool migration = std::string(row.Name).rfind("MigrationAtStart", 0) == 0;
  const bool newFile = std::string(row.Name) == "NewFile";
  PutsItsCopyBack = row.FailureKeepsTheWork;
  // The writes the action makes when nothing fails.
  // The row's file is made, and proven to open, once; each case starts on a copy of its folder.
  MakeFile();
  if (migration)
    MakeOlderFormat();
  const TsxFileState prepared = FreshStart();
  // the fresh start above has migrated the older file: it is made again
  if (migration)
    MakeOlderFormat();
  const QString preparedFolder = QDir::cleanPath(Folder) + QStringLiteral(".prepared");
  CopyFolder(Folder, preparedFolder);
  const auto begin = [&] {
    CopyFolder(preparedFolder, Folder);
    Saved = prepared;
    if (!migration)
      Start();
    if (row.Prepare)
      row.Prepare(*this);
  };
  const auto act = [&] {
    if (migration)
      Start();
    else
      row.Act(*this);
  };
  begin();
  Fault.FailFrom(0, cFaultKinds[0]);
  act();
  const int writes = Fault.Writes();
  Kill();
  ASSERT_GT(writes, 0) << row.Name << " writes nothing";

  const TsxNextStep steps[] = {TsxNextStep::nsYesWhileFault, TsxNextStep::nsYesWithRoom, TsxNextStep::nsNoWhileFault,
                               TsxNextStep::nsNoWithRoom,    TsxNextStep::nsCancel,      TsxNextStep::nsSaveWithRoom,
                               TsxNextStep::nsKill};
  for (const TsxFaultKind& kind : cFaultKinds)
    for (int failed = 1; failed <= writes; ++failed)
      for (const TsxNextStep step : steps) {
        SCOPED_TRACE(std::string(row.Name) + ", " + kind.Name + " at write " + std::to_string(failed) + " of " +
                     std::to_string(writes) + ", then " + StepName(step));
        begin();
        Fault.FailFrom(failed, kind);
        const TsxFileState before = Saved;
        const TsxFileState shownBefore = Manager ? Shown(OnDisk()) : TsxFileState();
        const bool written = row.WritesTheDataFile ? Told([&] { act(); }) : [&] {
          try {
            act();
            return true;
          } catch (const std::exception& E) {
            Failure = sxExceptionMessage(E);
            return false;
          }
        }();
        if (!written) {
          Saved = before;
          if (row.FailureKeepsTheWork) {
            EXPECT_TRUE(Failure.endsWith(QStringLiteral("\r\n\r\nДанные остались прежними."))) << Failure.toStdString();
            EXPECT_EQ(Shown(OnDisk()).Text(), shownBefore.Text()) << "the program shows other data than before";
            EXPECT_TRUE(Pages->DataChanged()) << "the close would not ask about the work not yet saved";
          }
          // A change of the main currency whose file could not be written says what became of it.
          if (std::string(row.Name).rfind("MainCurrency", 0) == 0 && failed == writes) {
            EXPECT_TRUE(Failure.startsWith(QStringLiteral("Основная валюта не изменена: файл данных не удалось "
                                                          "сохранить.")))
              << Failure.toStdString();
          }
        }
        if (row.Then && Manager)
          row.Then(*this);
        if (!Manager) {
          // the row closed the window: the next step is the next start's
          Fault.Clear();
        } else {
          switch (step) {
          case TsxNextStep::nsYesWhileFault:
            Told([&] { Manager->Save(cAllParts); });
            break;
          case TsxNextStep::nsYesWithRoom:
            Fault.Clear();
            Told([&] { Manager->Save(cAllParts); });
            break;
          case TsxNextStep::nsNoWhileFault:
          case TsxNextStep::nsNoWithRoom:
            if (step == TsxNextStep::nsNoWithRoom)
              Fault.Clear();
            // "Нет" writes the settings only: the data the user was told of stay as they are
            try {
              Manager->Save(cSettingsParts);
            } catch (const std::exception&) {
              // "Нет" ends the program all the same
            }
            break;
          case TsxNextStep::nsCancel:
            break;
          case TsxNextStep::nsSaveWithRoom:
            Fault.Clear();
            EXPECT_TRUE(Told([&] { Manager->Save(cAllParts); })) << "Ctrl+S with room failed";
            break;
          case TsxNextStep::nsKill:
            break;
          }
          if (step == TsxNextStep::nsKill)
            Kill();
          else
            CloseWindow();
        }
        Fault.Clear();
        const TsxFileState fresh = FreshStart();
        EXPECT_TRUE(fresh.Opens) << fresh.Text();
        // A file written in the current format carries what that format has, and an older one
        // does not: header and data are of one format.
        EXPECT_EQ(fresh.FormatVersion == static_cast<int>(TsxDataFileHeaderLoader::CurrentFormatVersion),
                  fresh.AccountSums)
          << fresh.Text();
        if (newFile && fresh.Operations == 0) {
          // The data file gives way to the new one before it is written (its data are in the
          // backup made first): a start that finds none makes the new file the user asked for.
          continue;
        }
        EXPECT_EQ(fresh.Text(), Saved.Text()) << "the file is not what the user was last told is saved";
      }
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteFaultTest, testing::ValuesIn(cRows),
                         [](const testing::TestParamInfo<TsxWriteRow>& AInfo) { return std::string(AInfo.param.Name); });

// The lines of AShown that AExpected lacks, and the lines of AExpected that AShown lacks.
std::string LinesThatDiffer(const std::string& AShown, const std::string& AExpected)
{
  const auto lines = [](const std::string& AText) {
    std::multiset<std::string> result;
    std::istringstream in(AText);
    for (std::string line; std::getline(in, line);)
      result.insert(line);
    return result;
  };
  const std::multiset<std::string> shown = lines(AShown);
  const std::multiset<std::string> expected = lines(AExpected);
  std::vector<std::string> extra;
  std::vector<std::string> missing;
  std::set_difference(shown.begin(), shown.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  std::set_difference(expected.begin(), expected.end(), shown.begin(), shown.end(), std::back_inserter(missing));
  std::ostringstream out;
  for (const std::string& line : extra)
    out << "shown:    " << line << '\n';
  for (const std::string& line : missing)
    out << "expected: " << line << '\n';
  return out.str();
}

// A change of the main currency whose save fails is taken back: every figure of the main table
// and of the portfolio is what it was before the change, and what a fresh open shows of the
// file saved next (with the work typed before the change, when there was some).
using TakenBackChange = WriteFaultTest;

TEST_P(TakenBackChange, ShowsTheFiguresOfBeforeTheChangeAndOfAFreshOpen)
{
  const TsxWriteRow& row = GetParam();
  // The dollar accounts deleted (the change adds one) or only hidden (the change shows one again).
  for (const bool hidden : {false, true}) {
  const auto begin = [&] {
    MakeFile();
    Start();
    DropDollarAccounts(hidden);
    if (row.Prepare)
      row.Prepare(*this);
  };
  begin();
  Fault.FailFrom(0, 0);
  row.Act(*this);
  const int writes = Fault.Writes();
  Kill();
  for (const int code : {ENOSPC, EROFS})
    for (int failed = 1; failed <= writes; ++failed) {
      SCOPED_TRACE(std::string(row.Name) + (hidden ? ", hidden" : ", deleted") + ", " +
                   (code == ENOSPC ? "ENOSPC" : "EROFS") + " at write " + std::to_string(failed) + " of " +
                   std::to_string(writes));
      begin();
      const std::string before = Figures();
      const std::string rowsBefore = PortfolioRows();
      Fault.FailFrom(failed, code);
      if (Told([&] { row.Act(*this); })) {
        Kill();
        continue;
      }
      Fault.Clear();
      EXPECT_EQ(LinesThatDiffer(Figures(), before), "") << "the change taken back shows other figures than before it";
      EXPECT_EQ(LinesThatDiffer(PortfolioRows(), rowsBefore), "")
        << "the change taken back leaves other portfolio rows than before it";
      const std::string shown = Figures();
      EXPECT_TRUE(Told([&] { Manager->Save(cAllParts); })) << "Ctrl+S with room failed";
      Kill();
      Start();
      EXPECT_EQ(LinesThatDiffer(Figures(), shown), "") << "a fresh open of the file saved next shows other figures";
      EXPECT_EQ(LinesThatDiffer(PortfolioRows(), rowsBefore), "")
        << "a fresh open of the file saved next shows other portfolio rows";
      // The same change made again once there is room goes through whole, and a fresh open
      // shows what it left (the window takes the changed file up as a restored one).
      {
        Manager->SetOnBackupRestoreStarted([this](QObject*) {
          Pages->EnsureHistoryLoaded();
          TsxFiles::Clear();
        });
        Manager->SetOnBackupRestoreFinished([this](QObject*) { LoadFile(); });
        EXPECT_TRUE(Told([&] { row.Act(*this); })) << "the change made again with room failed";
        EXPECT_EQ(Manager->Supports<IsxMainCurrencyService>()->GetMainCurrency(), QByteArray("USD"));
        const std::string changed = Figures();
        const std::string rowsChanged = PortfolioRows();
        Kill();
        Start();
        EXPECT_EQ(LinesThatDiffer(Figures(), changed), "") << "a fresh open after the change made again";
        EXPECT_EQ(LinesThatDiffer(PortfolioRows(), rowsChanged), "") << "the rows after the change made again";
      }
      Kill();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
  Changes, TakenBackChange,
  testing::Values(cRows[3], cRows[4], cRows[5], cRows[6]),
  [](const testing::TestParamInfo<TsxWriteRow>& AInfo) { return std::string(AInfo.param.Name); });

// A change of the main currency answered "Нет" without unsaved work before it, whose save fails,
// has the program read its file again; when that reading fails too (here the main table's
// settings), the user is told that the currency stayed, what the file holds and that it could
// not be read; the pages count as not loaded, and nothing reaches the file whatever comes next
// (Ctrl+S, the settings of a "Нет", while the fault lasts and once there is room, the close); a
// fresh start shows the file as it was before the change.
class ReadAgainFails : public WriteFaultTest
{};

TEST_F(ReadAgainFails, TheUserIsToldAndNothingReachesTheFile)
{
  const auto begin = [&] {
    MakeFile();
    Start();
  };
  begin();
  Fault.FailFrom(0, 0);
  ChangeMainCurrency(*this);
  const int writes = Fault.Writes();
  Kill();
  // The reading again stops at the main table's settings, or at its data once the settings
  // of every page were read.
  for (const bool atData : {false, true}) {
  int told = 0;
  for (const int code : {ENOSPC, EROFS})
    for (int failed = 1; failed <= writes; ++failed) {
      SCOPED_TRACE(std::string(atData ? "data" : "settings") + ", " + (code == ENOSPC ? "ENOSPC" : "EROFS") +
                   " at write " + std::to_string(failed) + " of " + std::to_string(writes));
      begin();
      const QByteArray bytes = sxTest::ReadFile(Path());
      const TsxFileState before = OnDisk();
      bool reading = false;
      TsxMoneyControl* table = Pages->MoneyControl();
      const TsxFileNotifyEvent own = atData ? table->OnBeforeLoadData() : table->OnBeforeLoadConfig();
      const TsxFileNotifyEvent failing = [&reading, own](QObject* ASender, const QString& AFile) {
        if (reading)
          sxNotificator::Error(QStringLiteral("диск не ответил при чтении."));
        if (own)
          own(ASender, AFile);
      };
      if (atData)
        table->SetOnBeforeLoadData(failing);
      else
        table->SetOnBeforeLoadConfig(failing);
      reading = true;
      Fault.FailFrom(failed, code);
      const bool written = Told([&] { ChangeMainCurrency(*this); });
      reading = false;
      if (written || !Failure.startsWith(QStringLiteral("Основная валюта не изменена: файл данных не удалось "
                                                         "сохранить."))) {
        Kill();
        continue;
      }
      ++told;
      EXPECT_TRUE(Failure.contains(QStringLiteral("Файл данных остался прежним: учёт в нём ведётся в RUB, все суммы "
                                                  "прежние. Но прочитать его снова не удалось:\r\nдиск не ответил "
                                                  "при чтении.")))
        << Failure.toStdString();
      EXPECT_FALSE(Failure.contains(QStringLiteral("все суммы остались прежними"))) << Failure.toStdString();
      EXPECT_FALSE(Pages->DataLoadOK());
      EXPECT_EQ(Manager->Supports<IsxMainCurrencyService>()->GetMainCurrency(), QByteArray("RUB"));
      for (const bool room : {false, true}) {
        if (room)
          Fault.Clear();
        for (const TsxMoneyFiles& parts : {cAllParts, cSettingsParts}) {
          try {
            Manager->Save(parts);
          } catch (const std::exception&) {
            // refused: the pages did not load
          }
        }
        try {
          Manager->DataFileService()->BackupCurrentData(QStringLiteral("Копия"));
        } catch (const std::exception&) {
          // refused: the pages did not load
        }
        EXPECT_EQ(sxTest::ReadFile(Path()), bytes) << (room ? "once there is room" : "while the fault lasts");
      }
      // A year switch reads the data again; what is saved next is what the file held.
      try {
        Manager->Save(cSettingsParts);
        Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
        Manager->Save(cAllParts);
      } catch (const std::exception&) {
        // refused: the pages did not load
      }
      CloseWindow();
      EXPECT_EQ(FreshStart().Text(), before.Text());
    }
  EXPECT_GT(told, 0) << "no failed save had the file read again";
  }
}

// "Создать новый файл" whose file cannot be written leaves the data file as it was, and the
// program shows it again as the settings show it: the balances in place of the money moved and
// the saldo carried from month to month, every figure of the main table and of the portfolio
// as before.
using NewFileNotWritten = WriteFaultTest;

TEST_P(NewFileNotWritten, ShowsTheFileAsBeforeWithItsDisplaySwitches)
{
  MakeFile();
  Start();
  auto* accounting = Manager->Supports<IsxAccountingService>();
  ASSERT_NE(accounting, nullptr);
  accounting->SetAccountsOverturnDisplay(TsxAccountsOverturnDisplay::aovRests);
  accounting->SetSaldoMode(TsxMoneySaldoMode::mscmCumulative);
  const std::string before = Figures();
  for (const int code : {ENOSPC, EROFS}) {
    SCOPED_TRACE(code == ENOSPC ? "ENOSPC" : "EROFS");
    Fault.FailFrom(1, code);
    EXPECT_FALSE(Manager->CreateNewFile());
    Fault.Clear();
    EXPECT_EQ(LinesThatDiffer(Figures(), before), "")
      << "the file shown again differs from the file as it was shown";
  }
}

INSTANTIATE_TEST_SUITE_P(NewFile, NewFileNotWritten, testing::Values(cRows[9]),
                         [](const testing::TestParamInfo<TsxWriteRow>& AInfo) { return std::string(AInfo.param.Name); });


// "Создать новый файл" opens the file afresh, whether it was made or could not be written and
// the old file was read again: every row and figure of the main table and of the portfolio
// (quoted funds, shares and metals with their prices) is what a fresh start of the program over
// the resulting file shows, and the quote updater, stopped for the change, runs again as after
// a start.
struct TsxNewFileCase
{
  const char* Name;
  int Fault; // 0: the new file is made
};

class NewFileReopen : public WriteFaultTest
{
};

TEST_F(NewFileReopen, ShowsWhatAFreshStartShowsAndTheQuotesRunAgain)
{
  const TsxNewFileCase cases[] = {{"made", 0}, {"not written, disk full", ENOSPC}, {"not written, read-only", EROFS}};
  for (const TsxNewFileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeFile();
    Start();
    const auto* updater = dynamic_cast<const TsxPortfolioUpdater*>(Pages->PortfolioDataUpdater());
    ASSERT_NE(updater, nullptr);
    ASSERT_FALSE(updater->Stopped());
    if (c.Fault != 0)
      Fault.FailFrom(1, c.Fault);
    EXPECT_EQ(Manager->CreateNewFile(), c.Fault == 0);
    Fault.Clear();
    EXPECT_FALSE(updater->Stopped()) << "the quote updater is not started again";
    const std::string shown = Figures();
    EXPECT_TRUE(Told([&] { Manager->Save(cAllParts); })) << "Ctrl+S with room failed";
    Kill();
    Start();
    EXPECT_EQ(LinesThatDiffer(shown, Figures()), "") << "a fresh start over the file shows other figures";
    Kill();
  }
}
