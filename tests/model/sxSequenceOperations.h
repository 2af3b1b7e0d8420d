#pragma once
// The random operations the seeded sequences book on the main table's rows: the kind of an
// operation and its category, picked from the rows every such sequence names.

#include "sxMoneyModel.h"

#include <QUuid>
#include <functional>
#include <string>

class TsxCustomRow;
class TsxMoneyControl;

namespace sxSequenceOperations {

// The rows the sequences book on.
struct TsxBookRows
{
  QUuid Food, Bread, Transport, Job, OtherIncomes; // categories
  QUuid Cash, Bank, Deposit, Realty;               // holdings
  QUuid MovementAccounts, MovementInvestments;     // categories of transfers
};

// A number from 0 to AUpTo - 1, from the sequence's seeded source.
using TsxPick = std::function<int(int AUpTo)>;

// An income, an expense (some buying the dacha), a transfer from the wallet to the card, or a
// transfer to or withdrawal from the deposit, from the wallet or the card, with its category.
void PickKind(const TsxPick& APick, const TsxBookRows& ARows, sxModel::TsxModelOperation& AOp);
// A category that fits the operation's kind and holding.
void PickCategory(const TsxPick& APick, const TsxBookRows& ARows, sxModel::TsxModelOperation& AOp);

// The row's identity, one given first where it has none.
QUuid IdentityOf(TsxCustomRow* ARow);

// What the model knows of the main table over ARows: the two top groups, the categories under
// them, the holdings, the movement rows as the main table lays them out and the kinds the four
// holdings move under (the tags are the sequence's own).
sxModel::TsxModelChart BookChart(TsxMoneyControl* AControl, const TsxBookRows& ARows);

// The name a failure prints for one of ARows or the top groups of AChart; empty for another.
std::string BookRowName(const TsxBookRows& ARows, const sxModel::TsxModelChart& AChart, const QUuid& AID);

} // namespace sxSequenceOperations
