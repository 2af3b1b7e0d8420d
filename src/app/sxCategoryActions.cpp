/*
 * Builds the context-menu actions of the category-like grids (money, portfolio and tags) and picks
 * which action list a row gets. The base class creates the common actions once in SetupActionList,
 * and each subclass adds its own actions and groups them into lists. GetActionsFor then maps a
 * subject to one of those lists by its type, repository and depth in the entity tree. Adding runs
 * through AddEntityRow (the overridable CreateEntityRow and InitEntityRow), then EntityAdded, the
 * setup handler and the properties editor. Deleting first asks CanDeleteEntity, whose answer also
 * drives the Delete action's enabled state.
 */
#include "app/sxCategoryActions.h"

#include "app/sxActionCommands.h"
#include "money/sxCategoryRow.h"
#include "money/sxConfigurableCategoryGrid.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyEntity.h"
#include "money/sxMoneyGroup.h"
#include "money/sxMoneyOperationsPerCategoryCmd.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxTagRepository.h"
#include "money/sxTagsControl.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxIThreadSafe.h"
#include "core/sxNotificatorClass.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxTreeRow.h"
#include "money/sxMoneyControlGrid.h"
#include "pages/sxCategoryRoutines.h"

namespace {

// This is the Add action's initial title and the base of GetAddTitle, which subclasses extend with
// a suffix.
const QString cAddTitle = QStringLiteral("Добавить");

IsxConfigurableEntityInstance* ConfigurableOf(IsxActionSubject* ASubj)
{
  return dynamic_cast<IsxConfigurableEntityInstance*>(ASubj);
}

std::shared_ptr<IsxEntity> EntityOf(IsxActionSubject* ASubj)
{
  // A null subject gives no entity, which every caller below treats as nothing to act on.
  return ASubj ? ASubj->GetEntity() : nullptr;
}

// A group row: a tag group, or a group of the money control.
bool IsGroup(IsxActionSubject* ASubj)
{
  // Either interface counts, so tag groups and money-control groups both take the group lists.
  return dynamic_cast<IsxGroup*>(ASubj) || dynamic_cast<TsxMoneyGroup*>(ASubj);
}

bool HasParentEntity(IsxActionSubject* ASubj)
{
  const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj);
  // True only for an entity that has a parent, that is, one below the top level of its tree.
  return entity && entity->GetParentEntity();
}

// The grid's configurable row of the entity, if the grid has one.
TsxConfigurableMoneyCategoryRow* RowOf(QObject* AGrid, const std::shared_ptr<IsxEntity>& AEntity)
{
  // Null when the owner is not a custom grid, when the entity is null, or when the row found by
  // the entity's ID is not a configurable category row.
  auto* grid = dynamic_cast<TsxCustomGrid*>(AGrid);
  return grid && AEntity ? dynamic_cast<TsxConfigurableMoneyCategoryRow*>(grid->RowByID(AEntity->GetID())) : nullptr;
}

// The row rules every category grid shares before a delete: a leaf that is no header and
// may be edited.
bool IsDeletableRow(TsxConfigurableMoneyCategoryRow* ARow)
{
  // A null row counts as not deletable, so callers may pass the result of RowOf directly.
  return ARow && !ARow->HasChildRows() && !ARow->IsHeader() && !ARow->Readonly();
}

// Marks the row removed by the user; false when the row refuses, and then nothing changes.
bool MarkRemovedByUser(TsxConfigurableMoneyCategoryRow* ARow)
{
  // The flag is read back after being set because the row may decline it; only an accepted flag
  // goes on to hide and record the row.
  ARow->SetUserbyRemoved(true);
  if (!ARow->UserbyRemoved())
    return false;
  if (TsxCategoryRowConfig* config = ARow->UserConfig())
    config->SetHidden(true);
  // A later configuration load must know the row was removed on purpose, whatever its code.
  if (auto* grid = dynamic_cast<TsxConfigurableCategoryGrid*>(ARow->OwnerGrid()))
    if (!grid->RemByUserCategories().contains(ARow->ID()))
      grid->RemByUserCategories().insert(ARow->ID(), ARow->Appointment());
  return true;
}

QString QuotedTitle(IsxActionSubject* ASubj)
{
  const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj);
  // With no entity the result is an empty pair of quotes, which then appears in the EntityAdded
  // log lines.
  return QStringLiteral("\"%1\"").arg(entity ? entity->GetTitle() : QString());
}

} // namespace

bool sxCategoryActions::IsCategory(const std::shared_ptr<IsxEntity>& AEntity)
{
  // Only accounting entities with the income or expense role count; any other entity, or null, is
  // not a category.
  const auto entity = std::dynamic_pointer_cast<TsxAccountingEntity>(AEntity);
  return entity && (entity->AccountingRole() == TsxAccountingRole::acroIncome ||
                    entity->AccountingRole() == TsxAccountingRole::acroExpense);
}

// ---------------------------------------------------------------------------------------
// TsxCustomCategoryActions

std::shared_ptr<TsxActionList> TsxCustomCategoryActions::NewList(std::initializer_list<std::shared_ptr<TsxAction>> AActions)
{
  // Actions are added in initializer order, which is the order they appear in the list.
  auto list = std::make_shared<TsxActionList>();
  for (const auto& action : AActions)
    list->AddAction(action);
  return list;
}

void TsxCustomCategoryActions::AlsoEnabledWhen(TsxAction& AAction, std::function<bool(IsxActionSubject* ASubj)> ARule)
{
  // The handler already on the action runs first, and the extra rule is consulted only while the
  // action is still enabled. So the rule can only narrow enabling, never widen it. With no earlier
  // handler, AEnabled keeps the value the caller passed in before the rule is applied.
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
  // Hide is enabled only when the entity's properties offer the extended configurable interface
  // that HideRow needs.
  AlsoEnabledWhen(*FHideRow, [](IsxActionSubject* ASubj) {
    const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj);
    return entity && dynamic_cast<IsxConfigurableEntityPropertiesEx*>(entity->GetProperties());
  });
  FDeleteEntity = CreateNewAction(cmdDelete, QStringLiteral("Удалить"), nullptr,
                                  [this](IsxActionContext*, IsxAction*, IsxActionSubject* S) {
                                    // The same check that enables the action also guards the
                                    // delete itself.
                                    const std::shared_ptr<IsxEntity> entity = EntityOf(S);
                                    if (CanDeleteEntity(entity))
                                      DeleteEntity(entity);
                                  });
  // The base CanDeleteEntity returns false, so Delete stays disabled in a class that does not
  // override it.
  AlsoEnabledWhen(*FDeleteEntity, [this](IsxActionSubject* ASubj) { return CanDeleteEntity(EntityOf(ASubj)); });
  // The Add title comes from GetAddTitle, so subclasses can append a suffix that depends on the
  // subject.
  FAddEntity = CreateNewAction(
    cmdAdd, cAddTitle,
    [this](IsxActionContext* C, IsxAction* A, IsxActionSubject* S, QString& ATitle) { GetAddTitle(C, A, S, ATitle); },
    [this](IsxActionContext* C, IsxAction*, IsxActionSubject* S) { AddEntity(C, S); });
  // This is the base default list; subclasses call this method first and then build their own
  // lists from the same actions.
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

IsxActionSubject* TsxCustomCategoryActions::AddEntityRow(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  // The context's sender wins. Without a context or sender the owner is used, and anything that is
  // not a custom grid adds nothing.
  QObject* sender = AContext && AContext->Sender() ? AContext->Sender() : Owner();
  auto* grid = dynamic_cast<TsxCustomGrid*>(sender);
  if (!grid)
    return nullptr;
  int index = -1;
  {
    // The update and items-lock guards are scoped, so they are released before positions are
    // recalculated and focus moves below.
    const TsxUpdateGuard update(*grid);
    const TsxItemsLockGuard lock(*grid);
    index = CreateEntityRow(grid, ASubj);
    InitEntityRow(grid, index);
  }
  // A negative index means CreateEntityRow found no parent or the grid refused the row;
  // InitEntityRow has already ignored it.
  if (index < 0)
    return nullptr;
  grid->UpdateColPositions();
  grid->UpdateRowPositions();
  if (auto* visual = dynamic_cast<IsxVisualGrid*>(grid))
    visual->SetFocusedNode(0, index);
  // Focus goes to the first node of the new row. The returned subject is null if that row is not
  // an action subject.
  return dynamic_cast<IsxActionSubject*>(grid->GetRow(index));
}

int TsxCustomCategoryActions::CreateEntityRow(TsxCustomGrid* AGrid, IsxActionSubject* ASubj)
{
  const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj);
  // The new row becomes a child of the subject's own row, looked up by the entity's ID.
  TsxCustomRow* parent = entity ? AGrid->RowByID(entity->GetID()) : nullptr;
  if (!parent)
    return -1;
  TsxAppointment appointment;
  // Example: a parent appointment "Expense" gives "Expense:UserDefined:" followed by the 32 hex
  // digits of a fresh UUID, so every added row gets a unique appointment.
  appointment.Name = parent->Appointment() + ":UserDefined:" + QUuid::createUuid().toByteArray(QUuid::Id128);
  return AGrid->AddNewRow(&appointment, parent);
}

void TsxCustomCategoryActions::InitEntityRow(TsxCustomGrid* AGrid, int ARowIndex)
{
  auto* row = ARowIndex >= 0 ? dynamic_cast<TsxConfigurableMoneyCategoryRow*>(AGrid->GetRow(ARowIndex)) : nullptr;
  if (!row)
    return;
  // The row is marked as added by the user and unhidden in its config. Its title starts empty,
  // taken from the cleared user-defined title, and Loaded finishes it.
  row->SetUserbyAdded(true);
  if (TsxCategoryRowConfig* config = row->UserConfig())
    config->SetHidden(false);
  row->SetUserDefinedTitle(QString());
  row->SetTitle(row->UserDefinedTitle());
  row->Loaded();
}

void TsxCustomCategoryActions::SetupChildList(IsxActionSubject* ASubj)
{
  IsxConfigurableEntityInstance* configurable = ConfigurableOf(ASubj);
  // Nothing happens for a non-configurable subject, or for one with neither child entities nor an
  // existing configuration.
  if (!configurable || !(configurable->HasChildEntities() || configurable->IsConfigurated()))
    return;
  // An existing configuration is saved; otherwise the group configurator is set up for the first
  // time.
  if (configurable->IsConfigurated())
    configurable->SaveGroupConfigurator();
  else
    configurable->InitGroupConfigurator();
}

void TsxCustomCategoryActions::EditProperties(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  if (!FOnEditProperties)
    return;
  // The handler reports acceptance through ok, and PropertiesEdited runs only when ok is set.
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
  // Order matters: the row exists first, then it is logged, then the setup handler may prepare it,
  // and only then does the properties editor open on it.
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
  // Entities whose configurable properties lack the hidden property are left unchanged.
  if (!properties || !properties->ConfigurableProperties().Contains(TsxCategoryRowConfigProperty::cfpHidden))
    return;
  properties->SetHidden(true);
  // The change notice carries the context's sender, or null without a context.
  entity->SetEntityPropertiesChanged(AContext ? AContext->Sender() : nullptr);
}

// ---------------------------------------------------------------------------------------
// TsxMoneyControlActions

void TsxMoneyControlActions::SetupActionList()
{
  // The base actions must exist before the lists below reference them.
  TsxCustomCategoryActions::SetupActionList();
  FSwitchCatsToTags = CreateNewAction(cmdTagsInsteadOfCategories, QStringLiteral("Метки вместо категорий"), nullptr,
                                      [this](IsxActionContext*, IsxAction*, IsxActionSubject* S) { SwitchCatsToTags(S); });
  // Each factory returns a handler bound to one display or saldo mode; the handler does nothing
  // without the matching callback.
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

  // Top-level rows get no Hide or Delete. The lists without Add and Delete serve rows from another
  // repository and account groups, as chosen in GetActionsFor.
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
  // Null when the owner is not a money control, so in GetActionsFor no entity then counts as the
  // control's own.
  return control ? control->EntityRepository() : nullptr;
}

bool TsxMoneyControlActions::IsSaldoRow(IsxActionSubject* ASubj) const
{
  return dynamic_cast<TsxMoneyGroupSaldo*>(ASubj) != nullptr;
}

bool TsxMoneyControlActions::CanDeleteEntity(const std::shared_ptr<IsxEntity>& AEntity)
{
  // Beyond the shared row rules, a row is refused under an investment group, anywhere below the
  // grid's Movement row, or when it is the Unknown row of its category group.
  TsxConfigurableMoneyCategoryRow* row = RowOf(Owner(), AEntity);
  if (!IsDeletableRow(row))
    return false;
  if (const auto* control = dynamic_cast<const TsxMoneyControl*>(Owner()); control && control->UnderInvestmentGroup(row))
    return false;
  // The walk starts at the row itself, so the Movement row itself is refused too.
  if (const auto* grid = dynamic_cast<const TsxMoneyControlGrid*>(Owner()))
    for (const TsxCustomRow* parent = row; parent; parent = parent->GetParentRow())
      if (parent == grid->Movement())
        return false;
  const auto* group = dynamic_cast<const TsxMoneyCategoryGroup*>(row->GetParentRow());
  return !group || group->Unknown() != row;
}

void TsxMoneyControlActions::DeleteEntity(const std::shared_ptr<IsxEntity>& AEntity)
{
  TsxConfigurableMoneyCategoryRow* row = RowOf(Owner(), AEntity);
  // Operations are deleted only after the row has accepted the removed-by-user mark.
  if (!row || !MarkRemovedByUser(row))
    return;
  TsxCategoryRoutines::DeleteCategoryWithOperations(dynamic_cast<TsxCategorizedVisualGrid*>(Owner()), AEntity->GetID());
}

void TsxMoneyControlActions::EntityAdded(IsxActionSubject* ASubj)
{
  // A subject with the group interface is logged as a new category group and any other as a new
  // category, followed by its quoted title.
  sxNotificator::LogEvent((dynamic_cast<IsxGroup*>(ASubj) ? QStringLiteral("New CategoryGroup ")
                                                           : QStringLiteral("New Category ")) +
                           QuotedTitle(ASubj));
}

void TsxMoneyControlActions::PropertiesEdited(IsxActionContext*, IsxActionSubject* ASubj)
{
  // After a confirmed edit, the grid gets the entity's current title.
  if (const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj))
    TsxCategoryRoutines::RenameCategory(dynamic_cast<TsxCategorizedVisualGrid*>(Owner()), entity->GetID(),
                                        entity->GetTitle());
}

std::shared_ptr<IsxActionList> TsxMoneyControlActions::GetActionsFor(IsxActionContext*, IsxActionSubject* ASubj)
{
  // The checks run in order: non-configurable subjects get no menu, saldo rows get only the saldo
  // modes, and then the repository, group type and depth decide.
  if (!ConfigurableOf(ASubj))
    return nullptr;
  if (IsSaldoRow(ASubj))
    return FSaldoActions;
  const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj);
  const std::shared_ptr<IsxEntityRepository> own = OwnRepository();
  // The entity counts as the control's own only when both repositories exist and are the same
  // object.
  const bool ownEntity = entity && own && entity->GetRepository() == own;
  const bool group = IsGroup(ASubj);
  if (!ownEntity)
    return group ? FPFCategoryGroupActions : FPFCategoryActions;
  if (!group)
    return FCategoryActions;
  if (!HasParentEntity(ASubj))
    return FTopLevelActions;
  // Nested own groups that are accounts get the reduced group list, without Add, the tag switch
  // and Delete.
  return dynamic_cast<IsxAccount*>(ASubj) ? FPFCategoryGroupActions : FCategoryGroupActions;
}

void TsxMoneyControlActions::GetAddTitle(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj,
                                         QString& ATitle)
{
  TsxCustomCategoryActions::GetAddTitle(AContext, AAction, ASubj, ATitle);
  // An income or expense entity gets the category suffix appended to the base title; any other
  // subject keeps the base title.
  if (sxCategoryActions::IsCategory(EntityOf(ASubj)))
    ATitle += QStringLiteral(" категорию");
}

void TsxMoneyControlActions::SwitchCatsToTags(IsxActionSubject* ASubj)
{
  auto* group = dynamic_cast<TsxMoneyCategoryListGroup*>(ASubj);
  if (!group)
    return;
  // Toggles between categories and tags; any value other than categories becomes categories.
  const TsxListedCategories value = group->ListedCategories() == TsxListedCategories::lcatCategory
                                      ? TsxListedCategories::lcatTag
                                      : TsxListedCategories::lcatCategory;
  group->SetListedCategories(value);
  // Only a top-level group pushes its new value down, and only to direct child list groups whose
  // value differs; a nested group changes alone.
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
  // Portfolio lists: top-level rows cannot be hidden or deleted, and only account groups get Add.
  FTopLevelActions = NewList({FEditProperties, FShowInSeparateTab, FSetupChildList});
  FAccountGroupActions = NewList({FEditProperties, FShowInSeparateTab, FAddEntity, FSetupChildList, FHideRow, FDeleteEntity});
  FAccountActions = NewList({FEditProperties, FShowInSeparateTab, FHideRow, FDeleteEntity});
}

std::shared_ptr<IsxActionList> TsxPortfolioControlActions::GetActionsFor(IsxActionContext* AContext,
                                                                         IsxActionSubject* ASubj)
{
  // Without a context no menu is offered; a configurable subject with no entity gets the account
  // list.
  if (!AContext || !ConfigurableOf(ASubj))
    return nullptr;
  const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj);
  if (!entity)
    return FAccountActions;
  const std::shared_ptr<IsxEntity> parent = entity->GetParentEntity();
  if (!parent)
    return FTopLevelActions;
  // Depth decides: a parent that has its own parent means an account at the third level or deeper,
  // while a top-level parent means an account group.
  return parent->GetParentEntity() ? FAccountActions : FAccountGroupActions;
}

bool TsxPortfolioControlActions::CanDeleteEntity(const std::shared_ptr<IsxEntity>& AEntity)
{
  // Only the shared row rules apply to portfolio rows.
  return IsDeletableRow(RowOf(Owner(), AEntity));
}

void TsxPortfolioControlActions::DeleteEntity(const std::shared_ptr<IsxEntity>& AEntity)
{
  TsxConfigurableMoneyCategoryRow* row = RowOf(Owner(), AEntity);
  // As in the money control, operations go only after the row accepts the removed-by-user mark.
  if (!row || !MarkRemovedByUser(row))
    return;
  ::DeleteAllCategoryOperations(dynamic_cast<TsxCategorizedVisualGrid*>(Owner()), AEntity->GetID());
}

void TsxPortfolioControlActions::InitEntityRow(TsxCustomGrid* AGrid, int ARowIndex)
{
  TsxCustomCategoryActions::InitEntityRow(AGrid, ARowIndex);
  // The new portfolio row takes the main currency's ID, but only when the row is a money category
  // row and a main currency exists.
  auto* row = ARowIndex >= 0 ? dynamic_cast<TsxMoneyCategoryRow*>(AGrid->GetRow(ARowIndex)) : nullptr;
  const TsxCurrency* main = sxConstants::GlobalCurrencyList().MainCurrency();
  if (row && main)
    row->SetCurrencyID(main->ID());
}

void TsxPortfolioControlActions::PropertiesEdited(IsxActionContext*, IsxActionSubject* ASubj)
{
  if (const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj))
    ::RenameCategory(dynamic_cast<TsxCategorizedVisualGrid*>(Owner()), entity->GetID(), entity->GetTitle());
}

QString TsxPortfolioControlActions::AddSuffixFor(const QByteArray& ACode)
{
  const QString code = QString::fromUtf8(ACode);
  // Prefixes are compared ignoring case and tried in order, so the deposit prefix is checked
  // before the broader ones. For example, "portfolio:credits:Loan" matches the credits prefix. Any
  // other code gets the default suffix.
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
  // A portfolio category row takes its suffix from the code of its child appointments. Another
  // account subject gets the default suffix, and anything else keeps the base title.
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
  FRemoveTagFromOps = CreateNewAction(cmdRemoveTagFromOps, QStringLiteral("Убрать метку из этих операций"), nullptr,
                                      [this](IsxActionContext*, IsxAction*, IsxActionSubject* S) {
                                        OnTagOperations(S, QStringLiteral("Unuse Tag"),
                                                        &TsxCategoryRoutines::RemoveTagFromOperations);
                                      });
  FDeleteOpsWithTag = CreateNewAction(cmdDeleteTagOps, QStringLiteral("Удалить эти операции"), nullptr,
                                      [this](IsxActionContext*, IsxAction*, IsxActionSubject* S) {
                                        OnTagOperations(S, QStringLiteral("Rem Tag"),
                                                        &TsxCategoryRoutines::DeleteTagOperations);
                                      });
  // Tag repository rows offer only Add, tag groups cannot be hidden, and plain tags offer no Add.
  FTagOpsActions = NewList({FRemoveTagFromOps, FDeleteOpsWithTag});
  FTagRepositoryActions = NewList({FAddEntity});
  FTagGroupActions = NewList({FEditProperties, FShowInSeparateTab, FAddEntity, FSetupChildList, FDeleteEntity});
  FTagActions = NewList({FEditProperties, FShowInSeparateTab, FHideRow, FDeleteEntity});
}

std::shared_ptr<IsxActionList> TsxTagsControlActions::GetActionsFor(IsxActionContext*, IsxActionSubject* ASubj)
{
  // The repository check comes before the configurable check, so the repository gets its Add list
  // even when it is not configurable.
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

void TsxTagsControlActions::OnTagOperations(IsxActionSubject* ASubj, const QString& AEvent,
                                            void (*ARoutine)(TsxTagsControl*, const QUuid&, bool))
{
  auto* tags = dynamic_cast<TsxTagsControl*>(Owner());
  const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj);
  // Without an entity a null ID is used; the error text shows the ID in braces and upper case.
  const QUuid id = entity ? entity->GetID() : QUuid();
  if (!tags || !tags->TagByID(id))
    sxNotificator::Error(QStringLiteral("Метка не найдена:\r\n%1").arg(id.toString(QUuid::WithBraces).toUpper()));
  sxNotificator::LogEvent(AEvent);
  // The update-data section spans the routine, which receives the control's all-years mode as its
  // flag.
  const TsxUpdateDataSection section(*this);
  ARoutine(tags, id, tags->AllYearsMode());
}

void TsxTagsControlActions::DeleteEntity(const std::shared_ptr<IsxEntity>& AEntity)
{
  auto* tags = dynamic_cast<TsxTagsControl*>(Owner());
  if (!tags || !AEntity)
    return;
  // An entity with a parent is a tag: it is deleted and its operations are untagged. One without a
  // parent is a tag group, deleted through the control.
  if (AEntity->GetParentEntity()) {
    sxNotificator::LogEvent(QStringLiteral("Rem Tag"));
    TsxCategoryRoutines::DeleteTagAndUntagOperations(tags, AEntity->GetID());
  } else {
    sxNotificator::LogEvent(QStringLiteral("Rem TagGroup"));
    tags->DeleteTagGroup(AEntity->GetID(), true);
  }
}

void TsxTagsControlActions::EntityAdded(IsxActionSubject* ASubj)
{
  sxNotificator::LogEvent((dynamic_cast<IsxGroup*>(ASubj) ? QStringLiteral("New TagGroup ")
                                                           : QStringLiteral("New Tag ")) +
                           QuotedTitle(ASubj));
}

int TsxTagsControlActions::CreateEntityRow(TsxCustomGrid* AGrid, IsxActionSubject* ASubj)
{
  auto* tags = dynamic_cast<TsxTagsControl*>(AGrid);
  // On the tag repository, Add makes a new tag group with empty names and unknown semantics and
  // returns its row index; elsewhere the new row goes under the subject's row.
  if (tags && dynamic_cast<IsxTagRepository*>(ASubj))
    return tags->RowIndexOf(tags->CreateTagGroup(QString(), QString(), TsxTagSemanticGroup::tgUnknown));
  return TsxCustomCategoryActions::CreateEntityRow(AGrid, ASubj);
}

void TsxTagsControlActions::PropertiesEdited(IsxActionContext*, IsxActionSubject* ASubj)
{
  // After a confirmed edit, the tags control renames the tag to the entity's current title.
  if (const std::shared_ptr<IsxEntity> entity = EntityOf(ASubj))
    TsxCategoryRoutines::RenameTag(dynamic_cast<TsxTagsControl*>(Owner()), entity->GetID(), entity->GetTitle());
}
