#pragma once
// Tags as views hold them, the lists that hold them, and the conversions between a tag list
// and the ";"-joined text of tag GUIDs that operations and dialogs keep.
//
// A tag belongs to its list, which makes, owns and frees it; nothing else frees a tag.

#include "core/sxThreadSafeCollection.h"
#include "money/sxEntity.h"
#include "money/sxTagTypes.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <memory>

class TsxCustomTag : public TsxCollectionItem
{
public:
  explicit TsxCustomTag(TsxInterfacedCollection* ACollection) : TsxCollectionItem(ACollection) {}

  // Runs once a tag is made, before it joins its list (sxMakeTag), so the defaults are in
  // place before anybody sees it. Empty here.
  virtual void InitDefaults() {}

  virtual QUuid TagID() const = 0;
  virtual void SetTagID(const QUuid& AValue) = 0;
  virtual QString TagName() const = 0;
  virtual void SetTagName(const QString& AValue) = 0;
};

// The item class of a tag list: makes a tag of class T and runs its defaults.
template <typename T>
std::unique_ptr<TsxCollectionItem> sxMakeTag(TsxInterfacedCollection* ACollection)
{
  auto tag = std::make_unique<T>(ACollection);
  tag->InitDefaults();
  return tag;
}

// A tag that stands for a tag entity: its ID and name are the entity's, and it follows the
// entity's renames through an entity instance.
class TsxEntityBasedTag : public TsxCustomTag, public IsxConfigurableEntityProperties, public IsxEntityInstanceFactory
{
public:
  explicit TsxEntityBasedTag(TsxInterfacedCollection* ACollection) : TsxCustomTag(ACollection) {}
  ~TsxEntityBasedTag() override;
  TsxEntityBasedTag(const TsxEntityBasedTag&) = delete;
  TsxEntityBasedTag& operator=(const TsxEntityBasedTag&) = delete;

  // Not hidden, no entity.
  void InitDefaults() override;

  // The entity's ID and title; the zero GUID and an empty name without an entity. Writing
  // does nothing: both follow the entity.
  QUuid TagID() const override;
  void SetTagID(const QUuid&) override {}
  QString TagName() const override;
  void SetTagName(const QString&) override {}

  // IsxConfigurableEntityProperties
  bool Hidden() const override { return FHidden; }
  void SetHidden(bool AValue) override { FHidden = AValue; }

  // The entity behind the tag, or nothing.
  std::shared_ptr<IsxEntity> TagEntity() const;

  // IsxEntityInstanceFactory: binds the tag to AEntity (nothing for an empty one): the
  // former instance is let go with its events cleared, a new one is kept with its events
  // wired to this tag, the tag takes the entity's properties once, and its Hidden flag
  // follows the entity's properties when they have one.
  std::shared_ptr<IsxEntityInstance> CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity) override;

  // The entity changed: unless the tag itself sent the notice, the tag takes the entity's
  // title as its name (descendants that store a name keep it).
  virtual void EntityPropertiesChanged(const void* ASender);
  // The entity was deleted; nothing here.
  virtual void EntityRemoved(const void* /*ASender*/) {}

private:
  void ReleaseInstance();

  std::shared_ptr<TsxEntityInstance> FEntityInstance;
  bool FHidden = false;
};

// A free-standing tag: an ID and a name of its own.
class TsxVirtualTag : public TsxCustomTag
{
public:
  explicit TsxVirtualTag(TsxInterfacedCollection* ACollection) : TsxCustomTag(ACollection) {}

  // The zero GUID and an empty name.
  void InitDefaults() override;

  QUuid TagID() const override { return FTagID; }
  void SetTagID(const QUuid& AValue) override { FTagID = AValue; }
  QString TagName() const override { return FTagName; }
  void SetTagName(const QString& AValue) override { FTagName = AValue; }

private:
  QUuid FTagID;
  QString FTagName;
};

// A list of tags of the item class the concrete list chooses. A list belongs to one view:
// only Delete by ID takes the items lock.
class TsxCustomTagList : public TsxThreadSafeCollection
{
public:
  explicit TsxCustomTagList(TsxCollectionItemClass AItemClass) : TsxThreadSafeCollection(AItemClass) {}

  // Appends a tag for the entity with the ID in ATagSource (looked up, never created) and
  // answers its index; -1, and the list unchanged, when the source has no such entity. A tag
  // that can bind to its entity does; any other takes the entity's ID and title. Duplicates
  // are not checked.
  int Add(const QUuid& ATagID, IsxEntityRepository* ATagSource);
  // The index of the tag with that name ignoring case; else a new tag with that name.
  int Add(const QString& ATagName);

  // The highest index of a tag with the ID, or -1.
  int IndexOf(const QUuid& ATagID) const;
  // The highest index of a tag whose name equals ATagName ignoring case, or -1.
  int IndexOf(const QString& ATagName) const;

  TsxCustomTag* GetTag(const QString& ATagName) const;
  TsxCustomTag* GetTagByIndex(int AIndex) const { return static_cast<TsxCustomTag*>(GetItem(AIndex)); }

  // False for an index outside the list.
  bool Delete(int AIndex);
  // Deletes the last tag with the ID, under the items lock; whether there was one.
  bool Delete(const QUuid& ATagID);
  bool Delete(const QString& ATagName);
};

// A list of free-standing tags: the tags of an operation row or of a dialog.
class TsxTrivialTagList : public TsxCustomTagList
{
public:
  TsxTrivialTagList() : TsxCustomTagList(&sxMakeTag<TsxVirtualTag>) {}
};

// Cleaning of tag names.
class TsxTagConverter
{
public:
  // Every "," then every ";" then every "'" removed, then blanks and control characters
  // trimmed from both ends. Every name the user enters passes here before it is stored or
  // looked up.
  static QString PrepareTagName(const QString& ATagName);
  static TsxTagInfo ConvertTo_TsxTagInfo(const QString& ATagName, TDateTime ATagUseDate, double AAssociatedValue);
  // The same with the name cleaned first.
  static TsxTagInfo PrepareAndConvertTo_TsxTagInfo(const QString& ATagName, TDateTime ATagUseDate,
                                                   double AAssociatedValue);
};

// Tag lists to and from text. A failure inside an export or import is reported through the
// notificator with its message.
class TsxTagFactory
{
public:
  virtual ~TsxTagFactory() = default;

  // The tags' GUIDs (braced, upper-case) in list order joined by ";"; empty for no tag.
  static QByteArray ExportIDsToString(const TsxCustomTagList& ATagList);
  // The tags' names joined by ";". With more than one tag, a name holding a double quote or
  // ";" is quoted, its quotes doubled; a single name is written as it is.
  static QString ExportToString(const TsxCustomTagList& ATagList);
  // Inside one update bracket of the list: clears it when asked, then adds, in order, the
  // tag of each ";"-separated GUID that ATagSource knows. Tokens that are no braced GUID,
  // the zero GUID and IDs the list already holds are skipped.
  static void ImportFromIDList(TsxCustomTagList& ATagList, const QByteArray& ATagIDs, IsxEntityRepository* ATagSource,
                               bool AClearTagList);

  // Fills the list from a whole repository; each kind of source has its own.
  virtual void ImportFromSource(TsxCustomTagList& ATagList, IsxEntityRepository* ARepository) = 0;
};
