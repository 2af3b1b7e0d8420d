#include "app/sxCategoryActions.h"

#include "app/sxActionCommands.h"
#include "money/sxCategoryRow.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyEntity.h"
#include "money/sxMoneyGroup.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxTagRepository.h"
#include "money/sxTagsControl.h"

namespace {

const QString cAddTitle = QStringLiteral("Добавить");

IsxConfigurableEntityInstance* ConfigurableOf(IsxActionSubject* ASubj)
{
  return dynamic_cast<IsxConfigurableEntityInstance*>(ASubj);
}

std::shared_ptr<IsxEntity> EntityOf(IsxActionSubject* ASubj)
{
  return ASubj ? ASubj->GetEntity() : nullptr;
}

// A group row: a tag group, or a group of the money control.
bool IsGroup(IsxActionSubject* ASubj)
{
  return dynamic_cast<IsxGroup*>(ASubj) || dynamic_cast<TsxMoneyGroup*>(ASubj);
}

bool HasParentEntity(IsxActionSubject* ASubj)
{
  const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj);
  return entity && entity->GetParentEntity();
}

} // namespace

bool sxCategoryActions::IsCategory(const std::shared_ptr<IsxEntity>& AEntity)
{
  const auto entity = std::dynamic_pointer_cast<TsxAccountingEntity>(AEntity);
  return entity && (entity->AccountingRole() == TsxAccountingRole::acroIncome ||
                    entity->AccountingRole() == TsxAccountingRole::acroExpense);
}

// ---------------------------------------------------------------------------------------
// TsxCustomCategoryActions

std::shared_ptr<TsxActionList> TsxCustomCategoryActions::NewList(std::initializer_list<std::shared_ptr<TsxAction>> AActions)
{
  auto list = std::make_shared<TsxActionList>();
  for (const auto& action : AActions)
    list->AddAction(action);
  return list;
}

void TsxCustomCategoryActions::AlsoEnabledWhen(TsxAction& AAction, std::function<bool(IsxActionSubject* ASubj)> ARule)
{
  AAction.SetOnGetEnabled([repositoryRule = AAction.OnGetEnabled(), rule = std::move(ARule)](
                            IsxActionContext* AContext, IsxAction* A, IsxActionSubject* ASubj, bool& AEnabled) {
    if (repositoryRule)
      repositoryRule(AContext, A, ASubj, AEnabled);
    if (AEnabled)
      AEnabled = rule(ASubj);
  });
}

void TsxCustomCategoryActions::SetupActionList()
{
  FEditProperties = CreateNewAction(cmdProperties, QStringLiteral("Свойства..."), nullptr,
                                    [this](IsxActionContext* C, IsxAction*, IsxActionSubject* S) { EditProperties(C, S); });
  FShowInSeparateTab =
    CreateNewAction(cmdShowInSeparateTab, QStringLiteral("Показать на отдельной закладке"), nullptr,
                    [this](IsxActionContext* C, IsxAction*, IsxActionSubject* S) { ShowInSeparateTab(C, S); });
  FSetupChildList = CreateNewAction(cmdSetupList, QStringLiteral("Настроить список"), nullptr,
                                    [this](IsxActionContext*, IsxAction*, IsxActionSubject* S) { SetupChildList(S); });
  FHideRow = CreateNewAction(cmdHide, QStringLiteral("Скрыть"), nullptr,
                             [this](IsxActionContext* C, IsxAction*, IsxActionSubject* S) { HideRow(C, S); });
  AlsoEnabledWhen(*FHideRow, [](IsxActionSubject* ASubj) {
    const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj);
    return entity && dynamic_cast<IsxConfigurableEntityPropertiesEx*>(entity->GetProperties());
  });
  FDeleteEntity = CreateNewAction(cmdDelete, QStringLiteral("Удалить"), nullptr,
                                  [this](IsxActionContext*, IsxAction*, IsxActionSubject* S) {
                                    const std::shared_ptr<IsxEntity> entity = EntityOf(S);
                                    if (CanDeleteEntity(entity))
                                      DeleteEntity(entity);
                                  });
  AlsoEnabledWhen(*FDeleteEntity, [this](IsxActionSubject* ASubj) { return CanDeleteEntity(EntityOf(ASubj)); });
  FAddEntity = CreateNewAction(
    cmdAdd, cAddTitle,
    [this](IsxActionContext* C, IsxAction* A, IsxActionSubject* S, QString& ATitle) { GetAddTitle(C, A, S, ATitle); },
    [this](IsxActionContext* C, IsxAction*, IsxActionSubject* S) { AddEntity(C, S); });
  FDefaultActions = NewList({FEditProperties, FShowInSeparateTab, FHideRow, FDeleteEntity});
}

void TsxCustomCategoryActions::GetAddTitle(IsxActionContext*, IsxAction*, IsxActionSubject*, QString& ATitle)
{
  ATitle = cAddTitle;
}

bool TsxCustomCategoryActions::CanDeleteEntity(const std::shared_ptr<IsxEntity>&)
{
  return false;
}

IsxActionSubject* TsxCustomCategoryActions::AddEntityRow(IsxActionContext*, IsxActionSubject*)
{
  return nullptr;
}

void TsxCustomCategoryActions::SetupChildList(IsxActionSubject* ASubj)
{
  IsxConfigurableEntityInstance* configurable = ConfigurableOf(ASubj);
  if (!configurable || !(configurable->HasChildEntities() || configurable->IsConfigurated()))
    return;
  if (configurable->IsConfigurated())
    configurable->SaveGroupConfigurator();
  else
    configurable->InitGroupConfigurator();
}

void TsxCustomCategoryActions::EditProperties(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  if (!FOnEditProperties)
    return;
  bool ok = false;
  FOnEditProperties(AContext, ASubj, ok);
  if (ok)
    PropertiesEdited(AContext, ASubj);
}

void TsxCustomCategoryActions::ShowInSeparateTab(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  if (FOnShowInSeparateTab)
    FOnShowInSeparateTab(AContext, ASubj);
}

void TsxCustomCategoryActions::AddEntity(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  IsxActionSubject* added = AddEntityRow(AContext, ASubj);
  if (!added)
    return;
  EntityAdded(added);
  if (FOnSetupNewEntity)
    FOnSetupNewEntity(AContext, added);
  EditProperties(AContext, added);
}

void TsxCustomCategoryActions::HideRow(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj);
  auto* properties = entity ? dynamic_cast<IsxConfigurableEntityPropertiesEx*>(entity->GetProperties()) : nullptr;
  if (!properties || !properties->ConfigurableProperties().Contains(TsxCategoryRowConfigProperty::cfpHidden))
    return;
  properties->SetHidden(true);
  entity->SetEntityPropertiesChanged(AContext ? AContext->Sender() : nullptr);
}

// ---------------------------------------------------------------------------------------
// TsxMoneyControlActions

void TsxMoneyControlActions::SetupActionList()
{
  TsxCustomCategoryActions::SetupActionList();
  FSwitchCatsToTags = CreateNewAction(cmdTagsInsteadOfCategories, QStringLiteral("Метки вместо категорий"), nullptr,
                                      [this](IsxActionContext*, IsxAction*, IsxActionSubject* S) { SwitchCatsToTags(S); });
  auto overturn = [this](TsxAccountsOverturnDisplay AMode) {
    return [this, AMode](IsxActionContext* C, IsxAction*, IsxActionSubject*) {
      if (FOnSetAccountsOverturnDisplayMode)
        FOnSetAccountsOverturnDisplayMode(C, AMode);
    };
  };
  auto saldo = [this](TsxMoneySaldoMode AMode) {
    return [this, AMode](IsxActionContext* C, IsxAction*, IsxActionSubject*) {
      if (FOnSetSaldoMode)
        FOnSetSaldoMode(C, AMode);
    };
  };
  FSwitchToBalance =
    CreateNewAction(cmdShowRests, QStringLiteral("Остатки"), nullptr, overturn(TsxAccountsOverturnDisplay::aovRests));
  FSwitchToMovement = CreateNewAction(cmdShowAccountsMovement, QStringLiteral("Движение по счетам"), nullptr,
                                      overturn(TsxAccountsOverturnDisplay::aovTransactions));
  FSwitchToDiscreteTotal = CreateNewAction(cmdDiscreteSaldo, QStringLiteral("Дискретное сальдо"), nullptr,
                                           saldo(TsxMoneySaldoMode::mscmDiscrete));
  FSwitchToRunningTotal = CreateNewAction(cmdCumulativeSaldo, QStringLiteral("Накопительное сальдо"), nullptr,
                                          saldo(TsxMoneySaldoMode::mscmCumulative));

  FTopLevelActions = NewList({FEditProperties, FShowInSeparateTab, FSetupChildList});
  FPFCategoryGroupActions = NewList({FEditProperties, FShowInSeparateTab, FSetupChildList, FHideRow});
  FCategoryGroupActions = NewList(
    {FEditProperties, FShowInSeparateTab, FAddEntity, FSetupChildList, FSwitchCatsToTags, FHideRow, FDeleteEntity});
  FCategoryActions = NewList({FEditProperties, FShowInSeparateTab, FHideRow, FDeleteEntity});
  FPFCategoryActions = NewList({FEditProperties, FShowInSeparateTab, FHideRow});
  FSaldoActions = NewList({FSwitchToDiscreteTotal, FSwitchToRunningTotal});
}

std::shared_ptr<IsxEntityRepository> TsxMoneyControlActions::OwnRepository() const
{
  const auto* control = dynamic_cast<const TsxMoneyControl*>(Owner());
  return control ? control->EntityRepository() : nullptr;
}

bool TsxMoneyControlActions::IsSaldoRow(IsxActionSubject*) const
{
  return false;
}

std::shared_ptr<IsxActionList> TsxMoneyControlActions::GetActionsFor(IsxActionContext*, IsxActionSubject* ASubj)
{
  if (!ConfigurableOf(ASubj))
    return nullptr;
  if (IsSaldoRow(ASubj))
    return FSaldoActions;
  const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj);
  const std::shared_ptr<IsxEntityRepository> own = OwnRepository();
  const bool ownEntity = entity && own && entity->GetRepository() == own;
  const bool group = IsGroup(ASubj);
  if (!ownEntity)
    return group ? FPFCategoryGroupActions : FPFCategoryActions;
  if (!group)
    return FCategoryActions;
  if (!HasParentEntity(ASubj))
    return FTopLevelActions;
  return dynamic_cast<IsxAccount*>(ASubj) ? FPFCategoryGroupActions : FCategoryGroupActions;
}

void TsxMoneyControlActions::GetAddTitle(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj,
                                         QString& ATitle)
{
  TsxCustomCategoryActions::GetAddTitle(AContext, AAction, ASubj, ATitle);
  if (sxCategoryActions::IsCategory(EntityOf(ASubj)))
    ATitle += QStringLiteral(" категорию");
}

void TsxMoneyControlActions::SwitchCatsToTags(IsxActionSubject* ASubj)
{
  auto* group = dynamic_cast<TsxMoneyCategoryListGroup*>(ASubj);
  if (!group)
    return;
  const TsxListedCategories value = group->ListedCategories() == TsxListedCategories::lcatCategory
                                      ? TsxListedCategories::lcatTag
                                      : TsxListedCategories::lcatCategory;
  group->SetListedCategories(value);
  if (group->GetParentRow())
    return;
  for (int i = group->ChildRowsCount() - 1; i >= 0; --i)
    if (auto* child = dynamic_cast<TsxMoneyCategoryListGroup*>(group->ChildRow(i)); child && child->ListedCategories() != value)
      child->SetListedCategories(value);
}

// ---------------------------------------------------------------------------------------
// TsxPortfolioControlActions

void TsxPortfolioControlActions::SetupActionList()
{
  TsxCustomCategoryActions::SetupActionList();
  FTopLevelActions = NewList({FEditProperties, FShowInSeparateTab, FSetupChildList});
  FAccountGroupActions = NewList({FEditProperties, FShowInSeparateTab, FAddEntity, FSetupChildList, FHideRow, FDeleteEntity});
  FAccountActions = NewList({FEditProperties, FShowInSeparateTab, FHideRow, FDeleteEntity});
}

std::shared_ptr<IsxActionList> TsxPortfolioControlActions::GetActionsFor(IsxActionContext* AContext,
                                                                         IsxActionSubject* ASubj)
{
  if (!AContext || !ConfigurableOf(ASubj))
    return nullptr;
  const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj);
  if (!entity)
    return FAccountActions;
  const std::shared_ptr<IsxEntity> parent = entity->GetParentEntity();
  if (!parent)
    return FTopLevelActions;
  return parent->GetParentEntity() ? FAccountActions : FAccountGroupActions;
}

QString TsxPortfolioControlActions::AddSuffixFor(const QByteArray& ACode)
{
  const QString code = QString::fromUtf8(ACode);
  auto startsWith = [&code](const char* APrefix) { return code.startsWith(QLatin1String(APrefix), Qt::CaseInsensitive); };
  if (startsWith("Portfolio:Investments:Deposit"))
    return QStringLiteral(" депозит");
  if (startsWith("Portfolio:OtherActives"))
    return QStringLiteral(" актив");
  if (startsWith("Portfolio:Credits"))
    return QStringLiteral(" кредит");
  return QStringLiteral(" счет");
}

void TsxPortfolioControlActions::GetAddTitle(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj,
                                             QString& ATitle)
{
  TsxCustomCategoryActions::GetAddTitle(AContext, AAction, ASubj, ATitle);
  if (const auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(ASubj))
    ATitle += AddSuffixFor(row->ChildAppointmentsCode());
  else if (dynamic_cast<IsxAccount*>(ASubj))
    ATitle += QStringLiteral(" счет");
}

// ---------------------------------------------------------------------------------------
// TsxTagsControlActions

void TsxTagsControlActions::SetupActionList()
{
  TsxCustomCategoryActions::SetupActionList();
  FTagRepositoryActions = NewList({FAddEntity});
  FTagGroupActions = NewList({FEditProperties, FShowInSeparateTab, FAddEntity, FSetupChildList, FDeleteEntity});
  FTagActions = NewList({FEditProperties, FShowInSeparateTab, FHideRow, FDeleteEntity});
}

std::shared_ptr<IsxActionList> TsxTagsControlActions::GetActionsFor(IsxActionContext*, IsxActionSubject* ASubj)
{
  if (dynamic_cast<IsxTagRepository*>(ASubj))
    return FTagRepositoryActions;
  if (!ConfigurableOf(ASubj))
    return nullptr;
  return IsGroup(ASubj) ? FTagGroupActions : FTagActions;
}

void TsxTagsControlActions::GetAddTitle(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj,
                                        QString& ATitle)
{
  TsxCustomCategoryActions::GetAddTitle(AContext, AAction, ASubj, ATitle);
  if (dynamic_cast<IsxTag*>(ASubj))
    ATitle += QStringLiteral(" метку");
}
