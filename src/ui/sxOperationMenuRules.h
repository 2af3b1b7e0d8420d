#pragma once
// The decisions behind the operations' context menu, as pure functions over plain inputs: which
// group menu a focused cell asks for and which of its items is the default, which portfolio
// operation each group-menu item starts, what the copy submenu offers for a money-control
// column, the rate a purchase leaves on a holding, and under which country a fund company is
// offered. TsxOperationMenus reads the grids into these inputs and applies the answers.

#include "core/sxCommonTypes.h"
#include "platform/sxColor.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace sxOperationMenuRules {

// The heading of every group menu.
QString HeadingCaption();
// The colour of the headings unless the chosen group gives another ($BBGGRR).
inline constexpr TColor DefaultHeadingColor = 36095;

// --- the group menus ----------------------------------------------------------------------

// The kind of holding a row lies under (portfolio or money-control movement rows).
enum class TsxHoldingKind
{
  hkNone,
  hkDeposits,
  hkMutualFunds,
  hkSecurities,
  hkPreciousMetals,
  hkRealty,
  hkWelfare,
  hkVehicles,
  hkEquipment,
  hkMisc,
  hkCurrentAccounts,
  hkCredits
};

// One item of a group menu: its object name (empty for the plain items), its caption and, for
// the portfolio items, the group its operation goes to and the operation type.
struct TsxGroupMenuItem
{
  const char* Name;
  QString Caption;
  TsxHoldingKind Group = TsxHoldingKind::hkNone;
  TsxMoneyOperationType Type = TsxMoneyOperationType::mtpUnknown;
  // An action of the main window's list ("acDeposit_Increase"): the item triggers it.
  bool IsAction = false;
};

struct TsxGroupMenuDef
{
  const char* Name;
  std::vector<TsxGroupMenuItem> Items; // after the heading
};

// The thirteen group menus in their order, "pmNew" first.
const std::vector<TsxGroupMenuDef>& GroupMenus();
// The menu named AName; null when there is none.
const TsxGroupMenuDef* GroupMenu(const QString& AName);
// The portfolio item named AName ("acDeposit_Increase", "miMetalsBuy", ...); null when none.
const TsxGroupMenuItem* PortfolioItem(const QString& AName);
// The group menu of a kind of holding; empty for none.
QString MenuOfHolding(TsxHoldingKind AKind);

// The link type a portfolio operation's category is looked up by.
TsxMoneyOperationType LinkTypeOf(TsxMoneyOperationType AType);

// --- expenses on a linked asset ("Расходы на") ---------------------------------------------

// The asset groups whose holdings an expense kind ("Flat", "Vehicles", "Equipment", "Computer",
// "Services") may be spent on, in the order they are listed; none for any other kind.
std::vector<TsxHoldingKind> LinkedAssetHoldings(const QByteArray& AExpenseKind);
// Whether the submenu is offered at all for a row under the expense kind.
bool OffersLinkedAssets(const QByteArray& AExpenseKind);

// --- the default item by the clicked portfolio column --------------------------------------

enum class TsxPortfolioColumnKind
{
  pckOther,
  pckBringIn,
  pckBringInAmount,
  pckBringOut,
  pckBringOutAmount,
  pckCurrentSum,
  pckCurrentAmount,
  pckStatedProfit,
  pckAccumulatedInterest,
  pckAccumulatedFee
};

struct TsxMenuDefault
{
  bool KnownMenu = false; // false: a menu without defaults (logged by the caller)
  int Item = -1;          // the index among the menu's items after the heading; -1: none
};
TsxMenuDefault PortfolioMenuDefault(const QString& AMenu, TsxPortfolioColumnKind AColumn);

// --- the context menu ------------------------------------------------------------------------

enum class TsxMenuPage
{
  mpOther,
  mpMoneyControl,
  mpPortfolio,
  mpOperations
};

// The topmost group of a money-control row.
enum class TsxTopGroup
{
  tgNone,
  tgIncomes,
  tgExpenses,
  tgMovement
};

struct TsxContextMenuInput
{
  TsxMenuPage Page = TsxMenuPage::mpOther;
  bool HasFocusedNode = false;
  bool HasFocusedRow = false;
  // The focused column is the category-title column (the first one).
  bool TitleColumn = false;
  // The focused column is a header column (the title, or a fixed column beside it).
  bool ColumnIsHeader = false;
  bool RowHasID = false;
  bool RowIsHeader = false;
  bool RowReadOnly = false;
  bool NodeReadOnly = false;
  // The operations page: the focused operation has a category and an operation ID; it is a plan.
  bool OperationHasIDs = false;
  bool PlanOperation = false;
  // The money control: the row's topmost group and the holding found for it (the movement
  // group, or the investment subgroup of the incomes or the expenses); the portfolio: the
  // row's group.
  TsxTopGroup Top = TsxTopGroup::tgNone;
  TsxHoldingKind Holding = TsxHoldingKind::hkNone;
  TsxPortfolioColumnKind Column = TsxPortfolioColumnKind::pckOther;
};

struct TsxContextMenuState
{
  QString GroupMenu;      // empty: none imported
  QString DefaultItem;    // the caption of the default item of the imported items; empty: none
  bool CopyDefaults = false;
  bool TitleFocus = false;
  bool EditEnabled = false;
  bool EditVisible = false;
  QString EditCaption;
  bool CopyPlanToFactVisible = false;
  bool CopyPlanToFactEnabled = false;
  bool AddCopyVisible = false;
  bool CopyToVisible = false;
  bool DeleteVisible = false;
  bool DeleteEnabled = false;
  bool AddOpDefaultVisible = false;
};
TsxContextMenuState ContextMenuState(const TsxContextMenuInput& AInput);

// --- the copy submenu -----------------------------------------------------------------------

struct TsxPeriodItem
{
  QString Name;
  int Value = 0;
};

struct TsxCopyMenuInput
{
  std::vector<TsxPeriodItem> Periods; // of the period controller, in order: indexes 1, 2, ...
  int ColumnPeriod = -1;              // the index (from 1) of the focused column's period; -1: none
  bool PlanColumn = false;
  bool AllYears = false;
  int TodayPeriod = -1; // the index (from 1) of today's period; -1: outside the periods
  // The focused node is editable, or the focused row is the incomes or the expenses group.
  bool EditableOrMainGroup = false;
  bool SelectedYearIsCurrent = false;
  int CurrentMonth = 1; // 1..12
};

struct TsxCopyMenuItem
{
  QString Caption;
  int Tag = 0;
  bool Enabled = false;
  bool Default = false;
  bool IntoFact = false; // the own period of a plan column: plans become facts
};

struct TsxCopyMenuState
{
  QString Caption;
  bool Enabled = false;
  std::vector<TsxCopyMenuItem> Periods;
  bool TillEndOfYearVisible = false;
  bool TillEndOfYearEnabled = false;
  int TillEndOfYearTag = 0;
  bool TillCurrentMonthVisible = false;
  bool TillCurrentMonthEnabled = false;
  int TillCurrentMonthTag = 0;
  QString TillCurrentMonthCaption;
};
TsxCopyMenuState CopyMenuState(const TsxCopyMenuInput& AInput);

// --- after a purchase with quantity accounting ----------------------------------------------

// The rate a holding takes from its purchase: the unit price when above 0, else the whole part
// of sum / quantity; 0 when none can be had.
double RateAfterPurchase(double AUnitPrice, double ASum, double AQuantity);

// --- the companies of funds ------------------------------------------------------------------

struct TsxFundInfo
{
  QByteArray Currency;
  QByteArray OwnerCode;
  QString OwnerTitle;
};

struct TsxFundCompany
{
  QString Title;
  QByteArray OwnerCode;
  QString Country; // "Россия", "Украина", "Казахстан" or "Беларусь"
};

QString CountryOfCurrency(const QByteArray& ACurrency);
// One entry per company with an owner title that AShown does not claim, ordered by title.
std::vector<TsxFundCompany> FundCompanies(const std::vector<TsxFundInfo>& AFunds,
                                          const std::function<bool(const QByteArray& AOwnerCode)>& AShown);

} // namespace sxOperationMenuRules
