/*
 * Chooses where a new income or expense starts (category, account, currency), which holding and
 * direction a transfer takes, and the currency and kind of a portfolio drag-drop. NewOperation
 * reads rows only through the TsxRowLookup callback and takes its fallback category from
 * DefaultCategoryOf. The other three functions decide from their arguments alone.
 */
#include "ui/sxNewOperationRules.h"

namespace sxNewOperationRules {

QUuid DefaultCategoryOf(const QUuid& ARowID, const TsxRowLookup& ARows)
{
  const std::optional<TsxRowFacts> row = ARows(ARowID);
  if (!row || row->DefaultItemID.isNull())
    return {};
  const std::optional<TsxRowFacts> item = ARows(row->DefaultItemID);
  return item && !item->DefaultItemID.isNull() ? item->DefaultItemID : row->DefaultItemID;
}

TsxNewOperationChoice NewOperation(const TsxNewOperationFacts& AFacts, const TsxRowLookup& ARows)
{
  // Every type other than mtpIncomes is handled as an expense.
  const bool incomes = AFacts.OperationType == TsxMoneyOperationType::mtpIncomes;
  TsxNewOperationChoice choice;
  // The group's default category, or the group itself, is the fallback. A chosen row replaces it
  // only when that row is a money category.
  choice.CategoryID = DefaultCategoryOf(AFacts.GroupID, ARows);
  if (choice.CategoryID.isNull())
    choice.CategoryID = AFacts.GroupID;

  std::optional<TsxRowFacts> chosen;
  const std::optional<TsxRowFacts> focused = AFacts.Focused ? ARows(AFacts.Focused->RowID) : std::nullopt;
  if (focused && focused->UnderGroup && !focused->UnderGroupInvestment) {
    // A cell of the group's own categories: an editable one takes the operation itself.
    const TsxFocusedCell& cell = *AFacts.Focused;
    // Incomes check only the node flag; expenses are blocked by either the row flag or the column
    // flag.
    const bool readOnly = incomes ? cell.NodeReadOnly : cell.RowReadOnly || cell.ColReadOnly;
    if (!readOnly) {
      choice.AddAtFocusedCell = true;
      return choice;
    }
    // A read-only focused cell still lends its row as the starting category.
    chosen = focused;
  } else {
    if (AFacts.Filter) {
      if (AFacts.Filter->IsCurrentAccount) {
        choice.AccountID = AFacts.Filter->FilterID;
        choice.CurrencyID = AFacts.Filter->AccountCurrencyID;
      }
      chosen = ARows(AFacts.Filter->FilterID);
      // An expense is never booked on an investment of the expenses; an income keeps the
      // filter's row as it is.
      if (!incomes && chosen && chosen->UnderGroupInvestment)
        chosen = ARows(AFacts.GroupID);
    }
    // The last-used category is tried only when the filter gave no row. An investment row falls
    // back to the group. For incomes an unknown row also falls back to the group; for expenses it
    // leaves the group default in place.
    if (!chosen && !AFacts.LastUsedID.isNull()) {
      chosen = ARows(AFacts.LastUsedID);
      if ((chosen && chosen->UnderGroupInvestment) || (incomes && !chosen))
        chosen = ARows(AFacts.GroupID);
    }
  }
  // A leaf is taken itself; a parent gives its default item, else its first child; with neither,
  // the group default stays.
  if (chosen && chosen->IsMoneyCategory) {
    if (!chosen->HasChildRows)
      choice.CategoryID = chosen->ID;
    else if (!chosen->DefaultItemID.isNull())
      choice.CategoryID = chosen->DefaultItemID;
    else if (!chosen->FirstChildID.isNull())
      choice.CategoryID = chosen->FirstChildID;
  }
  return choice;
}

QUuid AccountOperationHolding(bool AFocusedQualifies, const QUuid& AFocusedID, const QUuid& ABankAccountID)
{
  // An empty focused ID falls back to the bank account even when the focused row qualifies.
  return AFocusedQualifies && !AFocusedID.isNull() ? AFocusedID : ABankAccountID;
}

TsxMoneyOperationType TransferOperationType(bool AFocusedQualifies, bool AFocusedOnBringOut)
{
  return AFocusedQualifies && AFocusedOnBringOut ? TsxMoneyOperationType::mtpPortfolioDecPos
                                                 : TsxMoneyOperationType::mtpPortfolioIncPos;
}

TsxDragDropChoice PortfolioDragDrop(const TsxDragDropFacts& AFacts)
{
  // Example: source in the main currency and destination in another currency gives the
  // destination's currency. When neither is foreign, the source's currency is used, even if it is
  // empty.
  const auto foreign = [&](const QUuid& AID) { return !AID.isNull() && AID != AFacts.MainCurrencyID; };
  TsxDragDropChoice choice;
  if (foreign(AFacts.SourceCurrencyID))
    choice.CurrencyID = AFacts.SourceCurrencyID;
  else if (foreign(AFacts.DestinationCurrencyID))
    choice.CurrencyID = AFacts.DestinationCurrencyID;
  else
    choice.CurrencyID = AFacts.SourceCurrencyID;
  // The kind depends on the destination alone: a drop onto a credit row decreases the position.
  choice.OperationType = AFacts.DestinationUnderCredits ? TsxMoneyOperationType::mtpPortfolioDecPos
                                                        : TsxMoneyOperationType::mtpPortfolioIncPos;
  return choice;
}

} // namespace sxNewOperationRules
