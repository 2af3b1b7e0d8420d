/*
 * Fetches the subject's list from the repository and passes only a non-null list on to CreateMenu,
 * which subclasses override to make the menu.
 */
#include "app/sxActionMenuBuilder.h"

std::shared_ptr<IsxActionMenu> TsxActionMenuBuilder::BuildMenu(IsxActionContext* AContext, IsxActionSubject* ASubj,
                                                               IsxActionRepository* ARepository)
{
  if (!ARepository)
    return nullptr;
  // The repository decides per context and subject; an empty answer means this subject gets no
  // menu.
  const std::shared_ptr<IsxActionList> list = ARepository->GetActionsFor(AContext, ASubj);
  if (!list)
    return nullptr;
  return CreateMenu(AContext, ASubj, list);
}

std::shared_ptr<IsxActionMenu> TsxActionMenuBuilder::CreateMenu(IsxActionContext*, IsxActionSubject*,
                                                                const std::shared_ptr<IsxActionList>&)
{
  return nullptr;
}
