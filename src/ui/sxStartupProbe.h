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

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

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
  // The age of the process in ms and its peak resident size in kB, -1 for one not read.
  static std::pair<qint64, qint64> Measure();

  TsxWinGraphicControl* FTable = nullptr;
  QPointer<QObject> FTableAlive; // FTable while it lives
  std::function<bool()> FReady;
  bool FExitAfterReport = false;
  bool FReported = false;
  TsxWhenLoaded FWhenLoaded;
  bool FLoadedReported = false;
};
