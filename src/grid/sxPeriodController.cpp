/*
 * Holds a date range and cuts it into months when both ends fall in one year, or into years
 * otherwise, mapping dates, indexes and values both ways. Each setter runs the before-change
 * callback while the old range still stands, stores the ends, then Recount derives the mode, FYear
 * and the count from the dates. PeriodChanged fires only after that recount. FMinYear must be kept
 * in step with FMinDate, since the all-years look-ups subtract it. The options struct turns the
 * user's choices into year counts through two small tables.
 */
#include "grid/sxPeriodController.h"

#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace {

QDate ToQDate(TDateTime ADate)
{
  int year = 0;
  int month = 0;
  int day = 0;
  // A day number that cannot be decoded gives an invalid QDate, whose year() Qt reports as 0.
  if (!TsxDateRoutines::TryDecodeDate(ADate, year, month, day))
    return {};
  return QDate(year, month, day);
}

int YearOf(TDateTime ADate)
{
  return ToQDate(ADate).year();
}

// ADate moved by whole months; the day is cut to the target month's length and the time
// of day is kept.
TDateTime IncMonth(TDateTime ADate, int AMonths)
{
  const QDate moved = ToQDate(ADate).addMonths(AMonths);
  TDateTime result = 0;
  if (!TsxDateRoutines::TryEncodeDate(moved.year(), moved.month(), moved.day(), result))
    return ADate;
  // The fraction of ADate is its time of day, so noon stays noon on the moved day.
  return result + (ADate - std::trunc(ADate));
}

// Years (months for the forthcoming choice) ahead and back, by choice.
constexpr int cFutureTable[] = {0, 1, 3};
constexpr int cPastTable[] = {3, 10, 10};

// The choice's integer value is used directly as the index into the three-entry table.
int Entry(const int (&ATable)[3], TsxDisplayAdditionalPeriodsChoice AChoice)
{
  return ATable[static_cast<int>(AChoice)];
}

} // namespace

// ---- TsxPeriodController

TDateTime TsxPeriodController::LastUsedDate() const
{
  // Once a date is written, it is returned even when it is 0.
  return FLastUsedDateWritten ? FLastUsedDate : TsxDateRoutines::Today();
}

TsxPeriodController::TsxPeriodController(QObject* AParent) : TsxCustomValueController(AParent)
{
  const int year = TsxDateRoutines::CurrentYear();
  FMinDate = TsxDateRoutines::FirstDateOfAYear(year);
  FMaxDate = TsxDateRoutines::LastDateOfAYear(year);
  FMinYear = year;
  FYear = year;
  FIsSingleYear = true;
  // The fields are set directly rather than through Recount, so no callback runs; 12 matches the
  // months of one year.
  FPeriodValuesCount = 12;
}

int TsxPeriodController::PeriodValue(int APeriodIndex) const
{
  if (APeriodIndex <= 0)
    return -1;
  // In all-years mode with FMinYear 2020, index 3 gives 2022.
  return FIsSingleYear ? APeriodIndex : APeriodIndex + FMinYear - 1;
}

int TsxPeriodController::PeriodIndex(TDateTime ADate) const
{
  if (!TsxDateRoutines::DateIsBetween(ADate, FMinDate, FMaxDate))
    return -1;
  // Asked for every operation loaded: the day number is split without a QDate.
  int year = 0, month = 0, day = 0;
  if (!TsxDateRoutines::TryDecodeDate(ADate, year, month, day))
    return -1;
  // In single-year mode the index is the month itself, whatever month FMinDate falls in. With a
  // range of 2020..2024, a day in 2022 gives 3.
  return FIsSingleYear ? month : year - FMinYear + 1;
}

int TsxPeriodController::PeriodIndex(int APeriodValue) const
{
  // MinPeriodValue and MaxPeriodValue are read from the range ends, so in single-year mode they
  // are the months of FMinDate and FMaxDate.
  if (APeriodValue < MinPeriodValue() || APeriodValue > MaxPeriodValue())
    return -1;
  return FIsSingleYear ? APeriodValue : APeriodValue - FMinYear + 1;
}

QString TsxPeriodController::PeriodName(int APeriodIndex) const
{
  if (APeriodIndex <= 0)
    return {};
  if (FIsSingleYear)
    return APeriodIndex <= sxConstants::MonthNames.size() ? sxConstants::MonthNames.at(APeriodIndex - 1) : QString();
  return QString::number(PeriodValue(APeriodIndex));
}

TDateTime TsxPeriodController::PeriodMinDate(int APeriodIndex) const
{
  if (APeriodIndex <= 0)
    return 0;
  if (FIsSingleYear)
    return TsxDateRoutines::FirstDateOfAMonth(FYear, APeriodIndex);
  return TsxDateRoutines::FirstDateOfAYear(PeriodValue(APeriodIndex));
}

TDateTime TsxPeriodController::PeriodMaxDate(int APeriodIndex) const
{
  if (APeriodIndex <= 0)
    return 0;
  if (FIsSingleYear)
    return TsxDateRoutines::LastDateOfAMonth(FYear, APeriodIndex);
  return TsxDateRoutines::LastDateOfAYear(PeriodValue(APeriodIndex));
}

int TsxPeriodController::DaysInPeriod(int APeriodIndex) const
{
  if (APeriodIndex <= 0)
    return 0;
  if (FIsSingleYear)
    return QDate(FYear, APeriodIndex, 1).daysInMonth();
  return QDate(PeriodValue(APeriodIndex), 1, 1).daysInYear();
}

TDateTime TsxPeriodController::DateByOffset(int AOffset) const
{
  // In single-year mode an offset of 40 from 1 January gives 10 February. In all-years mode an
  // offset of 13 from 1 January 2020 gives 1 February 2021.
  return FIsSingleYear ? FMinDate + AOffset : IncMonth(FMinDate, AOffset);
}

void TsxPeriodController::SetMinDate(TDateTime AValue)
{
  if (AValue == FMinDate)
    return;
  BeforePeriodChange();
  FMinDate = AValue;
  FMinYear = YearOf(FMinDate);
  PeriodChanged();
}

void TsxPeriodController::SetMaxDate(TDateTime AValue)
{
  if (AValue == FMaxDate)
    return;
  BeforePeriodChange();
  FMaxDate = AValue;
  PeriodChanged();
}

void TsxPeriodController::SetPeriodWidth(TDateTime AMinDate, TDateTime AMaxDate)
{
  // Moving a range of several years keeps the year at -1; the grids must still hear of
  // it, so any moved end announces the period, not only a changed year.
  const bool moved = AMinDate != FMinDate || AMaxDate != FMaxDate;
  if (moved)
    BeforePeriodChange();
  FMinDate = AMinDate;
  FMaxDate = AMaxDate;
  FMinYear = YearOf(FMinDate);
  Recount();
  if (moved)
    PeriodChanged();
}

void TsxPeriodController::SetCurrentPeriodValue(int AYear)
{
  if (AYear == FYear)
    return;
  BeforePeriodChange();
  // FYear is not written here; Recount takes it from the dates, so writing 0 leaves the shown year
  // as it was.
  if (AYear > 0) {
    FMinDate = TsxDateRoutines::FirstDateOfAYear(AYear);
    FMaxDate = TsxDateRoutines::LastDateOfAYear(AYear);
    FMinYear = AYear;
  }
  PeriodChanged();
}

void TsxPeriodController::Recount()
{
  const int oldCount = FPeriodValuesCount;
  const bool oldSingleYear = FIsSingleYear;
  // The mode must be set before the count, because MinPeriodValue and MaxPeriodValue go through
  // PeriodValue, which reads it.
  FIsSingleYear = FMinYear == YearOf(FMaxDate);
  FYear = FIsSingleYear ? FMinYear : -1;
  // a reversed range counts as empty rather than negative
  FPeriodValuesCount = std::max(0, MaxPeriodValue() - MinPeriodValue() + 1);
  // The change is passed as new minus old, so going from 12 months to 5 years passes -7. A mode
  // change with an equal count passes 0.
  if ((FPeriodValuesCount != oldCount || FIsSingleYear != oldSingleYear) && FOnPeriodWidthChanged)
    FOnPeriodWidthChanged(this, FPeriodValuesCount - oldCount);
}

void TsxPeriodController::PeriodChanged()
{
  Recount();
  if (FOnPeriodChanged)
    FOnPeriodChanged(this);
}

// ---- TsxPeriodControllerOptions

int TsxPeriodControllerOptions::GetPeriodControllerFutureYears() const
{
  int result = Entry(cFutureTable, FutureYears);
  if (Forthcoming != TsxDisplayAdditionalPeriodsChoice::dapercMin) {
    // With a choice worth 3 months, on 15 November the moved date is 15 February of the next year,
    // which adds one future year.
    const TDateTime ahead = IncMonth(TsxDateRoutines::Today(), Entry(cFutureTable, Forthcoming));
    if (YearOf(ahead) > TsxDateRoutines::CurrentYear())
      ++result;
  }
  return result;
}

int TsxPeriodControllerOptions::GetPeriodControllerPastYears() const
{
  if (PastYears == TsxDisplayAdditionalPeriodsChoice::dapercMax && StartYear > 1900)
    return TsxDateRoutines::CurrentYear() - StartYear;
  return Entry(cPastTable, PastYears);
}
