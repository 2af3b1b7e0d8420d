#pragma once
// The invisible data grid behind an account's day-by-day cash flow: one row per day of the
// year shown (per month in the all-years mode), a column per kind of flow and the balances
// before and after the day. Nothing is added by hand: each fact operation's amount node is
// an addend of one flow node of its day's row, each day's closing balance is a formula over
// its flows and opening balance, and each opening balance is the previous day's closing one.
//
// The grid counts the operations attached to each day (facts that are not the head rows of
// cheques) and tells its owner when a day gets its first one and loses its last one, so
// that a chart shows only days with money movements.

#include "money/sxTemporalGrid.h"
#include "pages/sxGanttGridColumns.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <vector>

class TsxCustomMoneyOperationsGrid;
class TsxCustomNode;

// A day got its first operation, or lost its last one.
using TsxOnDateUsageUpdatedEvent = std::function<void(QObject* Sender, int ADateIndex, const QString& ADateTitle)>;
// The values of a day's row changed.
using TsxOnDateValuesUpdatedEvent = std::function<void(QObject* Sender, int ADateIndex)>;

class TsxGanttGrid : public TsxTemporalGrid
{
public:
  explicit TsxGanttGrid(QWidget* AParent = nullptr);
  ~TsxGanttGrid() override;
  // Makes the grid in both steps for the subject (the account and its currency).
  static TsxGanttGrid* Create(QWidget* AOwner, const QUuid& ASubjCurrencyID, const QUuid& ASubjID);
  void init() override;
  const char* className() const override { return "TsxGanttGrid"; }

  QUuid SubjID() const { return FSubjID; }
  QUuid SubjCurrencyID() const { return FSubjCurrencyID; }
  IsxGanttGridColumns* GanttColumns() const { return FColumns.get(); }
  IsxVisualGridColumns* GetColumns() override { return FColumns.get(); }

  // --- days and rows ---
  // Single-year mode: the day of the year (the year of the date plays no part); all-years
  // mode: (year - first period year) x 12 + month. May name no row.
  int DateRowIndex(TDateTime ADate) const;
  // Single-year mode: day k of the year shown; all-years mode: the first day of the month.
  TDateTime DateByRowIndex(int ARowIndex) const;
  // The title of a day row ("dd mmm", or "Янв 2020" in the all-years mode).
  QString RowTitle(int ARowIndex) const;

  // --- the nodes of a date's row (null when the date has no row) ---
  TsxCustomNode* GetIncomesValue(TDateTime ADate) const;
  TsxCustomNode* GetExpensesValue(TDateTime ADate) const;
  TsxCustomNode* GetTransferIncValue(TDateTime ADate) const;
  TsxCustomNode* GetTransferDecValue(TDateTime ADate) const;
  TsxCustomNode* GetPFSellValue(TDateTime ADate) const;
  TsxCustomNode* GetPFBuyValue(TDateTime ADate) const;
  TsxCustomNode* GetCreditIncValue(TDateTime ADate) const;
  TsxCustomNode* GetCreditDecValue(TDateTime ADate) const;
  TsxCustomNode* GetRestsBeforeValue(TDateTime ADate) const;
  TsxCustomNode* GetRestsAfterValue(TDateTime ADate) const;
  // The node of a column in a row; null when either is missing.
  TsxCustomNode* ValueAt(TsxGanttGridColumn AColumn, int ARowIndex) const;

  // --- operations ---
  // Attaches the operation at AOperationIndex of the operations grid to its day, detaching
  // it first from its old day (AOldValues with an ID: an edit) when it moved.
  void UpdGantt(TsxCustomMoneyOperationsGrid* ASender, int AOperationIndex, const TsxMoneyOperationInfo& AOldValues);
  // Bookkeeping after an operation was deleted (its amount node left with its row).
  void UpdGanttOnDel(TsxCustomMoneyOperationsGrid* ASender, const TsxMoneyOperationInfo& AOldValues);

  // --- the day counter ---
  void IncDateUse(TDateTime ADate);
  void DecDateUse(TDateTime ADate);
  void UpdDateValues(TDateTime ADate);
  // The row of the date lies inside the counter and has at least one operation.
  bool DateInUse(TDateTime ADate) const;
  // The count of the row; 0 outside the counter.
  int DateUsage(int ARowIndex) const;
  // Titles of the days in use, sorted.
  const QStringList& UsedDates() const { return FUsedDates; }
  // Whether the operation counts on a day: a fact that is not the head row of a cheque.
  static bool IsAttachedOperation(const TsxMoneyOperationInfo& AInfo);

  bool FullRecalcNeeded() const { return FFullRecalcNeeded; }

  // --- events ---
  void SetOnDateBecameUsed(const TsxOnDateUsageUpdatedEvent& AValue) { FOnDateBecameUsed = AValue; }
  void SetOnDateGoneUnUsed(const TsxOnDateUsageUpdatedEvent& AValue) { FOnDateGoneUnUsed = AValue; }
  void SetOnDateValuesUpdated(const TsxOnDateValuesUpdatedEvent& AValue) { FOnDateValuesUpdated = AValue; }

  // --- overrides ---
  // The header row, eleven columns and the closing-balance formula of every row.
  void SetDefaultStruct() override;
  // The grid has no active period.
  int ActivePeriodIndex() const override { return -1; }
  void SetActivePeriodIndex(int) override {}
  int GetCategoryAggregationKind(TsxCustomRow*) override;
  void AfterEndUpdate() override;

protected:
  void DoClearGridData() override;
  void AfterClearGrid() override;
  void AfterEndLoading() override;
  void AfterFullRecalc() override;

private:
  // The day rows again, with their balance chain and an empty counter.
  void RebuildDayRows();
  // RestsAfter = RestsBefore + inflows - outflows, for every row (existing and new).
  void RegisterClosingFormula();
  // Takes the amount node out of every flow node of the row.
  void DetachFromRow(TsxCustomNode* AAmount, int ARowIndex);
  // Files the amount node under the flow node of its kind; false when none takes it.
  bool AttachToRow(const TsxMoneyOperationInfo& AInfo, TsxCustomNode* AAmount, int ARowIndex, bool ANow);
  bool HasDayRow(int ARowIndex) const { return ARowIndex >= 1 && ARowIndex < RowCount(); }

  // Subject
  QUuid FSubjID;
  QUuid FSubjCurrencyID;
  std::unique_ptr<TsxGanttGridColumns> FColumns;
  // Day usage: the count per row and the titles of the rows in use
  std::vector<int> FDatesUsage;
  QStringList FUsedDates;
  // A full recalculation is due at the end of the update or load
  bool FFullRecalcNeeded = false;
  // The day rows were just made again by a clearing of the data (the clearing's end makes
  // them no second time)
  bool FRowsJustRebuilt = false;
  // Events
  TsxOnDateUsageUpdatedEvent FOnDateBecameUsed;
  TsxOnDateUsageUpdatedEvent FOnDateGoneUnUsed;
  TsxOnDateValuesUpdatedEvent FOnDateValuesUpdated;
};
