/*
 * Maps the facts about a row to a tab class, an operations filter, a redirect and a log kind,
 * using switches alone. Choose branches on the grid. Money-control rows go through
 * ChooseMoneyControl, tag rows get the tag tab, and portfolio rows go to ChooseAccountTab when
 * they have no row or OpensAsAccount accepts them. Every other portfolio row gets a custom
 * category tab. Tab fills in a tab with no redirect, and Redirect fills in a redirect with no tab.
 */
#include "app/sxTabChoice.h"

namespace {

TsxTabChoice Tab(TsxTabClassKind AClass, TsxTabFilterKind AFilter, TsxTabLogKind ALog)
{
  return TsxTabChoice{AClass, AFilter, TsxTabRedirect::trNone, ALog};
}

TsxTabChoice Redirect(TsxTabRedirect ARedirect)
{
  return TsxTabChoice{TsxTabClassKind::tckNone, TsxTabFilterKind::tfkNone, ARedirect, TsxTabLogKind::tlkNone};
}

TsxTabChoice ChooseMoneyControl(const TsxTabRowFacts& AFacts)
{
  using K = TsxMoneyRowKind;
  constexpr auto byCategory = TsxTabFilterKind::tfkByCategory;
  constexpr auto log = TsxTabLogKind::tlkMoneyCategory;
  // Expense and income rows get their own tab classes, and the two tag kinds redirect. Every other
  // kind falls through to the category test below.
  switch (AFacts.Kind) {
  case K::mrkExpenses:
    return Tab(TsxTabClassKind::tckExpenses, byCategory, log);
  case K::mrkIncomes:
    return Tab(TsxTabClassKind::tckIncomes, byCategory, log);
  case K::mrkInvestTag:
    return Redirect(TsxTabRedirect::trPortfolioRow);
  case K::mrkCategoryTag:
    return Redirect(TsxTabRedirect::trTag);
  default:
    break;
  }
  // A category row or a fixed list group gets the money-category tab; any other row gets the
  // custom-category tab. All of them use the by-category filter.
  return Tab(AFacts.IsCategoryRow ? TsxTabClassKind::tckMoneyCategory : TsxTabClassKind::tckCustomCategory,
             byCategory, log);
}

} // namespace

bool sxTabChoice::OpensAsAccount(const TsxTabRowFacts& AFacts)
{
  switch (AFacts.Group) {
  case TsxPortfolioRowGroup::prgAccounts:
  case TsxPortfolioRowGroup::prgDeposits:
    return true;
  // Every loan shows its burndown and every fund its cash flow; their groups stay
  // portfolio categories.
  case TsxPortfolioRowGroup::prgLoans:
  case TsxPortfolioRowGroup::prgTargetedLoans:
  case TsxPortfolioRowGroup::prgMutualFunds:
    // The loans group itself, which has children, answers false. Choose then gives it a custom
    // category tab, while a single loan opens as an account.
    return !AFacts.HasChildRows;
  default:
    return false;
  }
}

TsxTabChoice sxTabChoice::ChooseAccountTab(const TsxTabRowFacts& AFacts)
{
  constexpr auto pf = TsxTabFilterKind::tfkByPFCategory;
  constexpr auto log = TsxTabLogKind::tlkAccount;
  // Without a row, only the budgetary ID gets a tab, filtered by account; any other ID becomes the
  // unknown-account redirect.
  if (!AFacts.HasRow)
    return AFacts.IsBudgetary
             ? Tab(TsxTabClassKind::tckBudgetaryAccount, TsxTabFilterKind::tfkByAccount, log)
             : Redirect(TsxTabRedirect::trUnknownAccount);
  const bool children = AFacts.HasChildRows;
  switch (AFacts.Group) {
  case TsxPortfolioRowGroup::prgLoans:
  case TsxPortfolioRowGroup::prgTargetedLoans:
    // Both loan groups use the credit tab with the portfolio-category filter.
    return Tab(TsxTabClassKind::tckCredit, pf, log);
  case TsxPortfolioRowGroup::prgDeposits:
    return Tab(children ? TsxTabClassKind::tckDepositList : TsxTabClassKind::tckDeposit, pf, log);
  case TsxPortfolioRowGroup::prgMutualFunds:
    return Tab(TsxTabClassKind::tckAccount, pf, log);
  case TsxPortfolioRowGroup::prgAccounts:
    // A row of the accounts group with children opens as a custom category, and a leaf opens as an
    // account.
    return Tab(children ? TsxTabClassKind::tckCustomCategory : TsxTabClassKind::tckAccount, pf, log);
  case TsxPortfolioRowGroup::prgOther:
    break;
  }
  // A parent gets a custom category tab filtered by portfolio category, and a leaf gets an account
  // tab filtered by account.
  return children ? Tab(TsxTabClassKind::tckCustomCategory, pf, log)
                  : Tab(TsxTabClassKind::tckAccount, TsxTabFilterKind::tfkByAccount, log);
}

TsxTabChoice sxTabChoice::Choose(const TsxTabRowFacts& AFacts)
{
  switch (AFacts.Grid) {
  case TsxTabGrid::tgMoneyControl:
    return ChooseMoneyControl(AFacts);
  case TsxTabGrid::tgTags:
    return Tab(TsxTabClassKind::tckTag, TsxTabFilterKind::tfkByTagID, TsxTabLogKind::tlkTag);
  case TsxTabGrid::tgPortfolio:
    break;
  }
  if (!AFacts.HasRow || OpensAsAccount(AFacts))
    return ChooseAccountTab(AFacts);
  return Tab(TsxTabClassKind::tckCustomCategory, TsxTabFilterKind::tfkByPFCategory,
             TsxTabLogKind::tlkPortfolioCategory);
}

const char* sxTabChoice::LogText(TsxTabLogKind AKind)
{
  switch (AKind) {
  case TsxTabLogKind::tlkMoneyCategory:
    return "AddTab MoneyCategory";
  case TsxTabLogKind::tlkPortfolioCategory:
    return "AddTab PortfolioCategory";
  case TsxTabLogKind::tlkAccount:
    return "AddTab Account";
  case TsxTabLogKind::tlkTag:
    return "AddTab Tag";
  case TsxTabLogKind::tlkNone:
    break;
  }
  // tlkNone, the log kind of every redirect, yields an empty text.
  return "";
}
