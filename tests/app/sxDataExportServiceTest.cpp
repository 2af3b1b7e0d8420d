// The CSV export of the operations the list shows: a small sample byte for byte in the code
// page, the empty export, the default file names, a read-only file replaced, the quoting
// rule, and a large export read back by Python's csv module.

#include "app/sxDataExportService.h"

#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxMoneyInstruments.h"
#include "money/sxTags.h"
#include "money/sxTagsControl.h"
#include "pages/sxEventRelays.h"
#include "pages/sxPortfolioLinker.h"
#include "platform/sxClock.h"

#include "sxAppTestFakes.h"
#include "sxServiceGrids.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>

using namespace sxAppTest;

namespace {

// The save dialog as a test scripts it: the name it was offered, the name it answers.
class TsxScriptedDialog : public IsxExportFileDialog
{
public:
  // Records the name the service offered. An empty Answer means cancel: it returns false and
  // leaves the name unchanged; otherwise it replaces the name with Answer.
  bool Execute(QString& AFileName) override
  {
    Offered = AFileName;
    if (Answer.isEmpty())
      return false;
    AFileName = Answer;
    return true;
  }
  QString Offered;
  QString Answer; // empty: the user cancels
};

class DataExportServiceTest : public testing::Test
{
protected:
  // The money pages are set on the manager before the service is created and initialised. Two
  // currencies are registered: RUB at rate 1 and USD at rate 90 under the fixture's cUsd ID. Each
  // test exports to export.csv in the test home folder unless it changes Answer.
  void SetUp() override
  {
    FPeriod.SetPeriodWidth(Date(2024, 1, 1), Date(2024, 12, 31));
    Grids = std::make_unique<TsxServiceGrids>(FParent.get(), &FPeriod, &FPlans);
    FManager.SetMoneyPages(Grids.get());
    Service = std::make_unique<TsxDataExportService>(FManager);
    Service->init();
    Service->SetExportFileDialog(&Dialog);
    FCurrencies.AddCurrency("RUB", "RUS", QStringLiteral("Рубль"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper(), 1);
    FCurrencies.AddCurrency("USD", "RUS", QStringLiteral("Доллар"), cUsd.toString(QUuid::WithBraces).toUpper(), 90);
    Grids->Portfolio->SetCurrencies(&FCurrencies);
    Service->SetOnExportSuccess([this](TsxDataExportService*, const QString& AFileName) { Successes.append(AFileName); });
    Dialog.Answer = sxTest::HomeFolder() + QStringLiteral("/export.csv");
  }
  // Members are destroyed in reverse declaration order, so FCurrencies dies before Grids;
  // detaching it first keeps the portfolio from holding a dangling list. The service is torn down
  // before the pages are cleared, the grids go before their parent widget, and the static
  // registries are reset so the next test starts clean.
  void TearDown() override
  {
    Grids->Portfolio->SetCurrencies(nullptr);
    Service->teardown();
    Service.reset();
    FManager.SetMoneyPages(nullptr);
    Grids.reset();
    TsxBindManager::Reset();
    TsxPortfolioLinker::Reset();
    FParent.reset();
    sxEventRelays::Reset();
  }
  // All four amount fields get the same sum and the account is always cash, so every amount column
  // in the export shows the same number.
  static TsxMoneyOperationInfo Operation(TsxMoneyOperationType AType, const QUuid& ACategory, TDateTime ADate,
                                         double ASum, const QString& AComment = QString())
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = ACategory;
    info.AccountID = cCash;
    info.OperationType = AType;
    info.OperationDate = ADate;
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    info.Comment = AComment;
    return info;
  }
  QByteArray Written() const { return sxTest::ReadFile(Dialog.Answer); }
  // The identification line, the empty line and the header, as the code page holds them.
  QByteArray Head() const
  {
    // Each line has nine columns: two filled fields plus seven empty ones, and eight semicolons on
    // the blank line. The timestamp comes from the pinned clock, so the expected bytes are fixed.
    return TsxDataExportService::ToCodePage(
      QStringLiteral("\"Tallyra %1\";\"%2\";;;;;;;\r\n;;;;;;;;\r\n"
                     "Дата;Тип;Категория;Комментарий;Счет;\"Факт, сумма\";Валюта;\"Сумма в валюте\";Метки\r\n")
        .arg(FManager.CurrentVersionText(), sxTest::PinnedNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FPeriod;
  TsxPlanController FPlans;
  std::unique_ptr<TsxServiceGrids> Grids;
  TsxTestAppManager FManager;
  std::unique_ptr<TsxDataExportService> Service;
  TsxScriptedDialog Dialog;
  QStringList Successes;
  TsxCurrencyList FCurrencies;
  const QUuid cUsd = QUuid::createUuid();
};

TEST_F(DataExportServiceTest, TheVisibleFactsAreWrittenSortedAndQuotedInTheCodePage)
{
  using MOT = TsxMoneyOperationType;
  // Three plain operations are loaded. A plan operation and one whose row is then hidden are
  // added, and neither appears in the expected rows.
  Grids->Reload({Operation(MOT::mtpExpenses, cBread, Date(2024, 3, 5), 99.9),
                 Operation(MOT::mtpIncomes, cJob, Date(2024, 3, 5), 1500.5, QStringLiteral("аванс")),
                 Operation(MOT::mtpExpenses, cFood, Date(2024, 2, 10), 250, QStringLiteral("молоко; \"свежее\""))});
  TsxMoneyOperationInfo plan = Operation(MOT::mtpExpenses, cFood, Date(2024, 4, 1), 70, QStringLiteral("план"));
  plan.IsPlan = true;
  const TsxMoneyOperationInfo hidden = Operation(MOT::mtpExpenses, cFood, Date(2024, 5, 1), 80, QStringLiteral("скрыта"));
  ASSERT_NE(Grids->Operations->AddOperation(plan), nullptr);
  ASSERT_NE(Grids->Operations->AddOperation(hidden), nullptr);
  // Hides the row of the operation marked "скрыта"; the export takes only rows the list shows.
  Grids->Operations->GetOperationRows(Grids->Operations->OperationByID(hidden.OperationID))->SetVisible(false);

  EXPECT_TRUE(Service->ExportData());
  // A one-year period gives a default name that ends in that year.
  EXPECT_EQ(Dialog.Offered, QStringLiteral("Tallyra-2024"));
  EXPECT_EQ(Successes, QStringList{Dialog.Answer});
  // Rows come out by date, February before March. Amounts use a decimal comma, the comment holding
  // a semicolon and quotes is quoted with its quotes doubled, the category with a space is quoted,
  // and the last (tags) field is empty.
  const QByteArray expected =
    Head() + TsxDataExportService::ToCodePage(QStringLiteral(
               "2024-02-10;Расходы;Питание;\"молоко; \"\"свежее\"\"\";Кошелёк;250;RUB;250;\r\n"
               "2024-03-05;Доходы;Работа;аванс;Кошелёк;1500,5;RUB;1500,5;\r\n"
               "2024-03-05;Расходы;\"Питание: Хлеб\";;Кошелёк;99,9;RUB;99,9;\r\n"));
  EXPECT_EQ(Written(), expected);
  const QString log = QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
  EXPECT_TRUE(log.contains(QStringLiteral("Export CSV")));
  // The log reports the row count, which is 3 here because the plan and the hidden row are
  // skipped.
  EXPECT_TRUE(log.contains(QStringLiteral("Export finished (3 rows)")));
}

TEST_F(DataExportServiceTest, WithoutVisibleFactsTheFileHoldsTheHeadOnlyAndNothingIsAnnounced)
{
  // With no rows the export still writes the file, holding just the three head lines, but answers
  // false and reports no success.
  EXPECT_FALSE(Service->ExportData());
  EXPECT_EQ(Written(), Head());
  EXPECT_EQ(Written().count("\r\n"), 3);
  EXPECT_TRUE(Successes.isEmpty());
}

TEST_F(DataExportServiceTest, ACancelledDialogWritesNothingAndSeveralYearsNameTheFileSo)
{
  Dialog.Answer.clear();
  // After a cancel, no file is created at the answer path.
  EXPECT_FALSE(Service->ExportData());
  EXPECT_FALSE(QFile::exists(sxTest::HomeFolder() + QStringLiteral("/export.csv")));
  FPeriod.SetPeriodWidth(Date(2022, 1, 1), Date(2024, 12, 31));
  // A period spanning several years replaces the year in the default name with a fixed text.
  EXPECT_EQ(Service->DefaultFileName(), QStringLiteral("Tallyra-Все года"));
}

TEST_F(DataExportServiceTest, AReadOnlyFileOfTheSameNameIsReplaced)
{
  Grids->Reload({Operation(TsxMoneyOperationType::mtpExpenses, cFood, Date(2024, 6, 1), 10)});
  {
    QFile old(Dialog.Answer);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content that is longer than nothing\r\n");
  }
  // The old file is longer than nothing and read-only. The export must still replace it, starting
  // the file with the head and keeping none of the old bytes.
  ASSERT_TRUE(sxFileSystemRoutines::SetFileReadonly(Dialog.Answer, true));
  EXPECT_TRUE(Service->ExportData());
  EXPECT_TRUE(Written().startsWith(Head()));
  EXPECT_FALSE(Written().contains("old content"));
}

TEST(CsvForm, QuotingAndNumbers)
{
  struct Case
  {
    const char* Name;
    QString Field;
    QString Written;
  };
  // A field is quoted when it holds a space, a semicolon, a quote or a tab, and each inner quote
  // is doubled. Plain text and the empty string stay as they are.
  const std::vector<Case> cases{
    {"plain", QStringLiteral("Тип"), QStringLiteral("Тип")},
    {"empty", QString(), QString()},
    {"a space", QStringLiteral("Сумма в валюте"), QStringLiteral("\"Сумма в валюте\"")},
    {"a semicolon", QStringLiteral("a;b"), QStringLiteral("\"a;b\"")},
    {"a quote doubled", QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
    {"a tab", QStringLiteral("a\tb"), QStringLiteral("\"a\tb\"")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TsxDataExportService::QuoteField(c.Field), c.Written) << c.Name;
  // Numbers use a decimal comma and no grouping. 0.1 + 0.2 prints as 0,3, so the binary rounding
  // error does not show.
  EXPECT_EQ(TsxDataExportService::NumberText(0), QStringLiteral("0"));
  EXPECT_EQ(TsxDataExportService::NumberText(-1234567.25), QStringLiteral("-1234567,25"));
  EXPECT_EQ(TsxDataExportService::NumberText(0.1 + 0.2), QStringLiteral("0,3"));
  EXPECT_EQ(TsxDataExportService::ToCodePage(QStringLiteral("Ёж€")), QByteArray("\xA8\xE6\x88"));
  // A character the code page cannot hold becomes a question mark, and its neighbours are kept.
  EXPECT_EQ(TsxDataExportService::ToCodePage(QStringLiteral("a中b")), QByteArray("a?b"));
}

TEST_F(DataExportServiceTest, FifteenThousandOperationsReadBackByACsvReaderWithTheirSum)
{
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (python.isEmpty())
    GTEST_SKIP() << "python3 is not installed";
  // Five years hold 15,000 operations within the per-period limit.
  FPeriod.SetPeriodWidth(Date(2020, 1, 1), Date(2024, 12, 31));
  // A fixed seed keeps the 15,000 operations the same on every run. Amounts are whole cents from
  // 0.01 to 10000.00, and every third operation is an income.
  std::mt19937 random(7);
  std::vector<TsxMoneyOperationInfo> infos;
  double sum = 0;
  for (int i = 0; i < 15000; ++i) {
    const double amount = std::uniform_int_distribution<int>(1, 1000000)(random) / 100.0;
    const bool income = i % 3 == 0;
    // Dates cycle through years 2020 to 2024, months 1 to 12 and days 1 to 28, so each date is
    // valid. Every seventh comment holds a semicolon and quotes, which exercises quoting at scale.
    infos.push_back(Operation(income ? TsxMoneyOperationType::mtpIncomes : TsxMoneyOperationType::mtpExpenses,
                              income ? cJob : (i % 2 ? cFood : cBread),
                              Date(2020 + i % 5, 1 + i % 12, 1 + i % 28), amount,
                              i % 7 == 0 ? QStringLiteral("чек; №%1 \"магазин\"").arg(i) : QString()));
  }
  Grids->Reload(infos);
  ASSERT_EQ(Grids->Operations->OperationCount(), 15000);
  // The amount column as the list shows it.
  sum = 0;
  for (const TsxMoneyOperationInfo& info : infos) {
    TsxCustomRow* row = Grids->Operations->GetRow(Grids->Operations->OperationByID(info.OperationID));
    sum += Grids->Operations->OperationNode(row, TsxMoneyOperationsColumn::FactSumms)->Value();
  }
  ASSERT_TRUE(Service->ExportData());

  // Reads the file as cp1251 with a semicolon delimiter and checks that every line, head included,
  // has nine fields. It then skips the three head lines and prints the row count and the sum of
  // the sixth column, with the comma turned into a dot.
  const QString script = QStringLiteral(
    "import csv,sys\n"
    "rows=list(csv.reader(open(sys.argv[1],encoding='cp1251',newline=''),delimiter=';'))\n"
    "data=rows[3:]\n"
    "assert all(len(r)==9 for r in rows), 'a line without nine fields'\n"
    "print(len(data)); print(repr(sum(float(r[5].replace(',','.')) for r in data)))\n");
  QProcess process;
  process.start(python, {QStringLiteral("-c"), script, Dialog.Answer});
  // Waits up to 60 seconds. A nonzero exit means the script's assertion or parsing failed, and its
  // stderr is shown.
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
  const QStringList out = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(out.size(), 2);
  EXPECT_EQ(out[0].toInt(), 15000);
  // The two sums are added in different programs from printed decimals, so they are compared with
  // a tolerance of 1e-4.
  EXPECT_NEAR(out[1].toDouble(), sum, 1e-4);
}

} // namespace

// --- the picker lists ----------------------------------------------------------------------

namespace {

// Pages that hold a tags control and no other grid.
class TsxTagsOnlyPages : public TsxFakeMoneyPages, public IsxMoneyPagesGrids
{
public:
  TsxCustomMoneyOperations* OperationsGrid() const override { return nullptr; }
  TsxCustomMoneyOperations* HistoryOperationsGrid() const override { return nullptr; }
  TsxMoneyControl* MoneyControlGrid() const override { return nullptr; }
  TsxPortfolioControl* PortfolioControlGrid() const override { return nullptr; }
  TsxTagsControl* TagsControlGrid() const override { return Tags; }

  TsxTagsControl* Tags = nullptr;
};

class GridDataExportTest : public testing::Test
{
protected:
  void SetUp() override
  {
    FPeriod.SetPeriodWidth(Date(2024, 1, 1), Date(2024, 12, 31));
    FManager.SetMoneyPages(&FPages);
    Service = std::make_unique<TsxDataExportService>(FManager);
    Service->init();
  }
  void TearDown() override
  {
    Service->teardown();
    Service.reset();
    FManager.SetMoneyPages(nullptr);
    if (FPages.Tags)
      FPages.Tags->teardown();
    FParent.reset();
    sxEventRelays::Reset();
  }
  // Builds the tags control on the parent widget with the fixture's period. It is stored in FPages
  // so the pages can hand it out and TearDown can tear it down.
  TsxTagsControl* MakeTags()
  {
    FPages.Tags = TsxCustomGrid::Create<TsxTagsControl>(FParent.get());
    FPages.Tags->SetPeriodController(&FPeriod);
    FPages.Tags->ClearGrid();
    return FPages.Tags;
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FPeriod;
  TsxTagsOnlyPages FPages;
  TsxTestAppManager FManager;
  std::unique_ptr<TsxDataExportService> Service;
};

TEST_F(GridDataExportTest, WithoutTheirGridTheListsAnswerFalseAndAddNothing)
{
  struct TsxCase
  {
    const char* Name;
    std::function<bool(TsxDataExportService&, QStringList*)> Call;
  };
  // One call for each list getter. Without MakeTags every grid is null, the tag groups included.
  const TsxCase cases[] = {
    {"categories", [](auto& S, auto* L) { return S.GetCategoryList(L, QByteArray("Expenses"), QUuid(), true); }},
    {"accounts", [](auto& S, auto* L) { return S.GetAccountsList(L, QByteArray("Accounts"), QUuid(), true); }},
    {"currencies", [](auto& S, auto* L) { return S.GetCurrencyList(L, true); }},
    {"used currencies", [](auto& S, auto* L) { return S.GetCurrencyList(L, false); }},
    {"budget pair", [](auto& S, auto* L) { return S.AppendBudgetaryAccountToList(L, true); }},
    {"official", [](auto& S, auto* L) { return S.GetOfficialCategoriesList(L, QByteArray("Expenses"), true, true); }},
    {"row IDs", [](auto& S, auto* L) { return S.GetRowIDsList(nullptr, L, true, QByteArray("Expenses")); }},
    {"tag groups", [](auto& S, auto* L) { return S.GetTagGroupList(L); }},
  };
  for (const TsxCase& c : cases) {
    // The list starts with one entry, so the test can see that a failing getter adds nothing and
    // removes nothing.
    QStringList list{QStringLiteral("kept")};
    EXPECT_FALSE(c.Call(*Service, &list)) << c.Name;
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")}) << c.Name;
  }
  TsxTrivialTagList tags;
  EXPECT_FALSE(Service->GetTagList(tags, QString()));
  EXPECT_EQ(tags.Count(), 0);
}

TEST_F(GridDataExportTest, TagListHoldsTheShownTagsAndTheHiddenOnesAskedFor)
{
  TsxTagsControl* tags = MakeTags();
  TsxTagGroup* group = tags->CreateTagGroup(QStringLiteral("Люди"), QString(), TsxTagSemanticGroup::tgIdentity);
  const QUuid shown = tags->AddTag(QStringLiteral("отпуск"), QString(), group->ID())->ID();
  // Two of the three tags are hidden. Only "ремонт" is named in the request, so "дача" must stay
  // out of the result.
  TsxTagsControlCategoryRow* hidden = tags->AddTag(QStringLiteral("дача"), QString(), group->ID());
  TsxTagsControlCategoryRow* required = tags->AddTag(QStringLiteral("ремонт"), QString(), group->ID());
  hidden->SetVisible(false);
  required->SetVisible(false);

  TsxTrivialTagList list;
  // The request is a semicolon-separated list of IDs. Its first ID belongs to no tag and adds
  // nothing, while the second brings back the hidden tag it names.
  ASSERT_TRUE(Service->GetTagList(list, QStringLiteral("{00000000-0000-0000-0000-000000000099};") +
                                          required->ID().toString(QUuid::WithBraces).toUpper()));
  QList<QUuid> listed;
  for (int i = 0; i < list.Count(); ++i)
    listed.append(list.GetTagByIndex(i)->TagID());
  // the repository lists in its own order
  QList<QUuid> expected{shown, required->ID()};
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);

  // the tag groups come from the same grid
  QStringList groups;
  EXPECT_TRUE(Service->GetTagGroupList(&groups));
  ASSERT_EQ(groups.size(), 1);
  // The group's entry starts with its name followed by a tab and a backspace character.
  EXPECT_TRUE(groups.at(0).startsWith(QStringLiteral("Люди\t\b")));
}

} // namespace

TEST(CsvForm, TextThatStartsLikeAFormulaIsReadAsTextAndNumbersKeepTheirSign)
{
  using F = TsxDataExportService::TsxCsvField;
  struct Case
  {
    const char* Name;
    QString Field;
    F Kind;
    QString Written;
  };
  // Text that starts with =, +, -, @ or a tab gets a leading apostrophe and is quoted, so a
  // spreadsheet reads it as text; inner quotes are still doubled. An equals sign inside the text
  // changes nothing, and a field of kind cfNumber keeps its leading minus unquoted.
  const std::vector<Case> cases{
    {"a formula comment", QStringLiteral("=2*3"), F::cfText, QStringLiteral("\"'=2*3\"")},
    {"a phone number tag", QStringLiteral("+79001234567"), F::cfText, QStringLiteral("\"'+79001234567\"")},
    {"a dash", QStringLiteral("-сдача"), F::cfText, QStringLiteral("\"'-сдача\"")},
    {"an at sign", QStringLiteral("@SUM(A1)"), F::cfText, QStringLiteral("\"'@SUM(A1)\"")},
    {"a leading tab", QStringLiteral("\t=1"), F::cfText, QStringLiteral("\"'\t=1\"")},
    {"a formula with a quote", QStringLiteral("=\"a\""), F::cfText, QStringLiteral("\"'=\"\"a\"\"\"")},
    {"an equals sign inside", QStringLiteral("a=b"), F::cfText, QStringLiteral("a=b")},
    {"a negative number", QStringLiteral("-1500,5"), F::cfNumber, QStringLiteral("-1500,5")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TsxDataExportService::QuoteField(c.Field, c.Kind), c.Written) << c.Name;
  // The second argument marks index 1 as a number: "-2" stays as written, while "=1" at index 0 is
  // guarded as text.
  EXPECT_EQ(TsxDataExportService::JoinFields({QStringLiteral("=1"), QStringLiteral("-2")}, {1}),
            QStringLiteral("\"'=1\";-2"));

  // A locale whose minus is the typographic one (U+2212) still writes an ASCII minus, which
  // the code page holds and a spreadsheet reads as a sign.
  const QLocale pinned;
  QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
  const QString swedish = TsxDataExportService::NumberText(-1234.5);
  QLocale::setDefault(pinned);
  EXPECT_EQ(swedish, QStringLiteral("-1234,5"));
  EXPECT_EQ(TsxDataExportService::ToCodePage(swedish), QByteArray("-1234,5"));
}

TEST_F(DataExportServiceTest, AFormulaLikeCommentIsWrittenAsTextBesideANegativeSum)
{
  using MOT = TsxMoneyOperationType;
  // The comment looks like a formula and the sum is negative. The expected line guards the comment
  // with an apostrophe and writes a plain minus in both amount columns.
  Grids->Reload({Operation(MOT::mtpExpenses, cBread, Date(2024, 3, 5), -99.9, QStringLiteral("=2*3"))});
  EXPECT_TRUE(Service->ExportData());
  const QByteArray expected =
    Head() + TsxDataExportService::ToCodePage(
               QStringLiteral("2024-03-05;Расходы;\"Питание: Хлеб\";\"'=2*3\";Кошелёк;-99,9;RUB;-99,9;\r\n"));
  EXPECT_EQ(Written(), expected);
}
