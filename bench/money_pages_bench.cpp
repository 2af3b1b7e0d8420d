// The money pages at the size of ten years of a user's operations: a data file of 150,000
// operations (incomes and expenses in a few categories from two accounts, about one plan per
// eleven facts, the last year in the operations list and the nine before it in the history),
// already parsed into the file registry, then
//   BM_MoneyPagesLoad: fresh money pages load its configuration and data into every grid,
//   bound, and recalculate.
// The file is made by a child run of this program, so that the parent's peak size starts
// with the parsed document alone; the counters give that size and the peak after the load.
// Run it in a process of its own:
//   money_pages_bench --benchmark_filter='BM_MoneyPagesLoad/150000'

#include "sxBenchSandbox.h"
#include "sxBenchMeasures.h"
#include "sxBenchOpenFile.h"
#include "sxBenchOperations.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxModules.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxLargeMemory.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Years = 10;
const QString FileName = QStringLiteral("book.xml");

QString BenchFolder;
// The child run that made the file succeeded.
bool DocumentMade = false;
constexpr int DocumentOperations = 150000;

void SetUpPages(TsxMoneyPages& APages, const QString& AFolder)
{
  APages.SetFileFolder(AFolder);
  APages.SetConfigFileName(FileName);
  APages.SetDataFileName(FileName);
}

// Writes a file of N operations into the folder: a new file made by the manager (the built-in
// categories, given IDs), then the operations through a bare operations list and history.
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

void BM_MoneyPagesLoad(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  if (!DocumentMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  const QString file = BenchFolder + QLatin1Char('/') + FileName;
  TsxXMLDocument document;
  if (!TsxFiles::LoadFrom(document, file)) {
    AState.SkipWithError("the document does not load");
    return;
  }
  const double documentBytes = PeakResidentBytes();
  double loadMs = 0, userMs = 0, count = 0;
  for (auto _ : AState) {
    const auto started = std::chrono::steady_clock::now();
    const TsxCpuMs cpuStarted = ThreadCpuMs();
    auto pages = std::make_unique<TsxMoneyPages>();
    SetUpPages(*pages, BenchFolder);
    pages->LoadConfig(file);
    pages->LoadData(file);
    loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    userMs = ThreadCpuMs().User - cpuStarted.User;
    count = pages->Operations()->OperationCount() + pages->HystOps()->OperationCount();
    AState.counters["peak_bytes"] = PeakResidentBytes();
    AState.PauseTiming();
    pages.reset();
    TsxBindManager::Reset();
    AState.ResumeTiming();
  }
  if (count != n)
    AState.SkipWithError("not every operation came back");
  AState.counters["document_bytes"] = documentBytes;
  AState.counters["bytes_per_operation"] = (AState.counters["peak_bytes"] - documentBytes) / n;
  AState.counters["load_ms"] = loadMs;
  AState.counters["load_user_ms"] = userMs;
  AState.counters["operations"] = count;
}
BENCHMARK(BM_MoneyPagesLoad)->Arg(DocumentOperations)->Unit(benchmark::kMillisecond)->Iterations(1);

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
  int result = 0;
  if (child) {
    MakeDocument(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  TsxFiles::Clear();
  sxModules::FinaliseAll();
  return result;
}
