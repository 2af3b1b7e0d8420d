#pragma once
// The 30 columns of an operations grid: every operation is one row with a cell in each.
// Each column is a named property of the set, bound to the column whose appointment code is
// the property's name. The last one is the program's own: it holds a value worked out from
// the others and is never stored.

#include "grid/sxVisualGridColumns.h"

#include <QByteArray>

class IsxMoneyOperationsGridColumns : public virtual IsxTemporalGridColumns
{
public:
  virtual TsxVisualCol* CategoryCodes() const = 0;
  virtual TsxVisualCol* Comments() const = 0;
  virtual TsxVisualCol* CurrencyRates() const = 0;
  virtual TsxVisualCol* CurrencySums() const = 0;
  virtual TsxVisualCol* FactSumms() const = 0;
  virtual TsxVisualCol* PlanSumms() const = 0;
  virtual TsxVisualCol* Prices() const = 0;
  virtual TsxVisualCol* Quantities() const = 0;
  virtual TsxVisualCol* Tags() const = 0;
  virtual TsxVisualCol* InvestResults() const = 0;
  virtual TsxVisualCol* Dates() const = 0;
  virtual TsxVisualCol* CommissSums() const = 0;
  virtual TsxVisualCol* CommissCurrencySums() const = 0;
  virtual TsxVisualCol* AccountNames() const = 0;
  virtual TsxVisualCol* ChargeCurrencySums() const = 0;
  virtual TsxVisualCol* ChargeSums() const = 0;
  virtual TsxVisualCol* AccFactSumms() const = 0;
  virtual TsxVisualCol* AccPlanSumms() const = 0;
  virtual TsxVisualCol* AccRates() const = 0;
  virtual TsxVisualCol* AccChargeSums() const = 0;
  virtual TsxVisualCol* AccCommissSums() const = 0;
  virtual TsxVisualCol* CurFactSumms() const = 0;
  virtual TsxVisualCol* CurPlanSumms() const = 0;
  virtual TsxVisualCol* CurFactSummsMainCur() const = 0;
  virtual TsxVisualCol* CurPlanSummsMainCur() const = 0;
  virtual TsxVisualCol* TransferRates() const = 0;
  virtual TsxVisualCol* TransferFactSums() const = 0;
  virtual TsxVisualCol* TransferCommissSums() const = 0;
  virtual TsxVisualCol* TransferPlanSums() const = 0;
};

// The columns in grid order; the value is the column's index.
enum class TsxMoneyOperationsColumn : int
{
  CategoryCodes,
  Dates,
  Comments,
  PlanSumms,
  CurPlanSumms,
  CurPlanSummsMainCur,
  FactSumms,
  CurFactSumms,
  CurFactSummsMainCur,
  CurrencySums,
  AccPlanSumms,
  AccFactSumms,
  CurrencyRates,
  AccountNames,
  Quantities,
  Prices,
  InvestResults,
  CommissSums,
  CommissCurrencySums,
  ChargeSums,
  ChargeCurrencySums,
  Tags,
  AccCommissSums,
  AccChargeSums,
  AccRates,
  TransferFactSums,
  TransferPlanSums,
  TransferCommissSums,
  TransferRates,
  // The interest part of a payment at the holding's rate (its share of the payment in the
  // holding's currency); made only for an operation with an interest part and a holding
  TransferChargeSums
};

class TsxMoneyOperationsGridColumns : public TsxTemporalGridColumns, public virtual IsxMoneyOperationsGridColumns
{
public:
  static constexpr int ColumnCount = 30;

  explicit TsxMoneyOperationsGridColumns(TsxCustomGrid* AOwnerGrid);

  // The appointment code (and property name) and the title of column AIndex (0..29).
  static QByteArray ColumnCode(int AIndex);
  static QString ColumnTitle(int AIndex);

  // Columns 0..29 take the appointments of the table, in order.
  void UpdateColAppointments() override;
  void UpdateColTitles() override {}
  void HideInternalColumns() override {}
  void ShowInternalDataInDebug() override {}
  // The base step, then each column's value type, summing, display options, visibility and
  // font colour.
  void SetupColumns() override;
  // The default widths.
  void SetDefaultConfig() override;
  // A shown column whose width is still the table's own, as files saved before the columns
  // grew with their titles hold it, widens as a new one does; any other width stays.
  void WidenOldDefaultWidths();

  TsxVisualCol* CategoryCodes() const override { return FCols[0]; }
  TsxVisualCol* Dates() const override { return FCols[1]; }
  TsxVisualCol* Comments() const override { return FCols[2]; }
  TsxVisualCol* PlanSumms() const override { return FCols[3]; }
  TsxVisualCol* CurPlanSumms() const override { return FCols[4]; }
  TsxVisualCol* CurPlanSummsMainCur() const override { return FCols[5]; }
  TsxVisualCol* FactSumms() const override { return FCols[6]; }
  TsxVisualCol* CurFactSumms() const override { return FCols[7]; }
  TsxVisualCol* CurFactSummsMainCur() const override { return FCols[8]; }
  TsxVisualCol* CurrencySums() const override { return FCols[9]; }
  TsxVisualCol* AccPlanSumms() const override { return FCols[10]; }
  TsxVisualCol* AccFactSumms() const override { return FCols[11]; }
  TsxVisualCol* CurrencyRates() const override { return FCols[12]; }
  TsxVisualCol* AccountNames() const override { return FCols[13]; }
  TsxVisualCol* Quantities() const override { return FCols[14]; }
  TsxVisualCol* Prices() const override { return FCols[15]; }
  TsxVisualCol* InvestResults() const override { return FCols[16]; }
  TsxVisualCol* CommissSums() const override { return FCols[17]; }
  TsxVisualCol* CommissCurrencySums() const override { return FCols[18]; }
  TsxVisualCol* ChargeSums() const override { return FCols[19]; }
  TsxVisualCol* ChargeCurrencySums() const override { return FCols[20]; }
  TsxVisualCol* Tags() const override { return FCols[21]; }
  TsxVisualCol* AccCommissSums() const override { return FCols[22]; }
  TsxVisualCol* AccChargeSums() const override { return FCols[23]; }
  TsxVisualCol* AccRates() const override { return FCols[24]; }
  TsxVisualCol* TransferFactSums() const override { return FCols[25]; }
  TsxVisualCol* TransferPlanSums() const override { return FCols[26]; }
  TsxVisualCol* TransferCommissSums() const override { return FCols[27]; }
  TsxVisualCol* TransferRates() const override { return FCols[28]; }
  TsxVisualCol* TransferChargeSums() const { return FCols[29]; }

  // The column bound to the property of the column at AColumn; null when unbound.
  TsxVisualCol* Column(TsxMoneyOperationsColumn AColumn) const { return FCols[static_cast<int>(AColumn)]; }

private:
  // The default width of the date column: the widest date of a year shows whole.
  int WidestDateWidth() const;

  // The bound columns in the order of the table (each follows its appointment code)
  TsxVisualCol* FCols[ColumnCount] = {};
};
