#include "persistence/sxBackupFolderNamer.h"

#include "core/sxDateRoutines.h"
#include "platform/sxClock.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QRegularExpression>

namespace {

// "YYYY-MM-DD" style texts of the date part of a date-time.
QString dateText(TDateTime ADate, const QString& AFormat)
{
  int year = 0, month = 0, day = 0;
  if (!TsxDateRoutines::TryDecodeDate(ADate, year, month, day))
    return {};
  return QDate(year, month, day).toString(AFormat);
}

// Each form must make up the whole name: a folder of the user's that merely starts with a
// date ("2024-06-14 моя копия") is no backup, and nothing may thin it. The backup service
// writes a comment only after the full date and time, as " - " and the comment.
const QRegularExpression& nowForm()
{
  static const QRegularExpression re(
    QStringLiteral(R"(^([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2})\.([0-9]{2})\.([0-9]{2})(?: - .+)?\z)"));
  return re;
}

const QRegularExpression& dailyForm()
{
  static const QRegularExpression re(QStringLiteral(R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})\z)"));
  return re;
}

const QRegularExpression& monthlyForm()
{
  static const QRegularExpression re(QStringLiteral(R"(^([0-9]{4})-([0-9]{2})\z)"));
  return re;
}

const QRegularExpression& yearlyForm()
{
  static const QRegularExpression re(QStringLiteral(R"(^([0-9]{4})\z)"));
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
  TDateTime date = 0;
  const QTime time(part(4, 0), part(5, 0), part(6, 0));
  if (!TsxDateRoutines::TryEncodeDate(part(1, 1), part(2, 1), part(3, 1), date) || !time.isValid())
    return false;
  AResult = date + time.msecsSinceStartOfDay() / 86400000.0;
  return true;
}

} // namespace

QString TsxBackupFolderNamer::BackupDateToNowBackupFolder() const
{
  return sxClock::Now().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

QString TsxBackupFolderNamer::BackupDateToDailyBackupFolder(TDateTime ADate) const
{
  return dateText(ADate, QStringLiteral("yyyy-MM-dd"));
}

QString TsxBackupFolderNamer::CorruptDateToBackupFolder(TDateTime ADate) const
{
  return dateText(ADate, QStringLiteral("yyyyMMdd"));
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
