#pragma once
// The start-up report for the open-time measurement: once the data is loaded and the main
// table has painted itself whole for the first time, one line on standard output with the
// time since the process started and its peak resident size; on request the program then
// ends at once, without the closing questions and saves. Off unless the environment asks:
//   TALLYRA_REPORT_FIRST_PAINT=1      print the line
//   TALLYRA_EXIT_AFTER_FIRST_PAINT=1  then leave the event loop (nothing is saved)
//   TALLYRA_REPORT_LOADED=1           also a second line once everything has loaded (what the
//                                     first paint did not wait for), with the peak resident
//                                     size by then; the exit, if asked, waits for it
//   TALLYRA_REPORT_TAB_SWITCH=1       after the last of those lines, wait for the user's switch
//                                     to a category tab (a key or a click) and report the time from
//                                     that input, as the X server stamped it, to the tab's first
//                                     whole paint with every operation of its list delivered; the
//                                     exit, if asked, waits for it
//   TALLYRA_REPORT_YEAR_SWITCH=1      after the last of the lines before it, choose the year before
//                                     the one shown, as the year list chooses it, and report the
//                                     time from that choice until everything has loaded again,
//                                     with the peak resident size by then (the year chosen is
//                                     kept in the file's settings, as the year list keeps it);
//                                     the exit, if asked, waits for it. Under callgrind started
//                                     with --instr-atstart=no the switch alone is counted, from
//                                     the choice to the report

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class TsxMoneyPages;
class TsxWinGraphicControl;

class TsxStartupProbe : public QObject
{
public:
  // The probe the environment asks for over ATable (the main table), or none. AReady tells
  // whether the start-up (the loading) is over.
  static std::unique_ptr<TsxStartupProbe> FromEnvironment(TsxWinGraphicControl* ATable, std::function<bool()> AReady);
  TsxStartupProbe(TsxWinGraphicControl* ATable, std::function<bool()> AReady, bool AExitAfterReport);
  ~TsxStartupProbe() override;
  TsxStartupProbe(const TsxStartupProbe&) = delete;
  TsxStartupProbe& operator=(const TsxStartupProbe&) = delete;

  bool Reported() const { return FReported; }
  bool LoadedReported() const { return FLoadedReported; }

  // Runs its step once everything has loaded: at once, or when the rest has loaded.
  using TsxWhenLoaded = std::function<void(std::function<void()>)>;
  // Asks for the second line, once AWhenLoaded says so after the first paint's report.
  void ReportWhenLoaded(TsxWhenLoaded AWhenLoaded);
  // Whether the environment asks for the second line.
  static bool LoadedAsked();

  // What a tab switch is measured on: the view the active category tab shows (null while any
  // other page is active), whether its data is complete, and a text naming the tab and its rows.
  struct TsxSwitchTarget
  {
    std::function<QWidget*()> ShownView;
    std::function<bool()> Complete;
    std::function<QString()> Describe;
  };
  // The active category tab of APages and its operations list.
  static TsxSwitchTarget SwitchTargetOf(TsxMoneyPages* APages);
  // After the last line asked for, the next key press or mouse click starts a switch, reported
  // once the target's view has painted itself whole with its data complete.
  void ReportTabSwitch(TsxSwitchTarget ATarget);
  static bool TabSwitchAsked();
  bool SwitchReported() const { return FSwitchReported; }

  // After the last line asked for (before any tab switch), ASwitch chooses another year and
  // AWhenLoaded runs its step once everything of it has loaded: then the year switch's line.
  // A switch that finds no year to choose answers false: its line says so, and no time is told.
  void ReportYearSwitch(std::function<bool()> ASwitch, TsxWhenLoaded AWhenLoaded);
  static bool YearSwitchAsked();
  bool YearSwitchReported() const { return FYearSwitchReported; }
  // The year switch's line.
  static QString YearSwitchReportLine(qint64 AMs, qint64 APeakKb);
  // The line of a year switch that found no year to choose.
  static QString NoYearSwitchReportLine();

  // The age at ANowMs of an input event stamped AEventTime by the X server (milliseconds of the
  // system's monotonic clock, wrapping at 32 bits); none when the stamp cannot be of the last
  // minute (no stamp, or another clock).
  static std::optional<qint64> EventAgeMs(quint32 AEventTime, qint64 ANowMs);
  // The switch's line: from the input to the paint, from the input to its delivery to the
  // program (-1 unknown), and the target's description.
  static QString TabSwitchReportLine(qint64 AMs, qint64 AInputWaitMs, const QString& ADescription);

  // Milliseconds from the process start to ASinceBootSec (seconds since boot), from the text of
  // /proc/<pid>/stat (its start time in clock ticks); none when the text does not parse.
  static std::optional<qint64> ProcessAgeMs(const QByteArray& AStat, double ASinceBootSec, long ATicksPerSec);
  // The peak resident size in kB (VmHWM) from the text of /proc/<pid>/status; none without it.
  static std::optional<qint64> PeakResidentKb(const QByteArray& AStatus);
  // The reported line; -1 stands for a figure that could not be read.
  static QString ReportLine(qint64 AMs, qint64 APeakKb);
  // The line of the point where everything has loaded.
  static QString LoadedReportLine(qint64 AMs, qint64 APeakKb);

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void Report();
  void ReportLoaded();
  // The last line asked for is out: wait for the switch, or end when asked.
  void AfterLastLine();
  void ReportSwitch();
  void SwitchYear();
  // Milliseconds of the monotonic clock.
  static qint64 MonotonicMs();
  // The age of the process in ms and its peak resident size in kB, -1 for one not read.
  static std::pair<qint64, qint64> Measure();

  TsxWinGraphicControl* FTable = nullptr;
  QPointer<QObject> FTableAlive; // FTable while it lives
  std::function<bool()> FReady;
  bool FExitAfterReport = false;
  bool FReported = false;
  TsxWhenLoaded FWhenLoaded;
  bool FLoadedReported = false;
  // The tab switch: asked for, waiting for the input, the input's time, reported
  std::optional<TsxSwitchTarget> FSwitchTarget;
  bool FSwitchArmed = false;
  bool FSwitchStarted = false;
  bool FSwitchPainted = false;
  bool FSwitchReported = false;
  qint64 FSwitchStartMs = 0;
  qint64 FSwitchEndMs = -1; // the end of the tab's whole paint
  qint64 FInputWaitMs = -1;
  // The year switch: how it is made, how its end is waited for, whether it was made
  std::function<bool()> FYearSwitch;
  TsxWhenLoaded FYearSwitchLoaded;
  bool FYearSwitched = false;
  bool FYearSwitchReported = false;
};
