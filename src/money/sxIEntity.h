#pragma once
// Entities: the identity (a GUID and a title) behind a category, account, holding, tag or tag
// group. The rows of the grids are where they live; the rest of the system (dialogs, actions,
// tag lists, the tag cloud, services) talks about them through these interfaces.
//
// Entities and the instances that views hold of them are shared (std::shared_ptr): the
// repository, the views and the actions all keep them. Everything else here is borrowed for
// the length of a call.
//
// A Sender is only ever compared with a known object ("is it me who changed it?"), so it
// travels as an untyped pointer: a grid, a row, a tag or an instance may send.

#include "core/sxCommonTypes.h"

#include <QString>
#include <QUuid>
#include <map>
#include <memory>

class IsxEntityRepository;

// The properties of an entity: the user's configuration of its row. The concrete properties
// belong to the row that owns them; an entity only hands them out.
class IsxEntityProperties
{
public:
  virtual ~IsxEntityProperties() = default;
};

// Properties that add a name to an entity whose title is a code (a currency: "USD" and
// "Доллар США"): lists show both, the code stays what is looked up and stored.
class IsxNamedEntityProperties : public virtual IsxEntityProperties
{
public:
  virtual QString Name() const = 0;
};

// Properties that can hide the entity from view.
class IsxConfigurableEntityProperties : public virtual IsxEntityProperties
{
public:
  virtual bool Hidden() const = 0;
  virtual void SetHidden(bool AValue) = 0;
};

// The whole user configuration of a category row, as dialogs and actions edit it.
class IsxConfigurableEntityPropertiesEx : public IsxConfigurableEntityProperties
{
public:
  virtual QString Descr() const = 0;
  virtual void SetDescr(const QString& AValue) = 0;
  virtual TsxRequiredAttribute QuantitativeAccounting() const = 0;
  virtual void SetQuantitativeAccounting(TsxRequiredAttribute AValue) = 0;
  virtual QString ExternalIDInfo() const = 0;
  virtual void SetExternalIDInfo(const QString& AValue) = 0;
  virtual QString Title() const = 0;
  virtual void SetTitle(const QString& AValue) = 0;
  virtual QUuid ParentID() const = 0;
  virtual void SetParentID(const QUuid& AValue) = 0;
  virtual TsxCategoryRowConfigProperties ConfigurableProperties() const = 0;
  virtual void SetConfigurableProperties(TsxCategoryRowConfigProperties AValue) = 0;
};

class IsxEntity
{
public:
  virtual ~IsxEntity() = default;

  virtual QUuid GetID() const = 0;
  virtual QString GetTitle() const = 0;
  // The entity one level up; empty at the top.
  virtual std::shared_ptr<IsxEntity> GetParentEntity() const = 0;
  // The entity's properties, owned by its row; null when it has none.
  virtual IsxEntityProperties* GetProperties() const = 0;
  // The repository the entity belongs to; empty once that repository is gone.
  virtual std::shared_ptr<IsxEntityRepository> GetRepository() const = 0;
  // The source of the entity changed (ASender did it): the entity refreshes itself from it
  // and tells every view that holds it.
  virtual void SetEntityPropertiesChanged(const void* ASender) = 0;
};

// A view's handle on an entity: it hears of the entity's changes and of its deletion.
class IsxEntityInstance
{
public:
  virtual ~IsxEntityInstance() = default;

  virtual std::shared_ptr<IsxEntity> Entity() const = 0;
  virtual void EntityRemoved(const void* ASender) = 0;
  virtual void EntityPropertiesChanged(const void* ASender) = 0;
  virtual void SetEntity(const std::shared_ptr<IsxEntity>& AEntity) = 0;
};

// Makes an instance for an entity and keeps it (a tag, a tag group, a group row).
class IsxEntityInstanceFactory
{
public:
  virtual ~IsxEntityInstanceFactory() = default;
  // Nothing (an empty handle) for an empty entity.
  virtual std::shared_ptr<IsxEntityInstance> CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity) = 0;
};

// A row that the user can configure: its configuration mode (check boxes to hide or show
// its children), whether it may go, and its configuration.
class IsxConfigurableEntityInstance
{
public:
  virtual ~IsxConfigurableEntityInstance() = default;

  virtual bool IsConfigurated() const = 0;
  virtual void InitConfigurator() = 0;
  virtual void SaveConfigurator() = 0;
  virtual void InitGroupConfigurator() = 0;
  virtual void SaveGroupConfigurator() = 0;
  virtual bool IsRemovable() const = 0;
  virtual bool IsShown() const = 0;
  virtual bool IsAvailable() const = 0;
  virtual bool HasParentEntity() const = 0;
  virtual bool HasChildEntities() const = 0;
  virtual bool OfficiallyAdded() const = 0;
  virtual bool UserbyAdded() const = 0;
  // The configuration, made on first use; null only while the row goes.
  virtual IsxEntityProperties* GetUserConfigProperties() = 0;
};

// Anything an action can act on: a row of a category grid, a tag group, a backup, the tag
// repository, a grid cell or column through their wrappers.
class IsxActionSubject
{
public:
  virtual ~IsxActionSubject() = default;
  // The entity behind the subject; may be empty.
  virtual std::shared_ptr<IsxEntity> GetEntity() = 0;
};

// Marks an entity instance that stands for an account or a holding of the portfolio.
class IsxAccount
{
public:
  virtual ~IsxAccount() = default;
};

// A control that shows entities (as rows or words) and must drop them when they are deleted.
class IsxEntityInstanceOwner
{
public:
  virtual ~IsxEntityInstanceOwner() = default;
  virtual void EntityDeleted(const QUuid& AID) = 0;
};

// The stored entities by ID, in ID order.
using TsxEntityDictionary = std::map<QUuid, std::shared_ptr<IsxEntity>>;

// The GUID-keyed store of entities and of the instances views hold of them.
class IsxEntityRepository
{
public:
  virtual ~IsxEntityRepository() = default;

  // The entity with the ID, made by the repository's factory when there is none yet.
  virtual std::shared_ptr<IsxEntity> Add(const QUuid& AID) = 0;
  // Removes the entity and tells every instance of it, newest first; false for an unknown ID.
  virtual bool Del(const QUuid& AID, const void* ASender) = 0;
  // The entity with the ID or nothing.
  virtual std::shared_ptr<IsxEntity> Get(const QUuid& AID) const = 0;
  // The first entity whose title equals ATitle ignoring case; nothing for an empty title.
  virtual std::shared_ptr<IsxEntity> FindByTitle(const QString& ATitle) const = 0;
  // The same, passing over AExceptEntity (the one being renamed).
  virtual std::shared_ptr<IsxEntity> FindByTitle(const QString& ATitle,
                                                 const std::shared_ptr<IsxEntity>& AExceptEntity) const = 0;
  virtual int Count() const = 0;
  virtual bool IsEmpty() const = 0;
  // The stored entities. Takes no lock: hold the repository's items lock while walking them.
  virtual const TsxEntityDictionary& GetEnumerator() const = 0;
  // Forgets every entity and instance without telling anybody.
  virtual void Clear() = 0;
  // AFactory makes and keeps an instance for AEntity; the repository does not keep it.
  virtual std::shared_ptr<IsxEntityInstance> CreateInstanceFor(const std::shared_ptr<IsxEntity>& AEntity,
                                                               IsxEntityInstanceFactory* AFactory) = 0;
  virtual void RegisterInstance(const std::shared_ptr<IsxEntityInstance>& AInstance) = 0;
  virtual void UnRegisterInstance(const std::shared_ptr<IsxEntityInstance>& AInstance) = 0;
  // Tells every instance of AEntity, newest first, that its properties changed.
  virtual void EntityPropertiesChanged(const void* ASender, const std::shared_ptr<IsxEntity>& AEntity) = 0;
};
