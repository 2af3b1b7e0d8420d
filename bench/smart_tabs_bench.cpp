// The smart tabs at the size of ten years of a user's operations: a data file of 150,000
// operations (incomes and expenses in a few categories, the last year in the operations list),
// loaded into money pages, then
//   BM_OpenTab/0: the tab of "Expenses" opened (set-up, filter, binding of its operations)
//     and its diagram shown (the first rebuild);
//   BM_OpenTab/1: the same for one kind of expense (about 2,400 operations in the shown year);
//   BM_EditsWhileDiagramShown: 1,000 edits of the amount of an operation of the tab's category
//     in a row while the diagram shows; counts the rebuilds the burst caused and times the
//     balance text after each edit.
// Run each in a process of its own:
//   smart_tabs_bench --benchmark_filter='BM_OpenTab/0'

#include "sxBenchSandbox.h"
#include "sxBenchMeasures.h"
#include "sxBenchOpenFile.h"
#include "sxBenchOperations.h"
#include "core/sxFile.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxModules.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyCategoryTabs.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxLargeMemory.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Years = 10;
constexpr int DocumentOperations = 150000;
const QString FileName = QStringLiteral("book.xml");
QString BenchFolder;
bool DocumentMade = false;

using TsxClock = std::chrono::steady_clock;

double MsSince(TsxClock::time_point AStarted)
{
  return std::chrono::duration<double, std::milli>(TsxClock::now() - AStarted).count();
}

void MakeDocument(const QString& AFolder, int N)
{
  std::vector<QUuid> expenses, incomes, accounts;
  int shownYear = 0;
  QString file;
  {
    sxBench::TsxOpenFile open(AFolder, FileName);
    open.Manager->CreateNewFile();
    TsxMoneyPages* pages = open.Pages.get();
    file = pages->DataFilePathName();
    for (int i = 0; i < 5; ++i) {
      TsxCustomRow* row = pages->MoneyControl()->Expenses()->Kind(i);
      row->SetID(QUuid::createUuid());
      expenses.push_back(row->ID());
    }
    pages->MoneyControl()->Incomes()->JobIncomes()->SetID(QUuid::createUuid());
    incomes.push_back(pages->MoneyControl()->Incomes()->JobIncomes()->ID());
    accounts = sxBench::TwoAccounts(pages->Portfolio());
    shownYear = pages->MoneyControl()->Year();
    open.Manager->Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  }
  sxBench::WriteOperations(file, shownYear, Years, N, 150000, {incomes, expenses, accounts});
}

std::unique_ptr<TsxMoneyPages> LoadPages()
{
  const QString file = BenchFolder + QLatin1Char('/') + FileName;
  auto pages = std::make_unique<TsxMoneyPages>();
  pages->SetFileFolder(BenchFolder);
  pages->SetConfigFileName(FileName);
  pages->SetDataFileName(FileName);
  pages->LoadConfig(file);
  pages->LoadData(file);
  return pages;
}

// The row and every row below it, as the filter conditions list them.
void AddConditions(TsxCustomRow* ARow, QString& AConditions)
{
  if (!ARow->ID().isNull()) {
    if (!AConditions.isEmpty())
      AConditions += QStringLiteral("\r\n");
    AConditions += sxGUIDRoutines::GUIDToText(ARow->ID());
  }
  for (int i = 0; i < ARow->ChildRowsCount(); ++i)
    if (auto* tree = dynamic_cast<TsxTreeRow*>(ARow))
      AddConditions(tree->ChildRow(i), AConditions);
}

void Deliver()
{
  for (int i = 0; i < 50; ++i)
    QCoreApplication::processEvents();
}

// The filter has sent every operation it holds for the tab.
bool FilterDone(TsxMoneyCategoryTab* ATab)
{
  static int lastCount = -1;
  static int stableRuns = 0;
  const int count = ATab->Operations()->OperationCount();
  stableRuns = count == lastCount ? stableRuns + 1 : 0;
  lastCount = count;
  return stableRuns >= 20;
}

// Opens the tab of the row through the money pages and shows its diagram.
TsxMoneyCategoryTab* OpenTab(TsxMoneyPages& APages, TsxMoneyCategoryRow* ARow, bool ATopLevel)
{
  QString conditions;
  AddConditions(ARow, conditions);
  const TsxCustomCategoryTabClass tabClass = ATopLevel ? TsxCustomCategoryTab::CategoryClassOf<TsxExpensesTab>()
                                                       : TsxCustomCategoryTab::CategoryClassOf<TsxMoneyCategoryTab>();
  const int index =
    APages.AddCategoryTab(tabClass, sxFilterClassOf<TsxMoneyOperationsFilterByCategory>(), ARow, conditions);
  auto* tab = index >= 0 ? dynamic_cast<TsxMoneyCategoryTab*>(APages.GetTabInfo(index).PageContainer.data()) : nullptr;
  if (!tab)
    return nullptr;
  APages.SetActivePage(index);
  tab->SetIsTabActive(true);
  // Open means every operation delivered by the filter; then the user shows the diagram.
  for (int i = 0; i < 100000; ++i) {
    QCoreApplication::processEvents();
    if (tab->Operations()->LoadingCount() == 0 && FilterDone(tab))
      break;
  }
  tab->Toggles()->GetItemByName(TsxCustomSmartTab::DiagramView)->SetIsToggled(true);
  Deliver();
  return tab;
}

void BM_OpenTab(benchmark::State& AState)
{
  if (!DocumentMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  const bool topLevel = AState.range(0) == 0;
  std::unique_ptr<TsxMoneyPages> pages = LoadPages();
  TsxMoneyCategoryRow* row = topLevel ? static_cast<TsxMoneyCategoryRow*>(pages->MoneyControl()->Expenses())
                                      : pages->MoneyControl()->Expenses()->Kind(0);
  double openMs = 0;
  int operations = 0;
  int rebuilds = 0;
  for (auto _ : AState) {
    const auto started = TsxClock::now();
    TsxMoneyCategoryTab* tab = OpenTab(*pages, row, topLevel);
    openMs = MsSince(started);
    if (!tab) {
      AState.SkipWithError("the tab did not open");
      return;
    }
    operations = tab->Operations()->OperationCount();
    rebuilds = tab->RebuildCount();
  }
  AState.counters["open_ms"] = openMs;
  AState.counters["tab_operations"] = operations;
  AState.counters["rebuilds"] = rebuilds;
  pages.reset();
  TsxBindManager::Reset();
}
BENCHMARK(BM_OpenTab)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EditsWhileDiagramShown(benchmark::State& AState)
{
  if (!DocumentMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  std::unique_ptr<TsxMoneyPages> pages = LoadPages();
  TsxMoneyCategoryRow* row = pages->MoneyControl()->Expenses()->Kind(0);
  TsxMoneyCategoryTab* tab = OpenTab(*pages, row, false);
  TsxMoneyOperations* source = pages->Operations();
  if (!tab || tab->Operations()->OperationCount() == 0) {
    AState.SkipWithError("the tab did not open");
    return;
  }
  // One operation of the category, edited again and again.
  QUuid id;
  TsxFilteredMoneyOperations* own = tab->Operations();
  for (int i = 0; i < own->RowCount() && id.isNull(); ++i) {
    TsxMoneyOperationInfo info;
    own->GetOperations(i, info);
    if (info.CategoryID == row->ID() && !info.IsPlan && source->OperationByID(info.OperationID) >= 0)
      id = info.OperationID;
  }
  if (id.isNull()) {
    AState.SkipWithError("no operation of the category");
    return;
  }
  std::vector<double> textUs;
  int burstRebuilds = 0;
  double burstMs = 0;
  for (auto _ : AState) {
    const int before = tab->RebuildCount();
    const auto started = TsxClock::now();
    for (int e = 0; e < 1000; ++e) {
      const int index = source->OperationByID(id);
      TsxMoneyOperationInfo info;
      source->GetOperations(index, info);
      info.Sum = info.AccSum = info.CurrencySum = 100 + e;
      source->SetOperations(index, info);
      const auto textStarted = TsxClock::now();
      benchmark::DoNotOptimize(tab->BalanceLabel()->LabelText());
      textUs.push_back(std::chrono::duration<double, std::micro>(TsxClock::now() - textStarted).count());
    }
    Deliver();
    burstMs = MsSince(started);
    burstRebuilds = tab->RebuildCount() - before;
  }
  // Which edit was the slowest: the first one of the burst, or one in the middle of it.
  const auto worst = std::max_element(textUs.begin(), textUs.end());
  AState.counters["text_us_worst_at"] = static_cast<double>(worst - textUs.begin());
  std::sort(textUs.begin(), textUs.end());
  AState.counters["rebuilds_per_burst"] = burstRebuilds;
  AState.counters["burst_ms"] = burstMs;
  AState.counters["text_us_median"] = textUs[textUs.size() / 2];
  AState.counters["text_us_max"] = textUs.back();
  AState.counters["text_us_p99"] = textUs[textUs.size() * 99 / 100];
  pages.reset();
  TsxBindManager::Reset();
}
BENCHMARK(BM_EditsWhileDiagramShown)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  sxLargeMemory::UseLargePageHeap();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool child = argc == 4 && std::strcmp(argv[1], "--make-document") == 0;
  QTemporaryDir folder;
  if (!child) {
    // The child runs before this process starts its modules: one instance of the program at
    // a time holds them.
    BenchFolder = folder.path();
    const std::string command = "\"" + QCoreApplication::applicationFilePath().toStdString() + "\" --make-document \"" +
                                BenchFolder.toStdString() + "\" " + std::to_string(DocumentOperations);
    DocumentMade = std::system(command.c_str()) == 0;
  }
  sxBench::SandboxPlaces();
  sxModules::InitialiseAll();
  if (child) {
    MakeDocument(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  TsxFiles::Clear();
  sxModules::FinaliseAll();
  return 0;
}
