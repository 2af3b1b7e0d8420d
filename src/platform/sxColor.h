#pragma once
// Colours are stored and compared as $BBGGRR values (red in the low byte, then green,
// then blue). This is the one place that converts them to and from QColor.

#include <QColor>
#include <cstdint>

using TColor = std::uint32_t;

namespace sxColor {

constexpr TColor RGBToColor(int ARed, int AGreen, int ABlue)
{
  return static_cast<TColor>((ARed & 0xFF) | ((AGreen & 0xFF) << 8) | ((ABlue & 0xFF) << 16));
}
constexpr int RedOf(TColor AColor)
{
  return static_cast<int>(AColor & 0xFF);
}
constexpr int GreenOf(TColor AColor)
{
  return static_cast<int>((AColor >> 8) & 0xFF);
}
constexpr int BlueOf(TColor AColor)
{
  return static_cast<int>((AColor >> 16) & 0xFF);
}

// The high byte is ignored (no palette or system colours here).
QColor ToQColor(TColor AColor);
TColor FromQColor(const QColor& AColor);

} // namespace sxColor

// A few named colours in $BBGGRR form.
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
