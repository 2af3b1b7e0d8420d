// The tags loader: which parser versions count as older, the compatibility mode that brings
// back every group and tag of an older file, a group's kind and prefix, the tag groups and
// tags of every kind back equal in a fresh grid, and files that cannot be read leaving the
// grid as it was.

#include "core/sxExceptions.h"
#include "core/sxFile.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeRow.h"
#include "money/sxTagsControl.h"
#include "pages/sxEventRelays.h"
#include "persistence/sxTagsControlLoader.h"
#include "support/sxTestSupport.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using TG = TsxTagSemanticGroup;

// Appointment codes carrying the IDs of the group and the tag in UnmarkedGroupWithTag; the tests
// find those rows by these codes.
const char* const GroupCode = "Tags:{11111111-1111-1111-1111-111111111111}";
const char* const TagCode = "Tags:{22222222-2222-2222-2222-222222222222}";

// What a group or a tag is, as far as a file keeps it.
struct TsxRowImage
{
  QString Class, ID, ParentID, Title, Comment, Prefix, UserTitle;
  int Type = -1;
  bool Collapsed = false, Hidden = false, Misc = false;
  // Every field goes into the tie, so the comparison of two images checks all of them; a field
  // left out here would go unchecked.
  auto Tie() const
  {
    return std::tie(Class, ID, ParentID, Title, Comment, Prefix, UserTitle, Type, Collapsed, Hidden, Misc);
  }
  bool operator==(const TsxRowImage& A) const { return Tie() == A.Tie(); }
};

// Google Test prints images through this in a failed comparison; the ID is not printed, the parent
// ID is.
void PrintTo(const TsxRowImage& A, std::ostream* AOut)
{
  *AOut << A.Class.toStdString() << " " << A.Title.toStdString() << " type " << A.Type << " comment \""
        << A.Comment.toStdString() << "\" prefix \"" << A.Prefix.toStdString() << "\" user title \""
        << A.UserTitle.toStdString() << "\" collapsed " << A.Collapsed << " hidden " << A.Hidden << " misc " << A.Misc
        << " parent " << A.ParentID.toStdString();
}

// Grids are built under one parent widget and one period controller set to 2023; each grid is kept
// in FGrids so TearDown frees it, and a test can make a second fresh grid to load into.
class TagsControlLoader : public testing::Test
{
protected:
  void SetUp() override
  {
    FFile = sxTest::HomeFolder() + QStringLiteral("/data.xml");
    FController.SetCurrentPeriodValue(2023);
    FTags = MakeGrid();
  }
  void TearDown() override
  {
    // Each grid is torn down and deleted before the parent widget is reset.
    for (TsxTagsControl* grid : FGrids) {
      grid->teardown();
      delete grid;
    }
    TsxFiles::Clear();
    FParent.reset();
    sxEventRelays::Reset(); // the grids are gone: so are their subscriptions
  }

  TsxTagsControl* MakeGrid()
  {
    TsxTagsControl* grid = TsxCustomGrid::Create<TsxTagsControl>(FParent.get());
    grid->SetPeriodController(&FController);
    // The grid is emptied after the controller is set, so it starts without rows from any default
    // set.
    grid->ClearGrid();
    FGrids.push_back(grid);
    return grid;
  }

  // Every group and tag of the grid, each top row followed by its children in tree order.
  static std::vector<TsxRowImage> Image(TsxTagsControl* AGrid)
  {
    std::vector<TsxRowImage> rows;
    for (int r = 0; r < AGrid->RowCount(); ++r)
      if (TsxCustomRow* row = AGrid->GetRow(r); !row->HasParentRow())
        AddImage(AGrid, dynamic_cast<TsxTreeRow*>(row), rows);
    return rows;
  }
  static void AddImage(TsxTagsControl* AGrid, TsxTreeRow* ARow, std::vector<TsxRowImage>& ARows)
  {
    auto* group = dynamic_cast<TsxTagGroup*>(ARow);
    auto* tag = dynamic_cast<TsxTagsControlCategoryRow*>(ARow);
    // Rows that are neither a group nor a tag, and tag headers, are skipped together with all
    // their children, since the return comes before the walk into them.
    if (!group && (!tag || tag->IsHeader()))
      return;
    auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ARow);
    TsxRowImage image;
    image.Class = group ? QStringLiteral("group") : QStringLiteral("tag");
    image.ID = ARow->IDtext();
    image.ParentID = ARow->GetParentRow() ? ARow->GetParentRow()->IDtext() : QString();
    image.Title = ARow->StoredTitle();
    image.Collapsed = ARow->Collapsed();
    // Without a user config a row counts as not hidden and with an empty user title, so a config
    // with default values and no config give different images only where a value differs.
    image.Hidden = configurable->HasUserConfig() && configurable->UserConfig()->Hidden();
    image.UserTitle = configurable->HasUserConfig() ? configurable->UserConfig()->Title() : QString();
    if (group) {
      image.Comment = group->Comment();
      image.Prefix = group->Prefix();
      image.Type = static_cast<int>(group->GroupType());
      // Misc is true for just the group the grid holds as its misc tags.
      image.Misc = group == AGrid->MiscTags();
    } else {
      image.Comment = tag->Comment();
      image.Type = static_cast<int>(tag->TagType());
    }
    ARows.push_back(image);
    for (int i = 0; i < ARow->ChildRowsCount(); ++i)
      AddImage(AGrid, ARow->ChildRow(i), ARows);
  }

  pugi::xml_document ReadBack()
  {
    // Saves wait in TsxFiles until flushed, so the flush comes before the file is read from disk.
    TsxFiles::FlushBuffers();
    pugi::xml_document document;
    const QByteArray bytes = sxTest::ReadFile(FFile);
    EXPECT_TRUE(document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    return document;
  }
  void WriteConfig(const QByteArray& AAttributes, const QByteArray& ACategories, const QByteArray& ACols = "")
  {
    // The cache is emptied first, so the load that follows reads these bytes and not a copy held
    // from an earlier read or save.
    TsxFiles::Clear();
    // A minimal file: one tags grid configuration, AAttributes put into its GridConfig tag, with
    // the given categories and data columns.
    sxTest::WriteFile(FFile, "<TallyraFile><MoneyControlConfig><GridConfig ConfigName=\"TsxTagsControl\" " +
                               AAttributes + "><Categories>" + ACategories + "</Categories><DataCols>" + ACols +
                               "</DataCols></GridConfig></MoneyControlConfig></TallyraFile>");
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FController;
  std::vector<TsxTagsControl*> FGrids;
  // The grid made in SetUp; it is also in FGrids.
  TsxTagsControl* FTags = nullptr;
  QString FFile;
};

// A group without marks holding a tag without marks, as files of older versions stored them.
QByteArray UnmarkedGroupWithTag()
{
  // The group carries its class and TagType 1, the tag only its ID, code and title; neither has
  // the UserAdd mark the other tests write.
  return QByteArray("<Category ID=\"{11111111-1111-1111-1111-111111111111}\" Appointment=\"") + GroupCode +
         "\" Title=\"События\" RowClassName=\"TsxTagGroup\" TagType=\"1\"><Category "
         "ID=\"{22222222-2222-2222-2222-222222222222}\" Appointment=\"" +
         TagCode + "\" Title=\"Отпуск\"/></Category>";
}

} // namespace

TEST(TagsParserVersions, AVersionIsOlderByItsNumbersFromTheLeft)
{
  const struct
  {
    const char* version;
    bool older;
  } cases[] = {
    {"tg 1.0.0.1", true},
    {"tg 1.0.0.2", false},
    {"tg 1.0.0.3", false},
    {"tg 1.0.1", false},
    {"tg 1.0", true},
    {"tg 1.0.0.2.0", false},
    {"tg 1.0.0.2.1", false},
    {"tg 1.0.0.10", false},
    {"tg 1.0.0.02", false},
    {"tg 0.9.9.9", true},
    {"TG 1.0.0.1", true},
    {"tg 2", false},
    {"", true},
    {"tg", true},
    {"tg 1.0.x", true},
    {"tg 1..0.0.2", true},
    {"tg 1.0.0.99999999999999999999999", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TsxTagsControlLoader::IsOlderParserVersion(c.version, "tg 1.0.0.2"), c.older) << c.version;
}

TEST_F(TagsControlLoader, AnOlderFileBringsBackEveryGroupAndTagTheGridLacks)
{
  // Only an older version, the empty one included, brings back the unmarked group and tag; the
  // current one, a newer one, and a file with no ParserVersion attribute at all leave them out.
  const struct
  {
    const char* name;
    QByteArray attributes;
    bool recreated;
  } cases[] = {
    {"just older", "ParserVersion=\"tg 1.0.0.1\"", true},
    {"older by a missing number", "ParserVersion=\"tg 1.0\"", true},
    {"an empty version", "ParserVersion=\"\"", true},
    {"the current version", "ParserVersion=\"tg 1.0.0.2\"", false},
    {"just newer", "ParserVersion=\"tg 1.0.0.3\"", false},
    {"newer by its tenth build", "ParserVersion=\"tg 1.0.0.10\"", false},
    {"no version", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // FTags is reused across cases, and WriteConfig empties the cache each round, so every case
    // loads its own bytes.
    WriteConfig(c.attributes, UnmarkedGroupWithTag());
    FTags->LoadConfig(FFile);
    TsxCustomRow* group = FTags->RowByAppointment(GroupCode);
    TsxCustomRow* tag = FTags->RowByAppointment(TagCode);
    EXPECT_EQ(group != nullptr, c.recreated);
    EXPECT_EQ(tag != nullptr, c.recreated);
    // When they come back, the group is a tag group, the tag hangs under it and is found by its
    // title.
    if (group && tag) {
      EXPECT_NE(dynamic_cast<TsxTagGroup*>(group), nullptr);
      EXPECT_EQ(tag->GetParentRow(), group);
      EXPECT_EQ(FTags->TagByName(QStringLiteral("Отпуск")), tag);
    }
  }
}

TEST_F(TagsControlLoader, AGroupsPrefixIsReadOnlyWithAKindThatIsOne)
{
  // Kinds 3 and 5 are read with their prefix, an empty one kept as empty; 7, -1, a word or a
  // missing TagType give the unknown kind and drop the prefix, though the file has one.
  const struct
  {
    const char* name;
    const char* attributes;
    TG type;
    const char* prefix;
  } cases[] = {
    {"a kind and a prefix", "TagType=\"3\" TagPrefix=\"@\"", TG::tgContractor, "@"},
    {"the last kind, an empty prefix", "TagType=\"5\" TagPrefix=\"\"", TG::tgGoal, ""},
    {"no kind 7", "TagType=\"7\" TagPrefix=\"@\"", TG::tgUnknown, ""},
    {"no kind -1", "TagType=\"-1\" TagPrefix=\"@\"", TG::tgUnknown, ""},
    {"a kind that is no number", "TagType=\"event\" TagPrefix=\"@\"", TG::tgUnknown, ""},
    {"no kind at all", "TagPrefix=\"@\"", TG::tgUnknown, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The current version and UserAdd marks, so the rows load as written and not through the older
    // files' mode.
    WriteConfig("ParserVersion=\"tg 1.0.0.2\"", QByteArray("<Category Appointment=\"") + GroupCode +
                                                  "\" UserAdd=\"true\" RowClassName=\"TsxTagGroup\" " + c.attributes +
                                                  "><Category Appointment=\"" + TagCode +
                                                  "\" Title=\"Отпуск\" UserAdd=\"true\"/></Category>");
    FTags->LoadConfig(FFile);
    auto* group = dynamic_cast<TsxTagGroup*>(FTags->RowByAppointment(GroupCode));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GroupType(), c.type);
    EXPECT_EQ(group->Prefix(), QString::fromUtf8(c.prefix));
    // The file holds no comments, so none appear on either row.
    EXPECT_TRUE(group->Comment().isEmpty());
    auto* tag = dynamic_cast<TsxTagsControlCategoryRow*>(FTags->RowByAppointment(TagCode));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->TagType(), c.type); // a tag is of its group's kind
    EXPECT_TRUE(tag->Comment().isEmpty());
  }
}

TEST_F(TagsControlLoader, GroupsOfEveryKindAndTheirTagsComeBackEqualInAFreshGrid)
{
  TsxTagGroup* misc = FTags->CreateTagGroup(QStringLiteral("Прочее"), QString(), TG::tgUnknown);
  // Groups get their marks for the save: misc is officially added, each kind's group below is
  // added by the user.
  misc->SetOfficiallyAdded(true); // marked for two reasons, written once
  // A tag with no group given; with the misc group and five kinds of a group and two tags each,
  // the image counts 2 + 5 × 3 = 17 rows.
  FTags->AddTag(QStringLiteral("Разное"), QString(), QUuid());
  const std::vector<std::tuple<TG, const char*, const char*>> kinds{{TG::tgEvent, "События", "!"},
                                                                    {TG::tgIdentity, "Люди", "="},
                                                                    {TG::tgContractor, "Контрагенты", "@"},
                                                                    {TG::tgMap, "Места", "^"},
                                                                    {TG::tgGoal, "Цели", "$"}};
  for (const auto& [kind, title, prefix] : kinds) {
    TsxTagGroup* group = FTags->CreateTagGroup(QString::fromUtf8(title), QStringLiteral("о группе"), kind);
    group->SetPrefix(QString::fromUtf8(prefix));
    group->SetUserbyAdded(true);
    FTags->AddTag(QString::fromUtf8(title) + QStringLiteral(" 1"), QStringLiteral("о метке"), group->ID());
    FTags->AddTag(QString::fromUtf8(title) + QStringLiteral(" 2"), QString(), group->ID());
  }
  // A collapsed group, a hidden tag with its own user title and a column width, so the save must
  // carry each of them.
  FTags->TagGroupByName(QStringLiteral("Места"))->SetCollapsed(true);
  TsxTagsControlCategoryRow* hidden = FTags->TagByName(QStringLiteral("Цели 2"));
  hidden->UserConfig()->SetHidden(true);
  hidden->UserConfig()->SetTitle(QStringLiteral("Мечта"));
  FTags->Columns()->OpsCount()->SetWidth(77);
  const std::vector<TsxRowImage> built = Image(FTags);
  ASSERT_EQ(built.size(), 17u);

  FTags->SaveConfig(FFile);
  {
    const pugi::xml_document saved = ReadBack();
    const pugi::xml_node categories =
      saved.document_element().child("MoneyControlConfig").child("GridConfig").child("Categories");
    int groups = 0;
    for (pugi::xml_node group : categories.children("Category")) {
      ++groups;
      for (pugi::xml_attribute a : group.attributes())
        EXPECT_EQ(group.attribute(a.name()), a) << "a second \"" << a.name() << "\"";
    }
    // Six top categories: misc and the five kinds.
    EXPECT_EQ(groups, 6); // no header row, no counter row, no placeholder
    // The misc group is the first one written and carries its official mark.
    EXPECT_TRUE(categories.first_child().attribute("OffyAdd"));
  }

  TsxTagsControl* fresh = MakeGrid();
  // A grid that never held these rows, so everything in its image comes from the file.
  fresh->LoadConfig(FFile);
  EXPECT_EQ(Image(fresh), built);
  EXPECT_EQ(fresh->Columns()->OpsCount()->Width(), 77);
  // The fresh grid takes as its misc group the one with the saved ID.
  EXPECT_EQ(fresh->MiscTags()->ID(), misc->ID());
  EXPECT_NE(fresh->TagByName(QStringLiteral("Люди 1")), nullptr);
  EXPECT_EQ(fresh->TagGroups().size(), 6u);
}

TEST_F(TagsControlLoader, AFileThatCannotBeReadLeavesTheGridAsItWas)
{
  // The grid holds a group with a tag and a width of 77 before any bad file is read, so a change
  // left by a failing load shows.
  TsxTagGroup* group = FTags->CreateTagGroup(QStringLiteral("Прочее"), QString(), TG::tgUnknown);
  FTags->AddTag(QStringLiteral("Отпуск"), QString(), group->ID());
  FTags->Columns()->OpsCount()->SetWidth(77);
  const std::vector<TsxRowImage> before = Image(FTags);
  const struct
  {
    const char* name;
    QByteArray attributes;
    QByteArray categories;
    QByteArray cols;
  } cases[] = {
    {"a group of a class nobody knows", "ParserVersion=\"tg 1.0.0.2\"",
     "<Category Appointment=\"Tags:X\" UserAdd=\"true\" RowClassName=\"TsxNoSuchRow\"/>", ""},
    {"a class nobody knows, in an older file", "ParserVersion=\"tg 1.0.0.1\"",
     "<Category Appointment=\"Tags:X\" RowClassName=\"TsxNoSuchRow\"/>", ""},
    {"a column width that is no number", "ParserVersion=\"tg 1.0.0.2\"", UnmarkedGroupWithTag(),
     "<DataCol Appointment=\"OpsCount\" Width=\"широкий\"/>"},
    {"an active period that is no number", "ActivePeriod=\"2O23\"", UnmarkedGroupWithTag(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(c.attributes, c.categories, c.cols);
    try {
      FTags->LoadConfig(FFile);
      // Reaching this line means the load returned normally.
      ADD_FAILURE() << "the load should fail";
    } catch (const EsxFileCorrupt& E) {
      EXPECT_TRUE(E.Message().contains(QStringLiteral("MoneyControlConfig"))) << E.Message().toStdString();
    }
    // Rows, the width and the loading count all come back to what they were before the failed
    // load.
    EXPECT_EQ(Image(FTags), before);
    EXPECT_EQ(FTags->Columns()->OpsCount()->Width(), 77);
    EXPECT_EQ(FTags->LoadingCount(), 0);
  }
}

// The register of removed tags and groups belongs to the configuration read last: a file
// opened after one where a tag was removed carries nothing of it, and a tag of that ID in the
// file opened next is not set aside.
TEST_F(TagsControlLoader, TheRegisterOfRemovedRowsIsEmptiedByEveryLoad)
{
  // The IDs of the group and the tag written by UnmarkedGroupWithTag.
  const QUuid tagID(QStringLiteral("{22222222-2222-2222-2222-222222222222}"));
  const QUuid groupID(QStringLiteral("{11111111-1111-1111-1111-111111111111}"));
  const struct
  {
    const char* name;
    QByteArray categories;
    bool tagLoaded;
  } cases[] = {
    {"a file without the tag", "", false},
    {"a file with a tag of that ID", UnmarkedGroupWithTag(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts from the older file, whose mode recreates the unmarked group and tag, so
    // both can be deleted and land in the register.
    WriteConfig("ParserVersion=\"tg 1.0.0.1\"", UnmarkedGroupWithTag());
    FTags->LoadConfig(FFile);
    ASSERT_TRUE(FTags->DeleteTag(tagID));
    ASSERT_TRUE(FTags->DeleteTagGroup(groupID, false));
    ASSERT_TRUE(FTags->RemByUserCategories().contains(tagID));
    ASSERT_TRUE(FTags->RemByUserCategories().contains(groupID));

    // The next file is also older, so a tag of that ID in it is recreated unless the register
    // still set it aside; an empty file has nothing to bring back.
    WriteConfig("ParserVersion=\"tg 1.0.0.1\"", c.categories);
    FTags->LoadConfig(FFile);
    EXPECT_TRUE(FTags->RemByUserCategories().isEmpty());
    EXPECT_EQ(FTags->TagByID(tagID) != nullptr, c.tagLoaded);
  }
}
