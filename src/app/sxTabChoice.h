#pragma once
// Which tab class and which operations filter fit a row that is to be shown in a separate
// tab. The decision takes only what the tabs service has found out about the row (the grid
// it lies in, its kind, the portfolio group it lies in, whether it has child rows), so that
// it needs none of the tab classes and can be checked as a table.

#include "money/sxMoneyRowKind.h"

#include <cstdint>

// The grid a row comes from.
enum class TsxTabGrid : std::uint8_t
{
  tgMoneyControl,
  tgPortfolio,
  tgTags
};

// Where a portfolio row lies (the nearest of these groups above it, or the group itself).
enum class TsxPortfolioRowGroup : std::uint8_t
{
  prgOther,
  prgAccounts,
  prgDeposits,
  prgMutualFunds,
  prgLoans,         // the loans group or its consumer loans
  prgTargetedLoans  // the targeted loans of the loans group
};

// The tab classes the service opens (one factory function each).
enum class TsxTabClassKind : std::uint8_t
{
  tckNone,
  tckExpenses,
  tckIncomes,
  tckMoneyCategory,
  tckCustomCategory,
  tckTag,
  tckCredit,
  tckDeposit,
  tckDepositList,
  tckAccount,
  tckBudgetaryAccount
};

enum class TsxTabFilterKind : std::uint8_t
{
  tfkNone,
  tfkByCategory,
  tfkByPFCategory,
  tfkByAccount,
  tfkByTagID
};

// What happens instead of a tab of the row itself.
enum class TsxTabRedirect : std::uint8_t
{
  trNone,
  trPortfolioRow,  // the tab of the portfolio row with the row's entity ID
  trTag,           // the tag tab of the tag with the row's entity ID
  trUnknownAccount // a portfolio ID without a row: an error
};

// What the service knows of the row.
struct TsxTabRowFacts
{
  TsxTabGrid Grid = TsxTabGrid::tgMoneyControl;
  // False for a portfolio ID that no row holds.
  bool HasRow = true;
  // The ID is the budgetary pseudo-account's.
  bool IsBudgetary = false;
  TsxMoneyRowKind Kind = TsxMoneyRowKind::mrkCategory;
  // Money control: a category row or a fixed category group (not the two top groups).
  bool IsCategoryRow = false;
  TsxPortfolioRowGroup Group = TsxPortfolioRowGroup::prgOther;
  bool HasChildRows = false;
};

// The log line the service writes when it opens the tab.
enum class TsxTabLogKind : std::uint8_t
{
  tlkNone,
  tlkMoneyCategory,
  tlkPortfolioCategory,
  tlkAccount,
  tlkTag
};

struct TsxTabChoice
{
  TsxTabClassKind TabClass = TsxTabClassKind::tckNone;
  TsxTabFilterKind Filter = TsxTabFilterKind::tfkNone;
  TsxTabRedirect Redirect = TsxTabRedirect::trNone;
  TsxTabLogKind Log = TsxTabLogKind::tlkNone;
  bool operator==(const TsxTabChoice&) const = default;
};

namespace sxTabChoice {

// The whole choice for a row of any of the three grids.
TsxTabChoice Choose(const TsxTabRowFacts& AFacts);
// The account tab of a portfolio row (or of the budgetary ID without a row).
TsxTabChoice ChooseAccountTab(const TsxTabRowFacts& AFacts);
// A portfolio row opens through its account tab: a row of the accounts or deposits group,
// or a loan or a mutual fund (a row of those groups without child rows).
bool OpensAsAccount(const TsxTabRowFacts& AFacts);
// The text of the "AddTab ..." log line.
const char* LogText(TsxTabLogKind AKind);

} // namespace sxTabChoice
