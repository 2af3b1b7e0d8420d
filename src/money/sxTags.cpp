/*
 * Implements two kinds of tag, the lists that hold them, the cleaning of tag names, and the
 * conversion of lists to and from ";"-joined text. An entity-based tag has no ID or name of its
 * own. It reads both from the entity held by its entity instance. The instance's events call back
 * into the tag, so the tag clears those events before it drops the instance. A free-standing tag
 * keeps the ID and name written into it. A list makes its tags through its item class. Add by ID
 * either binds an entity-based tag or copies the entity's ID and title into a free-standing one.
 * Lookups by ID or by case-insensitive name scan from the end, so the highest index wins.
 */
#include "money/sxTags.h"

#include "core/sxExceptions.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxNotificatorClass.h"
#include "core/sxStringRoutines.h"

#include <exception>

// ---------------------------------------------------------------- TsxEntityBasedTag

TsxEntityBasedTag::~TsxEntityBasedTag()
{
  ReleaseInstance();
}

void TsxEntityBasedTag::InitDefaults()
{
  TsxCustomTag::InitDefaults();
  FHidden = false;
  // Resetting to defaults also drops any entity binding, so TagID and TagName read empty until
  // CreateEntityInstance runs again.
  ReleaseInstance();
}

QUuid TsxEntityBasedTag::TagID() const
{
  const std::shared_ptr<IsxEntity> entity = TagEntity();
  return entity ? entity->GetID() : QUuid();
}

QString TsxEntityBasedTag::TagName() const
{
  const std::shared_ptr<IsxEntity> entity = TagEntity();
  return entity ? entity->GetTitle() : QString();
}

std::shared_ptr<IsxEntity> TsxEntityBasedTag::TagEntity() const
{
  return FEntityInstance ? FEntityInstance->Entity() : nullptr;
}

std::shared_ptr<IsxEntityInstance> TsxEntityBasedTag::CreateEntityInstance(const std::shared_ptr<IsxEntity>& AEntity)
{
  // An empty entity leaves any current binding in place and answers nothing.
  if (!AEntity)
    return nullptr;
  ReleaseInstance();
  FEntityInstance = TsxEntityInstance::Create(AEntity);
  // The lambdas capture this. ReleaseInstance clears them before the instance is dropped, which
  // happens on rebinding, on reset and in the destructor.
  FEntityInstance->OnEntityPropertiesChanged = [this](const void* ASender) { EntityPropertiesChanged(ASender); };
  FEntityInstance->OnEntityRemoved = [this](const void* ASender) { EntityRemoved(ASender); };
  // The instance is the sender, so a tag that stores its name takes the title now.
  EntityPropertiesChanged(FEntityInstance.get());
  // Only properties of the configurable kind carry a Hidden flag. With any other kind, the flag
  // keeps the value set by InitDefaults or by an earlier binding.
  if (auto* properties = dynamic_cast<IsxConfigurableEntityProperties*>(AEntity->GetProperties()))
    SetHidden(properties->Hidden());
  return FEntityInstance;
}

void TsxEntityBasedTag::EntityPropertiesChanged(const void* ASender)
{
  // The tag's own notices would only echo back. Without an instance there is no entity to read a
  // title from.
  if (ASender == static_cast<const void*>(this) || !FEntityInstance)
    return;
  if (const std::shared_ptr<IsxEntity> entity = FEntityInstance->Entity())
    SetTagName(entity->GetTitle());
}

void TsxEntityBasedTag::ReleaseInstance()
{
  // The repository keeps the instance until its entity goes: it must not call back into a
  // tag that is no longer there.
  if (FEntityInstance) {
    FEntityInstance->ClearEvents();
    FEntityInstance.reset();
  }
}

// ---------------------------------------------------------------- TsxVirtualTag

void TsxVirtualTag::InitDefaults()
{
  TsxCustomTag::InitDefaults();
  FTagID = QUuid();
  FTagName.clear();
}

// ---------------------------------------------------------------- TsxCustomTagList

int TsxCustomTagList::Add(const QUuid& ATagID, IsxEntityRepository* ATagSource)
{
  // With no source, or an ID the source does not know, nothing is appended. A list therefore never
  // holds a tag for an entity its source lacks.
  if (!ATagSource)
    return -1;
  const std::shared_ptr<IsxEntity> entity = ATagSource->Get(ATagID);
  if (!entity)
    return -1;
  // The collection makes the item through the list's item class, so the tag's InitDefaults has
  // already run.
  auto* tag = static_cast<TsxCustomTag*>(TsxInterfacedCollection::Add());
  // An entity-based tag binds and then follows later renames. A free-standing tag gets a snapshot
  // of the ID and title that does not change with the entity.
  if (auto* factory = dynamic_cast<IsxEntityInstanceFactory*>(tag)) {
    factory->CreateEntityInstance(entity);
  } else {
    tag->SetTagID(entity->GetID());
    tag->SetTagName(entity->GetTitle());
  }
  return tag->Index();
}

int TsxCustomTagList::Add(const QString& ATagName)
{
  // Adding "food" when "Food" sits at index 2 answers 2 and appends nothing.
  if (const int index = IndexOf(ATagName); index >= 0)
    return index;
  auto* tag = static_cast<TsxCustomTag*>(TsxInterfacedCollection::Add());
  tag->SetTagName(ATagName);
  return tag->Index();
}

int TsxCustomTagList::IndexOf(const QUuid& ATagID) const
{
  // Scanning from the end means the highest index wins when an ID occurs more than once.
  for (int i = Count() - 1; i >= 0; --i)
    if (GetTagByIndex(i)->TagID() == ATagID)
      return i;
  return -1;
}

int TsxCustomTagList::IndexOf(const QString& ATagName) const
{
  for (int i = Count() - 1; i >= 0; --i)
    if (sxStringRoutines::IsSameText(GetTagByIndex(i)->TagName(), ATagName))
      return i;
  return -1;
}

TsxCustomTag* TsxCustomTagList::GetTag(const QString& ATagName) const
{
  const int index = IndexOf(ATagName);
  return index < 0 ? nullptr : GetTagByIndex(index);
}

bool TsxCustomTagList::Delete(int AIndex)
{
  // The -1 that IndexOf returns for a missing ID or name lands here, so deleting an absent tag
  // answers false.
  if (AIndex < 0 || AIndex >= Count())
    return false;
  TsxInterfacedCollection::Delete(AIndex);
  return true;
}

bool TsxCustomTagList::Delete(const QUuid& ATagID)
{
  // The lock covers both the search and the delete, so indexes cannot shift between finding the
  // tag and removing it.
  TsxItemsLockGuard guard(*this);
  return Delete(IndexOf(ATagID));
}

bool TsxCustomTagList::Delete(const QString& ATagName)
{
  return Delete(IndexOf(ATagName));
}

// ---------------------------------------------------------------- TsxTagConverter

QString TsxTagConverter::PrepareTagName(const QString& ATagName)
{
  QString name = ATagName;
  // Example: " a,b;'c " loses ",", ";" and "'" to become " abc ", and trimming leaves "abc".
  name.remove(QLatin1Char(','));
  name.remove(QLatin1Char(';'));
  name.remove(QLatin1Char('\''));
  return sxStringRoutines::TrimChar(name, QLatin1Char(' '));
}

TsxTagInfo TsxTagConverter::ConvertTo_TsxTagInfo(const QString& ATagName, TDateTime ATagUseDate,
                                                 double AAssociatedValue)
{
  TsxTagInfo info;
  info.TagUseDate = ATagUseDate;
  info.AssociatedValue = AAssociatedValue;
  info.TagName = ATagName;
  return info;
}

TsxTagInfo TsxTagConverter::PrepareAndConvertTo_TsxTagInfo(const QString& ATagName, TDateTime ATagUseDate,
                                                           double AAssociatedValue)
{
  return ConvertTo_TsxTagInfo(PrepareTagName(ATagName), ATagUseDate, AAssociatedValue);
}

// ---------------------------------------------------------------- TsxTagFactory

namespace {

// One name as a field of ";"-delimited text: quoted, inner quotes doubled, when it holds a
// quote or the delimiter.
QString delimitedField(const QString& AName)
{
  // A name containing neither character is returned unchanged. The name a"b becomes "a""b".
  if (!AName.contains(QLatin1Char('"')) && !AName.contains(QLatin1Char(';')))
    return AName;
  QString quoted = AName;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QByteArray TsxTagFactory::ExportIDsToString(const TsxCustomTagList& ATagList)
{
  try {
    QByteArray text;
    // Example: two tags give "{GUID1};{GUID2}", with no leading or trailing ";".
    for (int i = 0; i < ATagList.Count(); ++i) {
      if (i > 0)
        text += ';';
      text += sxGUIDRoutines::GUIDToAnsiString(ATagList.GetTagByIndex(i)->TagID());
    }
    return text;
  } catch (const std::exception& E) {
    sxNotificator::Error(sxExceptionMessage(E));
  }
}

QString TsxTagFactory::ExportToString(const TsxCustomTagList& ATagList)
{
  try {
    // A single tag's name is returned raw, so a lone name containing ";" or a quote is not quoted.
    if (ATagList.Count() == 1)
      return ATagList.GetTagByIndex(0)->TagName();
    QString text;
    for (int i = 0; i < ATagList.Count(); ++i) {
      if (i > 0)
        text += QLatin1Char(';');
      text += delimitedField(ATagList.GetTagByIndex(i)->TagName());
    }
    return text;
  } catch (const std::exception& E) {
    sxNotificator::Error(sxExceptionMessage(E));
  }
}

void TsxTagFactory::ImportFromIDList(TsxCustomTagList& ATagList, const QByteArray& ATagIDs,
                                     IsxEntityRepository* ATagSource, bool AClearTagList)
{
  try {
    // The update bracket encloses both the clear and every add. Close ends it once all tokens have
    // been handled.
    TsxUpdateGuard update(ATagList);
    if (AClearTagList)
      ATagList.Clear();
    // Empty text, or ";;", yields empty tokens. They fail the GUID parse and are skipped.
    for (const QByteArray& token : ATagIDs.split(';')) {
      QUuid id;
      if (!sxGUIDRoutines::TryAnsiTextToGUID(token, id) || id.isNull())
        continue;
      // Each ID is checked against the list before it is added, so an ID repeated in the text or
      // already in the list is added once. An ID the source lacks makes Add answer -1 and append
      // nothing.
      if (ATagList.IndexOf(id) >= 0)
        continue;
      ATagList.Add(id, ATagSource);
    }
    update.Close();
  } catch (const std::exception& E) {
    sxNotificator::Error(sxExceptionMessage(E));
  }
}
