// The backups page's reload: which rows stay, which go and which come, from the backups the
// controller lists and the files on disk.

#include "pages/sxBackupsTab.h"

#include "core/sxFileSystemRoutines.h"
#include "support/sxTestSupport.h"

#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Names the data file the page asks for through SetOnGetDataFileName. In these tests, a listed
// folder without this file gets no row.
const QString cDataFile = QStringLiteral("iCurrentUserData.idt");

// A list that keeps its rows as (folder, period) pairs; row 0 stands for the header.
class TsxFakeBackupsList : public IsxBackupsList
{
public:
  struct TsxRow
  {
    QString Folder;
    int Period = 0;
    bool Backup = true;
  };

  // Row 0 is pushed as a non-backup row to stand for the header; ShownBackupAt answers false for
  // it and Folders skips it.
  explicit TsxFakeBackupsList(QWidget* AParent) : FControl(new QWidget(AParent)) { Rows.push_back({{}, 0, false}); }

  QWidget* Control() const override { return FControl; }
  void SetBackupFolder(const QString& AFolder) override { Folder = AFolder; }
  // A reload counts itself and then calls the handler the page installed, with the fake's control
  // as sender.
  void ReloadBackupsList() override
  {
    ++Reloads;
    if (FOnReload)
      FOnReload(FControl);
  }
  void SetOnReloadBackupsList(const TsxReloadEvent& AValue) override { FOnReload = AValue; }
  void SetDefaultConfig() override {}
  int RowCount() const override { return static_cast<int>(Rows.size()); }
  bool ShownBackupAt(int ARow, QString& AFolder) const override
  {
    if (!Rows[static_cast<std::size_t>(ARow)].Backup)
      return false;
    AFolder = Rows[static_cast<std::size_t>(ARow)].Folder;
    return true;
  }
  // Erasing shifts every later row down by one, as deleting from the real list would.
  void DeleteRow(int ARow) override { Rows.erase(Rows.begin() + ARow); }
  // Everything up to today is period 1; later moments are the future.
  int PeriodIndex(TDateTime AMoment) const override { return AMoment <= Today ? 1 : -1; }
  // Added counts every row ever added, so tests can tell a kept row from one that was removed and
  // added again.
  void AddBackupRow(int APeriodIndex, const QString& AFolder, TDateTime, const QString&) override
  {
    Rows.push_back({AFolder, APeriodIndex, true});
    ++Added;
  }

  QStringList Folders() const
  {
    QStringList folders;
    for (const TsxRow& row : Rows)
      if (row.Backup)
        folders << row.Folder;
    return folders;
  }

  std::vector<TsxRow> Rows;
  QString Folder;
  int Reloads = 0;
  int Added = 0;
  // Moments later than this value count as the future for PeriodIndex.
  TDateTime Today = 45463.99; // the end of 2024-06-20

private:
  QWidget* FControl;
  TsxReloadEvent FOnReload;
};

// Lists the folders of a root that the test names, whatever is on disk.
class TsxFakeController : public IsxBackupsController
{
public:
  QString GetBackupRootFolder() const override { return Root; }
  TsxBackupRestoreFailedEvent GetOnBackupRestoreFailed() const override { return {}; }
  TsxBackupFolderEvent GetOnBackupRestored() const override { return {}; }
  TsxBackupRestoreConfirmEvent GetOnBackupRestoreConfirm() const override { return {}; }
  // Each line has the form "moment=folder", the form Backup and the cases below write.
  void ListRestorableBackups(QStringList& AList) const override { AList = Lines; }

  QString Root;
  QStringList Lines;
};

class BackupsTabFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    // The root ends in '/', and the list's folder is compared with this exact string after
    // SetBackupsController.
    Controller.Root = sxFileSystemRoutines::ConcatPath(sxTest::HomeFolder(), QStringLiteral("Backup")) + '/';
    // The factory must be installed before the page is built, because the page creates its list
    // through it. List keeps a raw pointer to the list the page owns.
    TsxBackupsTab::SetBackupsListClass([this](QWidget* AParent) -> std::unique_ptr<IsxBackupsList> {
      auto list = std::make_unique<TsxFakeBackupsList>(AParent);
      List = list.get();
      return list;
    });
    Parent = std::make_unique<QWidget>();
    Tab = new TsxBackupsTab(Parent.get(), QString(), QByteArray(), 0xFFFFFF);
    Tab->Setup();
    Tab->SetOnGetDataFileName([](QObject*, QString& AName) { AName = cDataFile; });
  }
  void TearDown() override
  {
    // Destroying the parent first removes the page and its list before the factory is cleared, so
    // later tests get the default list class.
    Parent.reset();
    TsxBackupsTab::SetBackupsListClass({});
  }

  // A backup folder with the data file in it, listed by the controller.
  void Backup(const QString& AFolder, const QString& AMoment = QStringLiteral("20.06.2024 10:00:00"))
  {
    // The data file is written before the line is added, so a listed folder always has its file in
    // this helper.
    sxTest::WriteFile(sxFileSystemRoutines::ConcatPath(Controller.Root, AFolder, cDataFile), "data");
    Controller.Lines << AMoment + '=' + AFolder;
  }

  TsxFakeController Controller;
  TsxFakeBackupsList* List = nullptr;
  std::unique_ptr<QWidget> Parent;
  TsxBackupsTab* Tab = nullptr;
};

TEST_F(BackupsTabFixture, TheListIsFilledOnlyOnceAControllerIsGivenAndWatchesItsRoot)
{
  ASSERT_NE(List, nullptr);
  Backup(QStringLiteral("2024-06-20 10.00.00"));
  // Without a controller the page has not reloaded, even though a backup is already listed.
  EXPECT_EQ(List->Reloads, 0);
  EXPECT_EQ(Tab->GetTabActiveControl(), List->Control());
  Tab->SetBackupsController(&Controller);
  // Setting the controller points the list at its root and fills it from the listed lines.
  EXPECT_EQ(List->Folder, Controller.Root);
  EXPECT_EQ(List->Folders(), QStringList({"2024-06-20 10.00.00"}));
}

TEST_F(BackupsTabFixture, AReloadKeepsTheRowsStillListedAndDropsTheOthers)
{
  Backup(QStringLiteral("2024-06-20 10.00.00"));
  Backup(QStringLiteral("2024-06-20 11.00.00"));
  Tab->SetBackupsController(&Controller);
  ASSERT_EQ(List->Added, 2);

  // unchanged: no row is added again
  List->ReloadBackupsList();
  // Added stays at 2, so rows still listed are kept and not deleted and added again.
  EXPECT_EQ(List->Added, 2);
  EXPECT_EQ(List->Folders(), QStringList({"2024-06-20 10.00.00", "2024-06-20 11.00.00"}));

  // a folder listed in another letter case is the same backup
  Controller.Lines[0] = QStringLiteral("20.06.2024 10:00:00=2024-06-20 10.00.00").toUpper();
  List->ReloadBackupsList();
  EXPECT_EQ(List->Added, 2);
  EXPECT_EQ(List->Folders().size(), 2);

  // a folder no longer listed goes
  Controller.Lines.removeAt(1);
  // Only the first row stays once its neighbour's line is gone.
  List->ReloadBackupsList();
  EXPECT_EQ(List->Folders(), QStringList({"2024-06-20 10.00.00"}));
}

TEST_F(BackupsTabFixture, ABackupWithoutTheDataFileOrFromTheFutureIsLeftOut)
{
  const struct
  {
    const char* Name;
    const char* Line;
    bool WithFile;
  } cases[] = {{"a folder without the data file", "19.06.2024 09:00:00=2024-06-19 09.00.00", false},
               {"a folder dated tomorrow", "21.06.2024 09:00:00=2024-06-21 09.00.00", true},
               {"a name that is no date", "вчера=2024-06-18 09.00.00", true}};
  Tab->SetBackupsController(&Controller);
  for (const auto& c : cases) {
    const QString line = QString::fromUtf8(c.Line);
    // The folder is the part after the first '='; the test creates it with or without the data
    // file before listing it.
    const QString folder = line.mid(line.indexOf('=') + 1);
    if (c.WithFile)
      sxTest::WriteFile(sxFileSystemRoutines::ConcatPath(Controller.Root, folder, cDataFile), "data");
    else
      QDir().mkpath(sxFileSystemRoutines::ConcatPath(Controller.Root, folder));
    Controller.Lines = {line};
    List->ReloadBackupsList();
    // None of the three backups gets a row: one lacks the file, one is dated after Today and one
    // has a moment that is not a date.
    EXPECT_TRUE(List->Folders().isEmpty()) << c.Name;
  }
}

TEST_F(BackupsTabFixture, ABackupWhoseDataFileWasRemovedIsNotAddedAgain)
{
  Backup(QStringLiteral("2024-06-20 10.00.00"));
  Tab->SetBackupsController(&Controller);
  ASSERT_EQ(List->Folders().size(), 1);
  // The row goes with a removed folder; a folder left without its file does not come back.
  Controller.Lines.clear();
  List->ReloadBackupsList();
  ASSERT_TRUE(List->Folders().isEmpty());
  // The folder stays on disk and only its data file is removed before the line is listed again.
  QFile::remove(sxFileSystemRoutines::ConcatPath(Controller.Root, QStringLiteral("2024-06-20 10.00.00"), cDataFile));
  Controller.Lines = {QStringLiteral("20.06.2024 10:00:00=2024-06-20 10.00.00")};
  List->ReloadBackupsList();
  EXPECT_TRUE(List->Folders().isEmpty());
}

} // namespace
