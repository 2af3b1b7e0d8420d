#pragma once
// A list of actions: what one menu offers. No two entries share an ID. Menus show the
// action added last first (GetActions answers the IDs in that order).

#include "app/sxActionIntf.h"

#include <vector>

class TsxActionList : public IsxActionList
{
public:
  // A null action is never listed: answers -1.
  int AddAction(std::shared_ptr<IsxAction> AAction) override;
  // Removes the entry with the action's ID; true when one was removed.
  bool DelAction(const std::shared_ptr<IsxAction>& AAction) override;
  std::shared_ptr<IsxAction> GetAction(const QUuid& AID) const override;
  // False when no action has that ID, else the answer of its Perform.
  bool PerformAction(IsxActionContext* AContext, const QUuid& AID, IsxActionSubject* ASubj) override;
  int GetActions(QStringList& AStrings) const override;
  void Clear() override { FActions.clear(); }

  // The index of the action with that ID, searching from the end; -1 when absent.
  int IndexOf(const QUuid& AID) const;

private:
  std::vector<std::shared_ptr<IsxAction>> FActions;
};
