/*
 * Makes tag repositories that build their entities with a given factory, and appends one tag per
 * stored entity to a tag list while the repository's lock is held.
 */
#include "money/sxTagRepository.h"

std::shared_ptr<TsxTagRepository> TsxTagRepository::Create(TsxCustomEntityFactory* AEntityFactory)
{
  return std::make_shared<TsxTagRepository>(TsxKey(), AEntityFactory);
}

void TsxTagRepository::AppendTagsTo(TsxCustomTagList& ATagList)
{
  TsxItemsLockGuard guard(*this);
  for (const auto& [id, entity] : GetEnumerator())
    ATagList.Add(id, this);
}
