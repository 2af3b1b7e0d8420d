#pragma once
// The random operations the seeded sequences book on the main table's rows: the kind of an
// operation and its category, picked from the rows every such sequence names.

#include "sxMoneyModel.h"

#include <QUuid>
#include <functional>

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

} // namespace sxSequenceOperations
