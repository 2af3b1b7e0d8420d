#include "core/sxExceptions.h"
#include "persistence/sxSafeFileSaver.h"
#include "support/sxTestSupport.h"

#include <QDir>
#include <QFile>
#include <cerrno>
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
    FTemp = FFolder + QStringLiteral("/iCurrentUserData.~tlratemp");
  }
  void TearDown() override
  {
    TsxSafeFileSaver::SetRenameFunc(nullptr);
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
  EXPECT_EQ(TsxSafeFileSaver::TempFileName(QStringLiteral("/a.b/data")), QStringLiteral("/a.b/data.~tlratemp"));
}

TEST_F(SafeFileSaver, ReplacesTheTargetAndLeavesNoTemporaryFile)
{
  TsxSafeFileSaver::Save(FTarget, "first");
  EXPECT_EQ(sxTest::ReadFile(FTarget), QByteArray("first"));
  // A read-only leftover of a crashed save does not block the next one.
  sxTest::WriteFile(FTemp, "stale half-written data");
  QFile::setPermissions(FTemp, QFileDevice::ReadOwner);
  TsxSafeFileSaver::Save(FTarget, "second");
  EXPECT_EQ(sxTest::ReadFile(FTarget), QByteArray("second"));
  EXPECT_FALSE(QFile::exists(FTemp));
}

TEST_F(SafeFileSaver, FailedRenameKeepsTheOldFileWhole)
{
  TsxSafeFileSaver::Save(FTarget, "old content");
  QByteArray renamedFrom;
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
  if (::geteuid() == 0)
    GTEST_SKIP() << "the superuser writes into read-only folders";
  TsxSafeFileSaver::Save(FTarget, "old content");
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
