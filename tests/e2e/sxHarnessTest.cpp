// The walks' harness itself: a program that writes much to its output and errors does not
// stall for want of a reader while the walk polls the probe (a pipe nobody reads holds some
// 64 KiB, and the program's next write then waits for ever), and what it wrote stays readable.

#include "sxTabsHarness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using namespace sxTabsHarness;

TEST(Harness, AProgramWritingMuchToItsOutputAndErrorsIsNotHeldUp)
{
  TsxScreen screen(QStringLiteral("harness"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server (Xvfb)";
  // 200 000 bytes to the errors, 100 000 to the output, then a mark on disk; the walk only
  // polls for the mark, as it polls the probe.
  const QString mark = screen.Home() + QStringLiteral("/written");
  const QString script = screen.Home() + QStringLiteral("/talkative.sh");
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\n"
                              "head -c 200000 /dev/zero | tr '\\000' e >&2\n"
                              "head -c 100000 /dev/zero | tr '\\000' o\n"
                              "touch '%1'\n"
                              "sleep 2\n")
                 .arg(mark)
                 .toUtf8());
  }
  ASSERT_TRUE(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  TsxProgram program(screen, script);
  QElapsedTimer clock;
  clock.start();
  while (!QFile::exists(mark) && clock.elapsed() < 20000)
    QThread::msleep(50);
  EXPECT_TRUE(QFile::exists(mark)) << "the program stalled on its output";
  ASSERT_TRUE(program.WaitExit(20000));
  const QString said = program.Output();
  EXPECT_EQ(said.count(QLatin1Char('e')), 200000);
  EXPECT_EQ(said.count(QLatin1Char('o')), 100000);
  EXPECT_TRUE(program.Output().isEmpty()) << "what was read comes again";
}
