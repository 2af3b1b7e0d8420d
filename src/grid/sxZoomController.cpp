/*
 * Keeps one zoom factor and scales values by it: ZoomValue multiplies by the factor, UnZoomValue
 * divides by it and ZoomEasyValue multiplies by EasyZoom, each for doubles, ints and rectangles.
 * Integer results are truncated toward zero, and rectangles keep their top-left corner while only
 * their size is scaled. The instance methods return their input untouched when the factor counts
 * as 1 by SameFloat.
 */
#include "grid/sxZoomController.h"

#include "core/sxFloatRoutines.h"

#include <cmath>

namespace {

bool SameFloat(double A, double B)
{
  return sxFloatRoutines::SameFloat(A, B);
}

// Truncates toward zero, so 7.9 gives 7 and -7.5 gives -7; a zoomed int can lose up to one unit.
int Trunc(double AValue)
{
  return static_cast<int>(std::trunc(AValue));
}

// Scales width and height, not position: a rectangle 101 wide at factor 1.5 becomes 151 wide, and
// divided by 1.5 it becomes 67.
QRect ScaleSize(const QRect& AValue, double AFactor, bool ADivide)
{
  const double w = ADivide ? AValue.width() / AFactor : AValue.width() * AFactor;
  const double h = ADivide ? AValue.height() / AFactor : AValue.height() * AFactor;
  return QRect(AValue.topLeft(), QSize(Trunc(w), Trunc(h)));
}

} // namespace

void TsxZoomController::ControlZoomValue(double& AValue)
{
  // The snap bounds are held in extended precision: the double nearest 0.93 lies just
  // above 0.93 and snaps, the double nearest 1.07 lies just above 1.07 and stays.
  static const long double LowSnap = 0.93L;
  static const long double HighSnap = 1.07L;
  if (AValue < 0.5)
    AValue = 0.5;
  else if (AValue > 5.0)
    AValue = 5.0;
  else if (static_cast<long double>(AValue) > LowSnap && static_cast<long double>(AValue) < HighSnap)
    AValue = 1.0;
}

void TsxZoomController::SetZoom(double AValue)
{
  // A factor that SameFloat counts as equal to the stored one fires neither the hook nor the
  // callback.
  if (SameFloat(AValue, FZoom))
    return;
  FZoom = AValue;
  ZoomChanged();
  if (FOnZoomChanged)
    FOnZoomChanged(this);
}

double TsxZoomController::ZoomValue(double AValue) const
{
  return AValue == 0 || SameFloat(FZoom, 1) ? AValue : AValue * FZoom;
}

int TsxZoomController::ZoomValue(int AValue) const
{
  return AValue == 0 || SameFloat(FZoom, 1) ? AValue : Trunc(AValue * FZoom);
}

QRect TsxZoomController::ZoomValue(const QRect& AValue) const
{
  return SameFloat(FZoom, 1) ? AValue : ScaleSize(AValue, FZoom, false);
}

double TsxZoomController::UnZoomValue(double AValue) const
{
  // A factor of exactly zero leaves the value unscaled instead of dividing by it.
  return AValue == 0 || SameFloat(FZoom, 1) || FZoom == 0 ? AValue : AValue / FZoom;
}

int TsxZoomController::UnZoomValue(int AValue) const
{
  return AValue == 0 || SameFloat(FZoom, 1) || FZoom == 0 ? AValue : Trunc(AValue / FZoom);
}

QRect TsxZoomController::UnZoomValue(const QRect& AValue) const
{
  return SameFloat(FZoom, 1) || FZoom == 0 ? AValue : ScaleSize(AValue, FZoom, true);
}

double TsxZoomController::ZoomEasyValue(double AValue) const
{
  return AValue == 0 || SameFloat(FZoom, 1) ? AValue : AValue * EasyZoom();
}

int TsxZoomController::ZoomEasyValue(int AValue) const
{
  return AValue == 0 || SameFloat(FZoom, 1) ? AValue : Trunc(AValue * EasyZoom());
}

QRect TsxZoomController::ZoomEasyValue(const QRect& AValue) const
{
  return SameFloat(FZoom, 1) ? AValue : ScaleSize(AValue, EasyZoom(), false);
}

int TsxZoomController::UnZoomValue(double AFactor, int AValue)
{
  return AValue == 0 || AFactor == 0 || SameFloat(AFactor, 1) ? AValue : Trunc(AValue / AFactor);
}

double TsxZoomController::UnZoomValue(double AFactor, double AValue)
{
  return AValue == 0 || SameFloat(AFactor, 1) ? AValue : AValue / AFactor;
}

double TsxZoomController::ZoomValue(double AFactor, double AValue)
{
  return AValue == 0 || SameFloat(AFactor, 1) ? AValue : AValue * AFactor;
}

// This overload has no unit-factor shortcut; at 1.0 it still truncates the product, which for an
// int is exact.
int TsxZoomController::ZoomValue(double AFactor, int AValue)
{
  return AValue == 0 || AFactor == 0 ? AValue : Trunc(AValue * AFactor);
}
