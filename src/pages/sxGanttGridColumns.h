#pragma once
// The columns of the Gantt grid: the day's title (its date as a number), the eight kinds of
// flow of the day and the balances before and after it. Each is a named property bound to
// the column carrying the appointment code of its name.

#include "grid/sxVisualGridColumns.h"

#include <QByteArray>

class IsxGanttGridColumns : public virtual IsxTemporalGridColumns
{
public:
  virtual TsxVisualCol* RestsAfter() const = 0;
  virtual TsxVisualCol* RestsBefore() const = 0;
  virtual TsxVisualCol* Expenses() const = 0;
  virtual TsxVisualCol* Incomes() const = 0;
  virtual TsxVisualCol* PFBuy() const = 0;
  virtual TsxVisualCol* PFSell() const = 0;
  virtual TsxVisualCol* TransferDec() const = 0;
  virtual TsxVisualCol* TransferInc() const = 0;
  virtual TsxVisualCol* CreditDec() const = 0;
  virtual TsxVisualCol* CreditInc() const = 0;
};

// The columns in grid order; the value is the column's index.
enum class TsxGanttGridColumn : int
{
  Dates,
  Incomes,
  Expenses,
  TransferInc,
  TransferDec,
  PFSell,
  PFBuy,
  CreditInc,
  CreditDec,
  RestsBefore,
  RestsAfter
};

class TsxGanttGridColumns : public TsxTemporalGridColumns, public virtual IsxGanttGridColumns
{
public:
  static constexpr int ColumnCount = 11;
  // The appointment code of a column (empty for the title column).
  static QByteArray AppointmentOf(TsxGanttGridColumn AColumn);

  explicit TsxGanttGridColumns(TsxCustomGrid* AOwnerGrid);

  TsxVisualCol* RestsAfter() const override { return FRestsAfter; }
  TsxVisualCol* RestsBefore() const override { return FRestsBefore; }
  TsxVisualCol* Expenses() const override { return FExpenses; }
  TsxVisualCol* Incomes() const override { return FIncomes; }
  TsxVisualCol* PFBuy() const override { return FPFBuy; }
  TsxVisualCol* PFSell() const override { return FPFSell; }
  TsxVisualCol* TransferDec() const override { return FTransferDec; }
  TsxVisualCol* TransferInc() const override { return FTransferInc; }
  TsxVisualCol* CreditDec() const override { return FCreditDec; }
  TsxVisualCol* CreditInc() const override { return FCreditInc; }
  // The bound column of a flow or balance; null for the title column or when unbound.
  TsxVisualCol* Column(TsxGanttGridColumn AColumn) const;

  // Forgets the ten columns with the inherited reset.
  void Reset() override;
  // Gives the columns their codes in grid order.
  void UpdateColAppointments() override;
  // The grid is never shown: titles, widths and hidden columns are nobody's concern.
  void UpdateColTitles() override {}
  void SetDefaultConfig() override {}
  void HideInternalColumns() override {}
  void ShowInternalDataInDebug() override {}

private:
  TsxVisualCol* FRestsAfter = nullptr;
  TsxVisualCol* FRestsBefore = nullptr;
  TsxVisualCol* FExpenses = nullptr;
  TsxVisualCol* FIncomes = nullptr;
  TsxVisualCol* FPFBuy = nullptr;
  TsxVisualCol* FPFSell = nullptr;
  TsxVisualCol* FTransferDec = nullptr;
  TsxVisualCol* FTransferInc = nullptr;
  TsxVisualCol* FCreditDec = nullptr;
  TsxVisualCol* FCreditInc = nullptr;
};
