/*
 * Picks random operation kinds and categories for the seeded sequences and builds the model's
 * picture of the main table they book on. PickKind sets the account, type and holding from the
 * pick source, then hands over to PickCategory, so the category is chosen only once the kind is
 * final. BookChart gives each row it names an identity through IdentityOf, walks the movement
 * subtree to record every row's parent, and maps the four holdings to the movement rows they move
 * under. BookRowName turns an identity back into a name for failure messages. Each call to the
 * pick draws from the seeded source, so the order of the picks fixes what a seed produces.
 */
#include "sxSequenceOperations.h"

#include "money/sxAccountingGroups.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"

#include <map>

namespace sxSequenceOperations {

using namespace sxModel;

void PickKind(const TsxPick& APick, const TsxBookRows& ARows, TsxModelOperation& AOp)
{
  // APick(3) is nonzero for two of its three values, so the wallet is chosen about two times in
  // three; the cases below may override the account.
  AOp.Account = APick(3) ? ARows.Cash : ARows.Bank;
  // Of six values, 0 and 1 give an income, 2 a wallet-to-card transfer, 3 a deposit operation, and
  // 4 and 5 an expense.
  switch (APick(6)) {
  case 0:
  case 1: AOp.Type = TsxModelType::Income; break;
  case 2:
    AOp.Type = TsxModelType::Transfer; // from the wallet to the card
    // The wallet is forced here so this transfer never runs from the card to the card.
    AOp.Account = ARows.Cash;
    AOp.Holding = ARows.Bank;
    break;
  case 3:
    // The account picked above stays, so the deposit is fed from, or emptied to, either the wallet
    // or the card.
    AOp.Type = APick(2) ? TsxModelType::Transfer : TsxModelType::Withdraw; // the deposit
    AOp.Holding = ARows.Deposit;
    break;
  default:
    AOp.Type = TsxModelType::Expense;
    // About one expense in five is booked against the dacha as its holding.
    if (APick(5) == 0)
      AOp.Holding = ARows.Realty;
    break;
  }
  // Called last because the category depends on both Type and Holding.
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
  // Transfers and withdrawals land here: a deposit holding takes the investments movement
  // category, any other holding the accounts one.
  default: AOp.Category = AOp.Holding == ARows.Deposit ? ARows.MovementInvestments : ARows.MovementAccounts; break;
  }
}

QUuid IdentityOf(TsxCustomRow* ARow)
{
  // The identity given is kept on the row, so later calls return the same one.
  if (ARow->ID().isNull())
    ARow->SetID(QUuid::createUuid());
  return ARow->ID();
}

TsxModelChart BookChart(TsxMoneyControl* AControl, const TsxBookRows& ARows)
{
  TsxModelChart chart;
  chart.Incomes = IdentityOf(AControl->Incomes());
  chart.Expenses = IdentityOf(AControl->Expenses());
  chart.Parents = {{ARows.Food, chart.Expenses},
                   {ARows.Bread, ARows.Food},
                   {ARows.Transport, chart.Expenses},
                   {ARows.Job, chart.Incomes},
                   {ARows.OtherIncomes, chart.Incomes}};
  chart.Accounts = {ARows.Cash, ARows.Bank};
  chart.Investments = {ARows.Deposit, ARows.Realty};
  chart.Movement = IdentityOf(AControl->Movement());
  // Each child of a tree row is given an identity before it is recorded under its parent and
  // walked; a row that is not a tree row ends the descent.
  std::function<void(TsxCustomRow*)> under = [&](TsxCustomRow* AParent) {
    auto* tree = dynamic_cast<TsxTreeRow*>(AParent);
    for (int i = 0; tree && i < tree->ChildRowsCount(); ++i)
      if (TsxTreeRow* child = tree->ChildRow(i)) {
        chart.MovementParents[IdentityOf(child)] = AParent->ID();
        under(child);
      }
  };
  // Runs after chart.Movement is set, so the root already has the identity its first-level
  // children record as their parent.
  under(AControl->Movement());
  chart.MovementKinds = {{ARows.Cash, IdentityOf(AControl->Movement()->Accounts()->Cash())},
                         {ARows.Bank, IdentityOf(AControl->Movement()->Accounts()->BankAccount())},
                         {ARows.Deposit, IdentityOf(AControl->Movement()->Investments()->Deposits())},
                         {ARows.Realty, IdentityOf(AControl->Movement()->Investments()->Realty())}};
  return chart;
}

std::string BookRowName(const TsxBookRows& ARows, const TsxModelChart& AChart, const QUuid& AID)
{
  const std::map<QUuid, const char*> names{{ARows.Food, "Питание"},
                                           {ARows.Bread, "Хлеб"},
                                           {ARows.Transport, "Проезд"},
                                           {ARows.Job, "Работа"},
                                           {ARows.OtherIncomes, "Прочие доходы"},
                                           {AChart.Incomes, "Доходы"},
                                           {AChart.Expenses, "Расходы"},
                                           {ARows.Cash, "Кошелёк"},
                                           {ARows.Bank, "Карта"},
                                           {ARows.Deposit, "Вклад"},
                                           {ARows.Realty, "Дача (недвижимость)"},
                                           {ARows.MovementAccounts, "Движение: наличные"},
                                           {ARows.MovementInvestments, "Движение: инвестиции"}};
  const auto found = names.find(AID);
  return found == names.end() ? std::string() : std::string(found->second);
}

} // namespace sxSequenceOperations
