#pragma once
// The review boards: small tab-like panels with a header (title and view switches), a pie
// chart at the left and a legend filling the rest. TsxReviewDiagramBoard is the general
// board; TsxInvestReviewBoard is the yield board of the deposit-list tab, titled "Доходность"
// with the switches "  %  " and "  Σ  ". A board rebuilds its chart on request, deferred
// through a posted message so that a burst of requests gives one rebuild, and never inside
// another rebuild. What the chart shows is the descendants' (FillBoard).
//
// TsxInvestTabAlignController is the scroll and alignment controller of the account-list tabs.

#include "money/sxMoneyOperations.h"
#include "pages/sxCustomToggledTab.h"
#include "pages/sxSmartTabs.h"

#include <QMargins>
#include <QPointer>
#include <atomic>

class TsxDiagram;
class TsxWinGraphicControl;

namespace sxReviewBoard {
// The private message that gathers a burst of rebuild requests into one rebuild.
constexpr quint32 WM_SXREBUILDBOARD = 1576;
// The header is this much lower than a toggled tab's.
constexpr int HeaderHeight = TsxCustomToggledTab::HeaderHeight - 40;
// The room a board keeps around itself where its owner aligns it, and inside its edges.
inline const QMargins BoardMargins(8, 8, 8, 8);
inline const QMargins BoardPadding(8, 8, 8, 0);
// The room the chart keeps at its right, before the legend, and the legend at its left and top.
inline const QMargins DiagramMargins(0, 0, 8, 0);
inline const QMargins LegendMargins(8, 8, 0, 0);
} // namespace sxReviewBoard

class TsxReviewDiagramBoard : public TsxCustomToggledTab
{
public:
  using TsxCustomToggledTab::TsxCustomToggledTab;
  ~TsxReviewDiagramBoard() override;
  const char* className() const override { return "TsxReviewDiagramBoard"; }

  TsxDiagram* Diagram() const { return FDiagram; }
  TsxWinGraphicControl* Legend() const { return FLegend; }
  // The room kept around the board, its chart and its legend where they are aligned to their
  // parent's edges. The board lays out its own controls by itself (ArrangeControls): theirs
  // count only when a parent aligns them. The padding inside the board is its contents margins.
  const QMargins& Margins() const { return FMargins; }
  const QMargins& DiagramMargins() const { return FDiagramMargins; }
  const QMargins& LegendMargins() const { return FLegendMargins; }

  // --- the rebuild ---
  // Fills the chart now when the board is the active tab and the chart shows, else marks a
  // rebuild due; nothing from inside a rebuild.
  void RebuildDiagram();
  // Posts one rebuild message unless one is on its way (the board must have a parent).
  void RequestRebuild();
  bool DiagramRebuildNeeded() const { return FDiagramRebuildNeeded; }
  bool DiagramRebuildRequested() const { return FDiagramRebuildRequested; }
  // The rebuilds that filled the chart (for tests and measures).
  int RebuildCount() const { return FRebuildCount; }

  // --- the board's own virtual operations ---
  virtual void PrepareBoard() {}
  virtual void UpdateBoard() { RebuildDiagram(); }
  virtual void UpdateBoardView() { RebuildDiagram(); }
  // The header's texts.
  virtual void SetupHeader() {}
  virtual void PlaceDiagram();
  virtual void PlaceLegend();
  // Puts the data into the chart; nothing here.
  virtual void FillBoard() {}

  // --- overrides ---
  void CreateControls() override;
  void BuildControls() override;
  void SetupToggles() override;
  void ViewToggled(QObject* /*ASender*/, const QByteArray& /*AView*/, const QByteArray& /*APriorView*/) override {}
  // The header across the top; below it the chart as a square at the left and the legend
  // beside it; the switches in the header above the legend.
  void ArrangeControls() override;
  void DoAfterEndUpdate() override;
  void DoBeginUpdate() override;
  void DoEndUpdate() override;

protected:
  // Lays the controls out, unless they are not all there yet, the board is being set up,
  // loaded or destroyed, or it is inside an update.
  void AlignControls();
  bool event(QEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  void RebuildMessage();

  // Parts (children of the board) and the room kept around the board and each of them
  QPointer<TsxDiagram> FDiagram;
  QPointer<TsxWinGraphicControl> FLegend;
  QMargins FMargins;
  QMargins FDiagramMargins;
  QMargins FLegendMargins;
  // The rebuild: due, the interlocked guard, the message on its way
  bool FDiagramRebuildNeeded = false;
  std::atomic<int> FRebuildCounter{0};
  bool FDiagramRebuildRequested = false;
  int FRebuildCount = 0;
  bool FDestroying = false;
};

class TsxInvestReviewBoard : public TsxReviewDiagramBoard
{
public:
  using TsxReviewDiagramBoard::TsxReviewDiagramBoard;
  const char* className() const override { return "TsxInvestReviewBoard"; }

  void AddToggles() override;
  void SetupHeader() override;
};

// The scroll and alignment controller of the account-list tabs: the smart tab's, unchanged.
class TsxInvestTabAlignController : public TsxCustomSmartTabAlignController
{
public:
  using TsxCustomSmartTabAlignController::TsxCustomSmartTabAlignController;
};
