#include "persistence/sxBackupFolderNamer.h"

#include "platform/sxClock.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace {

const QDate cDayZero(1899, 12, 30);
constexpr double cMSecsPerDay = 86400000.0;

QDateTime toQDateTime(TDateTime AValue)
{
  const double days = std::floor(AValue);
  const auto msecs = static_cast<qint64>(std::llround((AValue - days) * cMSecsPerDay));
  return QDateTime(cDayZero.addDays(static_cast<qint64>(days)), QTime(0, 0)).addMSecs(msecs);
}

TDateTime fromDateTime(const QDate& ADate, const QTime& ATime)
{
  return static_cast<double>(cDayZero.daysTo(ADate)) + ATime.msecsSinceStartOfDay() / cMSecsPerDay;
}

// Each form matches at the start of the name and is followed by its end or a space.
const QRegularExpression& nowForm()
{
  static const QRegularExpression re(
    QStringLiteral(R"(^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2}) ([0-9]{1,2})\.([0-9]{1,2})\.([0-9]{1,2})(?: |$))"));
  return re;
}

const QRegularExpression& dailyForm()
{
  static const QRegularExpression re(QStringLiteral(R"(^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})(?: |$))"));
  return re;
}

const QRegularExpression& monthlyForm()
{
  static const QRegularExpression re(QStringLiteral(R"(^([0-9]{4})-([0-9]{1,2})(?: |$))"));
  return re;
}

const QRegularExpression& yearlyForm()
{
  static const QRegularExpression re(QStringLiteral(R"(^([0-9]{4})(?: |$))"));
  return re;
}

bool parseWith(const QRegularExpression& AForm, const QString& AName, TDateTime& AResult)
{
  const QRegularExpressionMatch m = AForm.match(AName);
  if (!m.hasMatch())
    return false;
  const auto part = [&m](int AIndex, int ADefault) {
    return AIndex <= m.lastCapturedIndex() ? m.captured(AIndex).toInt() : ADefault;
  };
  const QDate date(part(1, 1), part(2, 1), part(3, 1));
  const QTime time(part(4, 0), part(5, 0), part(6, 0));
  if (!date.isValid() || !time.isValid())
    return false;
  AResult = fromDateTime(date, time);
  return true;
}

} // namespace

QString TsxBackupFolderNamer::BackupDateToNowBackupFolder() const
{
  return sxClock::Now().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

QString TsxBackupFolderNamer::BackupDateToDailyBackupFolder(TDateTime ADate) const
{
  return toQDateTime(ADate).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString TsxBackupFolderNamer::CorruptDateToBackupFolder(TDateTime ADate) const
{
  return toQDateTime(ADate).date().toString(QStringLiteral("yyyyMMdd"));
}

QString TsxBackupFolderNamer::CorruptPostfix(TsxFileCorruptReason AReason)
{
  return AReason == TsxFileCorruptReason::crptVersionMismatch ? QStringLiteral("VersionMismatch")
                                                              : QStringLiteral("Corrupt");
}

TDateTime TsxBackupFolderNamer::BackupFolderNameToDateTime(const QString& AFolderName) const
{
  TDateTime result = 0;
  for (const QRegularExpression* form : {&nowForm(), &dailyForm(), &monthlyForm(), &yearlyForm()})
    if (parseWith(*form, AFolderName, result))
      return result;
  return 0;
}
