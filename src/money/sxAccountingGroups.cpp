/*
 * Builds the fixed groups of holdings and their kinds. The InitDefaults method of each accounting
 * group appends its kinds as child rows through AddKind, then SetGroupDefaults and SetKindDefaults
 * narrow what the group and each kind may configure and set quantitative accounting, operations
 * type and colour. InitConfigurableProperties is layered from TsxMoneyOfficialGroup down to the
 * portfolio twins, each override starting from its base's result. The portfolio twins run the
 * accounting defaults first and then add hidden placeholder sub-rows, which need the kinds to
 * exist.
 */
#include "money/sxAccountingGroups.h"

#include "core/sxAppointments.h"
#include "core/sxConstAppointments.h"
#include "grid/sxIVisualGrid.h"
#include "money/sxCategorizedVisualGrid.h"

namespace {

using CFP = TsxCategoryRowConfigProperty;
using MOT = TsxMoneyOperationType;
using REQ = TsxRequiredAttribute;

// The kinds of holding: their codes find them again in the grid and in stored data.
const TsxAppointment appDeposit{"Deposit", QStringLiteral("Депозиты")};
// Each appointment pairs a code with a display name and is passed by address to the grid's
// AppendRow.
const TsxAppointment appUnitTrust{"UnitTrust", QStringLiteral("Паевые фонды")};
const TsxAppointment appSecurities{"Securities", QStringLiteral("Ценные бумаги")};
const TsxAppointment appPreciousMetals{"PreciousMetals", QStringLiteral("Драгметаллы")};
const TsxAppointment appRealty{"Realty", QStringLiteral("Недвижимость")};
const TsxAppointment appWelfare{"Welfare", QStringLiteral("Социальные гарантии")};
const TsxAppointment appVehicles{"Vehicles", QStringLiteral("Транспортные средства")};
const TsxAppointment appEquipment{"Equipment", QStringLiteral("Оборудование, спецтехника")};
const TsxAppointment appMiscAssets{"MiscAssets", QStringLiteral("Прочее имущество")};
const TsxAppointment appCash{"Cash", QStringLiteral("Наличные")};
const TsxAppointment appBankAccounts{"BankAccounts", QStringLiteral("Банковские счета")};
const TsxAppointment appDebitCards{"DebitCards", QStringLiteral("Пластиковые карты")};
const TsxAppointment appEMoney{"EMoney", QStringLiteral("Интернет-деньги")};
const TsxAppointment appSubscriber{"Subscriber", QStringLiteral("Абонентские счета")};
const TsxAppointment appTargetedCredits{"TargetedCredits", QStringLiteral("Целевые")};
const TsxAppointment appConsumerCredit{"ConsumerCredit", QStringLiteral("Текущие")};

// Group colours ($BBGGRR)
constexpr TColor InvestmentsColor = 0x00CFFF;
// Investments and assets share one colour; loan kinds get a colour of their own apart from their
// group.
constexpr TColor AccountsColor = 0x4EF0F8;
constexpr TColor LoansColor = 0xA5A5A5;
constexpr TColor LoanKindsColor = 0xBCBCBC;

using Props = TsxCategoryRowConfigProperties;

} // namespace

// --- TsxMoneyOfficialGroup -----------------------------------------------------------------

void TsxMoneyOfficialGroup::EndCreating()
{
  TsxMoneyGroup::EndCreating();
  // Hidden children and rows of other classes keep their configurable set and are not marked as
  // officially added.
  for (int i = ChildRowsCount() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ChildRow(i));
    if (!child || !child->Visible())
      continue;
    TsxCategoryRowConfigProperties properties = child->ConfigurableProperties();
    properties.Exclude(CFP::cfpTitle);
    properties.Include(CFP::cfpDescr);
    child->SetConfigurableProperties(properties);
    child->SetOfficiallyAdded(true);
  }
}

void TsxMoneyOfficialGroup::InitConfigurableProperties()
{
  TsxMoneyGroup::InitConfigurableProperties();
  // Replaces, not adds to, whatever the base set up: the group keeps only cfpHidden.
  SetConfigurableProperties(Props({CFP::cfpHidden}));
}

// --- TsxCustomAccountingGroup --------------------------------------------------------------

void TsxCustomAccountingGroup::InitConfigurableProperties()
{
  TsxMoneyOfficialGroup::InitConfigurableProperties();
  TsxCategoryRowConfigProperties properties = ConfigurableProperties();
  // Since the base left exactly cfpHidden, the result is title, hidden and description.
  properties.Include(CFP::cfpTitle);
  properties.Include(CFP::cfpHidden);
  properties.Include(CFP::cfpDescr);
  SetConfigurableProperties(properties);
  for (int i = ChildRowsCount() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ChildRow(i))) {
      child->SetConfigurableProperties(properties);
      // Positions count from 1 by child index: the third child gets 3.
      child->SetInternalIndex(i + 1);
    }
}

TsxConfigurableMoneyCategoryRow* TsxCustomAccountingGroup::AddKind(const TsxAppointment& AAppointment)
{
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid)
    return nullptr;
  // The row is appended under this group; the cast gives null when the new row is not
  // configurable, though the grid still holds that row.
  return dynamic_cast<TsxConfigurableMoneyCategoryRow*>(grid->RowByIndex(grid->AppendRow(&AAppointment, this)));
}

void TsxCustomAccountingGroup::SetKindDefaults(TsxConfigurableMoneyCategoryRow* AKind,
                                               TsxRequiredAttribute AQuantitativeAccounting,
                                               TsxCategoryRowConfigProperties ARemoved)
{
  // Null kinds from AddKind are skipped, so callers need not check.
  if (!AKind)
    return;
  if (TsxCategoryRowConfig* config = AKind->UserConfig())
    config->SetQuantitativeAccounting(AQuantitativeAccounting);
  // Subtracts ARemoved from the kind's current set; properties not in it stay configurable.
  AKind->SetConfigurableProperties(AKind->ConfigurableProperties() - ARemoved);
}

void TsxCustomAccountingGroup::SetGroupDefaults(TsxCategoryRowConfigProperties ARemoved,
                                                TsxMoneyOperationType AOperationsType, TColor AColor)
{
  // The group itself is always set to forbid quantitative accounting, whatever its kinds require.
  if (TsxCategoryRowConfig* config = UserConfig())
    config->SetQuantitativeAccounting(REQ::reqForbidden);
  SetConfigurableProperties(ConfigurableProperties() - ARemoved);
  // mtpUnknown means keep the current operations type, as the accounts group does.
  if (AOperationsType != MOT::mtpUnknown)
    SetOperationsType(AOperationsType);
  SetColor(AColor);
}

void TsxCustomAccountingGroup::SetKindsOperationsType(TsxMoneyOperationType AValue)
{
  // Every child category row gets the type, configurable or not.
  for (int i = ChildRowsCount() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<TsxCategoryRow*>(ChildRow(i)))
      child->SetOperationsType(AValue);
}

void TsxCustomAccountingGroup::AddPlaceholders()
{
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid)
    return;
  // A categorized grid adds the sub-row its own way; any other grid appends a row with the Dummy
  // appointment under the kind.
  auto* categorized = dynamic_cast<TsxCategorizedVisualGrid*>(grid);
  for (int i = ChildRowsCount() - 1; i >= 0; --i) {
    TsxTreeRow* kind = ChildRow(i);
    if (!kind)
      continue;
    const int index = categorized ? categorized->AddEmptySubRow(kind->GetIndex())
                                  : grid->AppendRow(&sxAppointments::appMark_Dummy, kind);
    TsxCustomRow* placeholder = grid->RowByIndex(index);
    // Nothing more is done for a kind whose sub-row could not be found.
    if (!placeholder)
      continue;
    placeholder->SetReadonly(true);
    placeholder->SetVisible(false);
    placeholder->SetEnabled(false);
    if (auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(placeholder))
      row->SetConfigurableProperties(TsxCategoryRowConfigProperties());
  }
}

void TsxCustomAccountingGroup::SetPortfolioConfigurableProperties()
{
  // Replaces the group's set only; the children keep the title, hidden and description set the
  // base gave them.
  SetConfigurableProperties(Props({CFP::cfpTitle, CFP::cfpDescr}));
}

// --- the accounting groups -----------------------------------------------------------------

void TsxAccountingGroupInvestments::InitDefaults()
{
  TsxCustomAccountingGroup::InitDefaults();
  FDeposits = AddKind(appDeposit);
  FMutualFunds = AddKind(appUnitTrust);
  FSecurities = AddKind(appSecurities);
  FPreciousMetals = AddKind(appPreciousMetals);
  FRealty = AddKind(appRealty);
  // The group's configuration loses quantitative accounting and currency, and its operations type
  // becomes the portfolio's.
  SetGroupDefaults(Props({CFP::cfpQuantitativeAccounting, CFP::cfpCurrency}), MOT::mtpPortfolioUnknown,
                   InvestmentsColor);
  const TsxCategoryRowConfigProperties quantity = Props({CFP::cfpQuantitativeAccounting});
  const TsxCategoryRowConfigProperties quantityAndCurrency = Props({CFP::cfpQuantitativeAccounting, CFP::cfpCurrency});
  // Deposits forbid quantitative accounting and keep currency configurable; funds, securities and
  // metals require it and lose currency as well.
  SetKindDefaults(FDeposits, REQ::reqForbidden, quantity);
  SetKindDefaults(FMutualFunds, REQ::reqRequired, quantityAndCurrency);
  SetKindDefaults(FSecurities, REQ::reqRequired, quantityAndCurrency);
  SetKindDefaults(FPreciousMetals, REQ::reqRequired, quantityAndCurrency);
  // Realty requires quantitative accounting but, like deposits, keeps currency configurable.
  SetKindDefaults(FRealty, REQ::reqRequired, quantity);
}

void TsxAccountingGroupAssets::InitDefaults()
{
  TsxCustomAccountingGroup::InitDefaults();
  FWelfare = AddKind(appWelfare);
  FVehicles = AddKind(appVehicles);
  FEquipment = AddKind(appEquipment);
  FMisc = AddKind(appMiscAssets);
  // Assets reuse the investments colour; only welfare forbids quantitative accounting.
  SetGroupDefaults(Props({CFP::cfpQuantitativeAccounting}), MOT::mtpPortfolioUnknown, InvestmentsColor);
  const TsxCategoryRowConfigProperties quantity = Props({CFP::cfpQuantitativeAccounting});
  SetKindDefaults(FWelfare, REQ::reqForbidden, quantity);
  SetKindDefaults(FVehicles, REQ::reqRequired, quantity);
  SetKindDefaults(FEquipment, REQ::reqRequired, quantity);
  SetKindDefaults(FMisc, REQ::reqRequired, quantity);
  SetDefaultItem(FVehicles);
}

void TsxAccountingGroupAccounts::InitDefaults()
{
  TsxCustomAccountingGroup::InitDefaults();
  FCash = AddKind(appCash);
  FBankAccount = AddKind(appBankAccounts);
  FDebitCard = AddKind(appDebitCards);
  FEMoney = AddKind(appEMoney);
  FSubscriber = AddKind(appSubscriber);
  // Account kinds get no SetKindDefaults, so their quantitative accounting and configurable sets
  // stay as the rows were made, and mtpUnknown leaves the group's operations type unset.
  SetGroupDefaults(Props({CFP::cfpQuantitativeAccounting}), MOT::mtpUnknown, AccountsColor);
}

void TsxAccountingGroupLoans::InitDefaults()
{
  TsxCustomAccountingGroup::InitDefaults();
  FTargeted = AddKind(appTargetedCredits);
  FConsumer = AddKind(appConsumerCredit);
  SetGroupDefaults(Props({CFP::cfpQuantitativeAccounting}), MOT::mtpPortfolioUnknown, LoansColor);
  // The loan kinds take LoanKindsColor, apart from the group's colour; null kinds are skipped.
  for (TsxConfigurableMoneyCategoryRow* kind : {FTargeted, FConsumer})
    if (kind)
      kind->SetColor(LoanKindsColor);
}

// --- the portfolio twins -------------------------------------------------------------------

void TsxPortfolioGroupInvestments::InitDefaults()
{
  TsxAccountingGroupInvestments::InitDefaults();
  // The kinds exist only after the base InitDefaults, so both steps must follow it.
  SetKindsOperationsType(MOT::mtpPortfolioUnknown);
  AddPlaceholders();
}

void TsxPortfolioGroupInvestments::InitConfigurableProperties()
{
  TsxAccountingGroupInvestments::InitConfigurableProperties();
  // Runs after the base, so the group's set ends as title and description only.
  SetPortfolioConfigurableProperties();
}

void TsxPortfolioGroupAssets::InitDefaults()
{
  TsxAccountingGroupAssets::InitDefaults();
  // Assets and loans keep the kinds' operations type from the accounting defaults and only add
  // placeholders.
  AddPlaceholders();
}

void TsxPortfolioGroupAssets::InitConfigurableProperties()
{
  TsxAccountingGroupAssets::InitConfigurableProperties();
  SetPortfolioConfigurableProperties();
}

void TsxPortfolioGroupAccounts::InitDefaults()
{
  TsxAccountingGroupAccounts::InitDefaults();
  SetKindsOperationsType(MOT::mtpPortfolioUnknown);
  AddPlaceholders();
}

void TsxPortfolioGroupAccounts::InitConfigurableProperties()
{
  TsxAccountingGroupAccounts::InitConfigurableProperties();
  SetPortfolioConfigurableProperties();
}

void TsxPortfolioGroupLoans::InitDefaults()
{
  TsxAccountingGroupLoans::InitDefaults();
  AddPlaceholders();
}

void TsxPortfolioGroupLoans::InitConfigurableProperties()
{
  TsxAccountingGroupLoans::InitConfigurableProperties();
  SetPortfolioConfigurableProperties();
}
