#pragma once
// Where the data file is looked for at start-up. The decision is pure: the folders and
// what is in them come through a probe, so the order can be tested as a table.

#include <QString>
#include <QStringList>

// What the search asks of the file system.
class IsxDataFileProbe
{
public:
  virtual ~IsxDataFileProbe() = default;
  virtual bool FolderExists(const QString& AFolder) const = 0;
  // The file exists and no other program holds a lock on it.
  virtual bool CanLoadFile(const QString& APath) const = 0;
};

struct TsxDataFileSearchResult
{
  // "OneFileFixedNoncrypted=<path>" / "TwoFileFixedNoncrypted=<path>", in search order.
  QStringList Entries;
  bool Found = false;
  // The data folder to use (ends in "/"): the winning entry's folder, or the fallback.
  QString UserFilesFolder;
  // The configuration and data file names inside that folder (empty when nothing was found).
  QString ConfigFileName;
  QString DataFileName;
};

namespace sxDataFileSearch {

inline const QString DataFileName = QStringLiteral("iCurrentUserData.idt");
inline const QString OldConfigFileName = QStringLiteral("tlraConfig.idt");
inline const QString OldDataFileName = QStringLiteral("tlraData.idt");
inline const QString FilesSubfolder = QStringLiteral("TallyraFiles");

// Looks for the data file in the program's folder, its "TallyraFiles" subfolder and the user
// files folder (the subfolder first when the program runs from a removable drive). Folders
// end in "/". With nothing found on a removable drive the data go next to the program; on
// another drive the user files folder stays.
TsxDataFileSearchResult Search(const QString& AAppFolder, const QString& AUserFilesFolder,
                               bool AAppOnRemovableDrive, const IsxDataFileProbe& AProbe);

// The probe over the real file system (locks as the file routines see them).
const IsxDataFileProbe& FileSystemProbe();

// The mount point that holds APath among the lines of a mount table ("/proc/self/mounts"
// format: device, mount point, type, ...); the device of the longest matching mount point.
QString DeviceOfPath(const QString& APath, const QString& AMountTable);
// The block device's base name as /sys/block knows it ("/dev/sdb1" -> "sdb", "/dev/mmcblk0p1"
// -> "mmcblk0", "/dev/nvme0n1p2" -> "nvme0n1"); empty for a device that is no block device.
QString BlockDeviceName(const QString& ADevice);
// True when the drive holding APath is removable media (the kernel's "removable" flag of
// its block device). Unknown answers false.
bool IsOnRemovableDrive(const QString& APath);

} // namespace sxDataFileSearch
