#include "platform/sxDesktopServices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <mutex>

#ifdef TALLYRA_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#endif

namespace {

#ifdef TALLYRA_HAVE_DBUS
const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// A file manager runs on the session bus, or the bus can start one.
bool SelectingOffered()
{
  const QDBusConnection bus = QDBusConnection::sessionBus();
  const QDBusConnectionInterface* busInterface = bus.isConnected() ? bus.interface() : nullptr;
  if (!busInterface)
    return false;
  if (busInterface->isServiceRegistered(FileManagerService).value())
    return true;
  return busInterface->activatableServiceNames().value().contains(FileManagerService);
}

// Asks the file manager to select the file; false when it did not answer with success.
bool SelectInFileManager(const QString& AAbsolutePath)
{
  QDBusMessage call =
    QDBusMessage::createMethodCall(FileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                   FileManagerService, QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(AAbsolutePath).toString()} << QString();
  // A file manager started for the call may take a moment to answer.
  constexpr int AnswerTimeoutMs = 3000;
  const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, AnswerTimeoutMs);
  return answer.type() == QDBusMessage::ReplyMessage;
}
#else
bool SelectingOffered()
{
  return false;
}
bool SelectInFileManager(const QString&)
{
  return false;
}
#endif

} // namespace

bool TsxQtDesktopServices::OpenFile(const QString& AFilePath)
{
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(AFilePath).absoluteFilePath()));
}

bool TsxQtDesktopServices::ShowInFileManager(const QString& AFilePath)
{
  const QFileInfo info(AFilePath);
  // A missing file is not asked about; a file manager that cannot select it leaves the
  // folder to open.
  if (sxDesktopServices::ShowKindOf(info.exists(), info.exists() && SelectingOffered()) ==
        sxDesktopServices::TsxShowKind::skSelectFile &&
      SelectInFileManager(info.absoluteFilePath()))
    return true;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

namespace sxDesktopServices {

TsxShowKind ShowKindOf(bool AFileExists, bool ASelectingOffered)
{
  return AFileExists && ASelectingOffered ? TsxShowKind::skSelectFile : TsxShowKind::skOpenFolder;
}

namespace {

struct Slot
{
  std::mutex lock;
  std::shared_ptr<IsxDesktopServices> services;
};

Slot& slot()
{
  static Slot s;
  return s;
}

} // namespace

IsxDesktopServices& Services()
{
  auto& s = slot();
  std::lock_guard guard(s.lock);
  if (!s.services)
    s.services = std::make_shared<TsxQtDesktopServices>();
  return *s.services;
}

void SetServices(std::shared_ptr<IsxDesktopServices> AServices)
{
  auto& s = slot();
  std::lock_guard guard(s.lock);
  s.services = std::move(AServices);
}

} // namespace sxDesktopServices
