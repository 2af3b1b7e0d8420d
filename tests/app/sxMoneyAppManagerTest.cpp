// The money application manager over the real money pages: a whole round trip of a new file
// through the data-file service, the confirmations, the settings written with a save, and the
// display switches that rewire the money control.

#include "app/sxMoneyAppManager.h"

#include "app/sxAccountingService.h"
#include "app/sxBackupService.h"
#include "app/sxDataFileService.h"
#include "app/sxGovernorService.h"
#include "app/sxMainCurrencyService.h"
#include "sxAppTestFakes.h"
#include "app/sxMoneyPagesAdapter.h"
#include "app/sxPickerItemExporters.h"
#include "core/sxDateRoutines.h"
#include "core/sxErrorLogger.h"
#include "core/sxNotificatorClass.h"
#include "core/sxFile.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxFileSystemRoutines.h"
#include "grid/sxPeriodController.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRow.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxSafeFileSaver.h"
#include "platform/sxMessageBox.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <pugixml.hpp>
#include <algorithm>
#include <gtest/gtest.h>
#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>
#include <map>
#include <sstream>
#include <tuple>

namespace {

using MT = TsxMoneyOperationType;
const TsxMoneyFiles cAllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};

using sxTest::Date;

std::vector<double> Totals(TsxCustomGrid* AGrid)
{
  std::vector<double> result;
  for (int r = 0; r < AGrid->RowCount(); ++r)
    if (TsxCustomRow* row = AGrid->GetRow(r))
      for (int c = 0; c < AGrid->ColCount(); ++c)
        if (TsxCustomNode* node = row->GetNode(c))
          result.push_back(node->Value());
  return result;
}

// A grid's rows in their order: identity, title, whether hidden, and every node value.
struct TsxRowPicture
{
  QUuid ID;
  QString Title;
  bool Hidden = false;
  std::vector<double> Values;
  bool operator==(const TsxRowPicture&) const = default;
};

void PrintTo(const TsxRowPicture& ARow, std::ostream* AOut)
{
  *AOut << qPrintable(ARow.ID.toString()) << " \"" << qPrintable(ARow.Title) << "\"" << (ARow.Hidden ? " hidden" : "")
        << " values:";
  for (double value : ARow.Values)
    if (value != 0)
      *AOut << " " << value;
}

// AIgnoredCol (when given) is pictured as zero in every row.
std::vector<TsxRowPicture> Picture(TsxCustomGrid* AGrid, int AIgnoredCol = -1)
{
  std::vector<TsxRowPicture> result;
  for (int r = 0; r < AGrid->RowCount(); ++r) {
    TsxCustomRow* row = AGrid->GetRow(r);
    if (!row)
      continue;
    TsxRowPicture picture{row->IDIfMade(), row->Title(), false, {}};
    if (auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row))
      if (const TsxCategoryRowConfig* config = configurable->UserConfig())
        picture.Hidden = config->Hidden();
    for (int c = 0; c < AGrid->ColCount(); ++c)
      if (TsxCustomNode* node = row->GetNode(c))
        picture.Values.push_back(c == AIgnoredCol ? 0 : node->Value());
    result.push_back(std::move(picture));
  }
  return result;
}

class MoneyAppManagerTest : public testing::Test
{
protected:
  void SetUp() override
  {
    TsxFiles::Clear();
    Folder = sxFileSystemRoutines::ConcatPath(sxTest::HomeFolder(), QStringLiteral("Data")) + QLatin1Char('/');
    QDir().mkpath(Folder);
    Open();
  }
  void TearDown() override
  {
    Close();
    TsxFiles::Clear();
  }

  void Open()
  {
    Pages = std::make_unique<TsxMoneyPages>();
    Pages->resize(800, 600);
    Pages->SetFileFolder(Folder);
    Pages->SetConfigFileName(QStringLiteral("iCurrentUserData.idt"));
    Pages->SetDataFileName(QStringLiteral("iCurrentUserData.idt"));
    Manager = std::make_unique<TsxMoneyAppManager>(nullptr, Pages.get());
    Manager->init();
    Backup()->SetBackupRootFolder(Folder + QStringLiteral("Backup/"));
    DataFile()->SetOnConfirmBackupBeforeAction([this](TsxDataFileService*, const QString& AAction, int& AAnswer) {
      Questions << AAction;
      AAnswer = Answer;
    });
  }
  // Cash is found again among the loaded rows.
  void SaveAndReload()
  {
    const QUuid cashID = Cash ? Cash->ID() : QUuid();
    Manager->Save(cAllParts);
    Close();
    TsxFiles::Clear();
    Open();
    Manager->Load(cAllParts);
    Cash = cashID.isNull() ? nullptr : dynamic_cast<TsxCategoryRow*>(Pages->Portfolio()->RowByID(cashID));
  }
  void Close()
  {
    Manager.reset();
    Pages.reset();
    TsxBindManager::Reset();
    Expense = nullptr;
    Cash = nullptr;
  }

  TsxDataFileService* DataFile() const { return Manager->DataFileService(); }
  TsxBackupService* Backup() const
  {
    return dynamic_cast<TsxBackupService*>(Manager->Service(TsxAppServiceKind::askBackup));
  }
  TsxAccountingService* Accounting() const
  {
    return dynamic_cast<TsxAccountingService*>(Manager->Service(TsxAppServiceKind::askAccounting));
  }
  QStringList BackupFolders() const
  {
    return QDir(Folder + QStringLiteral("Backup/")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  }
  QString FileText() const
  {
    TsxXMLDocument doc;
    if (!TsxFiles::LoadFrom(doc, Pages->DataFilePathName()) || !doc)
      return QString();
    std::ostringstream out;
    doc->save(out);
    return QString::fromStdString(out.str());
  }

  // A new file with an expense category and the default account (cash in the main
  // currency), then AMonths.size() operations of the current year, one per given month,
  // each of AAmount times its month.
  void NewFileWithExpenses(const std::vector<int>& AMonths, double AAmount = 100)
  {
    ASSERT_TRUE(Manager->CreateNewFile());
    TsxMoneyControl* control = Pages->MoneyControl();
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    Expense = control->Expenses()->Kind(0);
    if (Expense->ID().isNull())
      Expense->SetID(QUuid::createUuid());
    // the kind "cash" is a group of the cash accounts, one per currency; an account is a leaf
    Cash = dynamic_cast<TsxCategoryRow*>(portfolio->AccountCurrents()->DefaultItem());
    ASSERT_NE(Cash, nullptr);
    ASSERT_EQ(Cash->ChildRowsCount(), 0);
    if (Cash->ID().isNull())
      Cash->SetID(QUuid::createUuid());
    const int year = Pages->GetPeriodController()->Year();
    for (int month : AMonths)
      AddExpense(Date(year, month, 10), AAmount * month);
  }
  // A new file with an expense in March and one of 40 in May of the year before, saved; the
  // pages closed and the file cache cleared. APath is the file, AYear the year it showed.
  void SaveFileWithAPastExpense(QString& APath, int& AYear)
  {
    NewFileWithExpenses({3});
    AYear = Pages->GetPeriodController()->Year();
    TsxMoneyOperationInfo past;
    past.OperationID = QUuid::createUuid();
    past.OperationType = MT::mtpExpenses;
    past.CategoryID = Expense->ID();
    past.AccountID = Cash->ID();
    past.OperationDate = Date(AYear - 1, 5, 10);
    past.Sum = past.AccSum = past.CurrencySum = 40;
    ASSERT_NE(Pages->HystOps()->AddOperation(past), nullptr);
    Manager->Save(cAllParts);
    APath = Pages->DataFilePathName();
    Close();
    TsxFiles::Clear();
  }
  // The data file's document, and its bytes written back from one.
  static void ReadDocument(const QString& APath, pugi::xml_document& ADocument)
  {
    const QByteArray plain = sxCompressedForm::Decode(sxTest::ReadFile(APath));
    ASSERT_TRUE(ADocument.load_buffer(plain.constData(), static_cast<size_t>(plain.size())));
  }
  static QByteArray WriteDocument(const QString& APath, const pugi::xml_document& ADocument)
  {
    std::ostringstream out;
    ADocument.save(out, "", pugi::format_raw);
    const QByteArray bytes = sxCompressedForm::Encode(QByteArray::fromStdString(out.str()));
    sxTest::WriteFile(APath, bytes);
    return bytes;
  }
  // Makes every stored amount of the year unreadable ("12abc"): the file reads, the year does
  // not load. Answers how many operations were damaged.
  static int DamageYear(pugi::xml_document& ADocument, int AYear)
  {
    int damaged = 0;
    for (const pugi::xpath_node& period : ADocument.select_nodes("//OperationsDetails/TemporalData/Period"))
      if (period.node().attribute("Year").as_int() == AYear)
        for (pugi::xml_node category : period.node().children("Category"))
          for (pugi::xml_node operation : category.children("Operation")) {
            operation.attribute("Fact").set_value("12abc");
            ++damaged;
          }
    return damaged;
  }
  // The file of SaveFileWithAPastExpense with its past year damaged; answers its bytes.
  void SaveFileWithADamagedPastYear(QString& APath, int& AYear, QByteArray& ABytes)
  {
    ASSERT_NO_FATAL_FAILURE(SaveFileWithAPastExpense(APath, AYear));
    pugi::xml_document doc;
    ASSERT_NO_FATAL_FAILURE(ReadDocument(APath, doc));
    ASSERT_EQ(DamageYear(doc, AYear - 1), 1);
    ABytes = WriteDocument(APath, doc);
  }
  // Starts on the file in Folder as the program does: the file found and the backups begun,
  // the header and the settings read, the year shown read before the first paint and the past
  // years left for after it.
  void StartAsTheProgram()
  {
    sxFolders::SetUserFilesFolder(Folder);
    DataFile()->SetAppFolder(Folder + QStringLiteral("app/"));
    DataFile()->SetAppOnRemovableDrive(0);
    Manager->AppStarted();
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig});
    Pages->show();
    Pages->DeferHistoryLoad();
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
  }
  // The pages closed and the data folder emptied, then opened again: a row of a table starts
  // with no file.
  void StartWithAnEmptyFolder()
  {
    Close();
    TsxFiles::Clear();
    ASSERT_TRUE(QDir(Folder).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(Folder));
    Open();
  }
  // The first paint, then the past years, a year at a time.
  void PaintAndLoadThePastYears()
  {
    for (int i = 0; i < 200 && Pages->HistoryPending(); ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(5);
    }
    ASSERT_FALSE(Pages->HistoryPending());
  }
  void AddExpense(TDateTime ADate, double ASum)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = MT::mtpExpenses;
    info.CategoryID = Expense->ID();
    info.AccountID = Cash->ID();
    info.OperationDate = ADate;
    info.Sum = info.AccSum = info.CurrencySum = ASum;
    ASSERT_NE(Pages->Operations()->AddOperation(info), nullptr);
  }
  // A portfolio figure of the cash account.
  double CashValue(TsxVisualCol* ACol) const { return ACol ? Cash->GetNode(ACol->GetIndex())->Value() : NAN; }
  double CashBalance(int APeriod) const
  {
    return Cash->GetNode(Pages->Portfolio()->PortfolioColumns()->PeriodCol(APeriod, false))->Value();
  }

  // The node of a row in the fact or plan column of a period (January is period 1).
  TsxCustomNode* PeriodNode(TsxCustomRow* ARow, int APeriod, bool AIsPlan = false) const
  {
    const int col = Pages->MoneyControl()->Columns()->PeriodCol(APeriod, AIsPlan);
    return col > 0 ? ARow->GetNode(col) : nullptr;
  }

  QString Folder;
  std::unique_ptr<TsxMoneyPages> Pages;
  std::unique_ptr<TsxMoneyAppManager> Manager;
  TsxCustomRow* Expense = nullptr;
  TsxCategoryRow* Cash = nullptr;
  QStringList Questions;
  int Answer = IDNO;
};

} // namespace

TEST_F(MoneyAppManagerTest, ANewFileWithOperationsSavedAndLoadedBackThroughTheServices)
{
  NewFileWithExpenses({1, 2, 3, 7, 12});
  EXPECT_TRUE(sxFileSystemRoutines::FileExists(Pages->DataFilePathName()));
  const std::vector<double> control = Totals(Pages->MoneyControl());
  const double cashBefore = CashValue(Pages->Portfolio()->PortfolioColumns()->CurrentSum());
  ASSERT_NEAR(cashBefore, -2500, 1e-9);
  const auto rateCol = [this] { return Pages->Portfolio()->PortfolioColumns()->Rate()->GetIndex(); };
  const std::vector<TsxRowPicture> portfolio = Picture(Pages->Portfolio(), rateCol());
  SaveAndReload();
  ASSERT_TRUE(Pages->DataLoadOK());
  EXPECT_EQ(Manager->PagesAdapter()->OperationCount(), 5);
  const std::vector<double> controlAfter = Totals(Pages->MoneyControl());
  ASSERT_EQ(controlAfter.size(), control.size());
  for (std::size_t i = 0; i < control.size(); ++i)
    EXPECT_NEAR(controlAfter[i], control[i], 1e-6 * (1 + std::abs(control[i]))) << i;
  ASSERT_NE(Cash, nullptr);
  const double cash = CashValue(Pages->Portfolio()->PortfolioColumns()->CurrentSum());
  EXPECT_NEAR(cash, cashBefore, 1e-6 * (1 + std::abs(cashBefore)));

  // Every holding comes back under its identity with its figures. Loading the stored quotes
  // also sets each quoted row's rate, lists the other funds of a company already held, hidden,
  // for the user to show, and names each quoted security after its exchange: the first load
  // adds those rows.
  const std::vector<TsxRowPicture> portfolioAfter = Picture(Pages->Portfolio(), rateCol());
  const auto byID = [](const std::vector<TsxRowPicture>& ARows, const QUuid& AID) {
    return std::find_if(ARows.begin(), ARows.end(), [&](const TsxRowPicture& ARow) { return ARow.ID == AID; });
  };
  int added = 0;
  for (const TsxRowPicture& row : portfolioAfter) {
    const auto before = byID(portfolio, row.ID);
    if (before == portfolio.end()) {
      ++added;
      EXPECT_TRUE(row.Hidden) << qPrintable(row.Title);
      continue;
    }
    EXPECT_EQ(row.Hidden, before->Hidden) << qPrintable(row.Title);
    ASSERT_EQ(row.Values.size(), before->Values.size()) << qPrintable(row.Title);
    for (std::size_t i = 0; i < row.Values.size(); ++i)
      EXPECT_NEAR(row.Values[i], before->Values[i], 1e-6 * (1 + std::abs(before->Values[i])))
          << qPrintable(row.Title) << " " << i;
  }
  EXPECT_EQ(portfolioAfter.size(), portfolio.size() + static_cast<std::size_t>(added));

  // from then on a round trip changes nothing: the same rows, titles, visibility and figures
  const std::vector<TsxRowPicture> loaded = Picture(Pages->Portfolio());
  SaveAndReload();
  ASSERT_TRUE(Pages->DataLoadOK());
  const std::vector<TsxRowPicture> portfolioAgain = Picture(Pages->Portfolio());
  EXPECT_EQ(portfolioAgain.size(), loaded.size());
  for (const TsxRowPicture& row : loaded) {
    const auto again = byID(portfolioAgain, row.ID);
    if (again == portfolioAgain.end())
      ADD_FAILURE() << "lost: " << testing::PrintToString(row);
    else
      EXPECT_EQ(*again, row);
  }
  EXPECT_EQ(Totals(Pages->MoneyControl()), controlAfter);
}

// An account's balance follows its operations: what the expenses took out of the cash is its
// amount brought out, its current amount and sum (the main currency counts at rate 1), and
// the balance at the end of every month.
TEST_F(MoneyAppManagerTest, ExpensesFromCashLowerItsBalanceMonthByMonth)
{
  NewFileWithExpenses({3, 8}); // 300 in March, 800 in August
  const auto check = [this](const char* AStage) {
    SCOPED_TRACE(AStage);
    TsxPortfolioControlGridColumns* columns = Pages->Portfolio()->PortfolioColumns();
    const struct
    {
      const char* Name;
      TsxVisualCol* Col;
      double Expected;
    } figures[] = {{"brought out", columns->BringOut(), 1100},
                   {"amount brought out", columns->BringOutAmount(), 1100},
                   {"rate", columns->Rate(), 1},
                   {"current amount", columns->CurrentAmount(), -1100},
                   {"current sum", columns->CurrentSum(), -1100}};
    for (const auto& figure : figures)
      EXPECT_NEAR(CashValue(figure.Col), figure.Expected, 1e-9) << figure.Name;
    const struct
    {
      int Month;
      double Balance;
    } months[] = {{1, 0}, {2, 0}, {3, -300}, {7, -300}, {8, -1100}, {12, -1100}};
    for (const auto& month : months)
      EXPECT_NEAR(CashBalance(month.Month), month.Balance, 1e-9) << "month " << month.Month;
  };
  check("as booked");
  Pages->Portfolio()->FullRecalc();
  check("after a full recalculation");
  SaveAndReload();
  ASSERT_TRUE(Pages->DataLoadOK());
  ASSERT_NE(Cash, nullptr);
  check("after a save and a load");
}

TEST_F(MoneyAppManagerTest, AMainCurrencyChangeAsksForABackupOnlyWhenThereAreOperations)
{
  const struct
  {
    const char* Name;
    bool WithOperations;
    int Answer;
    bool Allowed;
    int Questions;
    int Backups;
  } cases[] = {{"empty file: allowed, nothing asked, no backup", false, IDCANCEL, true, 0, 0},
               {"operations, backup refused: allowed without a backup", true, IDNO, true, 1, 0},
               {"operations, cancelled: refused", true, IDCANCEL, false, 1, 0},
               {"operations, backup wanted: allowed after a backup", true, IDYES, true, 1, 1}};
  for (const auto& c : cases) {
    Close();
    TsxFiles::Clear();
    QDir(Folder).removeRecursively();
    QDir().mkpath(Folder);
    Open();
    NewFileWithExpenses(c.WithOperations ? std::vector<int>{2} : std::vector<int>{});
    Manager->Save(cAllParts);
    Manager->Load(cAllParts);
    Questions.clear();
    Answer = c.Answer;
    const int backupsBefore = static_cast<int>(BackupFolders().size());
    bool allow = !c.Allowed;
    Manager->ConfirmMainCurrencyChange(QStringLiteral("USD"), allow);
    EXPECT_EQ(allow, c.Allowed) << c.Name;
    EXPECT_EQ(Questions.size(), c.Questions) << c.Name;
    if (!Questions.isEmpty()) {
      EXPECT_EQ(Questions.first(), QStringLiteral("Замена основной валюты")) << c.Name;
    }
    EXPECT_EQ(static_cast<int>(BackupFolders().size()) - backupsBefore, c.Backups) << c.Name;
  }
}

TEST_F(MoneyAppManagerTest, CopyingACellAsksOnlyWhenTheCellHoldsOperations)
{
  NewFileWithExpenses({3});
  int asked = 0;
  int askedCount = -1;
  Manager->SetOnCopyOperationsConfirm(
      [&](TsxMoneyAppManager*, TsxCustomNode*, bool& AAllow, bool, int ACount, int, TsxCustomNode*) {
        ++asked;
        askedCount = ACount;
        AAllow = false;
      });
  // January is empty: nothing is asked and nothing copied
  Manager->CopyNodeOperations(PeriodNode(Expense, 1), PeriodNode(Expense, 2), false, 2);
  EXPECT_EQ(asked, 0);
  // March holds one operation: asked with its count; refused, nothing is copied
  Manager->CopyNodeOperations(PeriodNode(Expense, 3), PeriodNode(Expense, 4), false, 4);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(askedCount, 1);
  EXPECT_EQ(Manager->PagesAdapter()->OperationCount(), 1);
  // allowed: the copy lands in April
  Manager->SetOnCopyOperationsConfirm(nullptr);
  Manager->CopyNodeOperations(PeriodNode(Expense, 3), PeriodNode(Expense, 4), false, 4);
  EXPECT_EQ(Manager->PagesAdapter()->OperationCount(), 2);
  EXPECT_DOUBLE_EQ(std::abs(PeriodNode(Expense, 4)->Value()), 300);
}

TEST_F(MoneyAppManagerTest, TheSettingsAreWrittenOnlyWithTheConfigurationOutsideTermination)
{
  NewFileWithExpenses({});
  Manager->Save(cAllParts);
  const struct
  {
    const char* Name;
    TsxMoneyFiles Parts;
    bool Terminating;
    bool Written;
  } cases[] = {{"data alone", TsxMoneyFiles{TsxMoneyFile::mofData}, false, false},
               {"configuration while terminating", TsxMoneyFiles{TsxMoneyFile::mofConfig}, true, false},
               {"configuration", TsxMoneyFiles{TsxMoneyFile::mofConfig}, false, true}};
  int n = 0;
  for (const auto& c : cases) {
    const QString name = QStringLiteral("ProbeVariable%1").arg(++n);
    Manager->SetConfigValue(name, QStringLiteral("1"));
    Manager->SetTerminating(c.Terminating);
    Manager->Save(c.Parts);
    TsxFiles::Clear();
    EXPECT_EQ(FileText().contains(name), c.Written) << c.Name;
  }
  Manager->SetTerminating(false);
}

TEST_F(MoneyAppManagerTest, CumulativeSaldoSumsThePeriodsAndSwitchingBackRestoresThem)
{
  NewFileWithExpenses({1, 2, 3, 5});
  TsxCustomRow* saldo = Pages->MoneyControl()->Saldo();
  const int periods = Pages->MoneyControl()->Columns()->PeriodCount();
  std::vector<double> discrete;
  for (int p = 1; p <= periods; ++p)
    discrete.push_back(PeriodNode(saldo, p)->Value());
  ASSERT_DOUBLE_EQ(discrete[1], -200);

  int fired = 0;
  Manager->SetOnSaldoCalcTypeChanged([&](TsxMoneyAppManager*) { ++fired; });
  Accounting()->SetSaldoMode(TsxMoneySaldoMode::mscmCumulative);
  EXPECT_EQ(fired, 1);
  double running = 0;
  for (int p = 1; p <= periods; ++p) {
    running += discrete[static_cast<std::size_t>(p - 1)];
    EXPECT_NEAR(PeriodNode(saldo, p)->Value(), running, 1e-9) << p;
  }
  // a new operation in February moves every later cumulative figure
  AddExpense(Date(Pages->GetPeriodController()->Year(), 2, 20), 7);
  discrete[1] -= 7;
  running = 0;
  for (int p = 1; p <= periods; ++p) {
    running += discrete[static_cast<std::size_t>(p - 1)];
    EXPECT_NEAR(PeriodNode(saldo, p)->Value(), running, 1e-9) << p;
  }

  Accounting()->SetSaldoMode(TsxMoneySaldoMode::mscmDiscrete);
  for (int p = 1; p <= periods; ++p)
    EXPECT_NEAR(PeriodNode(saldo, p)->Value(), discrete[static_cast<std::size_t>(p - 1)], 1e-9) << p;
}

TEST_F(MoneyAppManagerTest, TheAccountsDisplayShowsBalancesUnderItsTitleAndSwitchesBack)
{
  NewFileWithExpenses({1, 3, 4}); // 100, 300 and 400: the cash ends January at -100, April at -800
  TsxMoneyControl* control = Pages->MoneyControl();
  TsxPortfolioControl* portfolio = Pages->Portfolio();
  TsxMoneyGroupPortfolioGroups* movement = control->Movement();
  TsxMoneyControlGridColumns* columns = control->Columns();
  // the movement's row of the cash accounts: it stands for their kind, which holds nothing but
  // the one account with operations
  TsxCustomRow* cashKind = portfolio->AccountCurrents()->Cash();
  ASSERT_EQ(Cash->GetParentRow(), cashKind);
  TsxCategoryRow* row = nullptr;
  for (int r = 0; r < control->RowCount() && !row; ++r)
    if (auto* candidate = dynamic_cast<TsxCategoryRow*>(control->GetRow(r));
        candidate && candidate != movement && candidate->BelongsToRow(movement) &&
        (candidate->GetLinkedCategoryByOpType(MT::mtpPortfolioUnknown) == cashKind ||
         candidate->GetLinkedCategoryByOpType(MT::mtpUnknown) == cashKind))
      row = candidate;
  ASSERT_NE(row, nullptr);
  // and a debt: 2000 of June's expenses paid from a consumer loan
  TsxTreeRow* consumer = portfolio->Credits()->Consumer();
  auto* loan = consumer && consumer->ChildRowsCount() > 0 ? dynamic_cast<TsxCategoryRow*>(consumer->ChildRow(0)) : nullptr;
  ASSERT_NE(loan, nullptr);
  if (loan->ID().isNull())
    loan->SetID(QUuid::createUuid());
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = MT::mtpExpenses;
    info.CategoryID = Expense->ID();
    info.AccountID = loan->ID();
    info.OperationDate = Date(Pages->GetPeriodController()->Year(), 6, 1);
    info.Sum = info.AccSum = info.CurrencySum = 2000;
    ASSERT_NE(Pages->Operations()->AddOperation(info), nullptr);
  }
  const int periods = columns->PeriodCount();
  // every node of a movement row that the switch rewires
  std::vector<int> cols;
  for (int p = 1; p <= periods; ++p)
    for (const bool isPlan : {false, true})
      cols.push_back(columns->PeriodCol(p, isPlan));
  for (TsxVisualCol* total :
       {columns->YearTotals(), columns->YearTotalsPlan(), columns->AllYearsTotals(), columns->AllYearsTotalsPlan()}) {
    ASSERT_NE(total, nullptr);
    cols.push_back(total->GetIndex());
  }
  const auto valuesOf = [&cols](TsxCustomRow* ARow) {
    std::vector<double> result;
    for (const int col : cols)
      result.push_back(ARow->GetNode(col)->Value());
    return result;
  };
  const std::vector<TsxCustomRow*> groups{movement->Investments(), movement->Assets(), movement->Accounts(),
                                          movement->Loans()};
  const std::vector<double> moved = valuesOf(row);
  std::vector<std::vector<double>> groupsMoved;
  for (TsxCustomRow* group : groups)
    groupsMoved.push_back(valuesOf(group));
  ASSERT_NEAR(moved[0], -100, 1e-9); // January's money moved out of the cash
  // The movement row's sum of its groups: the accounts count with AAccounts, the loans with
  // ALoans, the investments and the other assets are added.
  const auto expectGroupSums = [&](double AAccounts, double ALoans, const char* AMode) {
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const auto value = [&](TsxCustomRow* ARow) { return ARow->GetNode(cols[i])->Value(); };
      const double expected = value(movement->Investments()) + value(movement->Assets()) +
                              AAccounts * value(movement->Accounts()) + ALoans * value(movement->Loans());
      EXPECT_NEAR(value(movement), expected, 1e-9) << AMode << ", column " << cols[i];
    }
  };

  int fired = 0;
  Manager->SetOnAccountsOverturnDisplayTypeChanged([&](TsxMoneyAppManager*) { ++fired; });
  Accounting()->SetAccountsOverturnDisplay(TsxAccountsOverturnDisplay::aovRests);
  EXPECT_EQ(movement->Title(), QStringLiteral("Остатки"));
  const auto expectBalances = [&](const char* AStage) {
    SCOPED_TRACE(AStage);
    const double current = CashValue(portfolio->PortfolioColumns()->CurrentSum());
    for (int p = 1; p <= periods; ++p) {
      EXPECT_NEAR(PeriodNode(row, p)->Value(), CashBalance(p), 1e-9) << p;
      // the accounts hold nothing but the cash: the group shows its balance
      EXPECT_NEAR(PeriodNode(movement->Accounts(), p)->Value(), CashBalance(p), 1e-9) << p;
    }
    EXPECT_NEAR(row->GetNode(columns->YearTotals()->GetIndex())->Value(), CashBalance(periods), 1e-9);
    EXPECT_NEAR(row->GetNode(columns->AllYearsTotals()->GetIndex())->Value(), current, 1e-9);
    EXPECT_NEAR(movement->Accounts()->GetNode(columns->AllYearsTotals()->GetIndex())->Value(), current, 1e-9);
    // the debt counts against the balances from June on
    EXPECT_NEAR(PeriodNode(movement->Loans(), 5)->Value(), 0, 1e-9);
    EXPECT_NE(PeriodNode(movement->Loans(), 6)->Value(), 0);
    expectGroupSums(1, -1, "rests");
  };
  ASSERT_NEAR(CashBalance(1), -100, 1e-9);
  ASSERT_NEAR(CashBalance(4), -800, 1e-9);
  expectBalances("switched");
  // a new expense in February reaches the balances of February on and every sum above them
  AddExpense(Date(Pages->GetPeriodController()->Year(), 2, 5), 50);
  ASSERT_NEAR(CashBalance(2), -150, 1e-9);
  expectBalances("after an expense");

  Accounting()->SetAccountsOverturnDisplay(TsxAccountsOverturnDisplay::aovTransactions);
  EXPECT_EQ(movement->Title(), QStringLiteral("Движение по счетам"));
  // the rows show the money moved again, now with February's expense
  std::vector<double> movedNow = moved;
  movedNow[2] -= 50; // February's fact
  for (const int total : {0, 2}) // the year's fact and the all-years fact totals
    movedNow[static_cast<std::size_t>(2 * periods + total)] -= 50;
  const std::vector<double> movedAfter = valuesOf(row);
  ASSERT_EQ(movedAfter.size(), movedNow.size());
  for (std::size_t i = 0; i < movedNow.size(); ++i)
    EXPECT_NEAR(movedAfter[i], movedNow[i], 1e-9) << "column " << cols[i];
  EXPECT_NE(PeriodNode(movement->Loans(), 6)->Value(), 0);
  expectGroupSums(0, 1, "movement");
  EXPECT_EQ(fired, 2);
}

TEST_F(MoneyAppManagerTest, ANewFileWhileTheBalancesAreShownShowsItsBalances)
{
  NewFileWithExpenses({});
  Accounting()->SetAccountsOverturnDisplay(TsxAccountsOverturnDisplay::aovRests);
  NewFileWithExpenses({3}); // made anew: 300 in March
  TsxMoneyGroupPortfolioGroups* movement = Pages->MoneyControl()->Movement();
  EXPECT_EQ(movement->Title(), QStringLiteral("Остатки"));
  // April moved nothing but still holds March's balance
  EXPECT_NEAR(CashBalance(4), -300, 1e-9);
  EXPECT_NEAR(PeriodNode(movement->Accounts(), 4)->Value(), -300, 1e-9);
}

TEST_F(MoneyAppManagerTest, SimpleAccountingHidesTheInvestmentLoanAndAssetGroupsAndTheYieldColumns)
{
  NewFileWithExpenses({});
  TsxMoneyControl* control = Pages->MoneyControl();
  TsxPortfolioControl* portfolio = Pages->Portfolio();
  TsxPortfolioControlGridColumns* columns = portfolio->PortfolioColumns();
  const std::vector<TsxCustomNodeContainer*> rows{control->Movement(),
                                            control->Incomes()->Investment(),
                                            control->Expenses()->Investment(),
                                            control->Expenses()->Loans(),
                                            portfolio->Credits(),
                                            portfolio->Actives(),
                                            portfolio->Investments()->MutualFunds(),
                                            portfolio->Investments()->PreciousMetals(),
                                            portfolio->Investments()->Securities(),
                                            portfolio->Investments()->Realty(),
                                            portfolio->AccountCurrents()->BankAccount()};
  const std::vector<TsxVisualCol*> cols{columns->CurrentYield(),     columns->CurrentPercentage(),
                                        columns->CurrentPercentageAnnual(), columns->PotentialYield(),
                                        columns->PotentialPercentage(), columns->PotentialPercentageAnnual(),
                                        columns->StatedProfit(),     columns->StatedPercentage(),
                                        columns->StatedPercentageAnnual()};
  int fired = 0;
  Manager->SetOnAccountingModeChanged([&](TsxMoneyAppManager*) { ++fired; });
  for (const TsxMoneyAccountingMode mode : {TsxMoneyAccountingMode::macmSimple, TsxMoneyAccountingMode::macmAdvanced}) {
    Accounting()->SetAccountingMode(mode);
    const bool visible = mode == TsxMoneyAccountingMode::macmAdvanced;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ASSERT_NE(rows[i], nullptr) << i;
      EXPECT_EQ(rows[i]->Visible(), visible) << "row " << i;
    }
    for (std::size_t i = 0; i < cols.size(); ++i) {
      ASSERT_NE(cols[i], nullptr) << i;
      EXPECT_EQ(cols[i]->Visible(), visible) << "column " << i;
    }
    // the cash account stays in both modes
    EXPECT_TRUE(portfolio->AccountCurrents()->Cash()->Visible());
  }
  EXPECT_EQ(fired, 2);
}

// A load shows every group, as the advanced accounting does. A file taken up again in the simple
// accounting (a restored copy, a change of the main currency) or made anew in it hides them again:
// neither the portfolio nor the accounts a transfer offers hold the bank's trader account.
TEST_F(MoneyAppManagerTest, AFileLoadedInTheSimpleAccountingKeepsItsGroupsHiddenAndOutOfThePickers)
{
  struct TsxCase
  {
    const char* Name;
    bool MadeAnew;
  };
  for (const TsxCase& c : {TsxCase{"the file taken up again", false}, TsxCase{"a new file made", true}}) {
    SCOPED_TRACE(c.Name);
    NewFileWithExpenses({3});
    Accounting()->SetAccountingMode(TsxMoneyAccountingMode::macmSimple);
    Manager->Save(cAllParts);
    if (c.MadeAnew)
      NewFileWithExpenses({});
    else
      Manager->Load(cAllParts);
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    for (TsxTreeRow* group : std::vector<TsxTreeRow*>{portfolio->Credits(), portfolio->Actives(),
                                                      portfolio->Investments()->MutualFunds(),
                                                      portfolio->AccountCurrents()->BankAccount(),
                                                      Pages->MoneyControl()->Movement()}) {
      ASSERT_NE(group, nullptr);
      EXPECT_TRUE(group->IsHidden()) << group->Title().toStdString();
    }
    QStringList accounts;
    TsxPortfolioControlCategoryExporter exporter(portfolio);
    ASSERT_TRUE(exporter.GetCategoriesList(&accounts, TsxCategoryListKind::clkAccounts, nullptr, QUuid(), false));
    EXPECT_TRUE(accounts.filter(QStringLiteral("Наличные")).size() > 0) << accounts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(accounts.filter(QStringLiteral("Банковские счета")).isEmpty()) << accounts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(accounts.filter(QStringLiteral("трейдера")).isEmpty()) << accounts.join(QLatin1Char('\n')).toStdString();
    Accounting()->SetAccountingMode(TsxMoneyAccountingMode::macmAdvanced);
    EXPECT_FALSE(portfolio->AccountCurrents()->BankAccount()->IsHidden()) << "the advanced accounting shows it again";
  }
}

namespace {

// The data folder taken away with a file in its place: no write reaches it, also for root.
class TsxFolderTakenAway
{
public:
  explicit TsxFolderTakenAway(QString AFolder) : FFolder(std::move(AFolder))
  {
    if (FFolder.endsWith(QLatin1Char('/')))
      FFolder.chop(1);
    EXPECT_TRUE(QDir().rename(FFolder, FFolder + QStringLiteral(".away")));
    sxTest::WriteFile(FFolder, "a file where the folder was");
  }
  ~TsxFolderTakenAway() { GiveBack(); }
  TsxFolderTakenAway(const TsxFolderTakenAway&) = delete;
  TsxFolderTakenAway& operator=(const TsxFolderTakenAway&) = delete;
  void GiveBack()
  {
    if (FGivenBack)
      return;
    FGivenBack = true;
    QFile::remove(FFolder);
    EXPECT_TRUE(QDir().rename(FFolder + QStringLiteral(".away"), FFolder));
  }

private:
  QString FFolder;
  bool FGivenBack = false;
};

} // namespace

// The grids clear their changed mark when they hand their data to the file cache: a save that
// never reached the disk must not leave the changes looking saved.
TEST_F(MoneyAppManagerTest, ASaveThatDoesNotReachTheDiskLeavesTheChangesUnsaved)
{
  NewFileWithExpenses({3});
  Manager->Save(cAllParts);
  ASSERT_FALSE(Pages->DataChanged());
  AddExpense(Date(Pages->GetPeriodController()->Year(), 4, 2), 75);
  ASSERT_TRUE(Pages->DataChanged());
  const QByteArray before = sxTest::ReadFile(Pages->DataFilePathName());
  {
    TsxFolderTakenAway away(Folder);
    EXPECT_THROW(Manager->Save(cAllParts), EsxException);
    EXPECT_TRUE(Pages->DataChanged()) << "the changes are not on disk";
    away.GiveBack();
    EXPECT_EQ(sxTest::ReadFile(Pages->DataFilePathName()), before);
    Manager->Save(cAllParts);
  }
  EXPECT_FALSE(Pages->DataChanged());
  SaveAndReload();
  EXPECT_EQ(Pages->Operations()->OperationCount(), 2);
}

// The governor's rules and the start-year question depend on the number of operations.
TEST_F(MoneyAppManagerTest, TheGovernorAndTheAccountingServiceKnowTheNumberOfOperations)
{
  ASSERT_TRUE(Manager->CreateNewFile());
  auto* governor = dynamic_cast<TsxGovernorService*>(Manager->Service(TsxAppServiceKind::askGovernor));
  ASSERT_NE(governor, nullptr);
  ASSERT_TRUE(governor->Facts().OperationsCount);
  EXPECT_EQ(governor->Facts().OperationsCount(), 0);
  int asked = 0;
  Accounting()->SetOnStartYearChangeRequest([&](TsxAccountingService*, TsxYear, int& AResult) {
    ++asked;
    AResult = 2;
  });
  bool allowed = false;
  Accounting()->StartYearChangeRequested(2005, allowed);
  EXPECT_TRUE(allowed) << "no operations: nothing to ask";
  EXPECT_EQ(asked, 0);

  NewFileWithExpenses({1, 2});
  EXPECT_EQ(governor->Facts().OperationsCount(), 2);
  Accounting()->StartYearChangeRequested(2006, allowed);
  EXPECT_FALSE(allowed);
  EXPECT_EQ(asked, 1);
}

// A program update that has already finished restarts the program now: it is not taken for
// one that never came.
TEST_F(MoneyAppManagerTest, AFileOfANewerProgramAfterAFinishedUpdateRestartsAtOnce)
{
  sxTest::WriteFile(Pages->DataFilePathName(),
                    sxCompressedForm::Encode("<TallyraFile AppVersionNumber=\"999.0.0.1\"><Header><FileFormat "
                                             "FormatVersion=\"2020377\"/></Header></TallyraFile>"));
  sxAppTest::TsxFakeMainWindow window;
  Manager->SetMainForm(&window);
  Manager->AppUpdaterRefreshed();
  ASSERT_TRUE(Manager->AppUpdated());
  ASSERT_TRUE(Manager->RestartTimer().isActive()) << "a restart in half an hour";
  bool restartAsked = false;
  Manager->SetOnRestartAfterUpdate([&](bool&) { restartAsked = true; });
  Manager->SetForcedUpdateStarter([](TsxMoneyAppManager*) { ADD_FAILURE() << "no second update"; });
  QString message;
  try {
    Manager->Load(cAllParts);
  } catch (const EsxException& E) {
    message = E.Message();
  }
  EXPECT_TRUE(message.contains(QStringLiteral("Обновление программы запущено."))) << qPrintable(message);
  QCoreApplication::sendPostedEvents(&window.Receiver);
  EXPECT_EQ(window.Receiver.Messages, std::vector<quint32>{TsxCustomAppManager::cRestartMessage});
  EXPECT_FALSE(restartAsked) << "a forced restart asks nobody";
  Manager->SetMainForm(nullptr);
}

using MoneyAppManagerDeathTest = MoneyAppManagerTest;

// The child is forked: it writes into this test's log, and its end leaves the file to be read here.
TEST_F(MoneyAppManagerDeathTest, AFileOfANewerProgramForcesTheUpdateAndEndsTheProgramWhenNoneCame)
{
  GTEST_FLAG_SET(death_test_style, "fast");
  const QByteArray newer = sxCompressedForm::Encode(
      "<TallyraFile AppVersionNumber=\"999.0.0.1\"><Header><FileFormat FormatVersion=\"2020377\"/></Header>"
      "</TallyraFile>");
  sxTest::WriteFile(Pages->DataFilePathName(), newer);
  const QString asked = QStringLiteral("forced update asked ") + QUuid::createUuid().toString();
  // the update is started but never comes: the updater stays idle
  Manager->SetForcedUpdateStarter([&asked](TsxMoneyAppManager*) { sxNotificator::LogEvent(asked); });
  auto boxes = sxTest::InstallRecordingMessageBox();
  EXPECT_EXIT(Manager->Load(cAllParts), testing::ExitedWithCode(sxNotificator::FatalExitCode), "");
  const QString log = QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
  const qsizetype start = log.indexOf(asked);
  ASSERT_GE(start, 0) << "the update was not asked for";
  const qsizetype fatal = log.indexOf(QStringLiteral("Необходимо обновить программу.\r\n\r\nПрограмма завершает работу."), start);
  ASSERT_GT(fatal, start) << qPrintable(log.mid(start));
  // the message names the newer version before the fatal words
  EXPECT_GT(log.lastIndexOf(QStringLiteral("999.0"), fatal), start);
  EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("FATAL ERROR")));
  TsxFiles::Clear();
  EXPECT_EQ(sxTest::ReadFile(Pages->DataFilePathName()), newer);
}

TEST(MoneyAppManagerSorters, CurrenciesAscendAndYearsDescendIgnoringCase)
{
  // titles only matter here
  class TsxTitled : public IsxEntity
  {
  public:
    explicit TsxTitled(QString ATitle) : FTitle(std::move(ATitle)) {}
    QUuid GetID() const override { return {}; }
    QString GetTitle() const override { return FTitle; }
    std::shared_ptr<IsxEntity> GetParentEntity() const override { return nullptr; }
    IsxEntityProperties* GetProperties() const override { return nullptr; }
    std::shared_ptr<IsxEntityRepository> GetRepository() const override { return nullptr; }
    void SetEntityPropertiesChanged(const void*) override {}

  private:
    QString FTitle;
  };
  const auto e = [](const char* ATitle) { return std::make_shared<TsxTitled>(QString::fromUtf8(ATitle)); };
  const auto usd = e("USD");
  EXPECT_FALSE(TsxCurrencySorter()(usd, usd));
  EXPECT_TRUE(TsxCurrencySorter()(e("eur"), e("USD")));
  EXPECT_FALSE(TsxCurrencySorter()(e("USD"), e("eur")));
  EXPECT_FALSE(TsxCurrencySorter()(e("RUB"), e("rub")));
  EXPECT_TRUE(TsxYearSorter()(e("2024"), e("2023")));
  EXPECT_FALSE(TsxYearSorter()(usd, usd));
}


// A load makes the money control's cells anew: a file loaded while the balances and the
// cumulative saldo are shown shows them for the loaded figures, and the pages can go while
// they are shown.
TEST_F(MoneyAppManagerTest, ALoadWhileTheBalancesAreShownShowsTheLoadedBalances)
{
  NewFileWithExpenses({1, 3});
  Manager->Save(cAllParts);
  Accounting()->SetAccountsOverturnDisplay(TsxAccountsOverturnDisplay::aovRests);
  Accounting()->SetSaldoMode(TsxMoneySaldoMode::mscmCumulative);
  AddExpense(Date(Pages->GetPeriodController()->Year(), 2, 1), 1000); // not saved
  TsxCustomRow* accounts = Pages->MoneyControl()->Movement()->Accounts();
  EXPECT_NEAR(PeriodNode(accounts, 3)->Value(), -1400, 1e-9);
  const QUuid cashID = Cash->ID();
  TsxFiles::Clear();
  Manager->Load(cAllParts);
  ASSERT_TRUE(Pages->DataLoadOK());
  Cash = dynamic_cast<TsxCategoryRow*>(Pages->Portfolio()->RowByID(cashID));
  ASSERT_NE(Cash, nullptr);
  EXPECT_EQ(Pages->MoneyControl()->Movement()->Title(), QStringLiteral("Остатки"));
  EXPECT_NEAR(CashBalance(3), -400, 1e-9);
  for (int p = 1; p <= 4; ++p)
    EXPECT_NEAR(PeriodNode(accounts, p)->Value(), CashBalance(p), 1e-9) << p;
  // the saldo runs on: -100 in January, -400 from March
  const double saldo[] = {-100, -100, -400, -400};
  for (int p = 1; p <= 4; ++p)
    EXPECT_NEAR(PeriodNode(Pages->MoneyControl()->Saldo(), p)->Value(), saldo[p - 1], 1e-9) << p;
}

namespace {

// The operations of every year stored in a data file: year to (OperationID, AccSum, Fact).
std::map<int, std::vector<std::tuple<QByteArray, QByteArray, QByteArray>>> StoredOperations(const QString& AFile)
{
  std::map<int, std::vector<std::tuple<QByteArray, QByteArray, QByteArray>>> result;
  TsxXMLDocument doc;
  if (!TsxFiles::LoadFrom(doc, AFile) || !doc)
    return result;
  const pugi::xml_node data =
    doc->document_element().child("MoneyControlData").child("OperationsDetails").child("TemporalData");
  for (pugi::xml_node period : data.children("Period"))
    for (pugi::xml_node category : period.children("Category"))
      for (pugi::xml_node operation : category.children("Operation"))
        result[period.attribute("Year").as_int()].emplace_back(operation.attribute("OperationID").value(),
                                                              operation.attribute("AccSum").value(),
                                                              operation.attribute("Fact").value());
  return result;
}

} // namespace

// The older two-file layout of an older format: the migrations run on the loaded grids, and the
// converted file is made from what they left, so every year, not only the one shown, carries
// the migrated values (here the sums in the account's currency that files before 2016316 lack).
TEST_F(MoneyAppManagerTest, TheTwoFileLayoutOfAnOlderFormatIsConvertedWithEveryYearMigrated)
{
  NewFileWithExpenses({2, 5});
  Manager->Save(cAllParts);
  DataFile()->FlushDataCache();
  const int shown = Pages->GetPeriodController()->Year();

  // The same operations in the two years before, under IDs of their own; no operation has its
  // sum in the account's currency, and the header says 2016315.
  TsxXMLDocument doc;
  ASSERT_TRUE(TsxFiles::LoadFrom(doc, Pages->DataFilePathName()));
  auto file = sxNewXMLDocument();
  file->reset(*doc);
  pugi::xml_node root = file->document_element();
  root.child("Header").child("FileFormat").attribute("FormatVersion") = 2016315;
  pugi::xml_node data = root.child("MoneyControlData").child("OperationsDetails").child("TemporalData");
  const pugi::xml_node current = data.find_child_by_attribute("Period", "Year", QByteArray::number(shown).constData());
  ASSERT_TRUE(current);
  for (int year : {shown - 2, shown - 1}) {
    pugi::xml_node period = data.append_copy(current);
    period.attribute("Year") = year;
    for (pugi::xml_node category : period.children("Category"))
      for (pugi::xml_node operation : category.children("Operation"))
        operation.attribute("OperationID") = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1().constData();
  }
  for (pugi::xml_node period : data.children("Period"))
    for (pugi::xml_node category : period.children("Category"))
      for (pugi::xml_node operation : category.children("Operation")) {
        operation.remove_attribute("AccSum");
        operation.remove_attribute("AccRate");
      }
  Close();
  TsxFiles::Clear();
  QFile::remove(Folder + QStringLiteral("iCurrentUserData.idt"));
  for (const char* name : {"tlraConfig.idt", "tlraData.idt"}) {
    TsxFiles::SaveTo(file, Folder + QString::fromLatin1(name));
    TsxFiles::Clear();
  }

  Open();
  Pages->SetConfigFileName(QStringLiteral("tlraConfig.idt"));
  Pages->SetDataFileName(QStringLiteral("tlraData.idt"));
  Manager->Load(cAllParts);
  ASSERT_TRUE(Pages->DataLoadOK());
  DataFile()->ConvertDataFilesToLatestFormat();
  DataFile()->FlushDataCache();
  ASSERT_EQ(Pages->DataFileName(), QStringLiteral("iCurrentUserData.idt"));
  Close();
  TsxFiles::Clear();
  EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("tlraData.idt")));

  const auto stored = StoredOperations(Folder + QStringLiteral("iCurrentUserData.idt"));
  ASSERT_EQ(stored.size(), 3u);
  for (const auto& [year, operations] : stored) {
    EXPECT_EQ(operations.size(), 2u) << year;
    for (const auto& [id, accSum, fact] : operations)
      EXPECT_EQ(accSum, fact) << year << " " << id.constData();
  }
  // The header says the current format: the file is not migrated again.
  TsxXMLDocument converted;
  ASSERT_TRUE(TsxFiles::LoadFrom(converted, Folder + QStringLiteral("iCurrentUserData.idt")));
  EXPECT_EQ(converted->document_element().child("Header").child("FileFormat").attribute("FormatVersion").as_uint(),
            2020377u);
}

// In the older two-file layout the year totals are in the data file, not in the one that
// holds the configuration: a conversion of the main currency converts them there.
TEST_F(MoneyAppManagerTest, AConversionOfTheMainCurrencyConvertsTheTotalsOfTheDataFileOfTwo)
{
  NewFileWithExpenses({2});
  const QByteArray category = Expense->ID().toString(QUuid::WithBraces).toUpper().toLatin1();
  Manager->Save(cAllParts);
  DataFile()->FlushDataCache();
  TsxXMLDocument doc;
  ASSERT_TRUE(TsxFiles::LoadFrom(doc, Pages->DataFilePathName()));
  auto file = sxNewXMLDocument();
  file->reset(*doc);
  pugi::xml_node data = file->document_element().child("MoneyControlData");
  pugi::xml_node summary = data.child("OperationsSummary");
  if (!summary)
    summary = data.append_child("OperationsSummary");
  pugi::xml_node temporal = summary.child("TemporalData");
  if (!temporal)
    temporal = summary.append_child("TemporalData");
  pugi::xml_node totals = temporal.append_child("Category");
  totals.append_attribute("ID") = category.constData();
  pugi::xml_node year = totals.append_child("TotalsOfYear");
  year.append_attribute("Year") = 2015;
  year.append_attribute("FactValue") = "1000";
  Close();
  TsxFiles::Clear();
  QFile::remove(Folder + QStringLiteral("iCurrentUserData.idt"));
  for (const char* name : {"tlraConfig.idt", "tlraData.idt"}) {
    TsxFiles::SaveTo(file, Folder + QString::fromLatin1(name));
    TsxFiles::Clear();
  }
  Open();
  Pages->SetConfigFileName(QStringLiteral("tlraConfig.idt"));
  Pages->SetDataFileName(QStringLiteral("tlraData.idt"));
  Manager->Load(cAllParts);
  ASSERT_TRUE(Pages->DataLoadOK());

  auto* currency = dynamic_cast<TsxMainCurrencyService*>(Manager->Service(TsxAppServiceKind::askCurrency));
  ASSERT_NE(currency, nullptr);
  currency->MainCurrencyChange(nullptr, "USD", false, 0.5, "RUS");
  DataFile()->FlushDataCache();
  Close();
  TsxFiles::Clear();
  sxConstants::GlobalCurrencyList().SetMainCurrency(sxConstants::GlobalCurrencyList().GetCurrency("RUB"));

  const auto storedTotal = [&](const char* AFile) {
    TsxXMLDocument stored;
    if (!TsxFiles::LoadFrom(stored, Folder + QString::fromLatin1(AFile)))
      return QByteArray();
    const pugi::xml_node found = stored->document_element()
                                   .child("MoneyControlData")
                                   .child("OperationsSummary")
                                   .child("TemporalData")
                                   .find_child_by_attribute("Category", "ID", category.constData());
    return QByteArray(found.find_child_by_attribute("TotalsOfYear", "Year", "2015").attribute("FactValue").value());
  };
  EXPECT_EQ(storedTotal("tlraData.idt"), QByteArray("500"));
  EXPECT_EQ(storedTotal("tlraConfig.idt"), QByteArray("1000"));
}

// A file whose past year cannot be read, found only after the first paint (the past years load
// then): the load fails as when the year shown fails, reported once through OnLoadFailed with the
// damaged year, the file set aside once and the data counted as not loaded. And the load writes
// not a byte of the file, though its stored totals wanted repairing and the start-up flushes
// the file cache before the past years are read.
TEST_F(MoneyAppManagerTest, APastYearThatFailsAfterTheFirstPaintFailsTheLoadAndWritesNoByteOfTheFile)
{
  QString path;
  int year = 0;
  ASSERT_NO_FATAL_FAILURE(SaveFileWithAPastExpense(path, year));

  // The past year's amount unreadable, and the stored totals gone (the load would repair them).
  pugi::xml_document doc;
  ASSERT_NO_FATAL_FAILURE(ReadDocument(path, doc));
  ASSERT_EQ(DamageYear(doc, year - 1), 1);
  int totals = 0;
  for (const pugi::xpath_node& stored : doc.select_nodes("//OperationsSummary/TemporalData"))
    while (pugi::xml_node category = stored.node().child("Category")) {
      stored.node().remove_child(category);
      ++totals;
    }
  ASSERT_GT(totals, 0);
  const QByteArray damaged = WriteDocument(path, doc);

  Open();
  QStringList reported;
  DataFile()->SetOnLoadFailed([&](TsxDataFileService*, const QString& AMessage) { reported << AMessage; });
  int setAside = 0;
  Pages->SetOnCorruptFile([&](const QString& AFile, TsxFileCorruptReason) {
    EXPECT_EQ(AFile, path);
    ++setAside;
  });
  Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig});
  Pages->show();
  Pages->DeferHistoryLoad();
  Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
  ASSERT_TRUE(Pages->HistoryPending());
  EXPECT_TRUE(reported.isEmpty());
  Manager->FlushDataCache();
  EXPECT_EQ(sxTest::ReadFile(path), damaged) << "written before the past years were read";

  // The first paint, then the past years, a year at a time.
  for (int i = 0; i < 200 && Pages->HistoryPending(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  ASSERT_FALSE(Pages->HistoryPending());
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported[0].contains(QStringLiteral("Файл данных повреждён"))) << reported[0].toStdString();
  EXPECT_TRUE(reported[0].contains(QString::number(year - 1))) << reported[0].toStdString();
  EXPECT_EQ(setAside, 1);
  EXPECT_FALSE(Pages->DataLoadOK());
  EXPECT_TRUE(DataFile()->LoadFailedOnFile());
  Manager->FlushDataCache();
  DataFile()->FlushDataCacheOnClose();
  EXPECT_EQ(sxTest::ReadFile(path), damaged);
}

// A file of an older format is migrated as it opens, and the migrated file is written back. A
// past year that does not read, found once the migration has started (the start-up reads the
// past years after the first paint), fails the load and leaves the file as it was, byte for
// byte: the migration is written only over a file whose every year was read. A sound file of
// the same format migrates every year and is saved in the current format.
TEST_F(MoneyAppManagerTest, AnOlderFormatIsWrittenBackOnlyWhenEveryYearOfItLoaded)
{
  struct TsxCase
  {
    const char* Name;
    unsigned Version;
    bool DamagedPastYear;
  };
  const TsxCase cases[] = {
    {"sums in the account's currency missing, a past year damaged", 2016315, true},
    {"untitled built-in categories, a past year damaged", 2018345, true},
    {"sums in the account's currency missing, every year sound", 2016315, false},
    {"untitled built-in categories, every year sound", 2018345, false},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NO_FATAL_FAILURE(StartWithAnEmptyFolder());
    QString path;
    int year = 0;
    ASSERT_NO_FATAL_FAILURE(SaveFileWithAPastExpense(path, year));

    // The older format: its number in the header, no operation with its sum in the account's
    // currency, and (in the damaged rows) a past year's amount that does not read.
    pugi::xml_document doc;
    const QByteArray plain = sxCompressedForm::Decode(sxTest::ReadFile(path));
    ASSERT_TRUE(doc.load_buffer(plain.constData(), static_cast<size_t>(plain.size())));
    doc.document_element().child("Header").child("FileFormat").attribute("FormatVersion") = c.Version;
    int pastOperations = 0;
    for (const pugi::xpath_node& period : doc.select_nodes("//OperationsDetails/TemporalData/Period"))
      for (pugi::xml_node category : period.node().children("Category"))
        for (pugi::xml_node operation : category.children("Operation")) {
          operation.remove_attribute("AccSum");
          operation.remove_attribute("AccRate");
          if (period.node().attribute("Year").as_int() != year - 1)
            continue;
          ++pastOperations;
          if (c.DamagedPastYear)
            operation.attribute("Fact").set_value("12abc");
        }
    ASSERT_EQ(pastOperations, 1);
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    const QByteArray older = sxCompressedForm::Encode(QByteArray::fromStdString(out.str()));
    sxTest::WriteFile(path, older);

    // Opened as the start-up opens it: the past years after the first paint, the file cache
    // flushed meanwhile.
    Open();
    QStringList reported;
    DataFile()->SetOnLoadFailed([&](TsxDataFileService*, const QString& AMessage) { reported << AMessage; });
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig});
    Pages->show();
    Pages->DeferHistoryLoad();
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
    Manager->FlushDataCache();
    for (int i = 0; i < 200 && Pages->HistoryPending(); ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(5);
    }
    ASSERT_FALSE(Pages->HistoryPending());
    Manager->FlushDataCache();
    DataFile()->FlushDataCacheOnClose();

    if (c.DamagedPastYear) {
      EXPECT_FALSE(Pages->DataLoadOK());
      EXPECT_FALSE(reported.isEmpty());
      EXPECT_TRUE(sxTest::ReadFile(path) == older) << "the file was written though a past year did not load";
      continue;
    }
    EXPECT_TRUE(reported.isEmpty()) << reported.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Pages->DataLoadOK());
    TsxFiles::Clear();
    const auto stored = StoredOperations(path);
    ASSERT_EQ(stored.size(), 2u);
    for (const auto& [storedYear, operations] : stored) {
      EXPECT_EQ(operations.size(), 1u) << storedYear;
      if (c.Version >= 2016316)
        continue;
      for (const auto& [id, accSum, fact] : operations)
        EXPECT_EQ(accSum, fact) << storedYear << " " << id.constData();
    }
    TsxXMLDocument migrated;
    ASSERT_TRUE(TsxFiles::LoadFrom(migrated, path));
    EXPECT_EQ(migrated->document_element().child("Header").child("FileFormat").attribute("FormatVersion").as_uint(),
              2020377u);
  }
}

// An older file opens with the totals its operations show in the current format: the migration
// writes back and binds anew every operation of every year, and each counts where it counted.
TEST_F(MoneyAppManagerTest, AnOlderFormatShowsTheTotalsOfTheSameOperationsInTheCurrentFormat)
{
  ASSERT_NO_FATAL_FAILURE(StartWithAnEmptyFolder());
  QString path;
  int year = 0;
  ASSERT_NO_FATAL_FAILURE(SaveFileWithAPastExpense(path, year));
  const auto totals = [this] {
    Open();
    Manager->Load(cAllParts);
    EXPECT_TRUE(Pages->DataLoadOK());
    auto result = std::make_pair(Totals(Pages->MoneyControl()), Totals(Pages->Portfolio()));
    Close();
    TsxFiles::Clear();
    return result;
  };
  const auto current = totals();

  pugi::xml_document doc;
  ASSERT_NO_FATAL_FAILURE(ReadDocument(path, doc));
  doc.document_element().child("Header").child("FileFormat").attribute("FormatVersion") = 2016315;
  for (const pugi::xpath_node& period : doc.select_nodes("//OperationsDetails/TemporalData/Period"))
    for (pugi::xml_node category : period.node().children("Category"))
      for (pugi::xml_node operation : category.children("Operation")) {
        operation.remove_attribute("AccSum");
        operation.remove_attribute("AccRate");
      }
  WriteDocument(path, doc);
  const auto migrated = totals();

  for (const auto& [grid, was, is] : {std::tuple{"money control", current.first, migrated.first},
                                      std::tuple{"portfolio", current.second, migrated.second}}) {
    SCOPED_TRACE(grid);
    ASSERT_EQ(is.size(), was.size());
    for (std::size_t i = 0; i < was.size(); ++i)
      EXPECT_NEAR(is[i], was[i], 1e-6 * (1 + std::abs(was[i]))) << i;
  }
}

// An operations list whose active period is no month of the year (13) is a damaged value of the
// file, refused in Russian as the others are, not with the date routine's own words.
TEST_F(MoneyAppManagerTest, AnActivePeriodOfMonthThirteenIsRefusedAsADamagedValue)
{
  NewFileWithExpenses({3});
  Manager->Save(cAllParts);
  const QString path = Pages->DataFilePathName();
  Close();
  TsxFiles::Clear();
  pugi::xml_document doc;
  const QByteArray plain = sxCompressedForm::Decode(sxTest::ReadFile(path));
  ASSERT_TRUE(doc.load_buffer(plain.constData(), static_cast<size_t>(plain.size())));
  const pugi::xpath_node config = doc.select_node("//MoneyControlConfig/*[@ConfigName='TsxMoneyOperations']");
  ASSERT_TRUE(config);
  pugi::xml_attribute active = config.node().attribute("ActivePeriod");
  if (!active)
    active = config.node().append_attribute("ActivePeriod");
  active.set_value("13");
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  sxTest::WriteFile(path, sxCompressedForm::Encode(QByteArray::fromStdString(out.str())));

  Open();
  QStringList reported;
  DataFile()->SetOnLoadFailed([&](TsxDataFileService*, const QString& AMessage) { reported << AMessage; });
  Manager->Load(cAllParts);
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported[0].contains(QStringLiteral("Файл данных повреждён"))) << reported[0].toStdString();
  EXPECT_TRUE(reported[0].contains(QStringLiteral("неверное значение \"ActivePeriod\": \"13\"")))
    << reported[0].toStdString();
  EXPECT_FALSE(reported[0].contains(QStringLiteral("Set active period"))) << reported[0].toStdString();
}

// A group that "Расширенный учет" brings back is shown open, as the groups shown all along
// are, whatever fold it had (a new file starts with the loans folded): its rows show at once,
// without Ctrl+3. A group inside it keeps its own fold.
TEST_F(MoneyAppManagerTest, AGroupThatTheAdvancedAccountingBringsBackIsShownOpen)
{
  NewFileWithExpenses({});
  TsxMoneyControl* control = Pages->MoneyControl();
  TsxPortfolioControl* portfolio = Pages->Portfolio();
  const std::vector<TsxTreeRow*> groups{control->Movement(),        control->Expenses()->Loans(),
                                        portfolio->Credits(),       portfolio->Actives(),
                                        portfolio->Investments()->MutualFunds()};
  TsxTreeRow* welfare = nullptr;
  for (int i = 0; i < portfolio->Actives()->ChildRowsCount() && !welfare; ++i)
    if (portfolio->Actives()->ChildRow(i)->Appointment() == QByteArrayLiteral("Portfolio:OtherActives:Welfare"))
      welfare = portfolio->Actives()->ChildRow(i);
  ASSERT_NE(welfare, nullptr);
  ASSERT_TRUE(welfare->Collapsed()) << "a new file folds the welfare group";
  ASSERT_TRUE(portfolio->Credits()->Collapsed()) << "a new file folds the loans";
  for (const TsxMoneyAccountingMode mode : {TsxMoneyAccountingMode::macmSimple, TsxMoneyAccountingMode::macmAdvanced})
    Accounting()->SetAccountingMode(mode);
  for (TsxTreeRow* group : groups) {
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->IsHidden()) << group->Title().toStdString();
    EXPECT_FALSE(group->Collapsed()) << group->Title().toStdString();
  }
  ASSERT_GT(portfolio->Credits()->ChildRowsCount(), 0);
  EXPECT_FALSE(portfolio->Credits()->ChildRow(0)->IsHidden()) << "the loans show without Ctrl+3";
  EXPECT_TRUE(welfare->Collapsed()) << "a group inside one that came back keeps its fold";
}

// The copy of the data file that a start keeps is made once every year of the file has loaded
// (the past years after the first paint): a file whose past year does not read leaves only the
// copy set aside, and no ordinary copy of its damaged bytes is listed as a backup. The copy
// holds the file as it was opened, also when a save comes before the past years were read.
TEST_F(MoneyAppManagerTest, TheCopyOfTheOpenedFileIsMadeOnlyOnceEveryYearOfItLoaded)
{
  struct TsxCase
  {
    const char* Name;
    bool DamagedPastYear;
    bool SaveBeforeThePastYears;
  };
  const TsxCase cases[] = {
    {"a sound file", false, false},
    {"a past year that does not read", true, false},
    {"a save before the past years are read", false, true},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NO_FATAL_FAILURE(StartWithAnEmptyFolder());
    QString path;
    int year = 0;
    QByteArray opened;
    if (c.DamagedPastYear) {
      ASSERT_NO_FATAL_FAILURE(SaveFileWithADamagedPastYear(path, year, opened));
    } else {
      ASSERT_NO_FATAL_FAILURE(SaveFileWithAPastExpense(path, year));
      opened = sxTest::ReadFile(path);
    }

    Open();
    ASSERT_NO_FATAL_FAILURE(StartAsTheProgram());
    ASSERT_TRUE(Pages->HistoryPending());
    const QString copy = Backup()->GetBackupFolder() + QStringLiteral("iCurrentUserData.idt");
    EXPECT_FALSE(QFile::exists(copy)) << "copied before the past years were read";
    if (c.SaveBeforeThePastYears) {
      Expense = Pages->MoneyControl()->Expenses()->Kind(0);
      Cash = dynamic_cast<TsxCategoryRow*>(Pages->Portfolio()->AccountCurrents()->DefaultItem());
      ASSERT_NE(Cash, nullptr);
      AddExpense(Date(year, 4, 10), 77);
      Manager->Save(cAllParts);
      EXPECT_NE(sxTest::ReadFile(path), opened) << "the save wrote nothing";
    }
    ASSERT_NO_FATAL_FAILURE(PaintAndLoadThePastYears());

    const QStringList kept = QDir(Backup()->GetBackupFolder()).entryList(QDir::Files);
    if (c.DamagedPastYear) {
      EXPECT_FALSE(Pages->DataLoadOK());
      EXPECT_EQ(kept.filter(QStringLiteral(".Corrupt.")).size(), 1) << kept.join(QLatin1Char(',')).toStdString();
      EXPECT_FALSE(QFile::exists(copy)) << "an ordinary copy of a file that did not load";
      continue;
    }
    EXPECT_TRUE(Pages->DataLoadOK());
    ASSERT_TRUE(QFile::exists(copy)) << kept.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(sxTest::ReadFile(copy) == opened) << "the copy is not the file as it was opened";
  }
}

// A new file leaves no copies of its own set-up steps: it holds no data of the user's to keep,
// whatever file it replaces (one whose past year did not read too, the file the start shows
// the backups page for) and on the first start.
TEST_F(MoneyAppManagerTest, ANewFileLeavesNoCopiesOfItsOwnSetUp)
{
  enum class TsxBefore
  {
    bfNoFile,
    bfSoundFile,
    bfDamagedPastYear
  };
  const struct
  {
    const char* Name;
    TsxBefore Before;
  } cases[] = {
    {"the first start", TsxBefore::bfNoFile},
    {"in place of a sound file", TsxBefore::bfSoundFile},
    {"in place of a file whose past year does not read", TsxBefore::bfDamagedPastYear},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NO_FATAL_FAILURE(StartWithAnEmptyFolder());
    QString path;
    int year = 0;
    QByteArray bytes;
    if (c.Before == TsxBefore::bfSoundFile)
      ASSERT_NO_FATAL_FAILURE(SaveFileWithAPastExpense(path, year));
    else if (c.Before == TsxBefore::bfDamagedPastYear)
      ASSERT_NO_FATAL_FAILURE(SaveFileWithADamagedPastYear(path, year, bytes));
    else
      Close();
    Open();
    if (c.Before == TsxBefore::bfNoFile) {
      sxFolders::SetUserFilesFolder(Folder);
      DataFile()->SetAppFolder(Folder + QStringLiteral("app/"));
      DataFile()->SetAppOnRemovableDrive(0);
      Manager->AppStarted();
    } else {
      ASSERT_NO_FATAL_FAILURE(StartAsTheProgram());
      ASSERT_NO_FATAL_FAILURE(PaintAndLoadThePastYears());
      ASSERT_EQ(Pages->DataLoadOK(), c.Before == TsxBefore::bfSoundFile);
    }
    const QStringList before = BackupFolders();

    ASSERT_TRUE(Manager->CreateNewFile());
    EXPECT_TRUE(Pages->DataLoadOK());
    QStringList made = BackupFolders();
    for (const QString& folder : before)
      made.removeAll(folder);
    EXPECT_TRUE(made.filter(QStringLiteral("patching")).isEmpty()) << made.join(QLatin1Char(',')).toStdString();
    Manager->Save(cAllParts);
    TsxFiles::Clear();
    TsxXMLDocument written;
    ASSERT_TRUE(TsxFiles::LoadFrom(written, Pages->DataFilePathName()));
    EXPECT_EQ(written->document_element().child("Header").child("FileFormat").attribute("FormatVersion").as_uint(),
              2020377u);
  }
}

// A value the next start would refuse never reaches the file, whichever write takes it there
// (Ctrl+S, the settings written at a close answered "Нет"): the save is refused naming the
// holding and its field, and the file keeps what it held. The largest value the boxes take
// is written and read back as it was.
TEST_F(MoneyAppManagerTest, AValueTheNextStartWouldRefuseNeverReachesTheFile)
{
  NewFileWithExpenses({3});
  TsxPortfolioControl* portfolio = Pages->Portfolio();
  TsxAppointment appointment;
  appointment.Name = portfolio->Actives()->Vehicles()->Appointment() + ":UserDefined:car";
  auto* car = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(
    portfolio->GetRow(portfolio->AddNewRow(&appointment, portfolio->Actives()->Vehicles())));
  ASSERT_NE(car, nullptr);
  car->SetID(QUuid::createUuid());
  car->SetUserbyAdded(true);
  car->SetTitle(QStringLiteral("Машина"));
  Manager->Save(cAllParts);
  const QUuid carID = car->ID();
  const QString cashTitle = Cash->Title();
  const auto node = [&](TsxCustomRow* ARow, TsxVisualCol* (TsxPortfolioControlGridColumns::*AColumn)() const) {
    return ARow->GetNode((portfolio->PortfolioColumns()->*AColumn)()->GetIndex());
  };

  const struct
  {
    const char* name;
    bool onCar; // else on the cash account
    TsxVisualCol* (TsxPortfolioControlGridColumns::*column)() const;
    double value;
    const char* field; // in the refusal; nullptr: saved and read back
  } cases[] = {
    {"a car's price of 10^15", true, &TsxPortfolioControlGridColumns::Rate, 1e15, "Текущая стоимость"},
    {"a yield of 10^20 %", false, &TsxPortfolioControlGridColumns::Yield, 1e20, "Доходность"},
    {"a car's price as large as its box takes", true, &TsxPortfolioControlGridColumns::Rate, 999999999999, nullptr},
    {"a yield as large as its box takes", false, &TsxPortfolioControlGridColumns::Yield, 99999999999.99, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    car = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(portfolio->RowByID(carID));
    ASSERT_NE(car, nullptr);
    TsxCustomRow* row = c.onCar ? static_cast<TsxCustomRow*>(car) : Cash;
    node(row, c.column)->SetValue(c.value);
    const QByteArray before = sxTest::ReadFile(Pages->DataFilePathName());
    if (c.field) {
      try {
        Manager->Save(cAllParts);
        ADD_FAILURE() << "the save went through";
      } catch (const EsxDataModificationError& E) {
        EXPECT_TRUE(E.Message().contains(QString::fromUtf8(c.field))) << E.Message().toStdString();
        EXPECT_TRUE(E.Message().contains(c.onCar ? QStringLiteral("Машина") : cashTitle)) << E.Message().toStdString();
      }
      EXPECT_EQ(sxTest::ReadFile(Pages->DataFilePathName()), before) << "the file changed";
      // The close answered "Нет" writes the settings, the portfolio among them, and the
      // window's end clears the file cache.
      Pages->SaveConfig(Pages->DataFilePathName());
      DataFile()->FlushDataCacheOnClose();
      EXPECT_THROW(TsxFiles::Clear(), EsxDataModificationError);
      EXPECT_EQ(sxTest::ReadFile(Pages->DataFilePathName()), before) << "the close wrote the file";
      // The program ends, its services gone: the file cache that goes last writes nothing either.
      const QString path = Pages->DataFilePathName();
      Close();
      EXPECT_THROW(TsxFiles::Clear(), EsxDataModificationError);
      EXPECT_EQ(sxTest::ReadFile(path), before) << "the end of the program wrote the file";
      TsxFiles::DiscardFile(path);
      // The next start opens the file as it was.
      Open();
      Manager->Load(cAllParts);
      ASSERT_TRUE(Pages->DataLoadOK());
      portfolio = Pages->Portfolio();
      Cash = dynamic_cast<TsxCategoryRow*>(portfolio->AccountCurrents()->DefaultItem());
      continue;
    }
    SaveAndReload();
    portfolio = Pages->Portfolio();
    ASSERT_TRUE(Pages->DataLoadOK());
    Cash = dynamic_cast<TsxCategoryRow*>(portfolio->AccountCurrents()->DefaultItem());
    car = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(portfolio->RowByID(carID));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(node(c.onCar ? static_cast<TsxCustomRow*>(car) : Cash, c.column)->Value(), c.value);
  }
}

// A past year's operation stored under the ID of one of the year shown counts under an ID of
// its own, and the user is told once the past years are read after the first paint, with
// the start's other problems.
TEST_F(MoneyAppManagerTest, AnIDOfTheYearShownRepeatedInAPastYearIsToldOnceThePastYearsAreRead)
{
  QString path;
  int year = 0;
  ASSERT_NO_FATAL_FAILURE(SaveFileWithAPastExpense(path, year));
  pugi::xml_document doc;
  ASSERT_NO_FATAL_FAILURE(ReadDocument(path, doc));
  QByteArray shownID;
  pugi::xml_node pastOperation;
  for (const pugi::xpath_node& period : doc.select_nodes("//OperationsDetails/TemporalData/Period"))
    for (const pugi::xpath_node& operation : period.node().select_nodes(".//Operation")) {
      if (period.node().attribute("Year").as_int() == year)
        shownID = operation.node().attribute("OperationID").value();
      else
        pastOperation = operation.node();
    }
  ASSERT_FALSE(shownID.isEmpty());
  ASSERT_TRUE(pastOperation);
  pastOperation.attribute("OperationID").set_value(shownID.constData());
  WriteDocument(path, doc);

  Open();
  Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig});
  Pages->show();
  Pages->DeferHistoryLoad();
  Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
  ASSERT_TRUE(Pages->HistoryPending());
  EXPECT_EQ(DataFile()->TakeStartupProblems(), QStringList());
  for (int i = 0; i < 200 && Pages->HistoryPending(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  ASSERT_FALSE(Pages->HistoryPending());
  const QUuid id = QUuid::fromString(QLatin1String(shownID));
  EXPECT_GE(Pages->Operations()->OperationByID(id), 0);
  EXPECT_LT(Pages->HystOps()->OperationByID(id), 0);
  EXPECT_EQ(Pages->HystOps()->OperationCount(), 1);
  const QStringList told = DataFile()->TakeStartupProblems();
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains(QStringLiteral("%1 за %2 год совпадает по идентификатору с другой операцией за %3 год")
                                 .arg(QLatin1String(shownID))
                                 .arg(year - 1)
                                 .arg(year)))
    << told[0].toStdString();
}

// A past year's copy of an operation given an ID of its own reaches the file with the next save
// of the data, whatever year is shown: the start after it has nothing to tell. "Нет" at the
// close keeps the file as it was, and the next start tells it again.
TEST_F(MoneyAppManagerTest, AnIDGivenToAPastYearsCopyReachesTheFileWithTheNextSave)
{
  QString path;
  int year = 0;
  ASSERT_NO_FATAL_FAILURE(SaveFileWithAPastExpense(path, year));
  pugi::xml_document doc;
  ASSERT_NO_FATAL_FAILURE(ReadDocument(path, doc));
  QByteArray shownID;
  pugi::xml_node pastOperation;
  for (const pugi::xpath_node& period : doc.select_nodes("//OperationsDetails/TemporalData/Period"))
    for (const pugi::xpath_node& operation : period.node().select_nodes(".//Operation")) {
      if (period.node().attribute("Year").as_int() == year)
        shownID = operation.node().attribute("OperationID").value();
      else
        pastOperation = operation.node();
    }
  ASSERT_TRUE(pastOperation);
  pastOperation.attribute("OperationID").set_value(shownID.constData());
  const QByteArray repeated = WriteDocument(path, doc);
  const auto start = [&] {
    Open();
    StartAsTheProgram();
    PaintAndLoadThePastYears();
  };
  const auto told = [&] {
    const QStringList problems = DataFile()->TakeStartupProblems();
    return problems.join(QLatin1Char('\n')).contains(QStringLiteral("совпадает по идентификатору"));
  };
  const struct
  {
    const char* Name;
    bool Save;        // Ctrl+S, else the close answered "Нет"
    bool ToldAgain;   // at the start after it
  } cases[] = {{"Ctrl+S", true, false}, {"the close answered \"Нет\"", false, true}};
  for (const auto& c : cases) {
    Close();
    TsxFiles::Clear();
    sxTest::WriteFile(path, repeated);
    start();
    ASSERT_FALSE(HasFatalFailure()) << c.Name;
    EXPECT_TRUE(told()) << c.Name;
    // The correction waits to be written: the close asks.
    EXPECT_TRUE(Pages->DataChanged()) << c.Name;
    if (c.Save)
      Manager->Save(cAllParts);
    else
      Manager->Save(TsxMoneyFiles{TsxMoneyFile::mofConfig});
    Close();
    TsxFiles::Clear();
    start();
    ASSERT_FALSE(HasFatalFailure()) << c.Name;
    EXPECT_EQ(told(), c.ToldAgain) << c.Name;
    // Both operations count, each once, under IDs of their own.
    const QUuid id = QUuid::fromString(QLatin1String(shownID));
    EXPECT_GE(Pages->Operations()->OperationByID(id), 0) << c.Name;
    EXPECT_EQ(Pages->HystOps()->OperationCount(), 1) << c.Name;
    EXPECT_LT(Pages->HystOps()->OperationByID(id), 0) << c.Name;
  }
}

// A file that holds the cash account twice under one code, by two IDs that operations point to
// (as an earlier version wrote it after a change of the main currency there and back): the
// start tells the user once, the save writes the second under a code of its own, and the start
// after it has nothing to tell; both accounts and their operations are there all along.
TEST_F(MoneyAppManagerTest, TwoAccountsOfOneCodeAreToldOnceAndKeptUnderCodesOfTheirOwn)
{
  QString path;
  int year = 0;
  ASSERT_NO_FATAL_FAILURE(SaveFileWithAPastExpense(path, year));
  pugi::xml_document doc;
  ASSERT_NO_FATAL_FAILURE(ReadDocument(path, doc));
  pugi::xml_node pastOperation;
  for (const pugi::xpath_node& period : doc.select_nodes("//OperationsDetails/TemporalData/Period"))
    if (period.node().attribute("Year").as_int() == year - 1)
      pastOperation = period.node().select_node(".//Operation").node();
  ASSERT_TRUE(pastOperation);
  const QByteArray cashID = pastOperation.attribute("AccountID").value();
  const pugi::xml_node cash =
    doc.select_node(("//GridConfig[@ConfigName='TsxPortfolioControl']//Category[@ID='" + cashID + "']").constData())
      .node();
  ASSERT_TRUE(cash);
  const QByteArray code = cash.attribute("Appointment").value();
  const QUuid otherID = QUuid::createUuid();
  const QByteArray other = otherID.toString(QUuid::WithBraces).toUpper().toLatin1();
  pugi::xml_node copy = cash.parent().insert_copy_after(cash, cash);
  copy.attribute("ID").set_value(other.constData());
  pastOperation.attribute("AccountID").set_value(other.constData());
  WriteDocument(path, doc);

  const auto told = [&] {
    return DataFile()->TakeStartupProblems().join(QLatin1Char('\n')).contains(
      QStringLiteral("строки с одним кодом и разными идентификаторами"));
  };
  for (const char* start : {"the first start", "the start after the save"}) {
    SCOPED_TRACE(start);
    Open();
    StartAsTheProgram();
    PaintAndLoadThePastYears();
    EXPECT_EQ(told(), std::string(start) == "the first start");
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    for (const QByteArray& id : {cashID, other})
      EXPECT_NE(portfolio->RowByID(QUuid::fromString(QLatin1String(id))), nullptr) << id.constData();
    EXPECT_EQ(Pages->HystOps()->OperationCount(), 1);
    if (TsxCustomRow* row = portfolio->RowByID(otherID)) {
      EXPECT_NE(row->Appointment().toUpper().toStdString(), code.toUpper().toStdString());
    }
    Manager->Save(cAllParts);
    Close();
    TsxFiles::Clear();
  }
}

// A stored total the year shown passes over (its operations count instead) that no number
// reads from: the start takes the file. After a switch to another year a write of the settings
// alone would have the next start read that total, and refuse the file: the write is refused
// instead, or the file it leaves opens again.
TEST_F(MoneyAppManagerTest, ASettingsWriteAfterAYearSwitchLeavesAFileTheNextStartOpens)
{
  QString path;
  int year = 0;
  ASSERT_NO_FATAL_FAILURE(SaveFileWithAPastExpense(path, year));
  pugi::xml_document doc;
  ASSERT_NO_FATAL_FAILURE(ReadDocument(path, doc));
  pugi::xml_node temporal = doc.select_node("//OperationsSummary/TemporalData").node();
  ASSERT_TRUE(temporal);
  pugi::xml_node category;
  {
    Open();
    StartAsTheProgram();
    PaintAndLoadThePastYears();
    ASSERT_TRUE(Pages->DataLoadOK());
    const QByteArray id =
      Pages->MoneyControl()->Expenses()->Kind(0)->ID().toString(QUuid::WithBraces).toUpper().toLatin1();
    Close();
    TsxFiles::Clear();
    category = temporal.append_child("Category");
    category.append_attribute("ID") = id.constData();
  }
  pugi::xml_node shown = category.append_child("TotalsOfYear");
  shown.append_attribute("Year") = year;
  shown.append_attribute("FactValue") = "12abc";
  shown.append_attribute("PlanValue") = "0";
  const QByteArray written = WriteDocument(path, doc);
  Open();
  StartAsTheProgram();
  PaintAndLoadThePastYears();
  ASSERT_TRUE(Pages->DataLoadOK()) << "the year shown reads its total from its operations";
  Accounting()->SetSelectedYear(year - 1);
  QCoreApplication::processEvents();
  bool refused = false;
  try {
    Manager->Save(TsxMoneyFiles{TsxMoneyFile::mofConfig, TsxMoneyFile::mofHeader});
    Manager->FlushDataCache();
  } catch (const std::exception& E) {
    // told where raised
    refused = true;
    EXPECT_TRUE(QString::fromUtf8(E.what()).contains(QStringLiteral("не сохранён"))) << E.what();
  }
  Close();
  // The close tries the refused write again, refused again, and leaves the file as it is.
  if (refused)
    TsxFiles::DiscardFile(path);
  TsxFiles::Clear();
  if (refused) {
    EXPECT_EQ(sxTest::ReadFile(path), written);
  }
  Open();
  StartAsTheProgram();
  PaintAndLoadThePastYears();
  EXPECT_TRUE(Pages->DataLoadOK()) << (refused ? "refused" : "written");
  Close();
  TsxFiles::Clear();
}

// A past year's stored total that its operations contradict: told at the start, then the save
// fails for want of room, then the user's next step and a fresh start. The file holds the old
// whole state or the new one; either way the figure follows the operations, and the note comes
// back exactly when the file still holds the old total.
TEST_F(MoneyAppManagerTest, ARecomputedTotalAfterAFailedSaveReachesTheFileWithTheNextSaveOnly)
{
  QString path;
  int year = 0;
  ASSERT_NO_FATAL_FAILURE(SaveFileWithAPastExpense(path, year));
  pugi::xml_document doc;
  ASSERT_NO_FATAL_FAILURE(ReadDocument(path, doc));
  const int past = year - 1;
  pugi::xml_node category;
  for (const pugi::xpath_node& period : doc.select_nodes("//OperationsDetails/TemporalData/Period"))
    if (period.node().attribute("Year").as_int() == past)
      category = period.node().child("Category");
  ASSERT_TRUE(category);
  // The row the operation counts in: a group's own operations go to its "Прочее".
  QByteArray categoryID = category.attribute("ID").value();
  {
    Open();
    StartAsTheProgram();
    PaintAndLoadThePastYears();
    TsxCustomRow* row = Pages->MoneyControl()->RowByID(QUuid::fromString(QLatin1String(categoryID)));
    ASSERT_NE(row, nullptr);
    if (auto* group = dynamic_cast<TsxMoneyCategoryGroup*>(row); group && group->Unknown())
      row = group->Unknown();
    ASSERT_FALSE(row->HasChildRows());
    ASSERT_FALSE(row->ID().isNull());
    categoryID = row->ID().toString(QUuid::WithBraces).toUpper().toLatin1();
    Close();
    TsxFiles::Clear();
  }
  pugi::xml_node temporal = doc.select_node("//OperationsSummary/TemporalData").node();
  ASSERT_TRUE(temporal);
  pugi::xml_node totals = temporal.find_child_by_attribute("Category", "ID", categoryID.constData());
  if (!totals) {
    totals = temporal.append_child("Category");
    totals.append_attribute("ID") = categoryID.constData();
  }
  totals.remove_child(totals.find_child_by_attribute("TotalsOfYear", "Year", std::to_string(past).c_str()));
  pugi::xml_node kept = totals.append_child("TotalsOfYear");
  kept.append_attribute("Year") = past;
  kept.append_attribute("FactValue") = "500";
  kept.append_attribute("PlanValue") = "0";
  const QByteArray wrong = WriteDocument(path, doc);
  const auto start = [&] {
    Open();
    StartAsTheProgram();
    PaintAndLoadThePastYears();
  };
  const auto told = [&] {
    return DataFile()->TakeStartupProblems().join(QLatin1Char('\n')).contains(QStringLiteral("Итоги категорий за %1 год").arg(past));
  };
  const auto storedTotal = [&] {
    pugi::xml_document saved;
    ReadDocument(path, saved);
    for (const pugi::xpath_node& t : saved.select_nodes("//OperationsSummary/TemporalData/Category/TotalsOfYear"))
      if (QUuid::fromString(QLatin1String(t.node().parent().attribute("ID").value())) ==
            QUuid::fromString(QLatin1String(categoryID)) &&
          t.node().attribute("Year").as_int() == past)
        return t.node().attribute("FactValue").as_double();
    return 0.0;
  };
  const auto save = [&] {
    try {
      Manager->Save(cAllParts);
    } catch (const std::exception&) {
      // told where raised
    }
  };
  const auto switchTo = [&](int AYear) {
    TsxAccountingService* accounting = Manager->Supports<TsxAccountingService>();
    if (Pages->DataChanged())
      save();
    else
      Manager->Save(TsxMoneyFiles{TsxMoneyFile::mofConfig});
    accounting->SetSelectedYear(AYear);
    Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
    Pages->EnsureHistoryLoaded();
  };
  const struct
  {
    const char* Name;
    std::function<void()> Next; // with room again
    bool Written;               // the recomputed total reached the file
  } cases[] = {
    {"Ctrl+S", save, true},
    {"the close answered \"Нет\"", [&] { Manager->Save(TsxMoneyFiles{TsxMoneyFile::mofConfig}); }, false},
    {"the past year and back, then Ctrl+S", [&] { switchTo(past); switchTo(year); save(); }, true},
    {"\"Все года\" and back, then Ctrl+S", [&] { switchTo(-1); switchTo(year); save(); }, true},
    {"a kill", [] {}, false},
  };
  for (const auto& c : cases) {
    Close();
    TsxFiles::Clear();
    sxTest::WriteFile(path, wrong);
    start();
    ASSERT_FALSE(HasFatalFailure()) << c.Name;
    EXPECT_TRUE(told()) << c.Name;
    TsxSafeFileSaver::SetFaultFunc(
      [](TsxSafeSaveStep AStep) { return AStep == TsxSafeSaveStep::sssWrite ? ENOSPC : 0; });
    save();
    TsxSafeFileSaver::SetFaultFunc(nullptr);
    EXPECT_EQ(storedTotal(), 500) << c.Name << ": the failed save changed the file";
    c.Next();
    if (std::string(c.Name) == "a kill")
      TsxFiles::DiscardFile(path);
    Close();
    TsxFiles::Clear();
    EXPECT_EQ(storedTotal(), c.Written ? 40 : 500) << c.Name;
    start();
    ASSERT_FALSE(HasFatalFailure()) << c.Name;
    EXPECT_EQ(told(), !c.Written) << c.Name;
    TsxCustomRow* row = Pages->MoneyControl()->RowByID(QUuid::fromString(QLatin1String(categoryID)));
    ASSERT_NE(row, nullptr) << c.Name;
    EXPECT_NEAR(row->GetNode(Pages->MoneyControl()->Columns()->IncomingTotals()->GetIndex())->Value(), 40, 1e-9)
      << c.Name;
  }
}

// "Да" to the dollar, then "Нет" back to the rouble at 80, over a salary into the cash account and
// a rouble deposit beside a dollar one: each change is saved and taken up again, and after a fresh
// open every row an operation points to is there, in the currency the changes left it (the cash
// and the deposit dollar ones now), the cash holding what the main table counts, and no two rows
// named by one appointment.
TEST_F(MoneyAppManagerTest, AfterYesAndNoBackEveryRowAnOperationPointsToIsThereAfterAFreshOpen)
{
  NewFileWithExpenses({});
  TsxPortfolioControl* portfolio = Pages->Portfolio();
  const auto idOf = [](TsxCustomRow* ARow) {
    if (ARow->ID().isNull())
      ARow->SetID(QUuid::createUuid());
    return ARow->ID();
  };
  const auto deposit = [&](const QString& ATitle, const char* ACurrency) {
    const TsxAppointment kind{QByteArray("D:") + ACurrency, ATitle};
    TsxCustomRow* group = portfolio->Investments()->Deposits();
    auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(portfolio->GetRow(portfolio->AddNewRow(&kind, group)));
    EXPECT_NE(row, nullptr);
    row->SetVisible(true);
    row->SetUserbyAdded(true);
    if (TsxCategoryRowConfig* config = row->UserConfig())
      config->SetHidden(false);
    row->SetCurrencyID(sxConstants::GlobalCurrencyList().GetCurrency(ACurrency)->ID());
    return idOf(row);
  };
  deposit(QStringLiteral("Вклад USD"), "USD");
  const QUuid roubleDeposit = deposit(QStringLiteral("Вклад"), "RUB");
  const QUuid cash = Cash->ID();
  const QUuid salary = idOf(Pages->MoneyControl()->Incomes()->JobIncomes());
  const QUuid movement = idOf(Pages->MoneyControl()->Movement()->Investments());
  const QUuid rouble = sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID();
  const QUuid dollar = sxConstants::GlobalCurrencyList().GetCurrency("USD")->ID();
  const auto add = [&](MT AType, const QUuid& ACategory, const QUuid& AHolding, double ASum) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = AType;
    info.CategoryID = ACategory;
    info.AccountID = cash;
    info.PortfolioCategoryID = AHolding;
    info.OperationDate = Date(Pages->GetPeriodController()->Year(), 3, 3);
    info.CurrencyID = rouble;
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    info.CurrencyRate = info.AccRate = info.TransferRate = 1;
    ASSERT_NE(Pages->Operations()->AddOperation(info), nullptr);
  };
  add(MT::mtpIncomes, salary, QUuid(), 1000);
  add(MT::mtpPortfolioIncPos, movement, roubleDeposit, 300);
  Manager->Save(cAllParts);

  auto* currency = dynamic_cast<TsxMainCurrencyService*>(Manager->Service(TsxAppServiceKind::askCurrency));
  ASSERT_NE(currency, nullptr);
  currency->MainCurrencyChange(nullptr, "USD", true, 1, "USA");
  currency->MainCurrencyChange(nullptr, "RUB", false, 80, "RUS");
  SaveAndReload();
  ASSERT_TRUE(Pages->DataLoadOK());

  portfolio = Pages->Portfolio();
  const auto currencyOf = [&](const QUuid& AID) {
    const auto* row = dynamic_cast<const TsxMoneyCategoryRow*>(portfolio->RowByID(AID));
    return row ? row->CurrencyID() : QUuid();
  };
  EXPECT_EQ(currencyOf(cash), dollar);
  EXPECT_EQ(currencyOf(roubleDeposit), dollar);
  TsxCustomMoneyOperationsGrid* operations = Pages->Operations();
  int count = 0;
  for (int i = 0; i < operations->RowListCount(); ++i) {
    const TsxMoneyOperationRow* row = operations->GetOperationRows(i);
    if (!row || row->HasZeroID())
      continue;
    TsxMoneyOperationInfo info;
    operations->GetOperations(i, info);
    if (info.OperationID.isNull())
      continue;
    ++count;
    EXPECT_NE(portfolio->RowByID(info.AccountID), nullptr);
    if (!info.PortfolioCategoryID.isNull()) {
      EXPECT_NE(portfolio->RowByID(info.PortfolioCategoryID), nullptr);
    }
    EXPECT_EQ(info.CurrencyID, dollar);
    EXPECT_NEAR(info.CurrencyRate, 80, 1e-12);
  }
  EXPECT_EQ(count, 2);
  Cash = dynamic_cast<TsxCategoryRow*>(portfolio->RowByID(cash));
  ASSERT_NE(Cash, nullptr);
  EXPECT_NEAR(CashValue(portfolio->PortfolioColumns()->BringIn()), 80000, 0.005);
  EXPECT_NEAR(CashValue(portfolio->PortfolioColumns()->BringOut()), 24000, 0.005);
  std::map<QByteArray, int> appointments;
  for (int r = 0; r < portfolio->RowListCount(); ++r) {
    const auto* row = dynamic_cast<const TsxConfigurableMoneyCategoryRow*>(portfolio->GetRow(r));
    if (row && !row->Appointment().isEmpty()) {
      EXPECT_EQ(++appointments[row->Appointment()], 1) << row->Appointment().toStdString();
    }
  }

  auto& global = sxConstants::GlobalCurrencyList();
  global.SetDefaultOwner("RUS");
  global.SetMainCurrency(global.GetCurrency("RUB"));
  sxConstants::GlobalMetalList().SetDefaultOwner("RUS");
}
