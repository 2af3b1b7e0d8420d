#include "ui/sxYearSelection.h"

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

} // namespace sxYearSelection
