// The money control: its layout for one year and for several, the saldo and the totals as
// operations reach their category cells, the plan display, the record of a new operation
// made from a cell, focus and drop rules, rows moved under another category, entities of
// loaded rows, the active period, and a random sequence of operation edits checked against
// a control rebuilt from the surviving operations after every step.

#include "core/sxCustomEventSubscriber.h"
#include "core/sxDateRoutines.h"
#include "grid/sxColConfig.h"
#include "grid/sxGridUtilClasses.h"
#include "grid/sxIPlanControllerEventsPublisher.h"
#include "grid/sxPlanController.h"
#include "money/sxCustomMoneyOperations.h"
#include "money/sxEntityRepository.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlCategoryRow.h"
#include "money/sxMoneyControlTagRow.h"
#include "money/sxMoneyEntity.h"
#include "sxTestEntity.h"
#include "core/sxGUIDRoutines.h"
#include "sxTestPeriodRelay.h"
#include "sxTestPlanRelay.h"
#include "sxTestDate.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <random>
#include <vector>

using namespace sxTest;

namespace {

using Col = TsxMoneyOperationsColumn;
using MOT = TsxMoneyOperationType;
using NVT = TsxNodeValueType;

using sxTest::Date;

// The control with the step a paint runs before it places the columns in reach.
class TsxTestMoneyControl : public TsxMoneyControl
{
public:
  using TsxMoneyControl::BeforeLayout;
  using TsxMoneyControl::TsxMoneyControl;
};

class TestOperations : public TsxCustomMoneyOperations
{
public:
  using TsxCustomMoneyOperations::TsxCustomMoneyOperations;
  int GetCategoryAggregationKind(TsxCustomRow*) override { return static_cast<int>(TsxValueAggregation::vaAdd); }
};

// One operation as the tests keep it.
struct Operation
{
  QUuid ID;
  QUuid Category;
  TDateTime Date = 0;
  double Sum = 0;
  bool IsPlan = false;
};

// A money control and the operations grid that feeds it: each operation's amount node is
// linked into the category cell of its period, plan or fact, as the binder links it.
class TsxFedControl
{
public:
  TsxFedControl(QWidget* AParent, TsxPeriodController* AController, TsxPlanController* APlans = nullptr)
  {
    Control = TsxCustomGrid::Create<TsxTestMoneyControl>(AParent);
    Control->SetPeriodController(AController);
    Control->SetPlanController(APlans);
    Control->ClearGrid();
    TsxGridLoadGuard(*Control, TsxGridLoadGuard::glpConfig, Control, QString()).Commit();
    Operations = TsxCustomGrid::Create<TestOperations>(AParent);
    Operations->SetPeriodController(AController);
    Operations->ClearGrid();
  }
  ~TsxFedControl()
  {
    Operations->teardown();
    Control->teardown();
    delete Operations;
    delete Control;
  }
  TsxFedControl(const TsxFedControl&) = delete;
  TsxFedControl& operator=(const TsxFedControl&) = delete;

  // A category of the control's row class under AParent, with the ID given or a new one.
  TsxMoneyControlCategoryRow* AddCategory(TsxCustomRow* AParent, const QUuid& AID = QUuid::createUuid())
  {
    const TsxAppointment appointment{"C" + AID.toByteArray(QUuid::Id128).left(8), QStringLiteral("Категория")};
    auto* row = dynamic_cast<TsxMoneyControlCategoryRow*>(Control->GetRow(Control->AddNewRow(&appointment, AParent)));
    row->SetID(AID);
    return row;
  }

  TsxCustomNode* Cell(const Operation& AOperation) const
  {
    TsxCustomRow* row = Control->RowByID(AOperation.Category);
    const int col = Control->Columns()->PeriodCol(AOperation.IsPlan, AOperation.Date);
    return row && col > 0 ? row->GetNode(col) : nullptr;
  }
  TsxCustomNode* AmountNode(const Operation& AOperation) const
  {
    TsxCustomRow* row = Operations->GetRow(Operations->OperationByID(AOperation.ID));
    return Operations->OperationNode(row, AOperation.IsPlan ? Col::PlanSumms : Col::FactSumms);
  }
  TsxMoneyOperationInfo Record(const Operation& AOperation) const
  {
    TsxMoneyOperationInfo info;
    info.OperationID = AOperation.ID;
    info.CategoryID = AOperation.Category;
    info.AccountID = Account;
    info.OperationType = MOT::mtpExpenses;
    info.OperationDate = AOperation.Date;
    info.Sum = AOperation.Sum;
    info.IsPlan = AOperation.IsPlan;
    return info;
  }

  void Add(const Operation& AOperation)
  {
    ASSERT_NE(Operations->AddOperation(Record(AOperation)), nullptr);
    AmountNode(AOperation)->RegisterAtSummaryNode(Cell(AOperation), TsxValueAggregation::vaAdd, true);
  }
  void Edit(const Operation& AOld, const Operation& ANew)
  {
    AmountNode(AOld)->UnRegisterFromSummaryNode(Cell(AOld), true);
    Operations->SetOperations(Operations->OperationByID(AOld.ID), Record(ANew));
    AmountNode(ANew)->RegisterAtSummaryNode(Cell(ANew), TsxValueAggregation::vaAdd, true);
  }
  void Delete(const Operation& AOperation)
  {
    AmountNode(AOperation)->UnRegisterFromSummaryNode(Cell(AOperation), true);
    Operations->DeleteRow(Operations->OperationByID(AOperation.ID));
  }

  double Value(TsxCustomRow* ARow, int ACol) const { return Control->GetGridNode(ACol, ARow->GetIndex())->Value(); }

  TsxTestMoneyControl* Control = nullptr;
  TestOperations* Operations = nullptr;
  const QUuid Account = QUuid::createUuid();
};

class MoneyControlTest : public testing::Test
{
protected:
  void SetUp() override
  {
    RegisterRelay(FPeriodRelayClass);
    RegisterRelay(FPlanRelayClass);
    FFed = std::make_unique<TsxFedControl>(FParent.get(), &FController, &FPlans);
  }
  void TearDown() override
  {
    FFed.reset();
    FParent.reset();
    UnregisterRelay(FPeriodRelayClass);
    UnregisterRelay(FPlanRelayClass);
  }
  TsxTestMoneyControl* Grid() const { return FFed->Control; }
  TsxVisualCol* Column(int AIndex) const { return dynamic_cast<TsxVisualCol*>(Grid()->GetCol(AIndex)); }

  TsxTestPeriodRelayClass FPeriodRelayClass;
  TsxTestPlanRelayClass FPlanRelayClass;
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FController;
  TsxPlanController FPlans;
  std::unique_ptr<TsxFedControl> FFed;
};

// --- layout --------------------------------------------------------------------------------

TEST_F(MoneyControlTest, LayoutOfOneYearAndOfSeveral)
{
  ASSERT_EQ(FController.Year(), 2024);
  ASSERT_EQ(Grid()->ColCount(), 31);
  EXPECT_EQ(Grid()->GetCol(0)->Appointment(), QByteArray("GridHeader:Col:0"));
  EXPECT_EQ(Grid()->GetCol(6)->Appointment(), QByteArray("Month:FACT: 3"));
  EXPECT_EQ(Grid()->GetCol(24)->Appointment(), QByteArray("Month:FACT:12"));
  EXPECT_EQ(Grid()->GetCol(25)->Appointment(), QByteArray("YearTotalsPlan"));
  EXPECT_EQ(Grid()->GetCol(26)->Appointment(), QByteArray("YearTotals"));
  EXPECT_FALSE(Column(30)->Visible()); // the incoming totals stay hidden
  for (int r = 0; r < 2; ++r) {
    TsxCustomRow* header = Grid()->GetRow(r);
    EXPECT_EQ(header->Appointment(), QByteArray("GridHeader:Row:") + QByteArray::number(r));
    EXPECT_TRUE(header->IsHeader());
    EXPECT_EQ(header->FixedPosition(), TsxNodeContainerFixedPos::nfpFirst);
    EXPECT_EQ(header->Color(), 0xD9FFFFu);
    EXPECT_FALSE(header->GetNode(0)->Visible());
  }
  // The four top rows in order, below the headers; saldo and movement read-only.
  const std::vector<std::pair<TsxCategoryRow*, int>> tops{
    {Grid()->Incomes(), 1}, {Grid()->Expenses(), 2}, {Grid()->Saldo(), 3}, {Grid()->Movement(), 4}};
  for (const auto& [row, index] : tops) {
    ASSERT_NE(row, nullptr) << index;
    EXPECT_EQ(row->InternalIndex(), index);
    EXPECT_EQ(row->ParentRow(), nullptr);
  }
  EXPECT_FALSE(Grid()->Incomes()->Readonly());
  EXPECT_FALSE(Grid()->Expenses()->Readonly());
  EXPECT_TRUE(Grid()->Saldo()->Readonly());
  EXPECT_TRUE(Grid()->Movement()->Accounts()->Readonly());
  EXPECT_TRUE(Grid()->Expenses()->Investment()->Readonly());
  EXPECT_EQ(Grid()->Movement()->FixedIndentY(), 8);
  EXPECT_EQ(Grid()->Appointment().Name, QByteArray("Overturns"));
  EXPECT_EQ(Grid()->Saldo()->Title(), QStringLiteral("Сальдо"));

  // Expense groups no longer shown, kept sorted.
  TStringList& deprecated = Grid()->DeprecatedCategories();
  ASSERT_EQ(deprecated.Count(), 7);
  EXPECT_EQ(deprecated[0], QStringLiteral("Overturns:Expenses:Baby:Other"));
  EXPECT_EQ(deprecated[6], QStringLiteral("Overturns:Expenses:Services:Other"));

  FController.SetPeriodWidth(Date(2021, 1, 1), Date(2026, 12, 31));
  ASSERT_EQ(Grid()->ColCount(), 19);
  EXPECT_EQ(Grid()->GetCol(8)->Appointment(), QByteArray("Year:FACT:2024"));
  EXPECT_EQ(Grid()->GetCol(7)->Appointment(), QByteArray("Year:PLAN:2024"));
  EXPECT_EQ(Grid()->GetCol(14)->Appointment(), QByteArray("YearTotals"));
  EXPECT_EQ(Grid()->Saldo()->Title(), QStringLiteral("Сальдо"));

  // And back to one year.
  FController.SetPeriodWidth(Date(2024, 1, 1), Date(2024, 12, 31));
  ASSERT_EQ(Grid()->ColCount(), 31);
  EXPECT_EQ(Grid()->GetCol(6)->Appointment(), QByteArray("Month:FACT: 3"));
}

// Stored rows, the deprecated paths and the analytics view find the built-in rows by codes
// that start with the grid's own appointment.
TEST_F(MoneyControlTest, BuiltInRowsAreCodedUnderOverturns)
{
  int checked = 0;
  for (int r = 0; r < Grid()->RowCount(); ++r) {
    const TsxCustomRow* row = Grid()->GetRow(r);
    if (!row || row->IsHeader() || !dynamic_cast<const TsxCategoryRow*>(row))
      continue;
    EXPECT_TRUE(row->Appointment().startsWith("Overturns:")) << row->Appointment().constData();
    ++checked;
  }
  EXPECT_GT(checked, 40);
  const std::vector<std::pair<QByteArray, TsxCustomRow*>> found{
    {"Overturns:Incomes", Grid()->Incomes()},
    {"Overturns:Incomes:Job", Grid()->Incomes()->JobIncomes()},
    {"Overturns:Expenses", Grid()->Expenses()},
    {"Overturns:Expenses:Food:Unknown", Grid()->Expenses()->Kind(0)->Unknown()},
    {"Overturns:Saldo", Grid()->Saldo()},
    {"Overturns:Accounts:Investments", Grid()->Movement()->Investments()},
  };
  for (const auto& [code, row] : found) {
    ASSERT_NE(row, nullptr) << code.constData();
    EXPECT_EQ(Grid()->RowByAppointment(code), row) << code.constData();
  }
  EXPECT_EQ(Grid()->RowByAppointment("Incomes"), nullptr);
}

// --- saldo and totals ----------------------------------------------------------------------

TEST_F(MoneyControlTest, SaldoIsIncomesLessExpensesInEveryTotal)
{
  TsxMoneyControlCategoryRow* salary = FFed->AddCategory(Grid()->Incomes()->JobIncomes());
  TsxMoneyControlCategoryRow* food = FFed->AddCategory(Grid()->Expenses()->Kind(0));
  FFed->Add({QUuid::createUuid(), salary->ID(), Date(2024, 3, 5), 300, false});
  FFed->Add({QUuid::createUuid(), food->ID(), Date(2024, 3, 9), 100, false});

  struct Case
  {
    const char* name;
    int col;
    double incomes, expenses, saldo;
  };
  const std::vector<Case> cases{
    {"March fact", 6, 300, 100, 200},
    {"year total", 26, 300, 100, 200},
    {"all-years total", 28, 300, 100, 200},
    {"April fact", 8, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Incomes(), c.col), c.incomes) << c.name;
    EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Expenses(), c.col), c.expenses) << c.name;
    EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Saldo(), c.col), c.saldo) << c.name;
  }
  EXPECT_TRUE(
    Grid()->Saldo()->GetNode(6)->ValueDisplayOptions().Contains(TsxDecimalValueDisplayOption::ndoShowPositiveSign));

  // A plan of 500 for food in March: the year's plan total and the saldo's plan follow.
  FFed->Add({QUuid::createUuid(), food->ID(), Date(2024, 3, 1), 500, true});
  EXPECT_DOUBLE_EQ(FFed->Value(food, 5), 500);
  EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Expenses(), 25), 500);
  EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Saldo(), 25), -500);
  EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Saldo(), 27), -500);
  EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Saldo(), 26), 200);

  // After the period width went and came back, the saldo is still linked once (the
  // March cells kept their operations: the first eight columns stay through a rebuild).
  FController.SetPeriodWidth(Date(2021, 1, 1), Date(2026, 12, 31));
  FController.SetPeriodWidth(Date(2024, 1, 1), Date(2024, 12, 31));
  TsxMoneyControlCategoryRow* bonus = FFed->AddCategory(Grid()->Incomes()->JobIncomes());
  FFed->Add({QUuid::createUuid(), bonus->ID(), Date(2024, 5, 5), 40, false});
  EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Saldo(), 10), 40);
  for (int col : {6, 26, 28, 25}) {
    const double expected = FFed->Value(Grid()->Incomes(), col) - FFed->Value(Grid()->Expenses(), col);
    EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Saldo(), col), expected) << col;
  }
  EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Saldo(), 26), 240);
  EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Saldo(), 28), 240);

  // The operations grid emptied (a reload): every cell and total lets its amounts go.
  FFed->Operations->ClearGrid();
  for (int col : {5, 6, 10, 25, 26, 28}) {
    EXPECT_DOUBLE_EQ(FFed->Value(food, col), 0) << col;
    EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Incomes(), col), 0) << col;
    EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Saldo(), col), 0) << col;
  }
}

TEST_F(MoneyControlTest, PlansShowAndHideWithTheController)
{
  TsxMoneyControlGridColumns* columns = Grid()->Columns();
  auto planColumnsVisible = [&](bool AVisible) {
    for (int i = 1; i <= 12; ++i)
      if (Column(columns->PeriodPlanCol(i))->Visible() != AVisible)
        return false;
    return true;
  };
  EXPECT_FALSE(Grid()->ShowPlan());
  EXPECT_TRUE(planColumnsVisible(false));
  EXPECT_FALSE(Grid()->GetRow(1)->Visible());

  FPlans.SetShowPlan(true);
  EXPECT_TRUE(Grid()->ShowPlan());
  EXPECT_TRUE(planColumnsVisible(true));
  EXPECT_TRUE(Grid()->GetRow(1)->Visible());
  EXPECT_TRUE(columns->YearTotalsPlan()->Visible());
  EXPECT_FALSE(columns->AllYearsTotalsPlan()->Visible());
  EXPECT_EQ(Grid()->GetGridNode(columns->PeriodPlanCol(3), 0)->ColSpan(), 1);

  // The grid's own switch reaches the controller.
  Grid()->SetShowPlan(false);
  EXPECT_FALSE(FPlans.ShowPlan());
  EXPECT_TRUE(planColumnsVisible(false));
  EXPECT_FALSE(Grid()->GetRow(1)->Visible());
  EXPECT_FALSE(columns->YearTotalsPlan()->Visible());
  EXPECT_EQ(Grid()->GetGridNode(columns->PeriodPlanCol(3), 0)->ColSpan(), 0);

  // A hidden fact column keeps its plan hidden; in the all-years mode the year's plan stays hidden.
  Column(columns->PeriodFactCol(4))->SetVisible(false);
  FPlans.SetShowPlan(true);
  EXPECT_FALSE(Column(columns->PeriodPlanCol(4))->Visible());
  FController.SetPeriodWidth(Date(2021, 1, 1), Date(2026, 12, 31));
  EXPECT_FALSE(Grid()->Columns()->YearTotalsPlan()->Visible());
}

// --- a new operation from a cell -----------------------------------------------------------

TEST_F(MoneyControlTest, NewOperationRecordFromACell)
{
  TsxMoneyCategoryGroup* food = Grid()->Expenses()->Kind(0);
  food->SetID(QUuid::createUuid());
  TsxMoneyControlCategoryRow* salary = FFed->AddCategory(Grid()->Incomes()->JobIncomes());
  TsxConfigurableMoneyCategoryRow* consumer = Grid()->Movement()->Loans()->Consumer();
  TsxConfigurableMoneyCategoryRow* cash = Grid()->Movement()->Accounts()->Cash();
  std::vector<TsxMoneyOperationInfo> asked;
  Grid()->SetOnGetDateForNewOperation([&](QObject*, TsxMoneyOperationInfo* AInfo) {
    asked.push_back(*AInfo);
    return Date(2024, 3, 15);
  });
  std::vector<TsxMoneyOperationInfo> requests;
  Grid()->SetOnInsertRequest([&](QObject*, TsxMoneyOperationInfo& AInfo) { requests.push_back(AInfo); });

  struct Case
  {
    const char* name;
    TsxCustomRow* row;
    int col;
    MOT type;
    bool plan;
  };
  const std::vector<Case> cases{
    {"March plan of food", food, 5, MOT::mtpExpenses, true},
    {"March fact of a salary", salary, 6, MOT::mtpIncomes, false},
    {"a loan's fact", consumer, 6, MOT::mtpPortfolioDecPos, false},
    {"cash", cash, 5, MOT::mtpPortfolioIncPos, true},
    {"the year's plan total is read-only", food, 25, MOT::mtpExpenses, false},
  };
  for (const Case& c : cases) {
    requests.clear();
    asked.clear();
    Grid()->AddNewOperationByCategoryNode(c.col, c.row->GetIndex());
    ASSERT_EQ(requests.size(), 1u) << c.name;
    const TsxMoneyOperationInfo& info = requests.front();
    EXPECT_EQ(info.CategoryID, c.row->ID()) << c.name;
    EXPECT_EQ(info.OperationType, c.type) << c.name;
    EXPECT_EQ(info.IsPlan, c.plan) << c.name;
    EXPECT_EQ(info.OperationDate, Date(2024, 3, 15)) << c.name;
    // The date is asked for the filled record.
    ASSERT_EQ(asked.size(), 1u) << c.name;
    EXPECT_EQ(asked.front().CategoryID, c.row->ID()) << c.name;
    EXPECT_EQ(asked.front().IsPlan, c.plan) << c.name;
  }
}

// --- focus, dropping, moving ---------------------------------------------------------------

TEST_F(MoneyControlTest, FocusAndDropRules)
{
  TsxMoneyCategoryGroup* other = Grid()->Incomes()->OtherIncomes();
  TsxMoneyControlCategoryRow* gift = FFed->AddCategory(other);
  TsxMoneyControlCategoryRow* prize = FFed->AddCategory(other);
  TsxMoneyControlCategoryRow* rent = FFed->AddCategory(Grid()->Incomes()->JobIncomes());
  TsxMoneyControlCategoryRow* interest = FFed->AddCategory(Grid()->Incomes()->Investment());

  auto node = [&](TsxCustomRow* ARow, int ACol) { return Grid()->GetGridNode(ACol, ARow->GetIndex()); };
  // Incomes and expenses take the focus in editable columns though their cells are sums.
  EXPECT_TRUE(Grid()->CanFocusNode(node(Grid()->Incomes(), 6)));
  EXPECT_TRUE(Grid()->CanFocusNode(node(Grid()->Expenses(), 5)));
  EXPECT_TRUE(Grid()->CanFocusNode(node(gift, 6)));
  EXPECT_FALSE(Grid()->CanFocusNode(node(Grid()->Saldo(), 6)));
  EXPECT_FALSE(Grid()->CanFocusNode(node(Grid()->Incomes(), 26))); // a read-only total
  EXPECT_FALSE(Grid()->CanFocusNode(Grid()->GetGridNode(6, 0)));   // a header

  struct Case
  {
    const char* name;
    TsxCustomRow* from;
    int fromCol;
    TsxCustomRow* to;
    int toCol;
    bool allowed;
  };
  const std::vector<Case> cases{
    {"another month of the same row", gift, 6, gift, 8, true},
    {"the same cell", gift, 6, gift, 6, false},
    {"a sibling's cell", gift, 6, prize, 6, true},
    {"a row of another parent", gift, 6, rent, 6, false},
    {"from under an investment group", interest, 6, interest, 8, true},
    {"a group with children", other, 6, Grid()->Incomes()->JobIncomes(), 6, false},
    {"onto a read-only total", gift, 6, gift, 26, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Grid()->DropAllowed(node(c.from, c.fromCol), c.toCol, c.to->GetIndex()), c.allowed) << c.name;
}

TEST_F(MoneyControlTest, ADragFromEachKindOfCellOntoEachOtherEndsAsTheDropRulesSay)
{
  TsxMoneyCategoryGroup* other = Grid()->Incomes()->OtherIncomes();
  TsxMoneyControlCategoryRow* gift = FFed->AddCategory(other);
  TsxMoneyControlCategoryRow* prize = FFed->AddCategory(other);
  TsxMoneyControlCategoryRow* rent = FFed->AddCategory(Grid()->Incomes()->JobIncomes());
  TsxMoneyControlCategoryRow* interest = FFed->AddCategory(Grid()->Incomes()->Investment());
  TsxMoneyControlCategoryRow* food = FFed->AddCategory(Grid()->Expenses()->Kind(0));
  FPlans.SetShowPlan(true);
  Grid()->SetDraggingEnabled(true);
  FParent->resize(3600, 1400);
  Grid()->setGeometry(0, 0, 3600, 1400);
  FParent->show();
  Grid()->SetColOrderChanged();
  Grid()->SetRowOrderChanged();
  Grid()->UpdateColAndRowPositions();
  std::vector<std::pair<TsxVisualNode*, TsxVisualNode*>> drops;
  Grid()->SetOnDragDropNode([&](QObject*, TsxVisualNode* ASrc, TsxVisualNode* ADst) { drops.emplace_back(ASrc, ADst); });

  struct Cell
  {
    const char* Kind;
    TsxCustomRow* Row;
    int Col;
    bool FromFigure; // what a drop of the figure of (gift, 6) onto this cell does
  };
  const std::vector<Cell> cells{
    {"a category's fact", gift, 6, false},
    {"the same category's plan", gift, 5, true},
    {"the same category's other month", gift, 8, true},
    {"a sibling's fact", prize, 6, true},
    {"a category of another group", rent, 6, false},
    {"a category under the investment group", interest, 8, false},
    {"an expense category", food, 6, false},
    {"the incomes row", Grid()->Incomes(), 6, false},
    {"the expenses row", Grid()->Expenses(), 6, false},
    {"the saldo row", Grid()->Saldo(), 6, false},
    {"the movement row", Grid()->Movement(), 6, false},
    {"a group with children", other, 6, false},
    {"a year total", gift, 26, false},
    {"a category title", gift, 0, false},
    {"a column header", Grid()->GetRow(0), 6, false},
  };
  const auto center = [&](const Cell& ACell) {
    return Grid()->NodeDisplayRect(Grid()->GetGridNode(ACell.Col, ACell.Row->GetIndex())).center();
  };
  const auto mouse = [&](QEvent::Type AType, QPoint APos, Qt::MouseButton AButton, Qt::MouseButtons AButtons) {
    QMouseEvent event(AType, QPointF(APos), QPointF(Grid()->mapToGlobal(APos)), AButton, AButtons, Qt::NoModifier);
    QCoreApplication::sendEvent(Grid(), &event);
  };
  int dragged = 0;
  for (const Cell& from : cells)
    for (const Cell& to : cells) {
      if (&from == &to)
        continue;
      SCOPED_TRACE(std::string(from.Kind) + " -> " + to.Kind);
      drops.clear();
      mouse(QEvent::MouseButtonPress, center(from), Qt::LeftButton, Qt::LeftButton);
      mouse(QEvent::MouseMove, center(to), Qt::NoButton, Qt::LeftButton);
      const bool dragging = Grid()->IsDragging();
      bool target = false;
      if (dragging) {
        ++dragged;
        Grid()->repaint();
        target = Grid()->GetNodesType(to.Col, to.Row->GetIndex()).Contains(TsxNodeTypes::ndtDragnDropTarget);
        EXPECT_EQ(target, Grid()->CanDropNodeAt(to.Col, to.Row->GetIndex()));
      }
      mouse(QEvent::MouseButtonRelease, center(to), Qt::LeftButton, Qt::NoButton);
      EXPECT_FALSE(Grid()->IsDragging());
      EXPECT_EQ(drops.size(), target ? 1u : 0u);
      if (from.Row == gift && from.Col == 6) {
        EXPECT_EQ(target, to.FromFigure);
      }
    }
  EXPECT_GT(dragged, 0);
}

TEST_F(MoneyControlTest, ARowMovedUnderAnotherCategory)
{
  TsxMoneyCategoryGroup* other = Grid()->Incomes()->OtherIncomes();
  TsxMoneyControlCategoryRow* gift = FFed->AddCategory(other);
  TsxMoneyControlCategoryRow* flowers = FFed->AddCategory(other);
  FFed->Add({QUuid::createUuid(), flowers->ID(), Date(2024, 2, 2), 70, false});
  ASSERT_DOUBLE_EQ(FFed->Value(Grid()->Incomes(), 4), 70);

  flowers->SetParentRow(gift);
  EXPECT_EQ(gift->DefaultItem(), flowers);
  EXPECT_EQ(flowers->InternalIndex(), 1);
  EXPECT_EQ(gift->GetNode(4)->CalcType(), TsxNodeValueCalcType::ndcGroupSummary);
  // The amount is summed through the new parent, once.
  EXPECT_DOUBLE_EQ(FFed->Value(gift, 4), 70);
  EXPECT_DOUBLE_EQ(FFed->Value(gift, 26), 70);
  EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Incomes(), 4), 70);
  EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Incomes(), 26), 70);
  EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Saldo(), 26), 70);

  // The columns laid out again relink every category row: the parent's year total still
  // takes its child's once, not its own periods as well.
  FController.SetPeriodWidth(Date(2021, 1, 1), Date(2026, 12, 31));
  FController.SetPeriodWidth(Date(2024, 1, 1), Date(2024, 12, 31));
  EXPECT_DOUBLE_EQ(FFed->Value(gift, 4), 70);
  EXPECT_DOUBLE_EQ(FFed->Value(gift, 26), 70);
  EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Incomes(), 26), 70);

  flowers->SetParentRow(other);
  EXPECT_EQ(gift->DefaultItem(), nullptr);
  EXPECT_EQ(flowers->InternalIndex(), other->ChildRowsCount());
  EXPECT_DOUBLE_EQ(FFed->Value(Grid()->Incomes(), 26), 70);
  EXPECT_DOUBLE_EQ(FFed->Value(flowers, 26), 70);
}

// The movement sums its groups in every column, the current accounts among them: each row's
// year and all-years totals are the sums of its months, plan and fact, also after the columns
// are laid out again.
TEST_F(MoneyControlTest, MovementTotalsAreTheSumsOfItsMonthsCurrentAccountsIncluded)
{
  TsxCustomRow* cash = Grid()->Movement()->Accounts()->Cash();
  cash->SetID(QUuid::createUuid());
  TsxCustomRow* deposit = Grid()->Movement()->Investments()->ChildRow(0);
  deposit->SetID(QUuid::createUuid());
  TsxMoneyControlGridColumns* columns = Grid()->Columns();
  auto check = [&](const char* AWhen) {
    SCOPED_TRACE(AWhen);
    struct TsxExpected
    {
      TsxCustomRow* Row;
      double March, MarchPlan;
    };
    const TsxExpected expected[] = {{Grid()->Movement(), 35, 40},
                                    {Grid()->Movement()->Accounts(), 25, 40},
                                    {cash, 25, 40},
                                    {Grid()->Movement()->Investments(), 10, 0}};
    for (const TsxExpected& row : expected) {
      SCOPED_TRACE(row.Row->Title().toStdString());
      const auto value = [&](int ACol) { return row.Row->GetNode(ACol)->Value(); };
      EXPECT_DOUBLE_EQ(value(columns->PeriodCol(false, Date(2024, 3, 1))), row.March);
      EXPECT_DOUBLE_EQ(value(columns->PeriodCol(true, Date(2024, 3, 1))), row.MarchPlan);
      EXPECT_DOUBLE_EQ(value(columns->YearTotals()->GetIndex()), row.March);
      EXPECT_DOUBLE_EQ(value(columns->AllYearsTotals()->GetIndex()), row.March);
      EXPECT_DOUBLE_EQ(value(columns->YearTotalsPlan()->GetIndex()), row.MarchPlan);
      EXPECT_DOUBLE_EQ(value(columns->AllYearsTotalsPlan()->GetIndex()), row.MarchPlan);
    }
    QString fault;
    EXPECT_TRUE(Grid()->valid(&fault)) << fault.toStdString();
  };
  FFed->Add({QUuid::createUuid(), cash->ID(), Date(2024, 3, 3), 25, false});
  FFed->Add({QUuid::createUuid(), cash->ID(), Date(2024, 3, 5), 40, true});
  FFed->Add({QUuid::createUuid(), deposit->ID(), Date(2024, 3, 4), 10, false});
  check("laid out once");
  // Columns laid out again for another period width keep it so.
  FController.SetPeriodWidth(Date(2021, 1, 1), Date(2026, 12, 31));
  FController.SetPeriodWidth(Date(2024, 1, 1), Date(2024, 12, 31));
  check("laid out again");
}

TEST_F(MoneyControlTest, TagRows)
{
  TsxMoneyCategoryGroup* food = Grid()->Expenses()->Kind(0);
  food->SetID(QUuid::createUuid());
  food->SetListedCategories(TsxListedCategories::lcatTag);
  auto addTag = [&](TsxCustomRow* AParent, TsxRowClass AClass) {
    const TsxAppointment code{"Tag", QStringLiteral("Метка")};
    TsxCustomRow* row = Grid()->GetRow(Grid()->AddNewCustomRow(AClass, &code, AParent));
    row->SetID(QUuid::createUuid());
    return dynamic_cast<TsxMoneyControlTagRow*>(row);
  };
  TsxMoneyControlTagRow* tag = addTag(food, &sxNewRow<TsxMoneyControlTagRow>);
  ASSERT_NE(tag, nullptr);
  TsxTestEntityFactory factory;
  std::shared_ptr<TsxEntityRepository> tags = TsxEntityRepository::Create(&factory);
  ASSERT_NE(tags->CreateInstanceFor(tags->Add(tag->ID()), tag), nullptr);

  std::vector<TsxMoneyOperationInfo> requests;
  Grid()->SetOnInsertRequest([&](QObject*, TsxMoneyOperationInfo& AInfo) { requests.push_back(AInfo); });
  // Without last-used values: the parent's category, the tag appended.
  Grid()->AddNewOperationByCategoryNode(5, tag->GetIndex());
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].CategoryID, food->ID());
  EXPECT_TRUE(requests[0].TagList.endsWith(";" + sxGUIDRoutines::GUIDToAnsiString(tag->ID())));
  EXPECT_EQ(requests[0].OperationType, MOT::mtpExpenses);
  EXPECT_TRUE(requests[0].IsPlan);
  // The category last used with the parent.
  TsxMoneyControlCategoryRow* dairy = FFed->AddCategory(food);
  TsxOperationEditLastUsedData lastUsed;
  lastUsed.SubCategoryID = dairy->ID();
  food->SetLastUsed(lastUsed);
  Grid()->AddNewOperationByCategoryNode(6, tag->GetIndex());
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].CategoryID, dairy->ID());
  EXPECT_FALSE(requests[1].IsPlan);

  // A tag row is never dropped onto another row.
  EXPECT_FALSE(Grid()->DropAllowed(tag->GetNode(6), 6, dairy->GetIndex()));
  EXPECT_TRUE(Grid()->DropAllowed(tag->GetNode(6), 8, tag->GetIndex()));

  // Moved under another group a tag row sorts second, an investment tag row first; moved
  // under an investment group a tag row goes.
  TsxMoneyCategoryGroup* flat = Grid()->Expenses()->Kind(1);
  tag->SetParentRow(flat);
  EXPECT_EQ(tag->InternalIndex(), 2);
  TsxMoneyControlTagRow* invest = addTag(food, &sxNewRow<TsxMoneyControlInvestTagRow>);
  invest->SetParentRow(flat);
  EXPECT_EQ(invest->InternalIndex(), 1);
  const QUuid id = tag->ID();
  tag->SetParentRow(Grid()->Expenses()->Investment());
  EXPECT_EQ(Grid()->RowByID(id), nullptr);
}

// A tag row (or an asset's row) made under a group is another breakdown of it: an amount
// in the tag row leaves the group, the expenses and the saldo as they were, whether the row
// was just made or moved there; the invariant names a tag row cell that adds into its group.
TEST_F(MoneyControlTest, ATagRowMadeUnderAGroupAddsNothingIntoIt)
{
  TsxMoneyCategoryGroup* food = Grid()->Expenses()->Kind(0);
  const int march = Grid()->Columns()->PeriodCol(false, Date(2024, 3, 5));
  const auto value = [march](TsxCustomRow* ARow) { return ARow->GetNode(march)->Value(); };
  for (const TsxRowClass rowClass : {&sxNewRow<TsxMoneyControlTagRow>, &sxNewRow<TsxMoneyControlInvestTagRow>}) {
    const TsxAppointment code{"Tag", QStringLiteral("Метка")};
    TsxCustomRow* tag = Grid()->GetRow(Grid()->AddNewCustomRow(rowClass, &code, food));
    ASSERT_TRUE(TsxMoneyControl::IsTagRow(tag));
    tag->GetNode(march)->SetValue(100);
    EXPECT_EQ(value(tag), 100);
    EXPECT_EQ(value(food), 0);
    EXPECT_EQ(value(Grid()->Expenses()), 0);
    EXPECT_EQ(value(Grid()->Saldo()), 0);
    QString fault;
    EXPECT_TRUE(Grid()->valid(&fault)) << fault.toStdString();

    tag->GetNode(march)->AsTreeNode()->RegisterAtParentNode(food->GetNode(march), true);
    EXPECT_FALSE(Grid()->valid(&fault));
    EXPECT_TRUE(fault.contains(QStringLiteral("tag row"))) << fault.toStdString();
    tag->GetNode(march)->AsTreeNode()->UnRegisterFromSummaryNode(food->GetNode(march), true);
    Grid()->DeleteRow(tag->GetIndex());
  }
}

// --- widths that follow the figures -------------------------------------------------------

// A period column whose width the user never set shows its widest figure whole (it was drawn
// smaller and higher than its row's other figures), and narrows back when the figure does;
// its configuration, which the file takes, keeps the table's own width. A width the user set
// stays as he set it, too narrow or not.
TEST_F(MoneyControlTest, PeriodColumnsShowTheirFiguresWholeUnlessTheUserSizedThem)
{
  TsxMoneyControlCategoryRow* row = FFed->AddCategory(Grid()->Expenses()->Kind(0));
  TsxMoneyControlGridColumns* columns = Grid()->Columns();
  TsxCustomCol* march = Grid()->GetCol(columns->PeriodCol(false, Date(2024, 3, 5)));
  TsxCustomCol* april = Grid()->GetCol(columns->PeriodCol(false, Date(2024, 4, 5)));
  constexpr int Own = TsxMoneyControlGridColumns::PeriodColWidth;
  april->SetWidth(50);
  const auto widthOf = [&](TsxCustomCol* ACol) {
    const std::unique_ptr<TsxColConfig> saved = TsxColConfigFactory::SaveColConfigs(Grid());
    const TsxColConfigInfo* info = saved->Find(ACol->Appointment());
    return info ? info->Width : -1;
  };
  const auto needs = [&](TsxCustomCol* ACol) {
    return Grid()->WidthToShow(ACol, row, Grid()->GetGridNode(ACol->GetIndex(), row->GetIndex())->Text());
  };
  for (TsxCustomCol* col : {march, april})
    row->GetNode(col->GetIndex())->SetValue(123456789.0);
  Grid()->BeforeLayout();
  EXPECT_GT(needs(march), Own);
  EXPECT_GE(march->Width(), needs(march));
  EXPECT_EQ(march->StoredWidth(), Own);
  EXPECT_EQ(widthOf(march), Own);
  EXPECT_EQ(april->Width(), 50);
  EXPECT_EQ(widthOf(april), 50);

  row->GetNode(march->GetIndex())->SetValue(5);
  Grid()->BeforeLayout();
  EXPECT_EQ(march->Width(), Own);
  EXPECT_EQ(april->Width(), 50);
}

// A figure under a folded group counts as much as one in view: unfolding the group shows it
// whole at once, not as "###" in a column the user never sized (unfolding changes no figure).
// A refund under the same kind leaves the kind's own total short.
TEST_F(MoneyControlTest, AFigureUnderAFoldedGroupShowsWholeWhenTheGroupUnfolds)
{
  auto* kind = dynamic_cast<TsxTreeRow*>(Grid()->Expenses()->Kind(0));
  ASSERT_NE(kind, nullptr);
  TsxMoneyControlCategoryRow* food = FFed->AddCategory(kind);
  TsxMoneyControlCategoryRow* refund = FFed->AddCategory(kind);
  TsxCustomCol* march = Grid()->GetCol(Grid()->Columns()->PeriodCol(false, Date(2024, 3, 5)));
  food->GetNode(march->GetIndex())->SetValue(123456789.0);
  refund->GetNode(march->GetIndex())->SetValue(-123456000.0);
  kind->SetCollapsed(true);
  Grid()->BeforeLayout();
  kind->SetCollapsed(false);
  Grid()->BeforeLayout();
  const QString text = food->GetNode(march->GetIndex())->Text();
  EXPECT_GE(march->Width(), Grid()->WidthToShow(march, food, text)) << text.toStdString();
  EXPECT_EQ(march->StoredWidth(), TsxMoneyControlGridColumns::PeriodColWidth);
}

// --- entities, active period ---------------------------------------------------------------

TEST_F(MoneyControlTest, LoadedCategoriesKeepAnEntity)
{
  TsxMoneyControlCategoryRow* gift = FFed->AddCategory(Grid()->Incomes()->OtherIncomes());
  std::shared_ptr<IsxEntityRepository> repository = Grid()->EntityRepository();
  ASSERT_NE(repository, nullptr);
  EXPECT_EQ(repository->Get(gift->ID()), nullptr);
  gift->Loaded();
  std::shared_ptr<IsxEntity> entity = repository->Get(gift->ID());
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(gift->GetEntity(), entity);
  auto accounting = std::dynamic_pointer_cast<TsxAccountingEntity>(entity);
  ASSERT_NE(accounting, nullptr);
  EXPECT_EQ(accounting->AccountingRole(), TsxAccountingRole::acroIncome);

  const QUuid id = gift->ID();
  Grid()->DeleteRow(gift->GetIndex());
  EXPECT_EQ(repository->Get(id), nullptr);

  TsxMoneyControlCategoryRow* prize = FFed->AddCategory(Grid()->Incomes()->OtherIncomes());
  prize->Loaded();
  EXPECT_GT(repository->Count(), 0);
  Grid()->ClearGrid();
  EXPECT_EQ(repository->Count(), 0);
}

TEST_F(MoneyControlTest, ActivePeriodFollowsTheFocusedColumn)
{
  TsxMoneyControlCategoryRow* gift = FFed->AddCategory(Grid()->Incomes()->OtherIncomes());
  // Nothing focused: today's month (the clock says June).
  EXPECT_EQ(Grid()->ActivePeriodIndex(), 6);
  Grid()->SetFocusedNode(6, gift->GetIndex());
  EXPECT_EQ(Grid()->ActivePeriodIndex(), 3);
  Grid()->SetFocusedNode(26, gift->GetIndex());
  EXPECT_EQ(Grid()->ActivePeriodIndex(), 6);

  Grid()->SetActivePeriodIndex(9);
  EXPECT_EQ(Grid()->FocusedNode(), Grid()->GetGridNode(18, gift->GetIndex()));
  EXPECT_EQ(Grid()->ActivePeriodIndex(), 9);
  FPlans.SetShowPlan(true);
  Grid()->SetActivePeriodIndex(2);
  EXPECT_EQ(Grid()->FocusedNode(), Grid()->GetGridNode(3, gift->GetIndex()));
  EXPECT_EQ(Grid()->ActivePeriodIndex(), 2);
  Grid()->SetActivePeriodIndex(13); // no such period: nothing moves
  EXPECT_EQ(Grid()->ActivePeriodIndex(), 2);
}

// A window that holds the table at its own widths, figures that need wider columns: the
// active period still comes into view (its previous month at the left edge), not January.
TEST_F(MoneyControlTest, TheActivePeriodComesIntoViewAtTheWidthsItsFiguresNeed)
{
  TsxMoneyControlCategoryRow* food = FFed->AddCategory(Grid()->Expenses()->Kind(0));
  TsxMoneyControlGridColumns* columns = Grid()->Columns();
  for (int month = 1; month <= 12; ++month)
    food->GetNode(columns->PeriodFactCol(month))->SetValue(123456789.0);
  Grid()->SetColOrderChanged();
  Grid()->SetRowOrderChanged();
  Grid()->UpdateColAndRowPositions();
  const int own = Grid()->GetGridWidth();
  auto* horz = new QScrollBar(Qt::Horizontal, FParent.get());
  Grid()->SetHorzScroller(horz);
  FParent->resize(own + 40, 600);
  Grid()->setGeometry(0, 0, own + 20, 600);
  FParent->show();
  Grid()->UpdateScrollers(true);
  ASSERT_TRUE(horz->isHidden()) << "the table does not fit its window at its own widths";

  Grid()->SetActivePeriodIndex(11);
  const auto* october = dynamic_cast<const TsxVisualCol*>(Grid()->GetCol(columns->PeriodFactCol(10)));
  ASSERT_NE(october, nullptr);
  EXPECT_GT(Grid()->GetCol(columns->PeriodFactCol(11))->Width(), TsxMoneyControlGridColumns::PeriodColWidth);
  EXPECT_EQ(Grid()->FirstVisibleCol(), october->VisualIndex());
  EXPECT_GT(Grid()->HorzPosition(), 0);
}

// --- a random sequence against a rebuilt control -------------------------------------------

// Every numeric node of two controls built alike.
void ExpectSameNodes(TsxMoneyControl* A, TsxMoneyControl* B, int AStep)
{
  ASSERT_EQ(A->RowCount(), B->RowCount()) << AStep;
  ASSERT_EQ(A->ColCount(), B->ColCount()) << AStep;
  for (int r = 2; r < A->RowCount(); ++r)
    for (int c = 1; c < A->ColCount(); ++c) {
      TsxCustomNode* a = A->GetGridNode(c, r);
      TsxCustomNode* b = B->GetGridNode(c, r);
      ASSERT_TRUE(a && b) << AStep;
      if (a->ValueType() == NVT::ndvText)
        continue;
      ASSERT_NEAR(a->Value(), b->Value(), 1e-6)
        << "step " << AStep << ": " << A->GetRow(r)->Appointment().constData() << " col " << c;
    }
}

// The invariant holds for a control fed by operations, and says where a total lost a period.
TEST_F(MoneyControlTest, ValidFindsATotalThatMissesAPeriod)
{
  TsxMoneyControlCategoryRow* food = FFed->AddCategory(Grid()->Expenses()->Kind(0));
  const Operation operation{QUuid::createUuid(), food->ID(), Date(2024, 3, 5), 100, false};
  FFed->Add(operation);
  QString fault;
  ASSERT_TRUE(Grid()->valid(&fault)) << fault.toStdString();
  TsxCustomNode* march = FFed->Cell(operation);
  march->AsTreeNode()->UnRegisterFromSummaryNode(food->GetNode(Grid()->Columns()->YearTotals()->GetIndex()), true);
  EXPECT_FALSE(Grid()->valid(&fault));
  EXPECT_TRUE(fault.contains(QStringLiteral("year total"))) << fault.toStdString();
}

TEST_F(MoneyControlTest, RandomEditsMatchAControlRebuiltFromTheSurvivingOperations)
{
  // Categories at several depths under incomes and expenses, made alike in every control.
  std::vector<QUuid> ids;
  for (int i = 0; i < 6; ++i)
    ids.push_back(QUuid::createUuid());
  auto addCategories = [&ids](TsxFedControl& AFed) {
    TsxMoneyControl* grid = AFed.Control;
    AFed.AddCategory(grid->Incomes()->JobIncomes(), ids[0]);
    TsxMoneyControlCategoryRow* side = AFed.AddCategory(grid->Incomes()->OnTheSide()->Freelance(), ids[1]);
    AFed.AddCategory(side, ids[2]);
    AFed.AddCategory(grid->Expenses()->Kind(0), ids[3]);
    AFed.AddCategory(grid->Expenses()->Kind(5), ids[4]);
    AFed.AddCategory(grid->Expenses()->Others(), ids[5]);
  };
  addCategories(*FFed);
  // The category of index 1 has a child: operations go to the other five.
  const std::vector<QUuid> leaves{ids[0], ids[2], ids[3], ids[4], ids[5]};

  std::mt19937 random(20240620u);
  auto pick = [&random](int ACount) { return static_cast<int>(random() % static_cast<unsigned>(ACount)); };
  auto randomOperation = [&](const QUuid& AID) {
    return Operation{AID, leaves[static_cast<std::size_t>(pick(5))], Date(2024, 1 + pick(12), 1 + pick(28)),
                     static_cast<double>(pick(100000)) / 100.0, pick(3) == 0};
  };
  std::map<QUuid, Operation> alive;
  std::unique_ptr<TsxFedControl> rebuilt;
  for (int step = 0; step < 300; ++step) {
    const int action = alive.size() < 3 ? 0 : pick(6);
    if (action <= 1) {
      const Operation operation = randomOperation(QUuid::createUuid());
      FFed->Add(operation);
      alive[operation.ID] = operation;
    } else {
      auto it = std::next(alive.begin(), pick(static_cast<int>(alive.size())));
      Operation changed = it->second;
      switch (action) {
      case 2: changed.Sum = static_cast<double>(pick(100000)) / 100.0; break;
      case 3: changed.Date = Date(2024, 1 + pick(12), 1 + pick(28)); break;
      case 4:
        changed.Category = leaves[static_cast<std::size_t>(pick(5))];
        changed.IsPlan = !changed.IsPlan;
        break;
      default:
        FFed->Delete(it->second);
        alive.erase(it);
        break;
      }
      if (action != 5) {
        FFed->Edit(it->second, changed);
        it->second = changed;
      }
    }
    if (HasFatalFailure())
      return;
    QString fault;
    ASSERT_TRUE(FFed->Control->valid(&fault)) << "step " << step << ": " << fault.toStdString();

    // The reference is made anew every twentieth step; in between its operations grid is
    // emptied (every link goes with its operation) and filled with the survivors again.
    if (step % 20 == 0) {
      rebuilt.reset();
      rebuilt = std::make_unique<TsxFedControl>(FParent.get(), &FController);
      addCategories(*rebuilt);
    } else {
      rebuilt->Operations->ClearGrid();
    }
    for (const auto& [id, operation] : alive)
      rebuilt->Add(operation);
    ExpectSameNodes(FFed->Control, rebuilt->Control, step);
    ASSERT_TRUE(rebuilt->Control->valid(&fault)) << "step " << step << ": " << fault.toStdString();
    // And the saldo against the operations themselves, for the year.
    double fact = 0, plan = 0;
    for (const auto& [id, operation] : alive) {
      const bool income = operation.Category == ids[0] || operation.Category == ids[2];
      (operation.IsPlan ? plan : fact) += income ? operation.Sum : -operation.Sum;
    }
    ASSERT_NEAR(FFed->Value(Grid()->Saldo(), 26), fact, 1e-6) << step;
    ASSERT_NEAR(FFed->Value(Grid()->Saldo(), 25), plan, 1e-6) << step;
    ASSERT_NEAR(FFed->Value(Grid()->Saldo(), 28), fact, 1e-6) << step;
  }
}

} // namespace
