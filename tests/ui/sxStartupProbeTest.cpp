// The start-up report: the figures read from the process's own files, and the moment it fires
// (the first whole paint of the table once the loading is over, never before).

#include "grid/sxWinGraphicControl.h"
#include "ui/sxStartupProbe.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

// The start time is read from the 22nd field and converted with the tick rate. For example, 500
// ticks at 100 a second is 5 s, so 6.25 s since boot gives 1250 ms, and at 250 ticks a second 500
// ticks is 2 s, so 2.5 s gives 500 ms.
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
  // Unknown figures passed as -1 are printed as -1 rather than dropped.
  EXPECT_EQ(TsxStartupProbe::ReportLine(-1, -1), QStringLiteral("first-paint-ms=-1 peak-rss-kb=-1"));
}

TEST(sxStartupProbe, ReportsTheFirstWholePaintAfterLoading)
{
  TsxWinGraphicControl table;
  table.resize(200, 100);
  table.show();
  bool ready = false;
  // The probe is given the table, a callback saying whether loading is over, and false as a third
  // argument.
  TsxStartupProbe probe(
    &table, [&ready] { return ready; }, false);
  QCoreApplication::processEvents();
  // repaint paints synchronously, and processEvents then runs whatever the paint queued, so the
  // report state is settled before each check.
  const auto paint = [&table](const QRect& ARect) {
    table.repaint(ARect);
    QCoreApplication::processEvents();
  };

  // Four paints are made in turn and only the last may fire the report: a whole paint while still
  // loading, a partial paint, a paint with painting suspended, and then a whole paint with
  // painting enabled.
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
  // The probe hands its loaded-report step to this waiter. Storing the step in rest and calling it
  // later stands for the rest of the data finishing.
  probe.ReportWhenLoaded([&rest](std::function<void()> AStep) { rest = std::move(AStep); });
  QCoreApplication::processEvents();
  table.repaint();
  QCoreApplication::processEvents();
  ASSERT_TRUE(probe.Reported());
  ASSERT_TRUE(rest) << "the first paint's report asks to hear of the rest";
  QCoreApplication::processEvents();
  EXPECT_FALSE(probe.LoadedReported()) << "the rest is still loading";
  // The loaded report fires only after the stored step runs and its events are processed.
  rest();
  QCoreApplication::processEvents();
  EXPECT_TRUE(probe.LoadedReported());
}

TEST(sxStartupProbe, SwitchesTheYearOnceEverythingHasLoadedAndReportsItOnceThatYearHasLoaded)
{
  EXPECT_EQ(TsxStartupProbe::YearSwitchReportLine(5300, 330000),
            QStringLiteral("year-switch-ms=5300 year-switch-peak-rss-kb=330000"));
  TsxWinGraphicControl table;
  table.resize(200, 100);
  table.show();
  TsxStartupProbe probe(&table, {}, false);
  std::function<void()> rest, yearRest;
  int switches = 0;
  // The order checked is: first paint, then everything loaded, then one switch made by the first
  // callback (true meaning a year was chosen), then the second callback's step marking that year
  // as loaded.
  probe.ReportWhenLoaded([&rest](std::function<void()> AStep) { rest = std::move(AStep); });
  probe.ReportYearSwitch(
    [&switches] {
      ++switches;
      return true;
    },
                         [&yearRest](std::function<void()> AStep) { yearRest = std::move(AStep); });
  QCoreApplication::processEvents();
  table.repaint();
  QCoreApplication::processEvents();
  ASSERT_TRUE(probe.Reported());
  QCoreApplication::processEvents();
  EXPECT_EQ(switches, 0) << "the year is chosen only once everything has loaded";
  rest();
  // Two rounds of events are processed before the loaded report and the switch are checked.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  ASSERT_TRUE(probe.LoadedReported());
  EXPECT_EQ(switches, 1);
  ASSERT_TRUE(yearRest) << "the switch asks to hear when the chosen year has loaded";
  QCoreApplication::processEvents();
  EXPECT_FALSE(probe.YearSwitchReported()) << "the chosen year is still loading";
  yearRest();
  QCoreApplication::processEvents();
  EXPECT_TRUE(probe.YearSwitchReported());
  EXPECT_EQ(switches, 1) << "one switch";
}

// With no year to choose (the all-years view, the list's first year) no switch is timed: the
// line says so instead of telling the time of a switch that was never made.
TEST(sxStartupProbe, AYearSwitchThatFindsNoYearToChooseIsToldAsNone)
{
  TsxWinGraphicControl table;
  table.resize(200, 100);
  table.show();
  TsxStartupProbe probe(&table, {}, false);
  bool waited = false;
  // A switch callback returning false means no year was chosen. The waiter must then never be
  // called, even though it would run its step at once.
  probe.ReportYearSwitch([] { return false; },
                         [&waited](std::function<void()> AStep) {
                           waited = true;
                           AStep();
                         });
  // Report lines go to standard output, so it is captured to check which line was printed.
  testing::internal::CaptureStdout();
  QCoreApplication::processEvents();
  table.repaint();
  // Several rounds of events let any chained steps finish before the output is read.
  for (int i = 0; i < 4; ++i)
    QCoreApplication::processEvents();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(probe.Reported());
  EXPECT_FALSE(waited) << "nothing loads after a switch not made";
  EXPECT_FALSE(probe.YearSwitchReported());
  EXPECT_EQ(out.find("year-switch-ms="), std::string::npos) << out;
  EXPECT_NE(out.find(TsxStartupProbe::NoYearSwitchReportLine().toStdString()), std::string::npos) << out;
}

TEST(sxStartupProbe, TheAgeOfAnInputEventFromTheStampTheXServerGaveIt)
{
  struct Case
  {
    const char* Name;
    quint32 Stamp;
    qint64 NowMs;
    std::optional<qint64> Age;
  };
  const qint64 wrapped = qint64(1) << 32;
  const std::vector<Case> cases = {
    {"40 ms old", 1000, 1040, 40},
    {"this very moment", 5000, 5000, 0},
    {"the clock passed 32 bits since", 0xFFFFFFF0u, wrapped + 0x10, 0x20},
    {"the clock far beyond 32 bits", 1000, 7 * wrapped + 1250, 250},
    {"no stamp", 0, 1040, std::nullopt},
    {"older than a minute: another clock", 1000, 1000 + 61000, std::nullopt},
    {"after now: another clock", 2000, 1000, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TsxStartupProbe::EventAgeMs(c.Stamp, c.NowMs), c.Age) << c.Name;
  // The third argument is appended verbatim after the two times.
  EXPECT_EQ(TsxStartupProbe::TabSwitchReportLine(212, 30, QStringLiteral("tab-operations=10909 tab=Расходы")),
            QStringLiteral("tab-switch-ms=212 input-wait-ms=30 tab-operations=10909 tab=Расходы"));
}

// After the first paint's report, the next key press starts the switch; it is reported at the
// first whole paint of the view the tab shows once its data is complete, never before.
TEST(sxStartupProbe, ReportsTheSwitchAtTheTabsFirstWholePaintWithItsDataComplete)
{
  TsxWinGraphicControl table;
  table.resize(200, 100);
  table.show();
  TsxWinGraphicControl view;
  view.resize(200, 100);
  view.show();
  bool tabShown = false;
  bool complete = false;
  TsxStartupProbe probe(&table, {}, false);
  // The three callbacks give the widget the tab shows (null until it is shown), whether its data
  // is complete, and the extra text for the report line.
  probe.ReportTabSwitch({[&]() -> QWidget* { return tabShown ? &view : nullptr; }, [&] { return complete; },
                         [] { return QStringLiteral("tab=test"); }});
  QCoreApplication::processEvents();
  const auto paint = [](QWidget& AWidget, const QRect& ARect) {
    AWidget.repaint(ARect);
    QCoreApplication::processEvents();
  };
  paint(table, table.rect());
  ASSERT_TRUE(probe.Reported());
  tabShown = true;
  paint(view, view.rect());
  // Before any input no switch is being timed, so even a whole paint of the view reports nothing.
  EXPECT_FALSE(probe.SwitchReported()) << "a paint before any input";

  QKeyEvent key(QEvent::KeyPress, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  // The key press on the table, made after the first paint's report, starts the switch.
  QCoreApplication::sendEvent(&table, &key);
  paint(view, view.rect());
  EXPECT_FALSE(probe.SwitchReported()) << "the list still filling";
  complete = true;
  // The switch is reported only on a whole paint of the view itself, with data complete and
  // painting enabled. A partial paint, a suspended paint and the table's own paint each fail one
  // of those conditions.
  paint(view, QRect(0, 0, 50, 20));
  EXPECT_FALSE(probe.SwitchReported()) << "a partial paint";
  view.DisablePaint();
  paint(view, view.rect());
  EXPECT_FALSE(probe.SwitchReported()) << "a paint while painting is suspended";
  view.EnablePaint();
  paint(table, table.rect());
  EXPECT_FALSE(probe.SwitchReported()) << "another control's paint";
  paint(view, view.rect());
  EXPECT_TRUE(probe.SwitchReported());
}

TEST(sxStartupProbe, OffUnlessAsked)
{
  TsxWinGraphicControl table;
  qunsetenv("TALLYRA_REPORT_FIRST_PAINT");
  // The probe is made only when TALLYRA_REPORT_FIRST_PAINT is set, and even then never for a null
  // table.
  EXPECT_EQ(TsxStartupProbe::FromEnvironment(&table, {}), nullptr);
  qputenv("TALLYRA_REPORT_FIRST_PAINT", "1");
  EXPECT_NE(TsxStartupProbe::FromEnvironment(&table, {}), nullptr);
  EXPECT_EQ(TsxStartupProbe::FromEnvironment(nullptr, {}), nullptr);
  // Each variable is unset again so later tests start with reporting off.
  qunsetenv("TALLYRA_REPORT_FIRST_PAINT");
  EXPECT_FALSE(TsxStartupProbe::LoadedAsked());
  qputenv("TALLYRA_REPORT_LOADED", "1");
  EXPECT_TRUE(TsxStartupProbe::LoadedAsked());
  qunsetenv("TALLYRA_REPORT_LOADED");
  EXPECT_FALSE(TsxStartupProbe::TabSwitchAsked());
  qputenv("TALLYRA_REPORT_TAB_SWITCH", "1");
  EXPECT_TRUE(TsxStartupProbe::TabSwitchAsked());
  qunsetenv("TALLYRA_REPORT_TAB_SWITCH");
}
