/*
 * Works out where the data file is looked for at start-up and whether the program's folder sits on
 * a removable drive. Search builds three candidate folders in an order set by the removable flag,
 * asks the probe about each folder and each of two file names, and lists every loadable file; the
 * first one found decides the folder and file names. DeviceOfPath, BlockDeviceName and
 * IsOnRemovableDrive go from a path to its mount table device, then to the /sys/block name, then
 * to the kernel's removable flag.
 */
#include "app/sxDataFileSearch.h"

#include "core/sxFileSystemRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString WithSlash(const QString& AFolder)
{
  // Adds the slash only when it is missing, so file names can be appended directly: "/data" and
  // "/data/" both give "/data/".
  return AFolder.endsWith(QLatin1Char('/')) ? AFolder : AFolder + QLatin1Char('/');
}

class TsxFileSystemProbe final : public IsxDataFileProbe
{
public:
  bool FolderExists(const QString& AFolder) const override { return sxFileSystemRoutines::PathExists(AFolder); }
  bool CanLoadFile(const QString& APath) const override { return sxFileSystemRoutines::CanLoadFile(APath); }
};

// Mount tables escape blanks and backslashes in paths as three octal digits.
QString UnescapeMountField(const QString& AField)
{
  QString result;
  result.reserve(AField.size());
  for (qsizetype i = 0; i < AField.size(); ++i) {
    // An escape needs three characters after the backslash, and they must parse as octal: "a\040b"
    // gives "a b". A backslash without valid digits is copied as it is.
    if (AField[i] == QLatin1Char('\\') && i + 3 < AField.size()) {
      bool ok = false;
      const int code = AField.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        result += QChar(code);
        i += 3;
        continue;
      }
    }
    result += AField[i];
  }
  return result;
}

bool MountPointHolds(const QString& AMountPoint, const QString& APath)
{
  // The root holds every absolute path. Any other mount point is compared with a trailing slash,
  // so "/mnt/usb" does not hold "/mnt/usb2".
  if (AMountPoint == QLatin1String("/"))
    return APath.startsWith(QLatin1Char('/'));
  return APath == AMountPoint || APath.startsWith(WithSlash(AMountPoint));
}

} // namespace

namespace sxDataFileSearch {

TsxDataFileSearchResult Search(const QString& AAppFolder, const QString& AUserFilesFolder,
                               bool AAppOnRemovableDrive, const IsxDataFileProbe& AProbe)
{
  const QString appFolder = WithSlash(AAppFolder);
  const QString appFiles = appFolder + FilesSubfolder + QLatin1Char('/');
  const QString userFolder = WithSlash(AUserFilesFolder);
  // On a removable drive the files subfolder comes before the program folder; the user files
  // folder is always last.
  const QStringList candidates = AAppOnRemovableDrive ? QStringList{appFiles, appFolder, userFolder}
                                                      : QStringList{appFolder, appFiles, userFolder};

  TsxDataFileSearchResult result;
  QString firstFolder;
  QString firstName;
  for (const QString& folder : candidates) {
    if (!AProbe.FolderExists(folder))
      continue;
    // Each folder is tried for the one-file name before the old two-file name. Both found files
    // are listed.
    for (const auto& [name, tag] : {std::pair{DataFileName, QStringLiteral("OneFileFixedNoncrypted=")},
                                    std::pair{OldConfigFileName, QStringLiteral("TwoFileFixedNoncrypted=")}}) {
      const QString path = folder + name;
      if (!AProbe.CanLoadFile(path))
        continue;
      result.Entries.append(tag + path);
      // Only the first loadable file sets the folder and name; later finds are just listed in
      // Entries.
      if (firstFolder.isEmpty()) {
        firstFolder = folder;
        firstName = name;
      }
    }
  }

  result.Found = !result.Entries.isEmpty();
  if (result.Found) {
    result.UserFilesFolder = firstFolder;
    result.ConfigFileName = firstName;
    // The old configuration file keeps its data in the old data file; the one-file layout uses the
    // same name for both.
    result.DataFileName =
        firstName.compare(OldConfigFileName, Qt::CaseInsensitive) == 0 ? OldDataFileName : firstName;
  } else if (AAppOnRemovableDrive) {
    const QString tail = QLatin1Char('/') + FilesSubfolder + QLatin1Char('/');
    // When the program already runs from a folder named like the files subfolder, that folder is
    // used instead of nesting the subfolder again.
    result.UserFilesFolder = appFolder.endsWith(tail, Qt::CaseInsensitive) ? appFolder : appFiles;
  } else {
    result.UserFilesFolder = userFolder;
  }
  return result;
}

const IsxDataFileProbe& FileSystemProbe()
{
  static const TsxFileSystemProbe probe;
  return probe;
}

QString DeviceOfPath(const QString& APath, const QString& AMountTable)
{
  const QString path = QDir::cleanPath(APath);
  QString device;
  // Starts below any length, so the first matching mount, even "/" of length 1, is taken.
  qsizetype bestLength = -1;
  for (const QString& line : AMountTable.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 2)
      continue;
    const QString mountPoint = UnescapeMountField(fields[1]);
    // A later mount over the same point hides the earlier one, hence ">=".
    if (MountPointHolds(mountPoint, path) && mountPoint.size() >= bestLength) {
      bestLength = mountPoint.size();
      device = UnescapeMountField(fields[0]);
    }
  }
  return device;
}

QString BlockDeviceName(const QString& ADevice)
{
  static const QRegularExpression devicePattern(QStringLiteral("^/dev/([a-z]+[0-9]+n[0-9]+|mmcblk[0-9]+|[a-z]+)"));
  const QRegularExpressionMatch match = devicePattern.match(ADevice);
  return match.hasMatch() ? match.captured(1) : QString();
}

bool IsOnRemovableDrive(const QString& APath)
{
  QFile mounts(QStringLiteral("/proc/self/mounts"));
  // An unreadable mount table counts as "not removable".
  if (!mounts.open(QIODevice::ReadOnly))
    return false;
  QString device = DeviceOfPath(QFileInfo(APath).absoluteFilePath(), QString::fromLocal8Bit(mounts.readAll()));
  // Mounts by label or id go through symbolic links to the real node.
  if (device.startsWith(QLatin1String("/dev/")))
    device = QFileInfo(device).canonicalFilePath().isEmpty() ? device : QFileInfo(device).canonicalFilePath();
  const QString block = BlockDeviceName(device);
  if (block.isEmpty())
    return false;
  QFile flag(QStringLiteral("/sys/block/%1/removable").arg(block));
  // A missing flag file or any value other than "1" answers false.
  return flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1";
}

} // namespace sxDataFileSearch
