#pragma once
// The dates that the period-bound grids show and how they are cut into periods: the
// twelve months of one year, or one period per year over several years (the all-years
// mode, where the year reads -1). Changes are announced as "PeriodWidthChanged" (the
// number of periods changed) and "PeriodChanged", always in that order.
//
// A period index counts from 1 within the range; a period value is the month (1..12) in
// the single-year mode and the calendar year in the all-years mode; -1 is no period.

#include "core/sxCommonTypes.h"
#include "core/sxCustomValueController.h"
#include "grid/sxIPeriodControllerEventsPublisher.h"

#include <QString>
#include <functional>

class TsxPeriodController : public TsxCustomValueController, public IsxPeriodControllerEventsPublisher
{
public:
  // The current calendar year, in the single-year mode; today is the last used date.
  // Nothing is announced.
  explicit TsxPeriodController(QObject* AParent = nullptr);
  const char* className() const override { return "TsxPeriodController"; }

  // --- virtual operations ---
  virtual int PeriodValuesCount() const { return FPeriodValuesCount; }
  // -1 for an index of 0 or less.
  virtual int PeriodValue(int APeriodIndex) const;
  // -1 for a day outside the range (the time of day does not count).
  virtual int PeriodIndex(TDateTime ADate) const;
  // -1 for a value outside MinPeriodValue..MaxPeriodValue.
  virtual int PeriodIndex(int APeriodValue) const;
  // The month name, or the year as text; empty for an index of 0 or less.
  virtual QString PeriodName(int APeriodIndex) const;
  // First and last day of the period; 0 for an index of 0 or less.
  virtual TDateTime PeriodMinDate(int APeriodIndex) const;
  virtual TDateTime PeriodMaxDate(int APeriodIndex) const;
  // The days of that month or year; 0 for an index of 0 or less.
  virtual int DaysInPeriod(int APeriodIndex) const;

  int PeriodValue(TDateTime ADate) const { return PeriodValue(PeriodIndex(ADate)); }
  QString PeriodName(TDateTime ADate) const { return PeriodName(PeriodIndex(ADate)); }
  QString PeriodNameByValue(int APeriodValue) const { return PeriodName(PeriodIndex(APeriodValue)); }
  int MinPeriodValue() const { return PeriodValue(FMinDate); }
  int MaxPeriodValue() const { return PeriodValue(FMaxDate); }
  // The first day plus AOffset days (single year) or AOffset months (all years).
  TDateTime DateByOffset(int AOffset) const;

  bool AllYearsMode() const { return !FIsSingleYear; }
  int Year() const { return FYear; }

  TDateTime MinDate() const { return FMinDate; }
  TDateTime MaxDate() const { return FMaxDate; }
  // A different date is stored, then the periods are recounted and announced.
  void SetMinDate(TDateTime AValue);
  void SetMaxDate(TDateTime AValue);
  // Stores both ends and recounts; when either end moved, the new periods are announced.
  void SetPeriodWidth(TDateTime AMinDate, TDateTime AMaxDate);

  // The year shown, -1 in the all-years mode. Writing a year above 0 shows that calendar
  // year; 0 or less keeps the range but still announces the period. Writing the current
  // value does nothing.
  int CurrentPeriodValue() const { return FYear; }
  void SetCurrentPeriodValue(int AYear);

  // A date the pages remember; the controller itself never reads it. Until the pages write one
  // it is today, read from the clock each time: a program left open over midnight dates the
  // next new operation on the new day, not on the day it started. 0 written: none.
  TDateTime LastUsedDate() const;
  void SetLastUsedDate(TDateTime AValue)
  {
    FLastUsedDate = AValue;
    FLastUsedDateWritten = true;
  }
  // A day is remembered (written and not 0), rather than today read from the clock.
  bool HasLastUsedDate() const { return FLastUsedDateWritten && FLastUsedDate != 0; }
  // Back to today read from the clock, as before any date was written.
  void FollowTodayAsLastUsedDate()
  {
    FLastUsedDate = 0;
    FLastUsedDateWritten = false;
  }

  void SetOnPeriodChanged(const TsxOnPeriodChangedEvent& AValue) override { FOnPeriodChanged = AValue; }
  void SetOnPeriodWidthChanged(const TsxOnPeriodWidthChangedEvent& AValue) override { FOnPeriodWidthChanged = AValue; }
  // Called before the range or the year changes, while the grids still hold what they were
  // read for: work that reads them over several turns (a Ctrl+S's copy) ends there.
  void SetBeforePeriodChange(std::function<void()> AValue) { FBeforePeriodChange = std::move(AValue); }

private:
  void BeforePeriodChange() const
  {
    if (FBeforePeriodChange)
      FBeforePeriodChange();
  }
  // Takes the mode, the year and the count from the dates; announces a changed count or mode.
  void Recount();
  // The recount, then "PeriodChanged".
  void PeriodChanged();

  // The range and how it is cut
  bool FIsSingleYear = true;
  int FPeriodValuesCount = 12;
  TDateTime FMinDate = 0;
  TDateTime FMaxDate = 0;
  int FYear = -1;
  int FMinYear = 0; // year of FMinDate, kept with it: every period look-up needs it
  // Remembered for the pages
  TDateTime FLastUsedDate = 0;
  bool FLastUsedDateWritten = false;
  // Events
  TsxOnPeriodChangedEvent FOnPeriodChanged;
  TsxOnPeriodWidthChangedEvent FOnPeriodWidthChanged;
  std::function<void()> FBeforePeriodChange;
};

// The user's choice of how many years around the current one the all-years range covers.
struct TsxPeriodControllerOptions
{
  TsxDisplayAdditionalPeriodsChoice FutureYears = TsxDisplayAdditionalPeriodsChoice::dapercMin;
  TsxDisplayAdditionalPeriodsChoice PastYears = TsxDisplayAdditionalPeriodsChoice::dapercMin;
  // Months ahead that should stay reachable: when they run into the next year, one more
  // future year is shown.
  TsxDisplayAdditionalPeriodsChoice Forthcoming = TsxDisplayAdditionalPeriodsChoice::dapercMin;
  // The first year with data; counts for the largest past choice when above 1900.
  TsxYear StartYear = 0;

  // Years after the current one.
  int GetPeriodControllerFutureYears() const;
  // Years before the current one.
  int GetPeriodControllerPastYears() const;
};
