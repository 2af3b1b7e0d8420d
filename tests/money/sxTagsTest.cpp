// Tags: cleaning of names, tag lists, the ";"-joined GUID text of an operation's tags, tags
// bound to tag entities, and the tag repository.

#include "core/sxGUIDRoutines.h"
#include "money/sxTagRepository.h"
#include "money/sxTags.h"
#include "sxTestEntity.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

using namespace sxTest;

namespace {

// Fixed IDs with lower-case hex digits in their usual text, so the upper-case form shows.
const QUuid FoodID(QStringLiteral("{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}"));
// RentID's text starts with "ab" and FoodID's with "0f", so FoodID comes first in ID order; the
// repository test depends on this.
const QUuid RentID(QStringLiteral("{abcdef01-2345-6789-abcd-ef0123456789}"));
// TripID is never added to the repository, so it stands for an ID that no source holds.
const QUuid TripID(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));

// Each test gets a new repository holding exactly two titled entities, plus an empty trivial tag
// list.
class TagsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Later tests compare against these titles, and the count of tags the repository appends
    // assumes these are its only entities.
    Title(FoodID, QStringLiteral("Еда"));
    Title(RentID, QStringLiteral("Аренда"));
  }

  // Adds an entity under AID through the repository, so the fixture's factory makes it, then sets
  // its title through the test entity.
  std::shared_ptr<IsxEntity> Title(const QUuid& AID, const QString& ATitle)
  {
    std::shared_ptr<IsxEntity> entity = FRepository->Add(AID);
    AsTestEntity(entity)->Title = ATitle;
    return entity;
  }

  // Builds the text of one ID as it appears in the joined export, to feed to the import as input.
  static QByteArray Text(const QUuid& AID) { return sxGUIDRoutines::GUIDToAnsiString(AID); }

  // Collects the tag names in list order, so that order matters in each comparison.
  static QStringList Names(const TsxCustomTagList& AList)
  {
    QStringList names;
    for (int i = 0; i < AList.Count(); ++i)
      names << AList.GetTagByIndex(i)->TagName();
    return names;
  }

  // The factory is declared before the repository because members are built in declaration order,
  // and Create is given the factory's address.
  TsxTestEntityFactory FFactory;
  std::shared_ptr<TsxTagRepository> FRepository = TsxTagRepository::Create(&FFactory);
  TsxTrivialTagList FList;
};

TEST(TagConverterTest, PrepareTagNameRemovesSeparatorsAndTrims)
{
  struct Case
  {
    const char* name;
    QString input;
    QString expected;
  };
  // For example, " дом, дача " loses its comma, giving " дом дача ", and trimming leaves "дом
  // дача".
  const Case cases[] = {
    {"separators between letters, blanks around", QStringLiteral("  a,b;c'd  "), QStringLiteral("abcd")},
    {"only separators and blanks", QStringLiteral(" ,; ' ;, "), QString()},
    {"control characters at the ends", QStringLiteral("\tпродукты\r\n"), QStringLiteral("продукты")},
    {"blank inside is kept", QStringLiteral(" дом, дача "), QStringLiteral("дом дача")},
    {"blank left by a removed separator is trimmed", QStringLiteral("отпуск ;"), QStringLiteral("отпуск")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TsxTagConverter::PrepareTagName(c.input), c.expected) << c.name;

  // The prepared form cleans the name and copies the date and value unchanged; the plain
  // conversion at the end keeps the raw name.
  const TsxTagInfo info = TsxTagConverter::PrepareAndConvertTo_TsxTagInfo(QStringLiteral(" кафе; "), 45000.5, -12.5);
  EXPECT_EQ(info.TagName, QStringLiteral("кафе"));
  EXPECT_EQ(info.TagUseDate, 45000.5);
  EXPECT_EQ(info.AssociatedValue, -12.5);
  EXPECT_EQ(TsxTagConverter::ConvertTo_TsxTagInfo(QStringLiteral(" кафе; "), 0, 0).TagName, QStringLiteral(" кафе; "));
}

TEST_F(TagsTest, ExportIDsJoinsUpperCaseBracedGUIDs)
{
  // An empty list exports as empty text, with no separator.
  EXPECT_EQ(TsxTagFactory::ExportIDsToString(FList), QByteArray());

  // Adding by ID returns the index of the new tag.
  ASSERT_EQ(FList.Add(FoodID, FRepository.get()), 0);
  const QByteArray one = TsxTagFactory::ExportIDsToString(FList);
  EXPECT_EQ(one, QByteArray("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));

  ASSERT_EQ(FList.Add(RentID, FRepository.get()), 1);
  const QByteArray two = TsxTagFactory::ExportIDsToString(FList);
  // 77 is two 38-character braced GUIDs plus one ";".
  EXPECT_EQ(two.size(), 77);
  EXPECT_EQ(two, QByteArray("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0};{ABCDEF01-2345-6789-ABCD-EF0123456789}"));
}

// A token becomes a tag only if it is a braced, non-null GUID that the repository knows and that
// is not already in the list; text order is kept.
TEST_F(TagsTest, ImportSkipsWhatIsNoKnownNewTag)
{
  struct Case
  {
    const char* name;
    QByteArray ids;
    QList<QUuid> expected;
  };
  // A trailing ";" leaves an empty token that is skipped. Unbraced text, or a blank before the
  // brace, resolves nothing, so that case yields an empty list.
  const Case cases[] = {
    {"malformed, empty token and zero GUID", "{bad};;{00000000-0000-0000-0000-000000000000}", {}},
    {"the same GUID twice", Text(FoodID) + ";" + Text(FoodID), {FoodID}},
    {"a GUID the repository does not know", Text(TripID) + ";" + Text(RentID), {RentID}},
    {"lower-case GUID text", Text(RentID).toLower(), {RentID}},
    {"GUID without braces or with blanks", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0; " + Text(RentID), {}},
    {"empty text", "", {}},
    {"order is kept", Text(RentID) + ";" + Text(FoodID) + ";", {RentID, FoodID}},
  };
  for (const Case& c : cases) {
    // This name-only tag must be gone after a clearing import, which shows the list is emptied
    // first.
    FList.Add(QStringLiteral("прежний"));
    TsxTagFactory::ImportFromIDList(FList, c.ids, FRepository.get(), true);
    QList<QUuid> ids;
    for (int i = 0; i < FList.Count(); ++i)
      ids << FList.GetTagByIndex(i)->TagID();
    EXPECT_EQ(ids, c.expected) << c.name;
    // Whatever the input, the list's update count is back at 0 after each import.
    EXPECT_EQ(FList.UpdateCount(), 0) << c.name;
  }
  // names come from the entities
  TsxTagFactory::ImportFromIDList(FList, Text(FoodID), FRepository.get(), true);
  // The tag's name comes from the entity's title, not from the imported text.
  EXPECT_EQ(Names(FList), QStringList({"Еда"}));
}

TEST_F(TagsTest, ImportWithoutClearingKeepsTheListAndAddsOnlyNewIDs)
{
  FList.Add(FoodID, FRepository.get());
  TsxTagFactory::ImportFromIDList(FList, Text(RentID) + ";" + Text(FoodID), FRepository.get(), false);
  // FoodID was already present, so only RentID is appended, after it.
  EXPECT_EQ(Names(FList), QStringList({"Еда", "Аренда"}));

  // what was written reads back the same
  TsxTrivialTagList copy;
  // A round trip through export and clearing import gives the same text.
  TsxTagFactory::ImportFromIDList(copy, TsxTagFactory::ExportIDsToString(FList), FRepository.get(), true);
  EXPECT_EQ(TsxTagFactory::ExportIDsToString(copy), TsxTagFactory::ExportIDsToString(FList));

  // without a repository nothing resolves
  TsxTagFactory::ImportFromIDList(copy, Text(RentID), nullptr, true);
  // The clearing still empties the copy even though no ID resolves.
  EXPECT_EQ(copy.Count(), 0);
}

TEST_F(TagsTest, TagListAddsFindsAndDeletes)
{
  // an ID the source does not hold: -1, the list unchanged, and no entity made for it
  EXPECT_EQ(FList.Add(TripID, FRepository.get()), -1);
  EXPECT_EQ(FList.Count(), 0);
  // A failed Add by ID leaves no entity behind in the repository.
  EXPECT_EQ(FRepository->Get(TripID), nullptr);

  // by name: one tag for names that differ only in case
  EXPECT_EQ(FList.Add(QStringLiteral("Отпуск")), 0);
  // A name equal to an existing one apart from case returns the existing tag's index and adds
  // nothing.
  EXPECT_EQ(FList.Add(QStringLiteral("ОТПУСК")), 0);
  EXPECT_EQ(FList.Count(), 1);
  EXPECT_EQ(FList.GetTag(QStringLiteral("отпуск")), FList.GetTagByIndex(0));
  EXPECT_EQ(FList.GetTag(QStringLiteral("нет")), nullptr);

  // by ID: no duplicate check, and look-ups find the last
  EXPECT_EQ(FList.Add(FoodID, FRepository.get()), 1);
  EXPECT_EQ(FList.Add(RentID, FRepository.get()), 2);
  EXPECT_EQ(FList.Add(FoodID, FRepository.get()), 3);
  EXPECT_EQ(FList.Add(QStringLiteral("Последний")), 4);
  ASSERT_EQ(FList.Count(), 5);
  // IndexOf returns 3, not 1, because a look-up finds the last match.
  EXPECT_EQ(FList.IndexOf(FoodID), 3);
  // The name look-up uses the entity title and ignores case.
  EXPECT_EQ(FList.IndexOf(QStringLiteral("еда")), 3);
  EXPECT_EQ(FList.IndexOf(TripID), -1);

  // Index 5 equals the count, one past the last tag.
  EXPECT_FALSE(FList.Delete(5));
  EXPECT_FALSE(FList.Delete(-1));
  // Only the last FoodID tag, at index 3, is removed; the one at index 1 stays.
  EXPECT_TRUE(FList.Delete(FoodID));
  EXPECT_EQ(Names(FList), QStringList({"Отпуск", "Еда", "Аренда", "Последний"}));
  EXPECT_TRUE(FList.Delete(QStringLiteral("АРЕНДА")));
  EXPECT_FALSE(FList.Delete(TripID));
  // The tag was already deleted by its upper-case name, so this fails.
  EXPECT_FALSE(FList.Delete(QStringLiteral("Аренда")));
  EXPECT_TRUE(FList.Delete(0));
  EXPECT_EQ(Names(FList), QStringList({"Еда", "Последний"}));
}

// A single name is written as it is. With several names, any name holding a quote or ";" is quoted
// and its inner quotes doubled, so ООО "Ромашка" becomes "ООО ""Ромашка""".
TEST_F(TagsTest, ExportNamesQuotesOnlyWhenSeveral)
{
  EXPECT_EQ(TsxTagFactory::ExportToString(FList), QString());
  FList.Add(QStringLiteral("ООО \"Ромашка\""));
  EXPECT_EQ(TsxTagFactory::ExportToString(FList), QStringLiteral("ООО \"Ромашка\""));
  FList.Add(QStringLiteral("Еда"));
  FList.Add(QStringLiteral("a;b"));
  EXPECT_EQ(TsxTagFactory::ExportToString(FList), QStringLiteral("\"ООО \"\"Ромашка\"\"\";Еда;\"a;b\""));
}

// A tag that keeps a name of its own, as a word of a tag cloud does, and notes removals.
class TsxNamedTag : public TsxEntityBasedTag
{
public:
  using TsxEntityBasedTag::TsxEntityBasedTag;
  QString TagName() const override { return FName; }
  // The tests below show the name set from the entity title on adding and again after a rename
  // notice.
  void SetTagName(const QString& AValue) override { FName = AValue; }
  // Counts removal notices; deleting the entity should give exactly one.
  void EntityRemoved(const void*) override { ++Removed; }
  int Removed = 0;

private:
  QString FName;
};

TEST_F(TagsTest, EntityBasedTagsFollowTheirEntity)
{
  const std::shared_ptr<IsxEntity> food = FRepository->Get(FoodID);
  AsTestEntity(food)->Properties = std::make_shared<TsxTestProperties>();
  AsTestEntity(food)->Properties->SetHidden(true);

  // The list makes its tags with sxMakeTag<TsxNamedTag>, so the static casts below are sound.
  TsxCustomTagList list(&sxMakeTag<TsxNamedTag>);
  ASSERT_EQ(list.Add(FoodID, FRepository.get()), 0);
  ASSERT_EQ(list.Add(RentID, FRepository.get()), 1);
  auto* tag = static_cast<TsxNamedTag*>(list.GetTagByIndex(0));
  EXPECT_EQ(tag->TagEntity(), food);
  EXPECT_EQ(tag->TagID(), FoodID);
  EXPECT_EQ(tag->TagName(), QStringLiteral("Еда"));
  EXPECT_TRUE(tag->Hidden());
  // Rent has no properties object, so its tag reports not hidden.
  EXPECT_FALSE(static_cast<TsxNamedTag*>(list.GetTagByIndex(1))->Hidden());

  // a rename reaches the tag, unless the tag itself sent it
  AsTestEntity(food)->Title = QStringLiteral("Продукты");
  // The tag itself is the sender, so its name stays unchanged.
  food->SetEntityPropertiesChanged(tag);
  EXPECT_EQ(tag->TagName(), QStringLiteral("Еда"));
  // With no sender, the tag takes the new title.
  food->SetEntityPropertiesChanged(nullptr);
  EXPECT_EQ(tag->TagName(), QStringLiteral("Продукты"));

  EXPECT_TRUE(FRepository->Del(FoodID, nullptr));
  EXPECT_EQ(tag->Removed, 1);
}

TEST_F(TagsTest, EntityBasedTagGoneBeforeItsEntityIsNotCalledBack)
{
  {
    TsxCustomTagList list(&sxMakeTag<TsxNamedTag>);
    list.Add(FoodID, FRepository.get());
    auto* tag = static_cast<TsxNamedTag*>(list.GetTagByIndex(0));
    // rebinding lets the former instance go quietly
    tag->CreateEntityInstance(FRepository->Get(FoodID));
    // Binding to nullptr returns nullptr; the tag keeps its ID and gets no removal notice.
    EXPECT_EQ(tag->CreateEntityInstance(nullptr), nullptr);
    EXPECT_EQ(tag->TagID(), FoodID);
    EXPECT_EQ(tag->Removed, 0);
  }
  // the repository still holds the instances of the freed tags: their notices go nowhere
  FRepository->EntityPropertiesChanged(nullptr, FRepository->Get(FoodID));
  EXPECT_TRUE(FRepository->Del(FoodID, nullptr));

  // a plain entity-based tag has no entity until it is bound
  TsxCustomTagList plain(&sxMakeTag<TsxEntityBasedTag>);
  // Add by name returns the index used to fetch the tag.
  auto* unbound = static_cast<TsxEntityBasedTag*>(plain.GetTagByIndex(plain.Add(QStringLiteral("x"))));
  EXPECT_TRUE(unbound->TagID().isNull());
  EXPECT_EQ(unbound->TagName(), QString());
  EXPECT_EQ(unbound->TagEntity(), nullptr);
}

// AppendTagsTo appends one tag per entity after the existing tags and does not skip IDs already in
// the list, so FoodID appears twice.
TEST_F(TagsTest, TagRepositoryAppendsOneTagPerEntityInIDOrder)
{
  FList.Add(FoodID, FRepository.get());
  FRepository->AppendTagsTo(FList);
  QList<QUuid> ids;
  for (int i = 0; i < FList.Count(); ++i)
    ids << FList.GetTagByIndex(i)->TagID();
  // the ID order: FoodID (0f...) before RentID (ab...)
  EXPECT_EQ(ids, QList<QUuid>({FoodID, FoodID, RentID}));

  // as an action subject it stands for no entity, and it is one repository to its callers
  IsxActionSubject* subject = FRepository.get();
  // Seen as an action subject, the repository returns no entity.
  EXPECT_EQ(subject->GetEntity(), nullptr);
  IsxTagRepository* tags = FRepository.get();
  EXPECT_EQ(tags->Get(RentID), FRepository->Get(RentID));
  // The entity's weak link to its repository resolves to the same shared repository.
  EXPECT_EQ(FRepository->Get(RentID)->GetRepository(), FRepository);
}

} // namespace
