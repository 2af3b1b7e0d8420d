/*
 * Builds and keeps the portfolio grid's columns from one macro table. The table becomes a layout
 * array built once, and setup applies each layout's look, value type, header span and value
 * handler to the fixed column at the same position. The constructor binds each code to its field,
 * so a column is found by its code once UpdateColAppointments has given it that code. Period
 * columns follow the fixed ones in plan/fact pairs, and the index arithmetic here maps periods to
 * column positions and back. Default widths start from the table and only grow to fit header
 * captions.
 */
#include "money/sxPortfolioControlGridColumns.h"

#include "core/sxAppointments.h"
#include "grid/sxCustomGrid.h"
#include "grid/sxCustomNode.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxPeriodController.h"
#include "grid/sxVisualGrid.h"

#include <algorithm>
#include <array>

namespace {

using Layout = TsxPortfolioColumnLayout;
using NVT = TsxNodeValueType;
using DVO = TsxDecimalValueDisplayOption;

// Column 0 is the title column, so fixed value column c (1..75) sits at table index c - 1 and the
// first period column is 76.
constexpr int FixedCols = TsxPortfolioControlGridColumns::FixedColCount;
constexpr int ValueCols = TsxPortfolioControlGridColumns::ValueColCount;

#define SX_PORTFOLIO_COUNT(Name, T, S) +1
// Each table entry expands to "+1", so the sum counts the entries; adding or removing an entry
// without changing FixedColCount stops the build here.
static_assert(0 SX_PORTFOLIO_FIXED_COLUMNS(SX_PORTFOLIO_COUNT) == ValueCols, "the table holds the 75 value columns");
#undef SX_PORTFOLIO_COUNT

// Columns of the common look, set for every value and period column.
constexpr int CommonWidth = 80;

// A null table title falls back to the code, e.g. Incoming_BringIn is titled "Incoming_BringIn".
QString TitleOf(const char* ATitle, const char* ACode)
{
  return ATitle ? QString::fromUtf8(ATitle) : QString::fromLatin1(ACode);
}

// The table, index 0 for column 1.
const std::array<Layout, ValueCols>& FixedLayouts()
{
  // Built on first call. Each entry starts from a default layout and applies its settings chain,
  // which is why the two enums are brought into scope: the table writes Handler(pvhCurrentSum) and
  // Options(ShowSign | PercentSign) unqualified.
  static const std::array<Layout, ValueCols> layouts = [] {
    using enum TsxPortfolioValueHandler;
    using enum TsxPortfolioColumnLayout::TsxOption;
    std::array<Layout, ValueCols> result;
    std::size_t i = 0;
#define SX_PORTFOLIO_LAYOUT(N, T, S)                                                                                   \
  result[i] = Layout{}.S;                                                                                              \
  result[i].Code = #N;                                                                                                 \
  result[i].Title = TitleOf(T, #N);                                                                                    \
  ++i;
    SX_PORTFOLIO_FIXED_COLUMNS(SX_PORTFOLIO_LAYOUT)
#undef SX_PORTFOLIO_LAYOUT
    return result;
  }();
  return layouts;
}

void IncludeOptions(TsxCustomCol* ACol, TsxDecimalValueDisplayOptions AOptions)
{
  // Adds to the column's present options instead of replacing them, so table options, HideZero and
  // HighlightNegative accumulate across the setup steps.
  ACol->SetNodesValueDisplayOptions(ACol->NodesValueDisplayOptions() + AOptions);
}

} // namespace

// --- TsxPortfolioColumnLayout ----------------------------------------------------------------

TsxDecimalValueDisplayOptions TsxPortfolioColumnLayout::NodeDisplayOptions() const
{
  TsxDecimalValueDisplayOptions result;
  if (DisplayOptions & HideZero)
    result.Include(DVO::ndoHideZero);
  if (DisplayOptions & HideOne)
    result.Include(DVO::ndoHideOne);
  if (DisplayOptions & ShowSign)
    result.Include(DVO::ndoShowPositiveSign);
  if (DisplayOptions & PercentSign)
    result.Include(DVO::ndoPercentSign);
  return result;
}

// --- TsxPortfolioControlGridColumns --------------------------------------------------------

TsxPortfolioControlGridColumns::TsxPortfolioControlGridColumns(TsxCustomGrid* AGrid) : TsxMoneyGridColumns(AGrid)
{
// Binds every table code to its field, so a column that takes the code lands in F<Name> and is
// returned by the getter of the same name.
#define SX_PORTFOLIO_BIND(Name, T, S) BindColumnProperty(QByteArrayLiteral(#Name), &F##Name);
  SX_PORTFOLIO_FIXED_COLUMNS(SX_PORTFOLIO_BIND)
#undef SX_PORTFOLIO_BIND
  // The current quantities are the totals.
  BindColumnProperty(QByteArrayLiteral("CurrentAmount"), &FCurrentAmount,
                     [this](TsxVisualCol* ACol) { SetTotalFact(ACol); });
  // CurrentAmount and CurrentAmountPlan are bound a second time, now with a callback that also
  // makes the column the fact or plan total.
  BindColumnProperty(QByteArrayLiteral("CurrentAmountPlan"), &FCurrentAmountPlan,
                     [this](TsxVisualCol* ACol) { SetTotalPlan(ACol); });
}

const TsxPortfolioColumnLayout* TsxPortfolioControlGridColumns::FixedColumnLayout(int AIndex)
{
  if (AIndex < 1 || AIndex > ValueCols)
    return nullptr;
  return &FixedLayouts()[static_cast<std::size_t>(AIndex - 1)];
}

QByteArray TsxPortfolioControlGridColumns::PeriodColCode(int APeriodIndex, bool AIsPlan)
{
  // Period 3 as plan gives "PERIOD:PLAN:3".
  return (AIsPlan ? QByteArrayLiteral("PERIOD:PLAN:") : QByteArrayLiteral("PERIOD:FACT:")) +
         QByteArray::number(APeriodIndex);
}

TsxCustomCol* TsxPortfolioControlGridColumns::FixedCol(int AIndex) const
{
  return AIndex >= 1 && AIndex <= ValueCols ? GetColumn(AIndex) : nullptr;
}

// A period index of 0 or less names no period: it must not land on a fixed column (period 0
// would give columns 74 and 75).
int TsxPortfolioControlGridColumns::PeriodPlanCol(int APeriodIndex) const
{
  // Period 1 gives plan column 76, period 2 gives 78.
  return APeriodIndex < 1 ? -1 : FixedCols - 2 + 2 * APeriodIndex;
}

int TsxPortfolioControlGridColumns::PeriodFactCol(int APeriodIndex) const
{
  // Period 1 gives fact column 77, period 2 gives 79.
  return APeriodIndex < 1 ? -1 : FixedCols - 1 + 2 * APeriodIndex;
}

int TsxPortfolioControlGridColumns::PeriodOfCol(int AColIndex)
{
  // Inverse of the two above by integer division: columns 76 and 77 both give 1, column 78 gives
  // 2. No range check here; callers keep fixed columns out.
  return (AColIndex - (FixedCols - 2)) / 2;
}

int TsxPortfolioControlGridColumns::PeriodIndex(int AColIndex) const
{
  const TsxPeriodController* controller = PeriodController();
  if (AColIndex < FixedCols || !controller)
    return -1;
  const int period = PeriodOfCol(AColIndex);
  // With 3 periods, column 81 gives period 3, while column 82 gives 4, past the controller, and so
  // -1.
  return period <= controller->PeriodValuesCount() ? period : -1;
}

void TsxPortfolioControlGridColumns::UpdateColAppointments()
{
  const TsxCustomGrid* grid = OwnerGrid();
  if (!grid)
    return;
  const int count = grid->ColCount();
  // Bounded by the grid's column count so a grid with fewer columns is not read past its end; for
  // c in 1..75 the layout is never null.
  for (int c = 1; c < FixedCols && c < count; ++c)
    if (TsxCustomCol* col = GetColumn(c)) {
      const Layout& layout = *FixedColumnLayout(c);
      const TsxAppointment appointment{layout.Code, layout.Title};
      col->SetAppointment(&appointment);
      // A column that kept its code through a reset is not reported again: bind it here.
      if (ColumnProperty(appointment.Name) != col)
        ColAppointmentChanged(col, QByteArray(), appointment.Name);
    }
  const TsxPeriodController* controller = PeriodController();
  for (int c = FixedCols; c < count; ++c)
    if (TsxCustomCol* col = GetColumn(c)) {
      const int period = PeriodOfCol(c);
      col->SetTitle(controller ? controller->PeriodName(period) : QString());
      // Even offsets from column 76 are plan columns and odd ones fact, matching PeriodPlanCol and
      // PeriodFactCol; without a controller the title is empty but the code is still set.
      col->SetAppointment(PeriodColCode(period, (c - FixedCols) % 2 == 0));
    }
}

void TsxPortfolioControlGridColumns::HideInternalColumns()
{
  const TsxCustomGrid* grid = OwnerGrid();
  if (!grid)
    return;
  // Only hides: a column whose table entry lacks Hidden keeps the visibility it has, including one
  // made invisible by ApplyLooks.
  for (int c = 1; c < FixedCols; ++c)
    if (TsxCustomCol* col = FixedCol(c); col && FixedColumnLayout(c)->IsHidden)
      col->SetVisible(false);
  for (int c = FixedCols; c < grid->ColCount(); ++c)
    if (TsxCustomCol* col = GetColumn(c))
      col->SetVisible(false);
}

void TsxPortfolioControlGridColumns::SetupColumns()
{
  TsxMoneyGridColumns::SetupColumns();
  const TsxCustomGrid* grid = OwnerGrid();
  if (!grid)
    return;
  // Looks first; the loop below then adds HideZero to every column on top of the table's options,
  // so each column hides zeros whatever its entry says.
  ApplyLooks();
  // The common look of every value and period column; the table's widths are the default
  // configuration's (SetDefaultConfig), and its value types follow below.
  for (int c = grid->ColCount() - 1; c >= 1; --c)
    if (TsxCustomCol* col = GetColumn(c)) {
      col->SetNodesValueType(NVT::ndvNumeric);
      col->SetWidth(CommonWidth);
      IncludeOptions(col, {DVO::ndoHideZero});
    }
  for (int c = 1; c < FixedCols; ++c)
    if (TsxCustomCol* col = FixedCol(c)) {
      const Layout& layout = *FixedColumnLayout(c);
      // Text and Quote entries replace the numeric type set just above; entries without a type
      // stay numeric.
      if (layout.ValueType != NVT::ndvUnknown)
        col->SetNodesValueType(layout.ValueType);
      if (layout.IsHighlightNegative)
        IncludeOptions(col, {DVO::ndoHighlightNegative});
    }
  // Every rebuild makes new columns: the handlers go on again each time.
  for (int c = 1; c < FixedCols; ++c)
    if (TsxCustomCol* col = FixedCol(c); col && FixedColumnLayout(c)->ValueHandler != TsxPortfolioValueHandler::pvhNone)
      col->SetOnGetNodeValue(ValueHandler(FixedColumnLayout(c)->ValueHandler));
}

void TsxPortfolioControlGridColumns::ApplyLooks()
{
  // A setting is applied only when the table sets it and nothing is cleared, so a look set
  // elsewhere stays when the table leaves that field at its default.
  for (int c = 1; c < FixedCols; ++c) {
    TsxCustomCol* col = FixedCol(c);
    if (!col)
      continue;
    const Layout& layout = *FixedColumnLayout(c);
    if (layout.ColColor != 0)
      col->SetColor(layout.ColColor);
    if (layout.IsReadOnly)
      col->SetReadonly(true);
    if (layout.DisplayOptions != 0)
      IncludeOptions(col, layout.NodeDisplayOptions());
    if (layout.BorderLeft != 0)
      col->BorderWidths().Left = static_cast<std::int16_t>(layout.BorderLeft);
    if (layout.BorderRight != 0)
      col->BorderWidths().Right = static_cast<std::int16_t>(layout.BorderRight);
    if (layout.IndentX != 0)
      col->SetFixedIndentX(layout.IndentX);
    if (layout.IsInvisible)
      col->SetVisible(false);
  }
  ApplyHeaderSpans();
}

// The first header row carries the first line of the two-line titles: a title shared by the
// columns beside it spans them.
void TsxPortfolioControlGridColumns::ApplyHeaderSpans()
{
  TsxCustomGrid* grid = OwnerGrid();
  // Without rows, or when row 0 is not a header, no span is set.
  TsxCustomRow* header = grid && grid->RowCount() > 0 ? grid->GetRow(0) : nullptr;
  if (!header || !header->IsHeader())
    return;
  // TitleSpan counts the extra columns: BringInAmount with span 1 covers itself and BringIn, and
  // CurrentYield with span 2 covers three columns.
  for (int c = 1; c < FixedCols; ++c)
    if (const int span = FixedColumnLayout(c)->TitleSpan; span >= 0 && FixedCol(c))
      if (TsxCustomNode* node = header->GetNode(c))
        node->SetColSpan(span);
}

std::vector<int> sxHeaderWidths::DefaultWidths(const std::vector<int>& ATableWidths, const std::vector<bool>& AShown,
                                               const std::vector<TsxCaption>& ACaptions)
{
  // Starts from the table widths, so unshown columns and columns without captions keep them.
  std::vector<int> result = ATableWidths;
  const int count = static_cast<int>(std::min(ATableWidths.size(), AShown.size()));
  const auto shown = [&](int AColumn) { return AColumn >= 0 && AColumn < count && AShown[static_cast<std::size_t>(AColumn)]; };
  // Single-column captions go first, then spanning ones, which see the widths the first pass has
  // already raised; a negative Span counts as single-column.
  for (const bool spanning : {false, true})
    for (const TsxCaption& caption : ACaptions) {
      // Skips captions over an unshown column or one past the shorter of the two input vectors.
      if ((caption.Span > 0) != spanning || !shown(caption.Column))
        continue;
      const int need = sxCaptionOwnWidth(caption.Column, caption.Span, caption.TextWidth, count, shown,
                                         [&result](int C) { return result[static_cast<std::size_t>(C)]; });
      int& width = result[static_cast<std::size_t>(caption.Column)];
      width = std::max(width, need);
    }
  return result;
}

int TsxPortfolioControlGridColumns::TableWidth(int AIndex)
{
  const TsxPortfolioColumnLayout* layout = FixedColumnLayout(AIndex);
  // An index outside 1..75 and a table entry without a width both give the common 80.
  return layout && layout->ColWidth > 0 ? layout->ColWidth : CommonWidth;
}

std::vector<int> TsxPortfolioControlGridColumns::DefaultWidths() const
{
  // Sized for the 76 fixed columns; index 0 stays at width 0 and unshown, so the title column is
  // never widened.
  std::vector<int> table(FixedCols, 0);
  std::vector<bool> shown(FixedCols, false);
  std::vector<sxHeaderWidths::TsxCaption> captions;
  // Without a visual grid no captions are gathered and the result is just the table widths.
  auto* grid = dynamic_cast<TsxVisualGrid*>(OwnerGrid());
  for (int c = 1; c < FixedCols; ++c) {
    table[static_cast<std::size_t>(c)] = TableWidth(c);
    TsxCustomCol* col = FixedCol(c);
    shown[static_cast<std::size_t>(c)] = col && col->Visible();
    if (!grid || !col || !col->Visible())
      continue;
    for (const TsxVisualGrid::TsxHeaderCaption& caption : grid->HeaderCaptions(col))
      captions.push_back({c, caption.Span, caption.TextWidth});
  }
  return sxHeaderWidths::DefaultWidths(table, shown, captions);
}

void TsxPortfolioControlGridColumns::SetDefaultConfig()
{
  // Table widths go on first, so the widening below starts from them; columns without a table
  // width keep their present width, which is 80 after SetupColumns.
  for (int c = 1; c < FixedCols; ++c)
    if (TsxCustomCol* col = FixedCol(c); col && FixedColumnLayout(c)->ColWidth > 0)
      col->SetWidth(FixedColumnLayout(c)->ColWidth);
  // The table's widths are the least a shown column gets: a Russian title wider than that
  // ("Текущий курс/цена", "Оплаченные издержки") widens its column to show whole.
  const std::vector<int> widths = DefaultWidths();
  for (int c = 1; c < FixedCols; ++c)
    if (TsxCustomCol* col = FixedCol(c); col && col->Visible())
      col->SetWidth(std::max(col->Width(), widths[static_cast<std::size_t>(c)]));
}

void TsxPortfolioControlGridColumns::WidenOldDefaultWidths()
{
  const std::vector<int> widths = DefaultWidths();
  // Exact equality is what tells an old default from a chosen width: Yield stored at 30 widens to
  // fit its caption, while one stored at 45 stays.
  for (int c = 1; c < FixedCols; ++c)
    if (TsxCustomCol* col = FixedCol(c); col && col->Visible() && col->Width() == TableWidth(c))
      col->SetWidth(std::max(col->Width(), widths[static_cast<std::size_t>(c)]));
}

TsxOnGetNodeValueEvent TsxPortfolioControlGridColumns::ValueHandler(TsxPortfolioValueHandler AName)
{
  if (AName == TsxPortfolioValueHandler::pvhNone)
    return {};
  if (AName == TsxPortfolioValueHandler::pvhPotential)
    return [](TsxCustomNode*, double& AValue) { AValue = 0; };
  // The provider is asked on each call, so a provider installed after SetupColumns reaches the
  // columns only at the next setup; an empty answer leaves the column without a handler.
  return FValueHandlerProvider ? FValueHandlerProvider(this, AName) : TsxOnGetNodeValueEvent();
}

TsxOnGetNodeValueEvent TsxPortfolioControlGridColumns::CalcPeriodicGroupRestsSum()
{
  // Goes through the virtual ValueHandler, so the result is empty until a provider is installed
  // and follows any override.
  return ValueHandler(TsxPortfolioValueHandler::pvhPeriodicGroupRestsSum);
}
