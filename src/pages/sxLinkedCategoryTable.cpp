/*
 * Wires the income, expense and movement rows of the money control to each other and to the
 * portfolio's groups by calling LinkedCategory on each row with its partners in a fixed order. It
 * also lets chosen money-control rows take an instance of a portfolio row's entity. Rows are
 * reached through getter members taken from per-group tables, so one kind is looked up alike in
 * the movement, income, expense and portfolio groups. Link and ShareEntity skip any row that comes
 * back null, so only the two controls and the three top money groups are required.
 */
#include "pages/sxLinkedCategoryTable.h"

#include "money/sxAccountingGroups.h"
#include "money/sxIEntity.h"
#include "money/sxMoneyControl.h"
#include "money/sxPortfolioControl.h"

#include <initializer_list>

namespace {

// Rows with the same place in both trees, taken from a group of the accounting kind.
template <typename TGroup>
TsxCategoryRow* Kind(TGroup* AGroup, TsxConfigurableMoneyCategoryRow* (TGroup::*AKind)() const)
{
  // A null group gives a null row, which Link and ShareEntity then skip.
  return AGroup ? (AGroup->*AKind)() : nullptr;
}

// ARow <- each of ALinked, in order.
void Link(TsxCategoryRow* ARow, std::initializer_list<TsxCategoryRow*> ALinked)
{
  if (!ARow)
    return;
  // Null entries are dropped, and the rest are linked in list order; the two investment tables
  // below depend on that order.
  for (TsxCategoryRow* linked : ALinked)
    if (linked)
      ARow->LinkedCategory(linked);
}

// The money-control row takes its own instance of the portfolio row's entity, and the entity
// reads its source row again and tells its instances. Rows that cannot do either are skipped.
void ShareEntity(TsxCategoryRow* AMoneyRow, TsxCategoryRow* APortfolioRow)
{
  // Both casts also fail on a null row, so a row missing on either side ends here.
  auto* factory = dynamic_cast<IsxEntityInstanceFactory*>(AMoneyRow);
  auto* view = dynamic_cast<IsxEntityInstance*>(APortfolioRow);
  if (!factory || !view)
    return;
  const std::shared_ptr<IsxEntity> entity = view->Entity();
  if (!entity)
    return;
  // The instance is made first, so when the entity is then told that its source row changed, the
  // new instance is among those it tells.
  factory->CreateEntityInstance(entity);
  entity->SetEntityPropertiesChanged(APortfolioRow);
}

// The kinds of one accounting group, in the same order for both grids.
template <typename TGroup>
using KindGetter = TsxConfigurableMoneyCategoryRow* (TGroup::*)() const;

// AccountKinds serves the current accounts' entity sharing and per-kind links. The
// movement-to-income loop below uses its own list, which leaves out Cash.
const KindGetter<TsxAccountingGroupAccounts> AccountKinds[] = {
  &TsxAccountingGroupAccounts::Cash, &TsxAccountingGroupAccounts::BankAccount, &TsxAccountingGroupAccounts::DebitCard,
  &TsxAccountingGroupAccounts::EMoney, &TsxAccountingGroupAccounts::Subscriber};
const KindGetter<TsxAccountingGroupLoans> LoanKinds[] = {&TsxAccountingGroupLoans::Targeted,
                                                         &TsxAccountingGroupLoans::Consumer};
// In the order of the links: deposits come second among the movement's own links.
const KindGetter<TsxAccountingGroupInvestments> InvestmentKindsByMovement[] = {
  &TsxAccountingGroupInvestments::Deposits, &TsxAccountingGroupInvestments::MutualFunds,
  &TsxAccountingGroupInvestments::PreciousMetals, &TsxAccountingGroupInvestments::Securities,
  &TsxAccountingGroupInvestments::Realty};
// Holds the same kinds as InvestmentKindsByMovement with the first two swapped, so the portfolio's
// investment rows get their links and shared entities with mutual funds first.
const KindGetter<TsxAccountingGroupInvestments> InvestmentKindsByPortfolio[] = {
  &TsxAccountingGroupInvestments::MutualFunds, &TsxAccountingGroupInvestments::Deposits,
  &TsxAccountingGroupInvestments::PreciousMetals, &TsxAccountingGroupInvestments::Securities,
  &TsxAccountingGroupInvestments::Realty};
const KindGetter<TsxAccountingGroupAssets> AssetKinds[] = {
  &TsxAccountingGroupAssets::Vehicles, &TsxAccountingGroupAssets::Equipment, &TsxAccountingGroupAssets::Welfare,
  &TsxAccountingGroupAssets::Misc};

// An expense kind that has no field of its own: found by its code under the expenses group.
TsxCategoryRow* ExpenseKind(TsxMoneyControl* AMoneyControl, const char* ACode)
{
  // Looks the row up by code under the expenses group. The result is null when the group is
  // missing, no child has that code, or the child is not a category row.
  TsxMoneyGroupExpenses* expenses = AMoneyControl->Expenses();
  return expenses ? dynamic_cast<TsxCategoryRow*>(AMoneyControl->ChildRowByAppointment(ACode, expenses)) : nullptr;
}

} // namespace

void TsxLinkedCategoryTable::Build(TsxMoneyControl* AMoneyControl, TsxPortfolioControl* APortfolio)
{
  // Without either control, or any of the three top money groups, nothing is linked. Any other
  // missing group or row only drops its own links.
  if (!AMoneyControl || !APortfolio)
    return;
  TsxMoneyGroupIncomes* incomes = AMoneyControl->Incomes();
  TsxMoneyGroupExpenses* expenses = AMoneyControl->Expenses();
  TsxMoneyGroupPortfolioGroups* movement = AMoneyControl->Movement();
  if (!incomes || !expenses || !movement)
    return;

  TsxMoneyControlFinancialGroup* incInvestment = incomes->Investment();
  TsxMoneyControlFinancialGroup* expInvestment = expenses->Investment();
  TsxCategoryRow* incAccounts = incomes->Accounts();
  TsxCategoryRow* expAccounts = expenses->Accounts();
  TsxCategoryRow* onTheSide = incomes->OnTheSide();
  // The cargo row sits under the income row for money on the side; without that row there is no
  // cargo row either.
  TsxCategoryRow* cargo = incomes->OnTheSide() ? incomes->OnTheSide()->Cargo() : nullptr;
  TsxCategoryRow* expVehicles = ExpenseKind(AMoneyControl, "Vehicles");
  TsxCategoryRow* expComputer = ExpenseKind(AMoneyControl, "Computer");
  TsxCategoryRow* expEquipment = ExpenseKind(AMoneyControl, "Equipment");

  TsxMoneyGroupInvestments* mvInvestments = movement->Investments();
  TsxMoneyGroupAccounts* mvAccounts = movement->Accounts();
  TsxMoneyGroupLoans* mvLoans = movement->Loans();
  TsxMoneyGroupAssets* mvAssets = movement->Assets();

  TsxPortfolioGroupInvestments* pfInvestments = APortfolio->Investments();
  TsxPortfolioGroupAccounts* pfAccounts = APortfolio->AccountCurrents();
  TsxPortfolioGroupLoans* pfLoans = APortfolio->Credits();
  TsxPortfolioGroupAssets* pfAssets = APortfolio->Actives();

  // 1-10: the movement to incomes and expenses
  Link(mvInvestments, {incInvestment, expInvestment});
  // Each movement investment kind is linked to the income row of the same kind first, then to the
  // expense row.
  for (auto kind : InvestmentKindsByMovement)
    Link(Kind<TsxAccountingGroupInvestments>(mvInvestments, kind),
         {Kind<TsxAccountingGroupInvestments>(incInvestment, kind),
          Kind<TsxAccountingGroupInvestments>(expInvestment, kind)});
  Link(mvAccounts, {incAccounts, expAccounts});
  // The movement's cash row takes no income or expense link: the holdings of cash do.
  for (auto kind : {&TsxAccountingGroupAccounts::BankAccount, &TsxAccountingGroupAccounts::DebitCard,
                    &TsxAccountingGroupAccounts::EMoney, &TsxAccountingGroupAccounts::Subscriber})
    Link(Kind<TsxAccountingGroupAccounts>(mvAccounts, kind), {incAccounts, expAccounts});
  // Movement vehicles take the cargo income and the vehicle expenses. Movement miscellaneous
  // assets take the side income and the vehicle, computer and equipment expenses.
  Link(Kind<TsxAccountingGroupAssets>(mvAssets, &TsxAccountingGroupAssets::Vehicles), {cargo, expVehicles});
  Link(Kind<TsxAccountingGroupAssets>(mvAssets, &TsxAccountingGroupAssets::Misc),
       {onTheSide, expVehicles, expComputer, expEquipment});

  // 11-12: the current accounts
  Link(pfAccounts, {mvAccounts, incAccounts, expAccounts});
  ShareEntity(mvAccounts, pfAccounts);
  for (auto kind : AccountKinds)
    ShareEntity(Kind<TsxAccountingGroupAccounts>(mvAccounts, kind), Kind<TsxAccountingGroupAccounts>(pfAccounts, kind));
  for (auto kind : AccountKinds)
    Link(Kind<TsxAccountingGroupAccounts>(pfAccounts, kind),
         {Kind<TsxAccountingGroupAccounts>(mvAccounts, kind), incAccounts, expAccounts});

  // 13-14: the loans
  Link(pfLoans, {mvLoans, expenses->Loans()});
  for (auto kind : LoanKinds)
    Link(Kind<TsxAccountingGroupLoans>(pfLoans, kind), {Kind<TsxAccountingGroupLoans>(mvLoans, kind)});
  ShareEntity(mvLoans, pfLoans);
  for (auto kind : LoanKinds)
    ShareEntity(Kind<TsxAccountingGroupLoans>(mvLoans, kind), Kind<TsxAccountingGroupLoans>(pfLoans, kind));

  // 15-16: the investments
  Link(pfInvestments, {mvInvestments, incInvestment, expInvestment});
  for (auto kind : InvestmentKindsByPortfolio)
    Link(Kind<TsxAccountingGroupInvestments>(pfInvestments, kind),
         {Kind<TsxAccountingGroupInvestments>(mvInvestments, kind),
          Kind<TsxAccountingGroupInvestments>(incInvestment, kind),
          Kind<TsxAccountingGroupInvestments>(expInvestment, kind)});
  ShareEntity(mvInvestments, pfInvestments);
  // Each portfolio investment row gives its entity to three rows of the same kind: the movement
  // row and the income and expense investment rows.
  for (auto kind : InvestmentKindsByPortfolio) {
    TsxCategoryRow* holding = Kind<TsxAccountingGroupInvestments>(pfInvestments, kind);
    ShareEntity(Kind<TsxAccountingGroupInvestments>(mvInvestments, kind), holding);
    ShareEntity(Kind<TsxAccountingGroupInvestments>(incInvestment, kind), holding);
    ShareEntity(Kind<TsxAccountingGroupInvestments>(expInvestment, kind), holding);
  }

  // 17-21: the assets
  auto asset = [](TsxAccountingGroupAssets* AGroup, KindGetter<TsxAccountingGroupAssets> AKind) {
    return Kind<TsxAccountingGroupAssets>(AGroup, AKind);
  };
  Link(pfAssets, {mvAssets});
  Link(asset(pfAssets, &TsxAccountingGroupAssets::Vehicles),
       {expVehicles, onTheSide, asset(mvAssets, &TsxAccountingGroupAssets::Vehicles)});
  Link(asset(pfAssets, &TsxAccountingGroupAssets::Equipment),
       {asset(mvAssets, &TsxAccountingGroupAssets::Equipment), onTheSide, expEquipment});
  Link(asset(pfAssets, &TsxAccountingGroupAssets::Welfare), {asset(mvAssets, &TsxAccountingGroupAssets::Welfare)});
  Link(asset(pfAssets, &TsxAccountingGroupAssets::Misc),
       {onTheSide, expEquipment, expVehicles, expComputer, asset(mvAssets, &TsxAccountingGroupAssets::Misc)});
  // Asset entities are shared only between movement and portfolio rows. The expense and
  // side-income rows linked above are not given them.
  ShareEntity(mvAssets, pfAssets);
  for (auto kind : AssetKinds)
    ShareEntity(asset(mvAssets, kind), asset(pfAssets, kind));
}
