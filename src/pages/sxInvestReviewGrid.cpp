/*
 * Builds the investment review: a money-analytics grid with one row per holding, grouped under
 * owner or currency group rows. It shows bring-ins, interest and balance (plan and fact, in the
 * holding's own currency and in the main currency), the highest balance held and the interest
 * accrued over all time. These values are not stored but summed. LinkSourceRow registers a
 * holding's nodes at the review row's cells, LinkToGroup registers those cells at the group row,
 * and the highest balance is computed on read by replaying the operations behind the flows in
 * order. FOwnerList, FCurrencyList and FHoldingTitles follow the rows and are emptied whenever the
 * rows go.
 */
#include "pages/sxInvestReviewGrid.h"

#include "core/sxAppointments.h"
#include "core/sxConstAppointments.h"
#include "core/sxDateRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxIThreadSafe.h"
#include "core/sxMoneyInstruments.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxTreeNode.h"
#include "grid/sxTreeRow.h"
#include "money/sxConfigurableMoneyCategoryRow.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxPortfolioCategoryRow.h"
#include "pages/sxInvestReviewRules.h"
#include "platform/sxClock.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using DVO = TsxDecimalValueDisplayOption;
using GB = TsxPortfolioCategoriesGroupBy;
using IRC = TsxInvestReviewColumn;
using NCT = TsxNodeValueCalcType;
using NVT = TsxNodeValueType;
using VA = TsxValueAggregation;
using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;

// Colours of the column layouts; a layout colour of zero leaves the column's own colour untouched.
constexpr TColor LightYellow = 0xD9FFFF;
constexpr TColor Orange = 0x00CFFF;
constexpr TColor PlanFont = 0xFF0000;

// How each column looks; M marks the titles that end in the main currency's abbreviation.
struct TsxColumnLayout
{
  // Column indexes FColumns and Code is the appointment code. When MainCurrencyTitle is set,
  // Title's %1 takes the main currency's abbreviation.
  IRC Column;
  const char* Code;
  const char* Title;
  bool MainCurrencyTitle;
  NVT ValueType;
  TsxDecimalValueDisplayOptions Options;
  bool ReadOnly;
  TColor Color;
  // A plan column is visible only while plans are shown and uses the plan font.
  bool Plan;
  bool TopBalanceLook; // fixed indent 8, left border 2
  bool TotalIncomeLook; // right border 2
};

// clang-format off
const TsxColumnLayout Layouts[] = {
  {IRC::ircCurrency, "CURRENCY", "Валюта", false, NVT::ndvText, {}, true, Orange, false, false, false},
  {IRC::ircYield, "YIELD", "%", false, NVT::ndvNumeric, {DVO::ndoHideZero, DVO::ndoPercentSign}, true, LightYellow, false, false, false},
  {IRC::ircRate, "RATE", "Курс", false, NVT::ndvQuote, {DVO::ndoHideZero, DVO::ndoHideOne}, true, LightYellow, false, false, false},
  {IRC::ircPeriod, "PERIOD", "Срок", false, NVT::ndvText, {}, true, LightYellow, false, false, false},
  {IRC::ircBringInPlan, "BRING_IN:PLAN", "Пополнения#13план", false, NVT::ndvNumeric, {DVO::ndoHideZero}, false, 0, true, false, false},
  {IRC::ircBringInFact, "BRING_IN:FACT", "Пополнения#13факт", false, NVT::ndvNumeric, {DVO::ndoHideZero}, false, 0, false, false, false},
  {IRC::ircInterestPlan, "INTEREST:PLAN", "Доход#13план", false, NVT::ndvNumeric, {DVO::ndoHideZero, DVO::ndoShowPositiveSign}, false, 0, true, false, false},
  {IRC::ircInterestFact, "INTEREST:FACT", "Доход#13факт", false, NVT::ndvNumeric, {DVO::ndoHideZero, DVO::ndoShowPositiveSign}, false, 0, false, false, false},
  {IRC::ircBalancePlan, "BALANCE:PLAN", "Остаток#13план", false, NVT::ndvNumeric, {DVO::ndoHideZero}, false, LightYellow, true, false, false},
  {IRC::ircBalanceFact, "BALANCE:FACT", "Остаток#13факт", false, NVT::ndvNumeric, {DVO::ndoHideZero}, false, LightYellow, false, false, false},
  {IRC::ircTopBalance, "BALANCE:TOP", "Максимальный остаток", false, NVT::ndvNumeric, {DVO::ndoHideZero}, true, LightYellow, false, true, false},
  {IRC::ircTotalIncome, "INCOME:TOTAL", "Начислено за все время", false, NVT::ndvNumeric, {DVO::ndoHideZero}, true, LightYellow, false, false, true},
  {IRC::ircBringInPlanSum, "BRING_IN_SUM:PLAN", "Пополнения, %1#13план", true, NVT::ndvNumeric, {DVO::ndoHideZero}, false, 0, true, false, false},
  {IRC::ircBringInFactSum, "BRING_IN_SUM:FACT", "Пополнения, %1#13факт", true, NVT::ndvNumeric, {DVO::ndoHideZero}, false, 0, false, false, false},
  {IRC::ircInterestPlanSum, "INTEREST_SUM:PLAN", "Доход, %1#13план", true, NVT::ndvNumeric, {DVO::ndoHideZero, DVO::ndoShowPositiveSign}, false, 0, true, false, false},
  {IRC::ircInterestFactSum, "INTEREST_SUM:FACT", "Доход, %1#13факт", true, NVT::ndvNumeric, {DVO::ndoHideZero, DVO::ndoShowPositiveSign}, false, 0, false, false, false},
  {IRC::ircBalancePlanSum, "BALANCE_SUM:PLAN", "Остаток, %1#13план", true, NVT::ndvNumeric, {DVO::ndoHideZero}, false, LightYellow, true, false, false},
  {IRC::ircBalanceFactSum, "BALANCE_SUM:FACT", "Остаток, %1#13факт", true, NVT::ndvNumeric, {DVO::ndoHideZero}, false, LightYellow, false, false, false},
  {IRC::ircTopBalanceSum, "BALANCE:TOP_SUM", "Максимальный остаток, %1", true, NVT::ndvNumeric, {DVO::ndoHideZero}, true, LightYellow, false, true, false},
  {IRC::ircTotalIncomeSum, "INCOME:TOTAL_SUM", "Начислено за все время, %1", true, NVT::ndvNumeric, {DVO::ndoHideZero}, true, LightYellow, false, false, true},
};
// clang-format on

// The own-currency value columns and their main-currency twins.
constexpr std::pair<IRC, IRC> Twins[] = {
  {IRC::ircBringInPlan, IRC::ircBringInPlanSum},   {IRC::ircBringInFact, IRC::ircBringInFactSum},
  {IRC::ircInterestPlan, IRC::ircInterestPlanSum}, {IRC::ircInterestFact, IRC::ircInterestFactSum},
  {IRC::ircBalancePlan, IRC::ircBalancePlanSum},   {IRC::ircBalanceFact, IRC::ircBalanceFactSum},
  {IRC::ircTopBalance, IRC::ircTopBalanceSum},     {IRC::ircTotalIncome, IRC::ircTotalIncomeSum},
};
// The seven columns a group sums (the highest balance has a rule of its own).
constexpr std::pair<IRC, IRC> SummedTwins[] = {
  {IRC::ircBringInPlan, IRC::ircBringInPlanSum},   {IRC::ircBringInFact, IRC::ircBringInFactSum},
  {IRC::ircInterestPlan, IRC::ircInterestPlanSum}, {IRC::ircInterestFact, IRC::ircInterestFactSum},
  {IRC::ircBalancePlan, IRC::ircBalancePlanSum},   {IRC::ircBalanceFact, IRC::ircBalanceFactSum},
  {IRC::ircTotalIncome, IRC::ircTotalIncomeSum},
};
// The plan own-currency columns and, index by index, their main-currency twins. ShowPlanChanged
// and UpdateCurrencyColumns use both lists to decide which plan columns may show.
constexpr IRC PlanColumns[] = {IRC::ircBringInPlan, IRC::ircInterestPlan, IRC::ircBalancePlan};
constexpr IRC PlanColumnsSum[] = {IRC::ircBringInPlanSum, IRC::ircInterestPlanSum, IRC::ircBalancePlanSum};
// The headers that cover the plan/fact caption line while plans show.
constexpr IRC TallHeaders[] = {IRC::ircCurrency,    IRC::ircYield,         IRC::ircPeriod,        IRC::ircTopBalance,
                               IRC::ircTotalIncome, IRC::ircTopBalanceSum, IRC::ircTotalIncomeSum};

// A group row: its cells that sum registered nodes (the owner's own-currency totals, made of
// the main-currency values of its holdings, and the highest balances) take no group
// summands; every other cell sums its children.
class TsxInvestReviewGroupRow : public TsxMoneyAnalyticsCategoryRow
{
public:
  const char* className() const override { return "TsxInvestReviewGroupRow"; }
  // A null summary, or a summary of any calc type other than ndcCustomSummary, takes group
  // summands.
  bool TakesGroupSummandsAt(const TsxCustomNode* ASummary) const override
  {
    return !ASummary || ASummary->CalcType() != NCT::ndcCustomSummary;
  }
};

// Registers the summand with the given aggregation. A missing node on either side makes it do
// nothing, so unbound columns and rows without a cell are skipped.
void AddInto(TsxCustomNode* ASummand, TsxCustomNode* ASummary, VA AKind = VA::vaAdd)
{
  if (ASummand && ASummary)
    ASummand->RegisterAtSummaryNode(ASummary, AKind, false);
}

// Reverses AddInto with the same tolerance of null nodes; used when a holding leaves a group.
void TakeOut(TsxCustomNode* ASummand, TsxCustomNode* ASummary)
{
  if (ASummand && ASummary)
    ASummand->UnRegisterFromSummaryNode(ASummary, false);
}


} // namespace

// --- construction ------------------------------------------------------------------------------

TsxInvestReviewGrid::TsxInvestReviewGrid(QWidget* AParent) : TsxMoneyAnalyticsGrid(AParent) {}

TsxInvestReviewGrid::~TsxInvestReviewGrid() = default;

// Empties the column table before any column exists, starts in own-currency mode and the owner
// grouping, and makes the sorter that orders the flow nodes for the highest balance.
void TsxInvestReviewGrid::init()
{
  TsxMoneyAnalyticsGrid::init();
  std::fill(std::begin(FColumns), std::end(FColumns), nullptr);
  FCurrencies = nullptr;
  FMainCurrencyDataMode = false;
  FMoneyNodesSorter = std::make_unique<TsxMoneyOperationsNodeSorter>();
  FGroupBy = GB::pcgbOwner;
  // Holdings the user hid stay here: the review shows them for configuration.
  SetShowHiddenByUserRows(true);
}

// The lists hold raw row pointers, so they are emptied before the base teardown; the sorter is
// dropped after it.
void TsxInvestReviewGrid::teardown()
{
  std::fill(std::begin(FColumns), std::end(FColumns), nullptr);
  FOwnerList.clear();
  FCurrencyList.clear();
  FHoldingTitles.clear();
  TsxMoneyAnalyticsGrid::teardown();
  FMoneyNodesSorter.reset();
}

// --- columns -----------------------------------------------------------------------------------

void TsxInvestReviewGrid::CreateColumns()
{
  TsxMoneyAnalyticsGrid::CreateColumns();
  // The column count was cut back: the columns are made again by the column setup.
  std::fill(std::begin(FColumns), std::end(FColumns), nullptr);
}

// The review's columns are added only while the currency column does not exist yet, so only once.
// The layout pass after that runs on every call, reapplying value types, colours, fonts, borders
// and plan visibility.
void TsxInvestReviewGrid::SetupAverageColumns()
{
  TsxMoneyAnalyticsGrid::SetupAverageColumns();
  if (!Currency()) {
    // Without an assigned currency list, the global one supplies the main currency's abbreviation
    // for the %1 titles.
    const TsxCurrencyList* list = FCurrencies ? FCurrencies : &sxConstants::GlobalCurrencyList();
    const QString main = list->MainCurrencyAbbr();
    for (const TsxColumnLayout& layout : Layouts) {
      QString title = QString::fromUtf8(layout.Title);
      if (layout.MainCurrencyTitle)
        title = title.arg(main);
      const TsxAppointment appointment{layout.Code, title};
      // FColumns is indexed by the enum value, so the order of Layouts need not follow the enum. A
      // column that is not a TsxVisualCol stays null and is skipped below.
      FColumns[static_cast<int>(layout.Column)] = dynamic_cast<TsxVisualCol*>(GetCol(AddNewCol(&appointment)));
    }
  }
  const bool showPlan = ShowPlan();
  for (const TsxColumnLayout& layout : Layouts) {
    TsxVisualCol* col = Column(layout.Column);
    if (!col)
      continue;
    col->SetNodesValueType(layout.ValueType);
    if (layout.ValueType == NVT::ndvText)
      col->SetNodesCalcType(NCT::ndcNoSubValues);
    col->SetNodesValueDisplayOptions(layout.Options);
    if (layout.ReadOnly)
      col->SetReadonly(true);
    if (layout.Color != 0)
      col->SetColor(layout.Color);
    // A plan column starts visible only with ShowPlan, and its header node gets a column span of
    // 1.
    if (layout.Plan) {
      col->SetVisible(showPlan);
      col->SetFontColor(PlanFont);
      if (TsxCustomNode* header = col->GetNode(0))
        header->SetColSpan(1);
    }
    if (layout.TopBalanceLook) {
      col->SetFixedIndentX(8);
      col->BorderWidths().Left = 2;
    }
    if (layout.TotalIncomeLook)
      col->BorderWidths().Right = 2;
  }
  // The rate column feeds the main-currency accrued interest but is never shown.
  if (TsxVisualCol* rate = Rate())
    rate->SetVisible(false);
  HideBaseColumns();
  TsxMoneyControlGridColumns* columns = Columns();
  if (TsxVisualCol* col = columns->IncomingTotalsPlan())
    col->SetTitle(QStringLiteral("На начало#13план"));
  if (TsxVisualCol* col = columns->IncomingTotals())
    col->SetTitle(QStringLiteral("На начало#13факт"));
  // The title column and the currency column are text cells with calc type ndcNoSubValues.
  for (TsxCustomCol* col : {GetCol(0), static_cast<TsxCustomCol*>(Currency())})
    if (col) {
      col->SetNodesValueType(NVT::ndvText);
      col->SetNodesCalcType(NCT::ndcNoSubValues);
    }
}

// Hides every inherited period column (plan and fact, periods 1 to PeriodCount) together with the
// averages, deltas and totals, so only the review's own columns remain.
void TsxInvestReviewGrid::HideBaseColumns()
{
  TsxMoneyControlGridColumns* columns = Columns();
  if (!columns)
    return;
  for (int i = 1; i <= columns->PeriodCount(); ++i)
    for (const bool plan : {true, false})
      if (TsxCustomCol* col = GetCol(columns->PeriodCol(i, plan)))
        col->SetVisible(false);
  for (TsxVisualCol* col : {AvgColPlan(), AvgColFact(), DeltaColPlan(), DeltaColFact(), columns->YearTotals(),
                            columns->YearTotalsPlan(), columns->IncomingTotals(), columns->IncomingTotalsPlan(),
                            columns->AllYearsTotals(), columns->AllYearsTotalsPlan()})
    if (col)
      col->SetVisible(false);
}

// False when the node or the column is missing, or when the node belongs to another column.
bool TsxInvestReviewGrid::InColumn(const TsxCustomNode* ANode, TsxInvestReviewColumn AColumn) const
{
  const TsxVisualCol* col = Column(AColumn);
  return ANode && col && ANode->Col() == col;
}

// Sets default widths per column; columns that were never added are skipped. Each column is then
// widened to its header, and each pair of twins is made equally wide.
void TsxInvestReviewGrid::SetDefaultConfig()
{
  TsxMoneyAnalyticsGrid::SetDefaultConfig();
  HideBaseColumns();
  if (TsxCustomCol* titles = GetCol(0))
    titles->SetWidth(250);
  const std::pair<IRC, int> widths[] = {
    {IRC::ircCurrency, 40},        {IRC::ircYield, 40},           {IRC::ircPeriod, 110},
    {IRC::ircBringInPlan, 90},     {IRC::ircBringInFact, 90},     {IRC::ircInterestPlan, 90},
    {IRC::ircInterestFact, 90},    {IRC::ircBalancePlan, 120},    {IRC::ircBalanceFact, 120},
    {IRC::ircTopBalance, 120},     {IRC::ircTotalIncome, 120},    {IRC::ircBringInPlanSum, 90},
    {IRC::ircBringInFactSum, 90},  {IRC::ircInterestPlanSum, 90}, {IRC::ircInterestFactSum, 90},
    {IRC::ircBalancePlanSum, 120}, {IRC::ircBalanceFactSum, 120}, {IRC::ircTopBalanceSum, 120},
    {IRC::ircTotalIncomeSum, 120},
  };
  for (const auto& [column, width] : widths)
    if (TsxVisualCol* col = Column(column))
      col->SetWidth(width);
  WidenColumnsToTheirTitles();
}

// Each own/main pair ends at the wider of its two widths, so switching the currency mode keeps the
// layout. Example: own 90 and main 110 both become 110.
void TsxInvestReviewGrid::WidenColumnsToTheirTitles()
{
  for (const TsxColumnLayout& layout : Layouts)
    WidenToShowHeaders(Column(layout.Column));
  for (const auto& [own, main] : Twins)
    if (TsxVisualCol* ownCol = Column(own); ownCol && Column(main)) {
      const int width = std::max(ownCol->Width(), Column(main)->Width());
      ownCol->SetWidth(width);
      Column(main)->SetWidth(width);
    }
}

void TsxInvestReviewGrid::SetDefaultStruct()
{
  // The rows go with the structure.
  FOwnerList.clear();
  FCurrencyList.clear();
  FHoldingTitles.clear();
  // The base rebuilds the rows with the structure; the currency columns then follow the current
  // mode again.
  TsxMoneyAnalyticsGrid::SetDefaultStruct();
  UpdateCurrencyColumns();
}

// Runs after the base's default configuration, which shows the period columns again.
void TsxInvestReviewGrid::AfterSetDefaultStruct()
{
  TsxMoneyAnalyticsGrid::AfterSetDefaultStruct();
  // The column set's default configuration shows the periods again.
  HideBaseColumns();
}

// Clearing drops every row, so the three lists are emptied first.
void TsxInvestReviewGrid::BeforeClearGrid()
{
  TsxMoneyAnalyticsGrid::BeforeClearGrid();
  FOwnerList.clear();
  FCurrencyList.clear();
  FHoldingTitles.clear();
}

// The row leaves the lists while it still exists, before the base removes it.
void TsxInvestReviewGrid::RowRemoving(int AIndex)
{
  if (const TsxCustomRow* row = GetRow(AIndex)) {
    for (std::vector<TsxMoneyCategoryRow*>* list : {&FOwnerList, &FCurrencyList})
      list->erase(std::remove(list->begin(), list->end(), row), list->end());
    FHoldingTitles.erase(row);
  }
  TsxMoneyAnalyticsGrid::RowRemoving(AIndex);
}

// Runs only once the review's columns exist. Plan columns show only with ShowPlan, and only those
// of the current currency mode. The tall headers get a row span of 1 with plans and 0 without.
void TsxInvestReviewGrid::ShowPlanChanged()
{
  TsxMoneyAnalyticsGrid::ShowPlanChanged();
  if (!Currency())
    return;
  const bool showPlan = ShowPlan();
  TsxUpdateGuard update(*this);
  for (const IRC column : PlanColumns)
    if (TsxVisualCol* col = Column(column))
      col->SetVisible(showPlan && !FMainCurrencyDataMode);
  for (const IRC column : PlanColumnsSum)
    if (TsxVisualCol* col = Column(column))
      col->SetVisible(showPlan && FMainCurrencyDataMode);
  for (const IRC column : TallHeaders)
    if (TsxCustomNode* header = Column(column) ? Column(column)->GetNode(0) : nullptr)
      header->SetRowSpan(showPlan ? 1 : 0);
}

// Nothing to do when the mode does not change.
void TsxInvestReviewGrid::SetMainCurrencyDataMode(bool AValue)
{
  if (AValue == FMainCurrencyDataMode)
    return;
  FMainCurrencyDataMode = AValue;
  UpdateCurrencyColumns();
}

// Skips a cleared grid and a grid that has no review columns yet.
void TsxInvestReviewGrid::UpdateCurrencyColumns()
{
  if (IsCleared() || !Currency())
    return;
  TsxUpdateGuard update(*this);
  // BringInFact's visibility tells which side is on screen. The side on screen hands its width to
  // the hidden twin, so switching keeps the widths.
  const bool ownOnScreen = BringInFact()->Visible();
  for (const auto& [own, main] : Twins) {
    TsxVisualCol* ownCol = Column(own);
    TsxVisualCol* mainCol = Column(main);
    if (ownOnScreen)
      mainCol->SetWidth(ownCol->Width());
    else
      ownCol->SetWidth(mainCol->Width());
  }
  WidenColumnsToTheirTitles();
  const bool mode = FMainCurrencyDataMode;
  const bool showPlan = ShowPlan();
  for (const auto& [own, main] : Twins) {
    // A plan twin shows only with ShowPlan. Example: main mode with plans hidden shows
    // BringInFactSum, but neither BringInPlan nor BringInPlanSum.
    const bool plan = std::find(std::begin(PlanColumns), std::end(PlanColumns), own) != std::end(PlanColumns);
    Column(main)->SetVisible(plan ? mode && showPlan : mode);
    Column(own)->SetVisible(plan ? !mode && showPlan : !mode);
  }
  // Holdings of different currencies under one owner show their currency beside each value;
  // a view in one currency needs no sign.
  const bool sign = !mode && FGroupBy != GB::pcgbCurrency;
  // Only leaf rows (holdings) get the currency sign option; headers and groups are skipped.
  for (int r = RowCount() - 1; r >= 0; --r) {
    TsxCustomRow* row = GetRow(r);
    if (!row || row->IsHeader() || row->HasChildRows())
      continue;
    for (const auto& [own, main] : Twins) {
      TsxCustomNode* node = sxNodeIn(row, Column(own));
      if (!node)
        continue;
      TsxDecimalValueDisplayOptions options = node->ValueDisplayOptions();
      if (sign)
        options.Include(DVO::ndoDisplayValueCurrency);
      else
        options.Exclude(DVO::ndoDisplayValueCurrency);
      node->SetValueDisplayOptions(options);
    }
  }
}

// --- linking the holdings ----------------------------------------------------------------------

void TsxInvestReviewGrid::LinkSourceRow(TsxConfigurableMoneyCategoryRow* ASource, TsxMoneyCategoryRow* ARow)
{
  // While loading, destroying, clearing, or before the review's columns exist, only the base
  // linking runs.
  if (!ASource || !ARow || IsLoadingOrDestroying() || IsCleared() || !Currency()) {
    TsxMoneyAnalyticsGrid::LinkSourceRow(ASource, ARow);
    return;
  }
  auto node = [ARow](TsxVisualCol* ACol) { return sxNodeIn(ARow, ACol); };
  // Only a portfolio holding brings values. Other source rows get just the menu button, the
  // display hooks and the base linking.
  if (auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(ASource)) {
    ARow->SetCurrencyIDWithCode(holding->CurrencyID(), holding->CurrencyCode());
    if (TsxCustomNode* currency = node(Currency()))
      currency->SetText(holding->CurrencyAbbr());
    // How long the holding has held money, as of the day it is read.
    if (TsxCustomNode* period = node(Period()))
      period->SetOnGetText([this](TsxCustomNode* ANode, QString& AText) { AText = TermText(ANode); });
    FHoldingTitles[ARow] = holding->Title();
    // Each pair registers the holding's node as a summand of the review cell in that column.
    // TotalIncome takes three interest nodes: the shown years', the incoming and the following.
    const std::pair<TsxVisualCol*, TsxCustomNode*> links[] = {
      {Yield(), holding->Yield()},
      {Rate(), holding->Rate()},
      {BringInPlan(), holding->BringInAmountPlan()},
      {BringInFact(), holding->BringInAmount()},
      {BringInPlanSum(), holding->BringInPlan()},
      {BringInFactSum(), holding->BringIn()},
      {InterestPlan(), holding->InterestPlan()},
      {InterestFact(), holding->Interest()},
      {InterestPlanSum(), holding->InterestSumPlan()},
      {InterestFactSum(), holding->InterestSum()},
      {BalancePlan(), holding->CurrentAmountPlan()},
      {BalanceFact(), holding->CurrentAmount()},
      {BalancePlanSum(), holding->CurrentSumPlan()},
      {BalanceFactSum(), holding->CurrentSum()},
      {TotalIncome(), holding->Interest()},
      {TotalIncome(), holding->IncomingInterest()},
      {TotalIncome(), holding->FollowingInterest()},
    };
    for (const auto& [col, source] : links)
      AddInto(source, node(col));
    // Both highest-balance cells add bring-ins and capitalisations and subtract bring-outs. Their
    // shown value comes from CalcTopBalance, which reads the operations behind these summands.
    for (TsxVisualCol* top : {TopBalance(), TopBalanceSum()}) {
      for (TsxCustomNode* source : {holding->IncomingBringIn(), holding->BringInAmount(), holding->FollowingBringIn(),
                                    holding->CapitalizedAmount(), holding->IncomingCapitalized(),
                                    holding->FollowingCapitalized()})
        AddInto(source, node(top));
      for (TsxCustomNode* source : {holding->IncomingBringOut(), holding->BringOutAmount(), holding->FollowingBringOut()})
        AddInto(source, node(top), VA::vaSubstract);
    }
  }
  if (TsxCustomNode* title = ARow->GetNode(0)) {
    title->SetButtons(title->Buttons() + TsxVisualNodeButtons{VB::nbnMenu});
    title->SetButtonStates(VB::nbnMenu, VBS::nbsOn);
  }
  // Each own-currency value cell uses its own display options and text hook, and shows the value's
  // currency unless the view is in the main currency.
  for (const auto& [own, main] : Twins) {
    TsxCustomNode* cell = node(Column(own));
    if (!cell)
      continue;
    cell->SetParentValueDisplayOptions(false);
    cell->SetOnGetText([this](TsxCustomNode* ANode, QString& AText) { GetCurrencyValueDisplayText(ANode, AText); });
    if (!FMainCurrencyDataMode)
      cell->SetValueDisplayOptions(cell->ValueDisplayOptions() + TsxDecimalValueDisplayOptions{DVO::ndoDisplayValueCurrency});
  }
  // The highest balance is read through the hook from the operations, not from the registered sum.
  node(TopBalance())->SetOnGetValue([this](TsxCustomNode* ANode, double& AValue) { CalcTopBalance(ANode, AValue); });
  node(TopBalanceSum())->SetOnGetValue([this](TsxCustomNode* ANode, double& AValue) { CalcTopBalance(ANode, AValue); });
  // The accrued interest in the main currency: the accrued interest times the holding's rate.
  AddInto(node(TotalIncome()), node(TotalIncomeSum()));
  // Example: 100 of accrued interest at a rate of 90 gives 9000 in the main-currency cell.
  AddInto(node(Rate()), node(TotalIncomeSum()), VA::vaMultiplier);
  if (auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ARow))
    InitCategoryConfigurator(configurable);
  TsxMoneyAnalyticsGrid::LinkSourceRow(ASource, ARow);
}

// The holding is taken out of the old group only when its parent really changed, then added to the
// new one, so a move shifts the summands instead of counting them twice.
void TsxInvestReviewGrid::RowParentChanged(TsxCustomRow* AOldParentRow, TsxCustomRow* AParentRow,
                                           TsxCustomRow* AChildRow)
{
  TsxMoneyAnalyticsGrid::RowParentChanged(AOldParentRow, AParentRow, AChildRow);
  if (!Currency() || !AChildRow)
    return;
  // The old group keeps no part of a holding that left it.
  if (AOldParentRow && AOldParentRow != AParentRow)
    LinkToGroup(AChildRow, AOldParentRow, true);
  if (AParentRow)
    LinkToGroup(AChildRow, AParentRow, false);
}

// In an owner group, the group's own-currency cells sum the holdings' main-currency cells. In a
// currency group, the own and main cells register in the plain way, and only when linking.
void TsxInvestReviewGrid::LinkToGroup(TsxCustomRow* AChild, TsxCustomRow* AParent, bool AUnlink)
{
  // Only the review's own group rows sum what a holding registers here.
  if (!dynamic_cast<TsxInvestReviewGroupRow*>(AParent))
    return;
  auto link = [AUnlink](TsxCustomNode* ASummand, TsxCustomNode* ASummary) {
    if (AUnlink)
      TakeOut(ASummand, ASummary);
    else
      AddInto(ASummand, ASummary);
  };
  // The group is looked up in FCurrencyList to tell currency groups from owner groups.
  const auto* group = dynamic_cast<const TsxMoneyCategoryRow*>(AParent);
  const bool currencyGroup = std::find(FCurrencyList.begin(), FCurrencyList.end(), group) != FCurrencyList.end();
  for (const auto& [own, main] : SummedTwins) {
    TsxCustomNode* ownCell = sxNodeIn(AChild, Column(own));
    TsxCustomNode* mainCell = sxNodeIn(AChild, Column(main));
    // Holdings of one owner may hold different currencies: the owner's own-currency totals
    // are their main-currency values.
    if (!currencyGroup)
      link(mainCell, sxNodeIn(AParent, Column(own)));
    else if (!AUnlink && ownCell)
      ownCell->RegisterAtSummaryNode(false);
    if (!AUnlink && mainCell)
      mainCell->RegisterAtSummaryNode(false);
  }
  // The highest balances are linked at the group under both groupings. The group computes its
  // value from their summands through CalcGroupTopBalance.
  link(sxNodeIn(AChild, TopBalance()), sxNodeIn(AParent, TopBalance()));
  link(sxNodeIn(AChild, TopBalanceSum()), sxNodeIn(AParent, TopBalanceSum()));
}

// --- group rows --------------------------------------------------------------------------------

std::vector<TsxMoneyCategoryRow*>* TsxInvestReviewGrid::GroupList(TsxPortfolioCategoriesGroupBy AKind)
{
  // Only the owner and currency groupings keep group rows; any other kind has no list and makes no
  // groups.
  switch (AKind) {
  case GB::pcgbOwner:
    return &FOwnerList;
  case GB::pcgbCurrency:
    return &FCurrencyList;
  default:
    return nullptr;
  }
}

// A static empty list stands in for the other kinds, so the returned reference stays valid.
const std::vector<TsxMoneyCategoryRow*>& TsxInvestReviewGrid::GroupRows() const
{
  static const std::vector<TsxMoneyCategoryRow*> none;
  switch (FGroupBy) {
  case GB::pcgbOwner:
    return FOwnerList;
  case GB::pcgbCurrency:
    return FCurrencyList;
  default:
    return none;
  }
}

// Gives the title kept at linking time, before ApplyHoldingTitle may shorten it; a row that was
// never linked answers with its current title.
QString TsxInvestReviewGrid::HoldingTitle(const TsxMoneyCategoryRow* AHolding) const
{
  const auto found = FHoldingTitles.find(AHolding);
  return found != FHoldingTitles.end() ? found->second : const_cast<TsxMoneyCategoryRow*>(AHolding)->Title();
}

// Finds, or makes, the holding's group for every kind up to pcgbLiquidity, so the other grouping's
// groups already exist when the user switches. Only the current grouping's group becomes the
// parent; without one, the holding goes under ATopMostParent.
TsxMoneyCategoryRow* TsxInvestReviewGrid::GetParentRowForSubcategory(TsxMoneyCategoryRow* ASubcategory,
                                                                    TsxMoneyCategoryRow* ATopMostParent)
{
  if (!ASubcategory)
    return ATopMostParent;
  TsxUpdateGuard update(*this);
  TsxItemsLockGuard lock(*this);
  TsxMoneyCategoryRow* result = nullptr;
  for (int kind = 0; kind <= static_cast<int>(GB::pcgbLiquidity); ++kind) {
    TsxMoneyCategoryRow* group = GroupRowFor(static_cast<GB>(kind), ASubcategory, ATopMostParent);
    if (static_cast<GB>(kind) == FGroupBy)
      result = group;
  }
  return result ? result : ATopMostParent;
}

TsxMoneyCategoryRow* TsxInvestReviewGrid::GroupRowFor(TsxPortfolioCategoriesGroupBy AKind,
                                                      TsxMoneyCategoryRow* AHolding,
                                                      TsxMoneyCategoryRow* ATopMostParent)
{
  std::vector<TsxMoneyCategoryRow*>* list = GroupList(AKind);
  if (!list || !AHolding)
    return nullptr;
  // Owner groups match by title, ignoring case; currency groups match by currency ID.
  const QString title = sxInvestReview::GroupTitle(AKind, HoldingTitle(AHolding), AHolding->CurrencyAbbr());
  for (TsxMoneyCategoryRow* row : *list) {
    const bool same = AKind == GB::pcgbOwner ? row->Title().compare(title, Qt::CaseInsensitive) == 0
                                             : row->CurrencyID() == AHolding->CurrencyID();
    if (!same)
      continue;
    // A matched group of the shown grouping is made visible again, since GroupChildRemoved may
    // have hidden it.
    if (AKind == FGroupBy && !row->Visible())
      row->SetVisible(true);
    return row;
  }
  return CreateGroupRow(AKind, title, AHolding, ATopMostParent);
}

TsxMoneyCategoryRow* TsxInvestReviewGrid::CreateGroupRow(TsxPortfolioCategoriesGroupBy AKind, const QString& ATitle,
                                                         TsxMoneyCategoryRow* AHolding,
                                                         TsxMoneyCategoryRow* ATopMostParent)
{
  // The group titled as the other group gets the unknown mark and sorts last (INT_MAX).
  const bool other = ATitle == sxInvestReview::OtherGroupTitle();
  // An owner code takes the last part of the holding's appointment, a currency code takes the
  // currency code.
  QByteArray code;
  if (other)
    code = sxAppointments::appMark_Unknown.Name;
  else if (AKind == GB::pcgbOwner)
    code = "OWNER:" + TsxAppointmentsList::LastPart(AHolding->Appointment());
  else
    code = "CURRENCY:" + AHolding->CurrencyCode();
  const TsxAppointment appointment = TsxAppointmentsList::Appointment(code, ATitle);
  auto* row = dynamic_cast<TsxMoneyCategoryRow*>(
    GetRow(AddNewCustomRow(&sxNewRow<TsxInvestReviewGroupRow>, &appointment, ATopMostParent)));
  if (!row)
    return nullptr;
  row->SetReadonly(true);
  if (auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(row)) {
    TsxCategoryRowConfig* config = configurable->UserConfig();
    config->SetHidden(false);
    config->SetTitle(row->Title());
    config->SetDescr(QString());
    config->SetSortIndex(0);
  }
  if (TsxCustomNode* title = row->GetNode(0)) {
    title->SetButtons(title->Buttons() + TsxVisualNodeButtons{VB::nbnExpand});
    title->SetButtonStates(VB::nbnExpand, VBS::nbsOn);
  }
  const TsxCurrencyList* currencies = FCurrencies ? FCurrencies : &sxConstants::GlobalCurrencyList();
  const TsxCurrency* main = currencies->MainCurrency();
  if (AKind == GB::pcgbCurrency) {
    row->SetCurrencyIDWithCode(AHolding->CurrencyID(), AHolding->CurrencyCode());
    // A currency group takes its holding's currency: the main currency's group sorts first (index
    // 1), the others after (2), and its cells sum as a group. An owner group counts in the main
    // currency.
    row->SetInternalIndex(main && main->ID() == AHolding->CurrencyID() ? 1 : 2);
    row->SetNodesCalcType(NCT::ndcGroupSummary);
  } else if (main)
    row->SetCurrencyIDWithCode(main->ID(), main->Code());
  if (other)
    row->SetInternalIndex(INT_MAX);
  row->SetColor(AHolding->Color());
  if (TsxCustomNode* yield = sxNodeIn(row, Yield())) {
    yield->SetValueType(NVT::ndvText);
    yield->SetParentValueDisplayOptions(false);
    yield->SetValueDisplayOptions(TsxDecimalValueDisplayOptions{DVO::ndoHideZero});
    yield->SetCalcType(NCT::ndcNoSubValues);
  }
  if (TsxCustomNode* period = sxNodeIn(row, Period())) {
    period->SetValueType(NVT::ndvText);
    period->SetCalcType(NCT::ndcNoSubValues);
  }
  // An owner's own-currency totals are made of main-currency values (see LinkToGroup): its
  // holdings' own-currency values must not join them.
  if (AKind == GB::pcgbOwner)
    for (const auto& [own, main] : SummedTwins)
      if (TsxCustomNode* cell = sxNodeIn(row, Column(own)))
        cell->SetCalcType(NCT::ndcCustomSummary);
  // A group's highest balances are computed on read from its holdings' operations.
  for (TsxVisualCol* top : {TopBalance(), TopBalanceSum()})
    if (TsxCustomNode* cell = sxNodeIn(row, top)) {
      cell->SetCalcType(NCT::ndcCustomSummary);
      cell->SetOnGetValue([this](TsxCustomNode* ANode, double& AValue) { CalcGroupTopBalance(ANode, AValue); });
    }
  GroupList(AKind)->push_back(row);
  // A new group is visible only when it belongs to the current grouping.
  row->SetVisible(AKind == FGroupBy);
  if (auto* tree = dynamic_cast<TsxTreeRow*>(row))
    tree->SetOnChildRowRemoved([this, row](TsxTreeRow* AChild) { GroupChildRemoved(row, AChild); });
  return row;
}

// Hides a visible group when its last child goes. The removed child is skipped in the count, since
// it is still listed.
void TsxInvestReviewGrid::GroupChildRemoved(TsxMoneyCategoryRow* AGroupRow, TsxTreeRow* AChild)
{
  if (IsCleared() || IsLoadingOrDestroying() || !AGroupRow || !AGroupRow->Visible())
    return;
  // A row being deleted is still among the children while it is announced.
  auto* group = dynamic_cast<TsxTreeRow*>(AGroupRow);
  bool hasChild = false;
  for (int i = 0; group && i < group->ChildRowsCount() && !hasChild; ++i)
    hasChild = group->ChildRow(i) && group->ChildRow(i) != AChild;
  AGroupRow->SetVisible(hasChild);
}

void TsxInvestReviewGrid::SetGroupBy(TsxPortfolioCategoriesGroupBy AValue)
{
  if (AValue == FGroupBy)
    return;
  const GB former = FGroupBy;
  FGroupBy = AValue;
  Regroup(former);
}

// Moves every holding out of the former grouping's groups into the current grouping's group (or
// under the groups' parent when there is none), hides the former groups and fixes the holding
// titles. The currency columns and the row order are updated after the guards end.
void TsxInvestReviewGrid::Regroup(TsxPortfolioCategoriesGroupBy AFormer)
{
  {
    TsxUpdateGuard update(*this);
    TsxItemsLockGuard lock(*this);
    if (std::vector<TsxMoneyCategoryRow*>* former = GroupList(AFormer)) {
      const std::vector<TsxMoneyCategoryRow*> groups = *former; // moving rows may make new groups
      for (TsxMoneyCategoryRow* group : groups) {
        group->SetVisible(false);
        auto* tree = dynamic_cast<TsxTreeRow*>(group);
        if (!tree)
          continue;
        auto* parent = dynamic_cast<TsxMoneyCategoryRow*>(tree->ParentRow());
        // Walks backwards so that moving a child out of the group does not skip the next one.
        for (int i = tree->ChildRowsCount() - 1; i >= 0; --i) {
          TsxTreeRow* child = tree->ChildRow(i);
          auto* holding = dynamic_cast<TsxMoneyCategoryRow*>(child);
          if (!holding)
            continue;
          TsxMoneyCategoryRow* target = GroupRowFor(FGroupBy, holding, parent);
          child->SetParentRow(target ? dynamic_cast<TsxTreeRow*>(target) : dynamic_cast<TsxTreeRow*>(parent));
          ApplyHoldingTitle(holding);
        }
      }
    }
    // A group whose holdings all went while another grouping was shown stays hidden.
    if (std::vector<TsxMoneyCategoryRow*>* current = GroupList(FGroupBy))
      for (TsxMoneyCategoryRow* group : *current)
        group->SetVisible(group->HasChildRows());
    // In the currency grouping every holding of a group shares the group's currency, so the
    // currency column is hidden.
    if (TsxVisualCol* currency = Currency())
      currency->SetVisible(FGroupBy != GB::pcgbCurrency);
  }
  // The currency signs depend on the new grouping, so the columns are updated after the rows have
  // moved.
  UpdateCurrencyColumns();
  SetRowOrderChanged();
}

// Returns the new row's index, or -1 when nothing was added.
int TsxInvestReviewGrid::AddHolding(TsxMoneyCategoryRow* AHolding, TsxMoneyCategoryRow* ATopMostParent)
{
  if (!AHolding || IsLoadingOrDestroying())
    return -1;
  int index = -1;
  {
    TsxUpdateGuard update(*this);
    index = AddCategoryDataRow(AHolding->Appointment(), GetParentRowForSubcategory(AHolding, ATopMostParent));
    auto* row = dynamic_cast<TsxMoneyCategoryRow*>(GetRow(index));
    if (!row)
      return -1;
    row->SetOperationsType(AHolding->OperationsType());
    ApplyHoldingTitle(row);
  }
  // The currency signs of its values follow the view.
  UpdateCurrencyColumns();
  SetRowOrderChanged();
  return index;
}

// Does nothing for a holding that was never linked.
void TsxInvestReviewGrid::ApplyHoldingTitle(TsxMoneyCategoryRow* AHolding)
{
  const auto found = FHoldingTitles.find(AHolding);
  if (found == FHoldingTitles.end())
    return;
  // Under its bank a holding reads without the bank's name; under a currency, in full.
  QString title = found->second;
  // " - " splits a bank from a holding. Example: "Bank - Deposit" under an owner group other than
  // the other group reads "Deposit" (at + 3 skips the separator); under a currency group or the
  // other group it keeps the full title.
  const int at = title.indexOf(QStringLiteral(" - "));
  auto* parent = dynamic_cast<TsxMoneyCategoryRow*>(AHolding->GetParentRow());
  if (at >= 0 && parent && std::find(FOwnerList.begin(), FOwnerList.end(), parent) != FOwnerList.end() &&
      parent->Title() != sxInvestReview::OtherGroupTitle())
    title = title.mid(at + 3).trimmed();
  AHolding->SetTitle(title);
}

// --- the highest balance -----------------------------------------------------------------------

void TsxInvestReviewGrid::CollectFlows(TsxTreeNode* AX, TsxValueAggregation AKind, TsxNodeList& AInflows,
                                       TsxNodeList& AOutflows)
{
  // AX is a flow cell registered at a highest balance; its own summands are operation amounts. An
  // added summand of an added AX is an inflow and a subtracted one an outflow; for a subtracted AX
  // the roles swap. Example: BringOutAmount registered with vaSubstract, with an amount added to
  // it, gives an outflow. vaNone and multipliers are ignored.
  if (!AX || !AX->HasNodesToSum() || (AKind != VA::vaAdd && AKind != VA::vaSubstract))
    return;
  const bool added = AKind == VA::vaAdd;
  AX->ForEachSummand([&](TsxTreeNode* AFlow, TsxValueAggregation AFlowKind) {
    if (AFlowKind == VA::vaAdd)
      (added ? AInflows : AOutflows).push_back(AFlow);
    else if (AFlowKind == VA::vaSubstract)
      (added ? AOutflows : AInflows).push_back(AFlow);
  });
}

// Keeps only nodes of operation rows, then orders them with the sorter; the stable sort keeps the
// order of nodes the sorter finds equal.
void TsxInvestReviewGrid::PrepareFlowNodes(TsxNodeList& AList) const
{
  AList.erase(std::remove_if(AList.begin(), AList.end(),
                             [](const TsxCustomNode* ANode) {
                               return !ANode || !dynamic_cast<const TsxMoneyOperationRow*>(ANode->Row());
                             }),
              AList.end());
  if (AList.size() >= 2 && FMoneyNodesSorter)
    std::stable_sort(AList.begin(), AList.end(), *FMoneyNodesSorter);
}

// Pairs each operation's date with its value. With AConvert and a currency list, a value in a
// currency other than the main one is multiplied by that currency's rate: 50 at a rate of 2 gives
// 100. The cast relies on PrepareFlowNodes having kept only operation rows.
std::vector<sxInvestReview::TsxFlow> TsxInvestReviewGrid::FlowsOf(const TsxNodeList& ANodes, bool AConvert) const
{
  const TsxCurrency* main = FCurrencies ? FCurrencies->MainCurrency() : nullptr;
  std::vector<sxInvestReview::TsxFlow> result;
  result.reserve(ANodes.size());
  for (TsxCustomNode* node : ANodes) {
    const auto* row = static_cast<const TsxMoneyOperationRow*>(node->Row());
    double value = node->Value();
    if (AConvert && FCurrencies && main && row->CurrencyID() != main->ID())
      if (const TsxCurrency* currency = FCurrencies->GetCurrency(row->CurrencyCode()))
        value *= currency->Rate();
    result.push_back({row->OperationDate(), value});
  }
  return result;
}

// A cleared grid gives 0.
double TsxInvestReviewGrid::Merge(const TsxNodeList& AInflows, const TsxNodeList& AOutflows, bool AConvert) const
{
  if (IsCleared())
    return 0;
  return sxInvestReview::TopBalance(FlowsOf(AInflows, AConvert), FlowsOf(AOutflows, AConvert));
}

// False when there is nothing to read or the grid is reloading, loading, being destroyed or
// cleared. In holding form, the node's summands are flow cells. In group form, each added holding
// cell's summands are read instead; a holding registered with any other aggregation is skipped.
bool TsxInvestReviewGrid::CollectOperations(TsxCustomNode* ANode, bool AGroupForm, TsxNodeList& AInflows,
                                            TsxNodeList& AOutflows)
{
  TsxTreeNode* node = ANode ? ANode->AsTreeNode() : nullptr;
  if (!node || IsReloaded() || IsLoadingOrDestroying() || IsCleared() || !node->HasNodesToSum())
    return false;
  if (!AGroupForm)
    node->ForEachSummand(
      [&](TsxTreeNode* AX, TsxValueAggregation AKind) { CollectFlows(AX, AKind, AInflows, AOutflows); });
  else
    node->ForEachSummand([&](TsxTreeNode* AHoldingCell, TsxValueAggregation AKind) {
      if (AKind == VA::vaAdd && AHoldingCell)
        AHoldingCell->ForEachSummand(
          [&](TsxTreeNode* AX, TsxValueAggregation AXKind) { CollectFlows(AX, AXKind, AInflows, AOutflows); });
    });
  PrepareFlowNodes(AInflows);
  PrepareFlowNodes(AOutflows);
  return true;
}

double TsxInvestReviewGrid::TopBalanceOf(TsxCustomNode* ANode, bool AGroupForm)
{
  TsxNodeList inflows;
  TsxNodeList outflows;
  if (!CollectOperations(ANode, AGroupForm, inflows, outflows))
    return 0;
  // The main-currency column converts every flow to the main currency.
  bool convert = InColumn(ANode, IRC::ircTopBalanceSum);
  if (AGroupForm) {
    // A group of one currency adds its holdings' own amounts; any other group converts.
    const TsxCustomRow* row = ANode->Row();
    // In group form, only the own-currency column of a visible currency group skips conversion;
    // owner groups and the main-currency column always convert.
    convert = !(!convert && FGroupBy == GB::pcgbCurrency && row && row->Visible());
  }
  const double result = Merge(inflows, outflows, convert);
  // A non-finite result shows as 0.
  return std::isfinite(result) ? result : 0;
}

QString TsxInvestReviewGrid::TermText(TsxCustomNode* ANode)
{
  // The operations are those the highest balance is made of, in the holding's own currency.
  TsxNodeList inflows;
  TsxNodeList outflows;
  // The term is worked out from the same operations as the holding's highest balance, without
  // conversion, and counted up to today; with no operations the text is empty.
  if (!ANode || !CollectOperations(sxNodeIn(ANode->Row(), TopBalance()), false, inflows, outflows))
    return QString();
  const std::optional<sxInvestReview::TsxTerm> term = sxInvestReview::HoldingTerm(
    FlowsOf(inflows, false), FlowsOf(outflows, false), TsxDateRoutines::DateTimeOf(sxClock::Today()));
  return term ? sxInvestReview::TermText(term->Start, term->End) : QString();
}

// An error zeroes the value and is raised again with the exception's class and this method's name
// in the message.
void TsxInvestReviewGrid::CalcTopBalance(TsxCustomNode* ANode, double& AValue)
{
  try {
    AValue = TopBalanceOf(ANode, false);
  } catch (const EsxException& E) {
    AValue = 0;
    TsxReRaiseBracket::ReRaise(E, QStringLiteral("%1 (CalcTopBalance): %2").arg(QString::fromLatin1(E.className()), E.Message()));
  }
}

// Group form of the highest balance, with the same error handling and message as CalcTopBalance.
void TsxInvestReviewGrid::CalcGroupTopBalance(TsxCustomNode* ANode, double& AValue)
{
  try {
    AValue = TopBalanceOf(ANode, true);
  } catch (const EsxException& E) {
    AValue = 0;
    TsxReRaiseBracket::ReRaise(E, QStringLiteral("%1 (CalcTopBalance): %2").arg(QString::fromLatin1(E.className()), E.Message()));
  }
}
