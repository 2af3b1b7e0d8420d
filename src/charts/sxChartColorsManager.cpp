/*
 * Hands out row colours from a fixed, ordered table and records the held ones in a list of colour
 * values. The plain AcquireColor scans the table in order and takes the first value the list
 * lacks. The overload with an origin colour takes that colour first when it is free. ReleaseColor
 * drops one value from the list and ClearLockedColors drops all of them. Neither acquire path
 * records a value that is already in the list, so each held colour appears in it at most once.
 */
#include "charts/sxChartColorsManager.h"

#include <algorithm>
#include <array>

namespace {

// Rows take these in order. Each entry names a CSS colour with its RGB value.
constexpr std::array<TsxChartTableColor, 145> ChartColorTable{{
  {"aliceblue", sxColor::RGBToColor(0xF0, 0xF8, 0xFF)},
  {"gold", sxColor::RGBToColor(0xFF, 0xD7, 0x00)},
  {"forestgreen", sxColor::RGBToColor(0x22, 0x8B, 0x22)},
  {"indianred", sxColor::RGBToColor(0xCD, 0x5C, 0x5C)},
  {"antiquewhite", sxColor::RGBToColor(0xFA, 0xEB, 0xD7)},
  {"aquamarine", sxColor::RGBToColor(0x7F, 0xFF, 0xD4)},
  {"palegoldenrod", sxColor::RGBToColor(0xEE, 0xE8, 0xAA)},
  {"lightseagreen", sxColor::RGBToColor(0x20, 0xB2, 0xAA)},
  {"orangered", sxColor::RGBToColor(0xFF, 0x45, 0x00)},
  {"slategray", sxColor::RGBToColor(0x70, 0x80, 0x90)},
  {"royalblue", sxColor::RGBToColor(0x41, 0x69, 0xE1)},
  {"honeydew", sxColor::RGBToColor(0xF0, 0xFF, 0xF0)},
  {"saddlebrown", sxColor::RGBToColor(0x8B, 0x45, 0x13)},
  {"tomato", sxColor::RGBToColor(0xFF, 0x63, 0x47)},
  {"whitesmoke", sxColor::RGBToColor(0xF5, 0xF5, 0xF5)},
  {"lightskyblue", sxColor::RGBToColor(0x87, 0xCE, 0xFA)},
  {"orange", sxColor::RGBToColor(0xFF, 0xA5, 0x00)},
  {"khaki", sxColor::RGBToColor(0xF0, 0xE6, 0x8C)},
  {"firebrick", sxColor::RGBToColor(0xB2, 0x22, 0x22)},
  {"chocolate", sxColor::RGBToColor(0xD2, 0x69, 0x1E)},
  {"blue", sxColor::RGBToColor(0x00, 0x00, 0xFF)},
  {"yellow", sxColor::RGBToColor(0xFF, 0xFF, 0x00)},
  {"green", sxColor::RGBToColor(0x00, 0x80, 0x00)},
  {"red", sxColor::RGBToColor(0xFF, 0x00, 0x00)},
  {"gray", sxColor::RGBToColor(0x80, 0x80, 0x80)},
  {"mediumblue", sxColor::RGBToColor(0x00, 0x00, 0xCD)},
  {"palevioletred", sxColor::RGBToColor(0xDB, 0x70, 0x93)},
  {"springgreen", sxColor::RGBToColor(0x00, 0xFF, 0x7F)},
  {"darkviolet", sxColor::RGBToColor(0x94, 0x00, 0xD3)},
  {"coral", sxColor::RGBToColor(0xFF, 0x7F, 0x50)},
  {"lightsteelblue", sxColor::RGBToColor(0xB0, 0xC4, 0xDE)},
  {"lightyellow", sxColor::RGBToColor(0xFF, 0xFF, 0xE0)},
  {"burlywood", sxColor::RGBToColor(0xDE, 0xB8, 0x87)},
  {"mistyrose", sxColor::RGBToColor(0xFF, 0xE4, 0xE1)},
  {"tan", sxColor::RGBToColor(0xD2, 0xB4, 0x8C)},
  {"mediumturquoise", sxColor::RGBToColor(0x48, 0xD1, 0xCC)},
  {"darkorange", sxColor::RGBToColor(0xFF, 0x8C, 0x00)},
  {"greenyellow", sxColor::RGBToColor(0xAD, 0xFF, 0x2F)},
  {"darkgoldenrod", sxColor::RGBToColor(0xB8, 0x86, 0x0B)},
  {"lightpink", sxColor::RGBToColor(0xFF, 0xB6, 0xC1)},
  {"cornflowerblue", sxColor::RGBToColor(0x64, 0x95, 0xED)},
  {"sandybrown", sxColor::RGBToColor(0xF4, 0xA4, 0x60)},
  {"olive", sxColor::RGBToColor(0x80, 0x80, 0x00)},
  {"peru", sxColor::RGBToColor(0xCD, 0x85, 0x3F)},
  {"lightslategray", sxColor::RGBToColor(0x77, 0x88, 0x99)},
  {"chartreuse", sxColor::RGBToColor(0x7F, 0xFF, 0x00)},
  {"yellow", sxColor::RGBToColor(0xFF, 0xFF, 0x00)},
  {"lightgreen", sxColor::RGBToColor(0x90, 0xEE, 0x90)},
  {"darkorchid", sxColor::RGBToColor(0x99, 0x32, 0xCC)},
  {"fuchsia", sxColor::RGBToColor(0xFF, 0x00, 0xFF)},
  {"salmon", sxColor::RGBToColor(0xFA, 0x80, 0x72)},
  {"gold", sxColor::RGBToColor(0xFF, 0xD7, 0x00)},
  {"crimson", sxColor::RGBToColor(0xDC, 0x14, 0x3C)},
  {"lightsalmon", sxColor::RGBToColor(0xFF, 0xA0, 0x7A)},
  {"lightcoral", sxColor::RGBToColor(0xF0, 0x80, 0x80)},
  {"sienna", sxColor::RGBToColor(0xA0, 0x52, 0x2D)},
  {"darksalmon", sxColor::RGBToColor(0xE9, 0x96, 0x7A)},
  {"rosybrown", sxColor::RGBToColor(0xBC, 0x8F, 0x8F)},
  {"palegoldenrod", sxColor::RGBToColor(0xEE, 0xE8, 0xAA)},
  {"lightgoldenrodyellow", sxColor::RGBToColor(0xFA, 0xFA, 0xD2)},
  {"seagreen", sxColor::RGBToColor(0x2E, 0x8B, 0x57)},
  {"green", sxColor::RGBToColor(0x00, 0x80, 0x00)},
  {"yellowgreen", sxColor::RGBToColor(0x9A, 0xCD, 0x32)},
  {"lawngreen", sxColor::RGBToColor(0x7C, 0xFC, 0x00)},
  {"palegreen", sxColor::RGBToColor(0x98, 0xFB, 0x98)},
  {"mediumaquamarine", sxColor::RGBToColor(0x66, 0xCD, 0xAA)},
  {"mediumseagreen", sxColor::RGBToColor(0x3C, 0xB3, 0x71)},
  {"limegreen", sxColor::RGBToColor(0x32, 0xCD, 0x32)},
  {"lime", sxColor::RGBToColor(0x00, 0xFF, 0x00)},
  {"mediumspringgreen", sxColor::RGBToColor(0x00, 0xFA, 0x9A)},
  {"darkseagreen", sxColor::RGBToColor(0x8F, 0xBC, 0x8F)},
  {"paleturquoise", sxColor::RGBToColor(0xAF, 0xEE, 0xEE)},
  {"lightcyan", sxColor::RGBToColor(0xE0, 0xFF, 0xFF)},
  {"lightblue", sxColor::RGBToColor(0xAD, 0xD8, 0xE6)},
  {"turquoise", sxColor::RGBToColor(0x40, 0xE0, 0xD0)},
  {"aqua", sxColor::RGBToColor(0x00, 0xFF, 0xFF)},
  {"cyan", sxColor::RGBToColor(0x00, 0xFF, 0xFF)},
  {"powderblue", sxColor::RGBToColor(0xB0, 0xE0, 0xE6)},
  {"skyblue", sxColor::RGBToColor(0x87, 0xCE, 0xEB)},
  {"midnightblue", sxColor::RGBToColor(0x19, 0x19, 0x70)},
  {"darkturquoise", sxColor::RGBToColor(0x00, 0xCE, 0xD1)},
  {"cadetblue", sxColor::RGBToColor(0x5F, 0x9E, 0xA0)},
  {"darkcyan", sxColor::RGBToColor(0x00, 0x8B, 0x8B)},
  {"teal", sxColor::RGBToColor(0x00, 0x80, 0x80)},
  {"deepskyblue", sxColor::RGBToColor(0x00, 0xBF, 0xFF)},
  {"dodgerblue", sxColor::RGBToColor(0x1E, 0x90, 0xFF)},
  {"blue", sxColor::RGBToColor(0x00, 0x00, 0xFF)},
  {"navy", sxColor::RGBToColor(0x00, 0x00, 0x80)},
  {"mediumvioletred", sxColor::RGBToColor(0xC7, 0x15, 0x85)},
  {"blueviolet", sxColor::RGBToColor(0x8A, 0x2B, 0xE2)},
  {"mediumorchid", sxColor::RGBToColor(0xBA, 0x55, 0xD3)},
  {"mediumpurple", sxColor::RGBToColor(0x93, 0x70, 0xDB)},
  {"purple", sxColor::RGBToColor(0x80, 0x00, 0x80)},
  {"deeppink", sxColor::RGBToColor(0xFF, 0x14, 0x93)},
  {"violet", sxColor::RGBToColor(0xEE, 0x82, 0xEE)},
  {"orchid", sxColor::RGBToColor(0xDA, 0x70, 0xD6)},
  {"plum", sxColor::RGBToColor(0xDD, 0xA0, 0xDD)},
  {"thistle", sxColor::RGBToColor(0xD8, 0xBF, 0xD8)},
  {"hotpink", sxColor::RGBToColor(0xFF, 0x69, 0xB4)},
  {"pink", sxColor::RGBToColor(0xFF, 0xC0, 0xCB)},
  {"mediumslateblue", sxColor::RGBToColor(0x7B, 0x68, 0xEE)},
  {"lightgrey", sxColor::RGBToColor(0xD3, 0xD3, 0xD3)},
  {"steelblue", sxColor::RGBToColor(0x46, 0x82, 0xB4)},
  {"slateblue", sxColor::RGBToColor(0x6A, 0x5A, 0xCD)},
  {"darkslateblue", sxColor::RGBToColor(0x48, 0x3D, 0x8B)},
  {"darkslategray", sxColor::RGBToColor(0x2F, 0x4F, 0x4F)},
  {"gainsboro", sxColor::RGBToColor(0xDC, 0xDC, 0xDC)},
  {"seagreen", sxColor::RGBToColor(0x2E, 0x8B, 0x57)},
  {"floralwhite", sxColor::RGBToColor(0xFF, 0xFA, 0xF0)},
  {"lavenderblush", sxColor::RGBToColor(0xFF, 0xF0, 0xF5)},
  {"oldlace", sxColor::RGBToColor(0xFD, 0xF5, 0xE6)},
  {"ivory", sxColor::RGBToColor(0xFF, 0xFF, 0xF0)},
  {"cornsilk", sxColor::RGBToColor(0xFF, 0xF8, 0xDC)},
  {"beige", sxColor::RGBToColor(0xF5, 0xF5, 0xDC)},
  {"wheat", sxColor::RGBToColor(0xF5, 0xDE, 0xB3)},
  {"ghostwhite", sxColor::RGBToColor(0xF8, 0xF8, 0xFF)},
  {"lavender", sxColor::RGBToColor(0xE6, 0xE6, 0xFA)},
  {"seashell", sxColor::RGBToColor(0xFF, 0xF5, 0xEE)},
  {"papayawhip", sxColor::RGBToColor(0xFF, 0xEF, 0xD5)},
  {"navajowhite", sxColor::RGBToColor(0xFF, 0xDE, 0xAD)},
  {"moccasin", sxColor::RGBToColor(0xFF, 0xE4, 0xB5)},
  {"azure", sxColor::RGBToColor(0xF0, 0xFF, 0xFF)},
  {"mintcream", sxColor::RGBToColor(0xF5, 0xFF, 0xFA)},
  {"linen", sxColor::RGBToColor(0xFA, 0xF0, 0xE6)},
  {"lemonchiffon", sxColor::RGBToColor(0xFF, 0xFA, 0xCD)},
  {"blanchedalmond", sxColor::RGBToColor(0xFF, 0xEB, 0xCD)},
  {"bisque", sxColor::RGBToColor(0xFF, 0xE4, 0xC4)},
  {"peachpuff", sxColor::RGBToColor(0xFF, 0xDA, 0xB9)},
  {"indigo", sxColor::RGBToColor(0x4B, 0x00, 0x82)},
  {"darkblue", sxColor::RGBToColor(0x00, 0x00, 0x8B)},
  {"red", sxColor::RGBToColor(0xFF, 0x00, 0x00)},
  {"brown", sxColor::RGBToColor(0xA5, 0x2A, 0x2A)},
  {"silver", sxColor::RGBToColor(0xC0, 0xC0, 0xC0)},
  {"gray", sxColor::RGBToColor(0x80, 0x80, 0x80)},
  {"dimgray", sxColor::RGBToColor(0x69, 0x69, 0x69)},
  {"darkred", sxColor::RGBToColor(0x8B, 0x00, 0x00)},
  {"darkmagenta", sxColor::RGBToColor(0x8B, 0x00, 0x8B)},
  {"maroon", sxColor::RGBToColor(0x80, 0x00, 0x00)},
  {"magenta", sxColor::RGBToColor(0xFF, 0x00, 0xFF)},
  {"darkgray", sxColor::RGBToColor(0xA9, 0xA9, 0xA9)},
  {"darkkhaki", sxColor::RGBToColor(0xBD, 0xB7, 0x6B)},
  {"darkolivegreen", sxColor::RGBToColor(0x55, 0x6B, 0x2F)},
  {"darkgreen", sxColor::RGBToColor(0x00, 0x64, 0x00)},
  {"olivedrab", sxColor::RGBToColor(0x6B, 0x8E, 0x23)},
  {"black", sxColor::RGBToColor(0x00, 0x00, 0x00)},
}};

} // namespace

// The array has static storage, so the returned span stays valid for the life of the program.
std::span<const TsxChartTableColor> TsxChartColorsManager::ColorTable()
{
  return ChartColorTable;
}

// A linear search by colour value, not by table entry. Entries that share a value, such as aqua
// and cyan, fuchsia and magenta, or a name listed twice, are free or held together. Each scan step
// calls this, so one acquire costs up to the table length times the held count in comparisons.
bool TsxChartColorsManager::IsLocked(TColor AColor) const
{
  return std::find(FLockedColors.begin(), FLockedColors.end(), AColor) != FLockedColors.end();
}

// AHeld may be null when the caller does not need to know whether the returned colour is held.
TColor TsxChartColorsManager::AcquireColor(bool* AHeld)
{
  // Example: with aliceblue and gold held, the scan skips both and takes forestgreen, the third
  // entry. The later duplicate of gold is also skipped while gold is held.
  for (const TsxChartTableColor& entry : ChartColorTable)
    if (!IsLocked(entry.Color)) {
      // Recording the colour before returning keeps the next call from handing out the same
      // colour.
      FLockedColors.push_back(entry.Color);
      if (AHeld)
        *AHeld = true;
      return entry.Color;
    }
  // Reached only when every table value is held.
  if (AHeld)
    *AHeld = false;
  // The fallback is not recorded, so a caller told AHeld false must not release it. ReleaseColor
  // removes any equal held value, and that value could be a table colour some other holder took.
  return FallbackColor;
}

// The origin colour need not be in the table; any free value is taken as it is.
TColor TsxChartColorsManager::AcquireColor(TColor AOriginColor, bool* AHeld)
{
  // The origin is already held, possibly by another holder, so this falls back to the first free
  // table colour; the other overload sets AHeld.
  if (IsLocked(AOriginColor))
    return AcquireColor(AHeld);
  // Example: with red free, AcquireColor(red) records and returns red; a second call for red then
  // gets the first free table colour instead.
  FLockedColors.push_back(AOriginColor);
  if (AHeld)
    *AHeld = true;
  return AOriginColor;
}

// Removes the first equal value, and since acquiring never records a value twice, that is the only
// one.
void TsxChartColorsManager::ReleaseColor(TColor AColor)
{
  const auto it = std::find(FLockedColors.begin(), FLockedColors.end(), AColor);
  if (it != FLockedColors.end())
    FLockedColors.erase(it);
}

void TsxChartColorsManager::AssignTo(TsxChartColorsManager& ADest) const
{
  if (&ADest == this)
    return;
  // The clear matters. The source list has no repeats, so after the clear each AcquireColor finds
  // its colour free and appends it, giving the same values in the same order. Without the clear, a
  // colour the destination already held would be swapped for a free table colour.
  ADest.ClearLockedColors();
  for (TColor color : FLockedColors)
    ADest.AcquireColor(color);
}
