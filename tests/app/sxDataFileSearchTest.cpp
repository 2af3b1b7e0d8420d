/*
 * Checks how sxDataFileSearch::Search picks the data folder and file names, and how it reads a
 * mount table to find a path's device. Search takes the program's folder, the user's folder, a
 * removable-drive flag and a probe, and returns the chosen folder, the configuration and data file
 * names, a found flag and one entry per usable file. The table-driven case gives each search a
 * fresh fake probe filled from that case's folder, file and lock lists. DeviceOfPath and
 * BlockDeviceName are checked on a fixed mount table text.
 */
#include "app/sxDataFileSearch.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// A folder exists only if it is in Folders. A file loads only if it is in Files and not in Locked,
// so a case can make a present file unreadable.
class TsxFakeProbe final : public IsxDataFileProbe
{
public:
  QSet<QString> Folders;
  QSet<QString> Files;
  QSet<QString> Locked;
  bool FolderExists(const QString& AFolder) const override { return Folders.contains(AFolder); }
  bool CanLoadFile(const QString& APath) const override { return Files.contains(APath) && !Locked.contains(APath); }
};

const QString App = QStringLiteral("/media/stick/tallyra/");
// Paths are joined by plain concatenation, so every folder constant must end in a slash.
const QString AppFiles = App + QStringLiteral("TallyraFiles/");
const QString User = QStringLiteral("/home/u/Documents/TallyraFiles/");

struct TsxSearchCase
{
  const char* Name;
  bool Removable;
  QStringList Folders;
  QStringList Files;
  QStringList Locked;
  bool Found;
  QString Folder;
  QString Config;
  QString Data;
  // Counts every usable file found in all searched folders, not only the chosen one. The first
  // case expects 3 even though App wins.
  int EntryCount;
};

} // namespace

TEST(DataFileSearch, FindsTheDataFileInTheOrderOfTheDrive)
{
  const QString one = QStringLiteral("iCurrentUserData.idt");
  const QString cfg = QStringLiteral("tlraConfig.idt");
  const QString dat = QStringLiteral("tlraData.idt");
  // The last row expects no entries: a lone tlraData.idt without its configuration file in User is
  // not counted.
  const TsxSearchCase cases[] = {
      {"fixed drive: the program's folder first", false, {App, AppFiles, User}, {App + one, AppFiles + one, User + one}, {}, true, App, one, one, 3},
      {"removable drive: its TallyraFiles first", true, {App, AppFiles, User}, {App + one, AppFiles + one}, {}, true, AppFiles, one, one, 2},
      {"a locked file does not count", false, {App, AppFiles, User}, {App + one, User + one}, {App + one}, true, User, one, one, 1},
      {"a missing folder is passed over", false, {User}, {App + one, User + one}, {}, true, User, one, one, 1},
      {"the older layout: configuration and data names", false, {App, AppFiles, User}, {AppFiles + cfg, AppFiles + dat}, {}, true, AppFiles, cfg, dat, 1},
      {"the single file wins over the older layout in one folder", false, {App}, {App + cfg, App + one}, {}, true, App, one, one, 2},
      {"nothing on a fixed drive: the user folder stays", false, {App, User}, {}, {}, false, User, {}, {}, 0},
      {"nothing on a removable drive: next to the program", true, {App, User}, {User + dat}, {}, false, AppFiles, {}, {}, 0},
  };
  for (const TsxSearchCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxFakeProbe probe;
    for (const QString& f : c.Folders)
      probe.Folders.insert(f);
    for (const QString& f : c.Files)
      probe.Files.insert(f);
    for (const QString& f : c.Locked)
      probe.Locked.insert(f);
    const TsxDataFileSearchResult r = sxDataFileSearch::Search(App, User, c.Removable, probe);
    EXPECT_EQ(r.Found, c.Found);
    EXPECT_EQ(r.UserFilesFolder, c.Folder);
    EXPECT_EQ(r.ConfigFileName, c.Config);
    EXPECT_EQ(r.DataFileName, c.Data);
    EXPECT_EQ(r.Entries.size(), c.EntryCount);
  }
}

TEST(DataFileSearch, EntriesNameTheLayoutAndThePath)
{
  TsxFakeProbe probe;
  probe.Folders = {App, User};
  probe.Files = {App + QStringLiteral("tlraConfig.idt"), User + QStringLiteral("iCurrentUserData.idt")};
  const TsxDataFileSearchResult r = sxDataFileSearch::Search(App, User, false, probe);
  // Each entry reads "layout=path". App's entry comes before User's, following the search order.
  EXPECT_EQ(r.Entries, (QStringList{QStringLiteral("TwoFileFixedNoncrypted=") + App + QStringLiteral("tlraConfig.idt"),
                                    QStringLiteral("OneFileFixedNoncrypted=") + User + QStringLiteral("iCurrentUserData.idt")}));
}

TEST(DataFileSearch, AProgramAlreadyInsideTallyraFilesKeepsItsFolder)
{
  TsxFakeProbe probe;
  // The probe is empty, so nothing is found. The program folder, already named TallyraFiles, is
  // kept as it is rather than given another TallyraFiles below it.
  const TsxDataFileSearchResult r = sxDataFileSearch::Search(AppFiles, User, true, probe);
  EXPECT_FALSE(r.Found);
  EXPECT_EQ(r.UserFilesFolder, AppFiles);
}

TEST(DataFileSearch, TheMountTableNamesTheDriveOfAPath)
{
  // The table uses the /proc/mounts form, where \040 stands for a space in a mount point.
  const QString table = QStringLiteral("/dev/vda1 / ext4 rw 0 0\n"
                                       "proc /proc proc rw 0 0\n"
                                       "/dev/sdb1 /media/u/MY\\040STICK vfat rw 0 0\n"
                                       "/dev/mmcblk0p1 /media/card vfat rw 0 0\n"
                                       "/dev/nvme0n1p2 /home ext4 rw 0 0\n");
  struct
  {
    const char* Path;
    const char* Device;
    const char* Block;
  } cases[] = {
      {"/usr/bin/tallyra", "/dev/vda1", "vda"},
      {"/media/u/MY STICK/tallyra", "/dev/sdb1", "sdb"},
      {"/media/u/MY STICKER/x", "/dev/vda1", "vda"},
      {"/media/card/a/b", "/dev/mmcblk0p1", "mmcblk0"},
      {"/home/u/Documents", "/dev/nvme0n1p2", "nvme0n1"},
      {"/proc/self", "proc", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    const QString device = sxDataFileSearch::DeviceOfPath(QString::fromUtf8(c.Path), table);
    EXPECT_EQ(device, QString::fromUtf8(c.Device));
    // The partition suffix is dropped: sdb1 gives sdb, mmcblk0p1 gives mmcblk0, and nvme0n1p2
    // gives nvme0n1. "proc" gives an empty name.
    EXPECT_EQ(sxDataFileSearch::BlockDeviceName(device), QString::fromUtf8(c.Block));
  }
}
