#pragma once
// The choices behind the main window's new operations: which category, account and currency
// a new income or expense starts with, by the page shown and its focused or filtered row;
// which account a transfer, interest or charge is made on; the currency and kind of an
// operation dragged from one portfolio row onto another. Pure: the rows come in as facts, so
// each rule is tested as a table.

#include "core/sxCommonTypes.h"

#include <QUuid>
#include <functional>
#include <optional>

namespace sxNewOperationRules {

// What a rule needs to know of a money-control row.
struct TsxRowFacts
{
  QUuid ID;
  // A money category row (not a tag row, a header or a total).
  bool IsMoneyCategory = false;
  bool HasChildRows = false;
  QUuid DefaultItemID; // empty: none
  QUuid FirstChildID;  // empty: none
  // Its topmost parent is the group of the operation (incomes or expenses).
  bool UnderGroup = false;
  // It lies under (or is) that group's investment subgroup.
  bool UnderGroupInvestment = false;
};

// The money-control row of an ID; nothing when there is none.
using TsxRowLookup = std::function<std::optional<TsxRowFacts>(const QUuid& AID)>;

// The focused cell of the money control.
struct TsxFocusedCell
{
  QUuid RowID;
  bool RowReadOnly = false;
  bool ColReadOnly = false;
  bool NodeReadOnly = false;
};

// A filtered operations tab shown: its filter's row.
struct TsxFilterFacts
{
  QUuid FilterID;
  // The filter is a current account of the portfolio without child rows.
  bool IsCurrentAccount = false;
  QUuid AccountCurrencyID;
};

struct TsxNewOperationFacts
{
  TsxMoneyOperationType OperationType = TsxMoneyOperationType::mtpExpenses; // incomes or expenses
  QUuid GroupID;                                                            // the incomes or expenses group
  // The money control is the page shown and has a focused cell.
  std::optional<TsxFocusedCell> Focused;
  // A filtered operations tab is the page shown.
  std::optional<TsxFilterFacts> Filter;
  // The group's last-used sub-category; empty: none.
  QUuid LastUsedID;
};

struct TsxNewOperationChoice
{
  // The money control adds the operation at its focused cell; nothing else is asked.
  bool AddAtFocusedCell = false;
  QUuid CategoryID;
  QUuid AccountID;
  QUuid CurrencyID;
};

// A new income (mtpIncomes) or expense (mtpExpenses).
TsxNewOperationChoice NewOperation(const TsxNewOperationFacts& AFacts, const TsxRowLookup& ARows);

// The category a row's default item stands for: its default item, or that item's own default
// item when it has one; empty without a default item.
QUuid DefaultCategoryOf(const QUuid& ARowID, const TsxRowLookup& ARows);

// The holding a transfer, interest or charge is made on: the focused portfolio row when it
// qualifies, else the current accounts' bank account.
QUuid AccountOperationHolding(bool AFocusedQualifies, const QUuid& AFocusedID, const QUuid& ABankAccountID);

// The way a transfer goes: out of the focused account from its column of money taken out
// (AFocusedOnBringOut), else into the account it is made on.
TsxMoneyOperationType TransferOperationType(bool AFocusedQualifies, bool AFocusedOnBringOut);

// An operation dragged from one portfolio row onto another.
struct TsxDragDropFacts
{
  QUuid SourceCurrencyID;
  QUuid DestinationCurrencyID;
  QUuid MainCurrencyID;
  bool DestinationUnderCredits = false;
};
struct TsxDragDropChoice
{
  QUuid CurrencyID;
  TsxMoneyOperationType OperationType = TsxMoneyOperationType::mtpPortfolioIncPos;
};
TsxDragDropChoice PortfolioDragDrop(const TsxDragDropFacts& AFacts);

} // namespace sxNewOperationRules
