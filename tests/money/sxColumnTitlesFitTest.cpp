// The default widths of the columns whose Russian texts are long: each header text and each
// operation's date shows whole in its column, measured with the metrics of the font the grid
// paints them with; a file saved with the old widths shows them whole too, and a width the
// user chose stays.

#include "core/sxDateRoutines.h"
#include "grid/sxPeriodController.h"
#include "grid/sxTreeGrid.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyControlGridColumns.h"
#include "money/sxMoneyOperations.h"
#include "money/sxMoneyOperationsGridColumns.h"
#include "money/sxPortfolioControl.h"
#include "money/sxPortfolioControlGridColumns.h"
#include "sxTestDate.h"
#include "sxTestPeriodRelay.h"

#include <QDate>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace sxTest;

namespace {

class ColumnTitlesFit : public testing::Test
{
protected:
  void SetUp() override { RegisterRelay(FRelayClass); }
  void TearDown() override
  {
    for (TsxVisualGrid* grid : FGrids) {
      grid->teardown();
      delete grid;
    }
    FParent.reset();
    UnregisterRelay(FRelayClass);
  }
  // A grid of class T in its default configuration, its columns placed.
  template <typename T>
  T* DefaultGrid()
  {
    auto* grid = TsxCustomGrid::Create<T>(FParent.get());
    FGrids.push_back(grid);
    grid->SetPeriodController(&FController);
    grid->SetDefaultConfig();
    grid->UpdateColPositions();
    return grid;
  }

  // How many pixels of AText the node of ACol in the header row ARow leaves out: its text at
  // the grid's font (the size of a plain row, bold where asked) against the node's text
  // area, which is its inner rectangle less the inner offset on each side.
  static int CutPixels(TsxVisualGrid* AGrid, TsxCustomCol* ACol, int ARow, const QString& AText, bool ABold = false)
  {
    QFont font(AGrid->font().family());
    font.setPointSize(8);
    font.setBold(ABold);
    const int area = AGrid->GetNodeInnerRect(ACol->GetIndex(), ARow).width() - 2 * AGrid->NodeInnerOffsetX();
    return std::max(0, QFontMetrics(font).horizontalAdvance(AText) - area);
  }
  // As a configuration read from a file ends: the widths it stored are the columns' now.
  static void ConfigLoaded(TsxVisualGrid* AGrid)
  {
    TsxGridLoadGuard(*AGrid, TsxGridLoadGuard::glpConfig, AGrid, QString()).Commit();
  }
  static QString HeaderText(TsxVisualGrid* AGrid, TsxCustomCol* ACol, int ARow)
  {
    return AGrid->GetGridNode(ACol->GetIndex(), ARow)->Text();
  }

  TsxTestPeriodRelayClass FRelayClass;
  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  TsxPeriodController FController; // 2024, twelve months
  std::vector<TsxVisualGrid*> FGrids;
};

TEST_F(ColumnTitlesFit, TheHeadersOfThePortfolioAndTheMainTableShowWhole)
{
  auto* portfolio = DefaultGrid<TsxPortfolioControl>();
  auto* money = DefaultGrid<TsxMoneyControl>();
  TsxPortfolioControlGridColumns* p = portfolio->PortfolioColumns();
  TsxMoneyControlGridColumns* m = money->Columns();
  struct TsxCase
  {
    const char* Name;
    TsxVisualGrid* Grid;
    TsxVisualCol* Col;
    int Row;
    QString Text;
  };
  const TsxCase cases[] = {
    {"the current rate", portfolio, p->Rate(), 0, QStringLiteral("Текущий курс/цена")},
    {"the fees paid", portfolio, p->AccumulatedFee(), 0, QStringLiteral("Оплаченные издержки")},
    {"the fees' quantity", portfolio, p->AccumulatedFee(), 1, QStringLiteral("кол-во")},
    {"the interest received", portfolio, p->AccumulatedInterest(), 0, QStringLiteral("Начисленный доход")},
    {"the year's plan and fact", money, m->YearTotals(), 0, QStringLiteral("Итого")},
    {"all the years", money, m->AllYearsTotals(), 0, QStringLiteral("По всем годам")},
    {"all the years' fact", money, m->AllYearsTotals(), 1, QStringLiteral("факт")},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(c.Col, nullptr);
    ASSERT_TRUE(c.Col->Visible());
    EXPECT_EQ(HeaderText(c.Grid, c.Col, c.Row), c.Text);
    EXPECT_EQ(CutPixels(c.Grid, c.Col, c.Row, c.Text), 0) << "at the width " << c.Col->Width();
  }
  // Where no title is too long, the table's widths stay; so do those of the columns under a
  // caption that spans them ("Пополнение / покупка", "Доходность текущего остатка").
  EXPECT_EQ(p->Yield()->Width(), 30);
  EXPECT_EQ(p->BringIn()->Width(), 80);
  EXPECT_EQ(p->CurrentAmount()->Width(), 80);
  EXPECT_EQ(p->CurrentSum()->Width(), 80);
  EXPECT_EQ(p->CurrentPercentage()->Width(), 50);
  EXPECT_EQ(p->CurrentPercentageAnnual()->Width(), 70);
  EXPECT_EQ(m->YearTotals()->Width(), TsxMoneyControlGridColumns::TotalsColWidth);
}

TEST_F(ColumnTitlesFit, EveryDateOfAYearShowsWholeInTheOperationsList)
{
  auto* operations = DefaultGrid<TsxMoneyOperations>();
  TsxVisualCol* dates = operations->Columns()->Dates();
  ASSERT_NE(dates, nullptr);
  ASSERT_TRUE(dates->Visible());
  EXPECT_EQ(TsxDateRoutines::MonthDayToStr(Date(2026, 12, 13)), QStringLiteral("13 дек"));
  for (QDate day(2026, 1, 1); day.year() == 2026; day = day.addDays(1)) {
    const QString text = TsxDateRoutines::MonthDayToStr(Date(day.year(), day.month(), day.day()));
    // A date is as wide in any row: only the column's borders and offsets stand beside it.
    ASSERT_EQ(CutPixels(operations, dates, 0, text), 0) << text.toStdString() << " at the width " << dates->Width();
  }
}

// A file saved before the columns grew with their titles holds the table's widths: those are
// the program's, not the user's, and widen on loading; a width the user set stays as it is.
TEST_F(ColumnTitlesFit, AStoredTableWidthWidensOnLoadingAndAUsersWidthStays)
{
  auto* portfolio = DefaultGrid<TsxPortfolioControl>();
  auto* money = DefaultGrid<TsxMoneyControl>();
  auto* operations = DefaultGrid<TsxMoneyOperations>();
  TsxPortfolioControlGridColumns* p = portfolio->PortfolioColumns();
  TsxMoneyControlGridColumns* m = money->Columns();
  struct TsxCase
  {
    const char* Name;
    TsxVisualGrid* Grid;
    TsxVisualCol* Col;
    int Stored;
    bool Widens;
  };
  const TsxCase cases[] = {
    {"the rate at the table's 60", portfolio, p->Rate(), 60, true},
    {"the fees at the common 80", portfolio, p->AccumulatedFee(), 80, true},
    {"the interest at a width the user set", portfolio, p->AccumulatedInterest(), 79, false},
    {"the bring-in under its caption at the common 80", portfolio, p->BringIn(), 80, false},
    {"all the years at the totals' 80", money, m->AllYearsTotals(), 80, true},
    {"the dates at the table's 44", operations, operations->Columns()->Dates(), 44, true},
    {"the dates at a width the user set", operations, operations->Columns()->Dates(), 40, false},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(c.Col, nullptr);
    const int wide = c.Col->Width();
    c.Col->SetWidth(c.Stored);
    ConfigLoaded(c.Grid);
    EXPECT_EQ(c.Col->Width(), c.Widens ? wide : c.Stored);
    if (c.Widens) {
      EXPECT_GT(wide, c.Stored);
    }
  }
}

// The portfolio's widths after a start are the ones the table and the titles give, whatever
// width the columns beside have: a caption spanning columns the user narrowed does not widen its
// own column on one start and leave it on another.
TEST_F(ColumnTitlesFit, ThePortfoliosWidthsOnLoadingDoNotFollowTheNeighboursWidths)
{
  auto* portfolio = DefaultGrid<TsxPortfolioControl>();
  TsxPortfolioControlGridColumns* p = portfolio->PortfolioColumns();
  std::vector<int> defaults;
  for (int c = 0; c < TsxPortfolioControlGridColumns::FixedColCount; ++c)
    defaults.push_back(portfolio->GetCol(c)->Width());
  // A file with the table's widths, but the two columns under "Доходность текущего остатка"
  // narrowed by the user.
  struct TsxCase
  {
    const char* Name;
    int Percentage;
    int Annual;
  };
  const TsxCase cases[] = {{"both narrowed", 16, 16}, {"both widened", 90, 120}, {"as the table", 50, 70}};
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    p->Yield()->SetWidth(30);
    p->Rate()->SetWidth(60);
    p->CurrentYield()->SetWidth(100);
    p->CurrentPercentage()->SetWidth(c.Percentage);
    p->CurrentPercentageAnnual()->SetWidth(c.Annual);
    for (int load = 0; load < 2; ++load) {
      ConfigLoaded(portfolio);
      EXPECT_EQ(p->Yield()->Width(), defaults[static_cast<std::size_t>(p->Yield()->GetIndex())]);
      EXPECT_EQ(p->Rate()->Width(), defaults[static_cast<std::size_t>(p->Rate()->GetIndex())]);
      EXPECT_EQ(p->CurrentYield()->Width(), defaults[static_cast<std::size_t>(p->CurrentYield()->GetIndex())]);
      EXPECT_EQ(p->CurrentPercentage()->Width(), c.Percentage == 50 ? defaults[static_cast<std::size_t>(
                                                                        p->CurrentPercentage()->GetIndex())]
                                                                    : c.Percentage);
    }
  }
}

} // namespace

// The default widths from the table and the captions' needs: a caption over its own column
// widens it; one spanning further columns widens its own by what the others' widths leave;
// hidden columns are skipped by a span and keep their width.
TEST(PortfolioHeaderWidths, EachColumnWidensUntilItsCaptionsShowWhole)
{
  using sxHeaderWidths::TsxCaption;
  struct TsxCase
  {
    const char* Name;
    std::vector<int> Table;
    std::vector<bool> Shown;
    std::vector<TsxCaption> Captions;
    std::vector<int> Expected;
  };
  const TsxCase cases[] = {
    {"no caption", {0, 30, 60}, {false, true, true}, {}, {0, 30, 60}},
    {"a caption that fits", {0, 30, 60}, {false, true, true}, {{2, 0, 55}}, {0, 30, 60}},
    {"a wide caption widens its column", {0, 30, 60}, {false, true, true}, {{2, 0, 97}}, {0, 30, 97}},
    {"the wider of two captions", {0, 80}, {false, true}, {{1, 0, 90}, {1, 0, 120}}, {0, 120}},
    {"a spanning caption that fits", {0, 100, 50, 70}, {false, true, true, true}, {{1, 2, 200}}, {0, 100, 50, 70}},
    {"a spanning caption counts the others", {0, 100, 50, 70}, {false, true, true, true}, {{1, 2, 260}},
     {0, 140, 50, 70}},
    {"the others widened by their own captions first", {0, 100, 50, 70}, {false, true, true, true},
     {{1, 2, 260}, {3, 0, 100}},
     {0, 110, 50, 100}},
    {"a span skips a hidden column", {0, 100, 500, 50}, {false, true, false, true}, {{1, 1, 200}},
     {0, 150, 500, 50}},
    {"a hidden column keeps its width", {0, 100, 50}, {false, false, true}, {{1, 0, 300}}, {0, 100, 50}},
  };
  for (const TsxCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(sxHeaderWidths::DefaultWidths(c.Table, c.Shown, c.Captions), c.Expected);
  }
}

// "Движение по счетам" read "Движение по счет": every group's title of the main table shows
// whole in the titles column, at the font and indent its row paints it with.
TEST_F(ColumnTitlesFit, TheMainTablesGroupTitlesShowWhole)
{
  auto* money = DefaultGrid<TsxMoneyControl>();
  ASSERT_NE(money->Movement(), nullptr);
  TsxCustomCol* titles = money->GetCol(0);
  int groups = 0;
  for (int r = 0; r < money->RowCount(); ++r) {
    TsxCustomRow* row = money->GetRow(r);
    if (!row->Visible() || row->IsHeader() || !row->HasChildRows())
      continue;
    ++groups;
    const QString text = money->GetGridNode(0, r)->Text();
    TsxVisualNodeDrawStyle style;
    row->GetNodeDrawStyle(money->GetNodesType(0, r), TsxNodeInteractiveState(), style);
    QFont font(style.FontName.isEmpty() ? money->font().family() : style.FontName);
    font.setPointSize(style.FontSize);
    font.setBold(style.FontStyle.Contains(TsxFontStyles::fsBold));
    // The text after the row's indent, inside the borders and the inner offsets.
    const TsxBoundsSimpleClass b = titles->BorderWidthsValue();
    const int room = titles->Width() - row->RowIndent() - (b.Left + 1) - (b.Right + 1) - 2 * 2;
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(text), room) << text.toStdString() << " at " << titles->Width();
  }
  EXPECT_GT(groups, 4);
}
