#pragma once
// Which cells one money operation goes into. Every total of the money control, the portfolio
// and the tags control is a summary node; an operation counts in it once one of the value
// nodes of its operation row is registered there. This unit decides those registrations for
// one operation: from the operation's record and what the binder already resolved (the rows
// the operation concerns, where they lie, their currencies, where the date falls), it lists
// the links (target grid, target row, target column, source column of the operation row,
// aggregation kind). It touches no grid: the binder turns the list into registrations.
//
// The binder keeps, per operation, the registrations it made from the last list; after an
// edit it removes them all and registers the new list. So the list is complete by itself:
// what an earlier state of the operation needed is simply absent from it.
//
// A registration that repeats a pair already registered changes nothing in the formula graph,
// so the first link of a (row, column, source) wins and later ones are left out of the list;
// rows are compared by the identities the binder gives (two roles may name one row).
//
// Applying a link: the operation row's node in column Source is registered at the target
// node with Kind. The target row is the context's row of the role; lrInvestTagRow is the
// holding's invest-tag row under K's parent (K itself when it has children) and
// lrMoneyControlTagRow the tag row of tag Tag under the category's parent, both found or
// created by the binder; the lrTag... roles are the counter rows of tag Tag in the tags
// control. The target column: lcPeriodPlan and lcPeriodFact are the plan and fact column of
// the date's period in that grid's column set, lcIncomingTotals(Plan) the money control's
// incoming totals, lcOpsTotals the tags control's OpsTotals, any other the portfolio column
// that PortfolioColumn answers. Everything else the binding does (internal-link counters,
// marking the holding changed, showing counter rows, titles and colours) stays with the
// binder.

#include "core/sxCommonTypes.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxPortfolioControlGridColumns.h"

#include <QUuid>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The grid a link goes into.
enum class TsxLinkGrid : std::uint8_t
{
  lgMoneyControl,
  lgPortfolio,
  lgTagsControl
};

// The row a link goes into, by its role for the operation; the binder maps each role to the
// row it resolved (the tag roles with the link's tag index).
enum class TsxLinkRow : std::uint8_t
{
  lrCategory,             // K: the category row (a group's "Unknown" row in place of the group)
  lrAccountGroupCategory, // G: the money-control row linked to the account's group
  lrAccount,              // A: the account's portfolio row
  lrHolding,              // H: the holding's portfolio row
  lrExpensesAccounts,     // Expenses.Accounts: fees of accounts
  lrExpensesLoans,        // Expenses.Loans: fees and charges of loans
  lrInvestResultCategory, // K's linked income category: the results of investments
  lrInvestTagRow,         // the holding's row under K's parent (found or created by the binder)
  lrMoneyControlTagRow,   // the tag's row under the category's parent (found or created)
  lrTagIncomes,           // the tag's counter rows in the tags control
  lrTagExpenses,
  lrTagLoans,
  lrTagTransfers,
  lrTagInvestments
};

// The portfolio columns operations feed, by code (the plan twins end in Plan; Incoming_ and
// Following_ hold operations dated before and after the portfolio's shown range).
// clang-format off
#define SX_OPERATION_LINK_PORTFOLIO_COLUMNS(X) \
  X(BringIn) X(BringInPlan) X(BringInAmount) X(BringInAmountPlan) \
  X(BringOut) X(BringOutPlan) X(BringOutAmount) X(BringOutAmountPlan) \
  X(AccumulatedInterest) X(AccumulatedInterestPlan) X(AccumulatedInterestSum) X(AccumulatedInterestSumPlan) \
  X(AccumulatedFee) X(AccumulatedFeePlan) X(CapitalizedAmount) X(CapitalizedAmountPlan) X(StatedResultSum) \
  X(Incoming_BringIn) X(Incoming_BringInPlan) X(Incoming_BringInAmount) X(Incoming_BringInAmountPlan) \
  X(Incoming_BringOut) X(Incoming_BringOutPlan) X(Incoming_BringOutAmount) X(Incoming_BringOutAmountPlan) \
  X(Incoming_Interest) X(Incoming_InterestPlan) X(Incoming_Fee) X(Incoming_FeePlan) \
  X(Incoming_CapitalizedAmount) X(Incoming_CapitalizedAmountPlan) X(Incoming_StatedResultSum) \
  X(Incoming_Rests) X(Incoming_RestsPlan) \
  X(Following_BringIn) X(Following_BringInPlan) X(Following_BringInAmount) X(Following_BringInAmountPlan) \
  X(Following_BringOut) X(Following_BringOutPlan) X(Following_BringOutAmount) X(Following_BringOutAmountPlan) \
  X(Following_Interest) X(Following_InterestPlan) X(Following_Fee) X(Following_FeePlan) \
  X(Following_CapitalizedAmount) X(Following_CapitalizedAmountPlan) \
  X(Following_Rests) X(Following_RestsPlan)
// clang-format on

// The column a link goes into. lcPeriodPlan and lcPeriodFact are the grid's plan and fact
// column of the period that holds the operation's date (money control or portfolio);
// lcIncomingTotals(Plan) take a money-control link whose date lies outside the shown periods;
// lcOpsTotals is the tags control's counter column; the rest are the portfolio's fixed
// columns of the same code.
enum class TsxLinkColumn : std::uint8_t
{
  lcPeriodPlan,
  lcPeriodFact,
  lcIncomingTotalsPlan,
  lcIncomingTotals,
  lcOpsTotals,
#define SX_OPERATION_LINK_COLUMN_VALUE(Name) lc##Name,
  SX_OPERATION_LINK_PORTFOLIO_COLUMNS(SX_OPERATION_LINK_COLUMN_VALUE)
#undef SX_OPERATION_LINK_COLUMN_VALUE
};

// One registration: the operation row's node in Source is registered at the node of Row in
// Column of Grid with Kind. Tag is the index of the tag (in the context's tag count) for the
// tag roles, 0 otherwise.
struct TsxOperationLink
{
  TsxLinkGrid Grid = TsxLinkGrid::lgMoneyControl;
  TsxLinkRow Row = TsxLinkRow::lrCategory;
  TsxLinkColumn Column = TsxLinkColumn::lcPeriodFact;
  TsxValueAggregation Kind = TsxValueAggregation::vaAdd;
  std::uint16_t Tag = 0;
  TsxMoneyOperationsColumn Source = TsxMoneyOperationsColumn::FactSumms;

  bool operator==(const TsxOperationLink&) const = default;
};

using TsxOperationLinkList = std::vector<TsxOperationLink>;

// Where a row lies in the portfolio: the row itself or one of its ancestors is the named
// group or kind; ppOther for any other row and for no row.
enum class TsxPortfolioPlace : std::uint8_t
{
  ppOther,
  ppCash,           // AccountCurrents.Cash
  ppAccountCurrent, // AccountCurrents, other than Cash
  ppLoan,           // Loans
  ppDeposit,        // Investments.Deposits
  ppRealty,         // Investments.Realty
  ppInvestment,     // Investments, other than Deposits and Realty
  ppAsset           // Actives
};

// Where the operation's date lies against a grid's shown periods.
enum class TsxDatePlace : std::uint8_t
{
  dpInside,
  dpBefore,
  dpAfter
};

// The topmost money-control row above the category row.
enum class TsxCategoryTop : std::uint8_t
{
  ctOther,
  ctIncomes,
  ctExpenses
};

// An identity of a resolved row; the unit compares identities and never follows them.
// Null: the row is missing.
using TsxLinkRowIdentity = const void*;

// What the binder resolved for one operation before asking for its links.
struct TsxOperationLinkContext
{
  // The rows, by identity (null: missing)
  TsxLinkRowIdentity Category = nullptr;             // K
  TsxLinkRowIdentity AccountGroupCategory = nullptr; // G
  TsxLinkRowIdentity Account = nullptr;              // A
  TsxLinkRowIdentity Holding = nullptr;              // H
  TsxLinkRowIdentity ExpensesAccounts = nullptr;
  TsxLinkRowIdentity ExpensesLoans = nullptr;
  TsxLinkRowIdentity InvestResultCategory = nullptr; // K's linked category of type mtpIncomes

  // Where the account and the holding lie, and what of them matters
  TsxPortfolioPlace AccountPlace = TsxPortfolioPlace::ppOther;
  TsxPortfolioPlace HoldingPlace = TsxPortfolioPlace::ppOther;
  bool HoldingForcesIncome = false; // the holding's ForceIncomeToIncomes
  bool HoldingCountsUnits = false;  // the holding requires quantitative accounting (reqRequired)
  QUuid AccountCurrencyID;
  QUuid HoldingCurrencyID;
  QUuid MainCurrencyID; // of the global currency list

  // The category
  TsxCategoryTop CategoryTop = TsxCategoryTop::ctOther;
  bool CategoryUnderMovement = false; // K is or lies under Movement
  // The investment tag row may be used: K's parent (K itself with children) exists and lies
  // under none of Incomes.Investment, Expenses.Investment and Movement.
  bool InvestTagRowAllowed = false;
  // The money-control tag rows may be used: the parent of the category's own row (the row
  // itself with children; none for a top row) exists and lies under none of those three.
  bool CategoryTagRowsAllowed = false;

  // The operation's tags that exist in the tags control: indexes 0..TagCount-1
  int TagCount = 0;

  // The date against the money control's and the portfolio's shown periods
  TsxDatePlace MoneyDatePlace = TsxDatePlace::dpInside;
  TsxDatePlace PortfolioDatePlace = TsxDatePlace::dpInside;

  // The holding's BringIn node already sums an operation of type mtpExpenses or
  // mtpPortfolioIncPos dated the same day as this one.
  bool SameDayBringIn = false;
};

// The facts about an operation that decide its links, derived from its record and context.
struct TsxOperationFlags
{
  bool Cheque = false;           // the head row of a receipt
  bool Loan = false;             // concerns a loan (its account, or a loan holding moved)
  bool Current = false;          // the holding is a current account
  bool AssetLike = false;        // the holding is an asset or realty
  bool Invest = false;           // the holding is an investment, or asset-like
  bool ForceIncome = false;      // a deposit that books its interest as income
  bool OnCapitalization = false; // booked on the capitalisation pseudo account
  bool PseudoAccount = false;    // no account, or a pseudo account
};

class TsxOperationLinks
{
public:
  using ColGetter = TsxVisualCol* (TsxPortfolioControlGridColumns::*)() const;

  // The type an operation of unknown type takes: mtpIncomes under Incomes, mtpExpenses under
  // Expenses; otherwise, with a holding, mtpPortfolioDecPos for a negative sum or quantity
  // and mtpPortfolioIncPos else. A known type is kept. The binder writes a changed type back
  // into the operation row before it asks for the links.
  static TsxMoneyOperationType InferType(const TsxMoneyOperationInfo& AInfo, TsxCategoryTop ACategoryTop,
                                         bool AHasHolding);

  static TsxOperationFlags Flags(const TsxMoneyOperationInfo& AInfo, const TsxOperationLinkContext& AContext);
  // Whether the two records hold the same value in every field of an operation (amounts
  // compared exactly).
  static bool SameRecord(const TsxMoneyOperationInfo& A, const TsxMoneyOperationInfo& B);
  // The same over the fields the data file keeps of an operation: all but the tags of its
  // category, which a record read from the file does not carry (a grid's record may).
  static bool SameStoredRecord(const TsxMoneyOperationInfo& A, const TsxMoneyOperationInfo& B);
  // Whether an operation written over with ANew has the links it had with AOld, in the same
  // context: the records differ at most in the amount and the rate in the account's currency,
  // which no link follows (the cells take the new values through the links they have).
  static bool KeepsLinks(const TsxMoneyOperationInfo& AOld, const TsxMoneyOperationInfo& ANew);
  // Whether an operation booked on AAccountID has no real account: none, the capitalisation or
  // the budget pseudo account. A holding's income of that kind stays in the holding (its
  // position grows); one paid into a real account leaves it there.
  static bool IsPseudoAccount(const QUuid& AAccountID);
  // Whether the operation names its holding's currency as its own yet keeps another amount in
  // the holding's currency than its own amount: the numbers of a currency relabelled stay what
  // they were (a rouble loan repaid in dollars keeps the roubles it took once the roubles are
  // named dollars). The amount kept for the holding is then what moves the holding.
  static bool KeepsOtherHoldingAmount(const TsxMoneyOperationInfo& AInfo, const QUuid& AHoldingCurrencyID);
  // The cell of the amount by which the operation moves its holding, in the holding's terms:
  // its quantity for a holding counted in pieces; its own amount for a holding in its currency
  // (unless it keeps another for the holding); what the account gave or took for a holding in
  // the account's currency; else the amount kept in the holding's currency.
  static TsxMoneyOperationsColumn HoldingAmountNode(const TsxMoneyOperationInfo& AInfo,
                                                    const TsxOperationLinkContext& AContext);
  // The cell of the commission in the currency of the account's or the holding's row (ARow):
  // the operation's own commission for a row in its currency (not for a holding whose amount
  // the operation keeps apart from its own), at the holding's rate for a row in the holding's
  // currency, else at the account's.
  static TsxMoneyOperationsColumn CommissionNode(const TsxMoneyOperationInfo& AInfo,
                                                 const TsxOperationLinkContext& AContext, TsxLinkRow ARow);
  // The cell of a loan repayment's charge (its interest part) in the loan's own currency: the
  // charge itself when the loan is in the operation's currency (or either names none), in the
  // main currency for a loan in the main currency, at the account's rate for a loan in the
  // account's currency, and for a loan in any other currency, or one whose amount the
  // operation keeps apart from its own, its share of the payment at the loan's rate, so the
  // principal and the interest add up to what the loan moved by.
  static TsxMoneyOperationsColumn LoanChargeNode(const TsxMoneyOperationInfo& AInfo, const QUuid& ALoanCurrencyID,
                                                 const QUuid& AMainCurrencyID, const QUuid& AAccountCurrencyID);
  // The tags control's counter row an operation of the type counts in (incomes, expenses,
  // loans, transfers, investments); empty when it counts in none.
  static std::optional<TsxLinkRow> TagCounterRow(TsxMoneyOperationType AType, const TsxOperationFlags& AFlags);

  // The links of the operation, in the order they are to be registered. AOut is cleared
  // first (pass the same list again to spare allocations). The record's type is taken as it
  // is (infer it first).
  static void Collect(const TsxMoneyOperationInfo& AInfo, const TsxOperationLinkContext& AContext,
                      TsxOperationLinkList& AOut);
  static TsxOperationLinkList Links(const TsxMoneyOperationInfo& AInfo, const TsxOperationLinkContext& AContext);

  // The grid of a row role.
  static TsxLinkGrid GridOf(TsxLinkRow ARow);
  // The context's identity of a role (the tag roles and the rows the binder finds or creates
  // have none: null).
  static TsxLinkRowIdentity IdentityOf(TsxLinkRow ARow, const TsxOperationLinkContext& AContext);
  // The portfolio column set's getter of a portfolio fixed column; null for the other columns.
  static ColGetter PortfolioColumn(TsxLinkColumn AColumn);
  // The code of a column ("BringIn", "Incoming_Rests", "PeriodFact"...).
  static const char* ColumnCode(TsxLinkColumn AColumn);
  // A readable line for a link, for logs and test failures.
  static std::string ToString(const TsxOperationLink& ALink);
};
