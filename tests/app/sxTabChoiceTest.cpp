// The tab class and filter of a row shown in a separate tab, as a table over every kind of
// row of the three grids.

#include "app/sxTabChoice.h"

#include <gtest/gtest.h>

namespace {

using C = TsxTabClassKind;
using F = TsxTabFilterKind;
using G = TsxPortfolioRowGroup;
using K = TsxMoneyRowKind;
using R = TsxTabRedirect;
using L = TsxTabLogKind;

// One row of a table: the name that labels a failure, the facts handed to the chooser, and the
// whole choice it must return.
struct TsxChoiceCase
{
  const char* Name;
  TsxTabRowFacts Facts;
  TsxTabChoice Expected;
};

// Only Grid, Kind and IsCategoryRow are set; every other fact keeps its default. IsCategoryRow is
// what tells "a category row" (tckMoneyCategory) apart from another row of the same kind
// mrkCategory (tckCustomCategory).
TsxTabRowFacts Money(K AKind, bool ACategoryRow = false)
{
  TsxTabRowFacts facts;
  facts.Grid = TsxTabGrid::tgMoneyControl;
  facts.Kind = AKind;
  facts.IsCategoryRow = ACategoryRow;
  return facts;
}

// The group and HasChildRows together pick the class. For example, prgDeposits gives
// tckDepositList with children and tckDeposit without them.
TsxTabRowFacts Portfolio(G AGroup, bool AChildren)
{
  TsxTabRowFacts facts;
  facts.Grid = TsxTabGrid::tgPortfolio;
  facts.Group = AGroup;
  facts.HasChildRows = AChildren;
  return facts;
}

// HasRow is false, so IsBudgetary alone decides: true gives the budgetary account tab, and false
// gives the trUnknownAccount redirect.
TsxTabRowFacts NoPortfolioRow(bool ABudgetary)
{
  TsxTabRowFacts facts;
  facts.Grid = TsxTabGrid::tgPortfolio;
  facts.HasRow = false;
  facts.IsBudgetary = ABudgetary;
  return facts;
}

// The tags grid has a single kind of row, mrkTag, and it always opens a tckTag tab filtered by tag
// ID.
TsxTabRowFacts TagsRow()
{
  TsxTabRowFacts facts;
  facts.Grid = TsxTabGrid::tgTags;
  facts.Kind = K::mrkTag;
  return facts;
}

// A choice that opens a tab carries no redirect, so trNone is fixed here.
constexpr TsxTabChoice Tab(C AClass, F AFilter, L ALog)
{
  return TsxTabChoice{AClass, AFilter, R::trNone, ALog};
}
// A redirect opens nothing itself, so class, filter and log stay at their none values. A chooser
// that sets any of them alongside a redirect fails the comparison.
constexpr TsxTabChoice Redirect(R ARedirect)
{
  return TsxTabChoice{C::tckNone, F::tfkNone, ARedirect, L::tlkNone};
}

TEST(TabChoice, EveryKindOfRowGetsItsTabClassAndFilter)
{
  // The cases cover all three grids. The whole TsxTabChoice is compared, so a right class with a
  // wrong filter or log kind still fails.
  const TsxChoiceCase cases[] = {
    {"the expenses top group", Money(K::mrkExpenses), Tab(C::tckExpenses, F::tfkByCategory, L::tlkMoneyCategory)},
    {"the incomes top group", Money(K::mrkIncomes), Tab(C::tckIncomes, F::tfkByCategory, L::tlkMoneyCategory)},
    {"a category row", Money(K::mrkCategory, true), Tab(C::tckMoneyCategory, F::tfkByCategory, L::tlkMoneyCategory)},
    {"another money-control row", Money(K::mrkCategory, false),
     Tab(C::tckCustomCategory, F::tfkByCategory, L::tlkMoneyCategory)},
    {"a tag row under an investment group", Money(K::mrkInvestTag), Redirect(R::trPortfolioRow)},
    {"another tag row", Money(K::mrkCategoryTag), Redirect(R::trTag)},
    {"a targeted loan", Portfolio(G::prgTargetedLoans, false), Tab(C::tckCredit, F::tfkByPFCategory, L::tlkAccount)},
    {"a deposits group with deposits", Portfolio(G::prgDeposits, true),
     Tab(C::tckDepositList, F::tfkByPFCategory, L::tlkAccount)},
    {"a deposit", Portfolio(G::prgDeposits, false), Tab(C::tckDeposit, F::tfkByPFCategory, L::tlkAccount)},
    {"an accounts kind with accounts", Portfolio(G::prgAccounts, true),
     Tab(C::tckCustomCategory, F::tfkByPFCategory, L::tlkAccount)},
    {"an account", Portfolio(G::prgAccounts, false), Tab(C::tckAccount, F::tfkByPFCategory, L::tlkAccount)},
    {"the budgetary account", NoPortfolioRow(true), Tab(C::tckBudgetaryAccount, F::tfkByAccount, L::tlkAccount)},
    {"a portfolio ID without a row", NoPortfolioRow(false), Redirect(R::trUnknownAccount)},
    // Every loan (consumer or targeted) gets its burndown tab and every fund its cash-flow
    // tab; the groups holding them are portfolio categories.
    {"a consumer loan", Portfolio(G::prgLoans, false), Tab(C::tckCredit, F::tfkByPFCategory, L::tlkAccount)},
    {"a mutual fund", Portfolio(G::prgMutualFunds, false), Tab(C::tckAccount, F::tfkByPFCategory, L::tlkAccount)},
    {"the loans group", Portfolio(G::prgLoans, true),
     Tab(C::tckCustomCategory, F::tfkByPFCategory, L::tlkPortfolioCategory)},
    {"a targeted-loans group with loans", Portfolio(G::prgTargetedLoans, true),
     Tab(C::tckCustomCategory, F::tfkByPFCategory, L::tlkPortfolioCategory)},
    {"the mutual-funds group", Portfolio(G::prgMutualFunds, true),
     Tab(C::tckCustomCategory, F::tfkByPFCategory, L::tlkPortfolioCategory)},
    {"another holding", Portfolio(G::prgOther, false),
     Tab(C::tckCustomCategory, F::tfkByPFCategory, L::tlkPortfolioCategory)},
    {"a tags-control row", TagsRow(), Tab(C::tckTag, F::tfkByTagID, L::tlkTag)},
  };
  // EXPECT rather than ASSERT lets every failing case be reported in one run, each labelled by its
  // Name.
  for (const TsxChoiceCase& c : cases)
    EXPECT_EQ(sxTabChoice::Choose(c.Facts), c.Expected) << c.Name;
}

// The account tab by itself, for every portfolio row of the table.
TEST(TabChoice, TheAccountTabOfEveryPortfolioRow)
{
  // ChooseAccountTab keeps the log kind at tlkAccount for every row here. It also treats prgOther
  // apart from Choose: without children it gives tckAccount filtered by account, where Choose
  // gives tckCustomCategory by portfolio category.
  const TsxChoiceCase cases[] = {
    {"a row of the loans group", Portfolio(G::prgLoans, false), Tab(C::tckCredit, F::tfkByPFCategory, L::tlkAccount)},
    {"a targeted loan", Portfolio(G::prgTargetedLoans, false), Tab(C::tckCredit, F::tfkByPFCategory, L::tlkAccount)},
    {"deposits with child rows", Portfolio(G::prgDeposits, true),
     Tab(C::tckDepositList, F::tfkByPFCategory, L::tlkAccount)},
    {"a deposit without child rows", Portfolio(G::prgDeposits, false),
     Tab(C::tckDeposit, F::tfkByPFCategory, L::tlkAccount)},
    {"a mutual fund", Portfolio(G::prgMutualFunds, false), Tab(C::tckAccount, F::tfkByPFCategory, L::tlkAccount)},
    {"accounts with child rows", Portfolio(G::prgAccounts, true),
     Tab(C::tckCustomCategory, F::tfkByPFCategory, L::tlkAccount)},
    {"an account without child rows", Portfolio(G::prgAccounts, false),
     Tab(C::tckAccount, F::tfkByPFCategory, L::tlkAccount)},
    {"any other row with child rows", Portfolio(G::prgOther, true),
     Tab(C::tckCustomCategory, F::tfkByPFCategory, L::tlkAccount)},
    {"any other row without child rows", Portfolio(G::prgOther, false),
     Tab(C::tckAccount, F::tfkByAccount, L::tlkAccount)},
    {"the budgetary ID", NoPortfolioRow(true), Tab(C::tckBudgetaryAccount, F::tfkByAccount, L::tlkAccount)},
  };
  // Same loop as above, but run through ChooseAccountTab instead of Choose.
  for (const TsxChoiceCase& c : cases)
    EXPECT_EQ(sxTabChoice::ChooseAccountTab(c.Facts), c.Expected) << c.Name;
}

TEST(TabChoice, TheLogLines)
{
  // Each log kind maps to a fixed text: "AddTab " followed by the kind's name. tlkNone is not
  // checked.
  EXPECT_STREQ(sxTabChoice::LogText(L::tlkMoneyCategory), "AddTab MoneyCategory");
  EXPECT_STREQ(sxTabChoice::LogText(L::tlkPortfolioCategory), "AddTab PortfolioCategory");
  EXPECT_STREQ(sxTabChoice::LogText(L::tlkAccount), "AddTab Account");
  EXPECT_STREQ(sxTabChoice::LogText(L::tlkTag), "AddTab Tag");
}

} // namespace
