// The saved tabs at start-up, at the size of ten years of a user's operations: a data file of
// 150,000 operations whose settings hold 20 open category tabs (the two top groups, the five
// kinds of expense that hold the operations and thirteen categories below them), opened as
// the program opens it (header, configuration, settings with the tabs, data) up to the main
// table's first paint.
//   BM_StartUp/0: the tabs are not restored (the time to compare with);
//   BM_StartUp/1: the 20 tabs are restored; counters: tabs, and diagrams built before any
//     tab was shown (none may be: a tab builds its diagram once it is activated).
// The difference of the two start_ms is what the tabs add to the first paint. Run each in a
// process of its own:
//   tabs_bench --benchmark_filter='BM_StartUp/1'

#include "sxBenchMeasures.h"
#include "sxBenchOpenFile.h"
#include "sxBenchOperations.h"
#include "sxBenchSandbox.h"
#include "app/sxTabsService.h"
#include "core/sxFile.h"
#include "core/sxModules.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "pages/sxSmartTabs.h"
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
constexpr int DocumentOperations = 150000;
constexpr int SavedTabs = 20;
const QString FileName = QStringLiteral("book.xml");
QString BenchFolder;
bool DocumentMade = false;

using TsxClock = std::chrono::steady_clock;

double MsSince(TsxClock::time_point AStarted)
{
  return std::chrono::duration<double, std::milli>(TsxClock::now() - AStarted).count();
}

QUuid IdOf(TsxCustomRow* ARow)
{
  if (ARow->ID().isNull())
    ARow->SetID(QUuid::createUuid());
  return ARow->ID();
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
    TsxMoneyControl* control = pages->MoneyControl();
    for (int i = 0; i < 5; ++i)
      expenses.push_back(IdOf(control->Expenses()->Kind(i)));
    incomes.push_back(IdOf(control->Incomes()->JobIncomes()));
    accounts = sxBench::TwoAccounts(pages->Portfolio());
    shownYear = control->Year();
    // The tabs the user left open.
    std::vector<QUuid> tabs{IdOf(control->Expenses()), IdOf(control->Incomes())};
    tabs.insert(tabs.end(), expenses.begin(), expenses.end());
    for (int kind = 0; kind < 5 && static_cast<int>(tabs.size()) < SavedTabs; ++kind)
      for (int i = 0; i < control->Expenses()->Kind(kind)->ChildRowsCount() && static_cast<int>(tabs.size()) < SavedTabs;
           ++i)
        tabs.push_back(IdOf(control->Expenses()->Kind(kind)->ChildRow(i)));
    auto* service = dynamic_cast<TsxTabsService*>(open.Manager->Service(TsxAppServiceKind::askTabs));
    for (const QUuid& id : tabs)
      service->ShowMoneyControlCategoryTab(id);
    open.Manager->Save({TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData});
  }
  sxBench::WriteOperations(file, shownYear, Years, N, 150000, {incomes, expenses, accounts});
}

// A tabs service that reopens nothing.
class TsxNoRestoreTabs : public TsxTabsService
{
public:
  using TsxTabsService::TsxTabsService;
  void RestoreTabPageFromConfig(const QByteArray& /*ATabAppmt*/) override {}
};

void Deliver()
{
  for (int i = 0; i < 50; ++i)
    QCoreApplication::processEvents();
}

void BM_StartUp(benchmark::State& AState)
{
  if (!DocumentMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  const bool restore = AState.range(0) == 1;
  double startMs = 0;
  double settingsMs = 0;
  double dataMs = 0;
  double deliverMs = 0;
  int tabs = 0;
  int diagrams = 0;
  for (auto _ : AState) {
    QWidget window;
    window.resize(1024, 700);
    auto pages = std::make_unique<TsxMoneyPages>(&window);
    pages->resize(1024, 700);
    pages->SetFileFolder(BenchFolder);
    pages->SetConfigFileName(FileName);
    pages->SetDataFileName(FileName);
    auto manager = std::make_unique<TsxMoneyAppManager>(nullptr, pages.get());
    if (!restore)
      manager->SetServiceFactory(TsxAppServiceKind::askTabs, [](TsxAppManagerEx& AManager) {
        return std::unique_ptr<TsxCustomAppService>(std::make_unique<TsxNoRestoreTabs>(AManager));
      });
    manager->init();
    const auto started = TsxClock::now();
    manager->Load({TsxMoneyFile::mofHeader});
    manager->Load({TsxMoneyFile::mofConfig});
    const auto settings = TsxClock::now();
    manager->LoadAppConfig();
    settingsMs = MsSince(settings);
    const auto data = TsxClock::now();
    manager->Load({TsxMoneyFile::mofData});
    dataMs = MsSince(data);
    pages->SetActivePageName(QByteArrayLiteral("MoneyControl"));
    const auto delivered = TsxClock::now();
    Deliver();
    deliverMs = MsSince(delivered);
    benchmark::DoNotOptimize(pages->grab());
    startMs = MsSince(started);
    for (int i = 0; i < pages->PageCount(); ++i)
      if (auto* tab = dynamic_cast<TsxCustomSmartTab*>(pages->GetTabInfo(i).PageContainer.data())) {
        ++tabs;
        diagrams += tab->RebuildCount();
      } else if (dynamic_cast<TsxCustomCategoryTab*>(pages->GetTabInfo(i).PageContainer.data())) {
        ++tabs;
      }
    manager.reset();
    pages.reset();
    TsxBindManager::Reset();
  }
  AState.counters["start_ms"] = startMs;
  AState.counters["settings_ms"] = settingsMs;
  AState.counters["data_ms"] = dataMs;
  AState.counters["deliver_ms"] = deliverMs;
  AState.counters["tabs"] = tabs;
  AState.counters["diagrams_built"] = diagrams;
}
BENCHMARK(BM_StartUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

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
