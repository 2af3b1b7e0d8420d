#pragma once
// The grid layer that holds the zoom factor: follows a zoom controller ("ZoomChanged"),
// scales row and column rectangles, zooms with Ctrl + wheel and keeps the view anchored on
// the same first row and column when the zoom changes. Its renderer is the simple node
// renderer.

#include "grid/sxCustomNodeRenderer.h"
#include "grid/sxGridDrawSamplesHolder.h"
#include "grid/sxScrollableGrid.h"

#include <functional>
#include <memory>

class TsxZoomController;

using TsxOnZoomChangedEvent2 = std::function<void(QObject* ASender)>;

class TsxZoomableGrid : public TsxScrollableGrid, public IsxVisualNodeRenderHost
{
public:
  explicit TsxZoomableGrid(QWidget* AParent = nullptr);
  ~TsxZoomableGrid() override;
  void teardown() override;
  const char* className() const override { return "TsxZoomableGrid"; }

  // --- the renderer ---
  TsxCustomNodeRenderer* Renderer() const { return FRenderer.get(); }
  TsxCustomNodeRenderer* NodeRenderer() override { return FRenderer.get(); }
  // Stores the class, frees the current renderer and makes one of the class.
  void SetNodeRendererClass(TsxNodeRendererClass AValue);
  int GetRenderSize(int AValue) override { return FRenderer->GetRenderSize(AValue); }
  int GetRealSize(int AValue) override { return FRenderer->GetRealSize(AValue); }

  // --- zoom ---
  double Zoom() const { return FZoom; }
  void SetZoom(double AValue);
  TsxZoomController* ZoomController() const { return FZoomController; }
  void SetZoomController(TsxZoomController* AValue);
  virtual void ZoomChanged(QObject* ASender);
  void SetOnZoom(const TsxOnZoomChangedEvent2& AValue) { FOnZoom = AValue; }
  double ZoomValue(double AValue) const;
  int ZoomValue(int AValue) const;
  int ZoomEasyValue(int AValue) const;
  int UnZoomValue(int AValue) const;

  int NodeInnerOffsetX() override { return FNodeInnerOffsetX; }
  int NodeInnerOffsetY() override { return FNodeInnerOffsetY; }
  int NodeGoodLookInnerOffsetX() override { return FNodeGoodLookInnerOffsetX; }
  int OnePixelZoomedSize() const { return FOnePixelZoomedSize; }

  // --- zoomed rectangles ---
  QRect GetColOuterRect(TsxCustomCol* ACol) override;
  QRect GetColInnerRect(TsxCustomCol* ACol) override;
  QRect GetRowOuterRect(TsxCustomRow* ARow) override;
  QRect GetRowInnerRect(TsxCustomRow* ARow) override;
  int GetColIndentLeft(int ACol) override;
  void GridResized() override;

  // --- draw samples (the visual grid owns them) ---
  virtual QRect GetSampleRect(TsxGridDrawSample) { return QRect(); }
  virtual void PaintSampleTo(QPainter*, TsxGridDrawSample, QRect&) {}

  bool DoMouseWheel(Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos) override;
  void HorzScrollPosChanged(QObject* ASender) override;
  void VertScrollPosChanged(QObject* ASender) override;

protected:
  // Re-anchors the view from the old zoom to the new one.
  void ApplyZoom(double AOld, double ANew);
  // Remembers the first painted row and column, their places and the scroll positions.
  void TakeZoomAnchor();
  bool AtUnitZoom() const;

private:
  QRect ZoomRectKeepingOrigin(const QRect& ARect) const;
  // Stops following the zoom controller (no repaint).
  void DetachZoomController();
  // Runs once, from teardown() or from the destructor, whichever comes first.
  void TearDownZoomLayer();

  // What a zoom change keeps in view, taken before the change (indexes, -1 when none)
  struct TsxZoomAnchor
  {
    int Row = -1;
    int Top = 0;
    bool RowBelowFixed = false;
    int Col = -1;
    int Left = 0;
    bool ColRightOfFixed = false;
    int VertPos = 0;
    int HorzPos = 0;
  };
  TsxZoomAnchor FAnchor;
  // Zoom
  double FZoom = 1.0;
  double FOldZoom = 0;
  TsxOnZoomChangedEvent2 FOnZoom;
  // Offsets inside nodes at the current zoom
  int FNodeInnerOffsetX = 2;
  int FNodeInnerOffsetY = 2;
  int FNodeGoodLookInnerOffsetX = 4;
  int FOnePixelZoomedSize = 1;
  // Controller (not owned) and the renderer (owned)
  TsxZoomController* FZoomController = nullptr;
  TsxNodeRendererClass FNodeRendererClass = nullptr;
  std::unique_ptr<TsxCustomNodeRenderer> FRenderer;
  bool FZoomLayerTornDown = false;
};
