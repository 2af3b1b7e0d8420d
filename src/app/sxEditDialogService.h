#pragma once
// Opens an entity's edit dialog and writes what the user confirmed into the entity. A
// title that another entity of the same repository already has (with or without blanks
// round it) is refused with a message, and the dialog is shown again until the title is
// unique or the user cancels.
//
// The dialog is reached through a runner that the ui installs (tests script it).

#include "app/sxActionIntf.h"
#include "app/sxCustomAppService.h"
#include "app/sxEntityValueObject.h"

#include <QStringList>
#include <functional>
#include <memory>

// The entity edit dialog. Execute shows it modally over AValue, which it edits in place
// (the user's entries stay there for the next showing); AChoices fills its choice box.
// False when the user cancels.
class IsxEntityEditDialog
{
public:
  virtual ~IsxEntityEditDialog() = default;
  virtual bool Execute(TsxEntityValueObject& AValue, const QStringList& AChoices) = 0;
};

class IsxEditDialogService
{
public:
  virtual ~IsxEditDialogService() = default;
  // True when the user confirmed the dialog and the entity took the values.
  virtual bool EditEntityProperties(IsxActionContext* AContext, IsxActionSubject* ASubj) = 0;
};

namespace sxEditDialog {

extern const QString cDuplicateTitleText;
extern const QString cDuplicateTitleCaption;

} // namespace sxEditDialog

class TsxEditDialogService : public TsxCustomAppService, public IsxEditDialogService
{
public:
  // Makes the edit dialog for an entity; nothing means it has none.
  using TsxEditDialogRunner = std::function<std::unique_ptr<IsxEntityEditDialog>(const std::shared_ptr<IsxEntity>& AEntity)>;
  // The choice box's entries for an entity (tag group types, tag groups, official categories).
  using TsxChoicesQuery = std::function<QStringList(const std::shared_ptr<IsxEntity>& AEntity)>;

  explicit TsxEditDialogService(TsxAppManagerEx& AAppManager) : TsxCustomAppService(AAppManager) {}

  // Only accounting entities are edited; without a dialog the answer is false and nothing
  // changes. The governor (when there is one) narrows what may be changed.
  bool EditEntityProperties(IsxActionContext* AContext, IsxActionSubject* ASubj) override;

  void SetEditDialogRunner(TsxEditDialogRunner ARunner) { FDialogRunner = std::move(ARunner); }
  void SetChoicesQuery(TsxChoicesQuery AQuery) { FChoicesQuery = std::move(AQuery); }

  // Does another entity of AEntity's repository bear ATitle, trimmed or as typed?
  static bool TitleIsTaken(const std::shared_ptr<IsxEntity>& AEntity, const QString& ATitle);

private:
  TsxEditDialogRunner FDialogRunner;
  TsxChoicesQuery FChoicesQuery;
};
