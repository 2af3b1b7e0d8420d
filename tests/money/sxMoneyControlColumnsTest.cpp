// The money control's column set (period codes padded with a blank, captions, the six
// totals and their binding, zero values hidden for periods to come, plan columns), the
// values object of a row, the totals wired through the formula graph (checked against a
// recomputation along a random sequence), the category row's entity and the sorter.

#include "core/sxDateRoutines.h"
#include "core/sxDisplaySettingsController.h"
#include "grid/sxColConfig.h"
#include "grid/sxPeriodController.h"
#include "money/sxEntityRepository.h"
#include "money/sxMoneyControlGroups.h"
#include "sxMoneyControlTestGrid.h"
#include "sxTestEntity.h"
#include "sxTestDate.h"

#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

using namespace sxTest;

namespace {

using DVO = TsxDecimalValueDisplayOption;

using sxTest::Date;

// A grid following a controller of one year, or of the years AFirst..ALast.
class ColumnsTest : public testing::Test
{
protected:
  // Shows one year when ALast is 0, otherwise the years AFirst through ALast. Several tests call
  // it more than once. Each call attaches the controller and then runs ClearGrid before any rows
  // are added.
  void Show(int AFirst, int ALast = 0)
  {
    FController.SetPeriodWidth(Date(AFirst, 1, 1), Date(ALast ? ALast : AFirst, 12, 31));
    FGrid->SetPeriodController(&FController);
    FGrid->ClearGrid();
  }
  // Column set under test; its indexes below follow the layout: title column 0, a plan/fact pair
  // per period, then six totals.
  TsxMoneyControlGridColumns* Columns() const { return FGrid->Columns(); }
  // Yields nullptr for a column that is not a TsxVisualCol, so callers dereferencing it rely on
  // every checked column being visual.
  TsxVisualCol* Col(int AIndex) const { return dynamic_cast<TsxVisualCol*>(FGrid->GetCol(AIndex)); }
  // Reads the node at row 1 of column ACol, the row whose plan/fact captions the tests check.
  QString Caption(int ACol) const { return FGrid->GetGridNode(ACol, 1)->Text(); }

  MoneyControlGridFixture FGrid;
  TsxPeriodController FController;
};

// Period i takes plan column 2i-1 and fact column 2i. For March that gives columns 5 and 6, and
// the month number is padded with a blank to two characters.
TEST_F(ColumnsTest, PeriodCodesPadTheValueToTwoPlaces)
{
  Show(2024);
  // 31 = the title column + 12 months × 2 + 6 totals.
  ASSERT_EQ(FGrid->ColCount(), 31);
  const std::vector<std::pair<int, QByteArray>> codes{
    {1, "Month:PLAN: 1"},       {2, "Month:FACT: 1"},   {5, "Month:PLAN: 3"},       {6, "Month:FACT: 3"},
    {23, "Month:PLAN:12"},      {24, "Month:FACT:12"},  {25, "YearTotalsPlan"},     {26, "YearTotals"},
    {27, "AllYearsTotalsPlan"}, {28, "AllYearsTotals"}, {29, "IncomingTotalsPlan"}, {30, "IncomingTotals"}};
  for (const auto& [col, code] : codes) {
    EXPECT_EQ(FGrid->GetCol(col)->Appointment(), code) << col;
    // Only codes carrying PLAN count as plan columns, so every totals column except the three
    // "...Plan" ones is a fact column.
    EXPECT_EQ(Columns()->IsPlanCol(col), code.contains("PLAN")) << col;
  }
  // Both columns of a pair map back to the same period, here March = 3.
  EXPECT_EQ(Columns()->PeriodIndex(6), 3);
  EXPECT_EQ(Columns()->PeriodIndex(5), 3);

  Show(2020, 2026);
  // 21 = title + 7 years × 2 + 6 totals; 2024 is the fifth year, so its plan/fact pair sits at
  // columns 9 and 10.
  ASSERT_EQ(FGrid->ColCount(), 2 * 7 + 7);
  EXPECT_EQ(FGrid->GetCol(9)->Appointment(), QByteArray("Year:PLAN:2024"));
  EXPECT_EQ(FGrid->GetCol(10)->Appointment(), QByteArray("Year:FACT:2024"));
  EXPECT_EQ(FGrid->GetCol(15)->Appointment(), QByteArray("YearTotalsPlan"));
  EXPECT_TRUE(Columns()->IsPlanCol(9));
  // A date maps to the fact column of the period containing it: May 2024 lies in year 2024, the
  // fifth period, so column 10.
  EXPECT_EQ(Columns()->PeriodFactCol(Date(2024, 5, 1)), 10);
}

TEST_F(ColumnsTest, CaptionsTitlesAndBoundTotals)
{
  Show(2024);
  // Plan and fact columns of one period store the same period name; only their row-1 captions
  // differ.
  EXPECT_EQ(FGrid->GetCol(5)->StoredTitle(), FController.PeriodName(3));
  EXPECT_EQ(FGrid->GetCol(6)->StoredTitle(), FController.PeriodName(3));
  const std::vector<std::pair<int, QString>> captions{{5, QStringLiteral("план")},  {6, QStringLiteral("факт")},
                                                      {25, QStringLiteral("план")}, {26, QStringLiteral("факт")},
                                                      {27, QStringLiteral("план")}, {28, QStringLiteral("факт")},
                                                      {29, QStringLiteral("план")}, {30, QStringLiteral("факт")}};
  for (const auto& [col, caption] : captions)
    EXPECT_EQ(Caption(col), caption) << col;
  // The two incoming totals have no translated title and keep their codes as titles.
  const std::vector<std::pair<int, QString>> titles{{25, QStringLiteral("Итого")},
                                                    {26, QStringLiteral("Итого")},
                                                    {27, QStringLiteral("По всем годам")},
                                                    {28, QStringLiteral("По всем годам")},
                                                    {29, QStringLiteral("IncomingTotalsPlan")},
                                                    {30, QStringLiteral("IncomingTotals")}};
  for (const auto& [col, title] : titles)
    EXPECT_EQ(FGrid->GetCol(col)->StoredTitle(), title) << col;

  EXPECT_EQ(Columns()->YearTotalsPlan(), Col(25));
  EXPECT_EQ(Columns()->YearTotals(), Col(26));
  EXPECT_EQ(Columns()->AllYearsTotalsPlan(), Col(27));
  EXPECT_EQ(Columns()->AllYearsTotals(), Col(28));
  EXPECT_EQ(Columns()->IncomingTotalsPlan(), Col(29));
  EXPECT_EQ(Columns()->IncomingTotals(), Col(30));
  // TotalPlan and TotalFact are bound to the year totals columns, not to the all-years ones.
  EXPECT_EQ(Columns()->TotalPlan(), Col(25));
  EXPECT_EQ(Columns()->TotalFact(), Col(26));
  // Only the four visible totals are checked here; the incoming pair at 29 and 30 is hidden
  // instead.
  for (int col : {25, 26, 27, 28}) {
    EXPECT_TRUE(Col(col)->Readonly()) << col;
    EXPECT_EQ(Col(col)->Color(), 0xD9FFFFu) << col;
  }
  EXPECT_FALSE(Col(29)->Visible());
  EXPECT_FALSE(Col(30)->Visible());
  EXPECT_EQ(Col(5)->FontColor(), 0xFF0000u);
  // Fact columns use the class's fixed period width.
  EXPECT_EQ(Col(6)->Width(), TsxMoneyControlGridColumns::PeriodColWidth);
}

TEST_F(ColumnsTest, TotalsAreBoundAgainAfterAResetThatKeptTheirCodes)
{
  Show(2024);
  // Reset drops the totals bindings, and TotalFact falls back to nullptr with them.
  Columns()->Reset();
  EXPECT_EQ(Columns()->YearTotals(), nullptr);
  EXPECT_EQ(Columns()->TotalFact(), nullptr);
  // The columns still carry their codes: setting up binds them all the same.
  Columns()->SetupColumns();
  // SetupColumns finds the totals again by their codes, so the bindings come back without
  // rebuilding the columns.
  EXPECT_EQ(Columns()->YearTotals(), Col(26));
  EXPECT_EQ(Columns()->TotalFact(), Col(26));
  EXPECT_EQ(Columns()->IncomingTotals(), Col(30));
}

TEST_F(ColumnsTest, ZeroValuesHideOnlyInPeriodsToCome)
{
  // Today is 2024-06-20.
  struct Case
  {
    const char* name;
    int first;
    int last;
    // One entry per period, true where that period's fact column must hide zeros.
    std::vector<bool> hidden; // per period
  };
  // Periods are months for a single year and years for a range, so the last case checks six year
  // columns, of which 2025 and 2026 lie ahead.
  const std::vector<Case> cases{
    {"current year shows every zero", 2024, 0, std::vector<bool>(12, false)},
    {"a year to come hides every zero", 2025, 0, std::vector<bool>(12, true)},
    {"a past year shows every zero", 2023, 0, std::vector<bool>(12, false)},
    {"all years hide only the years to come", 2021, 2026, {false, false, false, false, true, true}},
  };
  for (const Case& c : cases) {
    Show(c.first, c.last);
    // Guards the indexing of hidden below: 12 periods for one year, 6 for 2021..2026.
    ASSERT_EQ(Columns()->PeriodCount(), static_cast<int>(c.hidden.size())) << c.name;
    for (int i = 1; i <= Columns()->PeriodCount(); ++i) {
      TsxVisualCol* fact = Col(Columns()->PeriodFactCol(i));
      EXPECT_EQ(fact->NodesValueDisplayOptions().Contains(DVO::ndoHideZero), c.hidden[i - 1]) << c.name << " " << i;
      // Plan columns never hide zeros, whatever the period.
      EXPECT_FALSE(Col(Columns()->PeriodPlanCol(i))->NodesValueDisplayOptions().Contains(DVO::ndoHideZero));
    }
  }
}

TEST_F(ColumnsTest, PlanColumnsFollowShowPlanAndTheirFactColumn)
{
  // ShowPlan is off by default, so every plan column and the year plan total start hidden.
  Show(2024);
  for (int i = 1; i <= 12; ++i)
    EXPECT_FALSE(Col(Columns()->PeriodPlanCol(i))->Visible()) << i;
  EXPECT_FALSE(Columns()->YearTotalsPlan()->Visible());

  // Setting up lays every period out afresh: a fact column hidden before shows again, and
  // with it its plan column.
  FGrid->SetShowPlan(true);
  // Hidden before SetupColumns to prove that setup makes the column visible again.
  Col(Columns()->PeriodFactCol(4))->SetVisible(false);
  Columns()->SetupColumns();
  for (int i = 1; i <= 12; ++i) {
    EXPECT_TRUE(Col(Columns()->PeriodFactCol(i))->Visible()) << i;
    EXPECT_TRUE(Col(Columns()->PeriodPlanCol(i))->Visible()) << i;
  }
  EXPECT_TRUE(Columns()->YearTotalsPlan()->Visible());
  // ShowPlan reveals the year plan total only; the all-years plan total stays hidden.
  EXPECT_FALSE(Columns()->AllYearsTotalsPlan()->Visible());
}

TEST_F(ColumnsTest, DefaultConfigurationAndOriginalConfig)
{
  Show(2024);
  FGrid->SetShowPlan(true);
  Col(0)->SetWidth(10);
  Columns()->YearTotals()->SetWidth(10);
  Col(3)->SetVisible(false);
  // Widths, borders and visibility changed above are all restored by the default configuration.
  Columns()->SetDefaultConfig();
  EXPECT_EQ(Col(0)->Width(), TsxMoneyControlGridColumns::TitleColWidth);
  EXPECT_EQ(Col(0)->BorderWidthsValue().Left, 2);
  EXPECT_EQ(Columns()->YearTotals()->Width(), TsxMoneyControlGridColumns::TotalsColWidth);
  EXPECT_TRUE(Col(3)->Visible());

  // The snapshot of the current columns is handed to the column set, and OriginalConfig returns it
  // until it is replaced.
  Columns()->SetOriginalConfig(TsxColConfigFactory::SaveColConfigs(FGrid.Grid()));
  TsxColConfig* kept = Columns()->OriginalConfig();
  ASSERT_NE(kept, nullptr);
  // The snapshot is searchable by column code.
  EXPECT_NE(kept->Find("YearTotals"), nullptr);
  // Passing nullptr clears the kept configuration.
  Columns()->SetOriginalConfig(nullptr);
  EXPECT_EQ(Columns()->OriginalConfig(), nullptr);
}

// --- values and totals ---------------------------------------------------------------------

TEST_F(ColumnsTest, ValuesHandOutTheRowsTotalsNodes)
{
  // Single year, so the year and all-years columns are 25 to 28 as laid out above.
  Show(2024);
  auto* incomes = FGrid->AddTop<TsxMoneyGroupIncomes>("Incomes", QStringLiteral("Доходы"));
  TsxMoneyControlCategoryRow* salary = FGrid->AddCategory("Salary", QStringLiteral("Зарплата"), incomes->JobIncomes());
  const int row = salary->GetIndex();
  // Values is returned as a unique_ptr, so the caller owns the values object; its getters hand out
  // the row's grid nodes themselves.
  std::unique_ptr<IsxMoneyControlCategoryValues> values = salary->Values();
  EXPECT_EQ(values->TotalPlan(), FGrid->GetGridNode(25, row));
  EXPECT_EQ(values->TotalFact(), FGrid->GetGridNode(26, row));
  // In the values object too, TotalPlan/TotalFact and the year totals are the same nodes.
  EXPECT_EQ(values->YearTotalsPlan(), FGrid->GetGridNode(25, row));
  EXPECT_EQ(values->YearTotals(), FGrid->GetGridNode(26, row));
  EXPECT_EQ(values->AllYearsTotalsPlan(), FGrid->GetGridNode(27, row));
  EXPECT_EQ(values->AllYearsTotals(), FGrid->GetGridNode(28, row));
  EXPECT_EQ(values->IncomingTotalsPlan(), FGrid->GetGridNode(29, row));
  EXPECT_EQ(values->IncomingTotals(), FGrid->GetGridNode(30, row));
  // A group hands out its own.
  std::unique_ptr<IsxMoneyCategoryValues> groupValues = incomes->Values();
  // A group row's values object is built from that group's own row index.
  EXPECT_EQ(groupValues->TotalFact(), FGrid->GetGridNode(26, incomes->GetIndex()));
}

// Every value the test wrote, per leaf row and column; every other value is a sum of them.
class TotalsModel
{
public:
  // Holds raw pointers only; the grid and its columns must outlive the model.
  TotalsModel(TsxTestMoneyControlGrid* AGrid, TsxMoneyControlGridColumns* AColumns) : FGrid(AGrid), FColumns(AColumns)
  {}

  // Every write goes through here, so the map and the grid node cannot drift apart.
  void Write(TsxCustomRow* ARow, int ACol, double AValue)
  {
    FValues[{ARow, ACol}] = AValue;
    FGrid->GetGridNode(ACol, ARow->GetIndex())->SetValue(AValue);
  }

  // The value a node must show, from the written ones alone.
  double Expected(TsxTreeRow* ARow, int ACol) const
  {
    // A row with children shows the sum of its children's expected values, recursively, for every
    // column.
    if (ARow->HasChildRows()) {
      double sum = 0;
      for (int i = 0; i < ARow->ChildRowsCount(); ++i)
        sum += Expected(ARow->ChildRow(i), ACol);
      return sum;
    }
    // Locates the totals from the last fact column: with 12 months the year plan column is 24 + 1
    // = 25.
    const int n = FColumns->PeriodCount();
    const int yearPlan = FColumns->PeriodFactCol(n) + 1;
    // For a leaf, year plan (25) sums columns 1,3,…,23 and year fact (26) sums 2,4,…,24.
    if (ACol == yearPlan || ACol == yearPlan + 1) { // the year: its periods
      double sum = 0;
      for (int i = 1; i <= n; ++i)
        sum += Written(ARow, ACol == yearPlan ? FColumns->PeriodPlanCol(i) : FColumns->PeriodFactCol(i));
      return sum;
    }
    // All-years = the year total two columns left plus the written incoming value two columns
    // right, e.g. 28 = Expected(26) + Written(30).
    if (ACol == yearPlan + 2 || ACol == yearPlan + 3) // all years: the year and the years before
      return Expected(ARow, ACol - 2) + Written(ARow, ACol + 2);
    // Period and incoming columns hold exactly what was written, 0 if nothing was.
    return Written(ARow, ACol);
  }

  // Every numeric node of the subtree against the recomputation.
  void Check(TsxTreeRow* ARow, const char* AStep) const
  {
    // Children first: a wrong sum shows where it starts.
    for (int i = 0; i < ARow->ChildRowsCount(); ++i)
      Check(ARow->ChildRow(i), AStep);
    // Starts at column 1 because column 0 holds the title text.
    for (int c = 1; c < FGrid->ColCount(); ++c) {
      const double actual = FGrid->GetGridNode(c, ARow->GetIndex())->Value();
      // ASSERT inside a void helper only leaves Check, so the caller must test HasFatalFailure
      // itself.
      ASSERT_NEAR(actual, Expected(ARow, c), 1e-6) << AStep << ": " << ARow->Appointment().constData() << " col " << c;
    }
  }

private:
  // An unwritten cell counts as 0.0, matching a node that was never set.
  double Written(TsxCustomRow* ARow, int ACol) const
  {
    auto it = FValues.find({ARow, ACol});
    return it == FValues.end() ? 0.0 : it->second;
  }

  TsxTestMoneyControlGrid* FGrid;
  TsxMoneyControlGridColumns* FColumns;
  // Keyed by row pointer and column; rewriting a cell replaces its earlier value.
  std::map<std::pair<TsxCustomRow*, int>, double> FValues;
};

// Depth-first, appending every row without children. Such a childless row may be a group, like a
// catch-all row.
void Leaves(TsxTreeRow* ARow, std::vector<TsxTreeRow*>& ALeaves)
{
  if (!ARow->HasChildRows()) {
    ALeaves.push_back(ARow);
    return;
  }
  for (int i = 0; i < ARow->ChildRowsCount(); ++i)
    Leaves(ARow->ChildRow(i), ALeaves);
}

// The random writes go to leaves only; the model expects every group and total to be the sum the
// formula graph produces.
TEST_F(ColumnsTest, TotalsFollowEveryWriteAlongARandomSequence)
{
  // Runs once with months of 2024 and once with the years 2021..2026, rebuilding the grid each
  // time.
  for (const std::pair<int, int>& range : {std::pair<int, int>{2024, 0}, std::pair<int, int>{2021, 2026}}) {
    Show(range.first, range.second);
    auto* incomes = FGrid->AddTop<TsxMoneyGroupIncomes>("Incomes", QStringLiteral("Доходы"));
    auto* expenses = FGrid->AddTop<TsxMoneyGroupExpenses>("Expenses", QStringLiteral("Расходы"));
    FGrid->AddCategory("Salary", QStringLiteral("Зарплата"), incomes->JobIncomes());
    FGrid->AddCategory("Dairy", QStringLiteral("Молочное"), expenses->Kind(0));
    // Built after the rows exist and before any write, so FValues starts empty for each range.
    TotalsModel model(FGrid.Grid(), Columns());
    std::vector<TsxTreeRow*> leaves;
    Leaves(incomes, leaves);
    Leaves(expenses, leaves);

    // The seed is fixed, so a failure replays identically; adding the first year gives each range
    // its own sequence.
    std::mt19937 random(20240620u + static_cast<unsigned>(range.first));
    const int n = Columns()->PeriodCount();
    // With 12 periods: 24 + 5 = 29, the incoming plan column; 30 follows it.
    const int incoming = Columns()->PeriodFactCol(n) + 5; // IncomingTotalsPlan, then IncomingTotals
    for (int step = 0; step < 200; ++step) {
      TsxTreeRow* leaf = leaves[random() % leaves.size()];
      // 2n+2 choices: the 2n period columns plus the two incoming ones.
      const int pick = static_cast<int>(random() % (2 * n + 2));
      // For n = 12, pick 0..23 maps to columns 1..24, and picks 24 and 25 map to 29 and 30.
      const int col = pick < 2 * n ? pick + 1 : incoming + (pick - 2 * n);
      // The remainder 0..20000 gives values from -50.00 to 150.00 in steps of 0.01, e.g. 7500 →
      // 25.00.
      const double value = static_cast<int>(random() % 20001) / 100.0 - 50.0;
      model.Write(leaf, col, value);
      // Checks after steps 19, 39, …, 199: ten checks per range, each covering every write before
      // it.
      if (step % 20 == 19) {
        model.Check(incomes, "incomes");
        model.Check(expenses, "expenses");
        // A failing ASSERT in Check only returns from Check, so the test stops here instead of
        // piling up further failures.
        if (HasFatalFailure())
          return;
      }
    }
  }
}

// --- the category row ----------------------------------------------------------------------

class TsxOwnerGrid : public TsxTestMoneyControlGrid, public IsxEntityInstanceOwner
{
public:
  using TsxTestMoneyControlGrid::TsxTestMoneyControlGrid;
  // Records each ID the repository reports as deleted, for the check after Del.
  void EntityDeleted(const QUuid& AID) override { Deleted.push_back(AID); }
  std::vector<QUuid> Deleted;
};

TEST(MoneyControlCategoryRowTest, RowAndEntityFollowEachOthersTitle)
{
  TsxTestEntityFactory factory;
  std::shared_ptr<TsxEntityRepository> repository = TsxEntityRepository::Create(&factory);
  auto parent = std::make_unique<QWidget>();
  auto* grid = TsxCustomGrid::Create<TsxOwnerGrid>(parent.get());
  grid->ClearGrid();
  auto* incomes = grid->AddTop<TsxMoneyGroupIncomes>("Incomes", QStringLiteral("Доходы"));
  TsxMoneyControlCategoryRow* row = grid->AddCategory("Salary", QStringLiteral("Зарплата"), incomes->JobIncomes());
  // A category row may be renamed, hidden and described.
  EXPECT_EQ(row->ConfigurableProperties(), (TsxCategoryRowConfigProperties{TsxCategoryRowConfigProperty::cfpTitle,
                                                                           TsxCategoryRowConfigProperty::cfpHidden,
                                                                           TsxCategoryRowConfigProperty::cfpDescr}));
  std::shared_ptr<IsxEntity> entity = repository->Add(row->ID());
  AsTestEntity(entity)->Title = QStringLiteral("Зарплата");
  // Given no entity, the row creates no instance; the repository's CreateInstanceFor is what binds
  // it.
  EXPECT_EQ(row->CreateEntityInstance(nullptr), nullptr);
  ASSERT_NE(repository->CreateInstanceFor(entity, row), nullptr);
  EXPECT_EQ(row->GetEntity(), entity);

  // Renamed elsewhere: the row takes the title as its user's.
  AsTestEntity(entity)->Title = QStringLiteral("Оклад");
  // With a null sender the change counts as coming from elsewhere, and the row adopts the title as
  // its user-defined one.
  repository->EntityPropertiesChanged(nullptr, entity);
  EXPECT_EQ(row->StoredTitle(), QStringLiteral("Оклад"));
  EXPECT_EQ(row->UserDefinedTitle(), QStringLiteral("Оклад"));

  // Renamed here: another view of the entity hears of it, the row not of itself.
  std::shared_ptr<TsxEntityInstance> other = TsxEntityInstance::Create(entity);
  // Collects the sender of each notification the second instance receives.
  std::vector<const void*> senders;
  other->OnEntityPropertiesChanged = [&](const void* ASender) { senders.push_back(ASender); };
  row->SetTitle(QStringLiteral("Премия"));
  // Exactly one notification, with the row as sender; the row's own instance raises nothing back
  // to it.
  EXPECT_EQ(senders, std::vector<const void*>{row});
  other->ClearEvents();

  // Deleted elsewhere: the grid that shows entities drops the row's ID.
  const QUuid id = row->ID();
  repository->Del(id, nullptr);
  // The owning grid is told the ID once.
  EXPECT_EQ(grid->Deleted, std::vector<QUuid>{id});
  grid->teardown();
}

// --- the sorter ----------------------------------------------------------------------------

TEST(MoneyControlCategorySorterTest, SortKeyThenTitleThenID)
{
  // Rows are added under OtherIncomes; only their sort key, title and ID vary.
  MoneyControlGridFixture grid;
  auto* incomes = grid->AddTop<TsxMoneyGroupIncomes>("Incomes", QStringLiteral("Доходы"));
  // Each row gets a fresh random ID unless one is given, so only the last case depends on the ID
  // order.
  auto Add = [&](const QString& ATitle, int AIndex, const QUuid& AID = QUuid::createUuid()) {
    TsxMoneyControlCategoryRow* row = grid->AddCategory("C", ATitle, incomes->OtherIncomes());
    row->SetInternalIndex(AIndex);
    row->SetID(AID);
    return row;
  };
  // Two fixed IDs differing only in the last digit, so the last tie-break is decided by ID text
  // alone.
  const QUuid low("{00000000-0000-0000-0000-000000000001}");
  const QUuid high("{00000000-0000-0000-0000-000000000002}");
  auto* first = Add(QStringLiteral("Яблоки"), 1);
  // INT_MAX against -5 gives a difference that does not fit in an int; the expected signs hold
  // only if the keys are compared, not subtracted.
  auto* catchAll = Add(QStringLiteral("Прочее"), INT_MAX);
  auto* negative = Add(QStringLiteral("Минус"), -5);
  auto* lowerB = Add(QStringLiteral("бананы"), 3);
  auto* upperA = Add(QStringLiteral("Абрикосы"), 3);
  auto* sameLow = Add(QStringLiteral("Груши"), 7, low);
  auto* sameHigh = Add(QStringLiteral("груши"), 7, high);
  // A visual row that is no category row, for the cases comparing across kinds.
  auto* plain = new TsxVisualRow();
  plain->init(grid.Grid(), nullptr, nullptr);
  plain->endCreating();

  const TsxMoneyControlCategorySorter sorter;
  struct Case
  {
    const char* name;
    TsxObject* a;
    TsxObject* b;
    int sign;
  };
  // Equal keys fall back to the title ignoring case, and equal titles fall back to the ID text;
  // any non-category row sorts after a category.
  const std::vector<Case> cases{
    {"the same row", first, first, 0},
    {"lower sort key first", first, lowerB, -1},
    {"the catch-all row after a negative key", catchAll, negative, 1},
    {"a negative key before the catch-all row", negative, catchAll, -1},
    {"equal keys: title ignoring case", upperA, lowerB, -1},
    {"equal keys and titles: ID text", sameHigh, sameLow, 1},
    {"a row that is no category after one", plain, catchAll, 1},
    {"a category before a row that is none", catchAll, plain, -1},
  };
  for (const Case& c : cases) {
    const int result = sorter.Compare(c.a, c.b);
    // Reduces the result to -1, 0 or 1, so the sorter may return any magnitude.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.name;
  }
}

// Every money column of the control shows a figure as the display settings say, the same in
// each: 12.5 is never 13 in one column and 12,50 in the next. Only the titles are text.
TEST(MoneyControlCellValueTypeTest, EveryMoneyColumnShowsAFigureAsTheDisplaySettingsSay)
{
  using K = TsxMoneyControlColumnKind;
  using CDM = TsxCurrencyDisplayMode;
  // Every money column kind, plan and fact, is checked against each display mode.
  const struct
  {
    const char* Name;
    K Kind;
  } columns[] = {
    {"period plan", K::mckPeriodPlan},
    {"period fact", K::mckPeriodFact},
    {"year totals plan", K::mckYearTotalsPlan},
    {"year totals", K::mckYearTotals},
    {"all years plan", K::mckAllYearsTotalsPlan},
    {"all years", K::mckAllYearsTotals},
    {"incoming plan", K::mckIncomingTotalsPlan},
    {"incoming", K::mckIncomingTotals},
  };
  // The decimal separator is a comma: 12.5 shows as "12,50" with decimals and rounds to "13"
  // without.
  const struct
  {
    const char* Name;
    CDM Mode;
    const char* Shown;
  } modes[] = {
    {"decimals when needed", CDM::cudmWhenNeeded, "12,50"},
    {"whole numbers", CDM::cudmNoChange, "13"},
    {"always two decimals", CDM::cudmFull, "12,50"},
  };
  // The titles column is the only kind whose cells are text.
  EXPECT_EQ(MoneyControlCellValueType(K::mckTitles), TsxNodeValueType::ndvText);
  for (const auto& mode : modes) {
    // A fresh controller per mode, so one mode cannot leak into the next.
    TsxDisplaySettingsController settings;
    settings.SetCurrencyDisplayMode(mode.Mode);
    for (const auto& column : columns)
      EXPECT_EQ(TsxCustomNode::FormatNodeValue(12.5, MoneyControlCellValueType(column.Kind), {}, &settings),
                QString::fromLatin1(mode.Shown))
        << column.Name << ", " << mode.Name;
  }
}

} // namespace
