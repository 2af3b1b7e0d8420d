// The diagram control: switching chart types at run time, update brackets mirrored to the
// chart, scrolling and Ctrl+wheel zoom; and pictures of charts for a person to look at.

#include "charts/sxCustom2DPeriodicChart.h"
#include "charts/sxCustomDiagram.h"
#include "charts/sxPieChart.h"
#include "grid/sxPlanController.h"
#include "grid/sxZoomController.h"

#include <QCoreApplication>
#include <QDir>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

class CustomDiagram : public testing::Test
{
protected:
  void SetUp() override
  {
    // The parent is larger than the diagram, so a chart filling the diagram is told apart from one
    // filling the parent.
    Parent.resize(800, 600);
    Diagram = new TsxDiagram(&Parent);
    Diagram->resize(400, 300);
  }

  QWidget Parent;
  TsxDiagram* Diagram = nullptr; // owned by Parent
};

// The header pair and three months of plan and fact.
void AddThreeMonths(TsxCustomGraphChart& AChart)
{
  // All eight points have the value 0; only their count and texts are checked after the switch.
  TsxChartAxisPoints* points = AChart.AxisX()->Points();
  for (const char* name : {"0", "0", "Январь", "Январь", "Февраль", "Февраль", "Март", "Март"})
    points->Add(QString::fromUtf8(name), 0);
}

} // namespace

TEST_F(CustomDiagram, SwitchingTheChartTypeKeepsTheRowsAndControllers)
{
  // A new diagram starts with a 2D chart that is its child and fills its rectangle once shown.
  EXPECT_EQ(Diagram->ChartType(), TsxChartType::cht2DChart);
  auto* first = dynamic_cast<TsxCustom2DChart*>(Diagram->Chart());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->parentWidget(), Diagram);
  Parent.show(); // hidden widgets hear of their new size when shown
  EXPECT_EQ(first->geometry(), Diagram->rect());

  TsxPlanController plans;
  TsxZoomController zoom;
  first->SetPlanController(&plans);
  first->SetZoomController(&zoom);
  AddThreeMonths(*first);
  // Each row r gets its own name, appointment and colour, fact r set to 10(r+1), plan 3 set to 7,
  // and a line graph.
  for (int r = 0; r < 3; ++r) {
    TsxChartDataRow* row = first->DataRows()->Add();
    row->SetRowName(QStringLiteral("Строка %1").arg(r));
    row->SetRowAppointment(QByteArray("APP") + QByteArray::number(r));
    // The colours are 0x102030, 0x204060 and 0x306090, so each row can be told apart after the
    // copy.
    row->SetRowColor(0x102030 * (r + 1));
    row->FactValues()->SetValuesCount(4);
    row->PlanValues()->SetValuesCount(4);
    row->FactValues()->GetValues(r)->SetValue(10.0 * (r + 1));
    row->PlanValues()->GetValues(3)->SetValue(7);
    row->SetGraphType(TsxGraphType::gphLineGraph);
  }

  // Asking for the current type again creates no new chart.
  Diagram->SetChartType(TsxChartType::cht2DChart);
  EXPECT_EQ(Diagram->Chart(), first) << "the same type keeps the same chart";

  // Switching to a pie chart creates a new chart and hands it the controllers, the X points and
  // copies of the rows.
  Diagram->SetChartType(TsxChartType::chtPieChart);
  auto* pie = dynamic_cast<TsxPieChart*>(Diagram->Chart());
  ASSERT_NE(pie, nullptr);
  EXPECT_EQ(pie->parentWidget(), Diagram);
  EXPECT_EQ(pie->geometry(), Diagram->rect());
  EXPECT_EQ(pie->PlanController(), &plans);
  EXPECT_EQ(pie->ZoomController(), &zoom);
  EXPECT_EQ(pie->AxisX()->Points()->Count(), 8);
  // The new chart is not left inside an update while the diagram has none open.
  EXPECT_FALSE(pie->IsUpdated());
  ASSERT_EQ(pie->DataRows()->Count(), 3);
  for (int r = 0; r < 3; ++r) {
    TsxChartDataRow* row = pie->DataRows()->GetDataRows(r);
    EXPECT_EQ(row->RowName(), QStringLiteral("Строка %1").arg(r));
    EXPECT_EQ(row->RowAppointment(), QByteArray("APP") + QByteArray::number(r));
    EXPECT_EQ(row->RowColor(), static_cast<TColor>(0x102030 * (r + 1)));
    ASSERT_EQ(row->FactValues()->Count(), 4);
    EXPECT_EQ(row->FactValues()->GetValues(r)->Value(), 10.0 * (r + 1));
    EXPECT_EQ(row->PlanValues()->GetValues(3)->Value(), 7);
    EXPECT_EQ(row->GraphType(), TsxGraphType::gphBarGraph) << "the host sets the graph types again";
  }

  // A type without a chart changes nothing.
  EXPECT_ANY_THROW(Diagram->SetChartType(TsxChartType::chtMapChart));
  EXPECT_EQ(Diagram->ChartType(), TsxChartType::chtPieChart);
  EXPECT_EQ(Diagram->Chart(), pie);
  // Detached because plans and zoom are destroyed at the end of the test body, before the
  // fixture's Parent, which owns the pie chart.
  pie->SetPlanController(nullptr);
  pie->SetZoomController(nullptr);
}

TEST_F(CustomDiagram, TheChartStaysInsideTheDiagramsUpdate)
{
  // The diagram's bracket is mirrored onto its chart as it opens.
  Diagram->BeginUpdate();
  EXPECT_TRUE(Diagram->Chart()->IsUpdated());
  Diagram->BeginUpdate();
  // A chart created while two brackets are open starts with an update count of 2, the same as the
  // diagram's.
  Diagram->SetChartType(TsxChartType::chtBurndownChart);
  TsxCustomChart* burndown = Diagram->Chart();
  EXPECT_NE(dynamic_cast<TsxBurndownChart*>(burndown), nullptr);
  EXPECT_EQ(burndown->UpdateCount(), 2);
  // Each EndUpdate is passed on to the chart, and only the last one takes it out of its update.
  Diagram->EndUpdate();
  EXPECT_TRUE(burndown->IsUpdated());
  Diagram->EndUpdate();
  EXPECT_FALSE(burndown->IsUpdated());
}

TEST_F(CustomDiagram, CtrlAndTheWheelZoomTheChartAndScrollingMovesIt)
{
  TsxCustomChart* chart = Diagram->Chart();
  bool handled = false;
  // One notch of 120 with Ctrl raises the zoom from 1.0 to 1.12 and marks the wheel event as
  // handled.
  Diagram->WheelRoll(Diagram, Qt::ControlModifier, 120, QPoint(10, 10), handled);
  EXPECT_TRUE(handled);
  EXPECT_DOUBLE_EQ(chart->Zoom(), 1.12);
  // Without Ctrl the wheel tries to scroll.
  Diagram->WheelRoll(Diagram, Qt::NoModifier, 120, QPoint(10, 10), handled);
  EXPECT_FALSE(handled) << "no scroll bars to move";
  EXPECT_DOUBLE_EQ(chart->Zoom(), 1.12);

  // A zoom controller clamps the zoom.
  TsxZoomController zoom;
  chart->SetZoomController(&zoom);
  // Sixty notches would go far past the limit, and the controller holds the zoom at 5.0.
  for (int notch = 0; notch < 60; ++notch)
    Diagram->WheelRoll(Diagram, Qt::ControlModifier, 120, QPoint(10, 10), handled);
  EXPECT_DOUBLE_EQ(chart->Zoom(), 5.0);
  chart->SetZoomController(nullptr);

  // A moved bar moves the chart's drawing.
  QScrollBar horizontal(Qt::Horizontal, &Parent);
  Diagram->SetHorzScroller(&horizontal);
  horizontal.setMaximum(100);
  horizontal.setVisible(true);
  horizontal.setValue(40);
  // The scroll value becomes a negative drawing offset: 40 gives (-40, 0).
  EXPECT_EQ(chart->DrawOffset(), QPoint(-40, 0));
}

// The pictures are saved for a person to judge. The checks only show that painting cleared the
// flag and that each file was written.
TEST(ChartPictures, BarPieAndBurndownChartsArePaintedForAPersonToLookAt)
{
  // Written next to the test program: charts-bar.png, charts-pie.png, charts-burndown.png.
  const QDir folder(QCoreApplication::applicationDirPath());
  QWidget parent;
  parent.resize(900, 700);
  // periods and plans are declared after parent and so are destroyed before it, while the charts
  // they feed are children of parent.
  TsxPeriodController periods;
  TsxPlanController plans;
  plans.SetShowPlan(true);

  auto* bars = new TsxCustom2DPeriodicChart(&parent);
  bars->SetPeriodController(&periods);
  bars->SetPlanController(&plans);
  // Called after the controllers are attached.
  bars->RecreateDataRows();
  // Thirteen values per row, with index 0 set to 0 in every series.
  const double incomes[] = {0, 900, 950, 1000, 1200, 800, 1500, 1100, 1000, 1300, 1250, 1400, 2000};
  const double expenses[] = {0, 700, 1100, 600, 900, 750, 1400, 900, 1200, 800, 1000, 1300, 1900};
  TsxChartDataRow* income = bars->DataRows()->Add();
  income->SetRowName(QStringLiteral("Доходы"));
  TsxChartDataRow* expense = bars->DataRows()->Add();
  expense->SetRowName(QStringLiteral("Расходы"));
  TsxChartDataRow* balance = bars->DataRows()->Add();
  balance->SetRowName(QStringLiteral("Остаток"));
  balance->SetGraphType(TsxGraphType::gphLineGraph);
  for (TsxChartDataRow* row : {income, expense, balance}) {
    row->FactValues()->SetValuesCount(13);
    row->PlanValues()->SetValuesCount(13);
  }
  for (int i = 0; i < 13; ++i) {
    income->FactValues()->GetValues(i)->SetValue(incomes[i]);
    income->PlanValues()->GetValues(i)->SetValue(i == 0 ? 0 : 1100);
    expense->FactValues()->GetValues(i)->SetValue(expenses[i]);
    expense->PlanValues()->GetValues(i)->SetValue(i == 0 ? 0 : 800);
    // The balance is income minus expense plus 500, for example 900 − 700 + 500 = 700 at index 1,
    // and it is drawn as a line.
    balance->FactValues()->GetValues(i)->SetValue(incomes[i] - expenses[i] + 500);
  }
  // The Y points are rebuilt after all values are set and before the resize and Paint that use
  // them.
  bars->RebuildAxisYPoints();
  bars->resize(900, 320);
  bars->Paint();
  EXPECT_FALSE(bars->NeedRepaint());
  EXPECT_TRUE(bars->CacheImage().save(folder.filePath(QStringLiteral("charts-bar.png"))));
  // Detached because plans is destroyed before parent and the bar chart it owns.
  bars->SetPlanController(nullptr);

  auto* pie = new TsxPieChart(&parent);
  // A single X point holds each slice's one fact value.
  pie->AxisX()->Points()->Add(QStringLiteral("0"), 0);
  const double shares[] = {36, 24, 15, 10, 4};
  for (double share : shares) {
    TsxChartDataRow* row = pie->DataRows()->Add();
    row->SetGraphType(TsxGraphType::gphPieGraph);
    row->FactValues()->AddNew(share);
  }
  pie->resize(400, 300);
  pie->Paint();
  EXPECT_TRUE(pie->CacheImage().save(folder.filePath(QStringLiteral("charts-pie.png"))));

  auto* burndown = new TsxBurndownChart(&parent);
  burndown->SetPeriodController(&periods);
  burndown->RecreateDataRows();
  // Row 0 comes from RecreateDataRows, not from an explicit Add.
  TsxChartDataRow* credit = burndown->DataRows()->GetDataRows(0);
  credit->FactValues()->GetValues(0)->SetValue(12000);
  credit->PlanValues()->GetValues(0)->SetValue(12000);
  // The plan falls by 1000 each month from 12000 to 0 by month 12. The fact falls for six months
  // and then stays at 6000.
  for (int i = 1; i <= 12; ++i) {
    credit->FactValues()->GetValues(i)->SetValue(i <= 6 ? -1000 : 0);
    credit->PlanValues()->GetValues(i)->SetValue(-1000);
  }
  burndown->RebuildAxisYPoints();
  burndown->resize(900, 320);
  burndown->Paint();
  EXPECT_TRUE(burndown->CacheImage().save(folder.filePath(QStringLiteral("charts-burndown.png"))));
}
