/*
 * Binds the Gantt grid's ten flow and balance columns to named properties and gives every grid
 * column from index 1 on its appointment code from one table kept in grid order. A column can
 * therefore be found both by its code and by its TsxGanttGridColumn value. The constructor binds
 * the properties, and Reset forgets them along with the inherited ones. UpdateColAppointments
 * hands the codes out again, and through ColAppointmentChanged each column is bound to the
 * property of its name.
 */
#include "pages/sxGanttGridColumns.h"

#include "grid/sxCustomGrid.h"
#include "grid/sxNodeContainers.h"

namespace {

// The codes in grid order; the title column has none.
constexpr const char* Codes[TsxGanttGridColumns::ColumnCount] = {
  "",           "Incomes",  "Expenses", "TransferInc", "TransferDec", "PFSell",
  "PFBuy",      "CreditInc", "CreditDec", "RestsBefore", "RestsAfter"};

} // namespace

QByteArray TsxGanttGridColumns::AppointmentOf(TsxGanttGridColumn AColumn)
{
  // The enum value is used as the index into Codes, so the table must keep the enum's order; Dates
  // (0) yields an empty code.
  return QByteArray(Codes[static_cast<int>(AColumn)]);
}

TsxGanttGridColumns::TsxGanttGridColumns(TsxCustomGrid* AOwnerGrid) : TsxTemporalGridColumns(AOwnerGrid)
{
  BindColumnProperty("RestsAfter", &FRestsAfter);
  BindColumnProperty("RestsBefore", &FRestsBefore);
  BindColumnProperty("Expenses", &FExpenses);
  BindColumnProperty("Incomes", &FIncomes);
  BindColumnProperty("PFBuy", &FPFBuy);
  BindColumnProperty("PFSell", &FPFSell);
  BindColumnProperty("TransferDec", &FTransferDec);
  BindColumnProperty("TransferInc", &FTransferInc);
  BindColumnProperty("CreditDec", &FCreditDec);
  BindColumnProperty("CreditInc", &FCreditInc);
}

TsxVisualCol* TsxGanttGridColumns::Column(TsxGanttGridColumn AColumn) const
{
  using C = TsxGanttGridColumn;
  switch (AColumn) {
  case C::Incomes: return FIncomes;
  case C::Expenses: return FExpenses;
  case C::TransferInc: return FTransferInc;
  case C::TransferDec: return FTransferDec;
  case C::PFSell: return FPFSell;
  case C::PFBuy: return FPFBuy;
  case C::CreditInc: return FCreditInc;
  case C::CreditDec: return FCreditDec;
  case C::RestsBefore: return FRestsBefore;
  case C::RestsAfter: return FRestsAfter;
  case C::Dates: break;
  }
  return nullptr;
}

void TsxGanttGridColumns::Reset()
{
  TsxTemporalGridColumns::Reset();
  FRestsAfter = FRestsBefore = FExpenses = FIncomes = FPFBuy = FPFSell = nullptr;
  FTransferDec = FTransferInc = FCreditDec = FCreditInc = nullptr;
}

void TsxGanttGridColumns::UpdateColAppointments()
{
  TsxCustomGrid* grid = OwnerGrid();
  if (!grid)
    return;
  // Column 0 is the title column and gets no code. The loop also stops at the grid's actual column
  // count, so a grid with fewer than eleven columns only has its existing columns coded.
  for (int i = 1; i < ColumnCount && i < grid->ColCount(); ++i)
    if (auto* col = dynamic_cast<TsxVisualCol*>(grid->GetCol(i))) {
      const TsxAppointment appointment{QByteArray(Codes[i]), QString::fromLatin1(Codes[i])};
      col->SetAppointment(&appointment);
      // A column that kept its code through a reset reports no change: bind it here.
      ColAppointmentChanged(col, QByteArray(), col->Appointment());
    }
}
