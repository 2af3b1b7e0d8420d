#pragma once
// Opening files with the desktop's handler and showing them in the file manager, behind an
// interface so that tests can record the calls instead of starting programs.

#include <QString>
#include <memory>

class IsxDesktopServices
{
public:
  virtual ~IsxDesktopServices() = default;
  // Opens the file with the program the desktop associates with it; true when started.
  virtual bool OpenFile(const QString& AFilePath) = 0;
  // Shows the file in the file manager (selected in its folder where the file manager can
  // do that, else its folder opens); true when started.
  virtual bool ShowInFileManager(const QString& AFilePath) = 0;
};

// The desktop's own handlers (QDesktopServices).
class TsxQtDesktopServices : public IsxDesktopServices
{
public:
  bool OpenFile(const QString& AFilePath) override;
  bool ShowInFileManager(const QString& AFilePath) override;
};

namespace sxDesktopServices {
// How a file is shown in the file manager.
enum class TsxShowKind
{
  skSelectFile, // its folder opens with the file selected
  skOpenFolder  // its folder opens
};
// A file that exists is selected when a file manager on the session bus offers to select
// files (org.freedesktop.FileManager1); otherwise its folder opens.
TsxShowKind ShowKindOf(bool AFileExists, bool ASelectingOffered);

// The services in use: the desktop's own unless another one is installed.
IsxDesktopServices& Services();
// Installs other services (tests); nullptr returns to the desktop's own.
void SetServices(std::shared_ptr<IsxDesktopServices> AServices);
} // namespace sxDesktopServices
