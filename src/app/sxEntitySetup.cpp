/*
 * Gives each kind of freshly added entity its starting values and picks the setup class for an
 * entity. SetEntityDefaults builds a value object from the entity and lets the kind's InitValues
 * overwrite the dialog title and some DTO fields. It then writes the DTO back into the entity's
 * properties and notifies the entity. The factory chooses a setup by the entity's accounting role;
 * for investments, accounts and tags it also looks at the interfaces the properties answer as, the
 * account type, or whether the entity has a parent.
 */
#include "app/sxEntitySetup.h"

#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"

namespace {

// The ID of the main currency of the global list; the zero GUID while it has none.
QUuid MainCurrencyID()
{
  const TsxCurrency* currency = sxConstants::GlobalCurrencyList().MainCurrency();
  return currency ? currency->ID() : QUuid();
}

// An account's defaults: the titles, no yield, the main currency.
void InitAccount(TsxEntityValueObject& AValueObject, const QString& ADialogTitle, const QString& ATitle,
                 double AYield = 0)
{
  // The dialog title sits on the value object, so it is set even when the DTO is null. Yield and
  // currency are set only on an account DTO; any other DTO keeps its own values for them.
  AValueObject.FDialogTitle = ADialogTitle;
  if (TsxEntityDto* dto = AValueObject.Dto())
    dto->FTitle = ATitle;
  if (auto* account = dynamic_cast<TsxAccountDto*>(AValueObject.Dto())) {
    account->FYield = AYield;
    account->FCurrencyID = MainCurrencyID();
  }
}

// The prefix a tag of a group of the kind starts with.
QString TagPrefix(TsxTagSemanticGroup AGroupType)
{
  // Maps a group's kind to one prefix character, for example tgContractor gives "$". tgUnknown and
  // any unlisted kind give an empty string, so a tag in such a group keeps its plain title.
  switch (AGroupType) {
  case TsxTagSemanticGroup::tgEvent: return QStringLiteral("#");
  case TsxTagSemanticGroup::tgIdentity: return QStringLiteral("@");
  case TsxTagSemanticGroup::tgContractor: return QStringLiteral("$");
  case TsxTagSemanticGroup::tgMap: return QStringLiteral(".");
  case TsxTagSemanticGroup::tgGoal: return QStringLiteral("*");
  default: return QString();
  }
}

} // namespace

// --- TsxCustomSetup ----------------------------------------------------------------------------

std::unique_ptr<TsxEntityValueObject> TsxCustomSetup::CreateValueObject(const std::shared_ptr<IsxEntity>& AEntity)
{
  return TsxEntityValueObjectFactory::CreateFor(AEntity);
}

std::unique_ptr<TsxEntityValueObject> TsxCustomSetup::GetEntityValueObject(const std::shared_ptr<IsxEntity>& AEntity)
{
  std::unique_ptr<TsxEntityValueObject> valueObject = CreateValueObject(AEntity);
  // Configurable properties fill the DTO again and supply the editable values. Other properties
  // leave the value object as its constructor filled it.
  if (auto* properties = sxEntityProperties::PropertiesAs<IsxConfigurableEntityPropertiesEx>(AEntity.get()))
    valueObject->GetFromProperties(properties);
  return valueObject;
}

void TsxCustomSetup::SetEntityDefaults(const std::shared_ptr<IsxEntity>& AEntity)
{
  if (!AEntity)
    return;
  // The order matters. The value object first takes the entity's current values, and InitValues
  // then overwrites only the fields its kind sets. SetToProperties writes the whole DTO back, so
  // untouched fields keep what the entity had, and the entity is notified only after that.
  std::unique_ptr<TsxEntityValueObject> valueObject = GetEntityValueObject(AEntity);
  InitValues(AEntity.get(), *valueObject);
  valueObject->SetToProperties(AEntity->GetProperties());
  AEntity->SetEntityPropertiesChanged(this);
}

// --- the kinds ---------------------------------------------------------------------------------

void TsxAccount_Cash_Setup::InitValues(const IsxEntity*, TsxEntityValueObject& AValueObject)
{
  InitAccount(AValueObject, QStringLiteral("Новый наличный счет"), QStringLiteral("Наличные"));
}

void TsxAccount_Subscriber_Setup::InitValues(const IsxEntity*, TsxEntityValueObject& AValueObject)
{
  InitAccount(AValueObject, QStringLiteral("Новый абонентский счет"), QStringLiteral("Название"));
}

void TsxAccount_Bank_Setup::InitValues(const IsxEntity*, TsxEntityValueObject& AValueObject)
{
  InitAccount(AValueObject, QStringLiteral("Новый текущий счет"), QStringLiteral("Банк - Название счета или тарифа"));
}

void TsxAccount_Unknown_Setup::InitValues(const IsxEntity*, TsxEntityValueObject& AValueObject)
{
  InitAccount(AValueObject, QStringLiteral("Новый счет"), QStringLiteral("Название счета"));
}

void TsxDepositSetup::InitValues(const IsxEntity*, TsxEntityValueObject& AValueObject)
{
  // Same as an account, but the yield starts at 10 instead of 0.
  InitAccount(AValueObject, QStringLiteral("Новый депозит"), QStringLiteral("Банк - Название депозита"), 10);
}

void TsxStockSetup::InitValues(const IsxEntity*, TsxEntityValueObject& AValueObject)
{
  AValueObject.FDialogTitle = QStringLiteral("Новый инструмент");
  if (TsxEntityDto* dto = AValueObject.Dto())
    dto->FTitle = QStringLiteral("Рынок - инструмент");
  if (auto* stock = dynamic_cast<TsxAccountDto*>(AValueObject.Dto()))
    stock->FCurrencyID = MainCurrencyID();
}

void TsxLoan_Unknown_Setup::InitValues(const IsxEntity*, TsxEntityValueObject& AValueObject)
{
  AValueObject.FDialogTitle = QStringLiteral("Новый кредит");
  if (TsxEntityDto* dto = AValueObject.Dto())
    dto->FTitle = QStringLiteral("Банк - Название или цель кредита");
  if (auto* loan = dynamic_cast<TsxLoanDto*>(AValueObject.Dto())) {
    // Sums, payment and period keep the values the DTO took from the properties.
    loan->FCreditInterest = 10;
    loan->FCurrencyID = MainCurrencyID();
  }
}

void TsxAssets_Unknown_Setup::InitValues(const IsxEntity*, TsxEntityValueObject& AValueObject)
{
  AValueObject.FDialogTitle = QStringLiteral("Новое имущество");
  if (TsxEntityDto* dto = AValueObject.Dto())
    dto->FTitle = QStringLiteral("Название");
  if (auto* asset = dynamic_cast<TsxAssetDto*>(AValueObject.Dto()))
    asset->FCurrencyID = MainCurrencyID();
}

void TsxCategory_Income_Setup::InitValues(const IsxEntity*, TsxEntityValueObject& AValueObject)
{
  if (TsxEntityDto* dto = AValueObject.Dto())
    dto->FTitle = QStringLiteral("Новая категория");
}

void TsxTagSetup::InitValues(const IsxEntity* AEntity, TsxEntityValueObject& AValueObject)
{
  AValueObject.FDialogTitle = QStringLiteral("Новая метка");
  QString title = QStringLiteral("Новая метка");
  // A tag without a parent, or whose parent's properties do not answer as a tag group, gets no
  // prefix. For example, a parent group of kind tgEvent turns the default title into "#" followed
  // by that title.
  const std::shared_ptr<IsxEntity> parent = AEntity ? AEntity->GetParentEntity() : nullptr;
  if (auto* group = sxEntityProperties::PropertiesAs<IsxTagGroupProperties>(parent.get()))
    title.prepend(TagPrefix(group->GroupType()));
  if (TsxEntityDto* dto = AValueObject.Dto())
    dto->FTitle = title;
}

void TsxTagGroupSetup::InitValues(const IsxEntity*, TsxEntityValueObject& AValueObject)
{
  AValueObject.FDialogTitle = QStringLiteral("Новая группа меток");
  if (TsxEntityDto* dto = AValueObject.Dto())
    dto->FTitle = QStringLiteral("Новая группа");
  if (auto* group = dynamic_cast<TsxTagGroupDto*>(AValueObject.Dto()))
    group->FGroupType = TsxTagSemanticGroup::tgUnknown;
}

// --- TsxEntitySetupFactory ---------------------------------------------------------------------

std::unique_ptr<TsxCustomSetup> TsxEntitySetupFactory::GetEntitySetup(const void* /*ASender*/,
                                                                      const IsxEntity* AEntity) const
{
  // A null entity, or one with no accounting role, counts as an expense. It gets
  // TsxCategory_Expense_Setup, which reuses the income category's title-only defaults.
  const TsxAccountingRole role = sxEntityProperties::AccountingRole(AEntity).value_or(TsxAccountingRole::acroExpense);
  switch (role) {
  case TsxAccountingRole::acroIncome: return std::make_unique<TsxCategory_Income_Setup>();
  case TsxAccountingRole::acroInvestment:
    // Deposit properties win: such an investment gets the deposit setup even if its properties
    // also answer as realty or stock. Otherwise realty is checked before stock, and an investment
    // matching neither also gets the deposit setup.
    if (!sxEntityProperties::PropertiesAs<IsxDepositProperties>(AEntity)) {
      if (sxEntityProperties::PropertiesAs<IsxRealtyProperties>(AEntity))
        return std::make_unique<TsxAssets_Unknown_Setup>();
      if (sxEntityProperties::PropertiesAs<IsxStockProperties>(AEntity))
        return std::make_unique<TsxStockSetup>();
    }
    return std::make_unique<TsxDepositSetup>();
  case TsxAccountingRole::acroAsset: return std::make_unique<TsxAssets_Unknown_Setup>();
  case TsxAccountingRole::acroAccount: {
    const auto* account = sxEntityProperties::PropertiesAs<IsxAccountProperties>(AEntity);
    // Only bank, cash and subscriber accounts have their own setup. Card, e-money, crypto-currency
    // and unknown accounts, and accounts without account properties, get TsxAccount_Unknown_Setup.
    switch (account ? account->AccountType() : TsxAccountType::actUnknownAccount) {
    case TsxAccountType::actBankAccount: return std::make_unique<TsxAccount_Bank_Setup>();
    case TsxAccountType::actCashAccount: return std::make_unique<TsxAccount_Cash_Setup>();
    case TsxAccountType::actSubscriberAccount: return std::make_unique<TsxAccount_Subscriber_Setup>();
    default: return std::make_unique<TsxAccount_Unknown_Setup>();
    }
  }
  case TsxAccountingRole::acroLoan: return std::make_unique<TsxLoan_Unknown_Setup>();
  case TsxAccountingRole::acroTag:
    // An acroTag entity with a parent is a tag; without one, and also for a null entity, it is a
    // tag group.
    if (AEntity && AEntity->GetParentEntity())
      return std::make_unique<TsxTagSetup>();
    return std::make_unique<TsxTagGroupSetup>();
  default: return std::make_unique<TsxCategory_Expense_Setup>();
  }
}

const TsxEntitySetupFactory& sxEntitySetupFactory::Get()
{
  // The function-local static is built once, on the first call, and C++ runs that initialization
  // only once even when several threads call first together.
  static const TsxEntitySetupFactory factory;
  return factory;
}
