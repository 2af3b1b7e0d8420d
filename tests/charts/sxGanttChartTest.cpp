// The Gantt chart of account movements: its fixed rows, the signed amounts in the boxes,
// the staircase of dates and the extent it paints.

#include "charts/sxGanttChart.h"
#include "grid/sxPeriodController.h"
#include "grid/sxZoomController.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Row = TsxAccountGanttDataRow;

// A Gantt chart on a parent, with the controllers its host always attaches, and one pair of
// points per date on both axes.
class GanttChartTest : public ::testing::Test
{
protected:
  // The chart is created as a Qt child of Parent, so destroying Parent deletes it, which is why
  // there is no TearDown. The parent is sized 1600x1200 so that Paint can later stretch the chart
  // to that size.
  void SetUp() override
  {
    Parent.resize(1600, 1200);
    Chart = new TsxGanttChart(&Parent);
    // The controllers are attached before any date is added; AddDates counts day offsets from the
    // period controller's year.
    Chart->SetZoomController(&Zoom);
    Chart->SetPeriodController(&Periods);
  }

  // Dates as day offsets (1 = the first day of the controller's year), each with an
  // amount of the kind given.
  void AddDates(const std::vector<int>& AOffsets, Row AKind, double AValue)
  {
    // Each date adds two points with the same offset to each axis, a labelled one and an
    // unlabelled one. So zero-based date k owns points 2k and 2k+1; Offsets(1, 3) yields d1, "",
    // d2, "", d3, "".
    for (int offset : AOffsets)
      for (TsxChartAxis* axis : {Chart->AxisX(), Chart->AxisY()}) {
        axis->Points()->Add(QStringLiteral("d%1").arg(offset), offset);
        axis->Points()->Add(QString(), offset);
      }
    // The row's fact values are read after the points are added, and only the last AOffsets.size()
    // entries are written, so amounts set by earlier calls stay. On a fresh chart with three
    // dates, count is 3 and i runs from 0 to 2.
    TsxChartDataRow* row = Chart->GetGanttRow(AKind);
    const int count = row->FactValues()->Count();
    for (int i = count - static_cast<int>(AOffsets.size()); i < count; ++i)
      row->FactValues()->GetValues(i)->SetValue(AValue);
  }

  // The chart is stretched to the parent and flagged dirty, then painted synchronously. A cleared
  // flag afterwards shows the painting path actually ran; being an ASSERT inside a helper, a
  // failure only leaves Paint, not the test.
  void Paint()
  {
    Chart->resize(Parent.size());
    Chart->SetNeedRepaint(true);
    Chart->Paint();
    ASSERT_FALSE(Chart->NeedRepaint());
  }

  // This is the Y coordinate of date ADate's labelled point (index 2 * ADate); the staircase tests
  // compare these tops.
  int DateTop(int ADate) const { return Chart->AxisY()->Points()->GetPoints(2 * ADate)->Coordinate(); }

  QWidget Parent;
  TsxZoomController Zoom;
  TsxPeriodController Periods;
  // The pointer does not own the chart (Parent does) and stays null until SetUp.
  TsxGanttChart* Chart = nullptr;
};

// This returns ACount consecutive day offsets starting at AFirst; for example, Offsets(32, 8)
// gives 32 through 39. It returns an empty vector when ACount is zero or less.
std::vector<int> Offsets(int AFirst, int ACount)
{
  std::vector<int> result;
  for (int i = 0; i < ACount; ++i)
    result.push_back(AFirst + i);
  return result;
}

} // namespace

TEST(GanttChart, HasTheEightMovementRowsAndIsTheChartOfItsType)
{
  auto created = TsxCustomChart::CreateNew(nullptr, TsxChartType::chtGanttChart);
  // The factory's result is checked with dynamic_cast before the static_cast below relies on its
  // type.
  ASSERT_NE(dynamic_cast<TsxGanttChart*>(created.get()), nullptr);
  auto* chart = static_cast<TsxGanttChart*>(created.get());

  const QStringList names = {
    "Доходы",  "Переводы на счет",       "Продажа/погашение", "Получение кредита", "Погашение кредита",
    "Расходы", "Покупка/инвестирование", "Переводы со счета"};
  // The names are listed in row index order, and each row's appointment is expected to be the
  // UTF-8 form of its name.
  ASSERT_EQ(chart->DataRows()->Count(), 8);
  for (int i = 0; i < 8; ++i) {
    TsxChartDataRow* row = chart->DataRows()->GetDataRows(i);
    EXPECT_EQ(row->RowName(), names[i]);
    EXPECT_EQ(row->RowAppointment(), names[i].toUtf8());
    EXPECT_EQ(row->GraphType(), TsxGraphType::gphGanttGraph);
    EXPECT_NE(dynamic_cast<TsxGanttGraph*>(row->Graph()), nullptr);
  }
  EXPECT_EQ(chart->GetGanttRow(Row::_idxdr_Incomes)->RowColor(), 0x9CFFFFu);
  EXPECT_EQ(chart->GetGanttRow(Row::_idxdr_TransferInc)->RowColor(), 0x00CFFFu);
  // The sale row must not reuse the incoming-transfer colour.
  EXPECT_NE(chart->GetGanttRow(Row::_idxdr_PFSell)->RowColor(), 0x00CFFFu) << "the colour is already taken";
  EXPECT_EQ(chart->GetGanttRow(Row::_idxdr_TransferDec)->RowColor(), 0x00AFFFu);

  // Setting the rows up again leaves eight rows, not sixteen.
  chart->SetupDataRows();
  // Calling SetupDataRows a second time must replace the rows rather than append to them; both
  // axes are expected to sort with the X axis sorter.
  EXPECT_EQ(chart->DataRows()->Count(), 8);
  EXPECT_EQ(chart->AxisX()->Points()->Sorter(), chart->AxisXSorter());
  EXPECT_EQ(chart->AxisY()->Points()->Sorter(), chart->AxisXSorter());
}

TEST(GanttChart, AmountsAreSignedByTheDirectionOfTheMovement)
{
  struct Case
  {
    const char* Name;
    Row Kind;
    double Value;
    QString Expected;
  };
  // The sign follows the movement's direction for the row kind, not the sign of the stored amount.
  // Outgoing kinds negate, so a transfer out of -30 shows "+30"; a zero amount gets no sign at
  // all.
  const Case cases[] = {
    {"an expense", Row::_idxdr_Expenses, 150, "-150"},
    {"a negative income", Row::_idxdr_Incomes, -20, "-20"},
    {"an income", Row::_idxdr_Incomes, 20, "+20"},
    {"a negative transfer out", Row::_idxdr_TransferDec, -30, "+30"},
    {"a credit repaid", Row::_idxdr_CreditDec, 5, "-5"},
    {"a credit received", Row::_idxdr_CreditInc, 5, "+5"},
    {"nothing", Row::_idxdr_Expenses, 0, "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TsxGanttGraph::ValueText(static_cast<int>(c.Kind), c.Value, nullptr), c.Expected) << c.Name;
}

TEST(GanttChart, PointsSortByValueThenByPosition)
{
  TsxGanttChart chart;
  TsxChartAxisPoints* points = chart.AxisX()->Points();
  points->Add(QStringLiteral("c"), 3);
  points->Add(QStringLiteral("a"), 1);
  points->Add(QStringLiteral("b1"), 2);
  points->Add(QStringLiteral("b2"), 2);
  // The two points with the equal value 2 must keep their insertion order, b1 before b2.
  points->Sort();
  QStringList order;
  for (int i = 0; i < points->Count(); ++i)
    order << points->GetPoints(i)->Text();
  EXPECT_EQ(order, QStringList({"a", "b1", "b2", "c"}));
}

// Thirteen consecutive dates keep falling. Together with the twenty-date case, which restarts at
// index 11, this shows the restart is not a fixed eleven dates per column.
TEST_F(GanttChartTest, ThirteenDatesRunDownWithoutStartingAgain)
{
  AddDates(Offsets(1, 13), Row::_idxdr_Expenses, 100);
  Paint();
  for (int d = 1; d < 13; ++d)
    EXPECT_GT(DateTop(d), DateTop(d - 1)) << d;
}

TEST_F(GanttChartTest, TwentyDatesOfOneMonthStartAgainAtTheTopAfterEleven)
{
  AddDates(Offsets(1, 20), Row::_idxdr_Expenses, 100);
  Paint();
  for (int d = 1; d < 11; ++d)
    EXPECT_GT(DateTop(d), DateTop(d - 1)) << d;
  // The twelfth date (index 11) goes back to the top of the first date.
  EXPECT_EQ(DateTop(11), DateTop(0));
  for (int d = 12; d < 20; ++d)
    EXPECT_GT(DateTop(d), DateTop(d - 1)) << d;
  // Columns run left to right.
  TsxChartAxisPoints* x = Chart->AxisX()->Points();
  // Labelled X points are compared two indices apart, skipping the unlabelled twin of each date.
  for (int d = 1; d < 20; ++d)
    EXPECT_GT(x->GetPoints(2 * d)->Coordinate(), x->GetPoints(2 * d - 2)->Coordinate()) << d;
}

TEST_F(GanttChartTest, BoxesStackPerDateAndThePaintedSizeIsTheirUnionPlus32)
{
  // Three incomes of 50 are added, then the expense of date 0 is set to 70 and the income of date
  // 1 to zero.
  AddDates(Offsets(1, 3), Row::_idxdr_Incomes, 50);
  Chart->GetGanttRow(Row::_idxdr_Expenses)->FactValues()->GetValues(0)->SetValue(70);
  Chart->GetGanttRow(Row::_idxdr_Incomes)->FactValues()->GetValues(1)->SetValue(0);
  Paint();

  TsxCustomGraph* incomes = Chart->GetGanttRow(Row::_idxdr_Incomes)->Graph();
  TsxCustomGraph* expenses = Chart->GetGanttRow(Row::_idxdr_Expenses)->Graph();
  // An area is kept for every date, including the zero one, whose left and right x coincide. The
  // test reads corners 0 and 1 as a box's top edge and corner 2 as its bottom.
  ASSERT_EQ(incomes->DrawnAreasCount(), 3);
  const TsxPolygon first = incomes->GetDrawnAreas(0);
  const TsxPolygon empty = incomes->GetDrawnAreas(1);
  EXPECT_EQ(empty[0].x(), empty[1].x()) << "a zero value draws no box";
  EXPECT_GT(first[1].x(), first[0].x());
  // The expense of date 0 stands below its income.
  const TsxPolygon below = expenses->GetDrawnAreas(0);
  EXPECT_GT(below[0].y(), first[2].y());
  EXPECT_EQ(below[0].x(), first[0].x());

  // The mouse over the income box of date 0 finds the income row.
  EXPECT_EQ(Chart->DataRowIndexAtPoint(first[0] + QPoint(2, 2)), static_cast<int>(Row::_idxdr_Incomes));

  // The widest union is the income row's (three dates); the tallest the expense row's
  // single box reaches no further down than its own height.
  const TsxPolygon last = incomes->GetDrawnAreas(2);
  const int unionWidth = last[1].x() - first[0].x();
  // The extent is the span from the highest top to the lowest bottom of the first and last income
  // boxes. For example, boxes spanning y 10..40 and 60..90 give 80, so PaintedHeight would be 112.
  const int unionHeight = std::max(last[2].y(), first[2].y()) - std::min(last[0].y(), first[0].y());
  EXPECT_EQ(Chart->PaintedWidth(), unionWidth + 32);
  EXPECT_EQ(Chart->PaintedHeight(), unionHeight + 32);
}

TEST_F(GanttChartTest, TheHintHandlerLearnsTheDateUnderTheMouse)
{
  AddDates(Offsets(1, 2), Row::_idxdr_Incomes, 50);
  // Both values start at -2 so that a handler that never ran fails the checks. The handler appends
  // to AMsg, which shows that the message reaches it by reference.
  int seenRow = -2;
  int seenPoint = -2;
  Chart->OnGetHintMessage = [&](QObject* ASender, int ARow, int APoint, QString& AMsg) {
    EXPECT_EQ(ASender, Chart);
    seenRow = ARow;
    seenPoint = APoint;
    AMsg += QStringLiteral(" (дата)");
  };
  // Point 2 is date 1's labelled X point, and the handler is expected to receive that index as
  // APoint.
  Chart->SetHighlightedAxisXPointIndex(2);
  QString text;
  Chart->GetDataRowHint(0, text);
  EXPECT_EQ(seenRow, 0);
  EXPECT_EQ(seenPoint, 2);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Доходы")));
  EXPECT_TRUE(text.endsWith(QStringLiteral(" (дата)")));
}

TEST_F(GanttChartTest, TheMouseHighlightsTheDateUnderItUntilItLeaves)
{
  AddDates(Offsets(1, 3), Row::_idxdr_Incomes, 50);
  // The painting comes first because the drawn areas the mouse position is taken from exist only
  // after it. An offset of (3, 3) lands inside date 1's income box.
  Paint();
  const TsxPolygon box = Chart->GetGanttRow(Row::_idxdr_Incomes)->Graph()->GetDrawnAreas(1);
  const QPoint at = box[0] + QPoint(3, 3);
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(Chart->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(Chart, &move);
  // Date 1 highlights X point 2 (2 * 1); the Leave event resets both highlights to -1.
  EXPECT_EQ(Chart->HighlightedAxisXPointIndex(), 2);
  EXPECT_EQ(Chart->HighlightDataRowIndex(), static_cast<int>(Row::_idxdr_Incomes));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(Chart, &leave);
  EXPECT_EQ(Chart->HighlightedAxisXPointIndex(), -1);
  EXPECT_EQ(Chart->HighlightDataRowIndex(), -1);
}

TEST_F(GanttChartTest, EveryDateIsWrittenAndAnArrowLeadsToTheNext)
{
  AddDates(Offsets(1, 2), Row::_idxdr_Expenses, 30);
  Chart->GetGanttRow(Row::_idxdr_Incomes)->FactValues()->GetValues(0)->SetValue(10);
  Paint();
  const QImage& image = Chart->CacheImage();
  TsxChartAxisPoints* x = Chart->AxisX()->Points();
  TsxChartAxisPoints* y = Chart->AxisY()->Points();
  // r4 is the render size of 4 units, the margin the date label and the arrow are measured
  // against.
  const int r4 = Chart->GetRenderSize(4);

  // Date 1 has no income, yet the income row writes its date above its expense box.
  const TsxPolygon expense = Chart->GetGanttRow(Row::_idxdr_Expenses)->Graph()->GetDrawnAreas(1);
  bool written = false;
  // The search scans a band above date 1's expense box, 40 pixels wide, for any dark pixel (grey
  // below 100) that would be label text. The py >= 0 guard keeps image.pixel inside the image.
  for (int py = expense[0].y() - 3 * r4 - 20; py < expense[0].y() - r4 && !written; ++py)
    for (int px = expense[0].x(); px < expense[0].x() + 40 && !written; ++px)
      written = py >= 0 && qGray(image.pixel(px, py)) < 100;
  EXPECT_TRUE(written);

  // The arrow starts down from the bottom of date 0's last box, in grey.
  const int xc = x->GetPoints(0)->Coordinate() + x->GetPoints(0)->Size() / 2;
  const int yb = y->GetPoints(0)->Coordinate() - r4;
  EXPECT_EQ(QColor(image.pixel(xc, yb + 1)), QColor(0xC0, 0xC0, 0xC0));
  // ...and ends with its head just before date 1's column.
  bool head = false;
  // The scan runs down the pixel column just left of date 1's labelled X point, looking for the
  // arrowhead's grey.
  for (int py = 0; py < image.height() && !head; ++py)
    head = QColor(image.pixel(x->GetPoints(2)->Coordinate() - 1, py)) == QColor(0xC0, 0xC0, 0xC0);
  EXPECT_TRUE(head);
}

TEST_F(GanttChartTest, ANewMonthStartsAgainAtTheTopAfterALongRun)
{
  // Eight dates in January, eight in February (day offsets 32..39), all with movements.
  std::vector<int> offsets = Offsets(1, 8);
  for (int offset : Offsets(32, 8))
    offsets.push_back(offset);
  AddDates(offsets, Row::_idxdr_Expenses, 100);
  Paint();
  for (int d = 1; d < 8; ++d)
    EXPECT_GT(DateTop(d), DateTop(d - 1)) << d;
  // The first February date returns to the top after only eight January dates, although thirteen
  // dates of one run did not restart.
  EXPECT_EQ(DateTop(8), DateTop(0)) << "February begins at the top";
  for (int d = 9; d < 16; ++d)
    EXPECT_GT(DateTop(d), DateTop(d - 1)) << d;
}
