#include "ui/sxStartupProbe.h"

#include "grid/sxCustomFilter.h"
#include "grid/sxWinGraphicControl.h"
#include "money/sxMoneyOperations.h"
#include "pages/sxCustomCategoryTab.h"
#include "pages/sxMoneyPages.h"

#include <QCoreApplication>
#include <QFile>
#include <QInputEvent>
#include <QList>
#include <QMetaObject>
#include <QPaintEvent>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define SX_COUNT_START() CALLGRIND_START_INSTRUMENTATION
#define SX_COUNT_STOP() CALLGRIND_STOP_INSTRUMENTATION
#else
#define SX_COUNT_START() ((void)0)
#define SX_COUNT_STOP() ((void)0)
#endif

namespace {

bool EnvironmentSwitch(const char* AName)
{
  return qEnvironmentVariableIntValue(AName) == 1;
}

QByteArray ReadProcFile(const QString& AName)
{
  // /proc files report no size: read to the end
  QFile file(AName);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll();
}

} // namespace

std::unique_ptr<TsxStartupProbe> TsxStartupProbe::FromEnvironment(TsxWinGraphicControl* ATable,
                                                                  std::function<bool()> AReady)
{
  if (!ATable || !EnvironmentSwitch("TALLYRA_REPORT_FIRST_PAINT"))
    return nullptr;
  return std::make_unique<TsxStartupProbe>(ATable, std::move(AReady),
                                           EnvironmentSwitch("TALLYRA_EXIT_AFTER_FIRST_PAINT"));
}

TsxStartupProbe::TsxStartupProbe(TsxWinGraphicControl* ATable, std::function<bool()> AReady, bool AExitAfterReport)
  : FTable(ATable),
    FTableAlive(ATable),
    FReady(std::move(AReady)),
    FExitAfterReport(AExitAfterReport)
{
  if (FTable)
    FTable->installEventFilter(this);
}

TsxStartupProbe::~TsxStartupProbe()
{
  if (FSwitchArmed && QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(this);
  if (FTableAlive)
    FTable->removeEventFilter(this);
}

bool TsxStartupProbe::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  // The first event after the tab's whole paint comes once that paint is over.
  if (FSwitchPainted && FSwitchEndMs < 0)
    FSwitchEndMs = MonotonicMs();
  if (FSwitchArmed && !FSwitchPainted) {
    const QEvent::Type type = AEvent->type();
    if (!FSwitchStarted && (type == QEvent::KeyPress || type == QEvent::MouseButtonPress)) {
      // The input waited in the queue while the program was busy: the wait counts.
      const qint64 now = MonotonicMs();
      const auto stamp = static_cast<quint32>(static_cast<QInputEvent*>(AEvent)->timestamp());
      const std::optional<qint64> age = EventAgeMs(stamp, now);
      FSwitchStarted = true;
      FInputWaitMs = age.value_or(-1);
      FSwitchStartMs = now - age.value_or(0);
    } else if (FSwitchStarted && type == QEvent::Paint) {
      QWidget* view = FSwitchTarget->ShownView();
      auto* control = dynamic_cast<TsxWinGraphicControl*>(view);
      if (view && AWatched == view && view->isVisible() && (!control || !control->IsPaintDisabled()) &&
          static_cast<QPaintEvent*>(AEvent)->rect().contains(view->rect()) && FSwitchTarget->Complete()) {
        FSwitchPainted = true;
        QMetaObject::invokeMethod(
          this, [this] { ReportSwitch(); }, Qt::QueuedConnection);
      }
    }
  }
  // The table paints during this event; the report is queued to run once the paint is over.
  if (!FReported && FTableAlive && AWatched == FTable && AEvent->type() == QEvent::Paint &&
      !FTable->IsPaintDisabled() && FTable->isVisible() && (!FReady || FReady()) &&
      static_cast<QPaintEvent*>(AEvent)->rect().contains(FTable->rect())) {
    FReported = true;
    QMetaObject::invokeMethod(
      this, [this] { Report(); }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(AWatched, AEvent);
}

bool TsxStartupProbe::LoadedAsked()
{
  return EnvironmentSwitch("TALLYRA_REPORT_LOADED");
}

bool TsxStartupProbe::TabSwitchAsked()
{
  return EnvironmentSwitch("TALLYRA_REPORT_TAB_SWITCH");
}

void TsxStartupProbe::ReportTabSwitch(TsxSwitchTarget ATarget)
{
  FSwitchTarget = std::move(ATarget);
}

TsxStartupProbe::TsxSwitchTarget TsxStartupProbe::SwitchTargetOf(TsxMoneyPages* APages)
{
  const QPointer<TsxMoneyPages> pages(APages);
  const auto activeTab = [pages]() -> TsxCustomCategoryTab* {
    if (!pages)
      return nullptr;
    const int index = pages->ActivePage();
    if (index < 0 || index >= pages->PageCount())
      return nullptr;
    return dynamic_cast<TsxCustomCategoryTab*>(pages->GetTabInfo(index).PageContainer.data());
  };
  TsxSwitchTarget target;
  target.ShownView = [activeTab]() -> QWidget* {
    TsxCustomCategoryTab* tab = activeTab();
    return tab ? tab->TabActiveControl() : nullptr;
  };
  target.Complete = [activeTab] {
    TsxCustomCategoryTab* tab = activeTab();
    TsxFilteredMoneyOperations* list = tab ? tab->Operations() : nullptr;
    if (!list || list->LoadingCount() > 0)
      return false;
    // Every operation the filter took from the main list has reached the tab's list.
    const TsxCustomFilter* filter = tab->Filter();
    return !filter || (filter->RefreshesRunning() == 0 && !filter->LoadingStarted() &&
                       (!filter->Writer() || filter->Writer()->QueueCount() == 0) &&
                       (!filter->Reader() || filter->Reader()->QueueCount() == 0));
  };
  target.Describe = [activeTab] {
    TsxCustomCategoryTab* tab = activeTab();
    TsxFilteredMoneyOperations* list = tab ? tab->Operations() : nullptr;
    return QStringLiteral("tab-operations=%1 tab=%2")
      .arg(list ? list->OperationCount() : -1)
      .arg(tab ? tab->Title() : QString());
  };
  return target;
}

qint64 TsxStartupProbe::MonotonicMs()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::optional<qint64> TsxStartupProbe::EventAgeMs(quint32 AEventTime, qint64 ANowMs)
{
  if (AEventTime == 0)
    return std::nullopt;
  // The difference of the low 32 bits, as unsigned arithmetic wraps.
  const quint32 age = static_cast<quint32>(ANowMs) - AEventTime;
  constexpr quint32 cMinuteMs = 60 * 1000;
  if (age > cMinuteMs)
    return std::nullopt;
  return static_cast<qint64>(age);
}

QString TsxStartupProbe::TabSwitchReportLine(qint64 AMs, qint64 AInputWaitMs, const QString& ADescription)
{
  return QStringLiteral("tab-switch-ms=%1 input-wait-ms=%2 %3").arg(AMs).arg(AInputWaitMs).arg(ADescription);
}

bool TsxStartupProbe::YearSwitchAsked()
{
  return EnvironmentSwitch("TALLYRA_REPORT_YEAR_SWITCH");
}

void TsxStartupProbe::ReportYearSwitch(std::function<bool()> ASwitch, TsxWhenLoaded AWhenLoaded)
{
  FYearSwitch = std::move(ASwitch);
  FYearSwitchLoaded = std::move(AWhenLoaded);
}

QString TsxStartupProbe::YearSwitchReportLine(qint64 AMs, qint64 APeakKb)
{
  return QStringLiteral("year-switch-ms=%1 year-switch-peak-rss-kb=%2").arg(AMs).arg(APeakKb);
}

QString TsxStartupProbe::NoYearSwitchReportLine()
{
  return QStringLiteral("year-switch-none: no year before the one shown to choose");
}

void TsxStartupProbe::SwitchYear()
{
  FYearSwitched = true;
  // Under callgrind started with --instr-atstart=no the switch alone is counted, up to its report.
  SX_COUNT_START();
  const qint64 started = MonotonicMs();
  if (!FYearSwitch()) {
    // Nothing was switched: a time told now would be read as a switch's.
    SX_COUNT_STOP();
    std::printf("%s\n", qPrintable(NoYearSwitchReportLine()));
    std::fflush(stdout);
    AfterLastLine();
    return;
  }
  // The report comes after whatever the switch's load queued, as the loaded line does.
  FYearSwitchLoaded([self = QPointer<TsxStartupProbe>(this), started] {
    if (TsxStartupProbe* probe = self.data())
      QMetaObject::invokeMethod(
        probe,
        [probe, started] {
          const qint64 ms = MonotonicMs() - started;
          SX_COUNT_STOP();
          probe->FYearSwitchReported = true;
          std::printf("%s\n", qPrintable(YearSwitchReportLine(ms, Measure().second)));
          std::fflush(stdout);
          probe->AfterLastLine();
        },
        Qt::QueuedConnection);
  });
}

void TsxStartupProbe::AfterLastLine()
{
  if (FYearSwitch && !FYearSwitched) {
    // A turn of the event loop first: the switch is made as the year list's own handler makes it.
    QMetaObject::invokeMethod(
      this, [this] { SwitchYear(); }, Qt::QueuedConnection);
    return;
  }
  if (FSwitchTarget) {
    // Every input of the program passes the application: the first key press or click after
    // this is the switch.
    FSwitchArmed = true;
    QCoreApplication::instance()->installEventFilter(this);
    return;
  }
  // Leaving the event loop directly passes by the window's closing (no question, no save).
  if (FExitAfterReport)
    QCoreApplication::exit(0);
}

void TsxStartupProbe::ReportSwitch()
{
  FSwitchReported = true;
  const qint64 ms = (FSwitchEndMs < 0 ? MonotonicMs() : FSwitchEndMs) - FSwitchStartMs;
  std::printf("%s\n", qPrintable(TabSwitchReportLine(ms, FInputWaitMs, FSwitchTarget->Describe())));
  std::fflush(stdout);
  if (FExitAfterReport)
    QCoreApplication::exit(0);
}

void TsxStartupProbe::ReportWhenLoaded(TsxWhenLoaded AWhenLoaded)
{
  FWhenLoaded = std::move(AWhenLoaded);
}

std::pair<qint64, qint64> TsxStartupProbe::Measure()
{
  timespec now{};
  const double sinceBoot = clock_gettime(CLOCK_BOOTTIME, &now) == 0 ? now.tv_sec + now.tv_nsec / 1e9 : -1;
  const std::optional<qint64> ms =
    sinceBoot < 0 ? std::nullopt
                  : ProcessAgeMs(ReadProcFile(QStringLiteral("/proc/self/stat")), sinceBoot, sysconf(_SC_CLK_TCK));
  const std::optional<qint64> peak = PeakResidentKb(ReadProcFile(QStringLiteral("/proc/self/status")));
  return {ms.value_or(-1), peak.value_or(-1)};
}

void TsxStartupProbe::Report()
{
  const auto [ms, peak] = Measure();
  std::printf("%s\n", qPrintable(ReportLine(ms, peak)));
  std::fflush(stdout);
  if (FWhenLoaded) {
    // What loads after the first paint is queued behind this report: the step comes after it,
    // and its report after whatever that load queued in turn (dropped if the probe is gone).
    FWhenLoaded([self = QPointer<TsxStartupProbe>(this)] {
      if (TsxStartupProbe* probe = self.data())
        QMetaObject::invokeMethod(
          probe, [probe] { probe->ReportLoaded(); }, Qt::QueuedConnection);
    });
    return;
  }
  AfterLastLine();
}

void TsxStartupProbe::ReportLoaded()
{
  if (FLoadedReported)
    return;
  FLoadedReported = true;
  const auto [ms, peak] = Measure();
  std::printf("%s\n", qPrintable(LoadedReportLine(ms, peak)));
  std::fflush(stdout);
  AfterLastLine();
}

std::optional<qint64> TsxStartupProbe::ProcessAgeMs(const QByteArray& AStat, double ASinceBootSec, long ATicksPerSec)
{
  // The command name in parentheses may hold spaces and parentheses itself: the fields are
  // counted from the last closing one, where the third field (the state) begins.
  const qsizetype nameEnd = AStat.lastIndexOf(')');
  if (nameEnd < 0 || ATicksPerSec <= 0)
    return std::nullopt;
  const QList<QByteArray> fields = AStat.mid(nameEnd + 1).simplified().split(' ');
  constexpr qsizetype cStartTimeField = 22 - 3;
  if (fields.size() <= cStartTimeField)
    return std::nullopt;
  bool ok = false;
  const qulonglong startTicks = fields[cStartTimeField].toULongLong(&ok);
  if (!ok)
    return std::nullopt;
  const double ageSec = ASinceBootSec - static_cast<double>(startTicks) / static_cast<double>(ATicksPerSec);
  if (ageSec < 0)
    return std::nullopt;
  return static_cast<qint64>(ageSec * 1000.0 + 0.5);
}

std::optional<qint64> TsxStartupProbe::PeakResidentKb(const QByteArray& AStatus)
{
  for (const QByteArray& line : AStatus.split('\n')) {
    if (!line.startsWith("VmHWM:"))
      continue;
    QByteArray value = line.mid(6).trimmed();
    if (value.endsWith("kB"))
      value = value.chopped(2).trimmed();
    bool ok = false;
    const qint64 kb = value.toLongLong(&ok);
    return ok && kb >= 0 ? std::optional<qint64>(kb) : std::nullopt;
  }
  return std::nullopt;
}

QString TsxStartupProbe::ReportLine(qint64 AMs, qint64 APeakKb)
{
  return QStringLiteral("first-paint-ms=%1 peak-rss-kb=%2").arg(AMs).arg(APeakKb);
}

QString TsxStartupProbe::LoadedReportLine(qint64 AMs, qint64 APeakKb)
{
  return QStringLiteral("loaded-ms=%1 loaded-peak-rss-kb=%2").arg(AMs).arg(APeakKb);
}
