// The operations pop-up list at the size of ten years of a user's operations: a data file of
// 150,000 operations opened as the program opens it, then
//   BM_OperationsPopupList: a long press on the fact cell of "Продукты" in a month of the shown
//   year, timed until the list of the operations behind the cell is ready to show (the aim:
//   under 50 ms). The counter "operations" is the number listed.
// The file is made by a child run of this program, as in data_file_bench.
//   operations_popup_bench --benchmark_filter='BM_OperationsPopupList/150000'

#include "sxBenchSandbox.h"
#include "sxBenchOpenFile.h"
#include "sxBenchOperations.h"
#include "app/sxCommandService.h"
#include "app/sxMoneyAppManager.h"
#include "app/sxOperationsPopupList.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxModules.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxLargeMemory.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Years = 10;
constexpr int DocumentOperations = 150000;
const QString FileName = QStringLiteral("iCurrentUserData.idt");
const TsxMoneyFiles AllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};

QString BenchFolder;
bool DocumentMade = false;

void MakeDocument(const QString& AFolder, int N)
{
  QDir().mkpath(AFolder);
  std::vector<QUuid> expenses, incomes, accounts;
  int shownYear = 0;
  {
    sxBench::TsxOpenFile open(AFolder, FileName);
    open.Manager->CreateNewFile();
    TsxMoneyPages* pages = open.Pages.get();
    for (int i = 0; i < 5; ++i) {
      TsxCustomRow* row = pages->MoneyControl()->Expenses()->Kind(i);
      if (row->ID().isNull())
        row->SetID(QUuid::createUuid());
      expenses.push_back(row->ID());
    }
    TsxCustomRow* job = pages->MoneyControl()->Incomes()->JobIncomes();
    if (job->ID().isNull())
      job->SetID(QUuid::createUuid());
    incomes.push_back(job->ID());
    accounts = sxBench::TwoAccounts(pages->Portfolio());
    shownYear = pages->MoneyControl()->Year();
    open.Manager->Save(AllParts);
  }
  sxBench::WriteOperations(AFolder + FileName, shownYear, Years, N, static_cast<unsigned>(N), {incomes, expenses, accounts});
  TsxFiles::Clear();
}

// The row of "Продукты" among the expense kinds; the first kind when none is titled so.
TsxCustomRow* Products(TsxMoneyControl* AControl)
{
  for (int i = 0; i < 5; ++i)
    if (TsxCustomRow* row = AControl->Expenses()->Kind(i); row && row->GetTitleText() == QStringLiteral("Продукты"))
      return row;
  return AControl->Expenses()->Kind(0);
}

void BM_OperationsPopupList(benchmark::State& AState)
{
  if (!DocumentMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  sxBench::TsxOpenFile open(BenchFolder + QLatin1Char('/'), FileName);
  open.Manager->Load(AllParts);
  TsxMoneyControl* control = open.Pages->MoneyControl();
  auto* commands = open.Manager->Supports<TsxCommandService>();
  if (!commands) {
    AState.SkipWithError("no command service");
    return;
  }
  TDateTime month = 0;
  TsxDateRoutines::TryEncodeDate(control->Year(), 6, 1, month);
  const int col = control->Columns()->PeriodCol(false, month);
  const int row = control->RowIndexOf(Products(control));
  double listed = 0;
  double worstMs = 0;
  for (auto _ : AState) {
    const auto started = std::chrono::steady_clock::now();
    commands->NodeLongPressure(control, col, row);
    auto* list = dynamic_cast<TsxOperationsPopupList*>(commands->ShownMenu().get());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    worstMs = std::max(worstMs, ms);
    if (!list) {
      AState.SkipWithError("no list opened");
      return;
    }
    listed = list->OperationsGrid()->RowCount() - 1;
    AState.PauseTiming();
    list->Release();
    QCoreApplication::processEvents();
    AState.ResumeTiming();
  }
  AState.counters["operations"] = listed;
  AState.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_OperationsPopupList)->Arg(DocumentOperations)->Unit(benchmark::kMillisecond)->Iterations(20);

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
                                BenchFolder.toStdString() + "/\" " + std::to_string(DocumentOperations);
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
