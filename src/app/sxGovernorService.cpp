/*
 * Gates adding, deleting and editing of categories. Creating installs the facts this service
 * consults: whether a subject is a money control's category group, and how many subcategories the
 * user added. The operations count stays empty until another service sets it. ConfigurableOf
 * unwraps action nodes before every check, and the optional FOnConfirmAppCommand handler has the
 * final say on confirmation.
 */
#include "app/sxGovernorService.h"

#include "app/sxActionCommands.h"
#include "app/sxActionSubject.h"
#include "core/sxNotificatorClass.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyEntity.h"

// Shown as a warning, not enforced, when an add into a category group passes the subcategory
// limit. Its lines break with CRLF.
const QString sxGovernor::cSubcategoriesLimitWarning = QString::fromUtf8(
  "Превышено ограничение на количество подкатегорий.\r\n"
  "\r\n"
  "Увеличивая количество категорий, вы уменьшаете полезность учета.\r\n"
  "\r\n"
  "В качестве категорий не следует использовать конкретные наименования\r\n"
  "товаров или контрагентов. Используйте метки, комментарии.\r\n"
  "Метки позволяют учитывать и видеть данные в дополнительных разрезах\r\n"
  "(как бы одновременно несколько категорий в одной операции), комментарии\r\n"
  "позволяют указать поясняющую информацию; вплоть до серийного номера\r\n"
  "или срока годности.\r\n"
  "\r\n"
  "Например, конкретная марка подсолнечного масла не является категорией учета.\r\n"
  "В подавляющем большинстве случаев и учет самого подсолнечного масле отдельно\r\n"
  "не имеет никакого смысла, вполне достаточно _категории_ \"Приправы и специи\".\r\n"
  "\r\n"
  "Аналитическую ценность представляют \"направления расходования средств\" (категории).\r\n"
  "Вопросы, которые должны ассоциироваться с термином \"категории\":\r\n"
  " - доля фруктов и овощей в питании\r\n"
  " - не многовато ли уходит на сладости или соусы и приправы\r\n"
  " - в прошлом месяце ели в основном рыбу, не получается ли дешевле мяса\r\n"
  " - в прошлом году ездил на общественном, сейчас на своей машине - насколько дороже\r\n"
  " - какое соотношение развлечений с расходами на базовые потребности\r\n");

void TsxGovernorService::Creating()
{
  // The money control's own answers; the operations count comes with the operations service.
  FFacts = {};
  FFacts.IsMoneyControlGroup = [](IsxActionContext* AContext, IsxActionSubject* ASubj) {
    return AContext && dynamic_cast<TsxMoneyControl*>(AContext->Sender()) &&
           dynamic_cast<TsxMoneyCategoryGroup*>(ConfigurableOf(ASubj));
  };
  // A subject that is not a configurable money category row counts as zero added subcategories.
  FFacts.UserAddedSubcategoriesCount = [](IsxActionSubject* ASubj) {
    const auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ConfigurableOf(ASubj));
    return row ? row->UserbyAddedChildRowsCount() : 0;
  };
  FOnConfirmAppCommand = nullptr;
}

IsxConfigurableEntityInstance* TsxGovernorService::ConfigurableOf(IsxActionSubject* ASubj)
{
  if (!ASubj)
    return nullptr;
  // A node wraps the real subject; without unwrapping it, a node would never cast to a
  // configurable instance.
  if (auto* node = dynamic_cast<TsxActionSubjectNode*>(ASubj))
    ASubj = node->Subject();
  return dynamic_cast<IsxConfigurableEntityInstance*>(ASubj);
}

bool TsxGovernorService::IsCategory(IsxActionSubject* ASubj)
{
  if (!ASubj)
    return false;
  const auto entity = std::dynamic_pointer_cast<TsxAccountingEntity>(ASubj->GetEntity());
  return entity && (entity->AccountingRole() == TsxAccountingRole::acroIncome ||
                    entity->AccountingRole() == TsxAccountingRole::acroExpense);
}

std::optional<int> TsxGovernorService::OperationsCount() const
{
  // Empty when no counter was installed; callers treat that as an unknown count.
  return FFacts.OperationsCount ? FFacts.OperationsCount() : std::nullopt;
}

bool TsxGovernorService::ConfirmAppCommand(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj)
{
  // Passing the limit only logs and warns: the command still goes ahead unless the handler below
  // clears allow.
  if (AAction && AAction->ID() == cmdAdd && FFacts.IsMoneyControlGroup && FFacts.IsMoneyControlGroup(AContext, ASubj)) {
    const int count = FFacts.UserAddedSubcategoriesCount ? FFacts.UserAddedSubcategoriesCount(ASubj) : 0;
    if (!sxGovernor::CanAddUserSubcategory(count)) {
      LogEvent(QStringLiteral("User defined subcategories limit warn"));
      sxNotificator::Warn(sxGovernor::cSubcategoriesLimitWarning);
    }
  }
  bool allow = true;
  if (FOnConfirmAppCommand)
    FOnConfirmAppCommand(AContext, AAction, allow, ASubj);
  return allow;
}

bool TsxGovernorService::CanPerformAppCommand(IsxActionContext*, IsxAction* AAction, IsxActionSubject* ASubj)
{
  if (!AAction || (AAction->ID() != cmdDelete && AAction->ID() != cmdAdd))
    return true;
  const IsxConfigurableEntityInstance* configurable = ConfigurableOf(ASubj);
  // Only add and delete on an officially added income or expense category are gated; everything
  // else passes. PredefinedUnlocked then decides from the operations count, which may be unknown.
  if (!configurable || !configurable->OfficiallyAdded() || !IsCategory(ASubj))
    return true;
  return sxGovernor::PredefinedUnlocked(OperationsCount());
}

void TsxGovernorService::ConfirmEditableValues(IsxActionContext*, IsxActionSubject* ASubj,
                                               TsxCategoryRowConfigProperties& AEditableValues)
{
  if (!ASubj || AEditableValues.IsEmpty())
    return;
  const IsxConfigurableEntityInstance* configurable = ConfigurableOf(ASubj);
  if (!configurable) {
    // Editable values for a subject that is not configurable are all withdrawn.
    AEditableValues = {};
    return;
  }
  if (!configurable->OfficiallyAdded() || !IsCategory(ASubj))
    return;
  // An unknown count withdraws every editable value. A known count that does not unlock predefined
  // categories withdraws only the title.
  const std::optional<int> count = OperationsCount();
  if (!count)
    AEditableValues = {};
  else if (!sxGovernor::PredefinedUnlocked(count))
    AEditableValues.Exclude(TsxCategoryRowConfigProperty::cfpTitle);
}
