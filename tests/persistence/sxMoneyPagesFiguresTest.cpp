// The figures the money pages show, read from the real pages (their grids, binder and
// loaders) at every moment of a session: the month rows of the operations list, the
// portfolio once its page has been shown, a figure in every column of the money control.

#include "pages/sxMoneyPages.h"

#include "core/sxDateRoutines.h"
#include "core/sxDisplaySettingsController.h"
#include "core/sxFile.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "money/sxAccountingGroups.h"
#include "money/sxHistoryOperations.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGroups.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyOperationRow.h"
#include "money/sxMoneyOperations.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxPortfolioControl.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "money/sxTagsControl.h"
#include "pages/sxBindManager.h"
#include "pages/sxMoneyCategoryTabs.h"
#include "persistence/sxPatchNewFile.h"
#include "persistence/sxTreeGridLoader.h"
#include "money/sxPortfolioCategoryRow.h"
#include "pages/sxMoneyOperationsFilters.h"
#include "support/sxTestSupport.h"

#include <QRegularExpression>
#include <QSet>
#include <QCoreApplication>
#include <QFile>
#include <QDialog>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

using MT = TsxMoneyOperationType;
using Col = TsxMoneyOperationsColumn;
using PCols = TsxPortfolioControlGridColumns;

using sxTest::Date;

class MoneyPagesFiguresTest : public testing::Test
{
protected:
  void SetUp() override { Open(); }
  void TearDown() override
  {
    Pages.reset();
    TsxFiles::Clear();
    TsxBindManager::Reset();
  }
  // The pages as the program starts them: the configuration and the data of the file (none
  // the first time), with a food category, job incomes and the cash account in use.
  void Open(bool ADeferHistory = false)
  {
    Pages = std::make_unique<TsxMoneyPages>();
    Pages->resize(800, 600);
    Pages->show();
    Pages->SetFileFolder(sxTest::HomeFolder());
    Pages->SetConfigFileName(QStringLiteral("book.xml"));
    Pages->SetDataFileName(QStringLiteral("book.xml"));
    Pages->LoadConfig(Pages->DataFilePathName());
    if (ADeferHistory)
      Pages->DeferHistoryLoad();
    Pages->LoadData(Pages->DataFilePathName());
    ASSERT_TRUE(Pages->DataLoadOK());
    Year = Pages->GetPeriodController()->Year();
    Food = Pages->MoneyControl()->Expenses()->Kind(0);
    Job = Pages->MoneyControl()->Incomes()->JobIncomes();
    TsxTreeRow* cashKind = Pages->Portfolio()->AccountCurrents()->Cash();
    ASSERT_GT(cashKind->ChildRowsCount(), 0);
    Cash = cashKind->ChildRow(0);
    // IDs travel with the configuration: give them once, keep them after a restart.
    if (Food->ID() != FoodID) {
      Food->SetID(FoodID);
      Job->SetID(JobID);
    }
    CashID = Cash->ID();
  }
  // Saved by the system and opened again, as after a restart.
  void Restart(bool ADeferHistory = false)
  {
    Pages->SaveConfig(Pages->DataFilePathName());
    Pages->SaveData(Pages->DataFilePathName());
    TsxFiles::FlushBuffers();
    Pages.reset();
    TsxFiles::Clear();
    TsxBindManager::Reset();
    Open(ADeferHistory);
  }
  // An operation of the year shown, or of AYear in the history.
  QUuid Add(MT AType, double ASum, int AMonth, bool AIsPlan = false, int AYear = 0)
  {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = AType;
    info.CategoryID = AType == MT::mtpIncomes ? JobID : FoodID;
    info.AccountID = CashID;
    info.OperationDate = Date(AYear ? AYear : Year, AMonth, 10);
    info.IsPlan = AIsPlan;
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
    TsxCustomMoneyOperations* grid = AYear && AYear != Year ? static_cast<TsxCustomMoneyOperations*>(Pages->HystOps())
                                                            : Pages->Operations();
    EXPECT_NE(grid->AddOperation(info), nullptr);
    return info.OperationID;
  }
  void Delete(const QUuid& AID)
  {
    TsxMoneyOperations* operations = Pages->Operations();
    operations->DeleteRow(operations->OperationByID(AID));
  }
  // The month row of the operations list: its fact and its plan figure.
  double MonthRow(int AMonth, bool AIsPlan = false) const
  {
    TsxMoneyOperations* operations = Pages->Operations();
    TsxMoneyOperationRow* period = operations->PeriodGroupRows().at(static_cast<std::size_t>(AMonth - 1));
    return operations->OperationNode(period, AIsPlan ? Col::PlanSumms : Col::FactSumms)->Value();
  }
  double CashFigure(TsxVisualCol* (PCols::*AColumn)() const) const
  {
    return Cash->GetNode((Pages->Portfolio()->PortfolioColumns()->*AColumn)()->GetIndex())->Value();
  }
  void ShowPage(const QByteArray& AName)
  {
    const int index = Pages->IndexOf(AName);
    ASSERT_GE(index, 0) << AName.constData();
    Pages->SetActivePage(index);
    ASSERT_EQ(Pages->ActivePage(), index);
  }

  const QUuid FoodID = QUuid::createUuid();
  const QUuid JobID = QUuid::createUuid();
  std::unique_ptr<TsxMoneyPages> Pages;
  int Year = 0;
  TsxCustomRow* Food = nullptr;
  TsxCustomRow* Job = nullptr;
  TsxCustomRow* Cash = nullptr;
  QUuid CashID;
};

} // namespace

// An income of 80,000 and an expense of 150 in March: the March row shows +79,850 whether the
// facts hang under "Вне плана" or straight under the month, after an edit, a deletion and a
// restart, and whatever is added after the restart.
TEST_F(MoneyPagesFiguresTest, AMonthRowOfTheOperationsListShowsItsMonthsSaldoAtEveryMoment)
{
  for (const bool showPlan : {true, false}) {
    SCOPED_TRACE(showPlan ? "plans shown" : "plans hidden");
    Pages->PlanController()->SetShowPlan(showPlan);
    const QUuid income = Add(MT::mtpIncomes, 80000, 3);
    const QUuid expense = Add(MT::mtpExpenses, 150, 3);
    EXPECT_EQ(MonthRow(3), 79850);
    EXPECT_EQ(MonthRow(4), 0);
    const QUuid plan = Add(MT::mtpExpenses, 1000, 3, true);
    EXPECT_EQ(MonthRow(3, true), -1000);
    EXPECT_EQ(MonthRow(3), 79850);
    Delete(expense);
    EXPECT_EQ(MonthRow(3), 80000);
    Delete(income);
    Delete(plan);
    EXPECT_EQ(MonthRow(3), 0);
    EXPECT_EQ(MonthRow(3, true), 0);
  }

  Add(MT::mtpIncomes, 80000, 3);
  Add(MT::mtpExpenses, 150, 3);
  Restart();
  EXPECT_EQ(MonthRow(3), 79850);
  Add(MT::mtpExpenses, 50, 3);
  Add(MT::mtpExpenses, 25, 5);
  EXPECT_EQ(MonthRow(3), 79800);
  EXPECT_EQ(MonthRow(5), -25);
}

// The portfolio follows every operation added, edited or deleted, also once its page has been
// shown and left.
TEST_F(MoneyPagesFiguresTest, ThePortfolioFollowsNewOperationsAfterItsPageWasShown)
{
  Add(MT::mtpIncomes, 1335, 2);
  ASSERT_EQ(CashFigure(&PCols::CurrentSum), 1335);
  ShowPage("Portfolio");
  QCoreApplication::processEvents();
  const QUuid expense = Add(MT::mtpExpenses, 100, 3);
  EXPECT_EQ(CashFigure(&PCols::BringOut), 100);
  EXPECT_EQ(CashFigure(&PCols::CurrentSum), 1235);
  ShowPage("Operations");
  Add(MT::mtpExpenses, 35, 3);
  EXPECT_EQ(CashFigure(&PCols::CurrentSum), 1200);
  ShowPage("Portfolio");
  EXPECT_EQ(CashFigure(&PCols::CurrentSum), 1200);
  {
    TsxMoneyOperations* operations = Pages->Operations();
    TsxMoneyOperationInfo info;
    operations->GetOperations(operations->OperationByID(expense), info);
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = 200;
    operations->SetOperations(operations->OperationByID(expense), info);
  }
  EXPECT_EQ(CashFigure(&PCols::CurrentSum), 1100);
  Delete(expense);
  EXPECT_EQ(CashFigure(&PCols::BringOut), 35);
  EXPECT_EQ(CashFigure(&PCols::CurrentSum), 1300);
}

// A category the user adds is a leaf like the others: an expense of 12.50 reads 12,50 in its
// month, its year and all years alike, and 13 in each when the settings show whole numbers.
TEST_F(MoneyPagesFiguresTest, AFigureOfALeafRowReadsTheSameInEveryColumnThatShowsIt)
{
  TsxMoneyControl* control = Pages->MoneyControl();
  const TsxAppointment bread{"Bread", QStringLiteral("Хлеб")};
  TsxCustomRow* row = control->GetRow(control->AddNewRow(&bread, Food));
  ASSERT_NE(row, nullptr);
  row->SetID(QUuid::createUuid());
  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.OperationType = MT::mtpExpenses;
  info.CategoryID = row->ID();
  info.AccountID = CashID;
  info.OperationDate = Date(Year, 4, 10);
  info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = 12.5;
  ASSERT_NE(Pages->Operations()->AddOperation(info), nullptr);

  const IsxMoneyControlGridColumns* columns = control->Columns();
  for (const auto& [mode, shown] : {std::pair{TsxCurrencyDisplayMode::cudmWhenNeeded, "12,50"},
                                    std::pair{TsxCurrencyDisplayMode::cudmNoChange, "13"},
                                    std::pair{TsxCurrencyDisplayMode::cudmFull, "12,50"}}) {
    Pages->DisplaySettings()->SetCurrencyDisplayMode(mode);
    for (TsxVisualCol* col : {static_cast<TsxVisualCol*>(control->GetCol(columns->PeriodCol(false, info.OperationDate))),
                              columns->YearTotals(), columns->AllYearsTotals()}) {
      TsxCustomNode* node = row->GetNode(col->GetIndex());
      ASSERT_EQ(node->Value(), 12.5) << col->Appointment().constData();
      EXPECT_EQ(node->Text(), QString::fromLatin1(shown)) << col->Appointment().constData() << " " << shown;
    }
  }
}

// The past years left for after the first paint: the year shown is whole and editable before
// they come; a save before they come keeps them in the file; the portfolio page waits for
// them; they count once, beside the edits made before, which are still unsaved.
TEST_F(MoneyPagesFiguresTest, PastYearsLoadedAfterTheFirstPaintCountOnceBesideTheEditsMadeBefore)
{
  Add(MT::mtpExpenses, 300, 6, false, Year - 1);
  Add(MT::mtpExpenses, 7, 6, false, Year - 3);
  Add(MT::mtpIncomes, 1000, 2);
  Restart(true);
  ASSERT_TRUE(Pages->HistoryPending());
  EXPECT_EQ(Pages->HystOps()->OperationCount(), 0);
  EXPECT_EQ(MonthRow(2), 1000);

  Add(MT::mtpExpenses, 50, 3);
  EXPECT_EQ(MonthRow(3), -50);
  // A save now writes the past years as the file holds them.
  Pages->SaveData(Pages->DataFilePathName());
  TsxFiles::FlushBuffers();
  Add(MT::mtpExpenses, 25, 4);
  ASSERT_TRUE(Pages->DataChanged());
  ASSERT_TRUE(Pages->HistoryPending());

  ShowPage("Portfolio");
  EXPECT_FALSE(Pages->HistoryPending());
  EXPECT_EQ(Pages->HystOps()->OperationCount(), 2);
  EXPECT_EQ(CashFigure(&PCols::Incoming_BringOut), 307);
  EXPECT_EQ(CashFigure(&PCols::BringOut), 75);
  EXPECT_EQ(CashFigure(&PCols::BringIn), 1000);
  EXPECT_EQ(MonthRow(3), -50);
  EXPECT_EQ(MonthRow(4), -25);
  EXPECT_TRUE(Pages->DataChanged()) << "the edit made before the past years came is still to be saved";

  Restart();
  EXPECT_FALSE(Pages->HistoryPending());
  EXPECT_EQ(Pages->HystOps()->OperationCount(), 2);
  EXPECT_EQ(Pages->Operations()->OperationCount(), 3);
  EXPECT_EQ(CashFigure(&PCols::Incoming_BringOut), 307);
  EXPECT_EQ(CashFigure(&PCols::BringOut), 75);
}

// Left alone, the past years come a year at a time, newest first, each step after the events
// queued before it; until the last is in they count as still to come (whatever waits for them
// waits), an edit of the year shown made between the steps stays, and all of them count once,
// as a full load counts them: the years before a year without operations and the year after
// the one shown come in the last read.
TEST_F(MoneyPagesFiguresTest, PastYearsComeAYearAtATimeAndCountOnlyOnceAllAreIn)
{
  Add(MT::mtpExpenses, 300, 6, false, Year - 1);
  Add(MT::mtpExpenses, 20, 6, false, Year - 2);
  Add(MT::mtpExpenses, 7, 6, false, Year - 4);
  Add(MT::mtpExpenses, 5, 6, true, Year + 1);
  Restart(true);
  ASSERT_TRUE(Pages->HistoryPending());
  int waited = 0;
  Pages->WhenHistoryLoaded([&waited] { ++waited; });
  Pages->MoneyControl()->repaint();
  std::vector<std::vector<int>> seen; // the years held after each step, while still to come
  for (int i = 0; i < 50 && Pages->HistoryPending(); ++i) {
    QCoreApplication::processEvents();
    std::vector<int> years;
    for (const int year : {Year - 4, Year - 2, Year - 1, Year + 1})
      if (Pages->HystOps()->YearGroup(year))
        years.push_back(year);
    if (Pages->HistoryPending() && !years.empty() && (seen.empty() || seen.back() != years)) {
      EXPECT_EQ(waited, 0) << "nothing that needs the past years runs before all are in";
      seen.push_back(years);
      if (seen.size() == 1)
        Add(MT::mtpExpenses, 50, 3);
    }
  }
  ASSERT_FALSE(Pages->HistoryPending());
  const std::vector<std::vector<int>> steps{{Year - 1}, {Year - 2, Year - 1}};
  EXPECT_EQ(seen, steps);
  EXPECT_EQ(waited, 1);
  EXPECT_EQ(Pages->HystOps()->OperationCount(), 4);
  EXPECT_EQ(CashFigure(&PCols::Incoming_BringOut), 327);
  EXPECT_EQ(CashFigure(&PCols::BringOut), 50);
  EXPECT_EQ(MonthRow(3), -50);
  EXPECT_TRUE(Pages->DataChanged()) << "the edit made between the steps is still to be saved";

  Pages->SaveData(Pages->DataFilePathName());
  TsxFiles::FlushBuffers();
  Restart();
  EXPECT_EQ(Pages->HystOps()->OperationCount(), 4);
  EXPECT_EQ(Pages->Operations()->OperationCount(), 1);
  EXPECT_EQ(CashFigure(&PCols::Incoming_BringOut), 327);
  EXPECT_EQ(CashFigure(&PCols::BringOut), 50);
}

// A category tab of the money control shows the year shown only, as the money control does: made
// active while the past years are still to come, it does not wait for them, and it shows its whole
// list at once, although the filter filling it had not had its turn yet.
TEST_F(MoneyPagesFiguresTest, ACategoryTabShownBeforeThePastYearsCameShowsItsWholeListWithoutThem)
{
  for (const int month : {2, 3, 4})
    Add(MT::mtpExpenses, 10.0 * month, month);
  Add(MT::mtpIncomes, 1000, 2);
  Add(MT::mtpExpenses, 300, 6, false, Year - 1);
  Restart(true);
  ASSERT_TRUE(Pages->HistoryPending());
  const int index = Pages->AddCategoryTab(TsxCustomCategoryTab::CategoryClassOf<TsxMoneyCategoryTab>(),
                                          sxFilterClassOf<TsxMoneyOperationsFilterByCategory>(),
                                          Pages->MoneyControl()->Expenses()->Kind(0));
  auto* tab = dynamic_cast<TsxMoneyCategoryTab*>(Pages->GetTabInfo(index).PageContainer.data());
  ASSERT_NE(tab, nullptr);

  Pages->SetActivePage(index);
  ASSERT_EQ(Pages->ActivePage(), index);
  EXPECT_TRUE(Pages->HistoryPending()) << "the tab shows nothing of the past years";
  EXPECT_EQ(Pages->HystOps()->OperationCount(), 0);
  EXPECT_EQ(tab->Operations()->OperationCount(), 3) << "the whole list as soon as the tab is shown";
  EXPECT_EQ(tab->Operations()->LoadingCount(), 0);

  ShowPage("Portfolio");
  EXPECT_FALSE(Pages->HistoryPending()) << "the portfolio's figures take in the past years";
  EXPECT_EQ(tab->Operations()->OperationCount(), 3);
}

// A dialog the user has open runs its own event loop: no year step runs under it, so what it
// shows stays as it was until it closes; then the steps go on.
TEST_F(MoneyPagesFiguresTest, NoPastYearComesWhileADialogIsOpen)
{
  Add(MT::mtpExpenses, 300, 6, false, Year - 1);
  Restart(true);
  ASSERT_TRUE(Pages->HistoryPending());
  QDialog dialog;
  dialog.setModal(true);
  dialog.show();
  Pages->MoneyControl()->repaint();
  for (int i = 0; i < 10; ++i)
    QCoreApplication::processEvents();
  EXPECT_EQ(Pages->HystOps()->OperationCount(), 0);
  EXPECT_TRUE(Pages->HistoryPending());
  dialog.hide();
  for (int i = 0; i < 100 && Pages->HistoryPending(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  EXPECT_FALSE(Pages->HistoryPending());
  EXPECT_EQ(CashFigure(&PCols::Incoming_BringOut), 300);
}

// Left alone, the past years load right after the money control's first whole paint, and what
// waits for them runs then, once.
TEST_F(MoneyPagesFiguresTest, PastYearsLoadOnTheirOwnOnceTheMainTableHasPainted)
{
  Add(MT::mtpExpenses, 300, 6, false, Year - 1);
  Restart(true);
  ASSERT_TRUE(Pages->HistoryPending());
  int waited = 0;
  Pages->WhenHistoryLoaded([&waited] { ++waited; });
  EXPECT_EQ(waited, 0);
  Pages->MoneyControl()->repaint();
  for (int i = 0; i < 50 && Pages->HistoryPending(); ++i)
    QCoreApplication::processEvents();
  EXPECT_FALSE(Pages->HistoryPending());
  EXPECT_EQ(waited, 1);
  EXPECT_EQ(Pages->HystOps()->OperationCount(), 1);
  EXPECT_EQ(CashFigure(&PCols::Incoming_BringOut), 300);
  Pages->WhenHistoryLoaded([&waited] { ++waited; });
  EXPECT_EQ(waited, 2);
  EXPECT_FALSE(Pages->DataChanged());
}

namespace {

// Every figure of the grids that follow from the operations, row by row.
std::vector<double> FiguresOf(TsxCustomGrid* AGrid)
{
  std::vector<double> result;
  for (int r = 0; r < AGrid->RowListCount(); ++r) {
    TsxCustomRow* row = AGrid->GetRow(r);
    for (int c = 0; c < row->NodesCount(); ++c)
      if (TsxCustomNode* node = row->GetNode(c); node->ValueType() != TsxNodeValueType::ndvText)
        result.push_back(node->Value());
  }
  return result;
}

} // namespace

// This year's operations and the past years load one after the other and the grids bound to
// both recalculate once, after the past years: every figure is what a recalculation from
// scratch gives, and what the same file shows when the past years come later, on their own.
TEST_F(MoneyPagesFiguresTest, APastYearsLoadRightAfterThisYearsShowsTheFiguresOfSeparateLoads)
{
  Add(MT::mtpExpenses, 300, 6, false, Year - 1);
  Add(MT::mtpIncomes, 4000, 11, false, Year - 2);
  Add(MT::mtpExpenses, 7, 6, false, Year - 3);
  Add(MT::mtpIncomes, 1000, 2);
  Add(MT::mtpExpenses, 120, 5, true);
  Add(MT::mtpExpenses, 45.5, 5);
  Restart();
  ASSERT_EQ(Pages->HystOps()->OperationCount(), 3);
  const auto grids = [this] {
    return std::vector<TsxCustomGrid*>{Pages->MoneyControl(), Pages->Portfolio(), Pages->Tags()};
  };
  std::vector<std::vector<double>> joint;
  for (TsxCustomGrid* grid : grids())
    joint.push_back(FiguresOf(grid));
  EXPECT_EQ(CashFigure(&PCols::Incoming_BringOut), 307);
  EXPECT_EQ(CashFigure(&PCols::Incoming_BringIn), 4000);
  EXPECT_EQ(CashFigure(&PCols::BringOut), 45.5);
  EXPECT_EQ(MonthRow(5), -45.5);
  EXPECT_EQ(MonthRow(5, true), -120);
  for (std::size_t i = 0; i < grids().size(); ++i) {
    grids()[i]->FullRecalc();
    EXPECT_EQ(FiguresOf(grids()[i]), joint[i]) << grids()[i]->metaObject()->className();
  }

  Restart(true);
  ASSERT_TRUE(Pages->HistoryPending());
  Pages->EnsureHistoryLoaded();
  ASSERT_EQ(Pages->HystOps()->OperationCount(), 3);
  for (std::size_t i = 0; i < grids().size(); ++i)
    EXPECT_EQ(FiguresOf(grids()[i]), joint[i]) << grids()[i]->metaObject()->className();
  EXPECT_FALSE(Pages->DataChanged());
}

// An operation stored without an ID of its own, or stored twice, counts once in the figures of
// the main table and of the operations list.
TEST_F(MoneyPagesFiguresTest, AnOperationStoredWithoutItsIDOrTwiceCountsOnceInEveryFigure)
{
  const QUuid salary = Add(MT::mtpIncomes, 88352.67, 3);
  Restart();
  const QByteArray id = salary.toString(QUuid::WithBraces).toUpper().toLatin1();
  const QByteArray stored = sxTest::ReadFile(Pages->DataFilePathName());
  const qsizetype start = stored.lastIndexOf("<Operation ", stored.indexOf(id));
  const qsizetype end = stored.indexOf("/>", start) + 2;
  ASSERT_GT(start, 0);
  const QByteArray operation = stored.mid(start, end - start);
  const struct
  {
    const char* name;
    QByteArray replacement;
  } cases[] = {
    {"without its ID", QByteArray(operation).replace("OperationID=\"" + id + "\"", "")},
    {"with a blank ID", QByteArray(operation).replace(id, "")},
    {"twice", operation + operation},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pages.reset();
    TsxFiles::Clear();
    TsxBindManager::Reset();
    sxTest::WriteFile(sxTest::HomeFolder() + QStringLiteral("/book.xml"),
                      QByteArray(stored).replace(operation, c.replacement));
    Open();
    EXPECT_EQ(Pages->Operations()->OperationCount(), 1);
    EXPECT_DOUBLE_EQ(MonthRow(3), 88352.67);
    const IsxMoneyControlGridColumns* columns = Pages->MoneyControl()->Columns();
    EXPECT_DOUBLE_EQ(Job->GetNode(columns->YearTotals()->GetIndex())->Value(), 88352.67);
  }
}

// An operation the load gives a new ID keeps it: saved and opened again it counts once, under
// the ID it was given, in every figure; a cheque's head without one takes its cheque's back and
// still holds its items, and two different operations that shared an ID both stay, each under
// its own.
TEST_F(MoneyPagesFiguresTest, AnIDGivenAtTheLoadIsKeptBySaveAndReopenWithItsLinks)
{
  // A cheque of 30 + 70 on the 10th of March, and a salary.
  TsxMoneyOperationInfo head;
  head.OperationID = QUuid::createUuid();
  head.ChequeID = head.OperationID;
  head.OperationType = MT::mtpExpenses;
  head.CategoryID = FoodID;
  head.AccountID = CashID;
  head.OperationDate = Date(Year, 3, 10);
  head.Sum = head.AccSum = head.CurrencySum = 100;
  ASSERT_NE(Pages->Operations()->AddOperation(head), nullptr);
  QUuid lastItem;
  for (const double sum : {30.0, 70.0}) {
    TsxMoneyOperationInfo item = head;
    item.OperationID = lastItem = QUuid::createUuid();
    item.Sum = item.AccSum = item.CurrencySum = sum;
    ASSERT_NE(Pages->Operations()->AddOperation(item), nullptr);
  }
  const QUuid salary = Add(MT::mtpIncomes, 88352.67, 3);
  Restart();
  const double march = MonthRow(3);
  const IsxMoneyControlGridColumns* columns = Pages->MoneyControl()->Columns();
  const double food = Food->GetNode(columns->YearTotals()->GetIndex())->Value();
  const double job = Job->GetNode(columns->YearTotals()->GetIndex())->Value();
  const int count = Pages->Operations()->OperationCount();
  const QByteArray stored = sxTest::ReadFile(Pages->DataFilePathName());
  const QByteArray headID = head.OperationID.toString(QUuid::WithBraces).toUpper().toLatin1();
  const QByteArray itemID = lastItem.toString(QUuid::WithBraces).toUpper().toLatin1();
  const QByteArray salaryID = salary.toString(QUuid::WithBraces).toUpper().toLatin1();
  const qsizetype start = stored.lastIndexOf("<Operation ", stored.indexOf("OperationID=\"" + salaryID));
  const QByteArray salaryRecord = stored.mid(start, stored.indexOf("/>", start) + 2 - start);
  // The item read before its head, without its ID.
  const auto recordOf = [&](const QByteArray& AID) {
    const qsizetype at = stored.lastIndexOf("<Operation ", stored.indexOf("OperationID=\"" + AID));
    return stored.mid(at, stored.indexOf("/>", at) + 2 - at);
  };
  const QByteArray headRecord = recordOf(headID);
  const QByteArray itemRecord = recordOf(itemID);
  const QByteArray itemFirst = QByteArray(stored)
                                 .replace(itemRecord, "")
                                 .replace(headRecord, QByteArray(itemRecord).replace("OperationID=\"" + itemID + "\"", "") +
                                                        headRecord);
  QByteArray otherSalary = salaryRecord;
  otherSalary.replace("88352.67", "1000");
  // The operations' IDs the file holds.
  const auto ids = [](const QByteArray& AFile) {
    QStringList result;
    const QRegularExpression id(QStringLiteral("OperationID=\"([^\"]*)\""));
    for (auto it = id.globalMatch(QString::fromUtf8(AFile)); it.hasNext();)
      result.append(it.next().captured(1));
    result.sort();
    return result;
  };
  const struct
  {
    const char* name;
    QByteArray from, to;
    double jobTotal;
    int count;
  } cases[] = {
    {"a cheque's head without its ID", "OperationID=\"" + headID + "\"", "", job, count},
    {"a cheque's item without its ID, before its head", stored, itemFirst, job, count},
    {"two salaries sharing an ID", salaryRecord, salaryRecord + otherSalary, job + 1000, count + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(stored.contains(c.from));
    Pages.reset();
    TsxFiles::Clear();
    TsxBindManager::Reset();
    sxTest::WriteFile(sxTest::HomeFolder() + QStringLiteral("/book.xml"), QByteArray(stored).replace(c.from, c.to));
    Open();
    for (int pass = 0; pass < 3; ++pass) {
      SCOPED_TRACE(pass == 0 ? "opened" : "saved and opened again");
      columns = Pages->MoneyControl()->Columns();
      EXPECT_EQ(Pages->Operations()->OperationCount(), c.count);
      EXPECT_DOUBLE_EQ(MonthRow(3), march + c.jobTotal - job);
      EXPECT_DOUBLE_EQ(Food->GetNode(columns->YearTotals()->GetIndex())->Value(), food);
      EXPECT_DOUBLE_EQ(Job->GetNode(columns->YearTotals()->GetIndex())->Value(), c.jobTotal);
      const QStringList now = ids(sxTest::ReadFile(Pages->DataFilePathName()));
      if (pass > 0) {
        EXPECT_FALSE(now.contains(QStringLiteral("{00000000-0000-0000-0000-000000000000}")));
        EXPECT_EQ(now.size(), c.count);
        EXPECT_EQ(QSet<QString>(now.begin(), now.end()).size(), now.size()) << "an ID shared";
        EXPECT_TRUE(now.contains(QString::fromLatin1(headID))) << "the cheque's head";
      }
      Restart();
      if (pass > 0) {
        EXPECT_EQ(ids(sxTest::ReadFile(Pages->DataFilePathName())), now) << "an ID changed at the reopen";
      }
    }
  }
}

// Rows of one appointment in a file, as programs before this one wrote them (a holding added
// beside the predefined one of its code, an account made anew under the code of one relabelled
// into another currency): every row an operation points to is there after the open, after a save
// and after a fresh open, with its own figures; afterwards an appointment names one row. A
// predefined row that nothing points to, written beside the user's row of its code, is the
// user's row's earlier self: one row is shown, the user's.
TEST_F(MoneyPagesFiguresTest, RowsOfOneAppointmentKeepEveryOperationThroughOpenSaveAndOpen)
{
  enum class TBeside
  {
    Another,  // another row of the cash account's code, with operations of its own
    SameID,   // the cash account written twice
    EmptyUSD, // the predefined dollar cash, without operations, and the user's of its code
    EmptyGold, // the predefined gold, without operations, and the user's holding of its code
    RemovedUSD // the predefined dollar cash, removed by the user, and the user's of its code
  };
  const struct
  {
    const char* Name;
    TBeside Beside;
    int RowsOfCode;     // after the open, of the code written twice or a code made of it
    double CashLeft;    // the cash account's "Текущий остаток"
    double BesideLeft;  // the other row's (the same row when it is the same ID)
    double BesideMoved; // the other row's "Списание / продажа" (the gold's "Пополнение / покупка")
    bool Told;          // the user is told of a row given a code of its own
  } cases[] = {
    {"two rows of one code with operations on each", TBeside::Another, 2, 1000, 300, 200, true},
    {"one row written twice", TBeside::SameID, 1, 1300, 1300, 200, false},
    {"a predefined row without operations before the user's", TBeside::EmptyUSD, 1, 1000, 300, 200, false},
    {"the gold of an earlier version's file", TBeside::EmptyGold, 1, 1000 - 74501.2, 74501.2, 74501.2, false},
    {"a predefined row the user removed before the user's own", TBeside::RemovedUSD, 1, 1000, 300, 200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Pages.reset();
    TsxFiles::Clear();
    TsxBindManager::Reset();
    QFile::remove(sxTest::HomeFolder() + QStringLiteral("/book.xml"));
    Open();
    TsxPortfolioControl* portfolio = Pages->Portfolio();
    TsxCustomRow* kind = nullptr;
    QByteArray code;
    switch (c.Beside) {
    case TBeside::Another:
    case TBeside::SameID:
      kind = portfolio->AccountCurrents()->Cash();
      code = Cash->Appointment();
      break;
    case TBeside::EmptyUSD:
    case TBeside::RemovedUSD:
      kind = portfolio->AccountCurrents()->Cash();
      code = kind->Appointment() + ":USD";
      break;
    case TBeside::EmptyGold:
      kind = portfolio->Investments()->PreciousMetals();
      code = kind->Appointment() + ":GOLD";
      break;
    }
    // The row of the code as a new file has it.
    TsxCustomRow* predefined =
      AddOfficialCategory(portfolio, kind, {code, c.Beside == TBeside::EmptyGold ? QStringLiteral("Золото")
                                                                                  : QStringLiteral("Наличные USD")});
    ASSERT_NE(predefined, nullptr) << code.constData();
    if (predefined->ID().isNull())
      predefined->SetID(QUuid::createUuid());
    if (c.Beside == TBeside::RemovedUSD)
      dynamic_cast<TsxConfigurableMoneyCategoryRow*>(predefined)->SetUserbyRemoved(true);
    // The second row, as the earlier versions made it: added under the code a row has.
    const TsxAppointment appointment{code, QStringLiteral("Второй")};
    auto* beside = dynamic_cast<TsxPortfolioCategoryRow*>(portfolio->GetRow(portfolio->AddNewRow(&appointment, kind)));
    ASSERT_NE(beside, nullptr);
    beside->SetID(c.Beside == TBeside::SameID ? CashID : QUuid::createUuid());
    beside->SetVisible(true);
    beside->SetUserbyAdded(true);
    beside->SetCurrencyID(dynamic_cast<TsxMoneyCategoryRow*>(Cash)->CurrencyID());
    const QUuid besideID = beside->ID();
    TsxCustomRow* investments = Pages->MoneyControl()->Movement()->Investments();
    if (investments->ID().isNull())
      investments->SetID(QUuid::createUuid());
    const QUuid investmentsID = investments->ID();
    std::vector<TsxMoneyOperationInfo> infos;
    const auto add = [&](MT AType, const QUuid& ACategory, const QUuid& AAccount, const QUuid& AHolding, double ASum,
                         double AUnits) {
      TsxMoneyOperationInfo info;
      info.OperationID = QUuid::createUuid();
      info.OperationType = AType;
      info.CategoryID = ACategory;
      info.AccountID = AAccount;
      info.PortfolioCategoryID = AHolding;
      info.OperationDate = Date(Year, 2, 10);
      info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = ASum;
      info.UnitQuantity = AUnits;
      info.CurrencyRate = info.AccRate = info.TransferRate = 1;
      info.CurrencyID = dynamic_cast<TsxMoneyCategoryRow*>(Cash)->CurrencyID();
      ASSERT_NE(Pages->Operations()->AddOperation(info), nullptr);
      infos.push_back(info);
    };
    add(MT::mtpIncomes, JobID, CashID, QUuid(), 1000, 0);
    if (c.Beside == TBeside::EmptyGold)
      add(MT::mtpPortfolioIncPos, investmentsID, CashID, besideID, 74501.2, 10);
    else {
      add(MT::mtpIncomes, JobID, besideID, QUuid(), 500, 0);
      add(MT::mtpExpenses, FoodID, besideID, QUuid(), 200, 0);
    }
    Restart();
    ASSERT_EQ(sxTest::ReadFile(Pages->DataFilePathName()).count("Appointment=\"" + code + "\""), 2)
      << "the file holds the code twice";
    for (const char* when : {"opened", "saved and opened again"}) {
      SCOPED_TRACE(when);
      portfolio = Pages->Portfolio();
      // Every operation's rows are there.
      for (const TsxMoneyOperationInfo& info : infos)
        for (const QUuid& id : {info.AccountID, info.PortfolioCategoryID}) {
          EXPECT_TRUE(id.isNull() || portfolio->RowByID(id)) << id.toString().toStdString();
        }
      EXPECT_EQ(Pages->Operations()->OperationCount(), static_cast<int>(infos.size()));
      // An appointment names one row.
      QSet<QByteArray> codes;
      int ofCode = 0;
      for (int r = 0; r < portfolio->RowCount(); ++r)
        if (const QByteArray own = portfolio->GetRow(r)->Appointment().toUpper(); !own.isEmpty()) {
          EXPECT_FALSE(codes.contains(own)) << own.constData();
          codes.insert(own);
          ofCode += own == code.toUpper() || own.startsWith(code.toUpper() + ':') ? 1 : 0;
        }
      EXPECT_EQ(ofCode, c.RowsOfCode);
      const auto figure = [&](const QUuid& AID, TsxVisualCol* (PCols::*AColumn)() const) {
        TsxCustomRow* row = portfolio->RowByID(AID);
        return row ? row->GetNode((portfolio->PortfolioColumns()->*AColumn)()->GetIndex())->Value() : -1.0;
      };
      EXPECT_NEAR(figure(CashID, &PCols::CurrentSum), c.CashLeft, 0.005);
      if (c.Beside == TBeside::EmptyGold) {
        EXPECT_NEAR(figure(besideID, &PCols::BringIn), c.BesideMoved, 0.005);
        EXPECT_NEAR(figure(besideID, &PCols::CurrentAmount), 10, 1e-9);
        TsxCustomRow* shown = portfolio->RowByID(besideID);
        EXPECT_TRUE(shown && shown->Visible()) << "the holding is shown";
      } else {
        EXPECT_NEAR(figure(besideID, &PCols::CurrentSum), c.BesideLeft, 0.005);
        EXPECT_NEAR(figure(besideID, &PCols::BringOut), c.BesideMoved, 0.005);
      }
      // The row that holds operations is the user's as the user left it, not marked removed
      // by the predefined row beside it.
      if (const auto* own = dynamic_cast<const TsxConfigurableMoneyCategoryRow*>(portfolio->RowByID(besideID))) {
        EXPECT_FALSE(own->UserbyRemoved());
      }
      const auto* loader = dynamic_cast<const TsxTreeGridLoader*>(portfolio->GridLoader());
      ASSERT_NE(loader, nullptr);
      EXPECT_EQ(!loader->RowNotes().isEmpty(), c.Told && std::string(when) == "opened")
        << loader->RowNotes().join(QStringLiteral("\n")).toStdString();
      const IsxMoneyControlGridColumns* columns = Pages->MoneyControl()->Columns();
      EXPECT_DOUBLE_EQ(Job->GetNode(columns->YearTotals()->GetIndex())->Value(),
                       c.Beside == TBeside::EmptyGold ? 1000 : 1500);
      Restart();
    }
  }
}

// The money tree as an earlier version may have written it: an expense group twice under one
// code, each with a child of one code, the children with operations of their own. Each group
// and each child is a row of its own after the open and after a save and an open, with its own
// year's figure, and the expense kind sums them all.
TEST_F(MoneyPagesFiguresTest, GroupsOfOneCodeInTheMoneyTreeKeepTheirChildrensOperations)
{
  TsxMoneyControl* money = Pages->MoneyControl();
  const QByteArray groupCode = Food->Appointment() + ":Dacha";
  const QByteArray childCode = groupCode + ":Seeds";
  QUuid children[2];
  for (QUuid& child : children) {
    const TsxAppointment group{groupCode, QStringLiteral("Дача")};
    auto* groupRow = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(money->GetRow(money->AddNewRow(&group, Food)));
    ASSERT_NE(groupRow, nullptr);
    groupRow->SetAppointment(groupCode);
    groupRow->SetID(QUuid::createUuid());
    groupRow->SetUserbyAdded(true);
    const TsxAppointment seeds{childCode, QStringLiteral("Семена")};
    auto* childRow = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(money->GetRow(money->AddNewRow(&seeds, groupRow)));
    ASSERT_NE(childRow, nullptr);
    childRow->SetAppointment(childCode);
    child = QUuid::createUuid();
    childRow->SetID(child);
    childRow->SetUserbyAdded(true);
  }
  const double sums[] = {100, 40};
  for (int i = 0; i < 2; ++i) {
    TsxMoneyOperationInfo info;
    info.OperationID = QUuid::createUuid();
    info.OperationType = MT::mtpExpenses;
    info.CategoryID = children[i];
    info.AccountID = CashID;
    info.OperationDate = Date(Year, 3, 10);
    info.Sum = info.AccSum = info.CurrencySum = info.TransferSum = sums[i];
    ASSERT_NE(Pages->Operations()->AddOperation(info), nullptr);
  }
  Restart();
  ASSERT_EQ(sxTest::ReadFile(Pages->DataFilePathName()).count("Appointment=\"" + childCode + "\""), 2);
  for (const char* when : {"opened", "saved and opened again"}) {
    SCOPED_TRACE(when);
    money = Pages->MoneyControl();
    const int year = money->Columns()->YearTotals()->GetIndex();
    QSet<QByteArray> codes;
    for (int r = 0; r < money->RowCount(); ++r)
      if (const QByteArray own = money->GetRow(r)->Appointment().toUpper(); !own.isEmpty()) {
        EXPECT_FALSE(codes.contains(own)) << own.constData();
        codes.insert(own);
      }
    for (int i = 0; i < 2; ++i) {
      TsxCustomRow* row = money->RowByID(children[i]);
      ASSERT_NE(row, nullptr) << i;
      EXPECT_DOUBLE_EQ(row->GetNode(year)->Value(), sums[i]) << i;
    }
    EXPECT_DOUBLE_EQ(Food->GetNode(year)->Value(), 140);
    EXPECT_EQ(Pages->Operations()->OperationCount(), 2);
    Restart();
  }
}
