#pragma once
// The movements of one account day by day: for every date eight fixed kinds of movement as
// rounded boxes with signed amounts, the date above them and arrows from each date to the
// next. Dates run left to right and down like a staircase that starts again at the top
// when many dates follow each other. The host fills both axes with one pair of points per
// date (value = the date as a day offset; only the even point of a pair is used) and the
// rows' fact values with the amounts.

#include "charts/sxCustomGraphChart.h"
#include "core/sxCustomSorter.h"
#include "grid/sxPeriodController.h"

#include <QPointer>
#include <functional>
#include <memory>

// The row order of the chart.
enum class TsxAccountGanttDataRow : std::uint8_t
{
  _idxdr_Incomes,
  _idxdr_TransferInc,
  _idxdr_PFSell,
  _idxdr_CreditInc,
  _idxdr_CreditDec,
  _idxdr_Expenses,
  _idxdr_PFBuy,
  _idxdr_TransferDec
};

constexpr int GanttDataRowCount = 8;

using TsxChartGetHintMessageEvent =
  std::function<void(QObject* Sender, int ARowIndex, int AXPointIndex, QString& AMsg)>;

// Axis points by value ascending; points of equal value keep their list order.
class TsxGanttXPointsSorter : public TsxCustomSorter
{
public:
  int Compare(const TsxObject* AObj1, const TsxObject* AObj2) const override;
};

class TsxGanttChart : public TsxCustomGraphChart
{
public:
  explicit TsxGanttChart(QWidget* AParent = nullptr);
  ~TsxGanttChart() override;
  const char* className() const override { return "TsxGanttChart"; }

  // The eight rows of the movement kinds, in their order, named, coloured and drawn as
  // Gantt boxes.
  void SetupDataRows() override;
  TsxChartDataRow* GetGanttRow(TsxAccountGanttDataRow AIndex) const;
  // The row of the kind takes the data of AValue.
  void SetGanttRow(TsxAccountGanttDataRow AIndex, const TsxCustomDataRow& AValue);

  // The base step, then the axis's points are ordered by the chart's sorter.
  void AxisChanged(TsxObject* ASender) override;
  // Sizes and coordinates go back to 0; the values (the dates) stay.
  void ResetAxisPointValues(TsxChartAxis* AAxis) override;
  // The Y points are the dates, not the values: nothing to keep in step.
  void UpdateAxisYPoint(double, bool) override {}
  // The base text, then OnGetHintMessage may change it.
  void GetDataRowHint(int ARowIndex, QString& AText) override;
  void DrawGraphs(QPainter& ACanvas, const QRect& ARect) override;

  TsxGanttXPointsSorter* AxisXSorter() const { return FAxisXSorter.get(); }
  // The X point under the mouse; -1 when none.
  int HighlightedAxisXPointIndex() const { return FHighlightedAxisXPointIndex; }
  void SetHighlightedAxisXPointIndex(int AValue);
  TsxPeriodController* PeriodController() const { return FPeriodController; }
  void SetPeriodController(TsxPeriodController* AValue) { FPeriodController = AValue; }
  // The period index of a date given as a day offset; -1 without a period controller.
  int PeriodIndexOfOffset(double AOffset) const;

  TsxChartGetHintMessageEvent OnGetHintMessage;

protected:
  void DrawChart(QPainter& ACanvas) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;

private:
  // Every date's column: as wide as its widest amount, one digit apart.
  void LayoutAxisX(QPainter& ACanvas, const QRect& B);
  // Every date's top and height, as a staircase down the chart.
  void LayoutAxisY(QPainter& ACanvas, const QRect& B);
  // Some row holds a value other than 0 at the value index.
  bool IsDateNonEmpty(int AValueIndex) const;
  double FactValueAt(int ARowIndex, int AValueIndex) const;

  std::unique_ptr<TsxGanttXPointsSorter> FAxisXSorter;
  int FHighlightedAxisXPointIndex = -1;
  QPointer<TsxPeriodController> FPeriodController; // not owned
};
