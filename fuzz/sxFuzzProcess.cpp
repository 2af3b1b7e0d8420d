/*
 * Prepares one fuzzing process: a private temporary home with its own XDG folders, an offscreen
 * application, a Russian locale, a fixed clock, default answers to every message box, the
 * program's modules and the fuzz inflate cap. It answers a files folder inside that home, which
 * the load path writes its data files into.
 */
#include "sxFuzzProcess.h"
#include "sxLoadPath.h"

#include "core/sxModules.h"
#include "persistence/sxCompressedForm.h"
#include "platform/sxClock.h"
#include "platform/sxMessageBox.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <memory>

namespace sxFuzzProcess {

namespace {

class TsxSilentMessageBox : public IsxMessageBoxPresenter
{
public:
  // Gives the default answer the flags name, so no dialog waits for input.
  int Show(const QString&, const QString&, unsigned AFlags) override { return sxMessageBox::DefaultAnswer(AFlags); }
};

} // namespace

QString Start(int& AArgc, char** AArgv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static, so the folder lives until the process ends.
  static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tallyra-fuzz-XXXXXX"));
  if (!home.isValid())
    qFatal("sxFuzzProcess: no temporary folder");
  const QByteArray path = QFile::encodeName(home.path());
  // Set before the application is made, so Qt's standard locations resolve inside the temporary
  // home.
  qputenv("HOME", path);
  qputenv("XDG_CONFIG_HOME", path + "/.config");
  qputenv("XDG_DATA_HOME", path + "/.local/share");
  qputenv("XDG_CACHE_HOME", path + "/.cache");
  qputenv("XDG_RUNTIME_DIR", path + "/.runtime");
  QDir().mkpath(QString::fromLocal8Bit(path + "/.runtime"));
  // Owner-only, as the XDG runtime folder is required to be.
  QFile::setPermissions(QString::fromLocal8Bit(path + "/.runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // Never destroyed: the exit handlers of a process that showed a window would tear the
  // application down after the platform's input devices.
  new QApplication(AArgc, AArgv);
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  // A pinned "today" makes the same input take the same dates on every run.
  sxClock::SetFixed(QDateTime(QDate(2023, 6, 20), QTime(12, 0)));
  sxMessageBox::SetPresenter(std::make_shared<TsxSilentMessageBox>());
  sxModules::InitialiseAll();
  sxCompressedForm::SetDataFileInflateLimitForTests(sxLoadPath::FuzzInflateCap);

  const QString files = home.path() + QStringLiteral("/files");
  QDir().mkpath(files);
  return files;
}

} // namespace sxFuzzProcess
