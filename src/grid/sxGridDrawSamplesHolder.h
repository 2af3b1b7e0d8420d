#pragma once
// Pre-drawn glyphs (check boxes, expand and collapse, sort arrows, menu, stop) at the grid's
// zoom, stacked in one image that the renderer copies from; and the colour routines the
// renderer and the charts share. Colours are $BBGGRR values.

#include "core/sxCommonTypes.h"
#include "platform/sxColor.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <array>
#include <cstdint>

// Each RGB channel multiplied by the factor and truncated.
TColor ScaleColor(TColor AColor, double AFactor);
// Each RGB channel c becomes c + (255 - c) * APercent / 100 (rounded).
TColor LightenColor(TColor AColor, std::uint8_t APercent);
// The shadow shade of a colour: its luminance lowered by 50 parts in a thousand.
TColor DefaultShadowColor(TColor AColor);

class TsxGridDrawSamplesHolder
{
public:
  TsxGridDrawSamplesHolder();

  double Zoom() const { return FZoom; }
  // Stores the zoom and draws every sample again.
  void SetZoom(double AZoom);
  // Where the sample sits in the image: (0, top, zoomed width, top + zoomed height).
  QRect GetSampleRect(TsxGridDrawSample ASample) const;
  // Copies the sample to APaintRect's top-left; APaintRect's right and bottom take the
  // sample's zoomed size. Nothing for gdsUnknown.
  void PaintSampleTo(QPainter* ACanvas, TsxGridDrawSample ASample, QRect& APaintRect) const;
  const QImage& Bitmap() const { return FBitmap; }

private:
  struct TsxSample
  {
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int BaseWidth = 0;
    int BaseHeight = 0;
    QPainter::CompositionMode CopyMode = QPainter::CompositionMode_Source;
  };
  void DrawSamples();
  void DrawSample(QPainter& APainter, TsxGridDrawSample ASample, const TsxSample& AInfo);

  QImage FBitmap;
  std::array<TsxSample, 10> FSamples;
  float FZoom = 1.0f;
};
