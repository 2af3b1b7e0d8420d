/*
 * Keeps actions in a vector in the order they were added, with no two sharing an ID. Every lookup
 * goes through IndexOf, so adding, deleting, getting and performing all match by ID, not by
 * pointer. GetActions walks the vector backwards, so the action added last comes first.
 */
#include "app/sxActionList.h"

#include "core/sxGUIDRoutines.h"

int TsxActionList::AddAction(std::shared_ptr<IsxAction> AAction)
{
  if (!AAction)
    return -1;
  // A second action with a listed ID is not stored, and the caller gets the first one's index:
  // adding A, B, then another A answers 0 and leaves two entries.
  const int listed = IndexOf(AAction->ID());
  if (listed >= 0)
    return listed;
  FActions.push_back(std::move(AAction));
  return static_cast<int>(FActions.size()) - 1;
}

bool TsxActionList::DelAction(const std::shared_ptr<IsxAction>& AAction)
{
  if (!AAction)
    return false;
  // Matches by ID, so a different object with the same ID removes the listed one.
  const int index = IndexOf(AAction->ID());
  if (index < 0)
    return false;
  FActions.erase(FActions.begin() + index);
  return true;
}

std::shared_ptr<IsxAction> TsxActionList::GetAction(const QUuid& AID) const
{
  const int index = IndexOf(AID);
  return index >= 0 ? FActions[static_cast<std::size_t>(index)] : nullptr;
}

bool TsxActionList::PerformAction(IsxActionContext* AContext, const QUuid& AID, IsxActionSubject* ASubj)
{
  // hold the action: its body may change this list
  const std::shared_ptr<IsxAction> action = GetAction(AID);
  return action && action->Perform(AContext, ASubj);
}

int TsxActionList::GetActions(QStringList& AStrings) const
{
  AStrings.clear();
  AStrings.reserve(static_cast<qsizetype>(FActions.size()));
  // A list filled with A, B, C yields C, B, A.
  for (auto it = FActions.rbegin(); it != FActions.rend(); ++it)
    AStrings.append(sxGUIDRoutines::GUIDToText((*it)->ID()));
  return static_cast<int>(AStrings.size());
}

int TsxActionList::IndexOf(const QUuid& AID) const
{
  for (int i = static_cast<int>(FActions.size()) - 1; i >= 0; --i)
    if (FActions[static_cast<std::size_t>(i)]->ID() == AID)
      return i;
  return -1;
}
