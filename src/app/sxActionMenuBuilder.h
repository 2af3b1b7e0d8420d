#pragma once
// The base of the menu builders: asks the repository for the subject's list and hands it
// to CreateMenu, which makes the menu. The base makes none.

#include "app/sxActionIntf.h"

class TsxActionMenuBuilder : public IsxActionMenuBuilder
{
public:
  // No repository, or no list for the subject: no menu, and CreateMenu is not asked.
  std::shared_ptr<IsxActionMenu> BuildMenu(IsxActionContext* AContext, IsxActionSubject* ASubj,
                                           IsxActionRepository* ARepository) override;

protected:
  virtual std::shared_ptr<IsxActionMenu> CreateMenu(IsxActionContext* AContext, IsxActionSubject* ASubj,
                                                    const std::shared_ptr<IsxActionList>& AList);
};
