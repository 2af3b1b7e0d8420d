#include "ui/sxYearSelection.h"

#include <Qt>

namespace sxYearSelection {

QStringList YearListItems(const TsxYearListFacts& AFacts)
{
  QStringList items{cAllYears};
  int upper = AFacts.CurrentYear;
  int lower = AFacts.CurrentYear - 9;
  if (AFacts.Initial)
    upper = AFacts.CurrentYear + 2;
  else {
    int start = AFacts.StartYear;
    if (start <= 1900)
      start = AFacts.EarliestOperationYear;
    if (start <= 1900 && !AFacts.PastYearsMax)
      start = AFacts.CurrentYear - AFacts.PastYearsValue;
    if (start > 1900)
      lower = start;
    upper = AFacts.CurrentYear + AFacts.FutureYearsValue;
  }
  for (int year = upper; year >= lower; --year)
    items.append(QString::number(year));
  return items;
}

int SyncYearItems(QStringList& AItems, bool AAllYears, int ASelectedYear)
{
  if (AItems.isEmpty())
    AItems.append(cAllYears);
  if (AAllYears || ASelectedYear < 1980 || ASelectedYear == 999)
    return 0;
  const QString text = QString::number(ASelectedYear);
  const qsizetype found = AItems.indexOf(text, 1);
  if (found > 0)
    return static_cast<int>(found);
  AItems.insert(1, text);
  return 1;
}

int SelectedYearOf(const QStringList& AItems, int AIndex)
{
  if (AIndex <= 0 || AIndex >= AItems.size())
    return -1;
  bool ok = false;
  const int year = AItems[AIndex].toInt(&ok);
  return ok ? year : -1;
}

QString YearLinkCaption(const QString& AItemText)
{
  return QStringLiteral(" ") + AItemText + QStringLiteral("  ");
}

QStringList DropDownItems(const QStringList& AItems)
{
  QStringList items;
  for (qsizetype i = 0; i < AItems.size(); ++i)
    items.append(QStringLiteral("  ") + (i == 0 ? QStringLiteral("Все") : AItems[i]));
  return items;
}

TsxYearKey YearKeyOf(int AKey, bool ACtrl, bool AShift, bool AAlt)
{
  // The keys where U and Y sit on a Russian layout.
  constexpr int cCyrillicGhe = 0x0413;
  constexpr int cCyrillicEn = 0x041D;
  const bool yearKey = AKey == Qt::Key_U || AKey == Qt::Key_Y || AKey == cCyrillicGhe || AKey == cCyrillicEn;
  if (!yearKey || !ACtrl || AAlt)
    return TsxYearKey::ykNone;
  return AShift ? TsxYearKey::ykSwitchAllYears : TsxYearKey::ykFocus;
}

int SwitchAllYearsIndex(const QStringList& AItems, int AIndex, int ACurrentYear)
{
  if (AIndex != 0)
    return 0;
  const qsizetype found = AItems.indexOf(QString::number(ACurrentYear), 1);
  return found > 0 ? static_cast<int>(found) : -1;
}

} // namespace sxYearSelection
