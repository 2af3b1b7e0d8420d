#include "app/sxCopyTrial.h"

#include "app/sxDataFileService.h"
#include "app/sxMoneyAppManager.h"
#include "core/sxCommonTypes.h"
#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "pages/sxMoneyPages.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace sxCopyTrial {

namespace {

const QByteArray cLoaded = "TRIAL loaded\n";
const QByteArray cNotLoaded = "TRIAL not loaded\n";

void Say(const QByteArray& AVerdict)
{
  std::fwrite(AVerdict.constData(), 1, static_cast<std::size_t>(AVerdict.size()), stdout);
  std::fflush(stdout);
}

} // namespace

bool IsTrial(const QStringList& AArguments, QString& AFile)
{
  const qsizetype at = AArguments.indexOf(cArgument);
  if (at < 1 || at + 1 >= AArguments.size())
    return false;
  AFile = AArguments.at(at + 1);
  return true;
}

int Run(const QString& AFile)
{
  const QFileInfo file(AFile);
  bool loaded = false;
  try {
    auto pages = std::make_unique<TsxMoneyPages>();
    pages->SetFileFolder(file.absolutePath() + QLatin1Char('/'));
    pages->SetConfigFileName(file.fileName());
    pages->SetDataFileName(file.fileName());
    auto manager = std::make_unique<TsxMoneyAppManager>(nullptr, pages.get());
    manager->init();
    TsxDataFileService* dataFile = manager->DataFileService();
    // The parts in the order of a start; a failure is the verdict (a file of a newer program
    // among them: it starts no update here).
    try {
      dataFile->Load(TsxMoneyFiles{TsxMoneyFile::mofHeader});
      if (dataFile->HeaderLoadOK()) {
        dataFile->Load(TsxMoneyFiles{TsxMoneyFile::mofConfig});
        manager->LoadAppConfig();
        dataFile->Load(TsxMoneyFiles{TsxMoneyFile::mofData});
        if (!dataFile->LoadFailedOnFile())
          pages->EnsureHistoryLoaded();
      }
      loaded = dataFile->HeaderLoadOK() && !dataFile->LoadFailedOnFile();
    } catch (const std::exception& E) {
      sxNotificator::LogException(E, QStringLiteral("Trial load failed: "));
    }
  } catch (...) {
    sxNotificator::LogCurrentException(QStringLiteral("Trial load error: "));
  }
  Say(loaded ? cLoaded : cNotLoaded);
  return loaded ? 0 : 1;
}

std::optional<bool> Loads(const QString& AProgram, const QString& AFile, int ATimeoutMs)
{
  // The trial's home: its settings, log, backups and lock stay in here and go with it.
  QTemporaryDir home;
  if (!home.isValid())
    return std::nullopt;
  const QString copy = home.filePath(QFileInfo(AFile).fileName());
  if (!QFile::copy(AFile, copy))
    return std::nullopt;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
  env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess trial;
  trial.setProcessEnvironment(env);
  trial.setProcessChannelMode(QProcess::SeparateChannels);
  trial.setStandardErrorFile(QProcess::nullDevice());
  trial.start(AProgram, {cArgument, copy});
  if (!trial.waitForStarted(30000) || !trial.waitForFinished(ATimeoutMs)) {
    trial.kill();
    trial.waitForFinished(10000);
    return std::nullopt;
  }
  const QByteArray said = trial.readAllStandardOutput();
  if (said.contains(cLoaded))
    return true;
  if (said.contains(cNotLoaded))
    return false;
  return std::nullopt;
}

} // namespace sxCopyTrial
