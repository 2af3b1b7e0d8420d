/*
 * Converts between $BBGGRR values and QColor, going through toRgb so colours given in other specs
 * convert too.
 */
#include "platform/sxColor.h"

namespace sxColor {

QColor ToQColor(TColor AColor)
{
  return QColor(RedOf(AColor), GreenOf(AColor), BlueOf(AColor));
}

TColor FromQColor(const QColor& AColor)
{
  const QColor rgb = AColor.toRgb();
  return RGBToColor(rgb.red(), rgb.green(), rgb.blue());
}

} // namespace sxColor
