#pragma once
// The context menus of the three category grids: the money control, the portfolio and the
// tags control. TsxCustomCategoryActions makes the six actions they share (properties,
// separate tab, set up the list, hide, delete, add) and the points where the grids differ;
// each grid's repository adds its own actions, arranges them into lists and picks the list
// for a subject. Menus show a list from the action added last to the first.
//
// Whatever needs a service (the edit dialog, the tabs, the accounting settings, the new
// entity's defaults) goes out through the events, which the command service binds.

#include "app/sxActionList.h"
#include "app/sxAppServicesIntf.h"
#include "app/sxCustomActions.h"

#include <functional>
#include <initializer_list>
#include <memory>

class TsxCustomGrid;
class TsxTagsControl;

namespace sxCategoryActions {

// Is the entity an income or expense category?
bool IsCategory(const std::shared_ptr<IsxEntity>& AEntity);

} // namespace sxCategoryActions

class TsxCustomCategoryActions : public TsxCustomActions
{
public:
  explicit TsxCustomCategoryActions(QObject* AOwner) : TsxCustomActions(AOwner) {}

  // The six shared actions, in their order; the repositories call it first.
  void SetupActionList() override;

  void SetOnShowInSeparateTab(TsxAppCommandMethod AEvent) { FOnShowInSeparateTab = std::move(AEvent); }
  void SetOnEditProperties(TsxAppCommandResultMethod AEvent) { FOnEditProperties = std::move(AEvent); }
  void SetOnSetupNewEntity(TsxAppCommandMethod AEvent) { FOnSetupNewEntity = std::move(AEvent); }

protected:
  // The add action's title: "Добавить" and the suffix for the subject.
  virtual void GetAddTitle(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj, QString& ATitle);
  // May the entity be deleted? Not unless a repository says how.
  virtual bool CanDeleteEntity(const std::shared_ptr<IsxEntity>& AEntity);
  virtual void DeleteEntity(const std::shared_ptr<IsxEntity>& AEntity) = 0;
  // Hook after a new row was made.
  virtual void EntityAdded(IsxActionSubject*) {}
  // Makes the new row under the subject and answers it as a subject; nothing here.
  // Under the grid (the context's sender, else the owner) makes the row, sets it up, lays the
  // grid out again and focuses the new row's title.
  virtual IsxActionSubject* AddEntityRow(IsxActionContext* AContext, IsxActionSubject* ASubj);
  // A new row under the subject's row, coded as the user's own; its index, or -1.
  virtual int CreateEntityRow(TsxCustomGrid* AGrid, IsxActionSubject* ASubj);
  // The new row is the user's, shown, titled from its configuration and loaded.
  virtual void InitEntityRow(TsxCustomGrid* AGrid, int ARowIndex);
  // Starts or ends the configuration mode of a group.
  virtual void SetupChildList(IsxActionSubject* ASubj);
  virtual void EditProperties(IsxActionContext* AContext, IsxActionSubject* ASubj);
  virtual void ShowInSeparateTab(IsxActionContext* AContext, IsxActionSubject* ASubj);
  virtual void AddEntity(IsxActionContext* AContext, IsxActionSubject* ASubj);
  // Hook after the properties dialog was confirmed.
  virtual void PropertiesEdited(IsxActionContext*, IsxActionSubject*) {}

  // Hides the subject's row when its configuration may hide it.
  void HideRow(IsxActionContext* AContext, IsxActionSubject* ASubj);

  static std::shared_ptr<TsxActionList> NewList(std::initializer_list<std::shared_ptr<TsxAction>> AActions);

  std::shared_ptr<TsxAction> FEditProperties;
  std::shared_ptr<TsxAction> FShowInSeparateTab;
  std::shared_ptr<TsxAction> FSetupChildList;
  std::shared_ptr<TsxAction> FHideRow;
  std::shared_ptr<TsxAction> FDeleteEntity;
  std::shared_ptr<TsxAction> FAddEntity;
  std::shared_ptr<TsxActionList> FDefaultActions;

private:
  // Adds ARule to the action's enabled answer.
  static void AlsoEnabledWhen(TsxAction& AAction, std::function<bool(IsxActionSubject* ASubj)> ARule);

  TsxAppCommandMethod FOnShowInSeparateTab;
  TsxAppCommandResultMethod FOnEditProperties;
  TsxAppCommandMethod FOnSetupNewEntity;
};

class TsxMoneyControlActions : public TsxCustomCategoryActions
{
public:
  using TsxSetSaldoModeEvent = std::function<void(IsxActionContext* AContext, TsxMoneySaldoMode AMode)>;
  using TsxSetAccountsOverturnDisplayEvent =
    std::function<void(IsxActionContext* AContext, TsxAccountsOverturnDisplay AMode)>;

  using TsxCustomCategoryActions::TsxCustomCategoryActions;

  void SetupActionList() override;
  std::shared_ptr<IsxActionList> GetActionsFor(IsxActionContext* AContext, IsxActionSubject* ASubj) override;

  void SetOnSetSaldoMode(TsxSetSaldoModeEvent AEvent) { FOnSetSaldoMode = std::move(AEvent); }
  void SetOnSetAccountsOverturnDisplayMode(TsxSetAccountsOverturnDisplayEvent AEvent)
  {
    FOnSetAccountsOverturnDisplayMode = std::move(AEvent);
  }

protected:
  void GetAddTitle(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj, QString& ATitle) override;
  bool CanDeleteEntity(const std::shared_ptr<IsxEntity>& AEntity) override;
  void DeleteEntity(const std::shared_ptr<IsxEntity>& AEntity) override;
  void EntityAdded(IsxActionSubject* ASubj) override;
  void PropertiesEdited(IsxActionContext* AContext, IsxActionSubject* ASubj) override;
  // The repository of the money control's own entities.
  virtual std::shared_ptr<IsxEntityRepository> OwnRepository() const;
  // Is the subject the saldo row?
  virtual bool IsSaldoRow(IsxActionSubject* ASubj) const;

private:
  void SwitchCatsToTags(IsxActionSubject* ASubj);

  std::shared_ptr<TsxAction> FSwitchCatsToTags;
  std::shared_ptr<TsxAction> FSwitchToBalance;
  std::shared_ptr<TsxAction> FSwitchToMovement;
  std::shared_ptr<TsxAction> FSwitchToDiscreteTotal;
  std::shared_ptr<TsxAction> FSwitchToRunningTotal;
  std::shared_ptr<TsxActionList> FTopLevelActions;
  std::shared_ptr<TsxActionList> FCategoryGroupActions;
  std::shared_ptr<TsxActionList> FPFCategoryGroupActions;
  std::shared_ptr<TsxActionList> FPFCategoryActions;
  std::shared_ptr<TsxActionList> FCategoryActions;
  std::shared_ptr<TsxActionList> FSaldoActions;
  TsxSetSaldoModeEvent FOnSetSaldoMode;
  TsxSetAccountsOverturnDisplayEvent FOnSetAccountsOverturnDisplayMode;
};

class TsxPortfolioControlActions : public TsxCustomCategoryActions
{
public:
  using TsxCustomCategoryActions::TsxCustomCategoryActions;

  void SetupActionList() override;
  std::shared_ptr<IsxActionList> GetActionsFor(IsxActionContext* AContext, IsxActionSubject* ASubj) override;

  // The suffix of the add action for a portfolio row with the appointment code ACode.
  static QString AddSuffixFor(const QByteArray& ACode);

protected:
  void GetAddTitle(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj, QString& ATitle) override;
  bool CanDeleteEntity(const std::shared_ptr<IsxEntity>& AEntity) override;
  void DeleteEntity(const std::shared_ptr<IsxEntity>& AEntity) override;
  void PropertiesEdited(IsxActionContext* AContext, IsxActionSubject* ASubj) override;
  // The new account keeps its money in the main currency.
  void InitEntityRow(TsxCustomGrid* AGrid, int ARowIndex) override;

private:
  std::shared_ptr<TsxActionList> FTopLevelActions;
  std::shared_ptr<TsxActionList> FAccountGroupActions;
  std::shared_ptr<TsxActionList> FAccountActions;
};

class TsxTagsControlActions : public TsxCustomCategoryActions
{
public:
  using TsxCustomCategoryActions::TsxCustomCategoryActions;

  void SetupActionList() override;
  std::shared_ptr<IsxActionList> GetActionsFor(IsxActionContext* AContext, IsxActionSubject* ASubj) override;
  // The two actions on a tag's operations, for the places that offer them.
  std::shared_ptr<IsxActionList> TagOperationsActions() const { return FTagOpsActions; }

protected:
  void GetAddTitle(IsxActionContext* AContext, IsxAction* AAction, IsxActionSubject* ASubj, QString& ATitle) override;
  bool CanDeleteEntity(const std::shared_ptr<IsxEntity>&) override { return true; }
  void DeleteEntity(const std::shared_ptr<IsxEntity>& AEntity) override;
  void EntityAdded(IsxActionSubject* ASubj) override;
  int CreateEntityRow(TsxCustomGrid* AGrid, IsxActionSubject* ASubj) override;
  void PropertiesEdited(IsxActionContext* AContext, IsxActionSubject* ASubj) override;

private:
  // Runs ARoutine on the tag row of the subject's entity between the update events; a subject
  // that names no tag is an error.
  void OnTagOperations(IsxActionSubject* ASubj, const QString& AEvent, void (*ARoutine)(TsxTagsControl*, const QUuid&, bool));

  std::shared_ptr<TsxAction> FRemoveTagFromOps;
  std::shared_ptr<TsxAction> FDeleteOpsWithTag;
  std::shared_ptr<TsxActionList> FTagOpsActions;
  std::shared_ptr<TsxActionList> FTagGroupActions;
  std::shared_ptr<TsxActionList> FTagActions;
  std::shared_ptr<TsxActionList> FTagRepositoryActions;
};
