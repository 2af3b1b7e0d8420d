/*
 * Lays out and draws one account's movements as a staircase of dated columns. DrawChart first
 * scales X to the client rectangle minus a zoomed margin. It then runs three guarded stages in
 * order: LayoutAxisX gives each date its column, LayoutAxisY gives each date a top and a height,
 * and DrawGraphs lets every row's TsxGanttGraph draw its boxes. Each date is a pair of points on
 * both axes, and point i maps to value index i / 2 in every row. While drawing, the graph writes
 * back into the Y points so the next row stacks below, and the last row draws arrows from the
 * final positions.
 */
#include "charts/sxGanttChart.h"

#include "core/sxExceptions.h"
#include "core/sxFloatRoutines.h"
#include "core/sxNotificatorClass.h"
#include "core/sxStringRoutines.h"
#include "grid/sxGridDrawSamplesHolder.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

// One row's setup: Name is a UTF-16 literal that SetupDataRows turns into a QString, and Color is
// the colour the row asks for.
struct TsxGanttRowInfo
{
  const char16_t* Name;
  TColor Color;
};

// Names and requested colours of the rows, in row order. Two rows ask for one colour: the
// colour manager gives the second one a free colour instead.
constexpr std::array<TsxGanttRowInfo, GanttDataRowCount> GanttRows = {{
  {u"Доходы", 0x9CFFFF},
  {u"Переводы на счет", 0x00CFFF},
  {u"Продажа/погашение", 0x00CFFF},
  {u"Получение кредита", 0xBDBDBD},
  {u"Погашение кредита", 0xBCBCBC},
  {u"Расходы", 0xFFFFCE},
  {u"Покупка/инвестирование", 0x00DFFF},
  {u"Переводы со счета", 0x00AFFF},
}};

// Rows before this one bring money in.
constexpr int FirstOutgoingRow = 4;
// The margin around the drawing, before the easy zoom.
constexpr int ChartMargin = 20;
// Copied into FArrowPenColor on every DrawGraph call.
constexpr TColor ArrowColor = 0xC0C0C0;
// Texts whose extents size the boxes and the dates.
const QString DateSample = QStringLiteral("jIЙу");
// Only its height is measured. LayoutAxisY and DrawGraph both use it, so the height reserved for a
// box and the height drawn agree.
const QString ValueSample = QStringLiteral("1234567890");

// The staircase starts again at the top only when more dates than this carry movements.
constexpr int StaircaseMinDates = 13;
// A period with more dates than this gets a limit of dates per run down the staircase.
constexpr int PeriodDatesWithoutLimit = 12;
// A period with 13 to 20 non-empty dates runs c / 2 + 1 dates at a time; for example, 16 dates
// give runs of 9. From 21 dates on, DefaultRunLimit applies.
constexpr int PeriodDatesHalved = 21;
// Also the starting limit when there is no period controller, or when the controller is not in
// all-years mode.
constexpr int DefaultRunLimit = 7;
// A new period starts again at the top after this many dates of the current run.
constexpr int RunLengthBeforeNewPeriod = 5;

// Runs one drawing stage; a failure is raised again with the stage's prefix, and logged
// unless an outer bracket logs it.
template <typename TStage>
void GuardedStage(const QString& APrefix, TStage&& AStage)
{
  try {
    const TsxReRaiseBracket bracket;
    AStage();
  } catch (const std::exception& E) {
    TsxReRaiseBracket::ReRaiseCurrent(APrefix + sxExceptionMessage(E));
  }
}

// A point size of 0 or less keeps AFont's own size instead of being applied.
QFont FontOfSize(const QFont& AFont, int APointSize)
{
  QFont result = AFont;
  if (APointSize > 0)
    result.setPointSize(APointSize);
  return result;
}

// pointSize() returns -1 for a font set in pixels, and 8 points are used then.
int ChartFontSize(const QWidget& AChart)
{
  const int size = AChart.font().pointSize();
  return size > 0 ? size : 8;
}

// Without a zoom controller, the value is returned unchanged.
int EasyZoom(const TsxCustomChart& AChart, int AValue)
{
  return AChart.ZoomController() ? AChart.ZoomController()->ZoomEasyValue(AValue) : AValue;
}

// drawText takes the baseline, so adding the ascent makes ATop the top edge of the text.
void DrawTextAt(QPainter& ACanvas, int AX, int ATop, const QString& AText)
{
  ACanvas.drawText(AX, ATop + QFontMetrics(ACanvas.font()).ascent(), AText);
}

} // namespace

// --- sorter ---

int TsxGanttXPointsSorter::Compare(const TsxObject* AObj1, const TsxObject* AObj2) const
{
  // Points are ordered by Value, then by Index. For example, two points with one date and indices
  // 3 and 5 give -2, so list order is kept. When either object is not an axis point, the two
  // compare equal.
  if (AObj1 == AObj2)
    return 0;
  const auto* a = dynamic_cast<const TsxChartAxisPoint*>(AObj1);
  const auto* b = dynamic_cast<const TsxChartAxisPoint*>(AObj2);
  if (!a || !b)
    return 0;
  if (a->Value() < b->Value())
    return -1;
  if (a->Value() > b->Value())
    return 1;
  return a->Index() - b->Index();
}

// --- chart ---

TsxGanttChart::TsxGanttChart(QWidget* AParent)
  : TsxCustomGraphChart(AParent),
    FAxisXSorter(std::make_unique<TsxGanttXPointsSorter>())
{
  AxisX()->Points()->SetSorter(FAxisXSorter.get());
  AxisY()->Points()->SetSorter(FAxisXSorter.get());
  // The qualified call builds the eight Gantt rows here.
  TsxGanttChart::SetupDataRows();
}

TsxGanttChart::~TsxGanttChart()
{
  // The sorter is detached from both axes before FAxisXSorter frees it, so neither axis keeps a
  // pointer to it.
  AxisX()->Points()->SetSorter(nullptr);
  AxisY()->Points()->SetSorter(nullptr);
}

void TsxGanttChart::SetupDataRows()
{
  TsxChartDataRows* rows = DataRows();
  // The clear and all eight adds produce one update notice.
  TsxUpdateGuard update(*rows);
  rows->Clear();
  for (const TsxGanttRowInfo& info : GanttRows) {
    TsxChartDataRow* row = rows->Add();
    const QString name = QString::fromUtf16(info.Name);
    row->SetRowName(name);
    row->SetRowAppointment(sxStringRoutines::TextToAnsi(name));
    row->SetRowColor(info.Color);
    row->SetGraphType(TsxGraphType::gphGanttGraph);
  }
}

TsxChartDataRow* TsxGanttChart::GetGanttRow(TsxAccountGanttDataRow AIndex) const
{
  // The enum's underlying value is the row index, which matches the order of GanttRows.
  return DataRows()->GetDataRows(static_cast<int>(AIndex));
}

void TsxGanttChart::SetGanttRow(TsxAccountGanttDataRow AIndex, const TsxCustomDataRow& AValue)
{
  DataRows()->SetDataRows(static_cast<int>(AIndex), AValue);
}

void TsxGanttChart::AxisChanged(TsxObject* ASender)
{
  TsxCustomGraphChart::AxisChanged(ASender);
  // A replaced axis, X or Y, gets the shared sorter again, so its points stay in date order.
  if (auto* axis = dynamic_cast<TsxChartAxis*>(ASender))
    axis->Points()->SetSorter(FAxisXSorter.get());
}

void TsxGanttChart::ResetAxisPointValues(TsxChartAxis* AAxis)
{
  TsxUpdateGuard update(*AAxis);
  TsxChartAxisPoints* points = AAxis->Points();
  // Only layout output is cleared. Value, Text and Enabled stay until the next layout sets them.
  for (int i = points->Count() - 1; i >= 0; --i) {
    points->GetPoints(i)->SetFixedSize(0);
    points->GetPoints(i)->SetCoordinate(0);
  }
}

void TsxGanttChart::GetDataRowHint(int ARowIndex, QString& AText)
{
  TsxCustomGraphChart::GetDataRowHint(ARowIndex, AText);
  // The handler also receives the X point under the mouse.
  if (OnGetHintMessage)
    OnGetHintMessage(this, ARowIndex, FHighlightedAxisXPointIndex, AText);
}

void TsxGanttChart::SetHighlightedAxisXPointIndex(int AValue)
{
  // The hint is rebuilt only when the point under the mouse changes.
  if (AValue == FHighlightedAxisXPointIndex)
    return;
  FHighlightedAxisXPointIndex = AValue;
  PrepareHint();
}

void TsxGanttChart::mouseMoveEvent(QMouseEvent* AEvent)
{
  TsxCustomGraphChart::mouseMoveEvent(AEvent);
  if (AxisX()->Points()->Count() > 0)
    SetHighlightedAxisXPointIndex(XPointAt(AEvent->position().toPoint()));
}

void TsxGanttChart::leaveEvent(QEvent* AEvent)
{
  TsxCustomGraphChart::leaveEvent(AEvent);
  // This is set without PrepareHint, so entering over any point later counts as a change.
  FHighlightedAxisXPointIndex = -1;
}

int TsxGanttChart::PeriodIndexOfOffset(double AOffset) const
{
  if (!FPeriodController)
    return -1;
  // The offset is truncated and reduced by one before DateByOffset. For example, 45.7 becomes 44.
  return FPeriodController->PeriodIndex(FPeriodController->DateByOffset(static_cast<int>(std::trunc(AOffset)) - 1));
}

double TsxGanttChart::FactValueAt(int ARowIndex, int AValueIndex) const
{
  TsxRealValuesCollection* facts = DataRows()->GetDataRows(ARowIndex)->FactValues();
  // A value index past the row's values reads as 0.
  return AValueIndex >= 0 && AValueIndex < facts->Count() ? facts->GetValues(AValueIndex)->Value() : 0.0;
}

bool TsxGanttChart::IsDateNonEmpty(int AValueIndex) const
{
  for (int r = 0; r < DataRows()->Count(); ++r)
    if (!sxFloatRoutines::IsZeroFloat(FactValueAt(r, AValueIndex)))
      return true;
  return false;
}

void TsxGanttChart::DrawGraphs(QPainter& ACanvas, const QRect& ARect)
{
  TsxCustomGraphChart::DrawGraphs(ACanvas, ARect);
  DrawGraphsOfType(TsxGraphType::gphGanttGraph, ACanvas, ARect);
}

void TsxGanttChart::DrawChart(QPainter& ACanvas)
{
  const QPaintDevice* device = ACanvas.device();
  // A is the paint device moved by DrawOffset. B is A shrunk by the margin on every side; the
  // margin is the magnitude of the zoomed -ChartMargin.
  const QRect A = QRect(0, 0, device->width(), device->height()).translated(DrawOffset());
  const int margin = std::abs(EasyZoom(*this, -ChartMargin));
  const QRect B = A.adjusted(margin, margin, -margin, -margin);

  // With no rows, the scale and the axes keep their previous state.
  if (DataRows()->Count() == 0)
    return;
  const double total = DataRows()->TotalValue(TsxGraphType::gphGanttGraph, false);
  // The Gantt total spans B's width: a total of 500 over a 1000-pixel B gives 2. A total of 0 or
  // less gives a multiplier of 1, never 0. Y stays 1 because the layout sets Y coordinates in
  // pixels.
  double xMplyr = total > 0 ? B.width() / total : 0;
  if (xMplyr == 0)
    xMplyr = 1;
  SetX_MPLYR(xMplyr);
  SetY_MPLYR(1);

  // The axes change their sizes and coordinates while the chart draws: one notice each.
  TsxUpdateGuard updateX(*AxisX());
  TsxUpdateGuard updateY(*AxisY());
  // Each stage starts from the widget font.
  ACanvas.setFont(font());
  // The order matters: LayoutAxisY skips points that LayoutAxisX disabled, and the graphs read
  // coordinates from both layouts.
  GuardedStage(QStringLiteral("Diagram AxisX draw error: "), [&] { LayoutAxisX(ACanvas, B); });
  ACanvas.setFont(font());
  GuardedStage(QStringLiteral("Diagram AxisY draw error: "), [&] { LayoutAxisY(ACanvas, B); });
  ACanvas.setFont(font());
  GuardedStage(QStringLiteral("Diagram graphs draw error: "), [&] { DrawGraphs(ACanvas, B); });
}

// A column's width is the widest "+" plus formatted amount among all rows, in the value font, plus
// 3 * r4. Columns are then placed left to right, one "9" of size 12 apart. For example, with r4 =
// 4, a widest text of 50 and wg = 8, w is 62 and the next column starts 70 further right.
void TsxGanttChart::LayoutAxisX(QPainter&, const QRect& B)
{
  try {
    ResetAxisPointValues(AxisX());
    const int r4 = GetRenderSize(4);
    int x = B.left();
    const int wg = QFontMetrics(FontOfSize(font(), GetRenderSize(12))).horizontalAdvance(QStringLiteral("9"));
    const QFontMetrics valueMetrics(FontOfSize(font(), GetRenderSize(ChartFontSize(*this) + 3)));
    TsxChartAxisPoints* points = AxisX()->Points();
    for (int i = 0; i < points->Count(); i += 2) {
      int w = 0;
      for (int r = 0; r < DataRows()->Count(); ++r) {
        const QString text =
          QStringLiteral("+") + TsxDisplaySettingsController::FormatValue(DisplaySettings(), FactValueAt(r, i / 2));
        w = std::max(w, valueMetrics.horizontalAdvance(text) + 3 * r4);
      }
      TsxChartAxisPoint* point = points->GetPoints(i);
      // The point is enabled only when w came out positive. Disabled points get no coordinate, and
      // both layouts and both drawing passes skip them.
      point->SetEnabled(w > 0);
      if (w > 0) {
        point->SetCoordinate(x);
        point->SetFixedSize(w);
        x += wg + w;
      }
    }
  } catch (const std::exception& E) {
    // The failure is notified rather than raised again, so GuardedStage sees nothing and the later
    // stages still run.
    sxNotificator::Error<EsxPaintError>(QString::fromLatin1(className()) + QLatin1Char(' ') + sxExceptionClassName(E) +
                                        QLatin1Char(' ') + sxExceptionMessage(E));
  }
}

void TsxGanttChart::LayoutAxisY(QPainter&, const QRect& B)
{
  try {
    ResetAxisPointValues(AxisY());
    const int r4 = GetRenderSize(4);
    const int th = QFontMetrics(font()).boundingRect(DateSample).height();
    const int vh =
      QFontMetrics(FontOfSize(font(), GetRenderSize(ChartFontSize(*this) + 3))).boundingRect(ValueSample).height();
    // The space above the first box leaves room for the date text, which is th high and r4 above
    // the box.
    const int top = B.top() + r4 + th;
    TsxChartAxisPoints* points = AxisY()->Points();

    // m counts non-empty dates over the whole axis, disabled points included.
    int m = 0;
    for (int i = 0; i < points->Count(); i += 2)
      if (IsDateNonEmpty(i / 2))
        ++m;

    int a = -1; // the previous date's period
    int c = 0;  // the non-empty dates of the current period
    int k = 0;  // the non-empty dates since the staircase last started at the top
    // Dates per run down the staircase (0: no limit); none before the first period in the
    // all-years mode.
    int n = FPeriodController && FPeriodController->AllYearsMode() ? 0 : DefaultRunLimit;
    // The staircase starts at the top. It returns to the top only when more than 13 dates carry
    // movements and one of two cases holds: a new period starts after a run of more than 5 dates
    // or after a period of more than 12, or the current run has reached n.
    int y = top;
    for (int i = 0; i < points->Count(); i += 2) {
      TsxChartAxisPoint* point = points->GetPoints(i);
      if (!point->Enabled())
        continue;
      const int f = PeriodIndexOfOffset(point->Value());
      // Without a period controller, f is always -1, so it is never above the initial a. No period
      // ever starts and n stays 7.
      const bool newPeriod = f > a;
      int b = 0;
      if (newPeriod) {
        // b keeps the previous period's count of non-empty dates for the test below.
        b = c;
        c = 0;
        // This counts the non-empty dates of period f from here on. It stops at the first date of
        // another period, so it relies on the points being in date order.
        for (int j = i; j < points->Count() && PeriodIndexOfOffset(points->GetPoints(j)->Value()) == f; j += 2)
          if (IsDateNonEmpty(j / 2))
            ++c;
        if (c <= PeriodDatesWithoutLimit)
          n = 0;
        else if (c < PeriodDatesHalved)
          n = c / 2 + 1;
        else
          n = DefaultRunLimit;
      }
      if (m > StaircaseMinDates &&
          ((newPeriod && (k > RunLengthBeforeNewPeriod || b > PeriodDatesWithoutLimit)) || (n > 0 && k >= n))) {
        k = 0;
        y = top;
      }
      // Each non-zero row adds a box of vh + 2 * r4, with r4 between boxes. With r4 = 4 and vh =
      // 14, two rows give 22 + 4 + 22 = 48. A date with no movements gets a height of 0.
      int h = 0;
      for (int r = 0; r < DataRows()->Count(); ++r)
        if (!sxFloatRoutines::IsZeroFloat(FactValueAt(r, i / 2)))
          h += (h > 0 ? r4 : 0) + vh + 2 * r4;
      if (IsDateNonEmpty(i / 2))
        ++k;
      point->SetCoordinate(y);
      point->SetFixedSize(h);
      y += h;
      a = f;
    }
  } catch (const std::exception& E) {
    sxNotificator::Error<EsxPaintError>(QString::fromLatin1(className()) + QLatin1Char(' ') + sxExceptionClassName(E) +
                                        QLatin1Char(' ') + sxExceptionMessage(E));
  }
}

// --- graph ---

QString TsxGanttGraph::ValueText(int ARowIndex, double AValue, const TsxDisplaySettingsController* ADisplaySettings)
{
  // The sign shows the direction for the account. On incoming rows (index below 4), 150 shows
  // "+150" and -150 shows "-150". On outgoing rows the signs flip. A value of 0 gets no sign.
  QString text = TsxDisplaySettingsController::FormatValue(ADisplaySettings, std::abs(AValue));
  const bool incoming = ARowIndex < FirstOutgoingRow;
  if (AValue > 0)
    text.prepend(incoming ? QLatin1Char('+') : QLatin1Char('-'));
  else if (AValue < 0)
    text.prepend(incoming ? QLatin1Char('-') : QLatin1Char('+'));
  return text;
}

QRect TsxGanttGraph::DrawGraph(TsxCustomChart* AChart, QPainter& ACanvas, const QRect&)
{
  auto* chart = dynamic_cast<TsxCustomGraphChart*>(AChart);
  auto* row = dynamic_cast<TsxChartDataRow*>(DataRow());
  // Nothing is drawn, and an empty rectangle is returned, for a foreign chart or row, or for an
  // empty axis or row.
  if (!chart || !row || chart->AxisX()->Points()->Count() == 0 || row->FactValues()->Count() == 0)
    return {};
  TsxChartAxisPoints* xPoints = chart->AxisX()->Points();
  TsxChartAxisPoints* yPoints = chart->AxisY()->Points();
  const int rowIndex = row->Index();
  const int r4 = chart->GetRenderSize(4);
  const int chartFontSize = ChartFontSize(*chart);

  ACanvas.save();
  FValueFontSize = chart->GetRenderSize(chartFontSize + 3);
  FDateFontSize = chart->GetRenderSize(chartFontSize);
  const QPen border = GraphBorderStyle();
  // A highlighted row is lightened by 30.
  FMainBrush = row->HighLighted() ? LightenColor(row->RowColor(), 30) : row->RowColor();
  FBorderPen = sxColor::FromQColor(border.color());
  FArrowPenColor = ArrowColor;

  const QFont dateFont = FontOfSize(chart->font(), FDateFontSize);
  const QFont valueFont = FontOfSize(chart->font(), FValueFontSize);
  const int th = QFontMetrics(dateFont).boundingRect(DateSample).height();
  // The 2 * r4 padding makes vh match the per-box height that LayoutAxisY reserves.
  const int vh = QFontMetrics(valueFont).boundingRect(ValueSample).height() + 2 * r4;
  const int corner = EasyZoom(*chart, 7);

  std::vector<TsxPolygon>& areas = DrawnAreas();
  // The areas are rebuilt on every draw, with one rectangle per enabled date. A date whose value
  // is 0 gets a zero-width rectangle.
  areas.clear();
  std::optional<QRect> drawn;
  for (int i = 0; i < xPoints->Count() && i < yPoints->Count(); i += 2) {
    TsxChartAxisPoint* xPoint = xPoints->GetPoints(i);
    if (!xPoint->Enabled())
      continue;
    TsxChartAxisPoint* yPoint = yPoints->GetPoints(i);
    const int d = i / 2;
    const double v = d < row->FactValues()->Count() ? row->FactValues()->GetValues(d)->Value() : 0.0;
    const QString text = ValueText(rowIndex, v, chart->DisplaySettings());
    const int x = xPoint->Coordinate();
    const int y = yPoint->Coordinate();
    // For a value of 0, the box stays zero-wide at the point: nothing is painted and the axes keep
    // their values.
    QRect box = sxChartRect::FromEdges(x, y, x, y + vh);
    if (v != 0) {
      ACanvas.setFont(valueFont);
      const int tw = QFontMetrics(valueFont).horizontalAdvance(text);
      box = sxChartRect::FromEdges(x, y, x + 3 * r4 + tw, y + vh);
      ACanvas.setBrush(sxColor::ToQColor(FMainBrush));
      ACanvas.setPen(QPen(sxColor::ToQColor(FBorderPen), 1, Qt::SolidLine));
      ACanvas.drawRoundedRect(QRectF(box.adjusted(0, 0, -1, -1)), corner / 2.0, corner / 2.0);
      ACanvas.setBrush(Qt::NoBrush);
      ACanvas.setPen(QPen(Qt::black));
      // The text is right-aligned, which leaves 2 * r4 on the left and r4 on the right, matching
      // the width 3 * r4 + tw.
      DrawTextAt(ACanvas, sxChartRect::Right(box) - r4 - tw, box.top() + r4, text);
      // The next row's box for this date starts r4 lower, matching the gap LayoutAxisY reserved.
      // The X size becomes the box width, whose centre DrawArrows uses.
      yPoint->SetCoordinate(sxChartRect::Bottom(box) + r4);
      xPoint->SetFixedSize(box.width());
    }
    // Only row 0 draws the date. It does so while yPoint is still at the date's top, so the text
    // sits in the space reserved above the first box.
    if (rowIndex == 0) {
      ACanvas.setFont(dateFont);
      ACanvas.setBrush(Qt::NoBrush);
      ACanvas.setPen(QPen(Qt::black));
      DrawTextAt(ACanvas, box.left(), box.top() - r4 - th, xPoint->Text());
    }
    const int right = sxChartRect::Right(box);
    const int bottom = sxChartRect::Bottom(box);
    areas.push_back({{box.left(), box.top()}, {right, box.top()}, {right, bottom}, {box.left(), bottom}});
    // drawn grows to the bounding rectangle of all boxes of this row.
    if (!drawn)
      drawn = box;
    else
      drawn = sxChartRect::FromEdges(std::min(drawn->left(), box.left()), std::min(drawn->top(), box.top()),
                                     std::max(sxChartRect::Right(*drawn), right),
                                     std::max(sxChartRect::Bottom(*drawn), bottom));
  }
  // The last row draws the arrows, once every row has moved each Y point to r4 below that date's
  // last box.
  if (row->Rows() && rowIndex == row->Rows()->Count() - 1)
    DrawArrows(chart, ACanvas, vh);
  ACanvas.restore();
  return drawn.value_or(QRect());
}

void TsxGanttGraph::DrawArrows(TsxCustomChart* AChart, QPainter& ACanvas, int AValueHeight)
{
  auto* chart = static_cast<TsxCustomGraphChart*>(AChart);
  TsxChartAxisPoints* xPoints = chart->AxisX()->Points();
  TsxChartAxisPoints* yPoints = chart->AxisY()->Points();
  const int r4 = chart->GetRenderSize(4);
  const int hh = AValueHeight / 2;
  ACanvas.setPen(QPen(sxColor::ToQColor(FArrowPenColor), 1, Qt::SolidLine));
  // Consecutive dates are joined. No arrow bridges over a disabled date.
  for (int i = 0; i + 2 < xPoints->Count() && i + 2 < yPoints->Count(); i += 2) {
    TsxChartAxisPoint* x0 = xPoints->GetPoints(i);
    TsxChartAxisPoint* x1 = xPoints->GetPoints(i + 2);
    if (!x0->Enabled() || !x1->Enabled())
      continue;
    TsxChartAxisPoint* y0 = yPoints->GetPoints(i);
    TsxChartAxisPoint* y1 = yPoints->GetPoints(i + 2);
    // Down from the bottom of this date's last box...
    const int xc = x0->Coordinate() + x0->Size() / 2;
    // Because the last row left the Y point r4 below the last box, yb is that box's bottom edge.
    const int yb = y0->Coordinate() - r4;
    int g = yb + hh;
    ACanvas.drawLine(xc, yb, xc, g);
    QPoint at(xc, g);
    auto lineTo = [&](int AX, int AY) {
      ACanvas.drawLine(at, QPoint(AX, AY));
      at = QPoint(AX, AY);
    };
    // ...back up beside the next date when the staircase started again at the top...
    if (y1->Coordinate() < g) {
      const int xn = x1->Coordinate() - r4;
      lineTo(xn, g);
      lineTo(xn, y1->Coordinate() + AValueHeight);
      lineTo(xn - 3 * r4, y1->Coordinate() + AValueHeight);
      // g is derived from the next date's final coordinate and size, so the head reaches into its
      // first box.
      g = y1->Coordinate() + hh - y1->Size() - r4;
      lineTo(xn - 3 * r4, g);
    }
    // ...and into the next date's first box, with the head.
    const int tip = x1->Coordinate() - 1;
    lineTo(tip, g);
    // The head is two strokes going 2 * r4 back and r4 out, one on each side of the shaft.
    ACanvas.drawLine(tip, g, tip - 2 * r4, g - r4);
    ACanvas.drawLine(tip, g + 1, tip - 2 * r4, g + 1 + r4);
  }
}
