#pragma once
// Operations asked for from the cells and keys of the money grids: a digit typed into a
// money-control cell starts a new operation of that category and month, Insert in a portfolio
// cell starts one for that account, Delete removes the operations behind a cell, and typing
// into the amount or comment column of the operations list opens the operation with what was
// typed. All of them end as the main operations grid's requests, which the money pages pass
// on to the main window. Beside them: the date a new operation starts with, and the texts and
// colour of an operation row.
//
// The decisions are pure functions below; TsxOperationRequestHandlers hangs them on the grids
// of a binder.

#include "core/sxCommonTypes.h"
#include "money/sxMoneyOperationInfo.h"

#include <QByteArray>
#include <QChar>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

class TsxBinderMoneyCoOps;
class TsxCategoryEditVisualGrid;
class TsxCustomNode;
class TsxCustomRow;
class TsxMoneyControl;
class TsxMoneyOperations;
class TsxPortfolioControl;

namespace sxOperationRequests {

// --- keys ---
// '+', '-', '=' and the digits: typed into an amount cell they open an operation.
bool IsAmountTriggerKey(QChar AKey);
bool IsDigitKey(QChar AKey);

// --- cells ---
// A cell that takes a new operation: its node exists, is neither read-only nor a header, and
// its row is not one without an ID (group rows, the empty row that takes a new operation).
bool IsCellEditable(const TsxCustomNode* ANode);

// --- the date of a new operation from the money control ---
struct TsxDefaultDateInput
{
  TDateTime Today = 0;
  TDateTime LastUsedDate = 0; // 0: none
  bool AllYearsMode = false;
  int Year = 0;               // the year shown (single-year mode)
  int ActivePeriodValue = -1; // the month, or the year in the all-years mode; -1: none
  // The period is the one of the focused cell; false: no period cell is focused (a total,
  // a title) and the control answered today's period or none.
  bool PeriodFocused = true;
  bool IsPlan = false;
};
// The day of the last used date (today's day in today's month when none) in the month the
// control shows; a month with no such day gets its last day, a later month without a last
// used date its first day for a fact and its last for a plan. Today when no date can be made.
// Without a focused period cell: today in today's year, else January (a later year) or
// December (an earlier one). A fact in today's month is never dated after today: a later day
// there is only the remembered day, not one the user chose.
TDateTime DefaultDateInActivePeriod(const TsxDefaultDateInput& AInput);

// --- the date remembered after a new operation ---
struct TsxRememberedDateInput
{
  TDateTime Proposed = 0;  // the date the new operation was offered with
  TDateTime Confirmed = 0; // its date once the user confirmed it
  TDateTime Today = 0;     // today when it was offered
  bool DayRemembered = false; // a day chosen earlier is remembered (not today from the clock)
};
// The day the next new operation starts from: the confirmed date, or none (std::nullopt) when
// the user kept a day the program chose from the clock - today itself, or, with no day
// remembered, today's day number in another month. Such a day follows the clock: after
// midnight the next operation starts on the new day. A day the user changed is kept.
std::optional<TDateTime> DateToRemember(const TsxRememberedDateInput& AInput);

// --- keys in the operations list ---
enum class TsxOperationsKeyAction
{
  okaNone,
  okaNewOperation, // a new operation, the typed digit as its currency sum
  okaEditAmount,   // edit the focused operation, the typed digit as its first fact value
  okaEditComment   // edit the focused operation, the typed character as its comment
};
struct TsxOperationsKeyContext
{
  bool AmountColumn = false;  // the focused column is the fact or plan amount
  bool CommentColumn = false; // the focused column is the comment
  bool PlaceholderRow = false;
  bool RowHasIndex = false;
  bool CanInsert = false; // the main operations grid has an insert handler
  bool CanEdit = false;   // ... an edit handler
};
// What a typed character asks for in a focused, editable cell of the operations list.
TsxOperationsKeyAction OperationsKeyAction(QChar AKey, const TsxOperationsKeyContext& AContext);
// The first fact value of an edit asked for by an amount key: the digit, 0 for the signs.
double TypedFactValue(QChar AKey);

// --- digits in the portfolio ---
enum class TsxPortfolioDigitColumn
{
  pdcBringIn,
  pdcBringInAmount,
  pdcBringOut,
  pdcBringOutAmount,
  pdcOther
};
// Writes the typed digit into the field the column stands for: the currency sum, or the
// quantity in an amount column of a holding counted in units; money taken out is negative.
void ApplyPortfolioDigit(TsxPortfolioDigitColumn AColumn, TsxRequiredAttribute AQuantitativeAccounting, int ADigit,
                         TsxMoneyOperationInfo& AInfo);

// --- new operations from the analytics view ---
// Whether a double click in the table of the analytics diagram with this code starts a new
// operation: only the incomes, the expenses and the pie of the expenses show categories that
// take one; the portfolio pie and the balance show holdings, every other code nothing.
bool AnalyticsDiagramTakesNewOperations(const QByteArray& ADiagramCode);

// --- the texts and colour of an operation row ---
// What the rows of an operation tell, found beforehand: its category in the money control,
// its account and its holding in the portfolio, and the money-control row linked to the
// account's group.
struct TsxOperationDisplayRows
{
  bool HasCategory = false;
  TColor CategoryColor = 0;
  QString CategoryNamePath;
  QString CategoryUserTitle;
  // The category is the catch-all item of its parent, has no children and is not available:
  // it shows as its parent.
  bool CategoryIsUnavailableUnknown = false;
  QString ParentNamePath;

  bool HasAccount = false;
  bool AccountUnderCurrents = false;
  QString AccountAccountTitle; // the title a current account is known by
  QString AccountTitle;

  bool HasHolding = false;
  bool HoldingHasChildren = false;
  TColor HoldingColor = 0;
  QString HoldingUserTitle;
  QString HoldingTitle;

  QUuid AccountOverturnID; // the row linked to the account's group; null for none
};
TsxMoneyOperationDisplayInfo OperationDisplayInfo(const TsxMoneyOperationInfo& AInfo,
                                                  const TsxOperationDisplayRows& ARows);

} // namespace sxOperationRequests

// Hangs the requests on the grids of a binder: the keys of the money control, the portfolio
// and the operations grids, the new-operation requests of the money control and the
// portfolio, the date of a new operation, the renewal of an operation row, the invest result,
// the display info of the main operations grid, and the forwarding of the edit and delete
// requests of the tabs' grids and the analytics data grid to the main operations grid.
//
// The handlers find the binder again at each call, through the bind manager and the main
// operations grid: a binder that went leaves them doing nothing.
class TsxOperationRequestHandlers : public QObject
{
public:
  // The money control and the main operations grid of the binder.
  static void Install(TsxBinderMoneyCoOps& ABinder);
  // A grid that joins the binder: the portfolio, an operations grid of a tab, the analytics
  // view (its data grid) or the analytics data grid (the money control and the main
  // operations grid too); anything else is left. Installing again replaces what was there.
  static void Install(TsxBinderMoneyCoOps& ABinder, QObject* AGrid);

  // --- the requests (public for the handlers and for tests) ---
  // The main operations grid adds the record when its owner accepts it; an accepted
  // record's date is remembered as the last used date (DateToRemember).
  static void NewOperation(TsxBinderMoneyCoOps& ABinder, TsxMoneyOperationInfo& AInfo);
  // A new operation filled from the grid's focused node, with a currency sum when given;
  // true when it was accepted.
  static bool NewOperationFromFocusedCell(TsxBinderMoneyCoOps& ABinder, TsxCategoryEditVisualGrid* AGrid,
                                          double ACurrencySum = 0);
  static TDateTime DateForNewOperation(TsxBinderMoneyCoOps& ABinder, QObject* ASender,
                                       const TsxMoneyOperationInfo* AInfo);
  static TsxMoneyOperationDisplayInfo DisplayInfo(TsxBinderMoneyCoOps& ABinder, const TsxMoneyOperationInfo& AInfo);

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  enum class TsxRole
  {
    rlMoneyControl,
    rlPortfolio,
    rlOperations
  };
  TsxOperationRequestHandlers(QObject* AGrid, TsxMoneyOperations* AMain, TsxRole ARole);
  static void InstallKeys(QObject* AGrid, TsxMoneyOperations* AMain, TsxRole ARole);

  // Each answers whether it consumed the key.
  bool MoneyControlKeyDown(TsxBinderMoneyCoOps& ABinder, TsxMoneyControl* AGrid, int AKey);
  bool MoneyControlKeyPress(TsxBinderMoneyCoOps& ABinder, TsxMoneyControl* AGrid, QChar AKey);
  bool PortfolioKeyDown(TsxBinderMoneyCoOps& ABinder, TsxPortfolioControl* AGrid, int AKey);
  bool PortfolioKeyPress(TsxBinderMoneyCoOps& ABinder, TsxPortfolioControl* AGrid, QChar AKey);
  bool OperationsKeyDown(TsxBinderMoneyCoOps& ABinder, QObject* AGrid, int AKey);
  bool OperationsKeyPress(TsxBinderMoneyCoOps& ABinder, QObject* AGrid, QChar AKey);

  // The main operations grid, through which the binder is found again
  QPointer<TsxMoneyOperations> FMain;
  TsxRole FRole;
};
