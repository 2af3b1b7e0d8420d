#pragma once
// A benchmark runs the modules of the program, and with them its log, its settings and its
// one-instance lock. In the user's own places it would write into the user's log and, while the
// program (or another benchmark) runs, find the lock taken and end at once without a figure.
// Every place goes into a folder of the run's own, removed at exit.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace sxBench {

inline void SandboxPlaces()
{
  static QTemporaryDir home;
  if (!home.isValid())
    return;
  const QByteArray path = QFile::encodeName(home.path());
  qputenv("HOME", path);
  qputenv("XDG_CONFIG_HOME", path + "/.config");
  qputenv("XDG_DATA_HOME", path + "/.local/share");
  qputenv("XDG_CACHE_HOME", path + "/.cache");
  qputenv("XDG_RUNTIME_DIR", path + "/.runtime");
  const QString runtime = home.path() + QStringLiteral("/.runtime");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace sxBench
