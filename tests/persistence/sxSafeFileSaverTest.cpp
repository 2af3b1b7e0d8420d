/*
 * Tests the save that replaces a data file whole: content goes to a temporary file beside the
 * target, named by TempFileName, and is then renamed over the target. The fixture gives each test
 * a target and its temporary name under sxTest::HomeFolder(). TearDown undoes what tests change,
 * the rename function and the folder's permissions, so one test's failure does not carry into the
 * next. The tests cover stale temporary files, an injected failing rename, read-only folders,
 * Russian failure messages under the C locale, and targets reached through symbolic links,
 * including a TsxFiles save through a link.
 */
#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "persistence/sxSafeFileSaver.h"
#include "support/sxTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <clocale>
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class SafeFileSaver : public testing::Test
{
protected:
  void SetUp() override
  {
    FFolder = sxTest::HomeFolder() + QStringLiteral("/data");
    QDir().mkpath(FFolder);
    FTarget = FFolder + QStringLiteral("/iCurrentUserData.idt");
    // FTemp is what TempFileName gives for FTarget: the ".idt" extension is replaced by
    // ".~tlratemp".
    FTemp = FFolder + QStringLiteral("/iCurrentUserData.~tlratemp");
  }
  void TearDown() override
  {
    // Drops any rename function a test set, so later saves in other tests are not routed through
    // it.
    TsxSafeFileSaver::SetRenameFunc(nullptr);
    // Gives the folder its write permission back even when the read-only test stopped early, so
    // later tests can create files in it.
    QFile::setPermissions(FFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  QString FFolder;
  QString FTarget;
  QString FTemp;
};

} // namespace

TEST_F(SafeFileSaver, TemporaryNameReplacesTheExtension)
{
  EXPECT_EQ(TsxSafeFileSaver::TempFileName(FTarget), FTemp);
  // A dot in a folder's name is no extension: "/a.b/data" has none of its own, so the suffix is
  // appended, giving "/a.b/data.~tlratemp".
  EXPECT_EQ(TsxSafeFileSaver::TempFileName(QStringLiteral("/a.b/data")), QStringLiteral("/a.b/data.~tlratemp"));
}

TEST_F(SafeFileSaver, ReplacesTheTargetAndLeavesNoTemporaryFile)
{
  TsxSafeFileSaver::Save(FTarget, "first");
  EXPECT_EQ(sxTest::ReadFile(FTarget), QByteArray("first"));
  // A read-only leftover of a crashed save does not block the next one.
  sxTest::WriteFile(FTemp, "stale half-written data");
  // With owner read only, the leftover cannot be opened for writing, yet the next save must still
  // succeed and leave no temporary file behind.
  QFile::setPermissions(FTemp, QFileDevice::ReadOwner);
  TsxSafeFileSaver::Save(FTarget, "second");
  EXPECT_EQ(sxTest::ReadFile(FTarget), QByteArray("second"));
  EXPECT_FALSE(QFile::exists(FTemp));
}

TEST_F(SafeFileSaver, FailedRenameKeepsTheOldFileWhole)
{
  TsxSafeFileSaver::Save(FTarget, "old content");
  QByteArray renamedFrom;
  // The injected rename records its source and reports ENOSPC without moving anything, so the test
  // sees that the new content went through FTemp and never reached the target.
  TsxSafeFileSaver::SetRenameFunc([&](const QByteArray& AFrom, const QByteArray&) {
    renamedFrom = AFrom;
    return ENOSPC;
  });
  EXPECT_THROW(TsxSafeFileSaver::Save(FTarget, "new content that never lands"), EOSError);
  EXPECT_EQ(QString::fromLocal8Bit(renamedFrom), FTemp);
  EXPECT_EQ(sxTest::ReadFile(FTarget), QByteArray("old content"));
  EXPECT_FALSE(QFile::exists(FTemp));
}

TEST_F(SafeFileSaver, ReadOnlyFolderKeepsTheOldFileWhole)
{
  // The superuser ignores folder permissions, so the save would succeed and the test would prove
  // nothing.
  if (::geteuid() == 0)
    GTEST_SKIP() << "the superuser writes into read-only folders";
  TsxSafeFileSaver::Save(FTarget, "old content");
  // Without write permission on the folder the temporary file cannot be made, so the save fails
  // before the target is touched.
  QFile::setPermissions(FFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  try {
    TsxSafeFileSaver::Save(FTarget, "new content");
    FAIL() << "the save must fail";
  } catch (const EOSError& e) {
    EXPECT_TRUE(e.Message().contains(FTarget)) << e.Message().toStdString();
  }
  EXPECT_EQ(sxTest::ReadFile(FTarget), QByteArray("old content"));
  EXPECT_FALSE(QFile::exists(FTemp));
}

// A save that fails tells why in Russian also where the system speaks only English (LC_ALL=C),
// with the system's code: no English word of the system reaches the user.
TEST_F(SafeFileSaver, AFailedSaveGivesTheReasonInRussianUnderTheCLocale)
{
  struct TsxLocaleGuard
  {
    // The member initializer copies the current locale name before the constructor body switches
    // to "C", and the destructor restores it on every way out of the test.
    std::string Previous = std::setlocale(LC_ALL, nullptr);
    TsxLocaleGuard() { std::setlocale(LC_ALL, "C"); }
    ~TsxLocaleGuard() { std::setlocale(LC_ALL, Previous.c_str()); }
  } locale;
  const QString plainFile = FFolder + QStringLiteral("/plain");
  sxTest::WriteFile(plainFile, "a file, not a folder");
  const QString readOnly = FFolder + QStringLiteral("/locked");
  QDir().mkpath(readOnly);
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const struct
  {
    const char* Name;
    QString Target;
    int Code;
    const char* Reason;
  } cases[] = {
    {"a file stands where a folder of the path should be", plainFile + QStringLiteral("/iCurrentUserData.idt"), ENOTDIR,
     "на месте одной из папок пути лежит файл"},
    {"a read-only folder", readOnly + QStringLiteral("/iCurrentUserData.idt"), EACCES, "нет прав доступа"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Code == EACCES && ::geteuid() == 0)
      continue; // the superuser writes into read-only folders
    try {
      TsxSafeFileSaver::Save(c.Target, "new content");
      ADD_FAILURE() << "the save must fail";
    } catch (const EOSError& e) {
      const QString message = e.Message();
      // The message carries the system code and the reason on the next line, for example ENOTDIR's
      // number, then the Russian words for a file standing in place of a folder.
      EXPECT_TRUE(message.contains(QStringLiteral("Код: %1.\n%2").arg(c.Code).arg(QString::fromUtf8(c.Reason))))
        << message.toStdString();
      QString words = message;
      // The target path has Latin letters of its own, so it is cut out before checking that no
      // English word remains.
      words.remove(c.Target);
      EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << message.toStdString();
    }
  }
  // Gives the folder its write permission back so it can be written and removed after the test.
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A data file kept elsewhere behind a symbolic link stays there: a save replaces the file the
// link leads to, through a temporary file in that file's folder, and the link stays a link.
TEST_F(SafeFileSaver, ALinkedTargetStaysALinkAndTheFileItLeadsToIsReplaced)
{
  const QString elsewhere = sxTest::HomeFolder() + QStringLiteral("/cloud/sync");
  QDir().mkpath(elsewhere);
  const QString real = elsewhere + QStringLiteral("/iCurrentUserData.idt");
  const QString middle = FFolder + QStringLiteral("/middle.idt");
  const struct
  {
    const char* Name;
    std::function<void()> Link; // makes FTarget lead to real
  } cases[] = {
    {"an absolute link", [&] { ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(FTarget).constData()), 0); }},
    {"a relative link", [&] { ASSERT_EQ(::symlink("../cloud/sync/iCurrentUserData.idt", QFile::encodeName(FTarget).constData()), 0); }},
    {"a link to a link",
     [&] {
       ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(middle).constData()), 0);
       // The relative "middle.idt" resolves against FTarget's folder, leading to
       // FFolder/middle.idt and from there to real.
       ASSERT_EQ(::symlink("middle.idt", QFile::encodeName(FTarget).constData()), 0);
     }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(FTarget);
    QFile::remove(middle);
    sxTest::WriteFile(real, "old content");
    c.Link();
    // Canonical paths are compared, so every level of the link is followed on both sides before
    // the check.
    EXPECT_EQ(QFileInfo(TsxSafeFileSaver::ResolvedTarget(FTarget)).canonicalFilePath(), QFileInfo(real).canonicalFilePath());

    TsxSafeFileSaver::Save(FTarget, "new content");
    EXPECT_TRUE(QFileInfo(FTarget).isSymLink());
    EXPECT_EQ(sxTest::ReadFile(real), QByteArray("new content"));
    EXPECT_EQ(sxTest::ReadFile(FTarget), QByteArray("new content"));
    EXPECT_FALSE(QFile::exists(FTemp));
    // No temporary file is left either beside the link or beside the file it leads to.
    EXPECT_FALSE(QFile::exists(TsxSafeFileSaver::TempFileName(real)));
  }
  // A link to a file not made yet makes the file where the link leads.
  QFile::remove(FTarget);
  QFile::remove(real);
  // The link dangles: real was removed just above, and the save must create it.
  ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(FTarget).constData()), 0);
  TsxSafeFileSaver::Save(FTarget, "first content");
  EXPECT_TRUE(QFileInfo(FTarget).isSymLink());
  EXPECT_EQ(sxTest::ReadFile(real), QByteArray("first content"));
  // Links in a loop lead nowhere: the save fails and nothing is written.
  QFile::remove(FTarget);
  QFile::remove(middle);
  ASSERT_EQ(::symlink("middle.idt", QFile::encodeName(FTarget).constData()), 0);
  // FTarget leads to middle and middle back to FTarget, so there is no file to resolve to.
  ASSERT_EQ(::symlink("iCurrentUserData.idt", QFile::encodeName(middle).constData()), 0);
  EXPECT_THROW(TsxSafeFileSaver::Save(FTarget, "lost"), EOSError);
  // The failed save leaves the link itself in place.
  EXPECT_TRUE(QFileInfo(FTarget).isSymLink());
}

TEST_F(SafeFileSaver, ADataFileBehindALinkIsFlushedIntoTheFileTheLinkLeadsTo)
{
  const QString real = sxTest::HomeFolder() + QStringLiteral("/cloud/iCurrentUserData.idt");
  QDir().mkpath(sxTest::HomeFolder() + QStringLiteral("/cloud"));
  TsxXMLDocument doc = sxNewXMLDocument();
  doc->append_child("TallyraFile").append_attribute("Generation") = 1;
  TsxFiles::SaveTo(doc, real);
  TsxFiles::Clear();
  ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(FTarget).constData()), 0);

  TsxXMLDocument loaded;
  ASSERT_TRUE(TsxFiles::LoadFrom(loaded, FTarget));
  loaded->document_element().attribute("Generation") = 2;
  TsxFiles::SaveTo(loaded, FTarget);
  TsxFiles::Clear();

  EXPECT_TRUE(QFileInfo(FTarget).isSymLink());
  TsxXMLDocument again;
  // Reading by the real path shows that the generation written through the link landed in the
  // linked file.
  ASSERT_TRUE(TsxFiles::LoadFrom(again, real));
  EXPECT_EQ(again->document_element().attribute("Generation").as_int(), 2);
  TsxFiles::Clear();
}
