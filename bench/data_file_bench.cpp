// The whole open and save of the user's data file at the size of ten years of operations,
// through the data-file service of the money application manager over real money pages:
//   BM_OpenDataFile/N: a data file of N operations on disk (header, configuration, data; made
//     by the system's own API and saved): read, inflate, parse, header, configuration, data,
//     binding and recalculation, until every total is readable; besides the peak it reports
//     what the resident size is made of at the end: the parsed document (document_bytes), the
//     rows and cells of the grids (row_pool_bytes, node_pool_bytes) and the rest of the heap
//     (heap_bytes, the document among them: the links between totals, texts and indexes);
//   BM_SaveDataFile/N: one edit (an operation deleted) after that open, then the save of header, configuration and
//     data through the safe save, flushed to disk; peak_bytes is the open's peak, save_peak_bytes
//     the save's own (the kernel's peak forgotten before it), save_rise_bytes how far that went
//     above the resident size the save started from, rss_after_bytes what it leaves resident;
//   BM_CtrlSWindowPart/N: the same edit and save as the window's Ctrl+S makes it: the time is the
//     handler's (it collects the rows of the year shown and returns; their copy follows a slice
//     a turn, then the save into the document a piece a turn (the copy's check, the header,
//     each grid's settings, the data), then the checks before the write in a turn of their own;
//     the printing, encoding and safe save go on on a thread of their own),
//     written_ms the time until the end was applied on the window thread, longest_stall_ms the
//     longest the window's thread answered nothing meanwhile (a timer's turns, every 5 ms),
//     window_cpu_ms the processor time of the window's thread in the handler (window_kernel_ms of
//     it the kernel's, window_page_faults the pages it faulted in meanwhile) and process_cpu_ms
//     that of the whole process from the handler to the end applied. BM_SaveDataFile is the
//     whole save on the window's thread, as the close's "Да" makes it (process_cpu_ms the same; the
//     peak counters of both alike);
//   BM_OpenDataFileFirstPaint/N: the same open with the past years left for after the first
//     paint, as the program opens it: the time before the paint, the past years' load after it,
//     and what the resident size is made of at the paint (first_*) and with every year loaded;
//   BM_OpenDataFilePastYearSteps/N: the same, the past years then coming a year per step as the
//     program brings them: the steps' time, their number and the longest (longest_step_ms);
//   BM_ChangeMainCurrency/N: the change of the main currency after that open, as the settings
//     page makes it: conversion, save, re-open (file_writes: how often the file was written);
//   BM_YearSwitch/N: after that open, the year before the one shown chosen in the year list: its
//     data read again, the past years included, until every total is readable;
//   BM_PastYearEdit/N: after that open, one operation of the year before the one shown written
//     anew with another amount, as the operation dialog writes it, until the main table's
//     carried-in totals follow it (the event loop's turn that works them out included);
//   BM_ParseFloor/N: reading, inflating and parsing the same file alone (the floor);
//   BM_CheckBeforeWrite/N: after that open, the check every grid's loader makes of the whole
//     document before a save replaces the file (part of BM_SaveDataFile's time);
//   BM_InflateAndBound/N: inflating the file's bytes without (arg 0) and with (arg 1) the
//     count of elements, "=" and text runs that bounds the document as it inflates (at the
//     quick pace, as a load makes it), and (arg 2) the walk of every tag once more over the
//     plain text;
//   BM_DocumentBound/P: the bound alone, once over the plain text of the 150,000 operations:
//     the walk of every tag (P 0: as a save makes it as it writes) or the quick count (P 1: as
//     a load makes it). It should cost at most 3 % of BM_ParseFloor;
//   BM_OpenOlderFormat/V/N: the same operations in a file of the older format V, opened as the
//     program opens it, to its first paint: every year is read, migrated to the current format
//     and written back before it. 2016315 lacks the sums in the accounts' currencies (every
//     operation is written anew, keeping its links, and every year written back); 2018345
//     needs only the steps after it. The oldest should take at most twice the time of the
//     other (counter migrated_version: the format the file reached).
// The files are made by a child run of this program, so that the parent's peak size starts
// clean. Run each in a process of its own, e.g.
//   data_file_bench --benchmark_filter='BM_OpenDataFile/150000'
// Under callgrind, the measured part of BM_OpenDataFile, BM_OpenDataFileFirstPaint (to the
// paint), BM_YearSwitch, BM_PastYearEdit, BM_SaveDataFile, BM_CtrlSWindowPart (the window's part
// and the worker's until the end is applied), BM_ChangeMainCurrency (the change with its save and
// re-open) and BM_DocumentBound (every pass) alone is counted with
//   valgrind --tool=callgrind --instr-atstart=no data_file_bench --benchmark_filter='BM_YearSwitch/150000'

#include "sxBenchSandbox.h"
#include "sxBenchMeasures.h"
#include "sxBenchOpenFile.h"
#include "sxBenchOperations.h"
#include "app/sxDataFileService.h"
#include "app/sxAccountingService.h"
#include "app/sxMainCurrencyService.h"
#include "app/sxMoneyAppManager.h"
#include "app/sxMoneyPagesAdapter.h"
#include "core/sxDateRoutines.h"
#include "core/sxFile.h"
#include "core/sxModules.h"
#include "persistence/sxCompressedForm.h"
#include "persistence/sxDataFileCheck.h"
#include "persistence/sxXMLLimits.h"
#include "persistence/sxSafeFileSaver.h"
#include "grid/sxNodeBlockPool.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyPages.h"
#include "platform/sxLargeMemory.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <pugixml.hpp>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define SX_BENCH_COUNT_START() CALLGRIND_START_INSTRUMENTATION
#define SX_BENCH_COUNT_STOP() CALLGRIND_STOP_INSTRUMENTATION
#else
#define SX_BENCH_COUNT_START() ((void)0)
#define SX_BENCH_COUNT_STOP() ((void)0)
#endif
#include <atomic>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Years = 10;
const QString FileName = QStringLiteral("iCurrentUserData.idt");
const TsxMoneyFiles AllParts{TsxMoneyFile::mofHeader, TsxMoneyFile::mofConfig, TsxMoneyFile::mofData};

QString BenchFolder;
bool DocumentsMade = false;

// The bytes the parsed documents hold: every allocation of the XML library goes through here,
// each with its size in front.
std::atomic<std::size_t> DocumentBytes{0};
constexpr std::size_t SizeRoom = alignof(std::max_align_t);

void* CountedAllocate(std::size_t ABytes)
{
  auto* block = static_cast<char*>(std::malloc(ABytes + SizeRoom));
  if (!block)
    return nullptr;
  *reinterpret_cast<std::size_t*>(block) = ABytes;
  DocumentBytes += ABytes;
  return block + SizeRoom;
}

void CountedFree(void* AMemory)
{
  if (!AMemory)
    return;
  char* block = static_cast<char*>(AMemory) - SizeRoom;
  DocumentBytes -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

QString FolderOf(int N)
{
  return BenchFolder + QStringLiteral("/%1/").arg(N);
}

// What the resident size is made of now, under the counters' names with APrefix before them:
// the parsed document, the rest of the heap (the document among it), the grids' cells and rows.
void CountMemoryParts(benchmark::State& AState, const std::string& APrefix)
{
  const struct mallinfo2 heap = mallinfo2();
  AState.counters[APrefix + "document_bytes"] = static_cast<double>(DocumentBytes.load());
  AState.counters[APrefix + "heap_bytes"] = static_cast<double>(heap.uordblks + heap.hblkhd);
  AState.counters[APrefix + "node_pool_bytes"] = static_cast<double>(TsxNodeBlockPool::Instance().MappedBytes());
  AState.counters[APrefix + "row_pool_bytes"] = static_cast<double>(TsxNodeBlockPool::Rows().MappedBytes());
}

// A new file made by the manager, its categories given IDs, then N operations written
// through a bare operations list and history.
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
  const QString file = AFolder + FileName;
  sxBench::WriteOperations(file, shownYear, Years, N, static_cast<unsigned>(N), {incomes, expenses, accounts});
  TsxFiles::Clear();
}

// The older formats the migration benchmark opens.
constexpr int OldestFormat = 2016315;
constexpr int OlderFormat = 2018345;

QString OlderFolderOf(int AVersion, int N)
{
  return FolderOf(N) + QStringLiteral("format-%1/").arg(AVersion);
}

// The file of AFolder as a file of the older format AVersion beside it: its number in the
// header and, before 2016316, no operation with its sum and rate in the account's currency.
bool MakeOlderFormat(const QString& AFolder, int AVersion)
{
  QFile source(AFolder + FileName);
  if (!source.open(QIODevice::ReadOnly))
    return false;
  const QByteArray plain = sxCompressedForm::Decode(source.readAll());
  pugi::xml_document doc;
  if (!doc.load_buffer(plain.constData(), static_cast<size_t>(plain.size())))
    return false;
  doc.document_element().child("Header").child("FileFormat").attribute("FormatVersion") = AVersion;
  if (AVersion < 2016316)
    for (const pugi::xpath_node& period : doc.select_nodes("//OperationsDetails/TemporalData/Period"))
      for (pugi::xml_node category : period.node().children("Category"))
        for (pugi::xml_node operation : category.children("Operation")) {
          operation.remove_attribute("AccSum");
          operation.remove_attribute("AccRate");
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
  const QString folder = AFolder + QStringLiteral("format-%1/").arg(AVersion);
  QDir().mkpath(folder);
  QFile target(folder + FileName);
  return target.open(QIODevice::WriteOnly) && target.write(sxCompressedForm::Encode(writer.Text)) > 0;
}

void BM_ParseFloor(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  if (!DocumentsMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  for (auto _ : AState) {
    TsxXMLDocument document;
    if (!TsxFiles::LoadFrom(document, FolderOf(n) + FileName)) {
      AState.SkipWithError("the document does not load");
      return;
    }
    AState.counters["peak_bytes"] = PeakResidentBytes();
    AState.PauseTiming();
    TsxFiles::Clear();
    AState.ResumeTiming();
  }
}
BENCHMARK(BM_ParseFloor)->Arg(150000)->Arg(15000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenDataFile(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  if (!DocumentsMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  double count = 0, userMs = 0, kernelMs = 0;
  for (auto _ : AState) {
    const TsxCpuMs cpuStarted = ThreadCpuMs();
    SX_BENCH_COUNT_START();
    auto open = std::make_unique<sxBench::TsxOpenFile>(FolderOf(n), FileName);
    open->Manager->Load(AllParts);
    SX_BENCH_COUNT_STOP();
    const TsxCpuMs cpuEnded = ThreadCpuMs();
    userMs = cpuEnded.User - cpuStarted.User;
    kernelMs = cpuEnded.Kernel - cpuStarted.Kernel;
    count = open->Manager->PagesAdapter()->OperationCount();
    AState.counters["peak_bytes"] = PeakResidentBytes();
    AState.counters["rss_bytes"] = ResidentBytes();
    // What the peak is made of: the parsed document, the rows and cells of the grids (the two
    // pools), the rest of the heap (the links between totals, texts, indexes) and the program.
    CountMemoryParts(AState, "");
    AState.counters["heap_free_bytes"] = static_cast<double>(mallinfo2().fordblks);
    AState.PauseTiming();
    open.reset();
    TsxFiles::Clear();
    AState.ResumeTiming();
  }
  if (count != n)
    AState.SkipWithError("not every operation came back");
  AState.counters["open_user_ms"] = userMs;
  AState.counters["open_kernel_ms"] = kernelMs;
  AState.counters["operations"] = count;
}
BENCHMARK(BM_OpenDataFile)->Arg(150000)->Arg(15000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The open as the program makes it: the past years are left for after the first paint. The
// time is that of the part before the paint (the year shown, its totals, the portfolio of the
// year); the counters tell the load of the past years that follows (history_ms) and the peak
// before it (first_peak_bytes) and after it (peak_bytes).
void BM_OpenDataFileFirstPaint(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  if (!DocumentsMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  double count = 0, historyMs = 0, firstPeak = 0;
  for (auto _ : AState) {
    SX_BENCH_COUNT_START();
    auto open = std::make_unique<sxBench::TsxOpenFile>(FolderOf(n), FileName);
    open->Pages->DeferHistoryLoad();
    open->Manager->Load(AllParts);
    SX_BENCH_COUNT_STOP();
    AState.PauseTiming();
    firstPeak = PeakResidentBytes();
    // What the state of the first paint is made of (as BM_OpenDataFile tells the whole load's).
    CountMemoryParts(AState, "first_");
    const auto started = std::chrono::steady_clock::now();
    open->Pages->EnsureHistoryLoaded();
    historyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    count = open->Manager->PagesAdapter()->OperationCount();
    AState.counters["peak_bytes"] = PeakResidentBytes();
    // What the state with every year loaded is made of.
    CountMemoryParts(AState, "");
    AState.counters["rss_bytes"] = ResidentBytes();
    open.reset();
    TsxFiles::Clear();
    AState.ResumeTiming();
  }
  if (count != n)
    AState.SkipWithError("not every operation came back");
  AState.counters["first_peak_bytes"] = firstPeak;
  AState.counters["history_ms"] = historyMs;
  AState.counters["operations"] = count;
}
BENCHMARK(BM_OpenDataFileFirstPaint)->Arg(150000)->Arg(15000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The past years as the program brings them after the first paint: a year per step, each
// posted after what the user did meanwhile. The time is that of every step together; the
// counters tell how many steps there were and how long the main table waited at most for one
// (longest_step_ms), and the peak once every year is in.
void BM_OpenDataFilePastYearSteps(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  if (!DocumentsMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  double count = 0, steps = 0, longest = 0, firstPeak = 0;
  for (auto _ : AState) {
    AState.PauseTiming();
    auto open = std::make_unique<sxBench::TsxOpenFile>(FolderOf(n), FileName);
    open->Pages->resize(1024, 768);
    open->Pages->show();
    open->Pages->DeferHistoryLoad();
    open->Manager->Load(AllParts);
    firstPeak = PeakResidentBytes();
    open->Pages->MoneyControl()->repaint();
    AState.ResumeTiming();
    for (int i = 0; i < 1000 && open->Pages->HistoryPending(); ++i) {
      const int before = open->Pages->HystOps()->OperationCount();
      const auto started = std::chrono::steady_clock::now();
      QCoreApplication::processEvents();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      if (open->Pages->HystOps()->OperationCount() != before || !open->Pages->HistoryPending()) {
        ++steps;
        longest = std::max(longest, ms);
      }
    }
    AState.PauseTiming();
    count = open->Manager->PagesAdapter()->OperationCount();
    AState.counters["peak_bytes"] = PeakResidentBytes();
    open.reset();
    TsxFiles::Clear();
    AState.ResumeTiming();
  }
  if (count != n)
    AState.SkipWithError("not every operation came back");
  AState.counters["first_peak_bytes"] = firstPeak;
  AState.counters["steps"] = steps;
  AState.counters["longest_step_ms"] = longest;
  AState.counters["operations"] = count;
}
BENCHMARK(BM_OpenDataFilePastYearSteps)->Arg(150000)->Arg(15000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenOlderFormat(benchmark::State& AState)
{
  const int version = static_cast<int>(AState.range(0));
  const int n = static_cast<int>(AState.range(1));
  if (!DocumentsMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  double count = 0, reached = 0, userMs = 0;
  for (auto _ : AState) {
    // The open writes the migrated file back: each one opens a copy.
    AState.PauseTiming();
    QTemporaryDir copy(BenchFolder + QStringLiteral("/open-XXXXXX"));
    const QString folder = copy.path() + QLatin1Char('/');
    if (!QFile::copy(OlderFolderOf(version, n) + FileName, folder + FileName)) {
      AState.SkipWithError("the file of the older format was not made");
      return;
    }
    AState.ResumeTiming();
    const TsxCpuMs cpuStarted = ThreadCpuMs();
    auto open = std::make_unique<sxBench::TsxOpenFile>(folder, FileName);
    open->Pages->DeferHistoryLoad();
    open->Manager->Load(AllParts);
    userMs = ThreadCpuMs().User - cpuStarted.User;
    AState.PauseTiming();
    AState.counters["peak_bytes"] = PeakResidentBytes();
    count = open->Manager->PagesAdapter()->OperationCount();
    reached = open->Manager->DataFileService()->GetLoadedFormatVersion();
    open.reset();
    TsxFiles::Clear();
    AState.ResumeTiming();
  }
  if (count != n)
    AState.SkipWithError("not every operation came back");
  AState.counters["open_user_ms"] = userMs;
  AState.counters["operations"] = count;
  AState.counters["migrated_version"] = reached;
}
BENCHMARK(BM_OpenOlderFormat)
  ->Args({OldestFormat, 150000})
  ->Args({OlderFormat, 150000})
  ->Args({OldestFormat, 15000})
  ->Args({OlderFormat, 15000})
  ->Unit(benchmark::kMillisecond)
  ->Iterations(1);

// Processor time of the process or of the calling thread, in milliseconds.
double ProcessCpuMs()
{
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double ThreadCpuMs()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The peak of a save alone: the kernel forgets the process's peak resident size (the open's)
// before it, so that the peak read after it is the save's own. Returns the resident size the
// save started from.
double ForgetPeak()
{
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
  return ResidentBytes();
}

// The save's counters: its own peak (save_peak_bytes; peak_bytes is the open's before it), how
// far above the resident size it started from that went (save_rise_bytes), and the resident
// size it leaves (rss_after_bytes).
void CountSavePeak(benchmark::State& AState, double AStartBytes)
{
  const double peak = PeakResidentBytes();
  AState.counters["save_peak_bytes"] = peak;
  AState.counters["save_rise_bytes"] = peak - AStartBytes;
  AState.counters["rss_after_bytes"] = ResidentBytes();
}

void BM_SaveDataFile(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  if (!DocumentsMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  sxBench::TsxOpenFile open(FolderOf(n), FileName);
  open.Manager->Load(AllParts);
  TsxMoneyPages* pages = open.Pages.get();
  for (auto _ : AState) {
    AState.PauseTiming();
    // the edit: one operation of the shown year deleted (its months are full at this size, so
    // the system would refuse one more)
    bool deleted = false;
    TsxMoneyOperations* operations = pages->Operations();
    // the user says yes
    pages->SetOnDeleteOperationRequest([](QObject*, TsxMoneyOperationInfo* AInfo) { AInfo->Result = true; });
    for (int r = 0; r < operations->RowCount() && !deleted; ++r)
      if (auto* row = dynamic_cast<TsxMoneyOperationRow*>(operations->GetRow(r)); row && !row->OperationID().isNull())
        operations->DeleteOperation(row->OperationID(), deleted);
    if (!deleted) {
      AState.SkipWithError("the edit was refused");
      return;
    }
    AState.counters["peak_bytes"] = PeakResidentBytes();
    const double before = ForgetPeak();
    AState.ResumeTiming();
    const double cpuBefore = ProcessCpuMs();
    SX_BENCH_COUNT_START();
    open.Manager->Save(AllParts);
    SX_BENCH_COUNT_STOP();
    AState.counters["process_cpu_ms"] = ProcessCpuMs() - cpuBefore;
    CountSavePeak(AState, before);
  }
}
BENCHMARK(BM_SaveDataFile)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CtrlSWindowPart(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  if (!DocumentsMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  sxBench::TsxOpenFile open(FolderOf(n), FileName);
  open.Manager->Load(AllParts);
  TsxMoneyPages* pages = open.Pages.get();
  TsxDataFileService* dataFile = open.Manager->DataFileService();
  for (auto _ : AState) {
    AState.PauseTiming();
    bool deleted = false;
    TsxMoneyOperations* operations = pages->Operations();
    pages->SetOnDeleteOperationRequest([](QObject*, TsxMoneyOperationInfo* AInfo) { AInfo->Result = true; });
    for (int r = 0; r < operations->RowCount() && !deleted; ++r)
      if (auto* row = dynamic_cast<TsxMoneyOperationRow*>(operations->GetRow(r)); row && !row->OperationID().isNull())
        operations->DeleteOperation(row->OperationID(), deleted);
    if (!deleted) {
      AState.SkipWithError("the edit was refused");
      return;
    }
    bool failed = false;
    dataFile->SetOnSaveFailed([&failed](const std::exception&) { failed = true; });
    QElapsedTimer clock;
    clock.start();
    AState.counters["peak_bytes"] = PeakResidentBytes();
    const double before = ForgetPeak();
    const double cpuBefore = ProcessCpuMs();
    const double windowBefore = ThreadCpuMs();
    rusage windowUsage{};
    getrusage(RUSAGE_THREAD, &windowUsage);
    const long faultsBefore = windowUsage.ru_minflt + windowUsage.ru_majflt;
    const double kernelBefore =
      static_cast<double>(windowUsage.ru_stime.tv_sec) * 1e3 + windowUsage.ru_stime.tv_usec / 1e3;
    AState.ResumeTiming();
    SX_BENCH_COUNT_START();
    open.Manager->StartSave(AllParts);
    AState.PauseTiming();
    AState.counters["window_cpu_ms"] = ThreadCpuMs() - windowBefore;
    getrusage(RUSAGE_THREAD, &windowUsage);
    AState.counters["window_kernel_ms"] =
      static_cast<double>(windowUsage.ru_stime.tv_sec) * 1e3 + windowUsage.ru_stime.tv_usec / 1e3 - kernelBefore;
    AState.counters["window_page_faults"] =
      static_cast<double>(windowUsage.ru_minflt + windowUsage.ru_majflt - faultsBefore);
    // The window's thread goes on serving its events until the end comes back.
    qint64 lastTurn = clock.nsecsElapsed(), longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      longestGap = std::max(longestGap, now - lastTurn);
      lastTurn = now;
    });
    ticker.start(5);
    // Each turn sleeps until an event comes (the ticker's at the latest), as the window's loop
    // does: the processor time counted is the save's, not a loop's spinning.
    while (dataFile->SaveInFlight())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    SX_BENCH_COUNT_STOP();
    ticker.stop();
    AState.counters["written_ms"] = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    AState.counters["process_cpu_ms"] = ProcessCpuMs() - cpuBefore;
    AState.counters["longest_stall_ms"] = static_cast<double>(longestGap) / 1e6;
    CountSavePeak(AState, before);
    if (failed)
      AState.SkipWithError("the save failed");
    AState.ResumeTiming();
  }
}
BENCHMARK(BM_CtrlSWindowPart)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);


void BM_CheckBeforeWrite(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  if (!DocumentsMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  sxBench::TsxOpenFile open(FolderOf(n), FileName);
  open.Manager->Load(AllParts);
  // The document as a save writes it: every year's operations in it (the open's own document
  // has let go of the years it read).
  QFile file(FolderOf(n) + FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    AState.SkipWithError("the file does not open");
    return;
  }
  const QByteArray plain = sxCompressedForm::Decode(file.readAll());
  pugi::xml_document document;
  if (!document.load_buffer(plain.constData(), static_cast<std::size_t>(plain.size()))) {
    AState.SkipWithError("the document does not parse");
    return;
  }
  for (auto _ : AState)
    sxDataFileCheck::CheckBeforeWrite(*open.Pages, document);
}
BENCHMARK(BM_CheckBeforeWrite)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InflateAndBound(benchmark::State& AState)
{
  const int mode = static_cast<int>(AState.range(0));
  if (!DocumentsMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  QFile file(FolderOf(150000) + FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    AState.SkipWithError("the file does not open");
    return;
  }
  const QByteArray encoded = file.readAll();
  double plainBytes = 0;
  for (auto _ : AState) {
    sxXMLLimits::TsxDocumentSizeCheck check(sxXMLLimits::TsxDocumentSizeCheck::TSide::Reading,
                                            sxXMLLimits::TsxDocumentSizeCheck::TPace::Quick);
    const QByteArray plain = sxCompressedForm::Decode(encoded, sxCompressedForm::DataFileInflateLimit,
                                                      mode == 0 ? nullptr : &check);
    if (mode == 2)
      sxXMLLimits::CheckDocumentSize(plain.constData(), plain.size());
    plainBytes = static_cast<double>(plain.size());
  }
  AState.counters["plain_bytes"] = plainBytes;
}
BENCHMARK(BM_InflateAndBound)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

void BM_DocumentBound(benchmark::State& AState)
{
  if (!DocumentsMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  QFile file(FolderOf(150000) + FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    AState.SkipWithError("the file does not open");
    return;
  }
  const QByteArray plain = sxCompressedForm::Decode(file.readAll());
  const bool quick = AState.range(0) == 1;
  for (auto _ : AState) {
    SX_BENCH_COUNT_START();
    if (quick)
      sxXMLLimits::BoundDocumentSize(plain.constData(), plain.size());
    else
      sxXMLLimits::CheckDocumentSize(plain.constData(), plain.size());
    SX_BENCH_COUNT_STOP();
  }
  AState.counters["plain_bytes"] = static_cast<double>(plain.size());
}
BENCHMARK(BM_DocumentBound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

// The change of the main currency as the settings page makes it, RUB to USD with "Нет" at
// 0,0125, over a copy of the file of N operations opened as the program opens it: the
// conversion, the save of the converted file, and the re-open that makes every page show what
// a fresh open shows (the window's re-open: header, settings, data). The counters tell how
// many times the data file was written (file_writes) and the peak before the change
// (open_peak_bytes) and after it (peak_bytes).
void BM_ChangeMainCurrency(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  if (!DocumentsMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  const QString folder = FolderOf(n) + QStringLiteral("currency/");
  QDir().mkpath(folder);
  QFile::remove(folder + FileName);
  if (!QFile::copy(FolderOf(n) + FileName, folder + FileName)) {
    AState.SkipWithError("the file could not be copied");
    return;
  }
  int writes = 0;
  double openPeak = 0;
  for (auto _ : AState) {
    AState.PauseTiming();
    auto open = std::make_unique<sxBench::TsxOpenFile>(folder, FileName);
    open->Manager->Load(AllParts);
    TsxMoneyAppManager* manager = open->Manager.get();
    manager->SetOnBackupRestoreFinished([manager](QObject*) {
      manager->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader});
      manager->Load(TsxMoneyFiles{TsxMoneyFile::mofConfig});
      manager->LoadAppConfig();
      manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
      manager->FlushDataCache();
    });
    auto* currency = manager->Supports<IsxMainCurrencyService>();
    openPeak = PeakResidentBytes();
    TsxSafeFileSaver::SetFaultFunc([&writes](TsxSafeSaveStep AStep) {
      if (AStep == TsxSafeSaveStep::sssWrite)
        ++writes;
      return 0;
    });
    AState.ResumeTiming();
    SX_BENCH_COUNT_START();
    currency->MainCurrencyChange(nullptr, "USD", false, 0.0125, "USA");
    SX_BENCH_COUNT_STOP();
    AState.PauseTiming();
    TsxSafeFileSaver::SetFaultFunc(nullptr);
    AState.counters["peak_bytes"] = PeakResidentBytes();
    if (currency->GetMainCurrency() != "USD" || open->Manager->PagesAdapter()->OperationCount() != n)
      AState.SkipWithError("the change did not come through");
    open.reset();
    TsxFiles::Clear();
    AState.ResumeTiming();
  }
  AState.counters["file_writes"] = writes;
  AState.counters["open_peak_bytes"] = openPeak;
}
BENCHMARK(BM_ChangeMainCurrency)->Arg(150000)->Arg(15000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The year list's choice of the year before the one shown, after the open: the data read again.
void BM_YearSwitch(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  if (!DocumentsMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  double count = 0;
  bool switched = false;
  for (auto _ : AState) {
    AState.PauseTiming();
    auto open = std::make_unique<sxBench::TsxOpenFile>(FolderOf(n), FileName);
    open->Manager->Load(AllParts);
    auto* accounting = open->Manager->Supports<TsxAccountingService>();
    const int shown = open->Pages->MoneyControl()->Year();
    AState.ResumeTiming();
    SX_BENCH_COUNT_START();
    accounting->SetSelectedYear(shown - 1);
    open->Manager->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
    SX_BENCH_COUNT_STOP();
    AState.PauseTiming();
    switched = open->Pages->MoneyControl()->Year() == shown - 1;
    count = open->Manager->PagesAdapter()->OperationCount();
    AState.counters["peak_bytes"] = PeakResidentBytes();
    open.reset();
    TsxFiles::Clear();
    AState.ResumeTiming();
  }
  if (!switched || count != n)
    AState.SkipWithError("the year did not come with every operation");
  AState.counters["operations"] = count;
}
BENCHMARK(BM_YearSwitch)->Arg(150000)->Arg(15000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One operation of the year before the one shown written anew with another amount, after the
// open, until the event loop has turned once (the carried-in totals follow it then).
void BM_PastYearEdit(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  if (!DocumentsMade) {
    AState.SkipWithError("the document was not made");
    return;
  }
  bool followed = false;
  for (auto _ : AState) {
    AState.PauseTiming();
    auto open = std::make_unique<sxBench::TsxOpenFile>(FolderOf(n), FileName);
    open->Manager->Load(AllParts);
    TsxHistoryOperations* history = open->Pages->HystOps();
    TsxMoneyControl* control = open->Pages->MoneyControl();
    const int shown = control->Year();
    // The last expense of the year before: its amount doubled.
    int row = -1;
    TsxMoneyOperationInfo info;
    for (int i = history->RowListCount() - 1; i >= 0 && row < 0; --i) {
      const TsxMoneyOperationRow* operation = history->GetOperationRows(i);
      if (!operation || operation->HasZeroID() || operation->Year() != shown - 1 || operation->IsPlan() ||
          operation->OperationType() != TsxMoneyOperationType::mtpExpenses)
        continue;
      history->GetOperations(i, info);
      row = i;
    }
    if (row < 0) {
      AState.SkipWithError("no expense of the year before");
      return;
    }
    TsxCustomRow* category = control->RowByID(info.CategoryID);
    TsxMoneyControlGridColumns* columns = control->Columns();
    const auto allYears = [&] {
      return category ? category->GetNode(columns->AllYearsTotals()->GetIndex())->Value() : 0.0;
    };
    const double before = allYears();
    info.Sum *= 2;
    info.CurrencySum *= 2;
    info.AccSum *= 2;
    info.TransferSum *= 2;
    const double added = info.Sum / 2;
    AState.ResumeTiming();
    SX_BENCH_COUNT_START();
    history->SetOperations(row, info);
    QCoreApplication::processEvents();
    SX_BENCH_COUNT_STOP();
    AState.PauseTiming();
    // An expense counts in its category's all-years total (the kind of a group's own operation
    // counts in the group's "Прочее"): the total moved by the amount added, either way.
    followed = !category || std::abs(std::abs(allYears() - before) - added) < 0.01 ||
               category->HasChildRows();
    open.reset();
    TsxFiles::Clear();
    AState.ResumeTiming();
  }
  if (!followed)
    AState.SkipWithError("the carried-in total did not follow the edit");
}
BENCHMARK(BM_PastYearEdit)->Arg(150000)->Arg(15000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  sxLargeMemory::UseLargePageHeap();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  pugi::set_memory_management_functions(CountedAllocate, CountedFree);
  QApplication app(argc, argv);
  const bool child = argc == 4 && std::strcmp(argv[1], "--make-document") == 0;
  int code = 0;
  QTemporaryDir folder;
  if (!child) {
    // The children run before this process starts its modules: one instance of the program
    // at a time holds them.
    BenchFolder = folder.path();
    DocumentsMade = true;
    for (const int n : {150000, 15000}) {
      const std::string command = "\"" + QCoreApplication::applicationFilePath().toStdString() +
                                  "\" --make-document \"" + FolderOf(n).toStdString() + "\" " + std::to_string(n);
      DocumentsMade = DocumentsMade && std::system(command.c_str()) == 0;
    }
  }
  sxBench::SandboxPlaces();
  sxModules::InitialiseAll();
  if (child) {
    const QString documentFolder = QString::fromLocal8Bit(argv[2]);
    MakeDocument(documentFolder, std::atoi(argv[3]));
    for (const int version : {OldestFormat, OlderFormat})
      if (!MakeOlderFormat(documentFolder, version))
        code = 1;
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  TsxFiles::Clear();
  sxModules::FinaliseAll();
  return code;
}
