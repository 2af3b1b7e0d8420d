// The main window's restart message: it restarts without asking and without the close
// handlers, and ends with exit code 0 even when the new executable does not start.

#include "core/sxErrorLogger.h"
#include "platform/sxMessageEvent.h"
#include "support/sxTestSupport.h"
#include "ui/frmMain.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(frmMain, RestartMessageWithAFailingStarterLogsAndExitsWithZero)
{
  auto boxes = sxTest::InstallRecordingMessageBox();
  TfrmMain form;
  std::optional<int> exitCode;
  QString started;
  form.RestartSteps().StartProcess = [&](const QString& AExecutable) {
    started = AExecutable;
    return false;
  };
  form.RestartSteps().ReleaseSingleInstance = [] {};
  form.RestartSteps().Exit = [&](int ACode) { exitCode = ACode; };

  TsxMessageEvent message(1575);
  QCoreApplication::sendEvent(&form, &message);

  EXPECT_EQ(message.Result(), 0);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(started.endsWith("/Tallyra.exe"));
  const QString log = QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
  EXPECT_TRUE(log.contains("RESTART"));
  EXPECT_TRUE(log.contains("Ошибка при перезапуске: не удалось запустить "));
  EXPECT_FALSE(log.contains("SHUTDOWN"));
  EXPECT_TRUE(boxes->Boxes.empty());
}
