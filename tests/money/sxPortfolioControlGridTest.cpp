// The portfolio grid: its default structure (headers, columns, the four groups, read-only
// cells), the period columns that follow the controller, the currency list kept in step with
// the global one, the holdings' initial rates and the order of its rows.

#include "core/sxDateRoutines.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxCustomNode.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxPeriodController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControlGrid.h"
#include "sxTestPeriodRelay.h"
#include "sxTestPortfolioFixture.h"
#include "sxTestPortfolioGrid.h"

#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

using namespace sxTest;

namespace {

using Columns = TsxPortfolioControlGridColumns;
using ColGetter = TsxVisualCol* (Columns::*)() const;
using NVT = TsxNodeValueType;
using NDC = TsxNodeValueCalcType;

// The grid layer alone: the control's two hooks only record their calls.
class TestGrid : public TsxPortfolioControlGrid
{
public:
  using TsxPortfolioControlGrid::TsxPortfolioControlGrid;
  // The base init runs first; the row class set here makes new rows TsxPortfolioCategoryRow, which
  // AddHolding's dynamic_cast relies on.
  void init() override
  {
    TsxPortfolioControlGrid::init();
    SetRowClass(&sxNewRow<TsxPortfolioCategoryRow>);
    SetCategorySorterClass(&sxNewSorter<TsxPortfolioControlCategorySorter>);
  }
  // Every row reports aggregation kind 0.
  int GetCategoryAggregationKind(TsxCustomRow*) override { return 0; }
  // Only records the row index; the all-years test reads this list to see which rows were
  // relinked.
  void LinkPeriodRests(int ARowIndex) override { Linked.push_back(ARowIndex); }
  // Records each list handed over, so a test can count real currency changes.
  void SetCurrentInstrumentRateInRows(TsxCustomMoneyInstrumentList* AList) override { RatesApplied.push_back(AList); }
  // Counts the notification and then forwards it, because the base rebuilds the period columns
  // that the column-count checks expect.
  void PeriodWidthChanged(QObject* Sender, int ADelta) override
  {
    ++WidthChanges;
    TsxPortfolioControlGrid::PeriodWidthChanged(Sender, ADelta);
  }
  using TsxPortfolioControlGrid::NodeOf;

  // Adds a row with a "Holding" appointment and the given title under the parent, and gives it a
  // fresh ID. It returns null when the new row is not a portfolio category row.
  TsxPortfolioCategoryRow* AddHolding(const QString& ATitle, TsxCustomRow* AParent)
  {
    const TsxAppointment appointment{"Holding", ATitle};
    auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(GetRow(AddNewRow(&appointment, AParent)));
    if (row)
      row->SetID(QUuid::createUuid());
    return row;
  }

  // Row indexes passed to LinkPeriodRests, in call order and with repeats kept.
  std::vector<int> Linked;
  // Currency lists passed to SetCurrentInstrumentRateInRows, in call order.
  std::vector<TsxCustomMoneyInstrumentList*> RatesApplied;
  // Number of PeriodWidthChanged calls the grid has received.
  int WidthChanges = 0;
};

// FGrid, FController, NewGrid and Node used below come from this base.
class PortfolioGridFixture : public TsxPortfolioGridTest<TestGrid>
{
protected:
  // Assumes RUB exists in the global currency list, since the result is dereferenced without a
  // check.
  static QUuid Rub() { return sxConstants::GlobalCurrencyList().GetCurrency("RUB")->ID(); }
};

} // namespace

// The fixture's grid starts with 76 fixed columns plus two per period value, so 100 columns means
// 12 period values: column 76 holds the first plan period and column 99 the twelfth fact period.
TEST_F(PortfolioGridFixture, DefaultStructureHasHeadersPeriodColumnsAndTheFourGroups)
{
  ASSERT_EQ(FGrid->ColCount(), 100);
  EXPECT_EQ(FGrid->GetCol(76)->Appointment(), QByteArray("PERIOD:PLAN:1"));
  EXPECT_EQ(FGrid->GetCol(99)->Appointment(), QByteArray("PERIOD:FACT:12"));
  // Rows 0 and 1 are the two header rows; each is pinned first, shares one colour and hides its
  // title cell.
  for (int r = 0; r < 2; ++r) {
    TsxCustomRow* header = FGrid->GetRow(r);
    EXPECT_TRUE(header->IsHeader());
    EXPECT_EQ(header->Appointment(), QByteArray("GridHeader:Row:") + QByteArray::number(r));
    EXPECT_EQ(header->FixedPosition(), TsxNodeContainerFixedPos::nfpFirst);
    EXPECT_EQ(header->Color(), 0xD9FFFFu);
    EXPECT_FALSE(header->GetNode(0)->Visible());
  }
  TsxCustomCol* titles = FGrid->GetCol(0);
  EXPECT_EQ(titles->Appointment(), QByteArray("GridHeader:Col:0"));
  EXPECT_EQ(titles->Width(), 200);
  EXPECT_EQ(titles->BorderWidths().Left, 2);
  EXPECT_EQ(titles->TextLinkColor(), 0xFFFFFFu);
  // Columns 0 to 4 stay pinned on the left while the rest scroll.
  for (int c = 0; c < 5; ++c)
    EXPECT_EQ(FGrid->GetCol(c)->FixedPosition(), TsxNodeContainerFixedPos::nfpFirst) << c;
  EXPECT_EQ(FGrid->Appointment().Name, QByteArray("Portfolio"));

  // One entry per top-level group, in internal-index order 1 to 4; the sorter test depends on this
  // order.
  struct
  {
    TsxCategoryRow* Group;
    const char* Code;
    QString Title;
    int Index;
  } const groups[] = {
    {FGrid->Investments(), "Portfolio:Investments", QStringLiteral("Инвестиции"), 1},
    {FGrid->Actives(), "Portfolio:OtherActives", QStringLiteral("Прочие активы"), 2},
    {FGrid->AccountCurrents(), "Portfolio:AccountCurrent", QStringLiteral("Текущие счета"), 3},
    {FGrid->Credits(), "Portfolio:Credits", QStringLiteral("Кредиты"), 4},
  };
  for (const auto& g : groups) {
    SCOPED_TRACE(g.Code);
    ASSERT_NE(g.Group, nullptr);
    EXPECT_EQ(g.Group->Appointment(), QByteArray(g.Code));
    EXPECT_EQ(g.Group->StoredTitle(), g.Title);
    EXPECT_EQ(g.Group->InternalIndex(), g.Index);
    EXPECT_TRUE(g.Group->Readonly());
    EXPECT_FALSE(g.Group->HasParentRow());
  }
  // Cash is a kind under current accounts; only the prefix of its appointment is fixed, so the
  // check uses startsWith.
  ASSERT_NE(FGrid->AccountCurrents()->Cash(), nullptr);
  EXPECT_TRUE(FGrid->AccountCurrents()->Cash()->Appointment().startsWith("Portfolio:AccountCurrent:"));
  // Every scrollable row's title spans the hidden column beside it.
  EXPECT_EQ(FGrid->GetGridNode(0, FGrid->RowIndexOf(FGrid->Investments()))->ColSpan(), 1);
}

// Without a period controller no period columns are added, so 76 columns remain, yet the four
// groups are still built.
TEST_F(PortfolioGridFixture, WithoutAControllerOnlyTheFixedColumns)
{
  TestGrid* grid = NewGrid(nullptr);
  EXPECT_EQ(grid->ColCount(), 76);
  EXPECT_NE(grid->Investments(), nullptr);
}

// The loop starts at column 1 because the title column is checked on its own, and the visible set
// must match the main-column set exactly, with nothing extra and nothing missing.
TEST_F(PortfolioGridFixture, OnlyTheMainColumnsAreVisibleAfterSetup)
{
  const std::set<QByteArray>& shown = sxTest::PortfolioMainColumns();
  std::set<QByteArray> visible;
  for (int c = 1; c < FGrid->ColCount(); ++c)
    if (FGrid->GetCol(c)->Visible())
      visible.insert(FGrid->GetCol(c)->Appointment());
  EXPECT_EQ(visible, shown);
  EXPECT_TRUE(FGrid->GetCol(0)->Visible());
}

// Each kind row sets the four interest cells and the four fee cells read-only together; loans, for
// example, lock interest but leave fees editable, while welfare does the reverse.
TEST_F(PortfolioGridFixture, KindsAndGroupsKeepTheirOwnCellsAndReadOnlyOnes)
{
  // Fact and plan variants of the per-period and summed interest columns, checked as one block.
  const ColGetter interest[] = {&Columns::AccumulatedInterest, &Columns::AccumulatedInterestSum,
                                &Columns::AccumulatedInterestPlan, &Columns::AccumulatedInterestSumPlan};
  const ColGetter fee[] = {&Columns::AccumulatedFee, &Columns::AccumulatedFeeSum, &Columns::AccumulatedFeePlan,
                           &Columns::AccumulatedFeeSumPlan};
  struct
  {
    const char* Name;
    TsxCustomRow* Kind;
    bool InterestReadOnly, FeeReadOnly;
  } const cases[] = {
    {"cash", FGrid->AccountCurrents()->Cash(), true, true},
    {"bank accounts", FGrid->AccountCurrents()->BankAccount(), false, false},
    {"targeted loans", FGrid->Credits()->Targeted(), true, false},
    {"consumer loans", FGrid->Credits()->Consumer(), true, false},
    {"welfare", FGrid->Actives()->Welfare(), false, true},
    {"deposits", FGrid->Investments()->Deposits(), false, false},
  };
  // One read-only flag covers all four columns of each block, so a mixed setting inside a block
  // fails here.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    for (ColGetter c : interest)
      EXPECT_EQ(Node(k.Kind, c)->Readonly(), k.InterestReadOnly);
    for (ColGetter c : fee)
      EXPECT_EQ(Node(k.Kind, c)->Readonly(), k.FeeReadOnly);
  }
  // Groups and kinds hold their own money in and out; rows with children show no figures.
  for (TsxCustomRow* row : {static_cast<TsxCustomRow*>(FGrid->Investments()),
                            static_cast<TsxCustomRow*>(FGrid->Investments()->Securities())}) {
    for (ColGetter c :
         {&Columns::BringInAmount, &Columns::BringOutAmount, &Columns::AccumulatedInterest, &Columns::AccumulatedFee})
      EXPECT_EQ(Node(row, c)->CalcType(), NDC::ndcNoSubValues);
    for (ColGetter c : {&Columns::Rate, &Columns::Yield, &Columns::CurrentAmount, &Columns::StatedPercentageAnnual})
      EXPECT_EQ(Node(row, c)->ValueType(), NVT::ndvText);
  }
}

// Holdings under different kinds get their rate during the config load: cash gets 1 as a quote,
// realty and vehicles get 0 as a number, and a price already entered (5e6) survives the load.
TEST_F(PortfolioGridFixture, HoldingsGetTheirInitialRatesAndAPriceStays)
{
  TsxPortfolioCategoryRow* cash = FGrid->AddHolding(QStringLiteral("Кошелёк"), FGrid->AccountCurrents()->Cash());
  TsxPortfolioCategoryRow* flat = FGrid->AddHolding(QStringLiteral("Квартира"), FGrid->Investments()->Realty());
  TsxPortfolioCategoryRow* car = FGrid->AddHolding(QStringLiteral("Машина"), FGrid->Actives()->Vehicles());
  TsxPortfolioCategoryRow* house = FGrid->AddHolding(QStringLiteral("Дача"), FGrid->Investments()->Realty());
  // The value type is set before the value so the 5e6 is stored as a number when the load runs.
  Node(house, &Columns::Rate)->SetValueType(NVT::ndvNumeric);
  Node(house, &Columns::Rate)->SetValue(5e6);
  // The temporary guard is committed at once, so the load runs here, after all four rows exist.
  TsxGridLoadGuard(*FGrid, TsxGridLoadGuard::glpConfig, nullptr, QString()).Commit();
  struct
  {
    const char* Name;
    TsxCustomRow* Row;
    double Rate;
    NVT Type;
  } const cases[] = {
    {"cash", cash, 1, NVT::ndvQuote},
    {"realty", flat, 0, NVT::ndvNumeric},
    {"vehicle", car, 0, NVT::ndvNumeric},
    {"priced realty", house, 5e6, NVT::ndvNumeric},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Node(c.Row, &Columns::Rate)->Value(), c.Rate);
    EXPECT_EQ(Node(c.Row, &Columns::Rate)->ValueType(), c.Type);
  }
}

// After InitConfigurator a cash holding's title ends with its currency code, so "Наличные" becomes
// "Наличные RUB".
TEST_F(PortfolioGridFixture, CashHoldingShowsItsCurrencyWhileConfigured)
{
  TsxPortfolioCategoryRow* cash = FGrid->AddHolding(QStringLiteral("Наличные"), FGrid->AccountCurrents()->Cash());
  // The currency must be set before InitConfigurator, since the title is built from CurrencyCode.
  cash->SetCurrencyID(Rub());
  ASSERT_EQ(cash->CurrencyCode(), QByteArray("RUB"));
  cash->InitConfigurator();
  EXPECT_EQ(cash->Title(), QStringLiteral("Наличные RUB"));
}

// Setting the controller the grid already uses must not subscribe it twice: one width change gives
// exactly one PeriodWidthChanged call.
TEST_F(PortfolioGridFixture, SameControllerTwiceHearsEachChangeOnce)
{
  FGrid->SetPeriodController(&FController);
  FController.SetCurrentPeriodValue(2024);
  TDateTime first = 0, last = 0;
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2020, 1, 1, first));
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2024, 12, 31, last));
  FController.SetPeriodWidth(first, last);
  EXPECT_EQ(FGrid->WidthChanges, 1);
  // Column count follows the controller's new value count with the same 76 + 2 × n rule as the
  // default layout.
  EXPECT_EQ(FGrid->ColCount(), 76 + 2 * FController.PeriodValuesCount());
}

// A five-year width puts the controller into all-years mode and rebuilds the period columns
// without touching rows or the values already typed in.
TEST_F(PortfolioGridFixture, AllYearsModeRebuildsPeriodColumnsAndKeepsHoldings)
{
  TsxPortfolioCategoryRow* cash = FGrid->AddHolding(QStringLiteral("Кошелёк"), FGrid->AccountCurrents()->Cash());
  Node(cash, &Columns::BringIn)->SetValue(1000);
  Node(cash, &Columns::Rate)->SetValue(2);
  const int rows = FGrid->RowCount();
  // Cleared so that only the links made by the rebuild are counted.
  FGrid->Linked.clear();
  TDateTime first = 0, last = 0;
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2020, 1, 1, first));
  ASSERT_TRUE(TsxDateRoutines::TryEncodeDate(2024, 12, 31, last));
  FController.SetPeriodWidth(first, last);
  ASSERT_TRUE(FController.AllYearsMode());
  // The width 2020-01-01 to 2024-12-31 covers 5 years, so 76 + 2 × 5 = 86 columns, and the last
  // one, FACT:5, is titled with the last year.
  ASSERT_EQ(FController.PeriodValuesCount(), 5);
  ASSERT_EQ(FGrid->ColCount(), 86);
  EXPECT_EQ(FGrid->GetCol(85)->Appointment(), QByteArray("PERIOD:FACT:5"));
  EXPECT_EQ(FGrid->GetCol(85)->StoredTitle(), QStringLiteral("2024"));
  EXPECT_EQ(FGrid->RowCount(), rows);
  EXPECT_EQ(Node(cash, &Columns::BringIn)->Value(), 1000);
  EXPECT_EQ(Node(cash, &Columns::Rate)->Value(), 2);
  // The holding's rests are linked again; a group's period nodes take the group handler.
  const int cashIndex = FGrid->RowIndexOf(cash);
  EXPECT_NE(std::find(FGrid->Linked.begin(), FGrid->Linked.end(), cashIndex), FGrid->Linked.end());
  const int groupIndex = FGrid->RowIndexOf(FGrid->AccountCurrents());
  EXPECT_EQ(std::find(FGrid->Linked.begin(), FGrid->Linked.end(), groupIndex), FGrid->Linked.end());
  // Header rows 0 and 1 are never linked.
  for (int r : FGrid->Linked)
    EXPECT_GE(r, 2);
}

// SetCurrencies fills a grid-owned list from the global one: the count is matched, each ID is
// taken from the global currency, and each rate becomes the global rate towards the list's default
// owner.
TEST_F(PortfolioGridFixture, OwnCurrencyListTakesTheGlobalCurrencies)
{
  const TsxCurrencyList& global = sxConstants::GlobalCurrencyList();
  ASSERT_NE(global.GetCurrency("USD"), nullptr);
  TsxCurrencyList own;
  own.SetDefaultOwner("RUS");
  // A USD entry with a fresh ID and rate 1, to show that both get replaced by the global values.
  own.AddCurrency("USD", QStringLiteral("Доллар"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper(), 1);
  FGrid->SetCurrencies(&own);
  EXPECT_EQ(own.Count(), global.Count());
  for (int i = 0; i < global.Count(); ++i) {
    const TsxCurrency* g = global.GetCurrencies(i);
    SCOPED_TRACE(g->Code().constData());
    const TsxCurrency* o = own.GetCurrency(g->Code());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ID(), g->ID());
    EXPECT_DOUBLE_EQ(o->Rate(), global.GetRateEx("RUS", g->Code()));
  }
  EXPECT_TRUE(own.valid());
  // The rates hook fires once with the new list; passing the same list again is ignored.
  ASSERT_EQ(FGrid->RatesApplied.size(), 1u);
  EXPECT_EQ(FGrid->RatesApplied.front(), &own);
  // The same list again changes nothing.
  FGrid->SetCurrencies(&own);
  EXPECT_EQ(FGrid->RatesApplied.size(), 1u);
  // Detaches the local list from the grid before it leaves scope.
  FGrid->SetCurrencies(nullptr);
}

// Within bank accounts, a title with " - " after a non-empty prefix counts as a bank entry and
// sorts after plain titles; banks compare by name first, then the main currency goes first, then
// the title.
TEST_F(PortfolioGridFixture, SorterGroupsBanksAfterPlainTitlesAndPutsTheMainCurrencyFirst)
{
  TsxCustomRow* kind = FGrid->AccountCurrents()->BankAccount();
  const QUuid usd = sxConstants::GlobalCurrencyList().GetCurrency("USD")->ID();
  struct
  {
    const char* Name;
    QString TitleA;
    QUuid CurrencyA;
    QString TitleB;
    QUuid CurrencyB;
    int Sign;
  } const cases[] = {
    {"plain before bank", QStringLiteral("Счёт"), Rub(), QStringLiteral("Банк - счёт"), Rub(), -1},
    {"bank after plain", QStringLiteral("Альфа - вклад"), Rub(), QStringLiteral("Ящик"), Rub(), 1},
    {"banks by name", QStringLiteral("Альфа - б"), usd, QStringLiteral("Бета - а"), Rub(), -1},
    {"dash at the start is no bank", QStringLiteral(" - x"), Rub(), QStringLiteral("Банк - x"), Rub(), -1},
    {"same bank: main currency first", QStringLiteral("Банк  - б"), Rub(), QStringLiteral("банк - а"), usd, -1},
    {"same bank and currency: titles", QStringLiteral("Банк - б"), Rub(), QStringLiteral("Банк - а"), Rub(), 1},
    {"main currency first", QStringLiteral("Я"), Rub(), QStringLiteral("А"), usd, -1},
  };
  // A sorter built on its own; the rows it compares still come from the grid.
  TsxPortfolioControlCategorySorter sorter;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // New rows are added for every case under the same kind, so earlier rows stay in the grid.
    TsxPortfolioCategoryRow* a = FGrid->AddHolding(c.TitleA, kind);
    TsxPortfolioCategoryRow* b = FGrid->AddHolding(c.TitleB, kind);
    a->SetCurrencyID(c.CurrencyA);
    b->SetCurrencyID(c.CurrencyB);
    const int ab = sorter.Compare(a, b);
    const int ba = sorter.Compare(b, a);
    // Only the sign of Compare is checked: (x > 0) − (x < 0) maps any result to −1, 0 or 1.
    EXPECT_EQ((ab > 0) - (ab < 0), c.Sign);
    EXPECT_EQ((ba > 0) - (ba < 0), -c.Sign);
  }
  // The internal index decides first; a row is equal to itself.
  EXPECT_LT(sorter.Compare(FGrid->Investments(), FGrid->Credits()), 0);
  EXPECT_EQ(sorter.Compare(FGrid->Credits(), FGrid->Credits()), 0);
}
