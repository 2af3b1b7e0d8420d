// The tags grid: tags added under their group or the misc group with cleaned names, found
// again ignoring case, the misc group that cannot go, groups deleted with their tags kept,
// the placeholder row of an empty group, the counter rows of a tag and what they count, the
// order of groups, tag entities and the commands that rename or remove a tag in the
// operations that carry it; and the tag rows of the money control with the record of a new
// operation made from them.

#include "core/sxDateRoutines.h"
#include "core/sxExceptions.h"
#include "core/sxGUIDRoutines.h"
#include "grid/sxVisualNode.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxEntityRepository.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxMoneyEntity.h"
#include "money/sxMoneyOperationsPerCategoryCmd.h"
#include "money/sxMoneyRowClasses.h"
#include "money/sxTagsControl.h"
#include "sxMoneyControlTestGrid.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace sxTest;

namespace {

using Col = TsxMoneyOperationsColumn;
using TG = TsxTagSemanticGroup;
using VA = TsxValueAggregation;
using NCT = TsxNodeValueCalcType;

class TestOperations : public TsxCustomMoneyOperations
{
public:
  using TsxCustomMoneyOperations::TsxCustomMoneyOperations;
  int GetCategoryAggregationKind(TsxCustomRow*) override { return static_cast<int>(VA::vaAdd); }
};

// The tags grid with its misc group "Прочее", as a new data file starts it.
class TagsControlFixture : public testing::Test
{
protected:
  void SetUp() override
  {
    RegisterRelay(FRelayClass);
    FTags = TsxCustomGrid::Create<TsxTagsControl>(FParent.get());
    FTags->SetPeriodController(FController.get());
    FTags->ClearGrid();
    FMisc = FTags->CreateTagGroup(QStringLiteral("Прочее"), QString(), TG::tgUnknown);
  }
  void TearDown() override
  {
    if (FOperations)
      FOperations->teardown();
    if (FMoney)
      FMoney->teardown();
    FTags->teardown();
    FParent.reset();
    UnregisterRelay(FRelayClass);
  }

  TestOperations* Operations()
  {
    if (!FOperations) {
      FOperations = TsxCustomGrid::Create<TestOperations>(FParent.get());
      FOperations->SetPeriodController(FController.get());
      FOperations->ClearGrid();
    }
    return FOperations;
  }
  TsxTestMoneyControlGrid* Money()
  {
    if (!FMoney) {
      FMoney = TsxCustomGrid::Create<TsxTestMoneyControlGrid>(FParent.get());
      FMoney->SetPeriodController(FController.get());
      FMoney->ClearGrid();
    }
    return FMoney;
  }

  // An operation of March carrying the tag, registered at the tag's expense counter as the
  // binder registers it.
  TsxMoneyOperationRow* TaggedExpense(TsxTagsControlCategoryRow* ATag, double ASum)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.CategoryID = QUuid::createUuid();
    info.AccountID = QUuid::createUuid();
    info.OperationType = TsxMoneyOperationType::mtpExpenses;
    info.OperationDate = 45366; // 15.03.2024
    info.Sum = ASum;
    TsxMoneyOperationRow* row = Operations()->AddOperation(info);
    if (!row)
      return nullptr;
    SetOperationRowTagIDs(row, sxGUIDRoutines::GUIDToAnsiString(ATag->ID()), FTags->EntityRepository().get());
    TsxCustomNode* counter = ATag->Expenses()->GetNode(FTags->Columns()->OpsTotals()->GetIndex());
    FOperations->OperationNode(row, Col::FactSumms)->RegisterAtSummaryNode(counter, VA::vaAdd, true);
    return row;
  }
  QString TagsText(TsxMoneyOperationRow* ARow) const { return FOperations->OperationNode(ARow, Col::Tags)->Text(); }

  TsxTestPeriodRelayClass FRelayClass;
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  std::unique_ptr<TsxPeriodController> FController = std::make_unique<TsxPeriodController>();
  TsxTagsControl* FTags = nullptr;
  TsxTagGroup* FMisc = nullptr;
  TestOperations* FOperations = nullptr;
  TsxTestMoneyControlGrid* FMoney = nullptr;
};

TEST_F(TagsControlFixture, TheGridHasTwoHeaderRowsAndEightColumns)
{
  EXPECT_EQ(FTags->ColCount(), TsxTagsControlGridColumns::ColumnCount);
  TsxTagsControlGridColumns* columns = FTags->Columns();
  ASSERT_TRUE(columns->OpsCount() && columns->OpsTotals() && columns->OpsTotalsPlan() && columns->LastDate() &&
              columns->AllYearsCount() && columns->AllYearsTotals() && columns->AllYearsLastDate());
  EXPECT_EQ(columns->AllYearsTotalsPlan(), nullptr);
  EXPECT_EQ(columns->TotalFact(), columns->OpsTotals());
  EXPECT_EQ(columns->TotalPlan(), columns->OpsTotalsPlan());
  EXPECT_EQ(FTags->GetGridNode(columns->OpsCount()->GetIndex(), 0)->Text(),
            QStringLiteral("Использование метки в 2024"));
  EXPECT_EQ(FTags->GetGridNode(columns->AllYearsCount()->GetIndex(), 0)->Text(), QStringLiteral("По всем годам"));
  EXPECT_EQ(FTags->GetGridNode(columns->OpsTotals()->GetIndex(), 1)->Text(), QStringLiteral("На сумму"));
  EXPECT_FALSE(columns->OpsTotalsPlan()->Visible());
  for (TsxVisualCol* col : {columns->AllYearsCount(), columns->AllYearsTotals(), columns->AllYearsLastDate()})
    EXPECT_FALSE(col->Visible());
  EXPECT_EQ(FTags->ActivePeriodIndex(), -1);
  FTags->SetActivePeriodIndex(3);
  EXPECT_EQ(FTags->ActivePeriodIndex(), -1);
  EXPECT_EQ(FTags->MiscTags(), FMisc);
}

TEST_F(TagsControlFixture, TheYearCaptionFollowsThePeriodAndTheDefaultWidthsAreSet)
{
  TsxTagsControlGridColumns* columns = FTags->Columns();
  FController->SetPeriodWidth(TsxDateRoutines::FirstDateOfAYear(2020), TsxDateRoutines::LastDateOfAYear(2024));
  ASSERT_TRUE(FController->AllYearsMode());
  FTags->PeriodChanged(FController.get());
  EXPECT_EQ(FTags->GetGridNode(columns->OpsCount()->GetIndex(), 0)->Text(), QStringLiteral("По всем годам"));
  columns->AllYearsTotals()->SetVisible(true);
  FTags->PeriodChanged(FController.get());
  EXPECT_FALSE(columns->AllYearsTotals()->Visible());

  FTags->SetDefaultConfig();
  EXPECT_EQ(FTags->Columns()->OpsTotals()->Width(), FTags->ZoomValue(TsxTagsControlGridColumns::ValueColWidth));
  EXPECT_EQ(dynamic_cast<TsxVisualCol*>(FTags->GetCol(0))->Width(),
            FTags->ZoomValue(TsxTagsControlGridColumns::TitleColWidth));
  // Rebuilding the grid forgets the groups, the misc group and the entities.
  EXPECT_EQ(FTags->MiscTags(), nullptr);
  EXPECT_TRUE(FTags->TagGroups().empty());
  EXPECT_TRUE(FTags->EntityRepository()->IsEmpty());
  EXPECT_EQ(FTags->RowCount(), 2);
}

// The names' column gives the figures' columns their room in a page narrower than the table
// (a zoomed page: 769 + 3 x 171 in 1255 pixels), never below its widest name, never wider
// than it was.
TEST(TagsTitleWidth, TheNamesColumnGivesWayUntilTheFiguresFit)
{
  struct TsxCase
  {
    const char* Name;
    int Title, Others, Room, Needed, Expected;
  };
  const TsxCase cases[] = {
    {"the table fits: the column stays", 450, 300, 1255, 130, 450},
    {"the table fits exactly", 450, 300, 750, 130, 450},
    {"zoomed past the page: the figures fit", 769, 513, 1255, 219, 742},
    {"a narrow page: the widest name holds", 769, 513, 600, 219, 219},
    {"a name wider than the column had: it stays as it was", 300, 513, 600, 400, 300},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TsxTagsControlGrid::FittedTitleWidth(c.Title, c.Others, c.Room, c.Needed), c.Expected);
  }
}

// A page narrowed and widened again: the names' column gives way while the room lacks, comes
// back to its width once the room is there, and a configuration saved meanwhile keeps its own
// width, not the one it gave way to.
TEST_F(TagsControlFixture, TheNamesColumnComesBackWhenTheRoomDoes)
{
  FTags->SetDefaultConfig();
  auto* titles = dynamic_cast<TsxVisualCol*>(FTags->GetCol(0));
  ASSERT_NE(titles, nullptr);
  const int own = titles->Width();
  FParent->resize(1400, 600);
  FTags->setGeometry(0, 0, 1400, 600);
  FParent->show();
  QCoreApplication::processEvents();
  FTags->RefreshGridState(); // the grid takes in that it is shown
  ASSERT_EQ(titles->Width(), own);
  const int others = FTags->GetGridWidth() - FTags->GetRenderSize(own);

  FTags->resize(others + own - 100, 600);
  QCoreApplication::processEvents();
  EXPECT_LT(titles->Width(), own) << "the names' column did not give way";
  EXPECT_EQ(FTags->WidthToKeep(titles), own);
  EXPECT_EQ(FTags->WidthToKeep(FTags->Columns()->OpsTotals()), FTags->Columns()->OpsTotals()->Width());

  FTags->resize(1400, 600);
  QCoreApplication::processEvents();
  EXPECT_EQ(titles->Width(), own) << "the names' column did not come back with the room";
  EXPECT_EQ(FTags->WidthToKeep(titles), own);

  // A width the user gives it while narrowed is the one it keeps and comes back to.
  FTags->resize(others + own - 100, 600);
  QCoreApplication::processEvents();
  titles->SetWidth(own / 2);
  FTags->resize(1400, 600);
  QCoreApplication::processEvents();
  EXPECT_EQ(titles->Width(), own / 2);
  EXPECT_EQ(FTags->WidthToKeep(titles), own / 2);
}

// The widest name is measured once per change of the rows, not at every resize: a tag added
// while the column stands narrowed is measured at the next resize, and the column holds it.
TEST_F(TagsControlFixture, TheNarrowedNamesColumnHoldsANameAddedMeanwhile)
{
  FTags->SetDefaultConfig();
  auto* titles = dynamic_cast<TsxVisualCol*>(FTags->GetCol(0));
  ASSERT_NE(titles, nullptr);
  // the rebuilt grid has forgotten the fixture's group: the tags go into a group of its own
  TsxTagGroup* misc = FTags->CreateTagGroup(QStringLiteral("Прочее"), QString(), TG::tgUnknown);
  FTags->AddTag(QStringLiteral("Море"), QString(), misc->ID());
  FParent->resize(1400, 600);
  FTags->setGeometry(0, 0, 1400, 600);
  FParent->show();
  QCoreApplication::processEvents();
  FTags->RefreshGridState();
  FTags->resize(200, 600);
  QCoreApplication::processEvents();
  const int narrowed = titles->Width();
  FTags->resize(210, 600);
  QCoreApplication::processEvents();
  ASSERT_EQ(titles->Width(), narrowed) << "the widest name held the column";

  FTags->AddTag(QStringLiteral("Отпуск на море всей семьёй"), QString(), misc->ID());
  FTags->resize(200, 600);
  QCoreApplication::processEvents();
  EXPECT_GT(titles->Width(), narrowed) << "the column did not make room for the name added";
}

// The money module registers the row classes at start (the test programs start it as the
// program does); unregistered, the loaders no longer find them.
TEST(TagsRowClasses, TheLoadersFindTheRowClassesByName)
{
  EXPECT_EQ(sxMoneyRowClasses::Find(QStringLiteral("tsxtaggroup")), &sxNewRow<TsxTagGroup>);
  EXPECT_EQ(sxMoneyRowClasses::Find(QStringLiteral("TsxTagsControlCategoryRow")), &sxNewRow<TsxTagsControlCategoryRow>);
  EXPECT_EQ(sxMoneyRowClasses::Find(QStringLiteral("TsxMoneyControlCategoryRow")),
            &sxNewRow<TsxMoneyControlCategoryRow>);
  EXPECT_EQ(sxMoneyRowClasses::Find(QStringLiteral("TsxMoneyControlTagRow")), &sxNewRow<TsxMoneyControlTagRow>);
  EXPECT_EQ(sxMoneyRowClasses::Find(QStringLiteral("TsxMoneyControlInvestTagRow")),
            &sxNewRow<TsxMoneyControlInvestTagRow>);
  sxMoneyRowClasses::UnRegister();
  EXPECT_EQ(sxMoneyRowClasses::Find(QStringLiteral("TsxTagGroup")), nullptr);
  sxMoneyRowClasses::Register();
  EXPECT_EQ(sxMoneyRowClasses::Find(QStringLiteral("TsxTagGroup")), &sxNewRow<TsxTagGroup>);
}

TEST_F(TagsControlFixture, AddTagCleansTheNameAndFindsItAgainIgnoringCase)
{
  TsxTagsControlCategoryRow* tag = FTags->AddTag(QStringLiteral("  Отпуск, море "), QStringLiteral("лето"), QUuid());
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->StoredTitle(), QStringLiteral("Отпуск море"));
  EXPECT_EQ(tag->ParentRow(), FMisc);
  EXPECT_EQ(tag->Comment(), QStringLiteral("лето"));
  // The code is the group's code, ":" and the tag's own.
  EXPECT_EQ(tag->Appointment(), FMisc->Appointment() + ':' + TsxTagsControlGrid::TagCode(tag->ID()));
  EXPECT_EQ(FTags->AddTag(QStringLiteral("ОТПУСК МОРЕ"), QString(), QUuid()), tag);
  EXPECT_EQ(FTags->TagByName(QStringLiteral("отпуск море")), tag);
  EXPECT_EQ(FTags->TagByID(tag->ID()), tag);
  // The tag is an entity of the repository, in the role of a tag.
  auto* entity = dynamic_cast<TsxAccountingEntity*>(FTags->EntityRepository()->Get(tag->ID()).get());
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->AccountingRole(), TsxAccountingRole::acroTag);
  EXPECT_EQ(entity->GetTitle(), QStringLiteral("Отпуск море"));

  // A group ID that names a tag, or no group: the misc group. A real group takes the tag.
  TsxTagGroup* trips = FTags->AddTagGroup(QStringLiteral("Поездки"), QString(), TG::tgEvent);
  ASSERT_NE(trips, nullptr);
  EXPECT_EQ(FTags->AddTagGroup(QStringLiteral("ПОЕЗДКИ"), QString(), TG::tgEvent), trips);
  EXPECT_EQ(FTags->AddTag(QStringLiteral("Горы"), QString(), tag->ID())->ParentRow(), FMisc);
  TsxTagsControlCategoryRow* sea = FTags->AddTag(QStringLiteral("Сочи"), QString(), trips->ID());
  ASSERT_NE(sea, nullptr);
  EXPECT_EQ(sea->ParentRow(), trips);
  EXPECT_EQ(sea->TagType(), TG::tgEvent);
  // A group's name is no tag.
  EXPECT_EQ(FTags->TagByName(QStringLiteral("Поездки")), nullptr);
}

// A tag group of the same title is an entity of the same repository; found before the tag,
// it used to make the tag anew on every call.
TEST_F(TagsControlFixture, AddTagFindsTheTagPastAGroupOfTheSameTitle)
{
  // IDs are random: a tag in the upper half of the order leaves room for a group before it,
  // so the groups below are found in a few tries instead of failing now and then.
  QString title;
  TsxTagsControlCategoryRow* tag = nullptr;
  for (int i = 0; i < 64 && !(tag && tag->ID().data1 >= 0x80000000u); ++i) {
    title = QStringLiteral("Отпуск%1").arg(i);
    tag = FTags->AddTag(title, QString(), QUuid());
  }
  ASSERT_TRUE(tag && tag->ID().data1 >= 0x80000000u);
  // Groups of that title until one comes before the tag in the repository's order.
  TsxTagGroup* group = nullptr;
  for (int i = 0; i < 64 && !(group && group->ID() < tag->ID()); ++i)
    group = FTags->CreateTagGroup(title.toLower(), QString(), TG::tgEvent);
  ASSERT_TRUE(group && group->ID() < tag->ID());
  const int rows = FTags->RowCount();
  EXPECT_EQ(FTags->AddTag(title, QString(), QUuid()), tag);
  EXPECT_EQ(FTags->AddTag(title.toUpper(), QString(), group->ID()), tag);
  EXPECT_EQ(FTags->TagByName(title.toLower()), tag);
  EXPECT_EQ(FTags->RowCount(), rows);
}

// A name that cleans to nothing is refused, and no nameless tag is made.
TEST_F(TagsControlFixture, AddTagRefusesANameThatCleansToNothing)
{
  const int rows = FTags->RowCount();
  for (const QString& name : {QStringLiteral(" ,; "), QStringLiteral("'"), QString()}) {
    try {
      FTags->AddTag(name, QString(), QUuid());
      ADD_FAILURE() << "no exception for \"" << name.toStdString() << '"';
    } catch (const EsxInvalidTagPropertyValue& E) {
      EXPECT_EQ(E.Message(), QStringLiteral("Название метки не может быть пустым!"));
    }
  }
  EXPECT_EQ(FTags->RowCount(), rows);
  EXPECT_EQ(FTags->TagByName(QString()), nullptr);
}

TEST_F(TagsControlFixture, TheMiscGroupCannotGoAndAGroupLeavesItsTagsToIt)
{
  FTags->AddTag(QStringLiteral("Отпуск"), QString(), QUuid());
  try {
    FTags->DeleteTagGroup(FMisc->ID(), true);
    FAIL() << "the misc group went";
  } catch (const EsxException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Группу меток \"Прочее\" удалить невозможно"));
  }
  EXPECT_EQ(FTags->MiscTags(), FMisc);
  EXPECT_EQ(FMisc->TagCount(), 1);

  TsxTagGroup* people = FTags->CreateTagGroup(QStringLiteral("Люди"), QStringLiteral("семья"), TG::tgIdentity);
  ASSERT_NE(people, nullptr);
  EXPECT_TRUE(people->NoTagsRow()->Visible());
  std::vector<TsxTagsControlCategoryRow*> tags;
  for (const char* name : {"Мама", "Папа", "Сестра"})
    tags.push_back(FTags->AddTag(QString::fromUtf8(name), QString(), people->ID()));
  EXPECT_FALSE(people->NoTagsRow()->Visible());
  EXPECT_EQ(FTags->TagGroupByID(people->ID()), people);
  const QUuid id = people->ID();
  EXPECT_TRUE(FTags->DeleteTagGroup(id, true));
  EXPECT_EQ(FTags->TagGroupByID(id), nullptr);
  EXPECT_EQ(FTags->RowByID(id), nullptr);
  EXPECT_TRUE(FTags->RemByUserCategories().contains(id));
  for (TsxTagsControlCategoryRow* tag : tags) {
    EXPECT_EQ(tag->ParentRow(), FMisc) << tag->StoredTitle().toStdString();
    EXPECT_EQ(FTags->TagByName(tag->StoredTitle()), tag);
  }
  EXPECT_EQ(FMisc->TagCount(), 4);
  EXPECT_FALSE(FTags->DeleteTagGroup(id, false));
  EXPECT_FALSE(FTags->DeleteTagGroup(tags[0]->ID(), false)); // a tag is no group
}

TEST_F(TagsControlFixture, TheEmptyGroupRowShowsExactlyWhileTheGroupHasNoTag)
{
  TsxTagGroup* goals = FTags->CreateTagGroup(QStringLiteral("Цели"), QString(), TG::tgGoal);
  ASSERT_NE(goals->NoTagsRow(), nullptr);
  EXPECT_EQ(goals->NoTagsRow()->StoredTitle(), QStringLiteral("Метки не заданы"));
  EXPECT_TRUE(goals->NoTagsRow()->Visible());
  TsxTagsControlCategoryRow* car = FTags->AddTag(QStringLiteral("Машина"), QString(), goals->ID());
  EXPECT_FALSE(goals->NoTagsRow()->Visible());
  TsxTagsControlCategoryRow* house = FTags->AddTag(QStringLiteral("Дом"), QString(), goals->ID());
  EXPECT_TRUE(FTags->DeleteTag(car->ID()));
  EXPECT_FALSE(goals->NoTagsRow()->Visible());
  const QUuid houseID = house->ID();
  EXPECT_TRUE(FTags->DeleteTag(houseID));
  EXPECT_TRUE(goals->NoTagsRow()->Visible());
  EXPECT_FALSE(FTags->DeleteTag(houseID));
}

TEST_F(TagsControlFixture, DeletingATagTellsEveryHolderOfItsEntity)
{
  TsxTagsControlCategoryRow* tag = FTags->AddTag(QStringLiteral("Кафе"), QString(), QUuid());
  const QUuid id = tag->ID();
  auto view = TsxEntityInstance::Create(FTags->EntityRepository()->Get(id));
  int removed = 0;
  view->OnEntityRemoved = [&removed](const void*) { ++removed; };
  EXPECT_TRUE(FTags->DeleteTag(id));
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(FTags->EntityRepository()->Get(id), nullptr);
  EXPECT_TRUE(FTags->RemByUserCategories().contains(id));
  view->ClearEvents();
}

TEST_F(TagsControlFixture, ATagCountsTheOperationsRegisteredAtItsCounters)
{
  TsxTagsControlCategoryRow* tag = FTags->AddTag(QStringLiteral("Кафе"), QString(), QUuid());
  ASSERT_TRUE(tag->NoOps() && tag->Incomes() && tag->Expenses() && tag->Transfers() && tag->Investments() &&
              tag->Loans());
  EXPECT_EQ(tag->ChildRowsCount(), 6);
  EXPECT_TRUE(tag->NoOps()->Visible());
  EXPECT_FALSE(tag->Expenses()->Visible());
  EXPECT_EQ(tag->NoOps()->StoredTitle(), QStringLiteral("Нет операций с меткой"));
  for (TsxTagCounterRow* counter :
       {tag->Incomes(), tag->Expenses(), tag->Transfers(), tag->Investments(), tag->Loans()})
    EXPECT_EQ(counter->Counter(), 0);
  // Wired counters read 0 without operations: the tag has none.
  EXPECT_FALSE(tag->HasOps());

  ASSERT_NE(TaggedExpense(tag, 100), nullptr);
  ASSERT_NE(TaggedExpense(tag, 50), nullptr);
  EXPECT_EQ(tag->Expenses()->Counter(), 2);
  EXPECT_TRUE(tag->HasOps());
  const std::unique_ptr<IsxTagsControlCategoryValues> values = tag->Values();
  EXPECT_EQ(values->OpsTotals()->Value(), 150);
  EXPECT_EQ(values->OpsCount()->Value(), 2);
  EXPECT_EQ(values->LastDate()->Value(), 45366);
  // A later operation moves the date and the sums on.
  TsxMoneyOperationRow* later = TaggedExpense(tag, 5);
  ASSERT_NE(later, nullptr);
  TsxMoneyOperationInfo info;
  FOperations->GetOperations(FOperations->RowIndexOf(later), info);
  info.OperationDate = 45370;
  FOperations->SetOperations(FOperations->RowIndexOf(later), info);
  EXPECT_EQ(values->OpsTotals()->Value(), 155);
  EXPECT_EQ(values->OpsCount()->Value(), 3);
  EXPECT_EQ(values->LastDate()->Value(), 45370);

  // A counter row without wiring and without operations reads -1.
  auto* bare = dynamic_cast<TsxTagCounterRow*>(
    FTags->GetRow(FTags->AddNewCustomRow(&sxNewRow<TsxTagCounterRow>, nullptr, nullptr)));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->Counter(), -1);
}

// What the page shows of a used tag reads in Russian and counts whole operations: the rows
// under the tag are titled by the kind of operation and the counts carry no fraction.
TEST_F(TagsControlFixture, ATagsRowsReadInRussianAndItsCountsAreWholeNumbers)
{
  TsxTagsControlCategoryRow* tag = FTags->AddTag(QStringLiteral("Отпуск"), QString(), QUuid());
  ASSERT_NE(TaggedExpense(tag, 1200), nullptr);
  ASSERT_NE(TaggedExpense(tag, 300), nullptr);
  ASSERT_NE(TaggedExpense(tag, 45.5), nullptr);
  struct Case
  {
    TsxTagCounterRow* Counter;
    QString Title;
  };
  const Case cases[] = {
    {tag->NoOps(), QStringLiteral("Нет операций с меткой")},
    {tag->Incomes(), QStringLiteral("Доходы")},
    {tag->Expenses(), QStringLiteral("Расходы")},
    {tag->Transfers(), QStringLiteral("Переводы")},
    {tag->Investments(), QStringLiteral("Инвестиции")},
    {tag->Loans(), QStringLiteral("Кредиты")},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.Counter, nullptr);
    EXPECT_EQ(c.Counter->Title(), c.Title);
  }
  TsxTagsControlGridColumns* columns = FTags->Columns();
  const int count = columns->OpsCount()->GetIndex();
  EXPECT_EQ(tag->GetNode(count)->Text(), QStringLiteral("3"));
  EXPECT_EQ(tag->Expenses()->GetNode(count)->Text(), QStringLiteral("3"));
  EXPECT_EQ(tag->GetNode(columns->AllYearsCount()->GetIndex())->Text(), QStringLiteral("3"));
  // The sums keep their kopecks.
  EXPECT_EQ(tag->GetNode(columns->OpsTotals()->GetIndex())->Value(), 1545.5);
}

// The tag's counts are its number of operations after every operation, whichever of its
// figures were read in between (a count reads which nodes a total sums, not the total, and
// must still see the next operation); the "Нет операций с меткой" row counts nothing.
TEST_F(TagsControlFixture, ATagsCountsAreItsNumberOfOperationsWhateverWasReadBetween)
{
  struct TsxCase
  {
    const char* Name;
    bool ReadTagCounts;
    bool ReadCounterCounts;
    bool ReadSums;
  };
  const TsxCase cases[] = {{"nothing read", false, false, false},
                           {"the tag's counts read", true, false, false},
                           {"the counter's counts read", false, true, false},
                           {"the counts read, never the sums", true, true, false},
                           {"everything read", true, true, true}};
  TsxTagsControlGridColumns* columns = FTags->Columns();
  const auto value = [](TsxCustomRow* ARow, TsxVisualCol* ACol) { return ARow->GetNode(ACol->GetIndex())->Value(); };
  int made = 0;
  for (const TsxCase& test : cases) {
    SCOPED_TRACE(test.Name);
    TsxTagsControlCategoryRow* tag = FTags->AddTag(QStringLiteral("Метка %1").arg(++made), QString(), QUuid());
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(value(tag, columns->AllYearsCount()), 0);
    for (int count = 1; count <= 3; ++count) {
      ASSERT_NE(TaggedExpense(tag, 10), nullptr);
      if (test.ReadTagCounts) {
        value(tag, columns->OpsCount());
        value(tag, columns->AllYearsCount());
      }
      if (test.ReadCounterCounts) {
        value(tag->Expenses(), columns->OpsCount());
        value(tag->Expenses(), columns->AllYearsCount());
      }
      if (test.ReadSums) {
        value(tag, columns->OpsTotals());
        value(tag, columns->AllYearsTotals());
      }
    }
    EXPECT_EQ(value(tag, columns->OpsCount()), 3);
    EXPECT_EQ(value(tag, columns->AllYearsCount()), 3);
    EXPECT_EQ(value(tag->Expenses(), columns->AllYearsCount()), 3);
    EXPECT_EQ(value(tag, columns->OpsTotals()), 30);
    EXPECT_EQ(value(tag, columns->AllYearsTotals()), 30);
    EXPECT_EQ(value(tag->NoOps(), columns->AllYearsCount()), 0);
  }
}

TEST_F(TagsControlFixture, RenamingOrRemovingATagReachesEveryOperationThatCarriesIt)
{
  TsxTagsControlCategoryRow* tag = FTags->AddTag(QStringLiteral("Кафе"), QString(), QUuid());
  TsxMoneyOperationRow* first = TaggedExpense(tag, 100);
  TsxMoneyOperationRow* second = TaggedExpense(tag, 50);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(TagsText(first), QStringLiteral("Кафе"));

  TsxMOCmd_RenameTag rename(tag->ID(), QStringLiteral("Ресторан"));
  TsxTagLinkedOpsProcessor all(tag, &rename);
  EXPECT_EQ(all.Execute(), 2);
  EXPECT_EQ(TagsText(first), QStringLiteral("Ресторан"));
  EXPECT_EQ(TagsText(second), QStringLiteral("Ресторан"));

  TsxMOCmd_RemoveTagFromTagList remove(tag->ID());
  TsxTagLinkedOpsCurrentPeriodProcessor year(tag, FTags, &remove);
  EXPECT_EQ(year.Execute(), 2);
  EXPECT_EQ(TagsText(first), QString());
}

TEST_F(TagsControlFixture, GroupsSortByIndexThenTheMiscKindLastThenByTitle)
{
  TsxTagGroup* people = FTags->CreateTagGroup(QStringLiteral("Люди"), QString(), TG::tgIdentity);
  TsxTagGroup* events = FTags->CreateTagGroup(QStringLiteral("События"), QString(), TG::tgEvent);
  const TsxCustomSorter* sorter = FTags->CategorySorter();
  ASSERT_NE(sorter, nullptr);
  EXPECT_EQ(sorter->Compare(FMisc, FMisc), 0);
  EXPECT_GT(sorter->Compare(FMisc, people), 0);
  EXPECT_LT(sorter->Compare(people, FMisc), 0);
  EXPECT_LT(sorter->Compare(people, events), 0);
  FMisc->SetInternalIndex(-1);
  EXPECT_LT(sorter->Compare(FMisc, people), 0);
  // The laid-out top rows are the groups in that order.
  std::vector<TsxCustomRow*> top;
  FTags->CollectScrollableRows(top);
  EXPECT_EQ(top, (std::vector<TsxCustomRow*>{FMisc, people, events}));
}

// --- the tag rows of the money control -----------------------------------------------------

TEST_F(TagsControlFixture, AMoneyControlTagRowFollowsItsTagAndMakesTheNewOperationRecord)
{
  TsxTagsControlCategoryRow* tag = FTags->AddTag(QStringLiteral("Кафе"), QString(), QUuid());
  TsxTestMoneyControlGrid* money = Money();
  auto* expenses = money->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
  TsxMoneyControlCategoryRow* food = money->AddCategory("Food", QStringLiteral("Еда"), expenses->Kind(0));
  TsxMoneyControlCategoryRow* milk = money->AddCategory("Milk", QStringLiteral("Молоко"), food);
  const TsxAppointment appointment{TsxTagsControlGrid::TagCode(tag->ID()), tag->StoredTitle()};
  auto* row = dynamic_cast<TsxMoneyControlTagRow*>(
    money->GetRow(money->AddNewCustomRow(&sxNewRow<TsxMoneyControlTagRow>, &appointment, food)));
  ASSERT_TRUE(food && milk && row);
  row->SetID(tag->ID());
  EXPECT_TRUE(row->UserbyAdded());
  EXPECT_EQ(row->Color(), TsxMoneyControlTagRow::DefaultColor);

  // Without an entity: the parent category, no tag.
  TsxMoneyOperationInfo bare;
  row->GetNewOperationInfo(bare);
  EXPECT_EQ(bare.CategoryID, food->ID());
  EXPECT_TRUE(bare.TagList.isEmpty());

  row->LinkedCategory(tag);
  ASSERT_NE(row->GetEntity(), nullptr);
  EXPECT_EQ(row->GetEntity()->GetID(), tag->ID());
  const QByteArray tagText = sxGUIDRoutines::GUIDToAnsiString(tag->ID());
  struct Case
  {
    const char* name;
    QUuid ownLastUsed;
    QUuid parentLastUsed;
    QUuid expected;
  };
  const QUuid stray = QUuid::createUuid();
  const std::vector<Case> cases{
    {"no last-used values: the parent", {}, {}, food->ID()},
    {"the row's own last-used category", milk->ID(), {}, milk->ID()},
    {"the parent's last-used category", {}, milk->ID(), milk->ID()},
    {"a last-used tag row is passed over", row->ID(), {}, food->ID()},
    {"a last-used GUID that names no row", stray, {}, food->ID()},
  };
  for (const Case& c : cases) {
    TsxOperationEditLastUsedData own;
    own.SubCategoryID = c.ownLastUsed;
    own.AccountID = QUuid::createUuid(); // makes the record differ, so it is stored
    row->SetLastUsed(own);
    TsxOperationEditLastUsedData parent;
    parent.SubCategoryID = c.parentLastUsed;
    parent.AccountID = QUuid::createUuid();
    food->SetLastUsed(parent);
    TsxMoneyOperationInfo info;
    info.TagList = QByteArrayLiteral("{00000000-0000-0000-0000-000000000001}");
    row->GetNewOperationInfo(info);
    EXPECT_EQ(info.CategoryID, c.expected) << c.name;
    EXPECT_EQ(info.TagList, QByteArrayLiteral("{00000000-0000-0000-0000-000000000001};") + tagText) << c.name;
  }
  TsxMoneyOperationInfo empty;
  row->LastUsed();
  row->GetNewOperationInfo(empty);
  EXPECT_TRUE(empty.TagList.endsWith(";" + tagText));

  // The tag is renamed in the tags grid: the row follows. The tag goes: so does the row.
  tag->SetTitle(QStringLiteral("Ресторан"));
  EXPECT_EQ(row->StoredTitle(), QStringLiteral("Ресторан"));
  tag->UserConfig()->SetTitle(QStringLiteral("Бистро"));
  EXPECT_EQ(tag->StoredTitle(), QStringLiteral("Бистро"));
  EXPECT_EQ(FTags->EntityRepository()->Get(tag->ID())->GetTitle(), QStringLiteral("Бистро"));
  EXPECT_EQ(row->StoredTitle(), QStringLiteral("Бистро"));
  EXPECT_TRUE(FTags->DeleteTag(tag->ID()));
  EXPECT_TRUE(row->OfficiallyRemoved());
  EXPECT_EQ(row->GetEntity(), nullptr);
}

TEST_F(TagsControlFixture, AMoneyControlTagRowIsHiddenUnderAGroupThatListsCategories)
{
  TsxTestMoneyControlGrid* money = Money();
  auto* expenses = money->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
  const TsxAppointment appointment{"Tag", QStringLiteral("Кафе")};
  auto* row = dynamic_cast<TsxMoneyControlTagRow*>(
    money->GetRow(money->AddNewCustomRow(&sxNewRow<TsxMoneyControlInvestTagRow>, &appointment, expenses->Kind(0))));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Color(), TsxMoneyControlInvestTagRow::DefaultColor);
  // Header nodes: black text on an investment tag row, white on another.
  TsxVisualNodeDrawStyle style;
  row->GetNodeDrawStyle(TsxNodeType{TsxNodeTypes::ndtHeader}, TsxNodeInteractiveState(), style);
  EXPECT_EQ(style.FontColor, TColor(0));
  const TsxAppointment plainAppointment{"Tag2", QStringLiteral("Бар")};
  auto* plain = dynamic_cast<TsxMoneyControlTagRow*>(
    money->GetRow(money->AddNewCustomRow(&sxNewRow<TsxMoneyControlTagRow>, &plainAppointment, expenses->Kind(0))));
  ASSERT_NE(plain, nullptr);
  plain->GetNodeDrawStyle(TsxNodeType{TsxNodeTypes::ndtHeader}, TsxNodeInteractiveState(), style);
  EXPECT_EQ(style.FontColor, TColor(0xFFFFFF));
  EXPECT_TRUE(row->IsHidden());
  expenses->Kind(0)->SetListedCategories(TsxListedCategories::lcatTag);
  EXPECT_FALSE(row->IsHidden());
  // The factory gives a tag row of the money control the role of a tag.
  TsxMoneyEntityFactory factory(money);
  row->SetID(QUuid::createUuid());
  auto repository = TsxEntityRepository::Create(&factory);
  auto* entity = dynamic_cast<TsxAccountingEntity*>(repository->Add(row->ID()).get());
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->AccountingRole(), TsxAccountingRole::acroTag);
}

} // namespace

// A group as the loader makes it sums its tags' figures by structure, and its placeholder row
// "Метки не заданы" is one of its children: the group's all-years count is the sum of its
// tags' counts, with the placeholder shown or not, and the placeholder counts nothing; its date
// cells show its tags' latest date, never their dates added together. A group made on the page (" Создать группу ") sums the same
// from the moment it is made.
TEST_F(TagsControlFixture, ALoadedGroupsAllYearsCountIsTheSumOfItsTags)
{
  struct TsxCase
  {
    const char* Name;
    std::vector<int> OperationsPerTag;
  };
  const TsxCase cases[] = {{"no tag", {}},
                           {"one tag without operations", {0}},
                           {"one tag with two operations", {2}},
                           {"three tags", {1, 0, 3}}};
  TsxTagsControlGridColumns* columns = FTags->Columns();
  const auto value = [](TsxCustomRow* ARow, TsxVisualCol* ACol) { return ARow->GetNode(ACol->GetIndex())->Value(); };
  int made = 0;
  for (const bool onThePage : {false, true})
    for (const TsxCase& test : cases) {
      SCOPED_TRACE(std::string(test.Name) + (onThePage ? ", a group made on the page" : ", a loaded group"));
      TsxTagGroup* group = nullptr;
      if (onThePage) {
        group = FTags->CreateTagGroup(QStringLiteral("Группа %1").arg(++made), QString(), TG::tgEvent);
      } else {
        const QUuid id = QUuid::createUuid();
        const TsxAppointment appointment{TsxTagsControlGrid::TagCode(id), QStringLiteral("Группа %1").arg(++made)};
        group = dynamic_cast<TsxTagGroup*>(
          FTags->GetRow(FTags->AddNewCustomRow(&sxNewRow<TsxTagGroup>, &appointment, nullptr)));
        ASSERT_NE(group, nullptr);
        group->SetID(id);
        group->Loaded();
      }
      ASSERT_NE(group, nullptr);
      const QUuid id = group->ID();
      ASSERT_EQ(FTags->TagGroupByID(id), group);
      int total = 0;
      for (const int operations : test.OperationsPerTag) {
        TsxTagsControlCategoryRow* tag = FTags->AddTag(QStringLiteral("Метка %1").arg(++made), QString(), id);
        ASSERT_EQ(tag->ParentRow(), group);
        for (int i = 0; i < operations; ++i)
          ASSERT_NE(TaggedExpense(tag, 10), nullptr);
        EXPECT_EQ(value(tag, columns->AllYearsCount()), operations);
        total += operations;
      }
      EXPECT_EQ(group->NoTagsRow()->Visible(), test.OperationsPerTag.empty());
      EXPECT_EQ(value(group->NoTagsRow(), columns->AllYearsCount()), 0);
      EXPECT_EQ(value(group, columns->AllYearsCount()), total);
      EXPECT_EQ(value(group, columns->OpsCount()), total);
      EXPECT_EQ(value(group, columns->AllYearsTotals()), 10 * total);
      EXPECT_EQ(value(group, columns->OpsTotals()), 10 * total);
      // A date is no sum: the group shows its tags' latest date (every operation here is of
      // one day), and none without operations.
      const double latest = total > 0 ? 45366 : 0;
      EXPECT_EQ(value(group, columns->LastDate()), latest);
      EXPECT_EQ(value(group, columns->AllYearsLastDate()), latest);
    }
}
