#pragma once
// The real program as every walk runs it: started under the walk's environment, its output and
// errors going to a file, and asked through its test probe (a request file in, a reply file out)
// in the folder the environment's TALLYRA_TEST_PROBE names.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <functional>
#include <optional>

namespace sxE2e {

using TsxReply = QMap<QString, QString>;

// A start takes a few seconds; a machine busy with other builds may take ten times that.
inline constexpr int cStartTimeoutMs = 150000;

class TsxProbedProgram
{
public:
  // AOutputFile: where the program's output and errors go; each start adds to it, so a walk's
  // starts in one home leave one file, kept with the home.
  TsxProbedProgram(const QProcessEnvironment& AEnv, const QString& AOutputFile, const QString& AProgram)
    : FProbeFolder(AEnv.value(QStringLiteral("TALLYRA_TEST_PROBE"))), FOutputFile(AOutputFile)
  {
    if (!FProbeFolder.isEmpty()) {
      QDir().mkpath(FProbeFolder);
      QFile::remove(ProbeFile(QStringLiteral("reply")));
    }
    FProcess.setProcessEnvironment(AEnv);
    // Not a pipe: a pipe is read only while the walk waits on the process, and a full one (some
    // 64 KiB) would hold the program at its next write while the walk polls the probe.
    FOutputFrom = QFileInfo(FOutputFile).size();
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.setStandardOutputFile(FOutputFile, QIODevice::Append);
    FProcess.start(AProgram, {});
  }
  ~TsxProbedProgram()
  {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill();
      FProcess.waitForFinished();
    }
  }
  TsxProbedProgram(const TsxProbedProgram&) = delete;
  TsxProbedProgram& operator=(const TsxProbedProgram&) = delete;

  bool Running() const { return FProcess.state() != QProcess::NotRunning; }
  qint64 Pid() const { return FProcess.processId(); }
  // Whether the program ended within ATimeoutMs.
  bool WaitFinished(int ATimeoutMs) { return FProcess.waitForFinished(ATimeoutMs); }
  // The code the program ended with; none while it runs or after a crash.
  std::optional<int> ExitCode() const
  {
    if (Running() || FProcess.exitStatus() != QProcess::NormalExit)
      return std::nullopt;
    return FProcess.exitCode();
  }

  // What the program wrote (its output and errors) since the last call.
  QString Output()
  {
    QFile file(FOutputFile);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(FOutputFrom))
      return {};
    const QByteArray written = file.readAll();
    FOutputFrom += written.size();
    return QString::fromUtf8(written);
  }

  // One request to the probe; empty when the program did not answer in time (or runs without
  // the probe).
  TsxReply Ask(const QString& ARequest, int ATimeoutMs = 10000)
  {
    if (FProbeFolder.isEmpty())
      return {};
    const QString reply = ProbeFile(QStringLiteral("reply"));
    QFile::remove(reply);
    {
      QFile request(ProbeFile(QStringLiteral("request.tmp")));
      if (!request.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
      request.write(ARequest.toUtf8());
    }
    QFile::rename(ProbeFile(QStringLiteral("request.tmp")), ProbeFile(QStringLiteral("request")));
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(reply)) {
      if (clock.elapsed() > ATimeoutMs || !Running()) {
        QFile::remove(ProbeFile(QStringLiteral("request")));
        return {};
      }
      QThread::msleep(20);
    }
    QFile file(reply);
    if (!file.open(QIODevice::ReadOnly))
      return {};
    TsxReply result;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      if (eq > 0)
        result.insert(line.left(eq), line.mid(eq + 1));
    }
    file.close();
    QFile::remove(reply);
    return result;
  }

  // Asks until APredicate holds for the reply or the time is out; the last reply.
  TsxReply WaitFor(const QString& ARequest, const std::function<bool(const TsxReply&)>& APredicate,
                   int ATimeoutMs = 15000)
  {
    QElapsedTimer clock;
    clock.start();
    TsxReply reply;
    do {
      reply = Ask(ARequest);
      if (!reply.isEmpty() && APredicate(reply))
        return reply;
      QThread::msleep(50);
    } while (clock.elapsed() < ATimeoutMs && Running());
    return reply;
  }

  // The state once the start-up is over.
  TsxReply WaitStartUpOver()
  {
    return WaitFor(QStringLiteral("state"), [](const TsxReply& R) { return R.value(QStringLiteral("starting")) == "0"; },
                   cStartTimeoutMs);
  }

private:
  QString ProbeFile(const QString& AName) const { return QDir(FProbeFolder).filePath(AName); }

  const QString FProbeFolder;
  const QString FOutputFile;
  QProcess FProcess;
  qint64 FOutputFrom = 0;
};

} // namespace sxE2e
