// The start's thinning of many backups, as the program makes it: every copy whose verdict the
// thinning needs is tried by the program itself (a trial: the program started once more on a
// copy, loading it as a start does), one after another, until no verdict is wanted.
//   BM_StartWith30Backups/N: 30 backups of a data file of N operations, three a day over ten
//     days that ended twelve days ago, each folder holding the same copy, and beside them six
//     months each holding a copy the user commented beside a plain one of the same second. The
//     time is the start's thinning until its last trial ended (wall clock); trials: how many
//     copies were tried; trial_cpu_ms: the processor time of those trials (user and system, of
//     the child processes); kept: the backup folders left; then a second start over the same
//     folders: second_trials and second_trial_cpu_ms.
// The data files are made by make_data_file (beside this program) in child processes. Run with
// the program built (the trials are the program's own), e.g.
//   backups_bench --benchmark_filter='BM_StartWith30Backups/15000'

#include "sxBenchSandbox.h"
#include "app/sxBackupService.h"
#include "app/sxCopyTrial.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxModules.h"
#include "platform/sxClock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

QString BenchFolder;

// The processor time of the child processes waited for so far, in milliseconds.
double ChildrenCpuMs()
{
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& A) { return A.tv_sec * 1000.0 + A.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

bool MakeDataFile(const QString& AFolder, int N)
{
  const std::string command = "\"" + (QCoreApplication::applicationDirPath() + QStringLiteral("/make_data_file")).toStdString() +
                              "\" \"" + AFolder.toStdString() + "\" " + std::to_string(N) + " > /dev/null";
  return std::system(command.c_str()) == 0;
}

// The backups: 30 folders of three a day over ten days (2024-06-06 to 2024-06-15), and six
// months of a plain folder beside one the user commented.
void MakeBackups(const QString& ARoot, const QString& ACopy)
{
  QStringList folders;
  for (int day = 6; day <= 15; ++day)
    for (const char* hour : {"08", "13", "18"})
      folders << QStringLiteral("2024-06-%1 %2.00.00").arg(day, 2, 10, QLatin1Char('0')).arg(QLatin1String(hour));
  for (int month = 1; month <= 5; ++month)
    folders << QStringLiteral("2024-%1-15 10.00.00").arg(month, 2, 10, QLatin1Char('0'))
            << QStringLiteral("2024-%1-15 10.00.00 - Перед заменой валюты").arg(month, 2, 10, QLatin1Char('0'));
  folders << QStringLiteral("2023-12-15 10.00.00") << QStringLiteral("2023-12-15 10.00.00 - Перед заменой валюты");
  for (const QString& folder : folders) {
    QDir().mkpath(ARoot + folder);
    QFile::copy(ACopy, ARoot + folder + QStringLiteral("/iCurrentUserData.idt"));
  }
}

int TrialsSoFar(const QString& ACount)
{
  QFile count(ACount);
  return count.open(QIODevice::ReadOnly) ? static_cast<int>(count.readAll().count('\n')) : 0;
}

void BM_StartWith30Backups(benchmark::State& AState)
{
  const int n = static_cast<int>(AState.range(0));
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../tallyra");
  const QString made = BenchFolder + QStringLiteral("/made%1").arg(n);
  if (!QFileInfo::exists(program) || !QFileInfo::exists(made + QStringLiteral("/iCurrentUserData.idt"))) {
    AState.SkipWithError("no program or no data file");
    return;
  }
  // The trials run through a script that counts them.
  const QString count = BenchFolder + QStringLiteral("/trials.txt");
  const QString counted = BenchFolder + QStringLiteral("/counted-trial.sh");
  QFile script(counted);
  script.open(QIODevice::WriteOnly | QIODevice::Truncate);
  script.write("#!/bin/sh\necho trial >> '" + QFile::encodeName(count) + "'\nexec '" +
               QFile::encodeName(QFileInfo(program).canonicalFilePath()) + "' \"$@\"\n");
  script.close();
  QFile::setPermissions(counted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  sxCopyTrial::SetProgram(counted);

  const QString dataFolder = BenchFolder + QStringLiteral("/data%1/").arg(n);
  const QString root = dataFolder + QStringLiteral("Backup/");
  QDir(dataFolder).removeRecursively();
  MakeBackups(root, made + QStringLiteral("/iCurrentUserData.idt"));
  sxFolders::SetUserFilesFolder(dataFolder);
  QFile::remove(count);
  sxClock::SetFixed(QDateTime(QDate(2024, 6, 27), QTime(12, 0)));

  const auto start = [&] {
    TsxBackupService service;
    service.SetBackupRootFolder(root);
    service.InitBackup();
    while (service.JudgingCopies())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
  };
  int trials = 0;
  double cpu = 0;
  for (auto _ : AState) {
    const double before = ChildrenCpuMs();
    start();
    cpu = ChildrenCpuMs() - before;
    trials = TrialsSoFar(count);
  }
  AState.counters["trials"] = trials;
  AState.counters["trial_cpu_ms"] = cpu;
  AState.counters["kept"] = static_cast<double>(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
  const double before = ChildrenCpuMs();
  start();
  AState.counters["second_trials"] = TrialsSoFar(count) - trials;
  AState.counters["second_trial_cpu_ms"] = ChildrenCpuMs() - before;
  sxCopyTrial::SetProgram(QString());
  sxClock::Reset();
}
BENCHMARK(BM_StartWith30Backups)->Arg(15000)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir folder;
  BenchFolder = folder.path();
  // The data files are made before this process starts its modules: one instance of the
  // program at a time holds them.
  for (const int n : {15000, 150000})
    MakeDataFile(BenchFolder + QStringLiteral("/made%1").arg(n), n);
  sxBench::SandboxPlaces();
  sxModules::InitialiseAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sxModules::FinaliseAll();
  return 0;
}
