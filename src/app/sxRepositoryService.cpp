/*
 * Finds entities in a repository and lets the user pick one in a selection dialog. FindItem walks
 * the repository's enumerator in its own order. BrowseAndSelect copies the entities into a vector,
 * orders them, and passes them to a dialog. That dialog comes from the installed runner when there
 * is one, otherwise from the manager's tool-form event, and it lives only for that one call.
 */
#include "app/sxRepositoryService.h"

#include "app/sxAppManager.h"

#include <algorithm>

bool TsxRepositoryService::FindItem(const std::shared_ptr<IsxEntityRepository>& ARepo,
                                    const TsxMatchMethod& AMatchMethod, std::shared_ptr<IsxEntity>& AItem)
{
  // Without a repository or a predicate, the search counts as no match and AItem is left as it
  // was.
  if (!ARepo || !AMatchMethod)
    return false;
  for (const auto& [id, entity] : ARepo->GetEnumerator())
    if (AMatchMethod(entity)) {
      AItem = entity;
      return true;
    }
  return false;
}

std::unique_ptr<IsxEntitySelectionDialog> TsxRepositoryService::AskSelectionDialog() const
{
  QObject* form = nullptr;
  if (const auto& needed = AppManager().OnToolFormNeeded())
    needed(TsxToolFormType::fmtpRepositorySearch, form);
  if (!form)
    return nullptr;
  // The form is kept only when it is a selection dialog. The unique_ptr then owns it and deletes
  // it when the caller is done.
  if (auto* dialog = dynamic_cast<IsxEntitySelectionDialog*>(form))
    return std::unique_ptr<IsxEntitySelectionDialog>(dialog);
  // Something else than a selection dialog shows nothing here.
  delete form;
  return nullptr;
}

bool TsxRepositoryService::BrowseAndSelect(const std::shared_ptr<IsxEntityRepository>& ARepo,
                                           std::shared_ptr<IsxEntity>& ASelectedItem, const TsxEntitySorter& ASorter)
{
  if (!ARepo)
    return false;
  std::unique_ptr<IsxEntitySelectionDialog> dialog = FDialogRunner ? FDialogRunner() : AskSelectionDialog();
  if (!dialog)
    return false;
  std::vector<std::shared_ptr<IsxEntity>> items;
  items.reserve(static_cast<std::size_t>(ARepo->Count()));
  for (const auto& [id, entity] : ARepo->GetEnumerator())
    items.push_back(entity);
  // The sort is stable, so entities the sorter ranks equal keep the enumerator's order. Without a
  // sorter, that order is shown unchanged.
  if (ASorter)
    std::stable_sort(items.begin(), items.end(), ASorter);
  std::shared_ptr<IsxEntity> chosen;
  // An OK that still gives no entity counts as a cancel, so ASelectedItem changes only when the
  // user really picks one.
  if (!dialog->Execute(items, ASelectedItem, chosen) || !chosen)
    return false;
  ASelectedItem = chosen;
  return true;
}
