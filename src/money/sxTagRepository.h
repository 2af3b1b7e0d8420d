#pragma once
// The repository of tag entities, through which tag GUIDs resolve to tags, and the
// dictionary of the tags grid's tag groups.

#include "money/sxEntityRepository.h"
#include "money/sxTags.h"

#include <map>
#include <memory>

// A repository of tags: the entity repository's operations, then filling a tag list.
class IsxTagRepository : public virtual IsxEntityRepository
{
public:
  // Appends one tag per stored tag entity, in ID order (a list that held tags already may
  // end with duplicates).
  virtual void AppendTagsTo(TsxCustomTagList& ATagList) = 0;
};

// Tag entities are made by the factory handed to Create (the tags grid's). As an action
// subject the repository stands for no entity.
class TsxTagRepository : public TsxEntityRepository, public IsxTagRepository, public IsxActionSubject
{
public:
  static std::shared_ptr<TsxTagRepository> Create(TsxCustomEntityFactory* AEntityFactory);
  TsxTagRepository(TsxKey AKey, TsxCustomEntityFactory* AEntityFactory) : TsxEntityRepository(AKey, AEntityFactory) {}

  // IsxTagRepository; under the repository's lock.
  void AppendTagsTo(TsxCustomTagList& ATagList) override;

  // IsxActionSubject
  std::shared_ptr<IsxEntity> GetEntity() override { return nullptr; }
};

// A tag group row of the tags grid (defined with the tags grid).
class TsxTagGroup;

// The tags grid's tag groups by ID, in ID order. The rows belong to the grid.
using TsxTagGroupRepository = std::map<QUuid, TsxTagGroup*>;
