#pragma once
// The start-up report for the open-time measurement: once the data is loaded and the main
// table has painted itself whole for the first time, one line on standard output with the
// time since the process started and its peak resident size; on request the program then
// ends at once, without the closing questions and saves. Off unless the environment asks:
//   TALLYRA_REPORT_FIRST_PAINT=1      print the line
//   TALLYRA_EXIT_AFTER_FIRST_PAINT=1  then leave the event loop (nothing is saved)

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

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

  // Milliseconds from the process start to ASinceBootSec (seconds since boot), from the text of
  // /proc/<pid>/stat (its start time in clock ticks); none when the text does not parse.
  static std::optional<qint64> ProcessAgeMs(const QByteArray& AStat, double ASinceBootSec, long ATicksPerSec);
  // The peak resident size in kB (VmHWM) from the text of /proc/<pid>/status; none without it.
  static std::optional<qint64> PeakResidentKb(const QByteArray& AStatus);
  // The reported line; -1 stands for a figure that could not be read.
  static QString ReportLine(qint64 AMs, qint64 APeakKb);

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void Report();

  TsxWinGraphicControl* FTable = nullptr;
  QPointer<QObject> FTableAlive; // FTable while it lives
  std::function<bool()> FReady;
  bool FExitAfterReport = false;
  bool FReported = false;
};
