#pragma once
// The zoom factor shared by the grids and charts of a page: keeps requested factors in
// range with a snap to 100 %, announces changes ("ZoomChanged") and converts lengths,
// points and rectangles between unzoomed and zoomed units. The "easy" factor follows
// only half of the zoom change, for decorations that should grow more slowly.

#include "core/sxCustomValueController.h"
#include "grid/sxIZoomControllerEventsPublisher.h"

#include <QRect>

class TsxZoomController : public TsxCustomValueController, public IsxZoomControllerEventsPublisher
{
public:
  explicit TsxZoomController(QObject* AParent = nullptr) : TsxCustomValueController(AParent) {}
  const char* className() const override { return "TsxZoomController"; }

  // Clamps a requested factor to 0.5..5.0 and snaps factors near 1 to exactly 1.0.
  static void ControlZoomValue(double& AValue);

  double Zoom() const { return FZoom; }
  // Stores a different factor (not clamped), runs the hook, then fires OnZoomChanged.
  void SetZoom(double AValue);
  void SetOnZoomChanged(const TsxOnZoomChangedEvent& AValue) override { FOnZoomChanged = AValue; }
  // Half of the zoom change: 2.0 gives 1.5, 0.5 gives 0.75.
  double EasyZoom() const { return (FZoom - 1) / 2 + 1; }

  double ZoomValue(double AValue) const;
  int ZoomValue(int AValue) const;
  QRect ZoomValue(const QRect& AValue) const;
  double UnZoomValue(double AValue) const;
  int UnZoomValue(int AValue) const;
  QRect UnZoomValue(const QRect& AValue) const;
  double ZoomEasyValue(double AValue) const;
  int ZoomEasyValue(int AValue) const;
  QRect ZoomEasyValue(const QRect& AValue) const;
  // Returns the value unchanged at every zoom.
  int UnZoomEasyValue(int AValue) const { return AValue; }

  // With an explicit factor, no controller needed.
  static int UnZoomValue(double AFactor, int AValue);
  static double UnZoomValue(double AFactor, double AValue);
  static double ZoomValue(double AFactor, double AValue);
  static int ZoomValue(double AFactor, int AValue);

protected:
  // Runs after the factor changed, before the event.
  virtual void ZoomChanged() {}

private:
  TsxOnZoomChangedEvent FOnZoomChanged;
  double FZoom = 1.0;
};
