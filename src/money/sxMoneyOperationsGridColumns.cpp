/*
 * Describes the operations grid's 30 columns in one table (code, title, value type, visibility,
 * summing and display) and applies that table to the grid. The constructor registers each code as
 * a property bound to its slot in FCols, SetupColumns configures each bound column from its table
 * row, and SetDefaultConfig and WidenOldDefaultWidths set widths. A slot stays null until the base
 * binds a column to it, so every use checks for null. The enum TsxMoneyOperationsColumn, this
 * table and the numbered FCols accessors share one order, so moving a column in one of them means
 * moving it in all three.
 */
#include "money/sxMoneyOperationsGridColumns.h"

#include "core/sxAppointments.h"
#include "core/sxDateRoutines.h"
#include "grid/sxCustomGrid.h"
#include "grid/sxVisualGrid.h"

#include <QDate>
#include <QStringList>
#include <algorithm>

namespace {

using NVT = TsxNodeValueType;
using NCT = TsxNodeValueCalcType;
using DO = TsxDecimalValueDisplayOption;

// How a column shows its values.
enum class TsxDisplay : std::uint8_t
{
  // No display options: zeros and negatives look like any other value.
  Plain,
  HideZero,        // hide zero, highlight negative
  HideZeroCurrency // the same, with the currency after the value
};

// One column's row in the table. Code serves both as the appointment code and as the name of the
// bound property.
struct TsxColumnLayout
{
  const char* Code;
  const char* Title;
  NVT ValueType;
  // Only the visibility SetupColumns gives the column; a hidden column is still bound and
  // configured.
  bool Shown;
  // ndcNone means the calc type the base gave the column is kept.
  NCT CalcType;
  TsxDisplay Display;
};

// Font colour that SetupColumns gives the four plan-sum columns.
constexpr TColor PlanFontColor = 0xFF0000; // blue

// The columns in grid order.
const TsxColumnLayout Columns[TsxMoneyOperationsGridColumns::ColumnCount] = {
  {"CategoryCodes", "Категория", NVT::ndvText, true, NCT::ndcNone, TsxDisplay::Plain},
  {"Dates", "Дата", NVT::ndvText, true, NCT::ndcNone, TsxDisplay::Plain},
  {"Comments", "Комментарий", NVT::ndvText, true, NCT::ndcNone, TsxDisplay::Plain},
  {"PlanSumms", "План, сумма", NVT::ndvNumeric, true, NCT::ndcNone, TsxDisplay::HideZero},
  {"CurPlanSumms", "План, сумма", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::HideZero},
  {"CurPlanSummsMainCur", "План, сумма", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::Plain},
  {"FactSumms", "Факт, сумма", NVT::ndvNumeric, true, NCT::ndcNone, TsxDisplay::HideZero},
  {"CurFactSumms", "Факт, сумма", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::HideZero},
  {"CurFactSummsMainCur", "Факт, сумма", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::Plain},
  {"CurrencySums", "Сумма в валюте", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::HideZeroCurrency},
  {"AccPlanSumms", "План, сумма в валюте счета", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::HideZero},
  {"AccFactSumms", "Факт, сумма в валюте счета", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::HideZero},
  {"CurrencyRates", "Курс валюты", NVT::ndvQuote, false, NCT::ndcNone, TsxDisplay::Plain},
  {"AccountNames", "Счет", NVT::ndvText, true, NCT::ndcNone, TsxDisplay::Plain},
  {"Quantities", "Кол-во", NVT::ndvNumeric, false, NCT::ndcNone, TsxDisplay::Plain},
  {"Prices", "Цена", NVT::ndvNumeric, false, NCT::ndcNone, TsxDisplay::Plain},
  {"InvestResults", "Инвестиционный результат", NVT::ndvNumeric, false, NCT::ndcNone, TsxDisplay::Plain},
  {"CommissSums", "Комиссия", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::HideZero},
  {"CommissCurrencySums", "Комиссия в валюте", NVT::ndvNumeric, false, NCT::ndcNoSubValues,
   TsxDisplay::HideZeroCurrency},
  {"ChargeSums", "Проценты", NVT::ndvNumeric, false, NCT::ndcNone, TsxDisplay::HideZero},
  {"ChargeCurrencySums", "Проценты в валюте", NVT::ndvNumeric, false, NCT::ndcNone, TsxDisplay::HideZeroCurrency},
  {"Tags", "Метки", NVT::ndvText, true, NCT::ndcNone, TsxDisplay::Plain},
  {"AccCommissSums", "Комиссия в валюте счета", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::HideZero},
  {"AccChargeSums", "Проценты в валюте счета", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::HideZero},
  {"AccRates", "Курс к валюте счета", NVT::ndvQuote, false, NCT::ndcNoSubValues, TsxDisplay::HideZero},
  {"TransferFactSums", "Перевод, факт", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::HideZero},
  {"TransferPlanSums", "Перевод, план", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::HideZero},
  {"TransferCommissSums", "Комиссия", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::HideZero},
  {"TransferRates", "Кросскурс", NVT::ndvQuote, false, NCT::ndcNoSubValues, TsxDisplay::HideZero},
  {"TransferChargeSums", "Проценты", NVT::ndvNumeric, false, NCT::ndcNoSubValues, TsxDisplay::HideZero},
};

using Col = TsxMoneyOperationsColumn;

// The date column's width in the table, the least it gets.
constexpr int DatesTableWidth = 44;

} // namespace

// Only the bindings are registered here; FCols[i] stays null until the base binds a grid column to
// Columns[i].Code.
TsxMoneyOperationsGridColumns::TsxMoneyOperationsGridColumns(TsxCustomGrid* AOwnerGrid)
  : TsxTemporalGridColumns(AOwnerGrid)
{
  for (int i = 0; i < ColumnCount; ++i)
    BindColumnProperty(Columns[i].Code, &FCols[i]);
}

QByteArray TsxMoneyOperationsGridColumns::ColumnCode(int AIndex)
{
  // An index outside 0..29, such as -1 or 30, gives an empty array and never reads past the table.
  return AIndex >= 0 && AIndex < ColumnCount ? QByteArray(Columns[AIndex].Code) : QByteArray();
}

QString TsxMoneyOperationsGridColumns::ColumnTitle(int AIndex)
{
  return AIndex >= 0 && AIndex < ColumnCount ? QString::fromUtf8(Columns[AIndex].Title) : QString();
}

void TsxMoneyOperationsGridColumns::UpdateColAppointments()
{
  TsxCustomGrid* grid = OwnerGrid();
  if (!grid)
    return;
  // Stops at the shorter of the table and the grid. With 20 grid columns, only the first 20 get
  // appointments; grid columns beyond 30 are left untouched.
  for (int i = 0; i < ColumnCount && i < grid->ColCount(); ++i) {
    const TsxAppointment appointment{QByteArray(Columns[i].Code), QString::fromUtf8(Columns[i].Title)};
    grid->GetCol(i)->SetAppointment(&appointment);
  }
}

void TsxMoneyOperationsGridColumns::SetupColumns()
{
  // The base step runs first, and the settings below are then applied on top of it.
  TsxTemporalGridColumns::SetupColumns();
  for (int i = 0; i < ColumnCount; ++i) {
    TsxVisualCol* col = FCols[i];
    if (!col)
      continue;
    const TsxColumnLayout& layout = Columns[i];
    col->SetNodesValueType(layout.ValueType);
    if (layout.CalcType != NCT::ndcNone)
      col->SetNodesCalcType(layout.CalcType);
    TsxDecimalValueDisplayOptions options;
    // Plain leaves the options empty. Both HideZero kinds hide zero and highlight negatives, and
    // HideZeroCurrency also shows the currency; for example, CurrencySums gets all three options.
    if (layout.Display != TsxDisplay::Plain)
      options = TsxDecimalValueDisplayOptions{DO::ndoHideZero, DO::ndoHighlightNegative};
    if (layout.Display == TsxDisplay::HideZeroCurrency)
      options = options + TsxDecimalValueDisplayOptions{DO::ndoDisplayValueCurrency};
    col->SetNodesValueDisplayOptions(options);
    col->SetVisible(layout.Shown);
  }
  // The category column is made the header column.
  if (TsxVisualCol* col = Column(Col::CategoryCodes))
    col->SetAsHeader();
  for (Col plan : {Col::PlanSumms, Col::AccPlanSumms, Col::CurPlanSumms, Col::CurPlanSummsMainCur})
    if (TsxVisualCol* col = Column(plan))
      col->SetFontColor(PlanFontColor);
  if (TsxVisualCol* col = Column(Col::Tags))
    col->SetTextLinkInvertOnHover(true);
}

int TsxMoneyOperationsGridColumns::WidestDateWidth() const
{
  // Measuring needs the visual grid. With any other grid, or no date column, the result is 0, and
  // the callers then fall back to DatesTableWidth.
  auto* grid = dynamic_cast<TsxVisualGrid*>(OwnerGrid());
  TsxVisualCol* dates = Column(Col::Dates);
  if (!grid || !dates)
    return 0;
  // An operation's date reads "13 дек" in a plain row: the widest of a whole (leap) year.
  TsxVisualNodeDrawStyle style;
  // Measured at the default node font size, as a plain row draws it.
  style.FontSize = TsxVisualNodeContainer::DefaultFontSize;
  QStringList texts;
  // A leap year gives all 366 days, 29 February included, so every month-day text the column can
  // show is measured. A day that fails to encode is left out.
  for (QDate day(2024, 1, 1); day.year() == 2024; day = day.addDays(1)) {
    TDateTime date = 0;
    if (TsxDateRoutines::TryEncodeDate(day.year(), day.month(), day.day(), date))
      texts.append(TsxDateRoutines::MonthDayToStr(date));
  }
  return grid->WidthToShow(dates, style, texts);
}

void TsxMoneyOperationsGridColumns::SetDefaultConfig()
{
  auto setWidth = [this](Col AColumn, int AWidth) {
    if (TsxVisualCol* col = Column(AColumn))
      col->SetWidth(AWidth);
  };
  // The table width is a floor: if the widest date measures 52, the column gets 52; if it measures
  // 0, it gets 44.
  setWidth(Col::Dates, std::max(DatesTableWidth, WidestDateWidth()));
  setWidth(Col::Comments, 200);
  setWidth(Col::Tags, 200);
  setWidth(Col::FactSumms, 80);
  setWidth(Col::CategoryCodes, 300);
  setWidth(Col::AccountNames, 150);
  // The fact width is read back after it is set, so the plan columns copy the fact column's actual
  // width; it is 80 when FactSumms is unbound.
  const int factWidth = FactSumms() ? FactSumms()->Width() : 80;
  setWidth(Col::PlanSumms, factWidth);
  // The plan variants follow PlanSumms, or the fact width when PlanSumms is unbound. With every
  // column bound, all plan and fact columns end at 80.
  const int planWidth = PlanSumms() ? PlanSumms()->Width() : factWidth;
  for (Col plan : {Col::AccPlanSumms, Col::CurPlanSumms, Col::CurPlanSummsMainCur})
    setWidth(plan, planWidth);
  for (Col fact : {Col::AccFactSumms, Col::CurFactSumms, Col::CurFactSummsMainCur})
    setWidth(fact, factWidth);
}

void TsxMoneyOperationsGridColumns::WidenOldDefaultWidths()
{
  // Only the date column is checked. A width of exactly 44, as older defaults saved it, becomes
  // the measured width; any other saved width, such as 60, is kept.
  if (TsxVisualCol* dates = Column(Col::Dates); dates && dates->Width() == DatesTableWidth)
    dates->SetWidth(std::max(DatesTableWidth, WidestDateWidth()));
}
