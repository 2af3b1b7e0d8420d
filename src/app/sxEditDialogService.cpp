/*
 * Builds an editable value object for an entity and lets the governor narrow its editable values.
 * It then shows the installed dialog over that value in a loop until the title is free or the user
 * cancels. Only after that does it write the value into the entity's properties.
 */
#include "app/sxEditDialogService.h"

#include "app/sxEntitySetup.h"
#include "app/sxGovernorService.h"
#include "app/sxAppManager.h"
#include "money/sxMoneyEntity.h"
#include "platform/sxMessageBox.h"

const QString sxEditDialog::cDuplicateTitleText =
  QStringLiteral("Такое название уже используется.\r\nНужно заменить название на другое иначе будет путаница.");
const QString sxEditDialog::cDuplicateTitleCaption = QStringLiteral("Дубликаты названий");

bool TsxEditDialogService::TitleIsTaken(const std::shared_ptr<IsxEntity>& AEntity, const QString& ATitle)
{
  const std::shared_ptr<IsxEntityRepository> repository = AEntity ? AEntity->GetRepository() : nullptr;
  if (!repository)
    return false;
  // The trimmed title is looked up first, then the title as typed, so " Cash " is refused when an
  // entity titled "Cash" exists.
  return repository->FindByTitle(ATitle.trimmed(), AEntity) || repository->FindByTitle(ATitle, AEntity);
}

bool TsxEditDialogService::EditEntityProperties(IsxActionContext* AContext, IsxActionSubject* ASubj)
{
  const std::shared_ptr<IsxEntity> entity = ASubj ? ASubj->GetEntity() : nullptr;
  if (!entity)
    return false;
  std::unique_ptr<TsxEntityValueObject> value;
  if (std::unique_ptr<TsxCustomSetup> setup = sxEntitySetupFactory::Get().GetEntitySetup(this, entity.get()))
    value = setup->GetEntityValueObject(entity);
  else {
    value = TsxEntityValueObjectFactory::CreateFor(entity);
    value->GetFromProperties(entity->GetProperties());
  }

  IsxGovernorService* governor = nullptr;
  if (AppManager().HasServiceFor(governor))
    governor->ConfirmEditableValues(AContext, ASubj, value->FEditableValues);

  // A non-accounting entity or a missing runner returns false here, after the value was built and
  // the governor consulted; the entity is not touched.
  if (!std::dynamic_pointer_cast<TsxAccountingEntity>(entity) || !FDialogRunner)
    return false;
  const std::unique_ptr<IsxEntityEditDialog> dialog = FDialogRunner(entity);
  if (!dialog)
    return false;
  const QStringList choices = FChoicesQuery ? FChoicesQuery(entity) : QStringList();

  for (;;) {
    if (!dialog->Execute(*value, choices))
      return false;
    // The title is checked only when it is among the editable values and the value has a DTO; on a
    // clash the dialog comes back with the user's entries still in value.
    if (!value->FEditableValues.Contains(TsxCategoryRowConfigProperty::cfpTitle) || !value->Dto() ||
        !TitleIsTaken(entity, value->Dto()->FTitle))
      break;
    sxMessageBox::Show(sxEditDialog::cDuplicateTitleText, sxEditDialog::cDuplicateTitleCaption,
                       sxMB::OK | sxMB::ICONWARNING);
  }
  value->SetToProperties(entity->GetProperties());
  entity->SetEntityPropertiesChanged(this);
  return true;
}
