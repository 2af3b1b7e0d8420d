/*
 * Builds a chart's X axis from a period controller. There are two header points, then a plan and a
 * fact point for each period, both named after it, so period i sits at indices 2i and 2i+1. The
 * burndown chart adds one bar row with one value per period plus the header. A width change
 * rebuilds the points, while a period change only renames them.
 */
#include "charts/sxCustom2DPeriodicChart.h"

#include "core/sxStringRoutines.h"
#include "grid/sxGridDrawSamplesHolder.h"

namespace {

const QString BurndownRowName = QStringLiteral("Остаток кредита");
constexpr TColor BurndownGrey = 0xBCBCBC;

} // namespace

TsxCustom2DPeriodicChart::TsxCustom2DPeriodicChart(QWidget* AParent) : TsxCustom2DChart(AParent) {}

void TsxCustom2DPeriodicChart::PeriodWidthChanged(QObject* /*Sender*/, int /*APeriodItemsDelta*/)
{
  RecreateDataRows();
  UpdatePointTitles();
}

void TsxCustom2DPeriodicChart::SetupDataRows()
{
  TsxCustom2DChart::SetupDataRows();
  // Ending the X axis's update announces the new points once: the rows are sized then.
  TsxUpdateGuard update(*AxisX());
  // Both axes restart at 0 to 1. Without a controller only the header pair is left on the X axis.
  AxisX()->Points()->Clear();
  AxisY()->Points()->Clear();
  for (TsxChartAxis* axis : {AxisX(), AxisY()}) {
    axis->SetMinValue(0);
    axis->SetMaxValue(1.0);
  }
  TsxChartAxisPoints* points = AxisX()->Points();
  points->Add(QStringLiteral("0"), 0);
  points->Add(QStringLiteral("0"), 0);
  if (!FPeriodController)
    return;
  // Periods are numbered from 1. With 3 periods the axis ends with 8 points, and period 3 sits at
  // 6 (plan) and 7 (fact).
  for (int i = 1; i <= FPeriodController->PeriodValuesCount(); ++i) {
    const QString name = FPeriodController->PeriodName(i);
    const int plan = points->Add(name, i);
    points->GetPoints(plan)->SetEnabled(ShowPlan());
    points->Add(name, i);
  }
}

void TsxCustom2DPeriodicChart::UpdatePointTitles()
{
  if (!FPeriodController)
    return;
  TsxChartAxisPoints* points = AxisX()->Points();
  // The point bound stops renaming at the last pair present when the controller now reports more
  // periods than the axis was built with.
  for (int i = 1; i <= FPeriodController->PeriodValuesCount() && 2 * i + 1 < points->Count(); ++i) {
    const QString name = FPeriodController->PeriodName(i);
    points->GetPoints(2 * i)->SetText(name);
    points->GetPoints(2 * i + 1)->SetText(name);
  }
}

TsxBurndownChart::TsxBurndownChart(QWidget* AParent) : TsxCustom2DPeriodicChart(AParent)
{
  SetAxisYBelowZero(true);
}

void TsxBurndownChart::SetupDataRows()
{
  TsxCustom2DPeriodicChart::SetupDataRows();
  TsxChartDataRows* rows = DataRows();
  rows->Clear();
  TsxChartDataRow* row = rows->Add();
  row->SetRowName(BurndownRowName);
  row->SetRowAppointment(sxStringRoutines::TextToAnsi(BurndownRowName));
  row->SetRowColor(ScaleColor(BurndownGrey, 0.8));
  row->SetGraphType(TsxGraphType::gphBarGraph);
  row->SetUseRollupValues(true);
  if (auto* bars = dynamic_cast<TsxBarGraph*>(row->Graph()))
    bars->SetDrawPlanAsSeparateDataRow(true);
  // With 12 periods each collection gets 13 values, index 0 being the header. With no controller
  // it gets 1.
  const int count = (PeriodController() ? PeriodController()->PeriodValuesCount() : 0) + 1;
  for (TsxRealValuesCollection* values : {row->PlanValues(), row->FactValues()}) {
    values->AddNew(0);
    values->SetValuesCount(count);
  }
}

void TsxBurndownChart::DrawGraphs(QPainter& ACanvas, const QRect& APlotRect)
{
  TsxCustom2DPeriodicChart::DrawGraphs(ACanvas, APlotRect);
  DrawGraphsOfType(TsxGraphType::gphBarGraph, ACanvas, APlotRect);
}
