// Makes a user's data file with the system's own API, for the open-time measurement and the
// screenshots:
//   make_data_file <folder> <count>   <count> operations over ten years, more when a month
//                                     would hold over 1,150 (the benchmarks' mix)
//   make_data_file <folder> <count> <tabs>
//                                     the same, the user having left <tabs> tabs open: the
//                                     two accounts, the deposits, the consumer loans, a tag,
//                                     then the expense groups and categories
//   make_data_file <folder> <count> expenses|kind
//                                     the same, the user having left one category tab open:
//                                     "Расходы" (every expense, the largest category tab) or
//                                     the first kind of expense
//   make_data_file <folder> sample    a few hundred everyday operations over last year and
//                                     this one: salary, flat, food, transport, leisure, tagged
//                                     in part, with monthly plans, from cash and a salary card
// The file is <folder>/iCurrentUserData.idt, made anew; the categories are the built-in ones.

#include "sxBenchOpenFile.h"
#include "sxBenchOperations.h"
#include "app/sxMoneyAppManager.h"
#include "app/sxTabsService.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxModules.h"
#include "grid/sxTreeRow.h"
#include "money/sxAccountingGroups.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTagsControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxClock.h"
#include "platform/sxLargeMemory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

const QString cFileName = QStringLiteral("iCurrentUserData.idt");
const TsxMoneyFiles cAllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};

QUuid IDOf(TsxCustomRow* ARow)
{
  if (ARow->ID().isNull())
    ARow->SetID(QUuid::createUuid());
  return ARow->ID();
}

// The row titled ATitle in the branch of ARoot, or null.
TsxCustomRow* FindRow(TsxCustomRow* ARoot, const QString& ATitle)
{
  if (!ARoot)
    return nullptr;
  if (ARoot->UserDefinedTitle() == ATitle)
    return ARoot;
  if (auto* tree = dynamic_cast<TsxTreeRow*>(ARoot))
    for (int i = 0; i < tree->ChildRowsCount(); ++i)
      if (TsxCustomRow* found = FindRow(tree->ChildRow(i), ATitle))
        return found;
  return nullptr;
}

QUuid RequireID(TsxCustomRow* ARoot, const QString& ATitle)
{
  TsxCustomRow* row = FindRow(ARoot, ATitle);
  if (!row) {
    std::fprintf(stderr, "make_data_file: no category \"%s\"\n", qPrintable(ATitle));
    std::exit(1);
  }
  return IDOf(row);
}

// The everyday operations of last year and this one up to today, with this year's plans.
void WriteSample(sxBench::TsxOpenFile& AOpen, const QString& AFile, int AShownYear)
{
  TsxMoneyPages* pages = AOpen.Pages.get();
  TsxMoneyControl* money = pages->MoneyControl();
  TsxCustomRow* expenses = money->Expenses();
  TsxCustomRow* incomes = money->Incomes();
  TsxCustomRow* accounts = pages->Portfolio()->AccountCurrents();
  // "Наличные" titles both the cash group and its account in the main currency: operations go
  // to the account, the group's default item.
  const QUuid cash = IDOf(pages->Portfolio()->AccountCurrents()->DefaultItem());
  const QUuid card = RequireID(accounts, QStringLiteral("Зарплатная карта"));
  auto tagID = [pages](const QString& AName) {
    TsxTagsControlCategoryRow* tag = pages->Tags()->AddTag(AName, QString(), QUuid());
    return tag ? tag->ID().toString().toLatin1() : QByteArray();
  };
  const QByteArray market = tagID(QStringLiteral("Рынок"));
  const QByteArray shop = tagID(QStringLiteral("Магазин у дома"));
  const QByteArray weekend = tagID(QStringLiteral("Выходные"));
  const QByteArray vacation = tagID(QStringLiteral("Отпуск"));
  // The tags are part of the configuration: saved with it before the operations go in.
  AOpen.Manager->Save(cAllParts);

  struct TsxKind
  {
    QString Title;
    bool Income;
    int PerMonth;     // operations a month
    double Low, High; // the range of one sum
    bool ByCard;
    QByteArray Tags;
    double MonthlyPlan; // this year's plan a month, 0 for none
  };
  const std::vector<TsxKind> kinds = {
    {QStringLiteral("Зарплата"), true, 2, 38000, 42000, true, {}, 80000},
    {QStringLiteral("Бонус"), true, 0, 15000, 25000, true, {}, 0},
    {QStringLiteral("Квартплата"), false, 1, 6200, 7400, true, {}, 7000},
    {QStringLiteral("Свет"), false, 1, 900, 1600, true, {}, 1300},
    {QStringLiteral("Мобильник"), false, 1, 450, 450, true, {}, 450},
    {QStringLiteral("Интернет"), false, 1, 650, 650, true, {}, 650},
    {QStringLiteral("Овощи, зелень"), false, 4, 250, 1100, false, market, 3000},
    {QStringLiteral("Мясные продукты"), false, 3, 600, 2200, false, market, 5000},
    {QStringLiteral("Молочные продукты"), false, 4, 200, 700, true, shop, 2000},
    {QStringLiteral("Хлеб, мука, выпечка"), false, 4, 60, 320, false, shop, 800},
    {QStringLiteral("Фрукты, ягоды"), false, 2, 300, 1200, false, market, 1500},
    {QStringLiteral("Общественный транспорт"), false, 1, 2200, 2900, true, {}, 2500},
    {QStringLiteral("Такси"), false, 1, 250, 900, true, {}, 0},
    {QStringLiteral("Кино, театр, концерты, шоу"), false, 1, 600, 3200, true, weekend, 2000},
    {QStringLiteral("Лекарства"), false, 1, 150, 1800, false, {}, 0},
  };
  std::mt19937 random(61);
  auto between = [&random](double ALow, double AHigh) {
    return std::round(std::uniform_real_distribution<double>(ALow, AHigh)(random));
  };
  const QDate today = sxClock::Today();
  std::vector<TsxMoneyOperationInfo> infos;
  auto add = [&](const TsxKind& AKind, const QUuid& ACategory, QDate ADate, double ASum, bool APlan,
                 const QByteArray& ATags) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = AKind.Income ? TsxMoneyOperationType::mtpIncomes : TsxMoneyOperationType::mtpExpenses;
    info.CategoryID = ACategory;
    info.AccountID = AKind.ByCard ? card : cash;
    TsxDateRoutines::TryEncodeDate(ADate.year(), ADate.month(), ADate.day(), info.OperationDate);
    info.IsPlan = APlan;
    info.Sum = info.AccSum = info.CurrencySum = ASum;
    info.TagList = ATags;
    infos.push_back(info);
  };
  for (const TsxKind& kind : kinds) {
    const QUuid category = RequireID(kind.Income ? incomes : expenses, kind.Title);
    for (int year = AShownYear - 1; year <= AShownYear; ++year)
      for (int month = 1; month <= 12; ++month) {
        const QDate first(year, month, 1);
        if (year == AShownYear && kind.MonthlyPlan > 0)
          add(kind, category, first, kind.MonthlyPlan, true, {});
        // the bonus once a quarter, the taxi every other month
        const int count = kind.Title == QStringLiteral("Бонус")   ? (month % 3 == 0 ? 1 : 0)
                          : kind.Title == QStringLiteral("Такси") ? month % 2
                                                                  : kind.PerMonth;
        for (int i = 0; i < count; ++i) {
          const int day = count == 1 ? 5 + static_cast<int>(between(0, 20))
                                     : 1 + (first.daysInMonth() - 1) * i / count + static_cast<int>(between(0, 5));
          const QDate date(year, month, std::min(day, first.daysInMonth()));
          if (date > today)
            continue;
          add(kind, category, date, between(kind.Low, kind.High), false, kind.Tags);
        }
      }
  }
  // a summer holiday last year
  const TsxKind holiday{QStringLiteral("Кино, театр, концерты, шоу"), false, 0, 0, 0, true, {}, 0};
  add(holiday, RequireID(expenses, holiday.Title), QDate(AShownYear - 1, 7, 14), 4800, false, vacation);
  sxBench::WriteInfos(AFile, AShownYear, infos);
  std::printf("%zu operations\n", infos.size());
}

// Opens up to ATabs tabs of several kinds in the settings about to be saved; returns how many.
int OpenTabs(sxBench::TsxOpenFile& AOpen, const std::vector<QUuid>& AAccounts, int ATabs)
{
  TsxMoneyPages* pages = AOpen.Pages.get();
  auto* service = dynamic_cast<TsxTabsService*>(AOpen.Manager->Service(TsxAppServiceKind::askTabs));
  if (!service)
    return 0;
  int opened = 0;
  auto open = [&opened, ATabs](int AIndex) {
    if (opened < ATabs && AIndex >= 0)
      ++opened;
  };
  for (const QUuid& account : AAccounts)
    open(service->ShowPortfolioTab(account));
  open(service->ShowPortfolioTab(IDOf(pages->Portfolio()->Investments()->Deposits())));
  open(service->ShowPortfolioTab(IDOf(pages->Portfolio()->Credits()->Consumer())));
  if (TsxTagsControlCategoryRow* tag = pages->Tags()->AddTag(QStringLiteral("Отпуск"), QString(), QUuid()))
    open(service->ShowTagTab(tag->ID()));
  TsxMoneyControl* money = pages->MoneyControl();
  std::vector<TsxCustomRow*> categories{money->Expenses(), money->Incomes()};
  for (int kind = 0; kind < 5; ++kind)
    categories.push_back(money->Expenses()->Kind(kind));
  for (int kind = 0; kind < 5; ++kind)
    for (int i = 0; i < money->Expenses()->Kind(kind)->ChildRowsCount(); ++i)
      categories.push_back(money->Expenses()->Kind(kind)->ChildRow(i));
  for (TsxCustomRow* row : categories) {
    if (opened >= ATabs)
      break;
    open(service->ShowMoneyControlCategoryTab(IDOf(row)));
  }
  return opened;
}

// Opens the one category tab named by AWhich ("expenses" or "kind"); whether it opened.
bool OpenCategoryTab(sxBench::TsxOpenFile& AOpen, const QString& AWhich)
{
  auto* service = dynamic_cast<TsxTabsService*>(AOpen.Manager->Service(TsxAppServiceKind::askTabs));
  TsxMoneyControl* money = AOpen.Pages->MoneyControl();
  TsxCustomRow* row =
    AWhich == QStringLiteral("expenses") ? static_cast<TsxCustomRow*>(money->Expenses()) : money->Expenses()->Kind(0);
  return service && service->ShowMoneyControlCategoryTab(IDOf(row)) >= 0;
}

int Make(const QString& AFolder, const QString& AWhat, int ATabs, const QString& ACategoryTab)
{
  const QString folder = QDir(AFolder).absolutePath() + QLatin1Char('/');
  QDir().mkpath(folder);
  QFile::remove(folder + cFileName);
  const bool sample = AWhat == QStringLiteral("sample");
  bool countOk = false;
  const int count = AWhat.toInt(&countOk);
  if (!sample && (!countOk || count <= 0)) {
    std::fprintf(stderr, "make_data_file: the count must be a positive number or \"sample\"\n");
    return 2;
  }
  sxBench::TsxOpenFile open(folder, cFileName);
  open.Manager->CreateNewFile();
  TsxMoneyPages* pages = open.Pages.get();
  const int shownYear = pages->MoneyControl()->Year();
  if (sample) {
    WriteSample(open, folder + cFileName, shownYear);
    return 0;
  }
  std::vector<QUuid> expenses, incomes, accounts;
  for (int i = 0; i < 5; ++i)
    expenses.push_back(IDOf(pages->MoneyControl()->Expenses()->Kind(i)));
  incomes.push_back(IDOf(pages->MoneyControl()->Incomes()->JobIncomes()));
  accounts = sxBench::TwoAccounts(pages->Portfolio());
  if (ATabs > 0)
    std::fprintf(stderr, "make_data_file: %d tabs left open\n", OpenTabs(open, accounts, ATabs));
  if (!ACategoryTab.isEmpty() && !OpenCategoryTab(open, ACategoryTab)) {
    std::fprintf(stderr, "make_data_file: the tab \"%s\" did not open\n", qPrintable(ACategoryTab));
    return 1;
  }
  open.Manager->Save(cAllParts);
  sxBench::WriteOperations(folder + cFileName, shownYear, 10, count, static_cast<unsigned>(count),
                           {incomes, expenses, accounts});
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  sxLargeMemory::UseLargePageHeap();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QByteArray third = argc == 4 ? QByteArray(argv[3]) : QByteArray();
  const QString categoryTab = third == "expenses" || third == "kind" ? QString::fromLatin1(third) : QString();
  bool tabsOk = argc == 3 || !categoryTab.isEmpty();
  const int tabs = argc == 4 && categoryTab.isEmpty() ? third.toInt(&tabsOk) : 0;
  if ((argc != 3 && argc != 4) || !tabsOk || tabs < 0) {
    std::fprintf(stderr, "usage: make_data_file <folder> <count> [<tabs> | expenses | kind] | <folder> sample\n");
    return 2;
  }
  sxModules::InitialiseAll();
  int code = 0;
  {
    code = Make(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), tabs, categoryTab);
  }
  TsxFiles::Clear();
  sxModules::FinaliseAll();
  return code;
}
