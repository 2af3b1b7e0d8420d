#pragma once
// Hands out the colours of a chart's rows from a fixed table, so that no two rows of one
// chart share a colour while the table lasts. Colours are $BBGGRR values.

#include "platform/sxColor.h"

#include <span>
#include <vector>

struct TsxChartTableColor
{
  const char* Name; // the colour's name in the CSS colour set
  TColor Color;
};

class TsxChartColorsManager
{
public:
  using TsxColorList = std::vector<TColor>;

  // The colour given when every table colour is taken (pure blue); it is never held.
  static constexpr TColor FallbackColor = 0xFF0000;

  // The table, searched in order; a few colours stand in it twice.
  static std::span<const TsxChartTableColor> ColorTable();

  // The first table colour nobody holds, now held; the fallback colour, not held, when
  // every table colour is held. AHeld tells which of the two happened.
  TColor AcquireColor(bool* AHeld = nullptr);
  // The origin colour when nobody holds it (now held), else the first free table colour.
  TColor AcquireColor(TColor AOriginColor, bool* AHeld = nullptr);
  // Frees a held colour; the order of the others stays; a colour nobody holds is ignored.
  void ReleaseColor(TColor AColor);
  void ClearLockedColors() { FLockedColors.clear(); }
  bool IsLocked(TColor AColor) const;
  // The held colours in the order they were taken.
  const TsxColorList& LockedColors() const { return FLockedColors; }

  // The destination holds the same colours, taken in the same order.
  void AssignTo(TsxChartColorsManager& ADest) const;

private:
  TsxColorList FLockedColors;
};
