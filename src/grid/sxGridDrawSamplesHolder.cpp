/*
 * Holds one white bitmap of small grid glyphs (placeholder, check boxes, expand/collapse chevrons,
 * sort arrows, menu dots, stop cross), stacked top to bottom and scaled by the zoom. The
 * constructor gives each sample a base size and copy mode, then DrawSamples lays the strips out
 * and paints them; SetZoom repeats that. PaintSampleTo copies one sample's strip onto a caller's
 * canvas using that sample's composition mode. A few free helpers derive lighter, scaled or shadow
 * colours.
 */
#include "grid/sxGridDrawSamplesHolder.h"

#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace {

int Trunc(double AValue)
{
  return static_cast<int>(AValue);
}
int RoundInt(double AValue)
{
  // std::nearbyint under the default rounding mode rounds halves to even, so 12.5 gives 12 and 2.5
  // gives 2.
  return static_cast<int>(std::nearbyint(AValue));
}
int Clamp255(int AValue)
{
  return std::clamp(AValue, 0, 255);
}

// MulDiv: the product divided with rounding half away from zero.
int MulDiv(int ANumber, int ANumerator, int ADenominator)
{
  // The product is widened to long long so it cannot overflow int. MulDiv(255, 50, 1000): p =
  // 12750, half = 500, 13250 / 1000 = 13. ADenominator must not be zero.
  const long long p = static_cast<long long>(ANumber) * ANumerator;
  const long long half = ADenominator / 2;
  return static_cast<int>(p >= 0 ? (p + half) / ADenominator : (p - half) / ADenominator);
}

using S = TsxGridDrawSample;

} // namespace

TColor ScaleColor(TColor AColor, double AFactor)
{
  // Each channel is scaled, truncated, then clamped. With factor 1.5, 200 becomes 255; with factor
  // 0.5, 101 becomes 50.
  return sxColor::RGBToColor(Clamp255(Trunc(sxColor::RedOf(AColor) * AFactor)),
                             Clamp255(Trunc(sxColor::GreenOf(AColor) * AFactor)),
                             Clamp255(Trunc(sxColor::BlueOf(AColor) * AFactor)));
}

TColor LightenColor(TColor AColor, std::uint8_t APercent)
{
  // Moves each channel APercent of the way toward 255. For c = 100 and 20%, MulDiv(155, 20, 100) =
  // 31, giving 131.
  auto lighten = [APercent](int c) { return Clamp255(c + MulDiv(255 - c, APercent, 100)); };
  return sxColor::RGBToColor(lighten(sxColor::RedOf(AColor)), lighten(sxColor::GreenOf(AColor)),
                             lighten(sxColor::BlueOf(AColor)));
}

TColor DefaultShadowColor(TColor AColor)
{
  QColor c = sxColor::ToQColor(AColor).toHsl();
  // Lowers the HSL lightness by 13 (MulDiv(255, 50, 1000)), never going below 0.
  const int lightness = std::max(0, c.lightness() - MulDiv(255, 50, 1000));
  c.setHsl(c.hslHue(), c.hslSaturation(), lightness);
  return sxColor::FromQColor(c);
}

// --- TsxGridDrawSamplesHolder -------------------------------------------------------------

TsxGridDrawSamplesHolder::TsxGridDrawSamplesHolder()
{
  // This raster op ANDs source with destination, so the white background leaves the canvas as it
  // is and only dark strokes show. Check boxes use Source instead, so they are copied whole, white
  // included.
  const auto andMode = QPainter::RasterOp_SourceAndDestination;
  auto set = [this](S s, int w, int h, QPainter::CompositionMode m) {
    TsxSample& x = FSamples[static_cast<int>(s)];
    x.BaseWidth = w;
    x.BaseHeight = h;
    x.CopyMode = m;
  };
  set(S::gdsPlaceholder, 10, 1, andMode);
  set(S::gdsCheckChecked, 10, 10, QPainter::CompositionMode_Source);
  set(S::gdsCheckUnchecked, 10, 10, QPainter::CompositionMode_Source);
  set(S::gdsExpandBtn, 10, 6, andMode);
  set(S::gdsCollapseBtn, 10, 6, andMode);
  set(S::gdsSortAsc, 10, 12, andMode);
  set(S::gdsSortDesc, 10, 12, andMode);
  set(S::gdsMenu, 10, 10, andMode);
  set(S::gdsStop, 10, 10, andMode);
  // The bitmap must exist before GetSampleRect or PaintSampleTo read it.
  DrawSamples();
}

void TsxGridDrawSamplesHolder::SetZoom(double AZoom)
{
  // The whole bitmap is rebuilt, so rectangles returned earlier by GetSampleRect no longer match.
  FZoom = static_cast<float>(AZoom);
  DrawSamples();
}

QRect TsxGridDrawSamplesHolder::GetSampleRect(TsxGridDrawSample ASample) const
{
  const TsxSample& s = FSamples[static_cast<int>(ASample)];
  // In bitmap coordinates: x is always 0 and y is the sample's strip.
  return QRect(0, s.Top, s.Width, s.Height);
}

void TsxGridDrawSamplesHolder::PaintSampleTo(QPainter* ACanvas, TsxGridDrawSample ASample, QRect& APaintRect) const
{
  const TsxSample& s = FSamples[static_cast<int>(ASample)];
  // Unknown or unsized samples leave APaintRect untouched. Otherwise its size is set even when
  // there is no canvas, so a caller can use this call just to measure.
  if (ASample == S::gdsUnknown || s.BaseWidth <= 0 || s.BaseHeight <= 0)
    return;
  APaintRect.setSize(QSize(s.Width, s.Height));
  if (!ACanvas || s.Width <= 0 || s.Height <= 0)
    return;
  const QPainter::CompositionMode old = ACanvas->compositionMode();
  ACanvas->setCompositionMode(s.CopyMode);
  ACanvas->drawImage(APaintRect.topLeft(), FBitmap, QRect(0, s.Top, s.Width, s.Height));
  ACanvas->setCompositionMode(old);
}

void TsxGridDrawSamplesHolder::DrawSamples()
{
  int top = 0;
  int width = 1;
  // Assumes the enum values from gdsPlaceholder to gdsStop are contiguous. Strips are stacked with
  // a 1-pixel gap; at zoom 1 the Tops run 0, 2, 13, 24, 31.
  for (int i = static_cast<int>(S::gdsPlaceholder); i <= static_cast<int>(S::gdsStop); ++i) {
    TsxSample& s = FSamples[i];
    s.Width = RoundInt(s.BaseWidth * static_cast<double>(FZoom));
    s.Height = RoundInt(s.BaseHeight * static_cast<double>(FZoom));
    s.Top = top;
    top += s.Height + 1;
    width = std::max(width, s.Width);
  }
  // Width starts at 1 and height is clamped to 1, so the image is never empty even when the zoom
  // rounds every size to 0.
  FBitmap = QImage(width, std::max(1, top), QImage::Format_RGB32);
  FBitmap.fill(Qt::white);
  QPainter painter(&FBitmap);
  for (int i = static_cast<int>(S::gdsPlaceholder); i <= static_cast<int>(S::gdsStop); ++i)
    DrawSample(painter, static_cast<S>(i), FSamples[i]);
}

void TsxGridDrawSamplesHolder::DrawSample(QPainter& APainter, TsxGridDrawSample ASample, const TsxSample& AInfo)
{
  if (AInfo.Width <= 0 || AInfo.Height <= 0)
    return;
  const QRect area(0, AInfo.Top, AInfo.Width, AInfo.Height);
  const int zoomInt = RoundInt(FZoom);
  // Stroke width: 2 when the zoom rounds to 1 or less, otherwise the rounded zoom.
  const int z = zoomInt <= 1 ? 2 : zoomInt;
  const int l = area.left();
  const int t = area.top();
  const int w = area.width();
  const int h = area.height();
  APainter.fillRect(area, Qt::white);
  APainter.setRenderHint(QPainter::Antialiasing, false);
  auto pen = [&APainter](TColor c, int width) {
    QPen p(sxColor::ToQColor(c), std::max(1, width));
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    APainter.setPen(p);
    APainter.setBrush(Qt::NoBrush);
  };
  auto chevron = [&](int cx, int cy, int halfWidth, bool up, int penWidth) {
    pen(0x000000, penWidth);
    // For halfWidth 2, dy is 2, so the arms end at cy + 1 and the tip sits at cy - 1 (reversed
    // when pointing down).
    const int dy = halfWidth / 2 + 1;
    QPolygon p;
    if (up)
      p << QPoint(cx - halfWidth, cy + dy / 2) << QPoint(cx, cy - dy / 2) << QPoint(cx + halfWidth, cy + dy / 2);
    else
      p << QPoint(cx - halfWidth, cy - dy / 2) << QPoint(cx, cy + dy / 2) << QPoint(cx + halfWidth, cy - dy / 2);
    APainter.drawPolyline(p);
  };
  switch (ASample) {
  case S::gdsCheckChecked:
  case S::gdsCheckUnchecked: {
    pen(0xCECECE, 1);
    // Nested 1-pixel frames, one more per two zoom steps, stopping before they would meet in the
    // middle.
    const int frames = zoomInt / 2 + 1;
    for (int k = 0; k < frames && 2 * k < std::min(w, h); ++k)
      APainter.drawRect(QRect(l + k, t + k, w - 2 * k - 1, h - 2 * k - 1));
    if (ASample == S::gdsCheckChecked) {
      const int penWidth = std::max(1, zoomInt);
      QPolygon tick;
      tick << QPoint(l + frames, t + h / 3 + 1) << QPoint(l + w / 3 + 1, t + 2 * h / 3)
           << QPoint(l + w - frames - 1, t + frames);
      pen(0xCECECE, penWidth);
      // A light grey copy one pixel lower sits under the black tick as a shadow.
      APainter.drawPolyline(tick.translated(0, 1));
      pen(0x000000, penWidth);
      APainter.drawPolyline(tick);
    }
    break;
  }
  case S::gdsExpandBtn:
  case S::gdsCollapseBtn:
    // Collapse points up and expand points down.
    chevron(l + w / 2, t + h / 2, std::max(1, w / 6), ASample == S::gdsCollapseBtn, std::max(2, z));
    break;
  case S::gdsSortAsc:
  case S::gdsSortDesc: {
    const bool up = ASample == S::gdsSortAsc;
    // Comes out as 2 whenever the zoom rounds to 1 or less.
    const int penWidth = (zoomInt <= 1 && FZoom >= 0.8f) ? 2 : z;
    // From zoom 0.9 two chevrons sit at a third and two thirds of the height; below that, one is
    // centred.
    const bool two = FZoom >= 0.9f;
    const int half = std::max(1, w / 4);
    if (two) {
      chevron(l + w / 2, t + h / 3, half, up, penWidth);
      chevron(l + w / 2, t + 2 * h / 3, half, up, penWidth);
    } else {
      chevron(l + w / 2, t + h / 2, half, up, penWidth);
    }
    break;
  }
  case S::gdsMenu: {
    // Three filled squares of side 2z, with gaps of at least 1 pixel.
    const int side = std::max(1, 2 * z);
    const int gap = std::max(1, (w - 3 * side) / 4);
    const int y = t + (h - side) / 2;
    for (int k = 0; k < 3; ++k)
      APainter.fillRect(QRect(l + gap + k * (side + gap), y, side, side), sxColor::ToQColor(0xAAAAAA));
    break;
  }
  case S::gdsStop: {
    pen(0x000000, z);
    const int cx = l + w / 2;
    const int cy = t + h / 2;
    // Two diagonals crossing at the centre, each reaching w/4 out from it.
    const int arm = std::max(1, w / 4);
    APainter.drawLine(cx - arm, cy - arm, cx + arm, cy + arm);
    APainter.drawLine(cx - arm, cy + arm, cx + arm, cy - arm);
    break;
  }
  default: break;
  }
}
