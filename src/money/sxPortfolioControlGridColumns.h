#pragma once
// The column set of the portfolio grid: 76 fixed columns (the category titles, then 75 value
// columns with their codes, titles, looks and value handlers) and behind them a plan and a fact
// column per period of the grid's period controller, holding each holding's position at the
// end of that period.
//
// Column families: a code without prefix counts operations inside the controller's range,
// Incoming_ those before it (the opening position), Following_ those after it; a code ending
// in Plan counts plans, the others facts. Codes ending in Amount (and AccumulatedInterest,
// AccumulatedFee, CapitalizedAmount) count units of the holding; BringIn, BringOut and the
// codes ending in Sum count money.
//
// Each fixed column is a named property of the set under its own code, bound as soon as a
// column takes the code. Writing CurrentAmount also sets the fact total and CurrentAmountPlan
// the plan total: the portfolio's totals are its current quantities.
//
// The computed columns take their value handlers from a provider that the portfolio installs
// (the calculations live with the portfolio); the set asks it by handler name each time it sets
// the columns up. Without a provider those columns sum their sources like any other.

#include "grid/sxGridTypes.h"
#include "grid/sxVisualGridColumns.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// The 75 value columns in column order (column 1 first), as X(Name, Title, Settings): the code
// and the property are Name; a null Title means the code itself ("#13" breaks a two-line
// header); Settings chain the column's look and role (TsxPortfolioColumnLayout).
// clang-format off
#define SX_PORTFOLIO_FIXED_COLUMNS(X) \
  X(CurrentValue, "Остаток", Hidden()) \
  X(Yield, "%", Width(30).Color(0xD9FFFF).Options(ShowSign | PercentSign | HideZero)) \
  X(Currency, "Валюта", Hidden().Text().ReadOnly().Color(0xD9FFFF).Width(40)) \
  X(Rate, "Текущий курс/цена", Quote().ReadOnly().Color(0xD9FFFF).Options(HideZero | HideOne).Width(60)) \
  X(BringInAmountPlan, "Пополнение / покупка#13кол-во", Hidden().HeaderSpan(1)) \
  X(BringInPlan, "Пополнение / покупка#13сумма", Hidden()) \
  X(BringInAmount, "Пополнение / покупка#13кол-во", HeaderSpan(1)) \
  X(BringIn, "Пополнение / покупка#13сумма", Plain()) \
  X(AccumulatedInterestPlan, "Начисленный доход#13кол-во", Hidden()) \
  X(AccumulatedInterestSumPlan, "Начисленный доход#13сумма", Hidden()) \
  X(AccumulatedInterest, "Начисленный доход#13кол-во", Plain()) \
  X(AccumulatedInterestSum, "Начисленный доход#13сумма", Hidden()) \
  X(BringOutAmountPlan, "Списание / продажа#13кол-во", Hidden().HeaderSpan(1)) \
  X(BringOutPlan, "Списание / продажа#13сумма", Hidden()) \
  X(BringOutAmount, "Списание / продажа#13кол-во", HeaderSpan(1)) \
  X(BringOut, "Списание / продажа#13сумма", Plain()) \
  X(AccumulatedFeePlan, "Оплаченные издержки#13кол-во", Hidden()) \
  X(AccumulatedFeeSumPlan, "Оплаченные издержки#13сумма", Hidden()) \
  X(AccumulatedFee, "Оплаченные издержки#13кол-во", Plain()) \
  X(AccumulatedFeeSum, "Оплаченные издержки#13сумма", Hidden()) \
  X(CurrentAmountPlan, "Текущий остаток#13кол-во", Hidden().HeaderSpan(1)) \
  X(CurrentSumPlan, "Текущий остаток#13сумма", Hidden()) \
  X(CurrentAmount, "Текущий остаток#13кол-во", ReadOnly().Color(0xD9FFFF).HighlightNegative().HeaderSpan(1)) \
  X(CurrentSum, "Текущий остаток#13сумма", ReadOnly().Color(0xD9FFFF).HighlightNegative().RightBorder(2) \
    .Handler(pvhCurrentSum)) \
  X(CurrentYield, "Доходность текущего остатка#13сумма", ReadOnly().Color(0xD9FFFF).Indent(8).LeftBorder(2) \
    .Width(100).HeaderSpan(2).Handler(pvhCurrentYield)) \
  X(CurrentPercentage, "Доходность текущего остатка#13%", Percent().Width(50).Handler(pvhCurrentPercentage)) \
  X(CurrentPercentageAnnual, "Доходность текущего остатка#13% годовых", Percent().Width(70) \
    .Handler(pvhCurrentPercentageAnnual)) \
  X(PotentialYield, "Оценка потенциала доходности#13сумма", ReadOnly().Color(0xD9FFFF).LeftBorder(2).Width(100) \
    .Invisible().HeaderSpan(2).Handler(pvhPotential)) \
  X(PotentialPercentage, "Оценка потенциала доходности#13%", Percent().Width(50).Invisible().Handler(pvhPotential)) \
  X(PotentialPercentageAnnual, "Оценка потенциала доходности#13% годовых", Percent().Width(70).Invisible() \
    .Handler(pvhPotential)) \
  X(StatedProfit, "Извлеченная прибыль#13сумма", ReadOnly().Color(0x9CFFFF).LeftBorder(2).Width(100).HeaderSpan(2) \
    .Handler(pvhStatedProfit)) \
  X(StatedPercentage, "Извлеченная прибыль#13%", Percent().Width(50).Handler(pvhStatedPercentage)) \
  X(StatedPercentageAnnual, "Извлеченная прибыль#13% годовых", Percent().Width(70).RightBorder(2) \
    .Handler(pvhStatedPercentageAnnual)) \
  X(ClosedBringIn, "Сумма закрытой позиции", Hidden().ReadOnly()) \
  X(ClosedBringInAmount, "Количество закрытой позиции", Hidden().ReadOnly()) \
  X(CapitalizedAmountPlan, "Капитализированный доход, кол-во", Hidden()) \
  X(CapitalizedAmount, "Капитализированный доход, кол-во", Hidden()) \
  X(StatedResultSum, "Зафиксированный результат, сумма", Hidden()) \
  X(ComputedStatedPercentageAnnual, nullptr, Hidden().ReadOnly()) \
  X(Incoming_BringIn, nullptr, Hidden()) \
  X(Incoming_BringInAmount, nullptr, Hidden()) \
  X(Incoming_Interest, nullptr, Hidden()) \
  X(Incoming_BringOut, nullptr, Hidden()) \
  X(Incoming_BringOutAmount, nullptr, Hidden()) \
  X(Incoming_Fee, nullptr, Hidden()) \
  X(Incoming_CapitalizedAmount, nullptr, Hidden()) \
  X(Incoming_StatedResultSum, nullptr, Hidden()) \
  X(Incoming_Rests, nullptr, Hidden()) \
  X(Incoming_RestsSum, nullptr, Hidden().Handler(pvhIncomingRestsSum)) \
  X(Incoming_BringInPlan, nullptr, Hidden()) \
  X(Incoming_BringInAmountPlan, nullptr, Hidden()) \
  X(Incoming_InterestPlan, nullptr, Hidden()) \
  X(Incoming_BringOutPlan, nullptr, Hidden()) \
  X(Incoming_BringOutAmountPlan, nullptr, Hidden()) \
  X(Incoming_FeePlan, nullptr, Hidden()) \
  X(Incoming_CapitalizedAmountPlan, nullptr, Hidden()) \
  X(Incoming_RestsPlan, nullptr, Hidden()) \
  X(Incoming_RestsSumPlan, nullptr, Hidden().Handler(pvhIncomingRestsPlanSum)) \
  X(Following_BringIn, nullptr, Hidden()) \
  X(Following_BringInAmount, nullptr, Hidden()) \
  X(Following_Interest, nullptr, Hidden()) \
  X(Following_BringOut, nullptr, Hidden()) \
  X(Following_BringOutAmount, nullptr, Hidden()) \
  X(Following_Fee, nullptr, Hidden()) \
  X(Following_CapitalizedAmount, nullptr, Hidden()) \
  X(Following_StatedResultSum, nullptr, Hidden()) \
  X(Following_Rests, nullptr, Hidden()) \
  X(Following_BringInPlan, nullptr, Hidden()) \
  X(Following_BringInAmountPlan, nullptr, Hidden()) \
  X(Following_InterestPlan, nullptr, Hidden()) \
  X(Following_BringOutPlan, nullptr, Hidden()) \
  X(Following_BringOutAmountPlan, nullptr, Hidden()) \
  X(Following_FeePlan, nullptr, Hidden()) \
  X(Following_CapitalizedAmountPlan, nullptr, Hidden()) \
  X(Following_RestsPlan, nullptr, Hidden())
// clang-format on

// The value handlers the portfolio's calculations provide, by name.
enum class TsxPortfolioValueHandler : std::uint8_t
{
  pvhNone,
  pvhCurrentSum,
  pvhCurrentYield,
  pvhCurrentPercentage,
  pvhCurrentPercentageAnnual,
  pvhStatedProfit,
  pvhStatedPercentage,
  pvhStatedPercentageAnnual,
  pvhPotential, // always 0: the set answers it itself
  pvhIncomingRestsSum,
  pvhIncomingRestsPlanSum,
  pvhPeriodicGroupRestsSum // the period-rest nodes of group rows
};

class TsxPortfolioControlGridColumns;

// The default widths of a row of columns from their header captions.
namespace sxHeaderWidths {

// One caption as a header row draws it: over its own column and the next Span shown ones,
// needing TextWidth pixels in all (its text and the column's insets).
struct TsxCaption
{
  int Column = 0;
  int Span = 0;
  int TextWidth = 0;
};

// Every column's table width, a shown column widened until each caption shows whole: first
// the captions of one column, then those spanning further columns, which count the others'
// widths as this rule gives them. Only the table and the texts decide, never the widths the
// columns have at the moment, so one program gives the same widths at every start.
std::vector<int> DefaultWidths(const std::vector<int>& ATableWidths, const std::vector<bool>& AShown,
                               const std::vector<TsxCaption>& ACaptions);

} // namespace sxHeaderWidths

// The handler of the name for the set, or an empty one (no handler).
using TsxPortfolioValueHandlerProvider =
  std::function<TsxOnGetNodeValueEvent(TsxPortfolioControlGridColumns* AColumns, TsxPortfolioValueHandler AName)>;
// A computed value of one row: the profit of one sale (ARowIndex: its operation row).
using TsxOnNodeValueComputed = std::function<void(int ARowIndex, double AValue)>;

// The look and role of one fixed column; the column table chains these setters.
struct TsxPortfolioColumnLayout
{
  enum TsxOption : unsigned
  {
    HideZero = 1u << 0,
    HideOne = 1u << 1,
    ShowSign = 1u << 2,
    PercentSign = 1u << 3
  };

  const char* Code = nullptr;
  QString Title;
  bool IsHidden = false;    // hidden as an internal column
  bool IsInvisible = false; // not shown until the user shows it
  bool IsReadOnly = false;
  bool IsHighlightNegative = false;
  TsxNodeValueType ValueType = TsxNodeValueType::ndvUnknown; // text or quote; numeric otherwise
  unsigned DisplayOptions = 0;
  std::uint32_t ColColor = 0; // $BBGGRR; 0: the grid's colour
  int ColWidth = 0;           // 0: the common width
  int BorderLeft = 0;
  int BorderRight = 0;
  int IndentX = 0;
  int TitleSpan = -1; // columns the header title spans besides its own; -1: not set
  TsxPortfolioValueHandler ValueHandler = TsxPortfolioValueHandler::pvhNone;

  TsxPortfolioColumnLayout Plain() const { return *this; }
  TsxPortfolioColumnLayout Hidden() const
  {
    return With([](auto& S) { S.IsHidden = true; });
  }
  TsxPortfolioColumnLayout Invisible() const
  {
    return With([](auto& S) { S.IsInvisible = true; });
  }
  TsxPortfolioColumnLayout ReadOnly() const
  {
    return With([](auto& S) { S.IsReadOnly = true; });
  }
  TsxPortfolioColumnLayout HighlightNegative() const
  {
    return With([](auto& S) { S.IsHighlightNegative = true; });
  }
  TsxPortfolioColumnLayout Text() const
  {
    return With([](auto& S) { S.ValueType = TsxNodeValueType::ndvText; });
  }
  TsxPortfolioColumnLayout Quote() const
  {
    return With([](auto& S) { S.ValueType = TsxNodeValueType::ndvQuote; });
  }
  // A percent column: read-only, coloured, with the percent sign.
  TsxPortfolioColumnLayout Percent() const { return ReadOnly().Color(0xD9FFFF).Options(PercentSign); }
  TsxPortfolioColumnLayout Options(unsigned A) const
  {
    return With([A](auto& S) { S.DisplayOptions |= A; });
  }
  TsxPortfolioColumnLayout Color(std::uint32_t A) const
  {
    return With([A](auto& S) { S.ColColor = A; });
  }
  TsxPortfolioColumnLayout Width(int A) const
  {
    return With([A](auto& S) { S.ColWidth = A; });
  }
  TsxPortfolioColumnLayout LeftBorder(int A) const
  {
    return With([A](auto& S) { S.BorderLeft = A; });
  }
  TsxPortfolioColumnLayout RightBorder(int A) const
  {
    return With([A](auto& S) { S.BorderRight = A; });
  }
  TsxPortfolioColumnLayout Indent(int A) const
  {
    return With([A](auto& S) { S.IndentX = A; });
  }
  TsxPortfolioColumnLayout HeaderSpan(int A) const
  {
    return With([A](auto& S) { S.TitleSpan = A; });
  }
  TsxPortfolioColumnLayout Handler(TsxPortfolioValueHandler A) const
  {
    return With([A](auto& S) { S.ValueHandler = A; });
  }
  TsxDecimalValueDisplayOptions NodeDisplayOptions() const;

private:
  template <typename F>
  TsxPortfolioColumnLayout With(F AChange) const
  {
    TsxPortfolioColumnLayout result = *this;
    AChange(result);
    return result;
  }
};

class IsxPortfolioControlGridColumns : public virtual IsxMoneyGridColumns
{
public:
#define SX_PORTFOLIO_COLUMN_GETTER(Name, T, S) virtual TsxVisualCol* Name() const = 0;
  SX_PORTFOLIO_FIXED_COLUMNS(SX_PORTFOLIO_COLUMN_GETTER)
#undef SX_PORTFOLIO_COLUMN_GETTER

  virtual const TsxOnNodeValueComputed& OnInvestResultComputed() const = 0;
  virtual void SetOnInvestResultComputed(const TsxOnNodeValueComputed& AValue) = 0;
  // The period-rest handler of group rows, bound to this set; empty without a provider.
  virtual TsxOnGetNodeValueEvent CalcPeriodicGroupRestsSum() = 0;
};

class TsxPortfolioControlGridColumns : public TsxMoneyGridColumns, public virtual IsxPortfolioControlGridColumns
{
public:
  // Fixed columns: the title column and the 75 of the table.
  static constexpr int FixedColCount = 76;
  static constexpr int ValueColCount = FixedColCount - 1;

  explicit TsxPortfolioControlGridColumns(TsxCustomGrid* AGrid);

  // The table row of fixed column AIndex (1..75); null for any other index.
  static const TsxPortfolioColumnLayout* FixedColumnLayout(int AIndex);
  // "PERIOD:PLAN:" or "PERIOD:FACT:" and the period.
  static QByteArray PeriodColCode(int APeriodIndex, bool AIsPlan);

  // clang-format off
#define SX_PORTFOLIO_COLUMN_GETTER(Name, T, S) TsxVisualCol* Name() const override { return F##Name; }
  SX_PORTFOLIO_FIXED_COLUMNS(SX_PORTFOLIO_COLUMN_GETTER)
#undef SX_PORTFOLIO_COLUMN_GETTER
  // clang-format on

  // Period p: plan column 74 + 2p, fact column 75 + 2p; -1 for an index below 1. The forms
  // by date stay in sight (a date must not pass for a period index).
  using TsxTemporalGridColumns::PeriodFactCol;
  using TsxTemporalGridColumns::PeriodIndex;
  using TsxTemporalGridColumns::PeriodPlanCol;
  int PeriodPlanCol(int APeriodIndex) const override;
  int PeriodFactCol(int APeriodIndex) const override;
  // The period of a period column; -1 for the fixed columns, past the controller's last
  // period and without a controller.
  int PeriodIndex(int AColIndex) const override;

  // Codes and titles of the fixed columns, then of every period column.
  void UpdateColAppointments() override;
  void UpdateColTitles() override {}
  // The inherited steps, then the looks of the table, then the value handlers.
  void SetupColumns() override;
  // Default widths of the table.
  void SetDefaultConfig() override;
  // A shown column whose width is still the table's own, as files saved before the columns
  // grew with their titles hold it, widens as a new one does; any other width stays.
  void WidenOldDefaultWidths();
  // The table's internal columns and every period column.
  void HideInternalColumns() override;
  void ShowInternalDataInDebug() override {}

  const TsxOnNodeValueComputed& OnInvestResultComputed() const override
  {
    return FOnInvestResultComputed;
  }
  void SetOnInvestResultComputed(const TsxOnNodeValueComputed& AValue) override
  {
    FOnInvestResultComputed = AValue;
  }
  TsxOnGetNodeValueEvent CalcPeriodicGroupRestsSum() override;

  // The calculations' handlers; taken at the next SetupColumns.
  void SetValueHandlerProvider(const TsxPortfolioValueHandlerProvider& AValue)
  {
    FValueHandlerProvider = AValue;
  }

protected:
  // The handler of the name: always 0 for pvhPotential, else the provider's answer.
  virtual TsxOnGetNodeValueEvent ValueHandler(TsxPortfolioValueHandler AName);

private:
  // The period that column AIndex (76 or more) stands for by its position.
  static int PeriodOfCol(int AColIndex);
  // The fixed value column AIndex (1..75) of the grid, when there is one.
  TsxCustomCol* FixedCol(int AIndex) const;
  void ApplyLooks();
  void ApplyHeaderSpans();
  // The table's width of fixed column AIndex (1..75).
  static int TableWidth(int AIndex);
  // The default width of every column (index 0 unused) by sxHeaderWidths::DefaultWidths.
  std::vector<int> DefaultWidths() const;

  // Events and the calculations' handlers
  TsxOnNodeValueComputed FOnInvestResultComputed;
  TsxPortfolioValueHandlerProvider FValueHandlerProvider;
  // The fixed columns, bound by code (the grid owns them)
#define SX_PORTFOLIO_COLUMN_FIELD(Name, T, S) TsxVisualCol* F##Name = nullptr;
  SX_PORTFOLIO_FIXED_COLUMNS(SX_PORTFOLIO_COLUMN_FIELD)
#undef SX_PORTFOLIO_COLUMN_FIELD
};

// Column sets the portfolio treats alike, as getters of the grid's columns.
namespace sxPortfolioColumnSets {

using ColGetter = TsxVisualCol* (TsxPortfolioControlGridColumns::*)() const;
using Columns = TsxPortfolioControlGridColumns;

// The accumulated interest and fee, as amounts and sums, in fact and in plan.
inline constexpr ColGetter InterestAndFeeCols[] = {
  &Columns::AccumulatedInterest,        &Columns::AccumulatedFee,          &Columns::AccumulatedInterestSum,
  &Columns::AccumulatedFeeSum,          &Columns::AccumulatedInterestPlan, &Columns::AccumulatedFeePlan,
  &Columns::AccumulatedInterestSumPlan, &Columns::AccumulatedFeeSumPlan};
inline constexpr ColGetter InterestCols[] = {&Columns::AccumulatedInterest, &Columns::AccumulatedInterestSum,
                                             &Columns::AccumulatedInterestPlan, &Columns::AccumulatedInterestSumPlan};
inline constexpr ColGetter FeeCols[] = {&Columns::AccumulatedFee, &Columns::AccumulatedFeeSum,
                                        &Columns::AccumulatedFeePlan, &Columns::AccumulatedFeeSumPlan};

} // namespace sxPortfolioColumnSets
