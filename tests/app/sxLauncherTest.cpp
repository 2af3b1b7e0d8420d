/*
 * Tests the launcher helpers: ChooseTarget picks the program and icon a desktop launcher should
 * start, given the running program, the data folders and a file-existence check, and LauncherText
 * writes the desktop entry for that target. File existence is answered from a set of paths, so
 * nothing on disk is touched.
 */
#include "app/sxAppManager.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using sxLauncher::TsxLauncherTarget;

// An install is a prefix holding both bin/tallyra and this icon path; a data folder with share
// stripped gives a prefix, so /home/u/.local/share leads to /home/u/.local/bin/tallyra.
const QString cIcon = QStringLiteral("/share/icons/hicolor/scalable/apps/tallyra.svg");

struct TargetCase
{
  const char* Name;
  QString Running;
  QStringList DataFolders;
  QStringList Files;
  // nullopt means no launcher should be made.
  std::optional<TsxLauncherTarget> Expected;
};

TEST(Launcher, StartsTheInstalledProgramNeverOneInABuildFolder)
{
  // The running program wins when it is itself installed; otherwise the data folders are tried in
  // order and the first with a full install is taken.
  const std::vector<TargetCase> cases = {
    {"the running program is installed: itself", "/opt/t/bin/tallyra", {"/home/u/.local/share"},
     {"/opt/t/bin/tallyra", "/opt/t" + cIcon, "/home/u/.local/bin/tallyra", "/home/u/.local" + cIcon},
     TsxLauncherTarget{"/opt/t/bin/tallyra", "/opt/t" + cIcon}},
    {"from the build folder: the program installed under the user's data folder", "/src/build/tallyra",
     {"/home/u/.local/share", "/usr/share"},
     {"/src/build/tallyra", "/home/u/.local/bin/tallyra", "/home/u/.local" + cIcon},
     TsxLauncherTarget{"/home/u/.local/bin/tallyra", "/home/u/.local" + cIcon}},
    {"the first data folder with an installed program wins", "/src/build/tallyra",
     {"/home/u/.local/share", "/usr/local/share", "/usr/share"},
     {"/usr/local/bin/tallyra", "/usr/local" + cIcon, "/usr/bin/tallyra", "/usr" + cIcon},
     TsxLauncherTarget{"/usr/local/bin/tallyra", "/usr/local" + cIcon}},
    {"from the build folder with nothing installed: no launcher", "/src/build/tallyra",
     {"/home/u/.local/share", "/usr/share"}, {"/src/build/tallyra"}, std::nullopt},
    {"a program in a bin/ folder without the installed icon is no install", "/src/build/bin/tallyra",
     {"/home/u/.local/share"}, {"/src/build/bin/tallyra"}, std::nullopt},
    {"a prefix with the icon but no program is no install", "/src/build/tallyra", {"/home/u/.local/share"},
     {"/home/u/.local" + cIcon}, std::nullopt},
    {"an unknown running program and no data folders", "", {}, {}, std::nullopt},
  };
  for (const TargetCase& c : cases) {
    const QSet<QString> files(c.Files.begin(), c.Files.end());
    const auto target =
      sxLauncher::ChooseTarget(c.Running, c.DataFolders, [&files](const QString& AFile) { return files.contains(AFile); });
    // An ASSERT stops the test at the first case that picks or refuses wrongly; the case name goes
    // into the message.
    ASSERT_EQ(target.has_value(), c.Expected.has_value()) << c.Name;
    if (target) {
      EXPECT_EQ(target->Program, c.Expected->Program) << c.Name;
      EXPECT_EQ(target->Icon, c.Expected->Icon) << c.Name;
    }
  }
}

TEST(Launcher, TextStartsTheProgramInItsFolderWithItsIconUnderOffice)
{
  // Path is the program's own folder and Exec quotes the program's path.
  EXPECT_EQ(sxLauncher::LauncherText({"/home/u/.local/bin/tallyra", "/home/u/.local" + cIcon}),
            QStringLiteral("[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=Tallyra\n"
                           "GenericName=Учёт личных финансов\n"
                           "Comment=Tallyra: домашняя бухгалтерия!\n"
                           "Exec=\"/home/u/.local/bin/tallyra\"\n"
                           "Path=/home/u/.local/bin\n"
                           "Icon=/home/u/.local/share/icons/hicolor/scalable/apps/tallyra.svg\n"
                           "Terminal=false\n"
                           "Categories=Office;Finance;\n"));
  // a path with characters the Exec key reserves stays one quoted argument
  const QString text = sxLauncher::LauncherText({"/home/u/my $dir/bin/tallyra", "/i.svg"});
  // Inside the quoted Exec value a $ gets a backslash, and the general string escaping then
  // doubles that backslash, so the file text holds two backslashes before $.
  EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/home/u/my \\\\$dir/bin/tallyra\"\n"))) << text.toStdString();
}

} // namespace
