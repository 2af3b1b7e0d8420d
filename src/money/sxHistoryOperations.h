#pragma once
// The operations of the years other than the one loaded into the operations list. Its group
// rows are years, made when the first operation of a year arrives; each remembers whether
// the operations of its year changed, so that only changed years are written back.

#include "money/sxCustomMoneyOperations.h"

#include <QPointer>
#include <cstdint>
#include <functional>

class TsxHistoryGroup : public TsxMoneyOperationRow
{
public:
  const char* className() const override { return "TsxHistoryGroup"; }

  // The group's year (hides the operation row's date year, which a group row does not use).
  std::int32_t Year() const { return FYear; }
  // The row's title becomes the year in digits.
  void SetYear(std::int32_t AValue);
  bool DataChanged() const { return FDataChanged; }
  void SetDataChanged(bool AValue) { FDataChanged = AValue; }

private:
  std::int32_t FYear = 0;
  bool FDataChanged = false;
};

class TsxHistoryOperations : public TsxCustomMoneyOperations
{
public:
  explicit TsxHistoryOperations(QWidget* AParent = nullptr);
  const char* className() const override { return "TsxHistoryOperations"; }

  // The smallest and largest year met so far; -1 before the first.
  int MinYear() const { return FMinYear; }
  int MaxYear() const { return FMaxYear; }

  // The position of the date's year group in PeriodGroupRows; -1 when it has none yet.
  int PeriodGroupIndex(TDateTime ADate) const override;
  // The position of the date's year group, made when the year has none yet.
  int EnsureYearGroup(TDateTime ADate);
  // The year group of the row (its topmost parent); null for none.
  TsxHistoryGroup* YearGroupOf(TsxCustomRow* ARow) const;
  // The year group of the year; null when none was made.
  TsxHistoryGroup* YearGroup(int AYear) const;

  // A category is needed (an account is not); the operation's year must differ from the
  // grid's year and its group is made on demand.
  bool CanAddOperation(const TsxMoneyOperationInfo& AOperationInfo) override;
  // A past year's operation row makes the cells the operation holds something in; the later
  // ones (most operations have no units, commission, charge, tags or transfer) are made the
  // first time they are asked for.
  int NewOperationRowNodes(const TsxMoneyOperationInfo& AOperationInfo) const override;
  // The owner's handler runs, then the row's year is marked changed (not while reloading).
  void DoAfterEdit(QObject* ASender, int ARow, const TsxMoneyOperationInfo* AOldInfo) override;
  // Every year group is marked unchanged (its changes are saved).
  void ForceChangesApplyed();
  int GetCategoryAggregationKind(TsxCustomRow* ACategory) override;
  void SetDefaultStruct() override;
  void FullRecalc() override {}
  void SetRowOrderChanged() override {}

  static const QString DateChangeRefusedMessage;

  // While set, a data load reads only the past years AYears takes and keeps what the grid
  // holds already (the past years arriving a few at a time); unset, a load reads every past
  // year anew.
  void SetYearsToLoad(std::function<bool(int)> AYears) { FYearsToLoad = std::move(AYears); }
  const std::function<bool(int)>& YearsToLoad() const { return FYearsToLoad; }
  // While set, the load under way is not the last of the past years: what only the whole of
  // them makes right (the totals over every year) waits for the last.
  void SetMoreYearsToCome(bool AValue) { FMoreYearsToCome = AValue; }
  bool MoreYearsToCome() const { return FMoreYearsToCome; }
  // The grid of the years shown (read before the past years): an operation ID is one
  // operation's in both grids together.
  void SetShownOperations(TsxCustomMoneyOperations* AGrid) { FShownOperations = AGrid; }
  TsxCustomMoneyOperations* ShownOperations() const { return FShownOperations.data(); }

protected:
  void CreatePeriodGroupRows() override {}
  void UpdatePeriodGroupTitles() override {}
  void RowParentChanged(TsxCustomRow*, TsxCustomRow*, TsxCustomRow*) override {}
  // A deleted operation changes its year too.
  bool DoDeleteRow(int AIndex) override;
  // The date of a stored operation cannot change here: such a write is refused with a
  // message before anything is written, so that the row stays as it was.
  void BeforeOperationWritten(const TsxMoneyOperationRow& ARow, const TsxMoneyOperationInfo& AInfo) override;

private:
  int FindYearGroup(int AYear) const;
  void MarkYearChanged(TsxCustomRow* ARow);

  // The range of years met so far
  int FMinYear = -1;
  int FMaxYear = -1;
  // The years the next data loads read (empty: all of them)
  std::function<bool(int)> FYearsToLoad;
  bool FMoreYearsToCome = false;
  QPointer<TsxCustomMoneyOperations> FShownOperations;
};
