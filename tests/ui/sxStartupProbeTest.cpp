// The start-up report: the figures read from the process's own files, and the moment it fires
// (the first whole paint of the table once the loading is over, never before).

#include "grid/sxWinGraphicControl.h"
#include "ui/sxStartupProbe.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(sxStartupProbe, ProcessAgeFromStat)
{
  // 22nd field: the start time in ticks (here 500 ticks = 5 s after boot at 100 ticks a second)
  const QByteArray tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 500 1000 2000\n";
  struct Case
  {
    const char* Name;
    QByteArray Stat;
    double SinceBoot;
    long Ticks;
    std::optional<qint64> Ms;
  };
  const std::vector<Case> cases = {
    {"plain name", "1234 (tallyra)" + tail, 6.25, 100, 1250},
    {"name with spaces and parentheses", "1234 (my (odd) prog)" + tail, 5.0, 100, 0},
    {"other tick rate", "1234 (tallyra)" + tail, 2.5, 250, 500},
    {"no closing parenthesis", "1234 tallyra S 1 2", 6.0, 100, std::nullopt},
    {"too few fields", "1234 (tallyra) S 1 2 3", 6.0, 100, std::nullopt},
    {"start time not a number", "1234 (tallyra) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x 1", 6.0, 100,
     std::nullopt},
    {"clock before the start", "1234 (tallyra)" + tail, 4.0, 100, std::nullopt},
    {"no tick rate", "1234 (tallyra)" + tail, 6.0, 0, std::nullopt},
    {"empty", "", 6.0, 100, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TsxStartupProbe::ProcessAgeMs(c.Stat, c.SinceBoot, c.Ticks), c.Ms) << c.Name;
}

TEST(sxStartupProbe, PeakResidentFromStatus)
{
  struct Case
  {
    const char* Name;
    QByteArray Status;
    std::optional<qint64> Kb;
  };
  const std::vector<Case> cases = {
    {"among other lines", "Name:\ttallyra\nVmPeak:\t  900000 kB\nVmHWM:\t  123456 kB\nVmRSS:\t  100000 kB\n", 123456},
    {"last line without newline", "VmRSS:\t 1 kB\nVmHWM:\t 42 kB", 42},
    {"absent", "Name:\ttallyra\nVmRSS:\t 100 kB\n", std::nullopt},
    {"not a number", "VmHWM:\t lots kB\n", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TsxStartupProbe::PeakResidentKb(c.Status), c.Kb) << c.Name;
  EXPECT_EQ(TsxStartupProbe::ReportLine(812, 250000), QStringLiteral("first-paint-ms=812 peak-rss-kb=250000"));
  EXPECT_EQ(TsxStartupProbe::ReportLine(-1, -1), QStringLiteral("first-paint-ms=-1 peak-rss-kb=-1"));
}

TEST(sxStartupProbe, ReportsTheFirstWholePaintAfterLoading)
{
  TsxWinGraphicControl table;
  table.resize(200, 100);
  table.show();
  bool ready = false;
  TsxStartupProbe probe(
    &table, [&ready] { return ready; }, false);
  QCoreApplication::processEvents();
  const auto paint = [&table](const QRect& ARect) {
    table.repaint(ARect);
    QCoreApplication::processEvents();
  };

  paint(table.rect());
  EXPECT_FALSE(probe.Reported()) << "a paint while loading";
  ready = true;
  paint(QRect(0, 0, 50, 20));
  EXPECT_FALSE(probe.Reported()) << "a partial paint";
  table.DisablePaint();
  paint(table.rect());
  EXPECT_FALSE(probe.Reported()) << "a paint while painting is suspended";
  table.EnablePaint();
  paint(table.rect());
  EXPECT_TRUE(probe.Reported());
}

TEST(sxStartupProbe, ReportsTheLoadedPointOnlyOnceTheRestHasLoaded)
{
  EXPECT_EQ(TsxStartupProbe::LoadedReportLine(2140, 310000),
            QStringLiteral("loaded-ms=2140 loaded-peak-rss-kb=310000"));
  TsxWinGraphicControl table;
  table.resize(200, 100);
  table.show();
  TsxStartupProbe probe(&table, {}, false);
  std::function<void()> rest;
  probe.ReportWhenLoaded([&rest](std::function<void()> AStep) { rest = std::move(AStep); });
  QCoreApplication::processEvents();
  table.repaint();
  QCoreApplication::processEvents();
  ASSERT_TRUE(probe.Reported());
  ASSERT_TRUE(rest) << "the first paint's report asks to hear of the rest";
  QCoreApplication::processEvents();
  EXPECT_FALSE(probe.LoadedReported()) << "the rest is still loading";
  rest();
  QCoreApplication::processEvents();
  EXPECT_TRUE(probe.LoadedReported());
}

TEST(sxStartupProbe, OffUnlessAsked)
{
  TsxWinGraphicControl table;
  qunsetenv("TALLYRA_REPORT_FIRST_PAINT");
  EXPECT_EQ(TsxStartupProbe::FromEnvironment(&table, {}), nullptr);
  qputenv("TALLYRA_REPORT_FIRST_PAINT", "1");
  EXPECT_NE(TsxStartupProbe::FromEnvironment(&table, {}), nullptr);
  EXPECT_EQ(TsxStartupProbe::FromEnvironment(nullptr, {}), nullptr);
  qunsetenv("TALLYRA_REPORT_FIRST_PAINT");
  EXPECT_FALSE(TsxStartupProbe::LoadedAsked());
  qputenv("TALLYRA_REPORT_LOADED", "1");
  EXPECT_TRUE(TsxStartupProbe::LoadedAsked());
  qunsetenv("TALLYRA_REPORT_LOADED");
}
