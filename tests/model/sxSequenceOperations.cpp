#include "sxSequenceOperations.h"

namespace sxSequenceOperations {

using namespace sxModel;

void PickKind(const TsxPick& APick, const TsxBookRows& ARows, TsxModelOperation& AOp)
{
  AOp.Account = APick(3) ? ARows.Cash : ARows.Bank;
  switch (APick(6)) {
  case 0:
  case 1: AOp.Type = TsxModelType::Income; break;
  case 2:
    AOp.Type = TsxModelType::Transfer; // from the wallet to the card
    AOp.Account = ARows.Cash;
    AOp.Holding = ARows.Bank;
    break;
  case 3:
    AOp.Type = APick(2) ? TsxModelType::Transfer : TsxModelType::Withdraw; // the deposit
    AOp.Holding = ARows.Deposit;
    break;
  default:
    AOp.Type = TsxModelType::Expense;
    if (APick(5) == 0)
      AOp.Holding = ARows.Realty;
    break;
  }
  PickCategory(APick, ARows, AOp);
}

void PickCategory(const TsxPick& APick, const TsxBookRows& ARows, TsxModelOperation& AOp)
{
  switch (AOp.Type) {
  case TsxModelType::Income: AOp.Category = APick(2) ? ARows.Job : ARows.OtherIncomes; break;
  case TsxModelType::Expense: {
    const QUuid categories[] = {ARows.Food, ARows.Bread, ARows.Transport};
    AOp.Category = categories[APick(3)];
    break;
  }
  default: AOp.Category = AOp.Holding == ARows.Deposit ? ARows.MovementInvestments : ARows.MovementAccounts; break;
  }
}

} // namespace sxSequenceOperations
