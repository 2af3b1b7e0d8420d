/*
 * Routes requests for new, edited and deleted operations from the money control, the portfolio,
 * the operations grids and the analytics data grid to the main operations grid of a binder. Plain
 * functions in sxOperationRequests choose from given inputs the default date of a new operation,
 * the date to remember, the action of a typed key, where a portfolio digit goes, and how an
 * operation is displayed. The functions reading the grids gather those inputs.
 * TsxOperationRequestHandlers is a key filter installed once per grid. The handlers it installs
 * hold the main grid by QPointer and look the binder up on every call, so they do nothing once the
 * grid or its binder has gone.
 */
#include "pages/sxOperationRequests.h"

#include "charts/sxMoneyAnalytics.h"
#include "core/sxCachedCast.h"
#include "core/sxConstAppointments.h"
#include "core/sxConstants.h"
#include "core/sxDateRoutines.h"
#include "grid/sxPeriodController.h"
#include "grid/sxRowRoutines.h"
#include "money/sxAccountingGroups.h"
#include "money/sxMoneyAnalyticsGrid.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxMoneyOperationsPerCategoryCmd.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxBinderMoneyCoOps.h"
#include "platform/sxTypeAhead.h"

#include <QDate>
#include <QKeyEvent>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <tuple>
#include <unordered_map>

using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;
using MOT = TsxMoneyOperationType;

namespace sxOperationRequests {

bool IsDigitKey(QChar AKey)
{
  return AKey >= QLatin1Char('0') && AKey <= QLatin1Char('9');
}

// The keys that start an amount: a sign, '=' or a digit.
bool IsAmountTriggerKey(QChar AKey)
{
  return AKey == QLatin1Char('+') || AKey == QLatin1Char('-') || AKey == QLatin1Char('=') || IsDigitKey(AKey);
}

// The analytics data grid takes a new operation only while one of these three diagrams is
// selected.
bool AnalyticsDiagramTakesNewOperations(const QByteArray& ADiagramCode)
{
  // Diagram codes compare case-sensitively, as the view selects them.
  return ADiagramCode == "INCOMES" || ADiagramCode == "EXPENSES" || ADiagramCode == "PIE";
}

// The placeholder row that takes a new operation has a zero ID, so its cells count as not editable
// here.
bool IsCellEditable(const TsxCustomNode* ANode)
{
  if (!ANode || !ANode->IsEditable())
    return false;
  const TsxCustomRow* row = ANode->Row();
  return row && !row->HasZeroID();
}

namespace {

int DaysInMonth(int AYear, int AMonth)
{
  // An invalid date has no days.
  return QDate(AYear, AMonth, 1).daysInMonth();
}

} // namespace

// The result always lies in the given month, and falls back on Today whenever the inputs make no
// valid date. Example with no period focused and Year one after today's: month 1, and the day is 1
// for a fact or 31 for a plan. A year behind today's gives 12 and 31 instead.
TDateTime DefaultDateInActivePeriod(const TsxDefaultDateInput& AInput)
{
  int todayYear = 0, todayMonth = 0, todayDay = 0;
  // A failed decode leaves today's fields at zero, so no year compares equal to today's.
  TsxDateRoutines::TryDecodeDate(AInput.Today, todayYear, todayMonth, todayDay);
  int lastYear = 0, lastMonth = 0, lastDay = 0;
  // A zero LastUsedDate, or one that does not decode, counts as none: its fields are zeroed so
  // they match no year or day.
  const bool hasLast =
    AInput.LastUsedDate != 0 && TsxDateRoutines::TryDecodeDate(AInput.LastUsedDate, lastYear, lastMonth, lastDay);
  if (!hasLast)
    lastYear = lastMonth = lastDay = 0;

  int day = lastDay;
  int year = 0;
  int month = 0;
  if (AInput.AllYearsMode) {
    // In all-years mode the active period value is the year itself, and -1 stands for today's.
    year = AInput.ActivePeriodValue == -1 ? todayYear : AInput.ActivePeriodValue;
    month = hasLast ? lastMonth : todayMonth;
  } else {
    year = AInput.Year;
    month = AInput.ActivePeriodValue == -1 ? todayMonth : AInput.ActivePeriodValue;
    // No month chosen in another year: its first month when it lies ahead, its last when
    // it lies behind.
    if (!AInput.PeriodFocused && year > 0 && year != todayYear)
      month = year > todayYear ? 1 : 12;
  }
  // No period chosen in today's year: today itself.
  if (!AInput.PeriodFocused && year == todayYear)
    return AInput.Today;
  // In today's own month with no remembered day, the day is today's.
  if (year == todayYear && month == todayMonth && day == 0)
    day = todayDay;
  // A negative month left by an unusual period value is taken from where the year lies against
  // today's.
  if (month < 0)
    month = year > todayYear ? 1 : (year < todayYear ? 12 : todayMonth);
  // The remembered day holds only in today's year or in the remembered date's year. Anywhere else,
  // or with no day, a later month gets its first day (a plan its last), an earlier one its last.
  if (day == 0 || (year != todayYear && year != lastYear)) {
    const bool later = year > todayYear || (year == todayYear && month > todayMonth);
    day = later && !AInput.IsPlan ? 1 : DaysInMonth(year, month);
  }
  // A remembered day 31 shown in month 4 becomes 30.
  day = std::min(day, DaysInMonth(year, month));
  TDateTime result = 0;
  if (year <= 0 || month <= 0 || day <= 0 || !TsxDateRoutines::TryEncodeDate(year, month, day, result))
    return AInput.Today;
  // The remembered day may lie ahead in today's month: a fact is not dated in the future
  // unless the user picks such a date.
  if (!AInput.IsPlan && year == todayYear && month == todayMonth && result > AInput.Today)
    return AInput.Today;
  return result;
}

// Decides what the period controller remembers after a confirmed new operation; nullopt means
// follow today instead. The comparisons drop the time of day.
std::optional<TDateTime> DateToRemember(const TsxRememberedDateInput& AInput)
{
  const TDateTime confirmed = TsxDateRoutines::TruncTime(AInput.Confirmed);
  const TDateTime today = TsxDateRoutines::TruncTime(AInput.Today);
  // The user changed the proposed day in the dialog: that choice is kept as it is.
  if (confirmed != TsxDateRoutines::TruncTime(AInput.Proposed))
    return AInput.Confirmed;
  // Accepting today's date leaves nothing to remember.
  if (confirmed == today)
    return std::nullopt;
  int year = 0, month = 0, day = 0, todayYear = 0, todayMonth = 0, todayDay = 0;
  // With no day remembered yet, a date in today's year with today's day of month (only its month
  // differs) is not remembered either.
  if (!AInput.DayRemembered && TsxDateRoutines::TryDecodeDate(confirmed, year, month, day) &&
      TsxDateRoutines::TryDecodeDate(today, todayYear, todayMonth, todayDay) && year == todayYear && day == todayDay)
    return std::nullopt;
  return AInput.Confirmed;
}

// Only an amount column turns a sign, '=' or digit into an amount action. A digit in the comment
// column falls through to the comment rule.
TsxOperationsKeyAction OperationsKeyAction(QChar AKey, const TsxOperationsKeyContext& AContext)
{
  if (IsAmountTriggerKey(AKey) && AContext.AmountColumn) {
    // On the placeholder row a new operation is made, but only when someone handles inserts.
    if (AContext.PlaceholderRow && AContext.CanInsert)
      return TsxOperationsKeyAction::okaNewOperation;
    if (AContext.CanEdit && AContext.RowHasIndex)
      return TsxOperationsKeyAction::okaEditAmount;
    // An amount key that can neither insert nor edit does nothing: it is not taken as a comment.
    return TsxOperationsKeyAction::okaNone;
  }
  if (AContext.CommentColumn && AContext.RowHasIndex && AKey.isLetterOrNumber())
    return TsxOperationsKeyAction::okaEditComment;
  return TsxOperationsKeyAction::okaNone;
}

// '+', '-' and '=' start the edit from zero.
double TypedFactValue(QChar AKey)
{
  return IsDigitKey(AKey) ? AKey.digitValue() : 0;
}

void ApplyPortfolioDigit(TsxPortfolioDigitColumn AColumn, TsxRequiredAttribute AQuantitativeAccounting, int ADigit,
                         TsxMoneyOperationInfo& AInfo)
{
  // Any setting but reqForbidden counts in units, reqUnknown included. For example, digit 5 in the
  // bring-out amount column of a unit-counted row gives UnitQuantity -5.
  const bool units = AQuantitativeAccounting != TsxRequiredAttribute::reqForbidden;
  switch (AColumn) {
  // Bringing out is written as a negative amount; bringing in and any other column as a positive
  // one.
  case TsxPortfolioDigitColumn::pdcBringInAmount: (units ? AInfo.UnitQuantity : AInfo.CurrencySum) = ADigit; break;
  case TsxPortfolioDigitColumn::pdcBringOut: AInfo.CurrencySum = -ADigit; break;
  case TsxPortfolioDigitColumn::pdcBringOutAmount: (units ? AInfo.UnitQuantity : AInfo.CurrencySum) = -ADigit; break;
  case TsxPortfolioDigitColumn::pdcBringIn:
  case TsxPortfolioDigitColumn::pdcOther: AInfo.CurrencySum = ADigit; break;
  }
}

TsxMoneyOperationDisplayInfo OperationDisplayInfo(const TsxMoneyOperationInfo& AInfo,
                                                  const TsxOperationDisplayRows& ARows)
{
  TsxMoneyOperationDisplayInfo result;
  // A category gives the row colour and title. A holding gives them only when there is no
  // category.
  if (ARows.HasCategory) {
    result.RowColor = ARows.CategoryColor;
    // The catch-all item of a group that is no longer available is shown by its parent's path.
    if (ARows.CategoryIsUnavailableUnknown)
      result.CategoryTitle = ARows.ParentNamePath;
    else if (ARows.CategoryNamePath.isEmpty() ||
             ARows.CategoryNamePath.compare(QLatin1String("Dummy"), Qt::CaseInsensitive) == 0)
      result.CategoryTitle = ARows.CategoryUserTitle;
    else
      result.CategoryTitle = ARows.CategoryNamePath;
    // A plan replaces the chosen title with the planned appointment's title and the category's
    // user title.
    if (AInfo.IsPlan)
      result.CategoryTitle = sxAppointments::appOps_IsPlanned.Title + QStringLiteral(" - ") + ARows.CategoryUserTitle;
    // Only a holding without children adds its title after the separator.
    if (ARows.HasHolding && !ARows.HoldingHasChildren)
      result.CategoryTitle += sxConstants::CaptionSeparator + ARows.HoldingUserTitle;
  } else if (ARows.HasHolding) {
    result.CategoryTitle = ARows.HoldingUserTitle;
    result.RowColor = ARows.HoldingColor;
  }
  // Copied whether or not an account row was found; DisplayInfo leaves it default when the link is
  // missing.
  result.AccountOverturnID = ARows.AccountOverturnID;
  // An account under the current accounts is shown by its account title. Any other account row is
  // shown by its title. With no account row, the budget and capitalization accounts and income or
  // expense operations take fixed or holding titles.
  if (ARows.HasAccount)
    result.AccountTitle = ARows.AccountUnderCurrents ? ARows.AccountAccountTitle : ARows.AccountTitle;
  else if (AInfo.AccountID == sxConstants::BudgetAccountID)
    result.AccountTitle = QStringLiteral("Бюджетные средства");
  else if ((AInfo.AccountID == sxConstants::CapitalizationAccountID || AInfo.OperationType == MOT::mtpIncomes ||
            AInfo.OperationType == MOT::mtpExpenses) &&
           ARows.HasHolding)
    result.AccountTitle = ARows.HoldingTitle;
  return result;
}

} // namespace sxOperationRequests

namespace SR = sxOperationRequests;

namespace {

// The displays of operations made while the main grid loads, by what they follow from.
struct TsxLoadedDisplays
{
  using TsxKey = std::tuple<QUuid, QUuid, QUuid, TsxMoneyOperationType, bool>;
  // Hashed: a load asks once per operation, and ordering GUIDs costs more than hashing them.
  struct TsxKeyHash
  {
    // Each GUID is folded in with the factor 31. The type is doubled so the plan flag fills the
    // low bit, and the same type as plan and as fact hashes apart.
    std::size_t operator()(const TsxKey& AKey) const noexcept
    {
      std::size_t hash = qHash(std::get<0>(AKey));
      hash = hash * 31 + qHash(std::get<1>(AKey));
      hash = hash * 31 + qHash(std::get<2>(AKey));
      return hash * 31 + static_cast<std::size_t>(std::get<3>(AKey)) * 2 + (std::get<4>(AKey) ? 1 : 0);
    }
  };
  // The binder's load cycle these displays were made in; a different cycle empties the map before
  // use.
  unsigned Cycle = 0;
  std::unordered_map<TsxKey, TsxMoneyOperationDisplayInfo, TsxKeyHash> Displays;
};

// The binder of the main operations grid; null once it went.
TsxBinderMoneyCoOps* BinderOf(TsxMoneyOperations* AMain)
{
  // Asked for every operation a file loads (its display).
  return AMain ? sxCachedCast<TsxBinderMoneyCoOps>(TsxBindManager::BinderOf(AMain)) : nullptr;
}

// Null counts as a row without children.
bool HasChildren(const TsxCustomRow* ARow)
{
  return ARow && ARow->HasChildRows();
}

// Space on a node with a check button turns the button over.
bool ToggleCheck(TsxCustomNode* ANode)
{
  // A node without a check button leaves the key to the grid.
  if (!ANode || !ANode->HasButton(VB::nbnCheck))
    return false;
  // Any state but off turns the button off; off turns it on.
  const bool off = ANode->GetButtonStates(VB::nbnCheck) == VBS::nbsOff;
  ANode->SetButtonStates(VB::nbnCheck, off ? VBS::nbsOn : VBS::nbsOff);
  return true;
}

// The category row of an operation in the money control: a money category that is not a tag
// row; a deprecated category and a group with children give their catch-all item.
TsxMoneyCategoryRow* OperationCategory(TsxMoneyControl* AControl, const QUuid& AID)
{
  // A null ID or a missing control yields no row, and neither does a row of another type or a tag
  // row.
  if (!AControl || AID.isNull())
    return nullptr;
  auto* row = dynamic_cast<TsxMoneyCategoryRow*>(AControl->RowByID(AID));
  if (!row || dynamic_cast<TsxMoneyControlTagRow*>(row))
    return nullptr;
  // A deprecated category resolves to the catch-all item of its group: itself when it is a group
  // with children, otherwise its parent.
  if (AControl->DeprecatedCategories().IndexOf(QString::fromLatin1(row->Appointment())) >= 0) {
    auto* group = dynamic_cast<TsxMoneyCategoryGroup*>(row);
    if (!group || !group->HasChildRows())
      group = dynamic_cast<TsxMoneyCategoryGroup*>(row->GetParentRow());
    if (group && group->Unknown())
      row = group->Unknown();
  }
  // A group with children is never the category itself; its catch-all item takes the operation.
  if (auto* group = dynamic_cast<TsxMoneyCategoryGroup*>(row); group && group->HasChildRows() && group->Unknown())
    row = group->Unknown();
  return row;
}

// The money-control row linked to the group of account row A.
TsxCategoryRow* AccountGroupLink(TsxPortfolioControl* APortfolio, TsxCustomRow* AAccount, MOT AType)
{
  // An account at the top level has no group and no link. APortfolio must not be null: it is used
  // without a check.
  if (!AAccount || !AAccount->GetParentRow())
    return nullptr;
  TsxCustomRow* group = nullptr;
  auto* loans = dynamic_cast<TsxAccountingGroupLoans*>(static_cast<TsxCustomRow*>(APortfolio->Credits()));
  // Position increases and decreases, and any account under loans, look first for the welfare
  // assets, the targeted loans or the consumer loans containing the account, in that order.
  if (AType == MOT::mtpPortfolioIncPos || AType == MOT::mtpPortfolioDecPos || sxRowRoutines::IsOrIsUnder(AAccount, loans)) {
    auto* assets = dynamic_cast<TsxAccountingGroupAssets*>(static_cast<TsxCustomRow*>(APortfolio->Actives()));
    if (assets && sxRowRoutines::IsOrIsUnder(AAccount, assets->Welfare()))
      group = assets->Welfare();
    else if (loans && sxRowRoutines::IsOrIsUnder(AAccount, loans->Targeted()))
      group = loans->Targeted();
    else if (loans && sxRowRoutines::IsOrIsUnder(AAccount, loans->Consumer()))
      group = loans->Consumer();
  }
  // Otherwise an account with children is its own group; one without children uses its parent.
  if (!group)
    group = HasChildren(AAccount) ? AAccount : AAccount->GetParentRow();
  auto* category = dynamic_cast<TsxCategoryRow*>(group);
  // Only a category row carries links; the link asked for is the portfolio-unknown one.
  return category ? category->GetLinkedCategoryByOpType(MOT::mtpPortfolioUnknown) : nullptr;
}

SR::TsxPortfolioDigitColumn PortfolioDigitColumn(TsxPortfolioControl* APortfolio, const TsxCustomCol* ACol)
{
  const TsxPortfolioControlGridColumns* columns = APortfolio->PortfolioColumns();
  // A missing column set or column counts as an ordinary column, where the digit is a positive
  // currency sum.
  if (!columns || !ACol)
    return SR::TsxPortfolioDigitColumn::pdcOther;
  if (ACol == columns->BringIn())
    return SR::TsxPortfolioDigitColumn::pdcBringIn;
  if (ACol == columns->BringInAmount())
    return SR::TsxPortfolioDigitColumn::pdcBringInAmount;
  if (ACol == columns->BringOut())
    return SR::TsxPortfolioDigitColumn::pdcBringOut;
  if (ACol == columns->BringOutAmount())
    return SR::TsxPortfolioDigitColumn::pdcBringOutAmount;
  return SR::TsxPortfolioDigitColumn::pdcOther;
}

TsxRequiredAttribute QuantitativeAccountingOf(TsxCustomRow* ARow)
{
  auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(ARow);
  // A row that is no portfolio category never counts units, so its digit goes to the currency sum.
  if (!row)
    return TsxRequiredAttribute::reqForbidden;
  TsxCategoryRowConfig* config = row->UserConfig();
  // A portfolio row without a user config is reqUnknown, which ApplyPortfolioDigit counts as
  // units.
  return config ? config->QuantitativeAccounting() : TsxRequiredAttribute::reqUnknown;
}

bool HasLinks(const TsxCustomRow* ARow)
{
  const auto* row = dynamic_cast<const TsxCategoryRow*>(ARow);
  return row && row->LinkedCategoryCount() > 0;
}

TsxCategoryRow* ParentCategoryOf(TsxCustomRow* ARow)
{
  auto* row = dynamic_cast<TsxCategoryRow*>(ARow);
  return row ? row->ParentCategory() : nullptr;
}

// Asks the owner of the main operations grid whether the operations of the focused cell may
// go (the binder is no object of its own: the grid asks in its name), then deletes them.
void AskAndDeleteCellOperations(TsxMoneyOperations* AMain, TsxCategorizedVisualGrid* AGrid, TsxCustomRow* ARow,
                                TsxCustomNode* ANode, int AActivePeriod)
{
  // With no handler the operations go. A handler can veto by setting canDelete false.
  bool canDelete = true;
  if (AMain && AMain->OnDeleteByCategoryRequest() && ARow)
    AMain->OnDeleteByCategoryRequest()(AGrid, ARow->ID(), ARow->UserDefinedTitle(), AActivePeriod, canDelete);
  if (canDelete) {
    DeleteCellOperations(AGrid, ANode);
    // Marked changed only after a deletion, never when vetoed.
    AGrid->SetDataChanged();
  }
}

} // namespace

// --- installing ----------------------------------------------------------------------------

TsxOperationRequestHandlers::TsxOperationRequestHandlers(QObject* AGrid, TsxMoneyOperations* AMain, TsxRole ARole)
  : QObject(AGrid),
    FMain(AMain),
    FRole(ARole)
{
  // The handler's parent is the grid, so it goes with the grid.
  sxTypeAhead::Install();
}

void TsxOperationRequestHandlers::InstallKeys(QObject* AGrid, TsxMoneyOperations* AMain, TsxRole ARole)
{
  // Installed once per grid: a grid that joins again keeps its one filter.
  for (QObject* child : AGrid->children())
    if (auto* handlers = dynamic_cast<TsxOperationRequestHandlers*>(child)) {
      // The existing filter is pointed at the new main grid and role, and no second one is added.
      handlers->FMain = AMain;
      handlers->FRole = ARole;
      return;
    }
  AGrid->installEventFilter(new TsxOperationRequestHandlers(AGrid, AMain, ARole));
}

void TsxOperationRequestHandlers::Install(TsxBinderMoneyCoOps& ABinder)
{
  // Only the binder's money control and operations grid are installed here; other grids come
  // through the overload.
  Install(ABinder, ABinder.MoneyControl());
  Install(ABinder, ABinder.MoneyOperations());
}

void TsxOperationRequestHandlers::Install(TsxBinderMoneyCoOps& ABinder, QObject* AGrid)
{
  TsxMoneyOperations* mainGrid = ABinder.MoneyOperations();
  if (!AGrid || !mainGrid)
    return;
  // The analytics view joins with its data grid, which takes the requests, a new operation
  // only while the diagram shown is one of categories.
  if (auto* view = dynamic_cast<TsxMoneyAnalytics*>(AGrid)) {
    TsxMoneyAnalyticsGrid* grid = view->DataGrid();
    if (!grid)
      return;
    Install(ABinder, grid);
    const QPointer<TsxMoneyOperations> main = mainGrid;
    const QPointer<TsxMoneyAnalytics> shown = view;
    grid->SetOnInsertRequest([main, shown](QObject*, TsxMoneyOperationInfo& AInfo) {
      TsxBinderMoneyCoOps* binder = BinderOf(main);
      if (binder && shown && sxOperationRequests::AnalyticsDiagramTakesNewOperations(shown->SelectedDiagram()))
        NewOperation(*binder, AInfo);
    });
    return;
  }
  const QPointer<TsxMoneyOperations> main = mainGrid;

  // Without a binder a new operation is dated today.
  const auto dateForNewOperation = [main](QObject* ASender, TsxMoneyOperationInfo* AInfo) -> TDateTime {
    if (TsxBinderMoneyCoOps* binder = BinderOf(main))
      return DateForNewOperation(*binder, ASender, AInfo);
    return TsxDateRoutines::Today();
  };
  const auto newOperation = [main](QObject*, TsxMoneyOperationInfo& AInfo) {
    if (TsxBinderMoneyCoOps* binder = BinderOf(main))
      NewOperation(*binder, AInfo);
  };
  const auto renew = [main](QObject*, TsxCustomRow* ARow) {
    // Only operation rows that the main grid still holds are renewed.
    if (!main || !BinderOf(main) || !dynamic_cast<TsxMoneyOperationRow*>(ARow))
      return;
    const int index = main->RowIndexOf(ARow);
    if (index < 0)
      return;
    // Written back unchanged: the write's after-edit binds the operation's values again.
    TsxMoneyOperationInfo info;
    main->GetOperations(index, info);
    main->SetOperations(index, info);
  };

  if (auto* control = dynamic_cast<TsxMoneyControl*>(AGrid)) {
    InstallKeys(control, mainGrid, TsxRole::rlMoneyControl);
    control->SetOnInsertRequest(newOperation);
    control->SetOnGetDateForNewOperation(dateForNewOperation);
    control->SetOnRenewLinkedOperationNeeded(renew);
  } else if (auto* portfolio = dynamic_cast<TsxPortfolioControl*>(AGrid)) {
    InstallKeys(portfolio, mainGrid, TsxRole::rlPortfolio);
    portfolio->SetOnInsertRequest(newOperation);
    portfolio->SetOnGetDateForNewOperation(dateForNewOperation);
    portfolio->SetOnRenewLinkedOperationNeeded(renew);
    // The portfolio reports the result of an operation by its index in the main grid.
    portfolio->SetOnInvestResultComputed([main](int ARowIndex, double AValue) {
      TsxBinderMoneyCoOps* binder = BinderOf(main);
      TsxMoneyOperationRow* row = main ? main->GetOperationRows(ARowIndex) : nullptr;
      if (!binder || !row)
        return;
      TsxCustomNode* node = main->OperationNode(row, TsxMoneyOperationsColumn::InvestResults);
      // Written only when the value differs and the row's ID resolves to a category of the money
      // control; an equal value leaves the node untouched.
      if (node && node->Value() != AValue && OperationCategory(binder->MoneyControl(), row->ID()))
        node->SetValue(AValue);
    });
  } else if (auto* operations = dynamic_cast<TsxMoneyOperations*>(AGrid)) {
    InstallKeys(operations, mainGrid, TsxRole::rlOperations);
    operations->SetOnGetDateForNewOperation(dateForNewOperation);
    if (operations == mainGrid) {
      // A load shows the same few rows again and again: their display is made once per load,
      // and the operations share its texts.
      auto loaded = std::make_shared<TsxLoadedDisplays>();
      operations->SetOnGetOperationDisplayInfo(
        [main, loaded](QObject*, const TsxMoneyOperationInfo* AInfo, TsxMoneyOperationDisplayInfo* ADisplay) {
          TsxBinderMoneyCoOps* binder = BinderOf(main);
          if (!binder || !AInfo || !ADisplay)
            return;
          // Outside a reload every display is made afresh and the cache is emptied, so it never
          // outlives a load.
          if (!main->IsReloaded()) {
            loaded->Displays.clear();
            *ADisplay = DisplayInfo(*binder, *AInfo);
            return;
          }
          if (loaded->Cycle != binder->LoadCycle()) {
            loaded->Displays.clear();
            loaded->Cycle = binder->LoadCycle();
          }
          // The key is everything DisplayInfo reads from the operation. Two operations equal in
          // these five fields get the same display.
          const TsxLoadedDisplays::TsxKey key{AInfo->CategoryID, AInfo->AccountID, AInfo->PortfolioCategoryID,
                                              AInfo->OperationType, AInfo->IsPlan};
          auto found = loaded->Displays.find(key);
          if (found == loaded->Displays.end())
            found = loaded->Displays.emplace(key, DisplayInfo(*binder, *AInfo)).first;
          *ADisplay = found->second;
        });
      // The main grid keeps its own edit and delete handling, so the editor handlers below are
      // skipped for it.
      return;
    }
    // A tab's grid takes its operations from the main grid only, and sends its edits and
    // deletions there.
    operations->SetOnInsertRequest([](QObject*, TsxMoneyOperationInfo&) {});
  } else if (auto* analytics = dynamic_cast<TsxMoneyAnalyticsGrid*>(AGrid)) {
    analytics->SetOnGetDateForNewOperation(dateForNewOperation);
    analytics->SetOnInsertRequest(newOperation);
  } else {
    // Any other object gets no handlers.
    return;
  }
  // Only operations grids other than the main one and the analytics grid reach this point; the
  // money control and the portfolio are left out by the type test.
  if (auto* editor = dynamic_cast<TsxCategoryEditVisualGrid*>(AGrid);
      editor && (dynamic_cast<TsxMoneyOperations*>(AGrid) || dynamic_cast<TsxMoneyAnalyticsGrid*>(AGrid))) {
    // The main grid edits or deletes the operation and its filters carry the change back:
    // the asking grid is told no, so that it never writes its own, older copy over the row
    // nor deletes a row the filter already took away.
    editor->SetOnEditRequest([main](QObject*, TsxMoneyOperationInfo& AInfo) {
      if (main && BinderOf(main))
        main->EditOperationRequest(AInfo.OperationID, 0.0);
      AInfo.Result = false;
    });
    editor->SetOnDeleteRequest([main](QObject*, TsxMoneyOperationInfo* AInfo) {
      // A null info has nothing to delete and no result to set.
      if (!AInfo)
        return;
      if (main && BinderOf(main))
        main->DeleteOperationRequest(AInfo->OperationID);
      AInfo->Result = false;
    });
  }
}

// --- the requests --------------------------------------------------------------------------

void TsxOperationRequestHandlers::NewOperation(TsxBinderMoneyCoOps& ABinder, TsxMoneyOperationInfo& AInfo)
{
  TsxMoneyOperations* main = ABinder.MoneyOperations();
  // Without a main grid the request is dropped and AInfo.Result stays as the caller set it.
  if (!main)
    return;
  // The proposed date is taken before the request, because the dialog writes the confirmed date
  // into the same field.
  SR::TsxRememberedDateInput remembered;
  remembered.Proposed = AInfo.OperationDate;
  remembered.Today = TsxDateRoutines::Today();
  main->NewOperationRequest(AInfo);
  TsxPeriodController* controller = main->PeriodController();
  // A cancelled dialog or a missing period controller changes nothing remembered.
  if (!AInfo.Result || !controller)
    return;
  remembered.Confirmed = AInfo.OperationDate;
  // Whether a day is already remembered decides the same-day-of-month rule of DateToRemember.
  remembered.DayRemembered = controller->HasLastUsedDate();
  if (const std::optional<TDateTime> date = SR::DateToRemember(remembered))
    controller->SetLastUsedDate(*date);
  else
    controller->FollowTodayAsLastUsedDate();
}

bool TsxOperationRequestHandlers::NewOperationFromFocusedCell(TsxBinderMoneyCoOps& ABinder,
                                                              TsxCategoryEditVisualGrid* AGrid, double ACurrencySum)
{
  // The focused cell fills category, account and other fields of the operation.
  TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
  AGrid->GetCategoryInfoByNode(AGrid->FocusedNode(), info);
  // A zero sum keeps whatever sum the cell gave.
  if (ACurrencySum != 0)
    info.CurrencySum = ACurrencySum;
  NewOperation(ABinder, info);
  return info.Result;
}

TDateTime TsxOperationRequestHandlers::DateForNewOperation(TsxBinderMoneyCoOps& ABinder, QObject* ASender,
                                                           const TsxMoneyOperationInfo* AInfo)
{
  const TDateTime today = TsxDateRoutines::Today();
  // Only the money control itself as sender uses its period inputs; other senders are dated from
  // the operations grids.
  if (TsxMoneyControl* control = ABinder.MoneyControl(); control && ASender == control) {
    SR::TsxDefaultDateInput input;
    input.Today = today;
    if (TsxPeriodController* controller = control->PeriodController())
      input.LastUsedDate = controller->LastUsedDate();
    input.AllYearsMode = control->AllYearsMode();
    input.Year = control->Year();
    input.ActivePeriodValue = control->ActivePeriodValue();
    // A period cell is focused when the control's active period is that cell's (a total or
    // title column leaves the control to fall back on today's period).
    const TsxCustomCol* col = control->FocusedCol();
    // A column outside the period columns gives -1, so PeriodFocused is false and the period rules
    // fall back on today's period.
    const int colPeriod = col && control->Columns() ? control->Columns()->PeriodIndex(control->ColIndexOf(col)) : -1;
    input.PeriodFocused = colPeriod > 0 && colPeriod == control->ActivePeriodIndex();
    input.IsPlan = AInfo && AInfo->IsPlan;
    return SR::DefaultDateInActivePeriod(input);
  }
  auto* operations = dynamic_cast<TsxCustomMoneyOperations*>(ASender);
  // The portfolio has no periods of its own: an operation begun in one of its cells takes a day
  // of the years the operations list shows, which the dialog then accepts.
  const bool portfolio = ASender && ASender == ABinder.PortfolioControl();
  // Any other sender is dated today.
  if (!operations && !portfolio)
    return today;
  // The portfolio has no focused operation row, so it goes straight to the range of the main grid.
  TsxCustomRow* focused = operations ? operations->FocusedRow() : nullptr;
  if (focused && !focused->IsHeader()) {
    // An operation row with a date proposes that date again.
    if (auto* row = dynamic_cast<TsxMoneyOperationRow*>(focused); row && row->OperationDate() != 0)
      return row->OperationDate();
    // A row inside a period group is found by its top-level ancestor among the grid's period group
    // rows.
    TsxCustomRow* top = focused;
    while (top->GetParentRow())
      top = top->GetParentRow();
    const std::vector<TsxMoneyOperationRow*>& periods = operations->PeriodGroupRows();
    const auto at = std::find(periods.begin(), periods.end(), top);
    TsxPeriodController* controller = operations->PeriodController();
    if (at != periods.end() && controller) {
      // Period numbers start at 1: the group at position 2 is period 3.
      const int period = static_cast<int>(at - periods.begin()) + 1;
      const TDateTime first = controller->PeriodMinDate(period);
      const TDateTime last = controller->PeriodMaxDate(period);
      // last + 1 takes in the whole of the last day. Today inside the period proposes today;
      // otherwise the nearer end does, the first day of a later period or the last day of an
      // earlier one.
      if (today >= first && today < last + 1)
        return today;
      return first > today ? first : last;
    }
  }
  TsxMoneyOperations* main = ABinder.MoneyOperations();
  TsxPeriodController* controller = main ? main->PeriodController() : nullptr;
  if (!controller)
    return today;
  // Today is clamped into the main grid's shown range.
  if (today < controller->MinDate())
    return controller->MinDate();
  if (today > controller->MaxDate())
    return controller->MaxDate();
  return today;
}

TsxMoneyOperationDisplayInfo TsxOperationRequestHandlers::DisplayInfo(TsxBinderMoneyCoOps& ABinder,
                                                                      const TsxMoneyOperationInfo& AInfo)
{
  // Gathers from the grids the rows OperationDisplayInfo needs, leaving each group of fields
  // default when its row is missing.
  SR::TsxOperationDisplayRows rows;
  if (TsxMoneyCategoryRow* category = OperationCategory(ABinder.MoneyControl(), AInfo.CategoryID)) {
    rows.HasCategory = true;
    rows.CategoryColor = category->Color();
    rows.CategoryNamePath = category->NamePath();
    rows.CategoryUserTitle = category->UserDefinedTitle();
    // Marks the catch-all item of its parent group that has no children and is unavailable.
    if (auto* parent = dynamic_cast<TsxMoneyCategoryGroup*>(category->ParentCategory());
        parent && !category->HasChildRows() && parent->Unknown() == category && !category->IsAvailable()) {
      rows.CategoryIsUnavailableUnknown = true;
      rows.ParentNamePath = parent->NamePath();
    }
  }
  if (TsxPortfolioControl* portfolio = ABinder.PortfolioControl()) {
    // Account and holding come from portfolio rows looked up by the operation's account and
    // portfolio category IDs.
    TsxCustomRow* account = ABinder.PortfolioRow(AInfo.AccountID);
    if (account) {
      rows.HasAccount = true;
      rows.AccountUnderCurrents = sxRowRoutines::IsOrIsUnder(account, portfolio->AccountCurrents());
      if (auto* accountRow = dynamic_cast<TsxPortfolioCategoryRow*>(account))
        rows.AccountAccountTitle = accountRow->AccountTitle();
      else
        rows.AccountAccountTitle = account->UserDefinedTitle();
      rows.AccountTitle = account->Title();
      // The overturn ID is set only when the account's group links to a money-control category.
      if (TsxCategoryRow* link = AccountGroupLink(portfolio, account, AInfo.OperationType))
        rows.AccountOverturnID = link->ID();
    }
    if (TsxCustomRow* holding = ABinder.PortfolioRow(AInfo.PortfolioCategoryID)) {
      rows.HasHolding = true;
      rows.HoldingHasChildren = holding->HasChildRows();
      rows.HoldingColor = holding->Color();
      rows.HoldingUserTitle = holding->UserDefinedTitle();
      rows.HoldingTitle = holding->Title();
    }
  }
  return SR::OperationDisplayInfo(AInfo, rows);
}

// --- keys ----------------------------------------------------------------------------------

bool TsxOperationRequestHandlers::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  // Only key presses are handled; every other event goes to the base filter.
  if (AEvent->type() != QEvent::KeyPress)
    return QObject::eventFilter(AWatched, AEvent);
  TsxBinderMoneyCoOps* binder = BinderOf(FMain);
  // A grid whose binder has gone passes its keys on unhandled.
  if (!binder)
    return false;
  auto* key = static_cast<QKeyEvent*>(AEvent);
  // One event carries both the key and the character it types: the key is offered first,
  // the character only when the key was not consumed.
  const QString text = key->text();
  // Keys typing no character, or several, give a null QChar and reach only the key stage.
  const QChar typed = text.size() == 1 ? text.at(0) : QChar();
  // The cast follows the role, so a filter set for one role never treats the grid as another.
  auto* control = FRole == TsxRole::rlMoneyControl ? dynamic_cast<TsxMoneyControl*>(AWatched) : nullptr;
  auto* portfolio = FRole == TsxRole::rlPortfolio ? dynamic_cast<TsxPortfolioControl*>(AWatched) : nullptr;
  bool consumed = false;
  switch (FRole) {
  case TsxRole::rlMoneyControl: consumed = control && MoneyControlKeyDown(*binder, control, key->key()); break;
  case TsxRole::rlPortfolio: consumed = portfolio && PortfolioKeyDown(*binder, portfolio, key->key()); break;
  case TsxRole::rlOperations: consumed = OperationsKeyDown(*binder, AWatched, key->key()); break;
  }
  if (!consumed && !typed.isNull()) {
    // A typed character may open an operation dialog: the keys typed after it go there.
    const sxTypeAhead::TsxTypeAheadGuard typeAhead(*key);
    switch (FRole) {
    case TsxRole::rlMoneyControl: consumed = control && MoneyControlKeyPress(*binder, control, typed); break;
    case TsxRole::rlPortfolio: consumed = portfolio && PortfolioKeyPress(*binder, portfolio, typed); break;
    case TsxRole::rlOperations: consumed = OperationsKeyPress(*binder, AWatched, typed); break;
    }
  }
  // A consumed event stops at the filter and the grid never sees it.
  if (consumed)
    AEvent->accept();
  return consumed;
}

bool TsxOperationRequestHandlers::MoneyControlKeyDown(TsxBinderMoneyCoOps& ABinder, TsxMoneyControl* AGrid, int AKey)
{
  TsxCustomNode* node = AGrid->FocusedNode();
  switch (AKey) {
  case Qt::Key_Space: return ToggleCheck(node);
  case Qt::Key_Insert:
    // Insert on a cell that is not editable is left to the grid.
    if (!SR::IsCellEditable(node))
      return false;
    // A cancelled dialog added nothing: the control is changed only by an added operation.
    if (NewOperationFromFocusedCell(ABinder, AGrid))
      AGrid->SetDataChanged();
    // Insert is consumed even when the dialog was cancelled.
    return true;
  case Qt::Key_Delete: {
    const TsxCustomCol* col = AGrid->FocusedCol();
    // Delete needs an editable focused node in a column that is not read-only.
    if (!AGrid->FocusedNodeIsEditable() || !col || col->Readonly())
      return false;
    AskAndDeleteCellOperations(ABinder.MoneyOperations(), AGrid, AGrid->FocusedRow(), node, AGrid->ActivePeriodIndex());
    return true;
  }
  default: return false;
  }
}

bool TsxOperationRequestHandlers::MoneyControlKeyPress(TsxBinderMoneyCoOps& ABinder, TsxMoneyControl* AGrid, QChar AKey)
{
  TsxMoneyOperations* main = ABinder.MoneyOperations();
  // A digit opens a new operation with that digit as its sum, only when someone handles inserts on
  // the main grid.
  if (SR::IsDigitKey(AKey) && SR::IsCellEditable(AGrid->FocusedNode()) && main && main->OnInsertRequest())
    NewOperationFromFocusedCell(ABinder, AGrid, AKey.digitValue());
  // The digit goes on to the grid.
  return false;
}

bool TsxOperationRequestHandlers::PortfolioKeyDown(TsxBinderMoneyCoOps& ABinder, TsxPortfolioControl* AGrid, int AKey)
{
  TsxCustomNode* node = AGrid->FocusedNode();
  switch (AKey) {
  case Qt::Key_Space: return ToggleCheck(node);
  case Qt::Key_Insert:
    if (!SR::IsCellEditable(node))
      return false;
    if (NewOperationFromFocusedCell(ABinder, AGrid))
      AGrid->SetDataChanged();
    return true;
  case Qt::Key_Delete: {
    TsxCustomRow* row = AGrid->FocusedRow();
    // Delete in the portfolio needs an editable cell of a row below the top whose parent category
    // has links; the portfolio has no active period, hence -1.
    if (!SR::IsCellEditable(node) || !row || !row->GetParentRow() || !HasLinks(ParentCategoryOf(row)))
      return false;
    AskAndDeleteCellOperations(ABinder.MoneyOperations(), AGrid, row, node, -1);
    return true;
  }
  default: return false;
  }
}

bool TsxOperationRequestHandlers::PortfolioKeyPress(TsxBinderMoneyCoOps& ABinder, TsxPortfolioControl* AGrid,
                                                    QChar AKey)
{
  TsxMoneyOperations* main = ABinder.MoneyOperations();
  TsxCustomRow* row = AGrid->FocusedRow();
  // A digit starts an operation only in an editable cell of a row that, itself or through its
  // parent category, has links, and when the main grid handles inserts.
  if (!SR::IsDigitKey(AKey) || !SR::IsCellEditable(AGrid->FocusedNode()) || !main || !main->OnInsertRequest() ||
      !(HasLinks(row) || HasLinks(ParentCategoryOf(row))))
    return false;
  TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
  AGrid->GetCategoryInfoByNode(AGrid->FocusedNode(), info);
  // The column and the row's unit accounting decide whether the digit is a quantity or a sum, and
  // its sign.
  SR::ApplyPortfolioDigit(PortfolioDigitColumn(AGrid, AGrid->FocusedCol()), QuantitativeAccountingOf(row),
                          AKey.digitValue(), info);
  NewOperation(ABinder, info);
  // The digit goes on to the grid.
  return false;
}

bool TsxOperationRequestHandlers::OperationsKeyDown(TsxBinderMoneyCoOps& ABinder, QObject* AGrid, int AKey)
{
  auto* grid = dynamic_cast<TsxMoneyOperations*>(AGrid);
  TsxMoneyOperations* main = ABinder.MoneyOperations();
  // Only Delete is handled at the key stage of the operations grids.
  if (AKey != Qt::Key_Delete || !grid || !main)
    return false;
  auto* row = dynamic_cast<TsxMoneyOperationRow*>(grid->FocusedRow());
  TsxCustomNode* node = grid->FocusedNode();
  // The placeholder row, rows without an operation ID and read-only nodes are left to the grid.
  if (!row || row->HasZeroID() || !node || node->Readonly() || row->OperationID().isNull())
    return false;
  // Deleted through the main grid, whatever operations grid has focus.
  main->DeleteOperationRequest(row->OperationID());
  return true;
}

bool TsxOperationRequestHandlers::OperationsKeyPress(TsxBinderMoneyCoOps& ABinder, QObject* AGrid, QChar AKey)
{
  auto* grid = dynamic_cast<TsxMoneyOperations*>(AGrid);
  TsxMoneyOperations* main = ABinder.MoneyOperations();
  if (!grid || !main)
    return false;
  auto* row = dynamic_cast<TsxMoneyOperationRow*>(grid->FocusedRow());
  // The empty row that takes a new operation counts here: typing into it is how one starts.
  if (!row || !grid->FocusedNodeIsEditable())
    return false;
  const TsxCustomCol* col = grid->FocusedCol();
  const TsxMoneyOperationsGridColumns* columns = grid->Columns();
  SR::TsxOperationsKeyContext context;
  // Fact and plan sum columns are the amount columns.
  context.AmountColumn = columns && col && (col == columns->FactSumms() || col == columns->PlanSumms());
  context.CommentColumn = columns && col && col == columns->Comments();
  context.PlaceholderRow = row->HasZeroID();
  context.RowHasIndex = grid->RowIndexOf(row) >= 0;
  // Inserts and edits count as possible only when the main grid has handlers for them.
  context.CanInsert = static_cast<bool>(main->OnInsertRequest());
  context.CanEdit = static_cast<bool>(main->OnEditRequest());
  switch (SR::OperationsKeyAction(AKey, context)) {
  case SR::TsxOperationsKeyAction::okaNone: return false;
  case SR::TsxOperationsKeyAction::okaNewOperation: {
    TsxMoneyOperationInfo info = EmptyMoneyOperationInfo;
    // The date is computed as if the main grid asked, from its focused row.
    info.OperationDate = DateForNewOperation(ABinder, main, &info);
    // A sign or '=' opens the dialog with the sum left empty.
    if (SR::IsDigitKey(AKey))
      info.CurrencySum = AKey.digitValue();
    NewOperation(ABinder, info);
    return true;
  }
  case SR::TsxOperationsKeyAction::okaEditAmount:
    // The typed digit is the starting amount; a sign or '=' starts from zero.
    main->EditOperationRequest(row->OperationID(), SR::TypedFactValue(AKey));
    return true;
  case SR::TsxOperationsKeyAction::okaEditComment: {
    // The letter goes on after the comment the operation has, as the next typed keys do.
    TsxMoneyOperationInfo info;
    const int index = main->OperationByID(row->OperationID());
    // An operation the main grid no longer holds leaves the comment empty, so the edit starts with
    // the typed letter alone.
    if (index >= 0)
      main->GetOperations(index, info);
    main->EditOperationRequest(row->OperationID(), info.Comment + AKey);
    return true;
  }
  }
  return false;
}
