/*
 * Builds and links the columns of the money control's table: a plan and a fact column for each
 * period, then six totals columns that are found by their codes. SetupColumns gives every period
 * column its look, then gives the totals theirs, then links each period into the year totals. The
 * year and incoming totals add into the all-years totals, so all-years equals year plus incoming,
 * for plan and fact separately. UpdateColAppointments codes the columns by period and position,
 * UpdateColTitles names them, and SetDefaultConfig and WidenOldDefaultWidths set the widths.
 * TsxMoneyControlCategoryValues reads one row's node in each totals column.
 */
#include "money/sxMoneyControlGridColumns.h"

#include "core/sxConstAppointments.h"
#include "core/sxDateRoutines.h"
#include "core/sxStringRoutines.h"
#include "grid/sxColConfig.h"
#include "grid/sxCustomGrid.h"
#include "grid/sxPeriodController.h"
#include "grid/sxVisualGrid.h"

#include <algorithm>

namespace {

using DVO = TsxDecimalValueDisplayOption;
using NVT = TsxNodeValueType;
using VA = TsxValueAggregation;
using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;

// The six totals: their codes bind the properties, their titles are the captions.
const TsxAppointment appYearTotalsPlan{"YearTotalsPlan", QStringLiteral("Итого")};
const TsxAppointment appYearTotals{"YearTotals", QStringLiteral("Итого")};
const TsxAppointment appAllYearsTotalsPlan{"AllYearsTotalsPlan", QStringLiteral("По всем годам")};
const TsxAppointment appAllYearsTotals{"AllYearsTotals", QStringLiteral("По всем годам")};
const TsxAppointment appIncomingTotalsPlan{"IncomingTotalsPlan", QStringLiteral("IncomingTotalsPlan")};
const TsxAppointment appIncomingTotals{"IncomingTotals", QStringLiteral("IncomingTotals")};

constexpr TColor White = 0xFFFFFF;
constexpr TColor Black = 0;
constexpr TColor PlanFontColor = 0xFF0000;
constexpr TColor TotalsColor = 0xD9FFFF;

QString PlanCaption()
{
  // The captions are these words lower-cased; they go into header row 1 of the plan and fact
  // columns.
  return sxStringRoutines::LowerCaseText(QStringLiteral("План"));
}

QString FactCaption()
{
  return sxStringRoutines::LowerCaseText(QStringLiteral("Факт"));
}

void AddButton(TsxCustomNode* ANode, VB AButton, VBS AState)
{
  if (!ANode)
    return;
  TsxVisualNodeButtons buttons = ANode->Buttons();
  buttons.Include(AButton);
  ANode->SetButtons(buttons);
  ANode->SetButtonStates(AButton, AState);
}

void SetBorders(TsxVisualCol* ACol, int ALeft, int ARight)
{
  // Only the left and right borders change, and the values are narrowed to 16 bits.
  TsxBoundsSimpleClass& borders = ACol->BorderWidths();
  borders.Left = static_cast<std::int16_t>(ALeft);
  borders.Right = static_cast<std::int16_t>(ARight);
}

void SetHideZero(TsxVisualCol* ACol, bool AHide)
{
  // The options are copied, only the hide-zero flag is toggled, and they are written back, so the
  // other display options stay as they were.
  TsxDecimalValueDisplayOptions options = ACol->NodesValueDisplayOptions();
  if (AHide)
    options.Include(DVO::ndoHideZero);
  else
    options.Exclude(DVO::ndoHideZero);
  ACol->SetNodesValueDisplayOptions(options);
}

} // namespace

// Only the titles column holds text; every other kind, and any value outside the listed ones,
// falls through to numeric.
TsxNodeValueType MoneyControlCellValueType(TsxMoneyControlColumnKind AKind)
{
  using K = TsxMoneyControlColumnKind;
  switch (AKind) {
  case K::mckTitles: return NVT::ndvText;
  case K::mckPeriodPlan:
  case K::mckPeriodFact:
  case K::mckYearTotalsPlan:
  case K::mckYearTotals:
  case K::mckAllYearsTotalsPlan:
  case K::mckAllYearsTotals:
  case K::mckIncomingTotalsPlan:
  case K::mckIncomingTotals: break;
  }
  return NVT::ndvNumeric;
}

// --- TsxMoneyControlGridColumns ------------------------------------------------------------

TsxMoneyControlGridColumns::TsxMoneyControlGridColumns(TsxCustomGrid* AOwnerGrid) : TsxMoneyGridColumns(AOwnerGrid)
{
  // The columns are bound by code, so they are found once UpdateColAppointments gives them these
  // codes; the two year-totals columns are also handed to SetTotalFact or SetTotalPlan when bound.
  BindColumnProperty(appIncomingTotals.Name, &FIncomingTotals);
  BindColumnProperty(appYearTotals.Name, &FYearTotals, [this](TsxVisualCol* ACol) { SetTotalFact(ACol); });
  BindColumnProperty(appAllYearsTotals.Name, &FAllYearsTotals);
  BindColumnProperty(appIncomingTotalsPlan.Name, &FIncomingTotalsPlan);
  BindColumnProperty(appYearTotalsPlan.Name, &FYearTotalsPlan, [this](TsxVisualCol* ACol) { SetTotalPlan(ACol); });
  BindColumnProperty(appAllYearsTotalsPlan.Name, &FAllYearsTotalsPlan);
}

TsxMoneyControlGridColumns::~TsxMoneyControlGridColumns() = default;

void TsxMoneyControlGridColumns::SetOriginalConfig(std::unique_ptr<TsxColConfig> AValue)
{
  if (AValue != FOriginalConfig)
    FOriginalConfig = std::move(AValue);
}

bool TsxMoneyControlGridColumns::ShowPlan() const
{
  // A grid that is not a money control grid shows no plan.
  const auto* grid = dynamic_cast<const IsxMoneyControlGrid*>(OwnerGrid());
  return grid && grid->ShowPlan();
}

TsxVisualCol* TsxMoneyControlGridColumns::Col(int AIndex) const
{
  return dynamic_cast<TsxVisualCol*>(GetColumn(AIndex));
}

int TsxMoneyControlGridColumns::PeriodCount() const
{
  const TsxPeriodController* controller = PeriodController();
  // Without a period controller, the layout assumes DefaultPeriodCount periods.
  return controller ? controller->PeriodValuesCount() : DefaultPeriodCount;
}

QByteArray TsxMoneyControlGridColumns::PeriodColCode(int APeriodIndex, bool AIsPlan) const
{
  const TsxPeriodController* controller = PeriodController();
  const bool allYears = controller && controller->AllYearsMode();
  // Without a controller, the period index itself stands in as the value and the month code is
  // used.
  const int value = controller ? controller->PeriodValue(APeriodIndex) : APeriodIndex;
  const QByteArray head =
    TsxAppointmentsList::Concat(allYears ? sxAppointments::appMC_Year.Name : sxAppointments::appMC_Month.Name,
                                AIsPlan ? sxAppointments::appMC_PLAN.Name : sxAppointments::appMC_FACT.Name);
  // The value right-aligned in two places: March is ": 3", a year ":2024".
  return head + QString::asprintf("%s%2d", ":", value).toLatin1();
}

bool TsxMoneyControlGridColumns::HidesZeroValues(int APeriodIndex) const
{
  const TsxPeriodController* controller = PeriodController();
  if (!controller)
    return false;
  // Example: in all-years mode, the column of a year that starts after today hides its zeros. In
  // any mode, when today is before the controller's first date every column hides them, because
  // the whole range lies ahead.
  const TDateTime today = TsxDateRoutines::Today();
  if (controller->AllYearsMode() && controller->PeriodMinDate(APeriodIndex) > today)
    return true;
  return today < controller->MinDate();
}

void TsxMoneyControlGridColumns::UpdateColAppointments()
{
  const int count = PeriodCount();
  // Period indices start at 1, and the plan and fact columns of a period get codes that differ
  // only in the plan or fact part.
  for (int i = 1; i <= count; ++i) {
    if (TsxVisualCol* plan = Col(PeriodPlanCol(i)))
      plan->SetAppointment(PeriodColCode(i, true));
    if (TsxVisualCol* fact = Col(PeriodFactCol(i)))
      fact->SetAppointment(PeriodColCode(i, false));
  }
  // The totals follow the last period's fact column in this fixed order, so reordering the list
  // changes which column each bound property gets.
  const TsxAppointment* totals[] = {&appYearTotalsPlan, &appYearTotals,         &appAllYearsTotalsPlan,
                                    &appAllYearsTotals, &appIncomingTotalsPlan, &appIncomingTotals};
  int index = PeriodFactCol(count) + 1;
  for (const TsxAppointment* appointment : totals) {
    if (TsxVisualCol* col = Col(index)) {
      col->SetAppointment(appointment);
      // A column that kept its code through a reset reports no change: bind it here.
      ColAppointmentChanged(col, QByteArray(), col->Appointment());
    }
    ++index;
  }
}

void TsxMoneyControlGridColumns::UpdateColTitles()
{
  const TsxPeriodController* controller = PeriodController();
  if (!controller)
    return;
  // The plan and fact columns of a period share the period's name; the caption in header row 1
  // tells plan from fact.
  for (int i = PeriodCount(); i >= 1; --i) {
    const QString name = controller->PeriodName(i);
    if (TsxVisualCol* plan = Col(PeriodPlanCol(i)))
      plan->SetTitle(name);
    if (TsxVisualCol* fact = Col(PeriodFactCol(i)))
      fact->SetTitle(name);
  }
}

void TsxMoneyControlGridColumns::SetCaption(TsxVisualCol* ACol, const QString& AText) const
{
  TsxCustomGrid* grid = OwnerGrid();
  // The caption lives in the header node of row 1, so a grid with fewer than two rows gets none.
  if (!ACol || !grid || grid->RowCount() < 2)
    return;
  if (TsxCustomNode* node = grid->GetGridNode(ACol->GetIndex(), 1))
    node->SetText(AText);
}

void TsxMoneyControlGridColumns::SetPeriodLook(TsxVisualCol* ACol, bool AIsPlan, int APeriodIndex) const
{
  if (!ACol)
    return;
  // Each call resets the width, borders, colours and position, so any earlier look of the column
  // is overwritten.
  ACol->SetWidth(PeriodColWidth);
  SetBorders(ACol, 1, 1);
  ACol->SetColor(White);
  ACol->SetFontColor(AIsPlan ? PlanFontColor : Black);
  ACol->SetFixedIndentX(0);
  ACol->SetFixedPosition(TsxNodeContainerFixedPos::nfpNone);
  ACol->SetEnabled(true);
  // A plan column shows only while the grid shows the plan; LinkPeriod narrows this further to
  // periods whose fact column is visible.
  ACol->SetVisible(AIsPlan ? ShowPlan() : true);
  SetCellValueType(ACol, AIsPlan ? TsxMoneyControlColumnKind::mckPeriodPlan : TsxMoneyControlColumnKind::mckPeriodFact);
  // In header row 0 the menu button is off for plan and on for fact; in row 1 it is on for both.
  AddButton(ACol->GetNode(0), VB::nbnMenu, AIsPlan ? VBS::nbsOff : VBS::nbsOn);
  AddButton(ACol->GetNode(1), VB::nbnMenu, VBS::nbsOn);
  // Zero hiding is set or cleared here only for fact columns, following HidesZeroValues for the
  // period.
  if (!AIsPlan)
    SetHideZero(ACol, HidesZeroValues(APeriodIndex));
}

void TsxMoneyControlGridColumns::SetCellValueType(TsxVisualCol* ACol, TsxMoneyControlColumnKind AKind) const
{
  // Header nodes keep their texts.
  if (ACol)
    ACol->SetNodesValueType(MoneyControlCellValueType(AKind));
}

void TsxMoneyControlGridColumns::SetTotalsLook() const
{
  using K = TsxMoneyControlColumnKind;
  // Every totals column gets numeric cells; the header node 0 of some of them is switched back to
  // text below.
  SetCellValueType(FYearTotalsPlan, K::mckYearTotalsPlan);
  SetCellValueType(FYearTotals, K::mckYearTotals);
  SetCellValueType(FAllYearsTotalsPlan, K::mckAllYearsTotalsPlan);
  SetCellValueType(FAllYearsTotals, K::mckAllYearsTotals);
  SetCellValueType(FIncomingTotalsPlan, K::mckIncomingTotalsPlan);
  SetCellValueType(FIncomingTotals, K::mckIncomingTotals);
  if (TsxVisualCol* col = FAllYearsTotalsPlan) {
    SetBorders(col, 2, 2);
    col->SetFixedIndentX(8);
    // Node 0 is the header, so it is made text again after the column's nodes were made numeric.
    if (TsxCustomNode* node = col->GetNode(0))
      node->SetValueType(NVT::ndvText);
    SetCaption(col, PlanCaption());
    col->SetFontColor(PlanFontColor);
    // The plan all-years column is always hidden, whatever ShowPlan says; the two incoming columns
    // below are hidden too.
    col->SetVisible(false);
  }
  if (TsxVisualCol* col = FAllYearsTotals) {
    SetBorders(col, 2, 2);
    col->SetFixedIndentX(8);
    if (TsxCustomNode* node = col->GetNode(0))
      node->SetValueType(NVT::ndvText);
    SetCaption(col, FactCaption());
  }
  if (TsxVisualCol* col = FYearTotalsPlan) {
    col->BorderWidths().Left = 2;
    if (TsxCustomNode* node = col->GetNode(0)) {
      node->SetValueType(NVT::ndvText);
      node->SetColSpan(1);
    }
    SetCaption(col, PlanCaption());
    // Each year total and each incoming total adds into the all-years total of the same kind.
    // Example: a year total of 500 and an incoming total of 120 give 620 in the all-years cell.
    col->AccumulateNodeValuesAt(FAllYearsTotalsPlan, VA::vaAdd);
    col->SetFontColor(PlanFontColor);
    col->SetVisible(ShowPlan());
  }
  if (TsxVisualCol* col = FYearTotals) {
    SetBorders(col, 2, 2);
    if (TsxCustomNode* node = col->GetNode(0))
      node->SetValueType(NVT::ndvText);
    col->AccumulateNodeValuesAt(FAllYearsTotals, VA::vaAdd);
    SetCaption(col, FactCaption());
  }
  if (TsxVisualCol* col = FIncomingTotalsPlan) {
    col->AccumulateNodeValuesAt(FAllYearsTotalsPlan, VA::vaAdd);
    SetCaption(col, PlanCaption());
    col->SetVisible(false);
  }
  if (TsxVisualCol* col = FIncomingTotals) {
    col->AccumulateNodeValuesAt(FAllYearsTotals, VA::vaAdd);
    SetCaption(col, FactCaption());
    col->SetVisible(false);
  }
  for (TsxVisualCol* col : {FYearTotalsPlan, FYearTotals, FAllYearsTotalsPlan, FAllYearsTotals})
    if (col) {
      // The four shown totals are read-only, because they fill from the columns accumulated into
      // them.
      col->SetReadonly(true);
      col->SetColor(TotalsColor);
    }
  // The totals' headers carry the column menu the months' do ("Автоширина" among it).
  for (TsxVisualCol* col : {FYearTotals, FAllYearsTotals})
    if (col) {
      AddButton(col->GetNode(0), VB::nbnMenu, VBS::nbsOn);
      AddButton(col->GetNode(1), VB::nbnMenu, VBS::nbsOn);
    }
  for (TsxVisualCol* col : {FYearTotalsPlan, FAllYearsTotalsPlan})
    if (col)
      AddButton(col->GetNode(1), VB::nbnMenu, VBS::nbsOn);
}

void TsxMoneyControlGridColumns::LinkPeriod(int APeriodIndex) const
{
  // Runs after SetTotalsLook in SetupColumns, so the year-totals columns these periods add into
  // already have their look and links.
  TsxVisualCol* fact = Col(PeriodFactCol(APeriodIndex));
  TsxVisualCol* plan = Col(PeriodPlanCol(APeriodIndex));
  if (fact) {
    SetCaption(fact, FactCaption());
    fact->AccumulateNodeValuesAt(FYearTotals, VA::vaAdd);
    // Zero hiding is only switched on here, never off; SetPeriodLook is where it is cleared.
    if (HidesZeroValues(APeriodIndex))
      SetHideZero(fact, true);
  }
  if (plan) {
    SetCaption(plan, PlanCaption());
    plan->SetFontColor(PlanFontColor);
    // This is decided after the fact column's look is set, because the plan column shows only
    // beside a visible fact column.
    plan->SetVisible(ShowPlan() && fact && fact->Visible());
    plan->BorderWidths().Left = 2;
    if (TsxCustomNode* node = plan->GetNode(0))
      node->SetColSpan(1);
    plan->AccumulateNodeValuesAt(FYearTotalsPlan, VA::vaAdd);
  }
}

void TsxMoneyControlGridColumns::SetupColumns()
{
  // The order matters: the period looks reset visibility and widths, then the totals are set up,
  // then the period links read the fact columns' visibility and add into the year totals.
  TsxMoneyGridColumns::SetupColumns();
  const int count = PeriodCount();
  for (int i = 1; i <= count; ++i) {
    SetPeriodLook(Col(PeriodFactCol(i)), false, i);
    SetPeriodLook(Col(PeriodPlanCol(i)), true, i);
  }
  SetTotalsLook();
  for (int i = 1; i <= count; ++i)
    LinkPeriod(i);
}

namespace {

// The titles column is at least as wide as the widest title of the table's groups, at the
// large font a group's row paints it with and beside its expand button ("Движение по счетам"
// read "Движение по счет"); a wider column stays as it is.
void WidenToGroupTitles(TsxVisualGrid* AGrid, TsxCustomCol* ATitles)
{
  // Only visible group rows with a title count, that is non-header rows with children. Example: a
  // title needing 150 beside an expand button whose menu sample is 16 real units wide needs 168.
  if (!AGrid || !ATitles)
    return;
  int width = 0;
  for (int r = 0; r < AGrid->RowCount(); ++r) {
    TsxCustomRow* row = AGrid->GetRow(r);
    if (!row || !row->Visible() || row->IsHeader() || !row->HasChildRows())
      continue;
    TsxCustomNode* node = row->GetNode(ATitles->GetIndex());
    if (!node || node->Text().isEmpty())
      continue;
    int need = AGrid->WidthToShow(ATitles, row, node->Text());
    if (node->HasButton(TsxVisualNodeButton::nbnExpand))
      need += AGrid->GetRealSize(AGrid->GetSampleRect(TsxGridDrawSample::gdsMenu).width()) + 2;
    width = std::max(width, need);
  }
  if (ATitles->Width() < width)
    ATitles->SetWidth(width);
}

} // namespace

void TsxMoneyControlGridColumns::SetDefaultConfig()
{
  auto* grid = dynamic_cast<TsxVisualGrid*>(OwnerGrid());
  // The fact year total, the fact all-years total and the plan year total start from the shared
  // totals width before being widened to fit their headers.
  for (TsxVisualCol* col : {FAllYearsTotals, FYearTotals, FYearTotalsPlan})
    if (col)
      col->SetWidth(TotalsColWidth);
  // "По всем годам" is wider than the totals' width: its columns widen to show it whole.
  if (grid)
    for (TsxVisualCol* col : {FAllYearsTotals, FAllYearsTotalsPlan, FYearTotals, FYearTotalsPlan})
      grid->WidenToShowHeaders(col);
  // The titles column starts at its default width and then only grows to fit the group titles.
  if (TsxVisualCol* titles = Col(0)) {
    titles->SetWidth(TitleColWidth);
    titles->BorderWidths().Left = 2;
    WidenToGroupTitles(grid, titles);
  }
  // Each period column's look, width included, is reset to its default.
  for (int i = PeriodCount(); i >= 1; --i) {
    SetPeriodLook(Col(PeriodFactCol(i)), false, i);
    SetPeriodLook(Col(PeriodPlanCol(i)), true, i);
  }
}

void TsxMoneyControlGridColumns::WidenOldDefaultWidths()
{
  // Only a visible totals column still at the default width is widened, so a width the user set is
  // kept; the titles column is likewise widened only while it has its default width.
  if (auto* grid = dynamic_cast<TsxVisualGrid*>(OwnerGrid()))
    for (TsxVisualCol* col : {FAllYearsTotals, FYearTotals, FYearTotalsPlan})
      if (col && col->Visible() && col->Width() == TotalsColWidth)
        grid->WidenToShowHeaders(col);
  if (TsxVisualCol* titles = Col(0); titles && titles->Width() == TitleColWidth)
    WidenToGroupTitles(dynamic_cast<TsxVisualGrid*>(OwnerGrid()), titles);
}

// --- TsxMoneyControlCategoryValues ---------------------------------------------------------

TsxMoneyControlCategoryValues::TsxMoneyControlCategoryValues(int ARowIndex, IsxVisualGrid* AGrid)
  : TsxMoneyCategoryValues(ARowIndex, AGrid),
    FColumns(AGrid ? dynamic_cast<IsxMoneyControlGridColumns*>(AGrid->GetColumns()) : nullptr)
{}

TsxCustomNode* TsxMoneyControlCategoryValues::IncomingTotals() const
{
  // Each totals getter returns null when the grid is null or its columns are not money-control
  // columns; otherwise it returns this row's node in that column, as NodeIn finds it.
  return FColumns ? NodeIn(FColumns->IncomingTotals()) : nullptr;
}

TsxCustomNode* TsxMoneyControlCategoryValues::YearTotals() const
{
  return FColumns ? NodeIn(FColumns->YearTotals()) : nullptr;
}

TsxCustomNode* TsxMoneyControlCategoryValues::AllYearsTotals() const
{
  return FColumns ? NodeIn(FColumns->AllYearsTotals()) : nullptr;
}

TsxCustomNode* TsxMoneyControlCategoryValues::IncomingTotalsPlan() const
{
  return FColumns ? NodeIn(FColumns->IncomingTotalsPlan()) : nullptr;
}

TsxCustomNode* TsxMoneyControlCategoryValues::YearTotalsPlan() const
{
  return FColumns ? NodeIn(FColumns->YearTotalsPlan()) : nullptr;
}

TsxCustomNode* TsxMoneyControlCategoryValues::AllYearsTotalsPlan() const
{
  return FColumns ? NodeIn(FColumns->AllYearsTotalsPlan()) : nullptr;
}
