// The category grid layers: the temporal grid's year with and without a period controller
// (bound once, left when the grid goes), category kinds and info records, look-up by external
// ID through the grid's index, configuration mode and its check boxes, the default structure
// after every clearing, which double-click goes where, removal and renewal events, the
// category sorter, and the row values of a group.

#include "core/sxCustomEventSubscriber.h"
#include "core/sxDateRoutines.h"
#include "core/sxGUIDRoutines.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPeriodControllerEventsPublisher.h"
#include "grid/sxTreeNode.h"
#include "grid/sxVisualGridColumns.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxMoneyGroup.h"
#include "money/sxTemporalGrid.h"
#include "sxTestPeriodRelay.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using sxTest::TsxTestPeriodRelay;
using sxTest::TsxTestPeriodRelayClass;

using VB = TsxVisualNodeButton;
using VBS = TsxVisualNodeButtonState;
using Row = TsxConfigurableMoneyCategoryRow;

// --- a temporal grid with a default structure and a money column set -----------------------

class TestColumns : public TsxMoneyGridColumns
{
public:
  // The binding ties the column added with the "YearTotals" appointment to FYearTotals and reports
  // it through SetTotalFact, so after SetDefaultStruct the columns' TotalFact() is the grid's
  // third column, as the clearing test expects.
  explicit TestColumns(TsxCustomGrid* AGrid) : TsxMoneyGridColumns(AGrid)
  {
    BindColumnProperty("YearTotals", &FYearTotals, [this](TsxVisualCol* ACol) { SetTotalFact(ACol); });
  }
  // These overrides do nothing, so titles, appointments and visibility stay exactly as
  // SetDefaultStruct builds them.
  void UpdateColAppointments() override {}
  void UpdateColTitles() override {}
  void SetDefaultConfig() override {}
  void HideInternalColumns() override {}
  void ShowInternalDataInDebug() override {}

private:
  // Filled by the binding when a "YearTotals" column is added; null until then.
  TsxVisualCol* FYearTotals = nullptr;
};

// Makes the protected click handlers callable from the tests, and counts period changes, width
// deltas and default-structure builds so the tests can assert on them.
class TestGrid : public TsxTemporalGrid
{
public:
  using TsxTemporalGrid::DoNodeDblClick;
  using TsxTemporalGrid::NodeButtonClick;
  using TsxTemporalGrid::TsxTemporalGrid;

  // The base init runs before the column set exists, so GetColumns returns null until this
  // override finishes.
  void init() override
  {
    TsxTemporalGrid::init();
    FColumns = std::make_unique<TestColumns>(this);
  }
  IsxVisualGridColumns* GetColumns() override { return FColumns.get(); }

  // Every row reports aggregation kind 0.
  int GetCategoryAggregationKind(TsxCustomRow*) override { return 0; }
  // FActivePeriod starts at 1, yet without a controller ActivePeriodValue() still reads -1, so the
  // value is not simply this index.
  int ActivePeriodIndex() const override { return FActivePeriod; }
  void SetActivePeriodIndex(int AValue) override { FActivePeriod = AValue; }
  // The base handler runs first and the count follows, so a test sees PeriodChanges only after the
  // grid has taken the new period.
  void PeriodChanged(QObject* Sender) override
  {
    TsxTemporalGrid::PeriodChanged(Sender);
    ++PeriodChanges;
  }
  // Only records the delta and skips the base handler; the controller test expects exactly one
  // delta of 0.
  void PeriodWidthChanged(QObject*, int ADelta) override { WidthDeltas.push_back(ADelta); }
  // The fixed structure: a header row, the title column (a header column), a value column
  // and the year total.
  void SetDefaultStruct() override
  {
    // The base structure comes first and the columns are reset before any column is added. This
    // keeps the indices the tests rely on: title 0, value 1, year total 2.
    TsxTemporalGrid::SetDefaultStruct();
    ++DefaultStructs;
    FColumns->Reset();
    const TsxAppointment title{"Title", QStringLiteral("Категория")};
    const TsxAppointment value{"Value", QString()};
    const TsxAppointment total{"YearTotals", QString()};
    AddNewCol(&title);
    // Column 0 is the title column added just above, so it is the one marked as header.
    GetCol(0)->SetAsHeader();
    AddNewCol(&value);
    AddNewCol(&total);
  }

  // Creates a row of class T through sxNewRow<T> and gives it a fresh random ID unless AWithID is
  // false. It returns null when the created row is not a T.
  template <typename T = Row>
  T* Add(const QByteArray& ACode, const QString& ATitle, TsxCustomRow* AParent = nullptr, bool AWithID = true)
  {
    const TsxAppointment appointment{ACode, ATitle};
    // The dynamic_cast guards against the factory producing another class; a null result also
    // skips SetID.
    auto* row = dynamic_cast<T*>(GetRow(AddNewCustomRow(&sxNewRow<T>, &appointment, AParent)));
    if (row && AWithID)
      row->SetID(QUuid::createUuid());
    return row;
  }

  // Public so the tests can read them; NewGrid's ClearGrid leaves DefaultStructs at 1 before any
  // test body runs.
  int PeriodChanges = 0;
  int DefaultStructs = 0;
  std::vector<int> WidthDeltas;

private:
  // Owned by the grid and created in init; null before init.
  std::unique_ptr<TestColumns> FColumns;
  int FActivePeriod = 1;
};

class CategoryGridFixture : public testing::Test
{
protected:
  // The relay class is registered before any grid exists and unregistered only at the very end of
  // TearDown, so the controller tests can query TsxTestPeriodRelay::Instance() for the grid's
  // subscriptions.
  void SetUp() override
  {
    RegisterRelay(FRelayClass);
    FGrid = NewGrid();
  }
  // FGrid is null when a test deleted the grid itself. The clearing test calls teardown on its own
  // and leaves FGrid set, so teardown runs twice there. The parent widget is reset only after the
  // grid's teardown.
  void TearDown() override
  {
    if (FGrid)
      FGrid->teardown();
    FParent.reset();
    UnregisterRelay(FRelayClass);
  }

  // ClearGrid on a fresh grid builds the default structure, so every test starts with three
  // columns and DefaultStructs equal to 1.
  TestGrid* NewGrid()
  {
    TestGrid* grid = TsxCustomGrid::Create<TestGrid>(FParent.get());
    grid->ClearGrid(); // builds the default structure
    return grid;
  }

  // The relay class registered with the period machinery for the whole fixture.
  TsxTestPeriodRelayClass FRelayClass;
  // Created with the fixture, so the parent widget exists before SetUp makes the grid under it.
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  // Not owning; set to null when a test deletes the grid itself.
  TestGrid* FGrid = nullptr;
};

// --- year and period controller ------------------------------------------------------------

TEST_F(CategoryGridFixture, WithoutControllerTheGridKeepsItsOwnYear)
{
  // Without a controller the grid starts on year 999, with no all-years mode and no active period
  // value.
  EXPECT_EQ(FGrid->Year(), 999);
  EXPECT_FALSE(FGrid->AllYearsMode());
  EXPECT_EQ(FGrid->ActivePeriodValue(), -1);
  // Setting 2020 twice produces one period change: writing the current year again is ignored.
  FGrid->SetYear(2020);
  FGrid->SetYear(2020);
  EXPECT_EQ(FGrid->Year(), 2020);
  EXPECT_EQ(FGrid->PeriodChanges, 1);
  // Any year of 0 or less is the all-years mode, and writing it again changes nothing.
  FGrid->SetYear(0);
  // A year of 0 reads back as -1, the all-years marker.
  EXPECT_EQ(FGrid->Year(), -1);
  EXPECT_TRUE(FGrid->AllYearsMode());
  // -5 is also all-years, so from 0 it is no change and the count stays 2.
  FGrid->SetYear(-5);
  EXPECT_EQ(FGrid->PeriodChanges, 2);
}

TEST_F(CategoryGridFixture, TheControllerIsBoundOnceAndLeftWhenTheGridGoes)
{
  // Binding the same controller twice must leave one subscription; the year 2024 is taken from the
  // controller's current value.
  TsxPeriodController controller;
  FGrid->SetPeriodController(&controller);
  FGrid->SetPeriodController(&controller);
  EXPECT_EQ(FGrid->Year(), 2024);
  EXPECT_FALSE(FGrid->AllYearsMode());
  // One subscription per event: a change reaches the grid once.
  controller.SetCurrentPeriodValue(2020);
  EXPECT_EQ(FGrid->PeriodChanges, 1);
  EXPECT_EQ(FGrid->Year(), 2020);
  // With a controller, active period value 3 maps directly onto index 3.
  FGrid->SetActivePeriodValue(3);
  EXPECT_EQ(FGrid->ActivePeriodIndex(), 3);
  EXPECT_EQ(FGrid->ActivePeriodValue(), 3);

  // The width event comes first, then the period.
  TDateTime first = 0, last = 0;
  // The span 2015 to 2026 covers many years. The grid gets width delta 0 first, then one period
  // change that puts it into all-years mode (year -1).
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2015, 1, 1, first));
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2026, 12, 31, last));
  controller.SetPeriodWidth(first, last);
  EXPECT_EQ(FGrid->WidthDeltas, std::vector<int>{0});
  EXPECT_EQ(FGrid->PeriodChanges, 2);
  EXPECT_EQ(FGrid->Year(), -1);
  EXPECT_TRUE(FGrid->AllYearsMode());

  // Another controller replaces the first, which then reaches the grid no more.
  TsxPeriodController other;
  // Switching to another controller sets the year from it (2024) without calling the PeriodChanged
  // override, and the old controller's change to 2019 no longer reaches the grid: PeriodChanges
  // stays 2.
  FGrid->SetPeriodController(&other);
  controller.SetCurrentPeriodValue(2019);
  EXPECT_EQ(FGrid->PeriodChanges, 2);
  EXPECT_EQ(FGrid->Year(), 2024);
  // The first controller is bound again, so the deletion below ends a live binding.
  FGrid->SetPeriodController(&controller);

  // The grid goes (destroyed without an explicit teardown); the controller outlives it.
  QObject* gone = FGrid;
  delete FGrid;
  FGrid = nullptr;
  EXPECT_FALSE(TsxTestPeriodRelay::Instance()->HasSubscription(gone, &controller, QStringLiteral("PeriodChanged")));
  // A change after the grid went must reach no handler of the deleted object.
  controller.SetCurrentPeriodValue(2021);
}

TEST_F(CategoryGridFixture, AControllerThatGoesFirstLeavesTheGridOnItsOwnYear)
{
  {
    // The controller is destroyed at the end of this block while the grid lives on.
    TsxPeriodController controller;
    FGrid->SetPeriodController(&controller);
  }
  // The grid drops the pointer to the destroyed controller and keeps the last year it took from
  // it.
  EXPECT_EQ(FGrid->PeriodController(), nullptr);
  EXPECT_EQ(FGrid->Year(), 2024);
}

// --- categories ----------------------------------------------------------------------------

TEST_F(CategoryGridFixture, TheKindOfACategoryIsTheClassOfItsTopLevelRow)
{
  // Group, child and grandchild share the group's kind. A category under a plain TsxVisualRow has
  // no kind.
  auto* group = FGrid->Add<TsxMoneyGroup>("Expenses", QStringLiteral("Расходы"));
  Row* food = FGrid->Add("Food", QStringLiteral("Еда"), group);
  Row* dairy = FGrid->Add("Dairy", QStringLiteral("Молочное"), food);
  Row* plainTop = FGrid->Add("Other", QStringLiteral("Прочее"));
  // TsxVisualRow is a top-level row of a class that is no category, so the kind of its child is
  // empty.
  auto* foreign = FGrid->Add<TsxVisualRow>("Foreign", QStringLiteral("Чужая"));
  Row* underForeign = FGrid->Add("Child", QStringLiteral("Вложенная"), foreign);
  struct Case
  {
    const char* name;
    TsxCustomRow* row;
    TsxCategoryKind kind;
  };
  // The kind is the class name of the topmost ancestor, for example dairy → food → group gives
  // "TsxMoneyGroup". A top-level row that is no category, or no row at all, gives
  // TsxCategoryKind().
  const Case cases[] = {
    {"group itself", group, "TsxMoneyGroup"},
    {"child of the group", food, "TsxMoneyGroup"},
    {"grandchild", dairy, "TsxMoneyGroup"},
    {"top-level category", plainTop, "TsxConfigurableMoneyCategoryRow"},
    {"under a row that is no category", underForeign, TsxCategoryKind()},
    {"no row", nullptr, TsxCategoryKind()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FGrid->GetCategoryKind(c.row), c.kind) << c.name;
    if (c.row) {
      // Look-up by ID must agree with look-up by row for each case.
      EXPECT_EQ(FGrid->GetCategoryKind(c.row->ID()), c.kind) << c.name;
    }
  }
  // An ID of no row gives the empty kind, like a null row.
  EXPECT_EQ(FGrid->GetCategoryKind(QUuid::createUuid()), TsxCategoryKind());

  TsxMoneyCategoryInfo info;
  // NameTop is the title of the topmost row ("Расходы"), and the kind is the group's.
  FGrid->GetCategoryInfo(dairy->ID(), info);
  EXPECT_TRUE(info.Result);
  EXPECT_EQ(info.CategoryID, dairy->ID());
  EXPECT_EQ(info.Title, QStringLiteral("Молочное"));
  EXPECT_EQ(info.NameTop, QStringLiteral("Расходы"));
  EXPECT_EQ(info.NamePath, dairy->NamePathTillTopMost());
  EXPECT_EQ(info.Appointment, dairy->Appointment());
  EXPECT_EQ(info.CategoryKind, TsxCategoryKind("TsxMoneyGroup"));
  // The same info object is reused here. A miss resets it: Result false and an empty Title, not
  // dairy's leftover values.
  FGrid->GetCategoryInfo(QUuid::createUuid(), info);
  EXPECT_FALSE(info.Result);
  EXPECT_TRUE(info.Title.isEmpty());
  // An argument of -1 also gives no result.
  FGrid->GetCategoryInfo(-1, info);
  EXPECT_FALSE(info.Result);

  QUuid parentID;
  // The parent of dairy is food. A top-level row yields a null ID in the output parameter.
  FGrid->GetRowParentID(dairy->ID(), parentID);
  EXPECT_EQ(parentID, food->ID());
  FGrid->GetRowParentID(group->ID(), parentID);
  EXPECT_TRUE(parentID.isNull());
  EXPECT_TRUE(FGrid->CategoryExists(food->ID()));
  // Appointment look-up is scoped to the given parent: Food is found under the group but not under
  // plainTop.
  EXPECT_TRUE(FGrid->CategoryExists(food->Appointment(), group));
  EXPECT_FALSE(FGrid->CategoryExists(food->Appointment(), plainTop));
}

TEST_F(CategoryGridFixture, ExternalIDsAreFoundThroughTheIndexAndFollowEveryChange)
{
  auto* banks = FGrid->Add<TsxMoneyGroup>("Banks", QStringLiteral("Банки"));
  auto* cards = FGrid->Add<TsxMoneyGroup>("Cards", QStringLiteral("Карты"));
  const QUuid id = QUuid::createUuid();
  // The ID is stored as upper-case text with braces. It is later stored in lower case under card
  // and still matches, so parsing ignores case.
  const QString idText = id.toString(QUuid::WithBraces).toUpper();
  Row* account = FGrid->Add("Account", QStringLiteral("Счёт"), banks);
  Row* card = FGrid->Add("Card", QStringLiteral("Карта"), cards);
  Row* empty = FGrid->Add("Empty", QStringLiteral("Пустой"), banks);
  Row* word = FGrid->Add("Word", QStringLiteral("Слово"), banks);
  Row* zero = FGrid->Add("Zero", QStringLiteral("Нули"), banks);
  account->UserConfig()->SetExternalIDInfo(idText);
  // Empty text, a word that is no GUID and the zero GUID give rows that no look-up returns.
  empty->UserConfig()->SetExternalIDInfo(QString());
  word->UserConfig()->SetExternalIDInfo(QStringLiteral("Tags"));
  zero->UserConfig()->SetExternalIDInfo(sxGUIDRoutines::EmptyGUIDText());

  // Without a parent the look-up searches the whole grid. With a parent it looks only among that
  // parent's rows.
  EXPECT_EQ(FGrid->RowByExternalID(id), account);
  EXPECT_EQ(FGrid->RowByExternalID(id, banks), account);
  EXPECT_EQ(FGrid->RowByExternalID(id, cards), nullptr);
  EXPECT_EQ(FGrid->RowByExternalID(QUuid()), nullptr); // the zero GUID names no row

  // The same ID under another parent: the last row wins unless the parent is given.
  card->UserConfig()->SetExternalIDInfo(idText.toLower());
  EXPECT_EQ(FGrid->RowByExternalID(id), card);
  EXPECT_EQ(FGrid->RowByExternalID(id, banks), account);
  EXPECT_EQ(FGrid->RowByExternalID(id, cards), card);

  // A changed ID, a new configuration and a deleted row are followed.
  const QUuid other = QUuid::createUuid();
  // Once card takes another ID, the old ID falls back to account, the other row that still carries
  // it.
  card->UserConfig()->SetExternalIDInfo(other.toString(QUuid::WithBraces));
  EXPECT_EQ(FGrid->RowByExternalID(id), account);
  EXPECT_EQ(FGrid->RowByExternalID(other), card);
  const QUuid third = QUuid::createUuid();
  // A whole new configuration moved into account replaces the old one. The index drops id for
  // account and maps third to it.
  auto config = std::make_unique<TsxCategoryRowConfig>(account);
  config->SetExternalIDInfo(third.toString(QUuid::WithBraces));
  account->SetUserConfig(std::move(config));
  EXPECT_EQ(FGrid->RowByExternalID(id), nullptr);
  EXPECT_EQ(FGrid->RowByExternalID(third), account);
  // Deleting account removes its entry, and card's entry is untouched.
  ASSERT_TRUE(FGrid->DeleteRow(FGrid->RowIndexOf(account)));
  EXPECT_EQ(FGrid->RowByExternalID(third), nullptr);
  EXPECT_EQ(FGrid->RowByExternalID(other), card);
  // A cleared grid finds none.
  FGrid->ClearGrid();
  EXPECT_EQ(FGrid->RowByExternalID(other), nullptr);
}

// --- configuration mode --------------------------------------------------------------------

TEST_F(CategoryGridFixture, ConfigurationModeShowsCheckBoxesAndOnlyALeftClickOnTheTitleHides)
{
  auto* group = FGrid->Add<TsxMoneyGroup>("Expenses", QStringLiteral("Расходы"));
  Row* food = FGrid->Add("Food", QStringLiteral("Еда"), group);
  Row* car = FGrid->Add("Car", QStringLiteral("Машина"), group);
  Row* loose = FGrid->Add("Loose", QStringLiteral("Отдельно"));
  // Only food and car offer the hidden property; group and loose offer none at this point.
  for (Row* row : {food, car})
    row->SetConfigurableProperties(TsxCategoryRowConfigProperties{TsxCategoryRowConfigProperty::cfpHidden});
  // Entering the mode puts a check box on the title node only (node 0), never on the value node
  // (node 1).
  FGrid->InitCategoryConfigurator(nullptr);
  EXPECT_TRUE(food->IsConfigurated());
  EXPECT_TRUE(food->GetNode(0)->HasButton(VB::nbnCheck));
  EXPECT_FALSE(food->GetNode(1)->HasButton(VB::nbnCheck));
  EXPECT_FALSE(group->IsConfigurated()); // top-level rows take no part by default
  EXPECT_FALSE(loose->IsConfigurated());

  // The title column is found through CategoryTitles(); it is column 0 here.
  const int titleCol = FGrid->CategoryTitles()->GetIndex();
  // The index is taken once. Hiding keeps the row in the grid during the mode, so the index stays
  // valid for every click below.
  const int foodRow = FGrid->RowIndexOf(food);
  // A left click on the title's box unchecks it and hides the category, which stays in the
  // grid, unchecked, while the mode lasts.
  FGrid->NodeButtonClick(titleCol, foodRow, Qt::LeftButton, VB::nbnCheck);
  EXPECT_TRUE(food->UserConfig()->Hidden());
  EXPECT_EQ(food->GetNode(0)->GetButtonStates(VB::nbnCheck), VBS::nbsOff);
  EXPECT_GE(FGrid->RowIndexOf(food), 0);
  // The box toggles on any click, but only a left click on the title changes the category.
  FGrid->NodeButtonClick(titleCol, foodRow, Qt::RightButton, VB::nbnCheck);
  EXPECT_EQ(food->GetNode(0)->GetButtonStates(VB::nbnCheck), VBS::nbsOn);
  EXPECT_TRUE(food->UserConfig()->Hidden());
  FGrid->NodeButtonClick(1, foodRow, Qt::LeftButton, VB::nbnCheck);
  EXPECT_TRUE(food->UserConfig()->Hidden());
  // The box's new state decides: checked again shows, unchecked hides.
  FGrid->NodeButtonClick(titleCol, foodRow, Qt::LeftButton, VB::nbnCheck); // on -> off
  EXPECT_TRUE(food->UserConfig()->Hidden());
  FGrid->NodeButtonClick(titleCol, foodRow, Qt::LeftButton, VB::nbnCheck); // off -> on
  EXPECT_FALSE(food->UserConfig()->Hidden());
  FGrid->NodeButtonClick(titleCol, foodRow, Qt::LeftButton, VB::nbnCheck);
  EXPECT_TRUE(food->UserConfig()->Hidden());

  // A row moved under a configured category joins the mode.
  loose->SetConfigurableProperties(TsxCategoryRowConfigProperties{TsxCategoryRowConfigProperty::cfpHidden});
  food->SetParentRow(nullptr);
  loose->SetParentRow(car);
  EXPECT_TRUE(loose->IsConfigurated());

  // Saving ends the mode for every row. The last hidden setting of food (hidden after the final
  // click) is kept.
  FGrid->SaveCategoryConfigurator(nullptr);
  EXPECT_FALSE(food->IsConfigurated());
  EXPECT_FALSE(car->IsConfigurated());
  EXPECT_FALSE(loose->IsConfigurated());
  EXPECT_TRUE(food->UserConfig()->Hidden());
}

// --- clearing ------------------------------------------------------------------------------

TEST_F(CategoryGridFixture, AClearedGridComesBackWithItsDefaultStructureButNotWhileItGoes)
{
  EXPECT_EQ(FGrid->DefaultStructs, 1);
  // The row count includes the rows of the default structure, which a clearing rebuilds.
  const int rows = FGrid->RowCount();
  FGrid->Add("Food", QStringLiteral("Еда"));
  // Clearing drops the added row and rebuilds the structure, ending with no pending loading and no
  // open update.
  FGrid->ClearGrid();
  EXPECT_EQ(FGrid->DefaultStructs, 2);
  EXPECT_EQ(FGrid->RowCount(), rows);
  EXPECT_EQ(FGrid->ColCount(), 3);
  EXPECT_EQ(FGrid->LoadingCount(), 0);
  EXPECT_FALSE(FGrid->IsUpdated());
  // The year-total column is again column 2 after the rebuild, through the "YearTotals" binding.
  EXPECT_EQ(dynamic_cast<IsxMoneyGridColumns*>(FGrid->GetColumns())->TotalFact(), FGrid->GetCol(2));

  // After teardown a clearing no longer rebuilds the structure, so the count stays 2.
  FGrid->teardown();
  FGrid->ClearGrid();
  EXPECT_EQ(FGrid->DefaultStructs, 2);
}

TEST_F(CategoryGridFixture, ClearingTheDataResetsTheInternalLinks)
{
  Row* food = FGrid->Add("Food", QStringLiteral("Еда"));
  // Two increments give a count of 2; clearing the data must bring it back to 0.
  food->InternalLinksInc();
  food->InternalLinksInc();
  FGrid->ClearGridData();
  // food is read after ClearGridData, so that call keeps the row object and resets its data.
  EXPECT_EQ(food->InternalLinksCount(), 0);
}

// --- double-clicks -------------------------------------------------------------------------

TEST_F(CategoryGridFixture, DoubleClicksGoToTheCardTheNewOperationOrTheGridEvent)
{
  auto* group = FGrid->Add<TsxMoneyGroup>("Expenses", QStringLiteral("Расходы"));
  Row* food = FGrid->Add("Food", QStringLiteral("Еда"), group);
  Row* noID = FGrid->Add("NoID", QStringLiteral("Без кода"), group);
  // noID got a random ID from Add; here it is set back to the null ID.
  noID->SetID(QUuid());
  // food's currency is copied into the new operation's info, checked after the loop.
  food->SetCurrencyID(QUuid::createUuid());
  const int groupRow = FGrid->RowIndexOf(group);
  const int foodRow = FGrid->RowIndexOf(food);
  const int noIDRow = FGrid->RowIndexOf(noID);

  std::vector<QString> heard;
  TsxMoneyOperationInfo inserted;
  FGrid->SetOnShowCategoryCard([&](QObject*, const QUuid& AID) {
    heard.push_back(QStringLiteral("card ") + (AID == food->ID() ? QStringLiteral("food") : QStringLiteral("?")));
  });
  FGrid->SetOnNodeDblClick(
    [&](QObject*, int ACol, int ARow) { heard.push_back(QStringLiteral("grid %1,%2").arg(ACol).arg(ARow)); });
  // A fixed date serial; the handler returns it and the test only compares it back.
  const TDateTime date = 45000;
  FGrid->SetOnGetDateForNewOperation([&](QObject*, TsxMoneyOperationInfo*) { return date; });

  struct Case
  {
    const char* name;
    int col;
    int row;
    bool insertHandler;
    QString expected;
  };
  // Title of a leaf with an ID opens the card. A title with children, or of a row without ID, goes
  // to the grid event. A value goes to an insert when a handler is set, otherwise to the grid
  // event.
  const Case cases[] = {
    {"title of a leaf category", 0, foodRow, true, QStringLiteral("card food")},
    {"title of a category with children", 0, groupRow, true, QStringLiteral("grid 0,%1").arg(groupRow)},
    {"title of a row without ID", 0, noIDRow, true, QStringLiteral("grid 0,%1").arg(noIDRow)},
    {"value without an insert handler", 1, foodRow, false, QStringLiteral("grid 1,%1").arg(foodRow)},
    {"editable value", 1, foodRow, true, QStringLiteral("insert")},
  };
  for (const Case& c : cases) {
    heard.clear();
    // Each case sets or clears the insert handler, so no handler from an earlier case leaks into
    // the next.
    if (c.insertHandler)
      FGrid->SetOnInsertRequest([&](QObject*, TsxMoneyOperationInfo& AInfo) {
        inserted = AInfo;
        heard.push_back(QStringLiteral("insert"));
      });
    else
      FGrid->SetOnInsertRequest(nullptr);
    FGrid->DoNodeDblClick(c.col, c.row);
    // Exactly one handler must fire for each double-click.
    ASSERT_EQ(heard.size(), 1u) << c.name;
    EXPECT_EQ(heard.front(), c.expected) << c.name;
  }
  // inserted holds the last case's operation: food's currency and the date from the handler.
  EXPECT_EQ(inserted.CurrencyID, food->CurrencyID());
  EXPECT_EQ(inserted.OperationDate, date);

  // A read-only value falls back to the categorized handling.
  FGrid->GetGridNode(1, foodRow)->SetReadonly(true);
  heard.clear();
  FGrid->DoNodeDblClick(1, foodRow);
  EXPECT_EQ(heard, std::vector<QString>{QStringLiteral("grid 1,%1").arg(foodRow)});
  // Without a date handler a new operation is dated today.
  FGrid->SetOnGetDateForNewOperation(nullptr);
  // The insert handler from the last loop pass is still set and overwrites inserted. Without a
  // date handler the date is today.
  FGrid->AddNewOperationByCategoryNode(2, foodRow);
  EXPECT_EQ(inserted.OperationDate, TsxDateRoutines::Today());
}

// --- removal, renewal, sorter, values ------------------------------------------------------

TEST_F(CategoryGridFixture, RemovalAndRenewalAreAnnounced)
{
  Row* food = FGrid->Add("Food", QStringLiteral("Еда"));
  Row* car = FGrid->Add("Car", QStringLiteral("Машина"));
  Row* total = FGrid->Add("Total", QStringLiteral("Итог"));
  // node 1 of the total row is the sum that the other nodes are registered at.
  TsxCustomNode* sum = total->GetNode(1);
  // Summed into the total: food, a node of the total's own row, car.
  for (TsxCustomNode* node : {food->GetNode(1), total->GetNode(2), car->GetNode(1)})
    node->RegisterAtSummaryNode(sum, TsxValueAggregation::vaAdd, true);
  std::vector<TsxCustomRow*> renewed;
  // With no handler set the call does nothing.
  FGrid->RenewLinkedOperations(total, sum); // no handler: nothing
  FGrid->SetOnRenewLinkedOperationNeeded([&](QObject*, TsxCustomRow* ARow) { renewed.push_back(ARow); });
  // Registered as food, total, car, the rows are asked for in reverse order, and the row passed in
  // (total) is skipped, which gives car then food. Passing food instead gives car then total.
  FGrid->RenewLinkedOperations(total, sum);
  EXPECT_EQ(renewed, (std::vector<TsxCustomRow*>{car, food}));
  renewed.clear();
  FGrid->RenewLinkedOperations(food, sum);
  EXPECT_EQ(renewed, (std::vector<TsxCustomRow*>{car, total}));
  renewed.clear();
  // A node that sums nothing and a null row both renew nothing.
  FGrid->RenewLinkedOperations(total, food->GetNode(1)); // sums nothing
  FGrid->RenewLinkedOperations(nullptr, sum);
  EXPECT_TRUE(renewed.empty());
  // Renewal leaves no update open.
  EXPECT_FALSE(FGrid->IsUpdated());

  std::vector<int> deleted;
  FGrid->SetOnDeleteCategory([&](QObject*, int ARow) { deleted.push_back(ARow); });
  // The index is taken before the delete; the handler receives the row's index from before it
  // went.
  const int carRow = FGrid->RowIndexOf(car);
  ASSERT_TRUE(FGrid->DeleteRow(carRow));
  EXPECT_EQ(deleted, std::vector<int>{carRow});
}

// Writing an operation again may delete its row, and with it every node the row held in the
// sum: a row holding two of them is asked for once, and nothing of it is read after it went.
TEST_F(CategoryGridFixture, RenewalGoesOnPastAHandlerThatDeletesARowHoldingTwoSummands)
{
  Row* food = FGrid->Add("Food", QStringLiteral("Еда"));
  Row* twice = FGrid->Add("Twice", QStringLiteral("Дважды"));
  Row* total = FGrid->Add("Total", QStringLiteral("Итог"));
  TsxCustomNode* sum = total->GetNode(1);
  // twice contributes two nodes to the sum, food contributes one.
  for (TsxCustomNode* node : {food->GetNode(1), twice->GetNode(1), twice->GetNode(2)})
    node->RegisterAtSummaryNode(sum, TsxValueAggregation::vaAdd, true);
  std::vector<std::string> renewed;
  // The handler deletes twice on its first call. The remaining summands of twice must not be
  // visited after that.
  FGrid->SetOnRenewLinkedOperationNeeded([&](QObject*, TsxCustomRow* ARow) {
    renewed.push_back(ARow == twice ? "twice" : ARow == food ? "food" : "other");
    if (ARow == twice)
      FGrid->DeleteRow(FGrid->RowIndexOf(ARow));
  });
  FGrid->RenewLinkedOperations(total, sum);
  // Reverse registration order gives twice first, asked for once although it held two nodes, then
  // food.
  EXPECT_EQ(renewed, (std::vector<std::string>{"twice", "food"}));
  EXPECT_FALSE(FGrid->IsUpdated());
}

// Every pair compares equal. Only the class is needed, to build a sorter from it.
class TsxTitleSorter : public TsxCustomSorter
{
public:
  int Compare(const TsxObject*, const TsxObject*) const override { return 0; }
};

TEST_F(CategoryGridFixture, TheSorterClassMakesTheGridsRowSorter)
{
  // sxNewSorter builds the sorter, and the grid installs the same object as its row sorter.
  FGrid->SetCategorySorterClass(&sxNewSorter<TsxTitleSorter>);
  TsxCustomSorter* sorter = FGrid->CategorySorter();
  ASSERT_NE(sorter, nullptr);
  EXPECT_EQ(FGrid->RowSorter(), sorter);
  // Passing the same class again keeps the existing sorter object.
  FGrid->SetCategorySorterClass(&sxNewSorter<TsxTitleSorter>);
  EXPECT_EQ(FGrid->CategorySorter(), sorter); // unchanged class: the same sorter
  // A null class removes both the category sorter and the row sorter.
  FGrid->SetCategorySorterClass(nullptr);
  EXPECT_EQ(FGrid->RowSorter(), nullptr);
  EXPECT_EQ(FGrid->CategorySorter(), nullptr);
}

TEST_F(CategoryGridFixture, AGroupHandsOutItsTotalsAndRowsTheirColumnSet)
{
  auto* group = FGrid->Add<TsxMoneyGroup>("Expenses", QStringLiteral("Расходы"));
  // The values object is owned by the caller. Its fact total is node 2, the year-total column; no
  // column here gives a plan total.
  const std::unique_ptr<IsxMoneyCategoryValues> values = group->Values();
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->TotalFact(), group->GetNode(2));
  EXPECT_EQ(values->TotalPlan(), nullptr);
  // The group uses the grid's own column set.
  EXPECT_EQ(group->Columns(), dynamic_cast<IsxTemporalGridColumns*>(FGrid->GetColumns()));

  // The empty sub-row is hidden and parented to the group. It is appended last, so after
  // DeleteEmptySubRow the row count equals its former index (with N rows before, dummy is N and
  // the count returns to N).
  const int dummy = FGrid->AddEmptySubRow(FGrid->RowIndexOf(group));
  EXPECT_FALSE(FGrid->GetRow(dummy)->Visible());
  EXPECT_EQ(FGrid->GetRow(dummy)->GetParentRow(), group);
  FGrid->DeleteEmptySubRow(FGrid->RowIndexOf(group));
  EXPECT_EQ(FGrid->RowCount(), dummy);
  EXPECT_FALSE(group->HasChildRows());
}

} // namespace
