// Operations asked for from cells and keys: the date a new operation starts with, the keys of
// the operations list and the money control, the portfolio's digits, and the texts of an
// operation row. Today is 2025-06-15 throughout.

#include "pages/sxOperationRequests.h"

#include "core/sxConstants.h"
#include "core/sxGUIDRoutines.h"
#include "grid/sxPeriodController.h"
#include "charts/sxMoneyAnalytics.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTestDate.h"
#include "pages/sxBindManager.h"
#include "pages/sxBinderMoneyCoOps.h"
#include "pages/sxEventRelays.h"
#include "pages/sxLinkedCategoryTable.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "pages/sxPortfolioLinker.h"
#include "platform/sxClock.h"
#include "support/sxTestSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

namespace SR = sxOperationRequests;
using sxTest::Date;
using MOT = TsxMoneyOperationType;
using REQ = TsxRequiredAttribute;
using PDC = SR::TsxPortfolioDigitColumn;

// --- the date of a new operation from the money control ------------------------------------

struct DefaultDateCase
{
  // Printed with each failed expectation through "<< c.Name", so a failing row of the table names
  // itself.
  const char* Name;
  // When true, Period carries the year shown instead of a month, and the cases set Year to -1.
  bool AllYears;
  // The year shown; the last case sets 0 here and expects today whatever Period holds.
  int Year;
  int Period; // the month, or the year in the all-years mode
  // 0 stands for no remembered date. Otherwise its day is carried into the month shown (clamped to
  // that month's length), and in all-years mode its month is carried too.
  TDateTime LastUsed;
  // Chooses between the first and the last day of a later period when no day is remembered. For an
  // earlier period both give the last day.
  bool IsPlan;
  TDateTime Expected;
};

// Each row fills a TsxDefaultDateInput with Today fixed at 2025-06-15. Worked example: month 4
// with a remembered 2025-01-31 clamps day 31 to April's 30, giving 2025-04-30. For September with
// nothing remembered, a fact lands on the 1st and a plan on the 30th. For February, which lies
// before today, both give the 28th, since 2025 is not a leap year.
TEST(DefaultDateInActivePeriod, FollowsTheMonthShownTheLastUsedDayAndThePlanFlag)
{
  // A Period of -1 means there is no active period, and the date falls back on today's month. In
  // all-years mode with Period 2023 and nothing remembered, today's month of that earlier year
  // gives its last day, 2023-06-30.
  const DefaultDateCase cases[] = {
    {"a later month, no last used date: a fact on the 1st", false, 2025, 9, 0, false, Date(2025, 9, 1)},
    {"a later month, no last used date: a plan on the last day", false, 2025, 9, 0, true, Date(2025, 9, 30)},
    {"today's month: today", false, 2025, 6, 0, false, Date(2025, 6, 15)},
    {"today's month, a plan: today", false, 2025, 6, 0, true, Date(2025, 6, 15)},
    {"the last used 31st in a month of 30 days", false, 2025, 4, Date(2025, 1, 31), false, Date(2025, 4, 30)},
    {"an earlier month: its last day for a fact", false, 2025, 2, 0, false, Date(2025, 2, 28)},
    {"an earlier month: its last day for a plan", false, 2025, 2, 0, true, Date(2025, 2, 28)},
    {"the last used day kept in another month", false, 2025, 3, Date(2025, 5, 12), false, Date(2025, 3, 12)},
    {"next year, no last used date: a fact on the 1st", false, 2026, 3, 0, false, Date(2026, 3, 1)},
    {"next year, no last used date: a plan on the last day", false, 2026, 3, 0, true, Date(2026, 3, 31)},
    {"another year than the last used one: the day is dropped", false, 2024, 3, Date(2025, 5, 12), false,
     Date(2024, 3, 31)},
    {"no active period: today's month", false, 2025, -1, 0, false, Date(2025, 6, 15)},
    {"all years: the year shown, the month of the last used date", true, -1, 2027, Date(2025, 2, 10), false,
     Date(2027, 2, 1)},
    {"all years, this year: the last used day", true, -1, 2025, Date(2025, 2, 10), false, Date(2025, 2, 10)},
    {"all years, no last used date: today's month of the year shown", true, -1, 2023, 0, false, Date(2023, 6, 30)},
    {"no year: today", false, 0, 5, 0, false, Date(2025, 6, 15)},
  };
  // Fields a case does not set, such as PeriodFocused, keep whatever TsxDefaultDateInput is
  // constructed with. The next test sets PeriodFocused explicitly.
  for (const DefaultDateCase& c : cases) {
    SR::TsxDefaultDateInput input;
    input.Today = Date(2025, 6, 15);
    input.LastUsedDate = c.LastUsed;
    input.AllYearsMode = c.AllYears;
    input.Year = c.Year;
    input.ActivePeriodValue = c.Period;
    input.IsPlan = c.IsPlan;
    EXPECT_EQ(SR::DefaultDateInActivePeriod(input), c.Expected) << c.Name;
  }
}

// With a total or a title focused the control answers today's period (or none in another
// year), and a remembered day may lie ahead of today: neither may date a fact in the future.
TEST(DefaultDateInActivePeriod, WithoutAPeriodCellTodayAndNeverAFutureFactInTodaysMonth)
{
  // Focused feeds PeriodFocused. False stands for a total or a title cell having the focus instead
  // of a period cell.
  struct Case
  {
    const char* Name;
    bool Focused;
    int Year;
    int Period;
    TDateTime LastUsed;
    bool IsPlan;
    TDateTime Expected;
  };
  // Worked: June focused with the 30th remembered gives 2025-06-15 for a fact, because June 30
  // lies after today, while a plan keeps June 30. A remembered 10th is not after today, so the
  // fact keeps 2025-06-10. A total with Period -1 gives January 1 of a later year and December 31
  // of an earlier one.
  const Case cases[] = {
    {"a total in today's year, the 31st remembered: today", false, 2025, 6, Date(2025, 1, 31), false,
     Date(2025, 6, 15)},
    {"a total in today's year, a plan: today", false, 2025, 6, Date(2025, 1, 31), true, Date(2025, 6, 15)},
    {"a total in a later year: its first of January", false, 2026, -1, 0, false, Date(2026, 1, 1)},
    {"a total in an earlier year: its last of December", false, 2024, -1, 0, false, Date(2024, 12, 31)},
    {"today's month, the 30th remembered: a fact today", true, 2025, 6, Date(2025, 3, 30), false, Date(2025, 6, 15)},
    {"today's month, the 30th remembered: a plan keeps it", true, 2025, 6, Date(2025, 3, 30), true, Date(2025, 6, 30)},
    {"today's month, an earlier day remembered: kept", true, 2025, 6, Date(2025, 3, 10), false, Date(2025, 6, 10)},
  };
  for (const Case& c : cases) {
    SR::TsxDefaultDateInput input;
    input.Today = Date(2025, 6, 15);
    input.LastUsedDate = c.LastUsed;
    input.Year = c.Year;
    input.ActivePeriodValue = c.Period;
    input.PeriodFocused = c.Focused;
    input.IsPlan = c.IsPlan;
    EXPECT_EQ(SR::DefaultDateInActivePeriod(input), c.Expected) << c.Name;
  }
}

// After 23:56 the dialog's own "today" was remembered as if the user had chosen it, and every
// new operation after midnight opened on the day before.
TEST(DateToRemember, ADayTheUserKeptFromTheClockFollowsItADayTheUserChoseIsKept)
{
  // Proposed is the date offered to the dialog and Confirmed the date it came back with.
  // DayRemembered tells whether the offered day came from a remembered date. An empty Expected
  // means nothing is remembered, so the next new operation follows the clock.
  struct Case
  {
    const char* Name;
    TDateTime Proposed;
    TDateTime Confirmed;
    bool DayRemembered;
    std::optional<TDateTime> Expected;
  };
  // Both dates on June 15, today's calendar day, give nothing to remember whatever DayRemembered
  // says. March 15 is dropped when it was only today's day carried into March, and kept when it
  // came from memory. June 12 changed to June 15 is kept, because the 15th was not the day
  // offered.
  const Case cases[] = {
    {"today kept: follows the clock", Date(2025, 6, 15), Date(2025, 6, 15), false, std::nullopt},
    {"today kept while a day is remembered: follows the clock", Date(2025, 6, 15), Date(2025, 6, 15), true,
     std::nullopt},
    {"today's day in another month, nothing remembered: follows the clock", Date(2025, 3, 15), Date(2025, 3, 15),
     false, std::nullopt},
    {"the remembered day in another month: kept", Date(2025, 3, 15), Date(2025, 3, 15), true, Date(2025, 3, 15)},
    {"another day offered and kept: kept", Date(2025, 3, 4), Date(2025, 3, 4), false, Date(2025, 3, 4)},
    {"today's day of another year: kept", Date(2024, 3, 15), Date(2024, 3, 15), false, Date(2024, 3, 15)},
    {"changed to another day: kept", Date(2025, 6, 15), Date(2025, 6, 12), false, Date(2025, 6, 12)},
    {"changed to today: follows the clock only when it was offered", Date(2025, 6, 12), Date(2025, 6, 15), true,
     Date(2025, 6, 15)},
  };
  for (const Case& c : cases) {
    SR::TsxRememberedDateInput input;
    input.Proposed = c.Proposed;
    input.Confirmed = c.Confirmed;
    // Today carries a time of day while the dates built by Date() are at midnight. The "today
    // kept" rows still expect nothing remembered, so the comparison has to be by calendar day and
    // not by the raw TDateTime value.
    input.Today = Date(2025, 6, 15) + 0.99; // 23:45
    input.DayRemembered = c.DayRemembered;
    // std::optional compares equal to std::nullopt only when it is empty, and to a date only when
    // it holds that exact date.
    EXPECT_EQ(SR::DateToRemember(input), c.Expected) << c.Name;
  }
}

// --- keys and cells ------------------------------------------------------------------------

TEST(OperationKeys, TheSignsAndDigitsTriggerAnAmountOnlyDigitsAreDigits)
{
  // The three signs and the ten ASCII digits start an amount. The letter, the point, the star, the
  // slash, the comma and the space below do not.
  for (QChar key : QStringLiteral("+-=0123456789"))
    EXPECT_TRUE(SR::IsAmountTriggerKey(key)) << key.toLatin1();
  for (QChar key : QStringLiteral("a.*/, "))
    EXPECT_FALSE(SR::IsAmountTriggerKey(key)) << key.toLatin1();
  for (QChar key : QStringLiteral("0123456789"))
    EXPECT_TRUE(SR::IsDigitKey(key));
  // Signs, a Latin letter and a digit from another script are all refused by IsDigitKey, which the
  // test expects to take only the ASCII digits.
  for (QChar key : QStringLiteral("+-=a٣"))
    EXPECT_FALSE(SR::IsDigitKey(key));
  // A digit gives its own value, and a sign gives 0, so '=' and '-' open the amount with nothing
  // in it.
  EXPECT_EQ(SR::TypedFactValue(QLatin1Char('7')), 7);
  EXPECT_EQ(SR::TypedFactValue(QLatin1Char('=')), 0);
  EXPECT_EQ(SR::TypedFactValue(QLatin1Char('-')), 0);
}

// Context is the six-flag aggregate whose order is spelled out in the comment inside the test
// below.
struct KeyActionCase
{
  const char* Name;
  QChar Key;
  SR::TsxOperationsKeyContext Context;
  SR::TsxOperationsKeyAction Expected;
};

// A digit or a sign on the placeholder row asks for a new operation. On an operation row it asks
// to edit the amount, but only while the edit flag is set: the same '7' with that flag false gives
// okaNone. The comment column takes letters of any script and digits but not punctuation, and a
// column that is neither the amount nor the comment takes nothing.
TEST(OperationKeys, ATypedCharacterInTheOperationsListAsksForWhatItsCellTakes)
{
  using A = SR::TsxOperationsKeyAction;
  // Amount column, comment column, placeholder row, row has an index, can insert, can edit.
  const KeyActionCase cases[] = {
    {"a digit on the placeholder", QLatin1Char('5'), {true, false, true, true, true, true}, A::okaNewOperation},
    {"a sign on the placeholder", QLatin1Char('+'), {true, false, true, true, true, true}, A::okaNewOperation},
    {"a digit on an operation", QLatin1Char('7'), {true, false, false, true, true, true}, A::okaEditAmount},
    {"'=' on an operation", QLatin1Char('='), {true, false, false, true, true, true}, A::okaEditAmount},
    {"no edit handler", QLatin1Char('7'), {true, false, false, true, true, false}, A::okaNone},
    {"a letter in the amount", QLatin1Char('a'), {true, false, false, true, true, true}, A::okaNone},
    {"a letter in the comment", QLatin1Char('a'), {false, true, false, true, true, true}, A::okaEditComment},
    {"a Cyrillic letter in the comment", QChar(0x0416), {false, true, false, true, true, true}, A::okaEditComment},
    {"a digit in the comment", QLatin1Char('4'), {false, true, false, true, true, true}, A::okaEditComment},
    {"punctuation in the comment", QLatin1Char('.'), {false, true, false, true, true, true}, A::okaNone},
    {"a digit in another column", QLatin1Char('4'), {false, false, false, true, true, true}, A::okaNone},
  };
  // Every row must give exactly its Expected action; the case name is printed on a mismatch.
  for (const KeyActionCase& c : cases)
    EXPECT_EQ(SR::OperationsKeyAction(c.Key, c.Context), c.Expected) << c.Name;
}

// Column is the portfolio column that received the digit and Quantity the holding's
// quantitative-accounting setting. The last two fields are what the two amounts should hold after
// ApplyPortfolioDigit runs with the digit 3.
struct PortfolioDigitCase
{
  const char* Name;
  PDC Column;
  REQ Quantity;
  double CurrencySum;
  double UnitQuantity;
};

// Worked: pdcBringInAmount with reqAvailable puts 3 into UnitQuantity and leaves CurrencySum at 0,
// while with reqForbidden the 3 goes into CurrencySum. reqUnknown and reqRequired act like
// reqAvailable here. The bring-out columns negate the value, giving -3. pdcBringIn and any other
// column always write +3 into CurrencySum.
TEST(PortfolioDigits, TheColumnAndTheHoldingsUnitsChooseTheFieldAndTheSign)
{
  const PortfolioDigitCase cases[] = {
    {"bring in", PDC::pdcBringIn, REQ::reqAvailable, 3, 0},
    {"bring in amount, units forbidden", PDC::pdcBringInAmount, REQ::reqForbidden, 3, 0},
    {"bring in amount, units available", PDC::pdcBringInAmount, REQ::reqAvailable, 0, 3},
    {"bring in amount, units unknown", PDC::pdcBringInAmount, REQ::reqUnknown, 0, 3},
    {"bring out", PDC::pdcBringOut, REQ::reqAvailable, -3, 0},
    {"bring out amount, units forbidden", PDC::pdcBringOutAmount, REQ::reqForbidden, -3, 0},
    {"bring out amount, units available", PDC::pdcBringOutAmount, REQ::reqAvailable, 0, -3},
    {"bring out amount, units required", PDC::pdcBringOutAmount, REQ::reqRequired, 0, -3},
    {"any other column", PDC::pdcOther, REQ::reqRequired, 3, 0},
  };
  for (const PortfolioDigitCase& c : cases) {
    // A fresh copy of EmptyMoneyOperationInfo for each case; the untouched field is expected to
    // stay 0.
    TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
    // The same typed value, 3, for every row, so only the column and the setting vary.
    SR::ApplyPortfolioDigit(c.Column, c.Quantity, 3, info);
    EXPECT_EQ(info.CurrencySum, c.CurrencySum) << c.Name;
    EXPECT_EQ(info.UnitQuantity, c.UnitQuantity) << c.Name;
  }
}

// --- the texts of an operation row ---------------------------------------------------------

struct DisplayCase
{
  // Rows stands for whatever was found for the operation: its category, its holding and its
  // account. The last three fields are the texts and the colour the display is expected to get.
  const char* Name;
  TsxMoneyOperationInfo Info;
  SR::TsxOperationDisplayRows Rows;
  QString CategoryTitle;
  QString AccountTitle;
  TColor Color;
};

// Each row set below is a copy of bread with one or two fields changed, so that each case
// exercises one rule.
TEST(OperationDisplayInfo, TitlesAndColourComeFromTheOperationsRows)
{
  // A fresh account ID, used where the account is meant to be neither the budget nor the
  // capitalisation one. overturn is only carried through to the display.
  const QUuid account = QUuid::createUuid();
  const QUuid overturn = QUuid::createUuid();
  // Builds the smallest operation the display reads: the plan flag, the account and the operation
  // type.
  auto info = [&](bool APlan, const QUuid& AAccount, MOT AType) {
    TsxMoneyOperationInfo result = EmptyMoneyOperationInfo;
    result.IsPlan = APlan;
    result.AccountID = AAccount;
    result.OperationType = AType;
    return result;
  };
  // A category row with a colour, a name path and a user title, with no holding and no account.
  SR::TsxOperationDisplayRows bread;
  bread.HasCategory = true;
  bread.CategoryColor = 0x00FF00;
  bread.CategoryNamePath = QStringLiteral("Продукты: Хлеб");
  bread.CategoryUserTitle = QStringLiteral("Хлеб");
  // Marked as an unavailable catch-all item with a parent path; the display is expected to show
  // the parent path instead of the item's own.
  SR::TsxOperationDisplayRows unknown = bread;
  unknown.CategoryIsUnavailableUnknown = true;
  unknown.ParentNamePath = QStringLiteral("Продукты");
  // With its name path set to "dUMMY", the display is expected to use the user title in place of
  // the path.
  SR::TsxOperationDisplayRows dummy = bread;
  dummy.CategoryNamePath = QStringLiteral("dUMMY");
  // Adds a holding with its own short title, full title and colour; the category colour still wins
  // while a category is present.
  SR::TsxOperationDisplayRows withHolding = bread;
  withHolding.HasHolding = true;
  withHolding.HoldingUserTitle = QStringLiteral("Вклад");
  withHolding.HoldingTitle = QStringLiteral("Вклад в банке");
  withHolding.HoldingColor = 0x0000FF;
  // Without a category, both the title and the colour come from the holding, 0x0000FF.
  SR::TsxOperationDisplayRows holdingOnly = withHolding;
  holdingOnly.HasCategory = false;
  // An account row under the current accounts, with a short title that differs from its full one,
  // plus an overturn ID.
  SR::TsxOperationDisplayRows currentAccount = bread;
  currentAccount.HasAccount = true;
  currentAccount.AccountUnderCurrents = true;
  currentAccount.AccountAccountTitle = QStringLiteral("Карта");
  currentAccount.AccountTitle = QStringLiteral("Карта (счёт)");
  currentAccount.AccountOverturnID = overturn;
  // The same account outside the current accounts, which is expected to show its full title
  // instead.
  SR::TsxOperationDisplayRows otherAccount = currentAccount;
  otherAccount.AccountUnderCurrents = false;

  // A plan shows "По плану - " followed by the user title, and a leaf holding is appended after ":
  // ". Without an account row, the budget account shows a fixed text. The capitalisation account
  // and an income show the holding's full title, while a portfolio transfer shows nothing. Nothing
  // found gives empty texts and colour 0.
  const DisplayCase cases[] = {
    {"a fact shows the name path", info(false, account, MOT::mtpExpenses), bread, QStringLiteral("Продукты: Хлеб"), "",
     0x00FF00},
    {"a plan shows the plan and the title", info(true, account, MOT::mtpExpenses), bread,
     QStringLiteral("По плану - Хлеб"), "", 0x00FF00},
    {"an unavailable catch-all item shows its parent", info(false, account, MOT::mtpExpenses), unknown,
     QStringLiteral("Продукты"), "", 0x00FF00},
    {"a Dummy name path shows the title", info(false, account, MOT::mtpExpenses), dummy, QStringLiteral("Хлеб"), "",
     0x00FF00},
    {"a leaf holding is appended", info(false, account, MOT::mtpPortfolioUnknown), withHolding,
     QStringLiteral("Продукты: Хлеб: Вклад"), "", 0x00FF00},
    {"a holding without a category", info(false, account, MOT::mtpPortfolioUnknown), holdingOnly,
     QStringLiteral("Вклад"), "", 0x0000FF},
    {"the budget account without its row", info(false, sxConstants::BudgetAccountID, MOT::mtpExpenses), bread,
     QStringLiteral("Продукты: Хлеб"), QStringLiteral("Бюджетные средства"), 0x00FF00},
    {"the capitalisation account shows the holding",
     info(false, sxConstants::CapitalizationAccountID, MOT::mtpPortfolioUnknown), withHolding,
     QStringLiteral("Продукты: Хлеб: Вклад"), QStringLiteral("Вклад в банке"), 0x00FF00},
    {"an income without an account row shows the holding", info(false, account, MOT::mtpIncomes), withHolding,
     QStringLiteral("Продукты: Хлеб: Вклад"), QStringLiteral("Вклад в банке"), 0x00FF00},
    {"a transfer without an account row shows no account", info(false, account, MOT::mtpPortfolioUnknown), withHolding,
     QStringLiteral("Продукты: Хлеб: Вклад"), "", 0x00FF00},
    {"a current account shows its account title", info(false, account, MOT::mtpExpenses), currentAccount,
     QStringLiteral("Продукты: Хлеб"), QStringLiteral("Карта"), 0x00FF00},
    {"another account shows its title", info(false, account, MOT::mtpExpenses), otherAccount,
     QStringLiteral("Продукты: Хлеб"), QStringLiteral("Карта (счёт)"), 0x00FF00},
    {"nothing found", info(false, account, MOT::mtpExpenses), SR::TsxOperationDisplayRows(), "", "", 0},
  };
  // Each case runs OperationDisplayInfo on its operation and its row set.
  for (const DisplayCase& c : cases) {
    const TsxMoneyOperationDisplayInfo display = SR::OperationDisplayInfo(c.Info, c.Rows);
    EXPECT_EQ(display.CategoryTitle, c.CategoryTitle) << c.Name;
    EXPECT_EQ(display.AccountTitle, c.AccountTitle) << c.Name;
    EXPECT_EQ(display.RowColor, c.Color) << c.Name;
    // The overturn ID is expected to pass through unchanged in every case, including the empty one
    // of "nothing found".
    EXPECT_EQ(display.AccountOverturnID, c.Rows.AccountOverturnID) << c.Name;
  }
}

// --- new operations from the analytics view ------------------------------------------------

TEST(AnalyticsNewOperations, OnlyTheDiagramsOfIncomeAndExpenseCategoriesStartOne)
{
  // Only the exact upper-case codes INCOMES, EXPENSES and PIE take new operations. A prefixed
  // code, a lower-case one, the empty code and the other diagrams do not.
  const struct
  {
    const char* Code;
    bool Takes;
  } cases[] = {
    {"INCOMES", true},        {"EXPENSES", true}, {"PIE", true},    {"PORTFOLIO:PIE", false},
    {"BALANCE", false},       {"CUSTOM", false},  {"", false},      {"pie", false},
    {"Overturns:Expenses", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SR::AnalyticsDiagramTakesNewOperations(c.Code), c.Takes) << c.Code;
}

// --- the handlers on real grids ------------------------------------------------------------

class OperationRequestsTest : public testing::Test
{
protected:
  // The clock is fixed first, so every date read through sxClock, including any read while the
  // objects below are built, is 2025-06-15 at noon. The binding, the binder lookup and Install
  // then run in that order, because Install takes the binder that the binding creates.
  void SetUp() override
  {
    sxClock::SetFixed(QDateTime(QDate(2025, 6, 15), QTime(12, 0)));
    FPeriod = std::make_unique<TsxPeriodController>();
    // The year 2025 is shown and nothing is remembered, which gives the default dates the tests
    // expect from a clean start.
    FPeriod->SetCurrentPeriodValue(2025);
    FPeriod->SetLastUsedDate(0);
    Control = NewGrid<TsxMoneyControl>();
    Operations = NewGrid<TsxMoneyOperations>();
    // A fatal assertion in SetUp stops the test before its body runs, so no test works on grids
    // that were never bound.
    ASSERT_TRUE(TsxBindManager::BindTo(Control, Operations));
    // The handlers and several tests need the money-coops binder itself, so the generic binder is
    // downcast and checked.
    Binder = dynamic_cast<TsxBinderMoneyCoOps*>(TsxBindManager::BinderOf(Operations));
    ASSERT_NE(Binder, nullptr);
    TsxOperationRequestHandlers::Install(*Binder);

    // A "Хлеб" category under Expenses, the row most tests focus and file operations under.
    const TsxAppointment appointment{"BREAD", QStringLiteral("Хлеб")};
    Bread = dynamic_cast<TsxMoneyCategoryRow*>(Control->GetRow(Control->AddNewRow(&appointment, Control->Expenses())));
    ASSERT_NE(Bread, nullptr);
    // A fresh non-null ID, because operations and requests refer to the category by its ID.
    Bread->SetID(QUuid::createUuid());

    // The request is recorded before it is changed, so Inserts holds what the grid asked for. An
    // accepted insert can then take UserDate, and Result tells the caller whether the operation
    // was added.
    Operations->SetOnInsertRequest([this](QObject*, TsxMoneyOperationInfo& AInfo) {
      Inserts.push_back(AInfo);
      if (AcceptInserts && UserDate != 0)
        AInfo.OperationDate = UserDate;
      AInfo.Result = AcceptInserts;
    });
    // Edits and deletions are recorded and always declined, so the rows stay as they are and a
    // test can press keys on the same row again.
    Operations->SetOnEditRequest([this](QObject*, TsxMoneyOperationInfo& AInfo) {
      Edits.push_back(AInfo);
      AInfo.Result = false;
    });
    Operations->SetOnDeleteRequest([this](QObject*, TsxMoneyOperationInfo* AInfo) {
      Deletes.push_back(*AInfo);
      AInfo->Result = false;
    });
  }
  // The bindings and the portfolio links are dropped first, then each grid still alive is torn
  // down and the parent that owns them destroyed. The clock is set back to sxTest::PinnedNow() so
  // later tests start from it.
  void TearDown() override
  {
    TsxBindManager::Reset();
    TsxPortfolioLinker::Reset();
    for (const QPointer<TsxCustomGrid>& grid : FGrids)
      if (grid)
        grid->teardown();
    FParent.reset();
    sxEventRelays::Reset();
    sxClock::SetFixed(sxTest::PinnedNow());
  }
  // Each grid is created under FParent, which owns it. It is also recorded in FGrids for TearDown,
  // given the shared period controller, and cleared so it starts empty.
  template <typename T>
  T* NewGrid()
  {
    auto* grid = TsxCustomGrid::Create<T>(FParent.get());
    FGrids.emplace_back(grid);
    grid->SetPeriodController(FPeriod.get());
    grid->ClearGrid();
    return grid;
  }

  // A key as the keyboard sends it: the key code with the character it types.
  static void Type(QWidget* AGrid, int AKey, const QString& AText = QString())
  {
    // sendEvent delivers the key synchronously, so any request the key causes is already in
    // Inserts, Edits or Deletes when Type returns.
    QKeyEvent event(QEvent::KeyPress, AKey, Qt::NoModifier, AText);
    QCoreApplication::sendEvent(AGrid, &event);
  }
  static void Type(QWidget* AGrid, char AChar)
  {
    // Qt's key codes for letters are the upper-case code points, so 'a' is sent as key 0x41 with
    // the text "a". Digits and signs keep their own code as the key.
    Type(AGrid, QChar(QLatin1Char(AChar)).toUpper().unicode(), QString(QLatin1Char(AChar)));
  }

  // A 100 expense on Bread with fresh operation and account IDs; returns the new row, or null when
  // the grid made none.
  TsxMoneyOperationRow* AddBreadExpense(TDateTime ADate)
  {
    TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = Bread->ID();
    info.AccountID = QUuid::createUuid();
    info.OperationType = MOT::mtpExpenses;
    info.OperationDate = ADate;
    info.Sum = 100;
    return Operations->AddOperation(info);
  }
  // Focus is set by the column's index and the row's index within the operations grid.
  void FocusOperation(TsxCustomRow* ARow, TsxVisualCol* ACol)
  {
    Operations->SetFocusedNode(ACol->GetIndex(), Operations->RowIndexOf(ARow));
  }
  // The empty row under "Вне плана" of June, where a new operation is typed.
  TsxCustomRow* JunePlaceholder() const
  {
    // Index 5 is June: OutOfPlanRow counts months from 0, as the later lookup with "AMonth - 1"
    // also shows. The result is null when June has no such row or the row has no child.
    TsxMoneyOperationRow* outOfPlan = Operations->OutOfPlanRow(5);
    return outOfPlan && outOfPlan->ChildRowsCount() > 0 ? outOfPlan->ChildRow(0) : nullptr;
  }
  // Months are counted from 1 here; PeriodCol picks the fact or the plan column of that month.
  void FocusBread(int AMonth, bool APlan)
  {
    Control->SetFocusedNode(Control->Columns()->PeriodCol(AMonth, APlan), Control->RowIndexOf(Bread));
  }

  // Created when the fixture is built, so NewGrid can already parent grids to it in SetUp.
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  // Grids keep a raw pointer to this controller. It outlives them, because TearDown destroys their
  // parent before the fixture itself is destroyed.
  std::unique_ptr<TsxPeriodController> FPeriod;
  // A QPointer turns null when its grid is deleted, and TearDown then skips that grid.
  std::vector<QPointer<TsxCustomGrid>> FGrids;
  TsxMoneyControl* Control = nullptr;
  TsxMoneyOperations* Operations = nullptr;
  TsxBinderMoneyCoOps* Binder = nullptr;
  TsxMoneyCategoryRow* Bread = nullptr;
  // False by default, so requests are declined and keys add no operations unless a test turns this
  // on.
  bool AcceptInserts = false;
  // When non-zero, an accepted insert replaces the offered date with this one, standing for the
  // day picked in the dialog.
  TDateTime UserDate = 0; // the day the user picks in an accepted insert; 0: the one offered
  std::vector<TsxMoneyOperationInfo> Inserts;
  std::vector<TsxMoneyOperationInfo> Edits;
  std::vector<TsxMoneyOperationInfo> Deletes;
};

// Worked, with today June 15: '5' on June's placeholder asks for a new operation of 5, with no ID,
// dated today, and '+' asks for one with 0. Delete there asks nothing. '=' on the operation sends
// it unchanged with its Sum of 100, and '7' sends it with both amounts set to 7. In the comment
// cell 'a' asks for an edit, while '.' asks for nothing.
TEST_F(OperationRequestsTest, TypingInTheOperationsListAsksForANewOrAnEditedOperation)
{
  TsxMoneyOperationRow* row = AddBreadExpense(Date(2025, 6, 10));
  ASSERT_NE(row, nullptr);
  TsxCustomRow* placeholder = JunePlaceholder();
  ASSERT_NE(placeholder, nullptr);
  // The zero ID is what tells the placeholder apart from a real operation, and is why Delete on it
  // must ask nothing.
  ASSERT_TRUE(placeholder->HasZeroID());
  TsxMoneyOperationsGridColumns* columns = Operations->Columns();

  // "5" in the fact cell of the placeholder row: a new operation of 5 on the row's period.
  FocusOperation(placeholder, columns->FactSumms());
  Type(Operations, '5');
  ASSERT_EQ(Inserts.size(), 1u);
  EXPECT_EQ(Inserts[0].CurrencySum, 5);
  EXPECT_TRUE(Inserts[0].OperationID.isNull());
  EXPECT_EQ(Inserts[0].OperationDate, Date(2025, 6, 15));
  // "+" starts one with no amount.
  Type(Operations, Qt::Key_Plus, QStringLiteral("+"));
  ASSERT_EQ(Inserts.size(), 2u);
  EXPECT_EQ(Inserts[1].CurrencySum, 0);
  // Delete there deletes nothing.
  Type(Operations, Qt::Key_Delete);
  EXPECT_TRUE(Deletes.empty());

  // "=" on the operation asks to edit it as it is, "7" with 7 as its amount.
  FocusOperation(row, columns->FactSumms());
  Type(Operations, Qt::Key_Equal, QStringLiteral("="));
  ASSERT_EQ(Edits.size(), 1u);
  EXPECT_EQ(Edits[0].OperationID, row->OperationID());
  EXPECT_EQ(Edits[0].Sum, 100);
  Type(Operations, '7');
  ASSERT_EQ(Edits.size(), 2u);
  EXPECT_EQ(Edits[1].Sum, 7);
  EXPECT_EQ(Edits[1].CurrencySum, 7) << "the dialog shows this amount: the digit replaces it";

  // "a" in the comment cell asks to edit with "a"; "." does nothing.
  FocusOperation(row, columns->Comments());
  Type(Operations, 'a');
  ASSERT_EQ(Edits.size(), 3u);
  EXPECT_EQ(Edits[2].OperationID, row->OperationID());
  EXPECT_EQ(Edits[2].Comment, QStringLiteral("a"));
  // A key with text that is neither a digit, a sign nor a letter, which must start neither an edit
  // nor an insert.
  Type(Operations, Qt::Key_Period, QStringLiteral("."));
  EXPECT_EQ(Edits.size(), 3u);
  EXPECT_EQ(Inserts.size(), 2u);

  // Delete on the operation asks to delete it.
  Type(Operations, Qt::Key_Delete);
  ASSERT_EQ(Deletes.size(), 1u);
  EXPECT_EQ(Deletes[0].OperationID, row->OperationID());
}

// A digit typed over the amount of an operation in another currency replaces the amount in
// that currency; the sum in the main currency follows at the operation's rate.
TEST_F(OperationRequestsTest, ADigitOverAForeignAmountReplacesItAndTheSumFollowsAtTheRate)
{
  // Worked: at a rate of 90, a digit 3 typed over 20 units gives a CurrencySum of 3 and a Sum of 3
  // × 90 = 270, while the currency stays the same.
  TsxMoneyOperationRow* row = AddBreadExpense(Date(2025, 6, 10));
  ASSERT_NE(row, nullptr);
  TsxMoneyOperationInfo info;
  // The operation is read and written back by its index in the grid, as found through its ID.
  const int index = Operations->OperationByID(row->OperationID());
  Operations->GetOperations(index, info);
  info.CurrencyID = QUuid::createUuid();
  info.CurrencyRate = 90;
  info.CurrencySum = 20;
  info.Sum = 1800;
  Operations->SetOperations(index, info);

  // The row is looked up again by the operation's ID after SetOperations, and the fact cell is
  // focused on it.
  FocusOperation(Operations->GetRow(Operations->OperationByID(row->OperationID())), Operations->Columns()->FactSumms());
  Type(Operations, '3');
  ASSERT_EQ(Edits.size(), 1u);
  EXPECT_EQ(Edits[0].CurrencySum, 3);
  EXPECT_EQ(Edits[0].Sum, 270);
  EXPECT_EQ(Edits[0].CurrencyID, info.CurrencyID);
}

// A declined request from a key leaves the remembered date at 0. An accepted NewOperation made
// through the binder sets Result, remembers the operation's own date (UserDate is 0, so March 4 is
// kept) and adds one operation.
TEST_F(OperationRequestsTest, AnAcceptedNewOperationIsRememberedAsTheLastUsedDate)
{
  FocusOperation(JunePlaceholder(), Operations->Columns()->FactSumms());
  Type(Operations, '5');
  EXPECT_EQ(FPeriod->LastUsedDate(), 0) << "a declined request changes nothing";

  AcceptInserts = true;
  TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
  info.CategoryID = Bread->ID();
  info.AccountID = QUuid::createUuid();
  info.OperationType = MOT::mtpExpenses;
  info.OperationDate = Date(2025, 3, 4);
  // Called directly with the binder instead of through a key, so the date given in info reaches
  // the handler as it is.
  TsxOperationRequestHandlers::NewOperation(*Binder, info);
  EXPECT_TRUE(info.Result);
  EXPECT_EQ(FPeriod->LastUsedDate(), Date(2025, 3, 4));
  EXPECT_EQ(Operations->OperationCount(), 1);
}

// The changed flag is cleared first, so DataChanged reflects only what this test does. Worked:
// September's fact gives the 1st and its plan the 30th, and a digit in June gives today with the
// amount. A remembered January 31 gives April 30 in April, and February gives the 28th for both a
// fact and a plan.
TEST_F(OperationRequestsTest, InsertAndDigitsInTheMoneyControlStartAnOperationOnTheDefaultDate)
{
  Control->SetChangesApplyed();
  FocusBread(9, false);
  Type(Control, Qt::Key_Insert);
  ASSERT_EQ(Inserts.size(), 1u);
  EXPECT_EQ(Inserts[0].CategoryID, Bread->ID());
  EXPECT_FALSE(Inserts[0].IsPlan);
  EXPECT_EQ(Inserts[0].OperationDate, Date(2025, 9, 1));
  EXPECT_FALSE(Control->DataChanged()) << "the request was declined: nothing was added";

  FocusBread(9, true);
  Type(Control, Qt::Key_Insert);
  ASSERT_EQ(Inserts.size(), 2u);
  EXPECT_TRUE(Inserts[1].IsPlan);
  EXPECT_EQ(Inserts[1].OperationDate, Date(2025, 9, 30));

  FocusBread(6, false);
  Type(Control, '3');
  ASSERT_EQ(Inserts.size(), 3u);
  EXPECT_EQ(Inserts[2].CurrencySum, 3);
  EXPECT_EQ(Inserts[2].OperationDate, Date(2025, 6, 15));

  // Remembers the 31st so the clamp into a 30-day month can be seen.
  FPeriod->SetLastUsedDate(Date(2025, 1, 31));
  FocusBread(4, false);
  Type(Control, Qt::Key_Insert);
  ASSERT_EQ(Inserts.size(), 4u);
  EXPECT_EQ(Inserts[3].OperationDate, Date(2025, 4, 30));

  // Nothing remembered again, so February falls back on its last day.
  FPeriod->SetLastUsedDate(0);
  for (bool plan : {false, true}) {
    FocusBread(2, plan);
    Type(Control, Qt::Key_Insert);
    EXPECT_EQ(Inserts.back().OperationDate, Date(2025, 2, 28)) << plan;
  }
}

// Started at 23:59 and asked at 00:03, a new operation was dated the day the program started:
// the remembered date was today as it was at the start.
TEST_F(OperationRequestsTest, ANewOperationAfterMidnightIsDatedTheNewDay)
{
  // The controller is built just before midnight on the 13th, and the clock then moves to the
  // 14th. The digit, Insert and DateForNewOperation must all give the 14th, so today has to be
  // read when a date is asked for, not when the controller was created.
  sxClock::SetFixed(QDateTime(QDate(2025, 6, 13), QTime(23, 59)));
  TsxPeriodController started;
  started.SetCurrentPeriodValue(2025);
  // Both grids now use the local controller. They are switched back at the end, because started is
  // destroyed with this test while the grids live on until TearDown.
  Control->SetPeriodController(&started);
  Operations->SetPeriodController(&started);
  sxClock::SetFixed(QDateTime(QDate(2025, 6, 14), QTime(0, 3)));

  FocusBread(6, false);
  Type(Control, Qt::Key_Insert);
  Type(Control, '3');
  ASSERT_EQ(Inserts.size(), 2u);
  for (const TsxMoneyOperationInfo& info : Inserts)
    EXPECT_EQ(info.OperationDate, Date(2025, 6, 14));
  // F8 and the links with the year's total focused.
  Control->SetFocusedNode(Control->ColIndexOf(Control->Columns()->YearTotals()), Control->RowIndexOf(Bread));
  EXPECT_EQ(TsxOperationRequestHandlers::DateForNewOperation(*Binder, Control, nullptr), Date(2025, 6, 14));

  Control->SetPeriodController(FPeriod.get());
  Operations->SetPeriodController(FPeriod.get());
}

// One operation made at 23:56 on the day the dialog offered: after midnight a digit, Insert,
// a plan cell and F8 all opened on the day before. A day the user picked stays.
TEST_F(OperationRequestsTest, AfterMidnightTheOfferedDayFollowsTheClockAndAPickedDayStays)
{
  // At 23:56 on the 14th a digit is accepted on the offered day, which was today, so nothing is
  // remembered. After midnight a digit, Insert on the fact and Insert on the plan all give the
  // 15th, and May takes today's day, giving May 15. A day picked in the dialog, the 12th, is
  // remembered and still offered after the next midnight.
  sxClock::SetFixed(QDateTime(QDate(2025, 6, 14), QTime(23, 56)));
  AcceptInserts = true;
  FocusBread(6, false);
  Type(Control, '5');
  ASSERT_EQ(Inserts.size(), 1u);
  ASSERT_EQ(Inserts[0].OperationDate, Date(2025, 6, 14));

  AcceptInserts = false;
  // Requests are declined from here on, so the only date that could carry over is the one
  // remembered from the accepted insert above.
  sxClock::SetFixed(QDateTime(QDate(2025, 6, 15), QTime(0, 3)));
  Type(Control, '3');
  Type(Control, Qt::Key_Insert);
  FocusBread(6, true);
  Type(Control, Qt::Key_Insert);
  ASSERT_EQ(Inserts.size(), 4u);
  for (std::size_t i = 1; i < Inserts.size(); ++i)
    EXPECT_EQ(Inserts[i].OperationDate, Date(2025, 6, 15)) << "request " << i;
  Control->SetFocusedNode(Control->ColIndexOf(Control->Columns()->YearTotals()), Control->RowIndexOf(Bread));
  EXPECT_EQ(TsxOperationRequestHandlers::DateForNewOperation(*Binder, Control, nullptr), Date(2025, 6, 15));
  FocusBread(5, false);
  Type(Control, Qt::Key_Insert);
  EXPECT_EQ(Inserts.back().OperationDate, Date(2025, 5, 15)) << "another month takes today's day";

  // The 12th picked in the dialog is the user's: it outlives the next midnight.
  AcceptInserts = true;
  // The accepted insert returns June 12 instead of the offered June 15, which counts as a day the
  // user chose.
  UserDate = Date(2025, 6, 12);
  FocusBread(6, false);
  Type(Control, Qt::Key_Insert);
  AcceptInserts = false;
  UserDate = 0;
  // Another midnight passes; the picked 12th is still expected to be offered.
  sxClock::SetFixed(QDateTime(QDate(2025, 6, 16), QTime(0, 1)));
  Type(Control, Qt::Key_Insert);
  EXPECT_EQ(Inserts.back().OperationDate, Date(2025, 6, 12));
}

// Insert and then Cancel in the dialog changed nothing: closing must not ask to save.
TEST_F(OperationRequestsTest, InsertMarksTheControlChangedOnlyWhenTheOperationWasAdded)
{
  // A declined Insert leaves DataChanged false, and an accepted one sets it; the flag is cleared
  // first so only these two requests count.
  Control->SetChangesApplyed();
  FocusBread(9, false);
  Type(Control, Qt::Key_Insert);
  ASSERT_EQ(Inserts.size(), 1u);
  EXPECT_FALSE(Control->DataChanged());
  AcceptInserts = true;
  Type(Control, Qt::Key_Insert);
  ASSERT_EQ(Inserts.size(), 2u);
  EXPECT_TRUE(Control->DataChanged());
}

// F8 or Enter with the year's total focused: the control falls back on today's month, where
// the remembered 31st of another month would date the fact after today.
TEST_F(OperationRequestsTest, ANewOperationFromTheYearTotalIsDatedToday)
{
  // With January 31 remembered and the year's total focused, the date is today, June 15, rather
  // than June 30, which would lie after today. An April cell still gives April 30.
  FPeriod->SetLastUsedDate(Date(2025, 1, 31));
  Control->SetFocusedNode(Control->ColIndexOf(Control->Columns()->YearTotals()), Control->RowIndexOf(Bread));
  // Confirms the focus really landed on the year's total; otherwise the expectation would exercise
  // a different path.
  ASSERT_EQ(Control->FocusedCol(), Control->Columns()->YearTotals());
  EXPECT_EQ(TsxOperationRequestHandlers::DateForNewOperation(*Binder, Control, nullptr), Date(2025, 6, 15));
  // A month cell still gives its month with the remembered day.
  FocusBread(4, false);
  EXPECT_EQ(TsxOperationRequestHandlers::DateForNewOperation(*Binder, Control, nullptr), Date(2025, 4, 30));
}

TEST_F(OperationRequestsTest, DeleteInTheMoneyControlAsksFirstAndOnlyAYesMarksTheControlChanged)
{
  ASSERT_NE(AddBreadExpense(Date(2025, 6, 10)), nullptr);
  // Records what the grid asked when it asked about deleting by category, and counts how many
  // times it asked.
  struct
  {
    QObject* Sender = nullptr;
    QUuid ID;
    QString Title;
    int Period = 0;
    int Asked = 0;
  } question;
  bool answer = false;
  Operations->SetOnDeleteByCategoryRequest(
    [&](QObject* ASender, const QUuid& AID, const QString& ATitle, int APeriod, bool& ACanDelete) {
      // The braced list is built before the assignment, so question.Asked + 1 reads the previous
      // count.
      question = {ASender, AID, ATitle, APeriod, question.Asked + 1};
      ACanDelete = answer;
    });
  // Worked: Delete on Bread's June fact cell asks once, with the control as sender, Bread's ID,
  // its title "Хлеб" and period 6. A "no" keeps the one operation and leaves the control
  // unchanged; a "yes" marks it changed.
  Control->SetChangesApplyed();
  FocusBread(6, false);
  Type(Control, Qt::Key_Delete);

  EXPECT_EQ(question.Asked, 1);
  EXPECT_EQ(question.Sender, Control);
  EXPECT_EQ(question.ID, Bread->ID());
  EXPECT_EQ(question.Title, QStringLiteral("Хлеб"));
  EXPECT_EQ(question.Period, 6);
  EXPECT_EQ(Operations->OperationCount(), 1);
  EXPECT_FALSE(Control->DataChanged());

  answer = true;
  Type(Control, Qt::Key_Delete);
  EXPECT_EQ(question.Asked, 2);
  EXPECT_TRUE(Control->DataChanged());
}

// The main grid looks up the real Bread row: a plan shows "По плану - Хлеб", the budget account
// shows its fixed text, and the colour is Bread's.
TEST_F(OperationRequestsTest, TheMainOperationsGridShowsAPlanAndTheBudgetAccountByTheirTitles)
{
  TsxMoneyOperationInfo plan = EmptyMoneyOperationInfo;
  plan.CategoryID = Bread->ID();
  plan.IsPlan = true;
  plan.AccountID = sxConstants::BudgetAccountID;
  TsxMoneyOperationDisplayInfo display;
  Operations->GetOperationDisplayInfo(plan, display);
  EXPECT_EQ(display.CategoryTitle, QStringLiteral("По плану - Хлеб"));
  EXPECT_EQ(display.AccountTitle, QStringLiteral("Бюджетные средства"));
  EXPECT_EQ(display.RowColor, Bread->Color());
}

// Two operations are loaded, Bread is renamed, and they are loaded again. The second load must
// differ from the first and match the display title worked out now, so the titles are read when
// each load runs rather than kept from an earlier one.
TEST_F(OperationRequestsTest, EachLoadShowsTheTitlesTheRowsHaveWhenItRuns)
{
  TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
  info.OperationID = QUuid::createUuid();
  info.CategoryID = Bread->ID();
  info.AccountID = sxConstants::BudgetAccountID;
  info.OperationType = MOT::mtpExpenses;
  info.OperationDate = Date(2025, 3, 15);
  info.Sum = 10;
  // The category titles of a load of two operations of the same rows.
  auto load = [&] {
    Operations->ClearGridData();
    std::vector<TsxMoneyOperationRow*> rows;
    {
      // The guard brackets the load and is committed before it goes out of scope; the texts are
      // read only after that.
      TsxGridLoadGuard guard(*Operations, TsxGridLoadGuard::glpData, Operations, QString());
      for (int i = 0; i < 2; ++i) {
        info.OperationID = QUuid::createUuid();
        rows.push_back(Operations->AddOperation(info));
      }
      guard.Commit();
    }
    std::vector<QString> titles;
    for (TsxMoneyOperationRow* row : rows) {
      EXPECT_NE(row, nullptr);
      if (row)
        titles.push_back(row->GetNode(Operations->CategoryTitles()->GetIndex())->Text());
    }
    return titles;
  };
  const std::vector<QString> before = load();
  Bread->SetTitle(QStringLiteral("Батон"));
  const std::vector<QString> after = load();
  TsxMoneyOperationDisplayInfo display;
  Operations->GetOperationDisplayInfo(info, display);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(before, after);
  // Both rows of the second load must show the very title GetOperationDisplayInfo gives for the
  // same operation.
  EXPECT_EQ(after, std::vector<QString>(2, display.CategoryTitle));
}

// The portfolio is bound alongside the control, its handlers installed and its categories linked
// to the control, and "Золото" is added under Actives. Worked: '3' in the bring-out amount gives
// -3 units while units are available, and -3 in the currency sum once units are forbidden. '4' in
// bring-in gives 4 in the currency sum, dated today.
TEST_F(OperationRequestsTest, ADigitInThePortfolioStartsAnOperationInTheFieldOfItsColumn)
{
  auto* portfolio = NewGrid<TsxPortfolioControl>();
  ASSERT_TRUE(TsxBindManager::BindMore(portfolio, Operations));
  TsxOperationRequestHandlers::Install(*Binder, portfolio);
  TsxLinkedCategoryTable::Build(Control, portfolio);
  const TsxAppointment appointment{"H1", QStringLiteral("Золото")};
  auto* holding = dynamic_cast<TsxPortfolioCategoryRow*>(
    portfolio->GetRow(portfolio->AddNewRow(&appointment, portfolio->Actives()->Misc())));
  ASSERT_NE(holding, nullptr);
  holding->SetID(QUuid::createUuid());
  // Quantitative accounting is set on this config below, so the holding must have one.
  ASSERT_NE(holding->UserConfig(), nullptr);
  const TsxPortfolioControlGridColumns* columns = portfolio->PortfolioColumns();
  auto focus = [&](TsxVisualCol* ACol) { portfolio->SetFocusedNode(ACol->GetIndex(), portfolio->RowIndexOf(holding)); };

  holding->UserConfig()->SetQuantitativeAccounting(REQ::reqAvailable);
  focus(columns->BringOutAmount());
  Type(portfolio, '3');
  ASSERT_EQ(Inserts.size(), 1u);
  EXPECT_EQ(Inserts[0].PortfolioCategoryID, holding->ID());
  EXPECT_EQ(Inserts[0].UnitQuantity, -3);
  EXPECT_EQ(Inserts[0].CurrencySum, 0);

  holding->UserConfig()->SetQuantitativeAccounting(REQ::reqForbidden);
  // The focus is still on the bring-out amount; only the holding's setting changed.
  Type(portfolio, '3');
  ASSERT_EQ(Inserts.size(), 2u);
  EXPECT_EQ(Inserts[1].UnitQuantity, 0);
  EXPECT_EQ(Inserts[1].CurrencySum, -3);

  focus(columns->BringIn());
  Type(portfolio, '4');
  ASSERT_EQ(Inserts.size(), 3u);
  EXPECT_EQ(Inserts[2].CurrencySum, 4);
  EXPECT_EQ(Inserts[2].OperationDate, Date(2025, 6, 15));

  // Shown a past year, the purchase is dated in it: today is outside the year the dialog takes.
  FPeriod->SetCurrentPeriodValue(2024);
  // With 2024 shown, today lies outside that year, so the date becomes the year's last day,
  // 2024-12-31.
  Type(portfolio, '5');
  ASSERT_EQ(Inserts.size(), 4u);
  EXPECT_EQ(Inserts[3].OperationDate, Date(2024, 12, 31));
}

// A focused operation gives its own date. A placeholder gives today in today's month, the 1st in a
// later month and the last day in an earlier one, and no focus gives today. With 2024 shown and no
// focus the date is 2024-12-31, and through the binder a plain widget gets today.
TEST_F(OperationRequestsTest, TheOperationsListDatesANewOperationByItsFocusedRow)
{
  TsxMoneyOperationRow* row = AddBreadExpense(Date(2025, 6, 10));
  ASSERT_NE(row, nullptr);
  auto placeholder = [&](int AMonth) {
    // AMonth - 1 because OutOfPlanRow counts months from 0.
    TsxMoneyOperationRow* outOfPlan = Operations->OutOfPlanRow(AMonth - 1);
    return outOfPlan ? outOfPlan->ChildRow(0) : nullptr;
  };
  struct
  {
    const char* Name;
    TsxCustomRow* Focused;
    TDateTime Expected;
  } const cases[] = {
    {"an operation: its date", row, Date(2025, 6, 10)},
    {"today's period: today", placeholder(6), Date(2025, 6, 15)},
    {"a later period: its first day", placeholder(9), Date(2025, 9, 1)},
    {"an earlier period: its last day", placeholder(3), Date(2025, 3, 31)},
    {"no focused row: today", nullptr, Date(2025, 6, 15)},
  };
  TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
  for (const auto& c : cases) {
    if (c.Focused)
      FocusOperation(c.Focused, Operations->Columns()->FactSumms());
    else
      Operations->SetFocusedNode(-1, -1);
    EXPECT_EQ(Operations->DateForNewOperation(Operations, &info), c.Expected) << c.Name;
  }
  // Shown a past year, without a focused row: today brought into the years shown.
  FPeriod->SetCurrentPeriodValue(2024);
  Operations->SetFocusedNode(-1, -1);
  EXPECT_EQ(Operations->DateForNewOperation(Operations, &info), Date(2024, 12, 31));
  // Any other grid asks for today.
  EXPECT_EQ(TsxOperationRequestHandlers::DateForNewOperation(*Binder, FParent.get(), &info), Date(2025, 6, 15));
}

// A refresh of a tab's filter makes no value of a row the filter refuses, unless the tab holds
// that operation (its deletion must reach the tab) or values are still on their way; the tab
// gets exactly its operations.
TEST_F(OperationRequestsTest, ARefreshSkipsTheRowsTheTabsFilterRefusesUnlessTheTabHoldsThem)
{
  // Two operations are made, one under Bread and a copy under the Expenses group with a new ID,
  // and a tab filtered by Bread's category is set up. Only Bread's row may reach the tab. The
  // preview filter skips a refused row unless the tab holds it or values are still queued for the
  // tab.
  TsxMoneyOperationRow* bread = AddBreadExpense(Date(2025, 6, 10));
  ASSERT_NE(bread, nullptr);
  TsxMoneyOperationInfo info;
  Operations->GetOperations(Operations->RowIndexOf(bread), info);
  info.OperationID = QUuid::createUuid();
  info.CategoryID = Control->Expenses()->ID();
  TsxMoneyOperationRow* other = Operations->AddOperation(info);
  ASSERT_NE(other, nullptr);
  const QUuid breadID = bread->OperationID();
  const QUuid otherID = other->OperationID();

  TsxFilteredMoneyOperations* tab = TsxFilteredMoneyOperations::Create(Bread->ID(), FParent.get());
  FGrids.emplace_back(tab);
  tab->SetPeriodController(FPeriod.get());
  tab->ClearGrid();
  // The filter is written for the tab by class, with Bread's ID as text, and returned to the test,
  // which keeps it alive for the checks below.
  std::unique_ptr<TsxCustomFilter> filter =
    Operations->WriteToFilter(tab, sxFilterClassOf<TsxMoneyOperationsFilterByCategory>(), tab->FilterReader(),
                              sxGUIDRoutines::GUIDToText(Bread->ID()));
  ASSERT_NE(filter, nullptr);
  // A fixed number of event-loop passes lets the queued values reach the tab; the checks after it
  // expect the queue to have been delivered by then.
  for (int i = 0; i < 50; ++i)
    QCoreApplication::processEvents();
  EXPECT_GE(tab->OperationByID(breadID), 0);
  EXPECT_LT(tab->OperationByID(otherID), 0);
  EXPECT_EQ(tab->OperationCount(), 1);

  auto* preview = dynamic_cast<TsxMoneyOperationsRowFilter*>(filter.get());
  ASSERT_NE(preview, nullptr);
  // Gives the operation's index in the main grid, which is what SkipsRow takes.
  const auto row = [&](const QUuid& AID) { return Operations->OperationByID(AID); };
  EXPECT_FALSE(preview->SkipsRow(Operations, row(breadID))) << "a row of the tab goes on";
  EXPECT_TRUE(preview->SkipsRow(Operations, row(otherID))) << "a refused row the tab does not hold";
  EXPECT_FALSE(preview->SkipsRow(Operations, -1)) << "no row: the grid decides";
  // The tab holds the refused operation: its deletion has to reach the tab.
  Operations->GetOperations(row(otherID), info);
  // The tab is made to hold the refused operation, so its deletion would have to reach the tab and
  // the row must not be skipped.
  ASSERT_NE(tab->AddOperation(info), nullptr);
  EXPECT_FALSE(preview->SkipsRow(Operations, row(otherID)));
  // An edit on its way to the tab (queued, not delivered yet): no judging until it arrives.
  ASSERT_TRUE(tab->DeleteRow(tab->OperationByID(otherID)));
  TsxMoneyOperationInfo edited;
  Operations->GetOperations(row(breadID), edited);
  edited.Comment = QStringLiteral("правка");
  // Editing Bread's operation in the main grid queues a value for the tab; while the queue is not
  // empty, the refused row is not skipped either.
  Operations->SetOperations(row(breadID), edited);
  ASSERT_GT(filter->Writer()->QueueCount(), 0);
  EXPECT_FALSE(preview->SkipsRow(Operations, row(otherID)));
  // Once the queue is delivered, the refused row the tab no longer holds is skipped again.
  for (int i = 0; i < 50; ++i)
    QCoreApplication::processEvents();
  EXPECT_TRUE(preview->SkipsRow(Operations, row(otherID)));
}

// The month's row and its "Вне плана" row hold operations but sum none of their texts: their
// account, comment, date and tags cells stay empty text, not the number 0.
TEST_F(OperationRequestsTest, TheRowsThatHoldOperationsShowNoNumberInTheirTextCells)
{
  // The operation gets an account name, so a number or a text leaking into the group rows would
  // show. Both the month's row and its "Вне плана" row must keep text-typed, empty dates, comment,
  // account and tags cells.
  TsxMoneyOperationRow* row = AddBreadExpense(Date(2025, 6, 10));
  ASSERT_NE(row, nullptr);
  row->SetAccountName(QStringLiteral("Наличные"));
  TsxMoneyOperationRow* outOfPlan = Operations->OutOfPlanRow(5);
  ASSERT_NE(outOfPlan, nullptr);
  // The month's row is the parent of the "Вне плана" row.
  TsxCustomRow* month = outOfPlan->GetParentRow();
  ASSERT_NE(month, nullptr);
  ASSERT_TRUE(month->HasChildRows());
  using C = TsxMoneyOperationsColumn;
  // The cast gives both entries of the initializer list the same type.
  for (TsxCustomRow* group : {month, static_cast<TsxCustomRow*>(outOfPlan)})
    for (C col : {C::Dates, C::Comments, C::AccountNames, C::Tags}) {
      TsxCustomNode* node = Operations->OperationNode(group, col);
      ASSERT_NE(node, nullptr);
      // The group's title and the column number are printed on a failure, to tell the eight checks
      // apart.
      EXPECT_EQ(node->ValueType(), TsxNodeValueType::ndvText) << group->Title().toStdString() << ' ' << int(col);
      EXPECT_TRUE(node->Text().isEmpty()) << group->Title().toStdString() << ' ' << int(col) << ": "
                                          << node->Text().toStdString();
    }
}

// The tab is bound next to the main grid and its handlers installed. Its edit and delete requests
// reach the main grid's handlers with the main grid's own copy of the operation (Sum 100, although
// the tab's info had none), and the main grid's "no" comes back in Result. An insert from the tab
// asks nothing.
TEST_F(OperationRequestsTest, ATabsGridSendsItsEditsAndDeletionsToTheMainGridAndKeepsNoCopyOfItsOwn)
{
  TsxMoneyOperationRow* row = AddBreadExpense(Date(2025, 6, 10));
  ASSERT_NE(row, nullptr);
  TsxFilteredMoneyOperations* tab = TsxFilteredMoneyOperations::Create(Bread->ID(), FParent.get());
  FGrids.emplace_back(tab);
  tab->SetPeriodController(FPeriod.get());
  tab->ClearGrid();
  ASSERT_TRUE(TsxBindManager::BindMore(tab, Operations));
  TsxOperationRequestHandlers::Install(*Binder, tab);

  TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
  info.OperationID = row->OperationID();
  // Set to true first, so the false seen afterwards can only come from the declined edit in the
  // main grid.
  info.Result = true;
  // The handler is called directly, without keys or focus, so only the forwarding is exercised.
  tab->OnEditRequest()(tab, info);
  ASSERT_EQ(Edits.size(), 1u);
  EXPECT_EQ(Edits[0].OperationID, row->OperationID());
  EXPECT_EQ(Edits[0].Sum, 100);
  EXPECT_FALSE(info.Result);

  info.Result = true;
  tab->OnDeleteRequest()(tab, &info);
  ASSERT_EQ(Deletes.size(), 1u);
  EXPECT_EQ(Deletes[0].OperationID, row->OperationID());
  EXPECT_FALSE(info.Result);

  // A tab's grid never adds operations of its own.
  TsxMoneyOperationInfo added = EmptyMoneyOperationInfo;
  tab->OnInsertRequest()(tab, added);
  EXPECT_TRUE(Inserts.empty());
}

// The analytics grid asks the main grid for the date and the insert: the date is today, and the
// amount it sends, 12, arrives as it was.
TEST_F(OperationRequestsTest, TheAnalyticsDataGridAsksTheMainGridForNewOperationsDatedToday)
{
  auto* analytics = NewGrid<TsxMoneyAnalyticsGrid>();
  TsxOperationRequestHandlers::Install(*Binder, analytics);
  TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
  EXPECT_EQ(analytics->DateForNewOperation(analytics, &info), Date(2025, 6, 15));
  info.CurrencySum = 12;
  // Fails before the call if no insert handler was installed on the grid.
  ASSERT_TRUE(analytics->OnInsertRequest());
  analytics->OnInsertRequest()(analytics, info);
  ASSERT_EQ(Inserts.size(), 1u);
  EXPECT_EQ(Inserts[0].CurrencySum, 12);
}

// A double click in the table under the portfolio pie or the balance starts nothing; under
// the incomes, the expenses and their pie it asks the main grid for the operation.
TEST_F(OperationRequestsTest, TheAnalyticsTableStartsNewOperationsOnlyUnderTheDiagramsOfCategories)
{
  // The view is parented to FParent but not recorded in FGrids, so the test unbinds it, tears it
  // down and deletes it itself at the end.
  auto* view = new TsxMoneyAnalytics(FParent.get());
  view->init();
  ASSERT_TRUE(TsxBindManager::BindMore(view, Operations));
  TsxMoneyAnalyticsGrid* grid = view->DataGrid();
  ASSERT_NE(grid, nullptr);
  const struct
  {
    const char* Code;
    std::size_t Inserts;
  } cases[] = {{"INCOMES", 1}, {"PORTFOLIO:PIE", 0}, {"EXPENSES", 1}, {"BALANCE", 0}, {"PIE", 1},
               {"CUSTOM", 1}}; // shown as the pie
  // Each diagram is selected before the insert, and the count is reset so each row checks one
  // request. PORTFOLIO:PIE and BALANCE must start nothing.
  for (const auto& [code, inserts] : cases) {
    view->SelectDiagram(code);
    Inserts.clear();
    TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
    info.CategoryID = Bread->ID();
    ASSERT_TRUE(grid->OnInsertRequest()) << code;
    grid->OnInsertRequest()(grid, info);
    EXPECT_EQ(Inserts.size(), inserts) << code;
  }
  view->SelectDiagram("BALANCE");
  Inserts.clear();
  TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
  // An insert with an empty operation under BALANCE must also ask nothing.
  grid->OnInsertRequest()(grid, info);
  EXPECT_TRUE(Inserts.empty());
  // The bindings are dropped before the view is torn down, so nothing bound still refers to it.
  TsxBindManager::Reset();
  view->teardown();
  delete view;
}

// Once the bindings are reset, the handlers left in the grids ask nothing: neither '5' on the
// placeholder nor Insert in the control reaches the insert handler.
TEST_F(OperationRequestsTest, HandlersLeftInGridsDoNothingOnceTheBinderWent)
{
  FocusOperation(JunePlaceholder(), Operations->Columns()->FactSumms());
  TsxBindManager::Reset();
  Type(Operations, '5');
  EXPECT_TRUE(Inserts.empty());
  FocusBread(9, false);
  Type(Control, Qt::Key_Insert);
  EXPECT_TRUE(Inserts.empty());
}

} // namespace

// A letter typed into the comment cell replaced the comment: the dialog opened with that
// letter alone. The letter goes on after the comment, where the next keys follow it.
TEST_F(OperationRequestsTest, ALetterTypedIntoTheCommentGoesOnAfterTheComment)
{
  // An operation with the comment "батон". Typing 'x' in its comment cell must ask for an edit
  // whose comment is "батонx", and must mark the comment among the active attributes.
  TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
  info.OperationID = QUuid::createUuid();
  info.CategoryID = Bread->ID();
  info.AccountID = QUuid::createUuid();
  info.OperationType = MOT::mtpExpenses;
  info.OperationDate = Date(2025, 6, 10);
  info.Sum = 100;
  info.Comment = QStringLiteral("батон");
  TsxMoneyOperationRow* row = Operations->AddOperation(info);
  ASSERT_NE(row, nullptr);
  FocusOperation(row, Operations->Columns()->Comments());
  Type(Operations, 'x');
  ASSERT_EQ(Edits.size(), 1u);
  EXPECT_EQ(Edits[0].Comment, QStringLiteral("батонx"));
  // ActiveAttributes has to include the comment as well, not only carry the new text.
  EXPECT_TRUE(Edits[0].ActiveAttributes.Contains(TsxOperationAttribute::atrComment));
}
