#include "platform/sxDesktopServices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <mutex>

bool TsxQtDesktopServices::OpenFile(const QString& AFilePath)
{
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(AFilePath).absoluteFilePath()));
}

bool TsxQtDesktopServices::ShowInFileManager(const QString& AFilePath)
{
  // File managers differ in how they select a file; opening its folder works everywhere.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(AFilePath).absolutePath()));
}

namespace sxDesktopServices {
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
