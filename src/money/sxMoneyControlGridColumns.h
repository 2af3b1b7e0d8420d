#pragma once
// The column set of the money control and the analytics grid: the plan and fact column of
// every period, then six totals (the year, the years before it, all years, each as plan and
// fact). Period columns are coded "Month:FACT: 3" (the period value right-aligned in two
// places; "Year:FACT:2024" in the all-years mode) and captioned with the period's name;
// header row 1 says "план" or "факт". Period columns add into the year totals, the year and
// incoming totals into the all-years totals, all through the formula graph.
//
// Also here: the values object that hands out a row's six totals nodes.

#include "grid/sxGridTypes.h"
#include "grid/sxVisualGridColumns.h"

#include <memory>

class TsxColConfig;

// What the column set needs of its grid beyond the period controller: whether plans show.
class IsxMoneyControlGrid
{
public:
  virtual ~IsxMoneyControlGrid() = default;
  virtual bool ShowPlan() const = 0;
};

class IsxMoneyControlGridColumns : public virtual IsxMoneyGridColumns
{
public:
  virtual TsxVisualCol* IncomingTotals() const = 0;
  virtual TsxVisualCol* YearTotals() const = 0;
  virtual TsxVisualCol* AllYearsTotals() const = 0;
  virtual TsxVisualCol* IncomingTotalsPlan() const = 0;
  virtual TsxVisualCol* YearTotalsPlan() const = 0;
  virtual TsxVisualCol* AllYearsTotalsPlan() const = 0;
  // A saved column configuration that the grid restores after rebuilding its columns.
  virtual TsxColConfig* OriginalConfig() const = 0;
  virtual void SetOriginalConfig(std::unique_ptr<TsxColConfig> AValue) = 0;
};

// A row's totals in the money control: the plan and fact totals of every money row, then
// the six totals columns.
class IsxMoneyControlCategoryValues
{
public:
  virtual ~IsxMoneyControlCategoryValues() = default;
  virtual TsxCustomNode* TotalPlan() const = 0;
  virtual TsxCustomNode* TotalFact() const = 0;
  virtual TsxCustomNode* IncomingTotals() const = 0;
  virtual TsxCustomNode* YearTotals() const = 0;
  virtual TsxCustomNode* AllYearsTotals() const = 0;
  virtual TsxCustomNode* IncomingTotalsPlan() const = 0;
  virtual TsxCustomNode* YearTotalsPlan() const = 0;
  virtual TsxCustomNode* AllYearsTotalsPlan() const = 0;
};

// What a column of the money control holds.
enum class TsxMoneyControlColumnKind
{
  mckTitles,
  mckPeriodPlan,
  mckPeriodFact,
  mckYearTotalsPlan,
  mckYearTotals,
  mckAllYearsTotalsPlan,
  mckAllYearsTotals,
  mckIncomingTotalsPlan,
  mckIncomingTotals
};
// The value type of a column's cells below the header rows, in every row, also in rows added
// after the columns were set up. All but the titles hold money, which the display settings
// show (whole numbers only when they say so): one figure reads the same in every column.
TsxNodeValueType MoneyControlCellValueType(TsxMoneyControlColumnKind AKind);

class TsxMoneyControlGridColumns : public TsxMoneyGridColumns, public virtual IsxMoneyControlGridColumns
{
public:
  // Without a period controller the set lays out twelve months.
  static constexpr int DefaultPeriodCount = 12;
  static constexpr int PeriodColWidth = 64;
  static constexpr int TotalsColWidth = 80;
  static constexpr int TitleColWidth = 180;

  explicit TsxMoneyControlGridColumns(TsxCustomGrid* AOwnerGrid);
  ~TsxMoneyControlGridColumns() override;

  TsxVisualCol* IncomingTotals() const override { return FIncomingTotals; }
  TsxVisualCol* YearTotals() const override { return FYearTotals; }
  TsxVisualCol* AllYearsTotals() const override { return FAllYearsTotals; }
  TsxVisualCol* IncomingTotalsPlan() const override { return FIncomingTotalsPlan; }
  TsxVisualCol* YearTotalsPlan() const override { return FYearTotalsPlan; }
  TsxVisualCol* AllYearsTotalsPlan() const override { return FAllYearsTotalsPlan; }
  TsxColConfig* OriginalConfig() const override { return FOriginalConfig.get(); }
  // A different configuration replaces (and frees) the one kept.
  void SetOriginalConfig(std::unique_ptr<TsxColConfig> AValue) override;

  // The number of periods laid out: the controller's, else DefaultPeriodCount.
  int PeriodCount() const;
  // The code of a period column: "Month:PLAN: 3", "Year:FACT:2024" and the like.
  QByteArray PeriodColCode(int APeriodIndex, bool AIsPlan) const;
  // Whether the fact column of the period hides zero values: a period of the all-years mode
  // that begins after today, or any period while today lies before the range shown.
  bool HidesZeroValues(int APeriodIndex) const;

  // The period columns get their codes, then the six totals in the order YearTotalsPlan,
  // YearTotals, AllYearsTotalsPlan, AllYearsTotals, IncomingTotalsPlan, IncomingTotals.
  void UpdateColAppointments() override;
  // Each period's columns are captioned with the period's name.
  void UpdateColTitles() override;
  // The base step, then the look of every column and the links of the totals.
  void SetupColumns() override;
  void SetDefaultConfig() override;
  // A shown column whose width is still the table's own, as files saved before the columns
  // grew with their titles hold it, widens as a new one does; any other width stays.
  void WidenOldDefaultWidths();
  void HideInternalColumns() override {}
  void ShowInternalDataInDebug() override {}

private:
  bool ShowPlan() const;
  TsxVisualCol* Col(int AIndex) const;
  // The text of the column's node in header row 1 (the plan/fact caption).
  void SetCaption(TsxVisualCol* ACol, const QString& AText) const;
  void SetPeriodLook(TsxVisualCol* ACol, bool AIsPlan, int APeriodIndex) const;
  void SetTotalsLook() const;
  // The column's cells below the header rows, and those of rows to come, take the value type
  // of its kind.
  void SetCellValueType(TsxVisualCol* ACol, TsxMoneyControlColumnKind AKind) const;
  void LinkPeriod(int APeriodIndex) const;

  // The six totals, bound by their codes
  TsxVisualCol* FIncomingTotals = nullptr;
  TsxVisualCol* FYearTotals = nullptr;
  TsxVisualCol* FAllYearsTotals = nullptr;
  TsxVisualCol* FIncomingTotalsPlan = nullptr;
  TsxVisualCol* FYearTotalsPlan = nullptr;
  TsxVisualCol* FAllYearsTotalsPlan = nullptr;
  std::unique_ptr<TsxColConfig> FOriginalConfig;
};

// The six totals nodes of one row (and the plan and fact totals of its base).
class TsxMoneyControlCategoryValues : public TsxMoneyCategoryValues, public IsxMoneyControlCategoryValues
{
public:
  TsxMoneyControlCategoryValues(int ARowIndex, IsxVisualGrid* AGrid);

  TsxCustomNode* TotalPlan() const override { return TsxMoneyCategoryValues::TotalPlan(); }
  TsxCustomNode* TotalFact() const override { return TsxMoneyCategoryValues::TotalFact(); }
  TsxCustomNode* IncomingTotals() const override;
  TsxCustomNode* YearTotals() const override;
  TsxCustomNode* AllYearsTotals() const override;
  TsxCustomNode* IncomingTotalsPlan() const override;
  TsxCustomNode* YearTotalsPlan() const override;
  TsxCustomNode* AllYearsTotalsPlan() const override;

private:
  IsxMoneyControlGridColumns* FColumns;
};
