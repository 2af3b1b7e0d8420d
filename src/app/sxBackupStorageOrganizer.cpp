#include "app/sxBackupStorageOrganizer.h"

#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxNotificatorClass.h"
#include "persistence/sxBackupFolderNamer.h"
#include "persistence/sxBackupServiceIntf.h"
#include "persistence/sxSafeFileSaver.h"
#include "platform/sxClock.h"
#include "platform/sxErrorTexts.h"
#include "platform/sxPlatformFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace {

const QDate cDayZero(1899, 12, 30);

const QLatin1StringView cVerdictSuffix(".~tlraverdict");

QDate toDate(TDateTime AValue)
{
  return cDayZero.addDays(static_cast<qint64>(std::floor(AValue)));
}

TDateTime fromDate(const QDate& ADate)
{
  return static_cast<TDateTime>(cDayZero.daysTo(ADate));
}

QDate startOfWeek(const QDate& ADate)
{
  return ADate.addDays(1 - ADate.dayOfWeek()); // ISO weeks start on Monday
}

QDate startOfMonth(const QDate& ADate)
{
  return QDate(ADate.year(), ADate.month(), 1);
}

QDate startOfYear(const QDate& ADate)
{
  return QDate(ADate.year(), 1, 1);
}

// Blanks and control characters off both ends.
QString trimControls(const QString& AText)
{
  qsizetype first = 0;
  qsizetype last = AText.size();
  while (first < last && AText.at(first).unicode() <= 0x20)
    ++first;
  while (last > first && AText.at(last - 1).unicode() <= 0x20)
    --last;
  return AText.mid(first, last - first);
}

// The comment of a dated name: the text after "YYYY-MM-DD HH.NN.SS - ", when the name
// starts with a backup date.
QString commentOf(const QString& AFolderName, const TsxBackupFolderNamer& ANamer)
{
  if (ANamer.BackupFolderNameToDateTime(AFolderName.left(19)) == 0)
    return QString();
  return trimControls(AFolderName.mid(21));
}

// The ISO week a date belongs to for thinning. A date of late December that already falls
// in week 1 of the next ISO year keeps that year, so it never meets week 1 of its own January.
// A January date still in the last ISO week of the year before counts as week 1.
std::pair<int, int> weekKey(const QDate& ADate)
{
  int isoYear = 0;
  const int week = ADate.weekNumber(&isoYear);
  if (ADate.month() == 1) {
    const int weeksInYear = QDate(ADate.year(), 12, 28).weekNumber();
    if (week >= weeksInYear)
      return {ADate.year(), 1};
  }
  return {isoYear, week};
}

std::pair<int, int> monthKey(const QDate& ADate)
{
  return {ADate.year(), ADate.month()};
}

} // namespace

// Reading the folders

bool TsxBackupStorageOrganizer::IsProtectedFolder(const QString& AFolderName, const TsxBackupFolderNamer& ANamer)
{
  if (AFolderName.isEmpty())
    return true;
  const QString comment = commentOf(AFolderName, ANamer);
  return comment.size() > 2 && comment.compare(QStringLiteral("При закрытии"), Qt::CaseInsensitive) != 0 &&
         comment.compare(QStringLiteral("Dummy"), Qt::CaseInsensitive) != 0;
}

bool TsxBackupStorageOrganizer::IsOwnFolderName(const QString& AFolderName, const TsxBackupFolderNamer& ANamer)
{
  constexpr qsizetype cDateLength = 19; // "YYYY-MM-DD HH.NN.SS"
  return AFolderName.size() >= cDateLength && ANamer.BackupFolderNameToDateTime(AFolderName.left(cDateLength)) != 0 &&
         (AFolderName.size() == cDateLength || AFolderName.mid(cDateLength, 3) == QLatin1String(" - "));
}

bool TsxBackupStorageOrganizer::IsSetAsideCopy(const QString& AFileName)
{
  static const QRegularExpression marked(
    QStringLiteral("^.+\\.(%1|%2)\\.\\d{8}(\\.[^.]*)?$")
      .arg(TsxBackupFolderNamer::CorruptPostfix(TsxFileCorruptReason::crptBroken),
           TsxBackupFolderNamer::CorruptPostfix(TsxFileCorruptReason::crptVersionMismatch)));
  return marked.match(AFileName).hasMatch();
}

QString TsxBackupStorageOrganizer::VerdictFileName(const QString& ACopy)
{
  return ACopy + cVerdictSuffix;
}

bool TsxBackupStorageOrganizer::SameContent(const QString& A, const QString& B)
{
  QFile a(A);
  QFile b(B);
  if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
    return false;
  constexpr qint64 cChunk = 1 << 20;
  while (!a.atEnd()) {
    const QByteArray chunk = a.read(cChunk);
    if (chunk.isEmpty() || chunk != b.read(cChunk))
      return false;
  }
  return true;
}

TsxCopyVerdict TsxBackupStorageOrganizer::FolderVerdict(const TsxBackupOrganizeInfo& AInfo)
{
  const auto known = FVerdicts.find(AInfo.Folder);
  if (known != FVerdicts.end())
    return known->second;
  const QDir folder(sxFileSystemRoutines::ConcatPath(FRoot, AInfo.Folder));
  const QStringList names = folder.entryList({QStringLiteral("*.idt")}, QDir::Files | QDir::Hidden);
  QStringList setAside;
  for (const QString& name : names)
    if (IsSetAsideCopy(name))
      setAside << folder.filePath(name);
  const auto madeOfAFailedFile = [&](const QString& ACopy) {
    return std::any_of(setAside.cbegin(), setAside.cend(),
                       [&](const QString& AMarked) { return SameContent(ACopy, AMarked); });
  };
  // The best a copy of the folder got: one that loads, else one not judged yet, else one of a
  // newer program.
  const auto rank = [](TsxCopyVerdict AVerdict) {
    switch (AVerdict) {
      case TsxCopyVerdict::cvLoads:
        return 3;
      case TsxCopyVerdict::cvNoVerdict:
        return 2;
      case TsxCopyVerdict::cvNewerProgram:
        return 1;
      case TsxCopyVerdict::cvDoesNotLoad:
        break;
    }
    return 0;
  };
  TsxCopyVerdict verdict = TsxCopyVerdict::cvDoesNotLoad;
  for (const QString& name : names) {
    if (IsLeftoverCopy(name) || IsSetAsideCopy(name) || madeOfAFailedFile(folder.filePath(name)))
      continue;
    const TsxCopyVerdict copy = FVerdict ? FVerdict(folder.filePath(name)) : TsxCopyVerdict::cvLoads;
    if (rank(copy) > rank(verdict))
      verdict = copy;
    if (verdict == TsxCopyVerdict::cvLoads)
      break;
  }
  FVerdicts[AInfo.Folder] = verdict;
  return verdict;
}

std::vector<TsxBackupOrganizeInfo> TsxBackupStorageOrganizer::ListBackupFolders(const QString& ARootFolder,
                                                                                const TsxBackupFolderNamer& ANamer)
{
  // The file system lists in no particular order; names sort by date.
  QStringList names = QDir(ARootFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
  std::sort(names.begin(), names.end());

  std::vector<TsxBackupOrganizeInfo> result;
  result.reserve(static_cast<size_t>(names.size()));
  for (const QString& name : std::as_const(names)) {
    const TDateTime date = ANamer.BackupFolderNameToDateTime(name);
    if (date != 0)
      result.push_back({date, name, commentOf(name, ANamer)});
  }
  return result;
}

std::vector<TsxBackupOrganizeInfo> TsxBackupStorageOrganizer::List() const
{
  return ListBackupFolders(FRoot, *FNamer);
}

bool TsxBackupStorageOrganizer::DeleteFolder(const TsxBackupOrganizeInfo& AInfo)
{
  if (IsProtectedFolder(AInfo.Folder, *FNamer))
    return false;
  // A copy this program cannot judge (of a newer program, or not judged yet) is not thinned.
  // The keeper of the folder's period is proven: a copy not asked about yet goes untried, unless
  // its header names a newer program.
  const auto known = FVerdicts.find(AInfo.Folder);
  if (known != FVerdicts.end() &&
      (known->second == TsxCopyVerdict::cvNewerProgram || known->second == TsxCopyVerdict::cvNoVerdict))
    return false;
  // A damaged file set aside is kept for the user to rescue, whatever its folder's name says.
  const QDir folder(sxFileSystemRoutines::ConcatPath(FRoot, AInfo.Folder));
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (IsSetAsideCopy(name) ||
        (FVerdict && known == FVerdicts.end() && name.endsWith(QStringLiteral(".idt"), Qt::CaseInsensitive) &&
         sxCopyTrial::WrittenByNewerProgram(folder.filePath(name))))
      return false;
  return RemoveFolder(AInfo);
}

bool TsxBackupStorageOrganizer::DeleteEmptyFolder(const TsxBackupOrganizeInfo& AInfo)
{
  if (AInfo.Folder.isEmpty())
    return false;
  return RemoveFolder(AInfo);
}

bool TsxBackupStorageOrganizer::RemoveFolder(const TsxBackupOrganizeInfo& AInfo)
{
  const QString path = sxFileSystemRoutines::ConcatPath(FRoot, AInfo.Folder);
  const QString prefix = QStringLiteral("Ошибка при выполнении операции с папкой\r\n%1\r\nОшибка: ").arg(path);
  try {
    errno = 0;
    if (sxFileSystemRoutines::ForceRemoveDir(path))
      return true;
    const int error = errno;
    sxNotificator::LogException(
      EOSError(error != 0 ? sxErrorTexts::SystemErrorText(error) : QStringLiteral("папка не удалена")), prefix);
  } catch (const std::exception& e) {
    sxNotificator::LogException(e, prefix);
  }
  return false;
}

// Thinning

TsxBackupStorageOrganizer::TsxBackupStorageOrganizer(TsxCopyVerdictFunc AVerdict) : FVerdict(std::move(AVerdict)) {}

void TsxBackupStorageOrganizer::OrganizeTemporalStorage(IsxBackupService& ABackupService)
{
  QString inUse = ABackupService.GetBackupFolder();
  while (inUse.endsWith(QLatin1Char('/')))
    inUse.chop(1);
  OrganizeTemporalStorage(ABackupService.GetBackupRootFolder(), ABackupService.GetBackupFolderNamer(),
                          sxClock::Today(), inUse.isEmpty() ? QString() : QFileInfo(inUse).fileName());
}

void TsxBackupStorageOrganizer::OrganizeTemporalStorage(const QString& ARootFolder, const TsxBackupFolderNamer& ANamer,
                                                        const QDate& AToday, const QString& AFolderInUse)
{
  FRoot = ARootFolder;
  FFolderInUse = AFolderInUse;
  FVerdicts.clear();
  FNamer = &ANamer;
  FToday = fromDate(AToday);
  FCurrentYear = AToday.year();
  // Each border is the start of the period that holds the day so many days ago.
  FDailyBorder = fromDate(AToday.addDays(-2));
  FWeeklyBorder = fromDate(startOfWeek(AToday.addDays(-10)));
  FMonthlyBorder = fromDate(startOfMonth(AToday.addDays(-25)));
  FYearlyBorder = fromDate(startOfYear(AToday.addDays(-45)));
  FYearKeeperDate = 0;
  FMonthKeepersFrom = 0;
  FLastBeforeToday = 0;
  FUndecided.clear();

  RemoveLeftoverCopies();
  CleanEmptyFolders();
  KeepNewestBeforeYearlyBorder();
  ThinMonths();
  ThinWeeks();
  ThinDays();
}

bool TsxBackupStorageOrganizer::IsLeftoverCopy(const QString& AFileName)
{
  // A copy written from the program's data goes through a temporary file beside its target.
  if (AFileName.endsWith(TsxSafeFileSaver::TempExtension, Qt::CaseInsensitive))
    return true;
  // Only a copy of what the backups hold: data files and the log.
  const QString copied = sxPlatformFiles::TemporaryCopyTarget(AFileName);
  return !copied.isNull() && (copied.endsWith(QStringLiteral(".idt"), Qt::CaseInsensitive) ||
                              copied == QFileInfo(TsxErrorLogger::LogFileName()).fileName());
}

void TsxBackupStorageOrganizer::RemoveLeftoverCopies()
{
  try {
    for (const TsxBackupOrganizeInfo& info : List()) {
      const QDir folder(sxFileSystemRoutines::ConcatPath(FRoot, info.Folder));
      // A verdict whose copy was deleted by hand would keep its folder from counting as empty.
      const auto orphanVerdict = [&folder](const QString& AName) {
        return AName.endsWith(cVerdictSuffix) &&
               !QFileInfo(folder.filePath(AName.chopped(cVerdictSuffix.size()))).isFile();
      };
      for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if ((IsLeftoverCopy(name) || orphanVerdict(name)) && !sxPlatformFiles::RemoveFile(folder.filePath(name)))
          sxNotificator::LogException(
            EOSError(sxErrorTexts::SystemErrorText(errno)),
            QStringLiteral("Ошибка при выполнении операции с файлом\r\n%1\r\nОшибка: ").arg(folder.filePath(name)));
    }
  } catch (const std::exception& e) {
    sxNotificator::LogException(e, QStringLiteral("Clean leftover backup copies error: "));
  }
}

void TsxBackupStorageOrganizer::CleanEmptyFolders()
{
  try {
    // A folder left empty (a start that had nothing to copy, a copy that failed or was cut
    // short) holds nothing to keep, whatever its comment promises; the folder just made for
    // this run's copies is not abandoned.
    for (const TsxBackupOrganizeInfo& info : List()) {
      if (info.Folder == FFolderInUse || !IsOwnFolderName(info.Folder, *FNamer))
        continue;
      const QDir folder(sxFileSystemRoutines::ConcatPath(FRoot, info.Folder));
      if (folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        DeleteEmptyFolder(info);
    }
  } catch (const std::exception& e) {
    sxNotificator::LogException(e, QStringLiteral("Clean empty backup folders error: "));
  }
}

void TsxBackupStorageOrganizer::KeepNewestBeforeYearlyBorder()
{
  const std::vector<TsxBackupOrganizeInfo> folders = List();
  std::vector<const TsxBackupOrganizeInfo*> before;
  TDateTime oldestOther = 0;
  for (const TsxBackupOrganizeInfo& info : folders) {
    if (info.Date < FYearlyBorder)
      before.push_back(&info);
    else if (oldestOther == 0 || info.Date < oldestOther)
      oldestOther = info.Date;
    if (info.Date < FToday && info.Date > FLastBeforeToday)
      FLastBeforeToday = info.Date;
  }
  // Of several, the newest copy that loads is kept rather than a newer damaged one.
  const auto keeper = KeeperOf(before, FYearlyBorder);
  if (keeper)
    for (const TsxBackupOrganizeInfo& info : folders)
      if (info.Date < FYearlyBorder && &info != *keeper)
        DeleteFolder(info);
  FYearKeeperDate = keeper ? (*keeper)->Date : before.empty() ? oldestOther : before.back()->Date;
}

void TsxBackupStorageOrganizer::ThinMonths()
{
  const std::vector<TsxBackupOrganizeInfo> folders = List();
  TDateTime m = 0;
  for (const TsxBackupOrganizeInfo& info : folders)
    if (info.Date >= FYearlyBorder && (m == 0 || info.Date < m))
      m = info.Date;
  if (FYearKeeperDate < FMonthlyBorder)
    m = 0;

  std::map<std::pair<int, int>, std::vector<const TsxBackupOrganizeInfo*>> ofMonth;
  for (const TsxBackupOrganizeInfo& info : folders) {
    const QDate day = toDate(info.Date);
    if (info.Date <= FYearKeeperDate || day.year() != FCurrentYear)
      continue;
    ofMonth[monthKey(day)].push_back(&info);
    m = m == 0 ? info.Date : std::min(m, info.Date);
  }
  for (const auto& [month, backups] : ofMonth) {
    const auto keeper = KeeperOf(backups, FMonthlyBorder);
    if (!keeper)
      continue;
    for (const TsxBackupOrganizeInfo* info : backups)
      if (info != *keeper && info->Date < FMonthlyBorder)
        DeleteFolder(*info);
  }
  FMonthKeepersFrom = m != 0 ? m : FYearKeeperDate;
}

void TsxBackupStorageOrganizer::ThinWeeks()
{
  const std::vector<TsxBackupOrganizeInfo> folders = List();
  // How many backups each month still has: the weekly pass never takes a month's last one
  // before the monthly border (two month keepers may share an ISO week).
  std::map<std::pair<int, int>, int> backupsInMonth;
  for (const TsxBackupOrganizeInfo& info : folders)
    ++backupsInMonth[monthKey(toDate(info.Date))];

  std::map<std::pair<int, int>, std::vector<const TsxBackupOrganizeInfo*>> ofWeek;
  for (const TsxBackupOrganizeInfo& info : folders) {
    const QDate day = toDate(info.Date);
    if (info.Date > FMonthKeepersFrom && day.year() == FCurrentYear)
      ofWeek[weekKey(day)].push_back(&info);
  }
  for (const auto& [week, backups] : ofWeek) {
    const auto keeper = KeeperOf(backups, FWeeklyBorder);
    if (!keeper)
      continue;
    for (const TsxBackupOrganizeInfo* info : backups) {
      if (info == *keeper || info->Date >= FWeeklyBorder)
        continue;
      int& left = backupsInMonth[monthKey(toDate(info->Date))];
      if (info->Date < FMonthlyBorder && left <= 1)
        continue;
      if (DeleteFolder(*info))
        --left;
    }
  }
}

void TsxBackupStorageOrganizer::ThinDays()
{
  TDateTime border = FDailyBorder;
  // After a long pause the last days of use keep all their backups.
  if (FLastBeforeToday != 0 && FLastBeforeToday < border)
    border = std::floor(FLastBeforeToday) - 3;

  const std::vector<TsxBackupOrganizeInfo> folders = List();
  // The backups of each day, oldest first (the list is sorted by name).
  std::map<QDate, std::vector<const TsxBackupOrganizeInfo*>> ofDay;
  for (const TsxBackupOrganizeInfo& info : folders) {
    if (info.Date >= border)
      continue;
    const QDate day = toDate(info.Date);
    if (info.Folder.startsWith(day.toString(QStringLiteral("yyyy-MM-dd"))))
      ofDay[day].push_back(&info);
  }
  for (const auto& [day, backups] : ofDay) {
    const auto keeper = KeeperOf(backups, border);
    if (!keeper)
      continue;
    for (const TsxBackupOrganizeInfo* info : backups)
      if (info != *keeper)
        DeleteFolder(*info);
  }
}

std::optional<const TsxBackupOrganizeInfo*>
TsxBackupStorageOrganizer::KeeperOf(std::vector<const TsxBackupOrganizeInfo*> ABackups, TDateTime ABorder)
{
  // A folder with the user's comment stays whatever is kept beside it: it is no candidate, and
  // reading it decides nothing.
  std::erase_if(ABackups,
                [this](const TsxBackupOrganizeInfo* AInfo) { return IsProtectedFolder(AInfo->Folder, *FNamer); });
  // Nothing of the period is thinned: no copy needs reading.
  if (std::none_of(ABackups.begin(), ABackups.end(),
                   [ABorder](const TsxBackupOrganizeInfo* AInfo) { return AInfo->Date < ABorder; }))
    return std::nullopt;
  // Inside a longer period whose keeper waits for a verdict, nothing is read: that verdict may
  // delete this period's backups.
  if (std::any_of(ABackups.begin(), ABackups.end(), [this](const TsxBackupOrganizeInfo* AInfo) {
        return std::any_of(FUndecided.begin(), FUndecided.end(), [AInfo](const std::pair<TDateTime, TDateTime>& ASpan) {
          return AInfo->Date >= ASpan.first && AInfo->Date <= ASpan.second;
        });
      }))
    return std::nullopt;
  std::stable_sort(ABackups.begin(), ABackups.end(),
                   [](const TsxBackupOrganizeInfo* A, const TsxBackupOrganizeInfo* B) { return A->Date < B->Date; });
  // A lone backup is kept unread.
  if (ABackups.size() < 2)
    return ABackups.back();
  const TsxBackupOrganizeInfo* newestJudged = nullptr;
  for (auto it = ABackups.rbegin(); it != ABackups.rend(); ++it) {
    switch (FolderVerdict(**it)) {
      case TsxCopyVerdict::cvLoads:
        return *it;
      case TsxCopyVerdict::cvNoVerdict:
        // Which copy loads is not known yet: the period stays as it is until it is, and so
        // does every shorter period within it.
        FUndecided.emplace_back(ABackups.front()->Date, ABackups.back()->Date);
        return std::nullopt;
      case TsxCopyVerdict::cvNewerProgram:
        break;
      case TsxCopyVerdict::cvDoesNotLoad:
        if (!newestJudged)
          newestJudged = *it;
        break;
    }
  }
  return newestJudged ? newestJudged : ABackups.back();
}
