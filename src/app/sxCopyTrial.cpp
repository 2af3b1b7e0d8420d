/*
 * Decides whether a data file can be loaded by running this same program as a child process on a
 * copy of the file, then reading a one-line verdict from its standard output. On the parent side,
 * Try makes a TsxCopyTrialRun, and Start copies the file into a fresh folder, builds an
 * environment confined to it and launches the program with the trial argument. The result comes
 * either from a blocking Wait or, when a widget is given, from an event loop behind a progress box
 * that OnVerdict ends. On the child side, IsTrial spots the argument and Run loads the file and
 * prints the verdict. The program path and the list of folders in use are shared process-wide
 * under one mutex, so RemoveLeftoverHomes spares folders of trials still running.
 */
#include "app/sxCopyTrial.h"

#include "app/sxDataFileService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxCommonTypes.h"
#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxFileVersionInfo.h"
#include "core/sxNotificatorClass.h"
#include "pages/sxMoneyPages.h"
#include "persistence/sxCompressedForm.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

namespace sxCopyTrial {

namespace {

// The verdict lines the child writes and the parent searches for; both sides rely on these exact
// bytes, newline included.
const QByteArray cLoaded = "TRIAL loaded\n";
const QByteArray cNotLoaded = "TRIAL not loaded\n";
const QByteArray cNewer = "TRIAL newer program\n";

void Say(const QByteArray& AVerdict)
{
  // Flushing at once puts the verdict in the pipe before Run returns, rather than leaving it in a
  // buffer.
  std::fwrite(AVerdict.constData(), 1, static_cast<std::size_t>(AVerdict.size()), stdout);
  std::fflush(stdout);
}

// State shared by SetProgram, Program, the runs and RemoveLeftoverHomes, and read or changed only
// while Lock is held.
struct TsxProgramSetting
{
  QMutex Lock;
  QString Program;
  // the folders of the trials running now
  QStringList LiveHomes;
};

TsxProgramSetting& programSetting()
{
  static TsxProgramSetting setting;
  return setting;
}

// The trial's whole world is its folder: its settings, data, caches, temporary files, log,
// backups and lock stay in there and go with it.
QProcessEnvironment trialEnvironment(const QString& AHome)
{
  // Starting from the parent's environment keeps the rest of it, such as PATH; only the locations
  // are moved. For a home of /h/t the config goes to /h/t/.config and temporary files to /h/t/tmp.
  // The offscreen platform keeps the child from opening windows.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const auto inHome = [&AHome](const char* ASub) { return AHome + QLatin1Char('/') + QLatin1String(ASub); };
  env.insert(QStringLiteral("HOME"), AHome);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), AHome);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), inHome(".config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), inHome(".local/share"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), inHome(".cache"));
  env.insert(QStringLiteral("XDG_STATE_HOME"), inHome(".local/state"));
  env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), AHome);
  env.insert(QStringLiteral("XDG_DESKTOP_DIR"), inHome("Desktop"));
  env.insert(QStringLiteral("TMPDIR"), inHome("tmp"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

// A crash or a trial that said nothing is no verdict.
TsxCopyVerdict verdictOf(QProcess& ATrial, const QString& AFile)
{
  // Output is read only after a normal exit, so a crash reads as empty. The loaded line is tested
  // first, so output holding several verdict lines counts as loading.
  const QByteArray said = ATrial.exitStatus() == QProcess::NormalExit ? ATrial.readAllStandardOutput() : QByteArray();
  if (said.contains(cLoaded))
    return TsxCopyVerdict::cvLoads;
  if (said.contains(cNewer))
    return TsxCopyVerdict::cvNewerProgram;
  if (said.contains(cNotLoaded))
    return TsxCopyVerdict::cvDoesNotLoad;
  sxNotificator::LogEvent(QStringLiteral("Trial ended without a verdict (exit code %1): ").arg(ATrial.exitCode()) + AFile);
  return TsxCopyVerdict::cvNoVerdict;
}

} // namespace

bool IsTrial(const QStringList& AArguments, QString& AFile)
{
  // The argument must not be at index 0 and must have a value after it. With {prog, arg, f} the
  // index is 1 and f is the file; with {prog, arg} the index plus one equals the size, so this is
  // no trial.
  const qsizetype at = AArguments.indexOf(cArgument);
  if (at < 1 || at + 1 >= AArguments.size())
    return false;
  AFile = AArguments.at(at + 1);
  return true;
}

int Run(const QString& AFile)
{
  const QFileInfo file(AFile);
  // Stays "not loaded" for any failure the inner handlers do not turn into a verdict, the outer
  // catch included.
  QByteArray verdict = cNotLoaded;
  try {
    auto pages = std::make_unique<TsxMoneyPages>();
    // The copy serves as both config and data file, so the child reads nothing but that file from
    // the folder.
    pages->SetFileFolder(file.absolutePath() + QLatin1Char('/'));
    pages->SetConfigFileName(file.fileName());
    pages->SetDataFileName(file.fileName());
    auto manager = std::make_unique<TsxMoneyAppManager>(nullptr, pages.get());
    manager->init();
    TsxDataFileService* dataFile = manager->DataFileService();
    // The parts in the order of a start; a failure is the verdict (a file of a newer program
    // among them: it starts no update here, and this program cannot judge it).
    try {
      // The config and data are loaded only after the header loads, in the same order as a normal
      // start.
      dataFile->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader});
      if (dataFile->HeaderLoadOK()) {
        dataFile->Load(TsxMoneyFiles{TsxMoneyFile::mofConfig});
        manager->LoadAppConfig();
        dataFile->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
        if (!dataFile->LoadFailedOnFile())
          pages->EnsureHistoryLoaded();
      }
      // Reaching here without an exception is not enough: the header must have loaded and no part
      // may have failed.
      if (dataFile->HeaderLoadOK() && !dataFile->LoadFailedOnFile())
        verdict = cLoaded;
    } catch (const EsxVersionMismatch& E) {
      sxNotificator::LogException(E, QStringLiteral("Trial load of a newer program's file: "));
      verdict = cNewer;
    } catch (const std::exception& E) {
      sxNotificator::LogException(E, QStringLiteral("Trial load failed: "));
    }
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Trial load error: "));
  }
  Say(verdict);
  // The exit code mirrors the verdict, but the parent goes by the printed line.
  return verdict == cLoaded ? 0 : 1;
}

void SetProgram(const QString& AProgram)
{
  TsxProgramSetting& setting = programSetting();
  const QMutexLocker lock(&setting.Lock);
  setting.Program = AProgram;
}

QString Program()
{
  TsxProgramSetting& setting = programSetting();
  const QMutexLocker lock(&setting.Lock);
  return setting.Program;
}

int TimeLimitMs(qint64 AFileSize)
{
  // 30 s for the start of the program, then 5 s per megabyte of the compressed file (a
  // 150,000-operation file is about 6 MB and loads in under 2 s).
  constexpr qint64 cBase = 30000;
  constexpr qint64 cPerMegabyte = 5000;
  constexpr qint64 cMost = 30 * 60000;
  // Megabytes are rounded up. A file of 6,000,000 bytes counts as 6, giving 30000 + 6 × 5000 =
  // 60000 ms. A size of zero or an unknown size gives the 30 s base. The 30-minute cap is reached
  // from 354 MB upward.
  const qint64 megabytes = AFileSize > 0 ? (AFileSize + (1 << 20) - 1) >> 20 : 0;
  return static_cast<int>(std::min(cMost, cBase + megabytes * cPerMegabyte));
}

TsxCopyVerdict Judge(const QString& AProgram, const QString& AFile, const QString& AHomeParent, int ATimeLimitMs,
                     QWidget* AProgress)
{
  return Try(AProgram, AFile, AHomeParent, ATimeLimitMs, AProgress).Verdict;
}

TsxTrialOutcome Try(const QString& AProgram, const QString& AFile, const QString& AHomeParent, int ATimeLimitMs,
                    QWidget* AProgress)
{
  TsxCopyTrialRun run(AProgram, AFile, AHomeParent, ATimeLimitMs);
  if (!AProgress) {
    // Without a widget the call blocks in Wait; a failed Start gives no verdict and skips the
    // wait.
    const TsxCopyVerdict verdict = run.Start() ? run.Wait() : TsxCopyVerdict::cvNoVerdict;
    return {verdict, run.End()};
  }
  // The window stays painted and answering; the box can cancel the trial.
  QProgressDialog box(QStringLiteral("Проверяется, открывается ли резервная копия…"), QStringLiteral("Отмена"), 0,
                      0, AProgress);
  box.setWindowTitle(QStringLiteral("Восстановление данных"));
  box.setWindowModality(Qt::ApplicationModal);
  box.setMinimumDuration(0);
  box.setAutoClose(false);
  box.setAutoReset(false);
  QEventLoop loop;
  TsxCopyVerdict verdict = TsxCopyVerdict::cvNoVerdict;
  bool answered = false;
  // Finish calls this: it keeps the verdict and leaves the loop.
  run.SetOnVerdict([&](TsxCopyVerdict AVerdict) {
    verdict = AVerdict;
    answered = true;
    loop.quit();
  });
  // "Отмена", Escape or the box's close: the trial ends without a verdict.
  bool cancelled = false;
  const auto cancel = [&] {
    // A single close can raise both canceled and rejected, and a cancel can come after the
    // verdict; the flags make only the first cancel before an answer count.
    if (cancelled || answered)
      return;
    cancelled = true;
    sxNotificator::LogEvent(QStringLiteral("Trial cancelled: ") + AFile);
    run.Cancel();
  };
  QObject::connect(&box, &QProgressDialog::canceled, &loop, cancel);
  QObject::connect(&box, &QDialog::rejected, &loop, cancel);
  // Start returns false before any process is launched, so there is nothing to wait for.
  if (!run.Start())
    return {TsxCopyVerdict::cvNoVerdict, run.End()};
  // A trial that could not start has answered already.
  if (!answered) {
    box.show();
    loop.exec();
  }
  return {verdict, run.End()};
}

TsxTrialOutcome TryShowingProgress(const QString& AFile, QWidget* AParent)
{
  // A limit of 0 makes the run derive its limit from the file's size.
  return Try(Program(), AFile, sxFolders::UserFilesFolder(), 0, AParent);
}

bool WrittenByNewerProgram(const QString& AFile)
{
  // The root element and its attributes come first: the first pieces of the text hold them.
  constexpr qsizetype cHeadSize = 64 * 1024;
  QByteArray head;
  try {
    QFile file(AFile);
    if (!file.open(QIODevice::ReadOnly))
      return false;
    // The compressed form: four bytes, the header text, then the compressed text.
    const QByteArray header = sxCompressedForm::HeaderText();
    // The bytes after the first four are compared with the compressed form's header text.
    const QByteArray start = file.read(4 + header.size());
    if (start.mid(4) == header) {
      file.seek(0);
      // Decompressed text is taken in pieces until 64 KiB is filled or the decoder returns nothing
      // more.
      sxCompressedForm::TsxDecoder decoder(file.readAll());
      head.resize(cHeadSize);
      qsizetype got = 0;
      while (got < cHeadSize) {
        const qsizetype piece = decoder.Read(head.data() + got, cHeadSize - got);
        if (piece <= 0)
          break;
        got += piece;
      }
      head.truncate(got);
    } else if (start.trimmed().startsWith('<')) {
      head = start + file.read(cHeadSize);
    }
  } catch (const std::exception&) {
    return false; // damaged: the trial tells
  }
  static const QRegularExpression root(QStringLiteral("<TallyraFile\\b[^>]*>"));
  static const QRegularExpression version(QStringLiteral("\\bAppVersionNumber\\s*=\\s*[\"']([^\"']*)[\"']"));
  // Only the first root tag is searched, so an AppVersionNumber elsewhere in the text is ignored.
  const QString rootTag = root.match(QString::fromUtf8(head)).captured(0);
  QRegularExpressionMatchIterator versions = version.globalMatch(rootTag);
  if (!versions.hasNext())
    return false;
  const QRegularExpressionMatch match = versions.next();
  // A version written twice makes the file damaged, whichever copy a reader would take: the
  // trial tells.
  if (versions.hasNext())
    return false;
  const std::optional<TsxFileVersionNumber> stored = TsxFileVersionNumber::CreateFromString(match.captured(1));
  const quint32 own = TsxFileVersionInfo::Own().Version().Major();
  // Only major numbers are compared, and both must be nonzero. A stored major of 3 against our 2
  // gives true; equal majors or an unparsable version give false.
  return stored && stored->Major() != 0 && own != 0 && stored->Major() > own;
}

void RemoveLeftoverHomes(const QString& AFolder)
{
  const QDir folder(AFolder);
  QStringList live;
  {
    TsxProgramSetting& setting = programSetting();
    const QMutexLocker lock(&setting.Lock);
    // The list is copied so the lock is not held during the slow removals below.
    live = setting.LiveHomes;
  }
  for (const QString& name :
       folder.entryList({cHomePrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
    if (!live.contains(QFileInfo(folder.filePath(name)).absoluteFilePath()) &&
        !QDir(folder.filePath(name)).removeRecursively())
      sxNotificator::LogEvent(QStringLiteral("Trial folder not removed: ") + folder.filePath(name));
}

} // namespace sxCopyTrial

// TsxCopyTrialRun

TsxCopyTrialRun::TsxCopyTrialRun(const QString& AProgram, const QString& AFile, const QString& AHomeParent,
                                 int ATimeLimitMs)
  : FProgram(AProgram),
    FFile(AFile),
    FHomeParent(AHomeParent),
    FTimeLimitMs(ATimeLimitMs > 0 ? ATimeLimitMs : sxCopyTrial::TimeLimitMs(QFileInfo(AFile).size()))
{
  // Single-shot and started in Start, so it measures the whole run; when it fires the run ends out
  // of time.
  FLimit.setSingleShot(true);
  QObject::connect(&FLimit, &QTimer::timeout, this, [this] {
    sxNotificator::LogEvent(QStringLiteral("Trial out of time: ") + FFile);
    Finish(false, TsxTrialEnd::teOutOfTime);
  });
}

TsxCopyTrialRun::~TsxCopyTrialRun()
{
  // Cleared first so that a finished signal from the kill below cannot call back into a caller
  // that may be gone.
  FOnVerdict = nullptr;
  if (FProcess && FProcess->state() != QProcess::NotRunning) {
    FProcess->kill();
    FProcess->waitForFinished(10000);
  }
  ReleaseHome();
}

void TsxCopyTrialRun::ReleaseHome()
{
  if (!FHome)
    return;
  {
    sxCopyTrial::TsxProgramSetting& setting = sxCopyTrial::programSetting();
    const QMutexLocker lock(&setting.Lock);
    // The folder leaves the live list before it is deleted; resetting the QTemporaryDir removes it
    // from disk.
    setting.LiveHomes.removeAll(QFileInfo(FHome->path()).absoluteFilePath());
  }
  FHome.reset();
}

bool TsxCopyTrialRun::Start()
{
  // An empty program, for example when SetProgram was never called, means no trial.
  if (FProgram.isEmpty())
    return false;
  QDir().mkpath(FHomeParent);
  // QTemporaryDir replaces the XXXXXX template with random characters, giving each run its own
  // folder.
  FHome = std::make_unique<QTemporaryDir>(QDir(FHomeParent).filePath(sxCopyTrial::cHomePrefix + QStringLiteral("XXXXXX")));
  if (!FHome->isValid()) {
    sxNotificator::LogEvent(QStringLiteral("Trial folder not made in ") + FHomeParent);
    return false;
  }
  {
    sxCopyTrial::TsxProgramSetting& setting = sxCopyTrial::programSetting();
    const QMutexLocker lock(&setting.Lock);
    // The folder is registered before the copy is made. If a later step fails, it stays registered
    // until the destructor releases it.
    setting.LiveHomes.append(QFileInfo(FHome->path()).absoluteFilePath());
  }
  const QString copy = FHome->filePath(QFileInfo(FFile).fileName());
  // The child works on a copy, so the file being judged is never opened by it. The tmp folder must
  // exist because TMPDIR points there.
  if (!QFile::copy(FFile, copy) || !QDir(FHome->path()).mkpath(QStringLiteral("tmp"))) {
    sxNotificator::LogEvent(QStringLiteral("Trial copy not made: ") + copy);
    return false;
  }
  FProcess = std::make_unique<QProcess>();
  FProcess->setProcessEnvironment(sxCopyTrial::trialEnvironment(FHome->path()));
  FProcess->setProcessChannelMode(QProcess::SeparateChannels);
  // Standard error is thrown away; standard output stays separate so it holds only what the
  // verdict needs.
  FProcess->setStandardErrorFile(QProcess::nullDevice());
  FProcess->setWorkingDirectory(FHome->path());
  // The trial ends with the program that started it, also when that one is killed.
  const pid_t parent = ::getpid();
  // This runs in the child before exec. The getppid check covers a parent that died before prctl
  // took effect, exiting with 127 instead of running orphaned.
  FProcess->setChildProcessModifier([parent] {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(127);
  });
  QObject::connect(FProcess.get(), &QProcess::finished, this, [this] { Finish(true); });
  QObject::connect(FProcess.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError AError) {
    // Only a failed start is handled here; other errors reach Finish through finished or the
    // timer.
    if (AError == QProcess::FailedToStart)
      Finish(false, TsxTrialEnd::teNotStarted);
  });
  FLimit.start(FTimeLimitMs);
  FProcess->start(FProgram, {sxCopyTrial::cArgument, copy});
  return true;
}

TsxCopyVerdict TsxCopyTrialRun::Wait()
{
  // The blocking path returns its verdict, so no callback is wanted.
  FOnVerdict = nullptr;
  // The process tells its end from inside the waits (Finish): the verdict is kept there.
  const bool started = FProcess && FProcess->waitForStarted(std::min(FTimeLimitMs, 30000));
  const bool finished = started && FProcess->waitForFinished(FTimeLimitMs);
  // If the finished signal already ran Finish inside the waits, this call does nothing. Otherwise
  // a run that started is out of time, and one that did not is not started.
  Finish(finished, started ? TsxTrialEnd::teOutOfTime : TsxTrialEnd::teNotStarted);
  return FVerdict;
}

void TsxCopyTrialRun::Cancel()
{
  Finish(false, TsxTrialEnd::teCancelled);
}

void TsxCopyTrialRun::Finish(bool AFinished, TsxTrialEnd AWhy)
{
  // The finished signal, a failed start, the timer, Cancel or Wait, whichever comes first, settles
  // the run; later calls are ignored.
  if (FDone)
    return;
  FDone = true;
  FLimit.stop();
  if (AFinished) {
    // Only a process that finished has output to read; the verdict comes from that output.
    FVerdict = sxCopyTrial::verdictOf(*FProcess, FFile);
    FEnd = FVerdict == TsxCopyVerdict::cvNoVerdict ? TsxTrialEnd::teNoAnswer : TsxTrialEnd::teAnswered;
  } else {
    FEnd = AWhy;
  }
  if (!AFinished && FProcess && FProcess->state() != QProcess::NotRunning) {
    FProcess->kill();
    // Waits up to 10 s for the killed process, so the folder is not removed while it still runs.
    FProcess->waitForFinished(10000);
  }
  if (!AFinished)
    sxNotificator::LogEvent(QStringLiteral("Trial gave no verdict (%1): ").arg(FProcess ? FProcess->errorString() : QString()) +
                            FFile);
  // The trial's folder goes with its verdict.
  ReleaseHome();
  // Called last, after the folder is released, so the caller sees a run that has fully ended.
  if (const auto event = FOnVerdict)
    event(FVerdict);
}
