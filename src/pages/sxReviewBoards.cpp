/*
 * Implements the review board. Creation adds a pie-chart diagram and a legend beside a
 * fixed-height header that the board positions itself. RequestRebuild posts WM_SXREBUILDBOARD once
 * and marks it requested; event() routes that message to RebuildMessage, which clears the mark and
 * calls RebuildDiagram. RebuildDiagram holds a ticket on an atomic counter, so a call made during
 * a rebuild returns at once. It fills the chart inside an update guard when the board is the
 * active tab and the chart is shown; otherwise it leaves FDiagramRebuildNeeded set, and
 * DoAfterEndUpdate requests the rebuild again.
 */
#include "pages/sxReviewBoards.h"

#include "charts/sxChartAxis.h"
#include "charts/sxCustomDiagram.h"
#include "charts/sxCustomGraphChart.h"
#include "grid/sxWinGraphicControl.h"
#include "pages/sxToggleView.h"
#include "platform/sxMessageEvent.h"

#include <QLayout>

namespace {

// Taken for the length of one rebuild; refused while another holds it.
class TsxBoardRebuildTicket
{
public:
  // Only the change from 0 to 1 takes the ticket; any other value (a rebuild already holds it)
  // leaves FTaken false and the counter untouched.
  explicit TsxBoardRebuildTicket(std::atomic<int>& ACounter) : FCounter(ACounter)
  {
    int expected = 0;
    FTaken = FCounter.compare_exchange_strong(expected, 1);
  }
  ~TsxBoardRebuildTicket()
  {
    // Only a taken ticket gives its count back, so a refused one cannot bring the holder's 1 down
    // to 0 early.
    if (FTaken)
      FCounter.fetch_sub(1);
  }
  TsxBoardRebuildTicket(const TsxBoardRebuildTicket&) = delete;
  TsxBoardRebuildTicket& operator=(const TsxBoardRebuildTicket&) = delete;
  bool Taken() const { return FTaken; }

private:
  std::atomic<int>& FCounter;
  bool FTaken = false;
};

constexpr TColor Orange = 0x00CFFF;

} // namespace

// --- TsxReviewDiagramBoard ---------------------------------------------------------------------

TsxReviewDiagramBoard::~TsxReviewDiagramBoard()
{
  FDestroying = true;
}

void TsxReviewDiagramBoard::CreateControls()
{
  TsxCustomToggledTab::CreateControls();
  if (QLabel* label = HeaderLabel()) {
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
  }
  if (TsxToggleView* toggles = Toggles()) {
    QFont font = toggles->font();
    font.setPointSize(12);
    toggles->setFont(font);
  }
  // The board places its header itself (ArrangeControls).
  if (Tsx3dStylePanel* header = Header()) {
    // The header is taken out of the inherited layout so that the layout does not move it;
    // ArrangeControls sets its geometry by hand.
    if (QLayout* lay = layout())
      lay->removeWidget(header);
    header->setFixedHeight(sxReviewBoard::HeaderHeight);
  }
  FMargins = sxReviewBoard::BoardMargins;
  FRebuildCounter.store(0);
  FDiagramRebuildNeeded = false;
  FDiagram = new TsxDiagram(this);
  FLegend = new TsxWinGraphicControl(this);
  setContentsMargins(sxReviewBoard::BoardPadding);
  // A new board starts with a rebuild due, set only after the diagram and legend exist; the first
  // DoAfterEndUpdate posts it.
  FDiagramRebuildNeeded = true;
  SetupHeader();
}

void TsxReviewDiagramBoard::BuildControls()
{
  TsxCustomToggledTab::BuildControls();
  PlaceDiagram();
  PlaceLegend();
  AlignControls();
}

void TsxReviewDiagramBoard::SetupToggles()
{
  if (TsxToggleView* toggles = Toggles())
    toggles->ToggleCollection()->SetHighlightMode(TsxToggleHighlighMode::tghmFillBackground);
  TsxCustomToggledTab::SetupToggles();
}

void TsxReviewDiagramBoard::PlaceDiagram()
{
  TsxDiagram* diagram = FDiagram;
  if (!diagram)
    return;
  diagram->setParent(this);
  FDiagramMargins = sxReviewBoard::DiagramMargins;
  if (TsxToggleView* toggles = Toggles())
    toggles->SetUnderlineColor(Orange);
  diagram->SetChartType(TsxChartType::chtPieChart);
  if (auto* chart = dynamic_cast<TsxCustomGraphChart*>(diagram->Chart())) {
    QFont font = chart->font();
    font.setPointSize(9);
    chart->setFont(font);
    // A pie has no use for axis labels, so the texts of both axes are hidden before the data rows
    // are recreated.
    chart->AxisX()->SetTextVisible(false);
    chart->AxisY()->SetTextVisible(false);
    chart->RecreateDataRows();
  }
  diagram->show();
}

void TsxReviewDiagramBoard::PlaceLegend()
{
  if (TsxWinGraphicControl* legend = FLegend) {
    legend->setParent(this);
    FLegendMargins = sxReviewBoard::LegendMargins;
    legend->show();
  }
}

void TsxReviewDiagramBoard::ArrangeControls()
{
  Tsx3dStylePanel* header = Header();
  if (!header || !FDiagram || !FLegend)
    return;
  const int width = this->width();
  const int height = this->height();
  const int headerHeight = header->height();
  header->setGeometry(0, 0, width, headerHeight);
  // The chart is a square whose side is the height left under the header. For example, a 300x200
  // board with a header 40 high gives a 160 square chart at x 0 and a legend 140 wide from x 161.
  const int side = std::max(0, height - headerHeight);
  FDiagram->setGeometry(0, headerHeight + 1, side, side);
  FLegend->setGeometry(side + 1, headerHeight + 1, std::max(0, width - side), side);
  // The switches sit 50 pixels into the legend's column, level with the header title, or at the
  // top when there is no title.
  if (TsxToggleView* toggles = Toggles())
    toggles->move(FLegend->x() + 50, HeaderLabel() ? HeaderLabel()->y() : 0);
}

void TsxReviewDiagramBoard::AlignControls()
{
  // Also skipped while an update is open; DoAfterEndUpdate calls this again once the update
  // closes.
  if (!Toggles() || TabIsConfigured() || IsLoadingOrDestroying() || FDestroying || IsUpdated())
    return;
  ArrangeControls();
}

void TsxReviewDiagramBoard::resizeEvent(QResizeEvent* AEvent)
{
  TsxCustomToggledTab::resizeEvent(AEvent);
  AlignControls();
}

void TsxReviewDiagramBoard::DoAfterEndUpdate()
{
  // A message is posted only when a rebuild is due and none is already on its way, and this
  // happens before the base's after-update work.
  if (FDiagramRebuildNeeded && !FDiagramRebuildRequested)
    RequestRebuild();
  TsxCustomToggledTab::DoAfterEndUpdate();
  AlignControls();
}

void TsxReviewDiagramBoard::DoBeginUpdate()
{
  TsxCustomToggledTab::DoBeginUpdate();
  // The chart is held in the board's update after the base begins it, and DoEndUpdate releases it
  // after the base ends.
  if (TsxDiagram* diagram = FDiagram)
    diagram->BeginUpdate();
}

void TsxReviewDiagramBoard::DoEndUpdate()
{
  TsxCustomToggledTab::DoEndUpdate();
  if (TsxDiagram* diagram = FDiagram)
    diagram->EndUpdate();
}

void TsxReviewDiagramBoard::RequestRebuild()
{
  // No message is posted without a parent widget or once destruction has begun. The flag takes
  // PostMessage's answer, so a failed post leaves the next request free to try again.
  if (FDiagramRebuildRequested || !parentWidget() || FDestroying)
    return;
  FDiagramRebuildRequested = sxMessages::PostMessage(this, sxReviewBoard::WM_SXREBUILDBOARD);
}

void TsxReviewDiagramBoard::RebuildDiagram()
{
  // Any call made while the ticket is held returns at once, leaving both marks as they are.
  TsxBoardRebuildTicket ticket(FRebuildCounter);
  if (!ticket.Taken())
    return;
  // The chart is filled only when the board is the active tab, the chart is shown and the board is
  // not going; otherwise the rebuild stays due for the next update end.
  if (IsTabActive() && FDiagram && !FDiagram->isHidden() && !FDestroying) {
    {
      // FillBoard runs with the board in an update (its chart too, through DoBeginUpdate), and the
      // count rises only for a fill that ran.
      TsxUpdateGuard<TsxReviewDiagramBoard> update(*this);
      FillBoard();
      ++FRebuildCount;
    }
    // Both marks are cleared only after a fill that actually ran.
    FDiagramRebuildNeeded = false;
    FDiagramRebuildRequested = false;
  } else
    FDiagramRebuildNeeded = true;
}

void TsxReviewDiagramBoard::RebuildMessage()
{
  // The message is spent, whatever the rebuild does with it: a board that cannot rebuild now
  // keeps the mark, and the next request must be able to post again.
  FDiagramRebuildRequested = false;
  if (FDestroying || IsLoadingOrDestroying())
    return;
  RebuildDiagram();
}

bool TsxReviewDiagramBoard::event(QEvent* AEvent)
{
  // Only the board's own rebuild message is consumed here; every other event goes to the base.
  if (const TsxMessageEvent* message = sxMessages::AsMessage(AEvent);
      message && message->Msg() == sxReviewBoard::WM_SXREBUILDBOARD) {
    RebuildMessage();
    return true;
  }
  return TsxCustomToggledTab::event(AEvent);
}

// --- TsxInvestReviewBoard ----------------------------------------------------------------------

void TsxInvestReviewBoard::AddToggles()
{
  // No views of their own: the board shows one chart whichever is on.
  Toggles()->Add("BALANCE:PERCENT", QStringLiteral("  %  "), nullptr);
  Toggles()->Add("BALANCE:SUMMARY", QStringLiteral("  Σ  "), nullptr);
}

void TsxInvestReviewBoard::SetupHeader()
{
  TsxReviewDiagramBoard::SetupHeader();
  if (QLabel* label = HeaderLabel())
    label->setText(QStringLiteral("Доходность"));
}
