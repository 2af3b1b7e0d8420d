#include "app/sxRepositoryService.h"

#include <algorithm>

bool TsxRepositoryService::FindItem(const std::shared_ptr<IsxEntityRepository>& ARepo,
                                    const TsxMatchMethod& AMatchMethod, std::shared_ptr<IsxEntity>& AItem)
{
  if (!ARepo || !AMatchMethod)
    return false;
  for (const auto& [id, entity] : ARepo->GetEnumerator())
    if (AMatchMethod(entity)) {
      AItem = entity;
      return true;
    }
  return false;
}

bool TsxRepositoryService::BrowseAndSelect(const std::shared_ptr<IsxEntityRepository>& ARepo,
                                           std::shared_ptr<IsxEntity>& ASelectedItem, const TsxEntitySorter& ASorter)
{
  if (!ARepo || !FDialogRunner)
    return false;
  std::unique_ptr<IsxEntitySelectionDialog> dialog = FDialogRunner();
  if (!dialog)
    return false;
  std::vector<std::shared_ptr<IsxEntity>> items;
  items.reserve(static_cast<std::size_t>(ARepo->Count()));
  for (const auto& [id, entity] : ARepo->GetEnumerator())
    items.push_back(entity);
  if (ASorter)
    std::stable_sort(items.begin(), items.end(), ASorter);
  std::shared_ptr<IsxEntity> chosen;
  if (!dialog->Execute(items, ASelectedItem, chosen) || !chosen)
    return false;
  ASelectedItem = chosen;
  return true;
}
