/*
 * Keeps, per paint device, a list of text stamps and a count of copies that reached it, in two
 * function-local static maps keyed by device pointer. Drawn replaces whatever stood under a node's
 * paint rect with one new stamp, Filled wipes stamps under a rect, Copied carries clipped and
 * shifted stamps from source to target, and Forget drops a device; SetRecording(false) clears both
 * maps.
 */
#include "grid/sxPaintedTexts.h"

#include <algorithm>
#include <unordered_map>

namespace sxPaintedTexts {

namespace detail {

bool GRecording = false;

namespace {

using TsxStamps = std::vector<TsxPaintedText>;

std::unordered_map<const QPaintDevice*, TsxStamps>& Devices()
{
  static std::unordered_map<const QPaintDevice*, TsxStamps> devices;
  return devices;
}

std::unordered_map<const QPaintDevice*, int>& Copies()
{
  static std::unordered_map<const QPaintDevice*, int> copies;
  return copies;
}

// Whatever stood in ARect is painted over.
void Wipe(TsxStamps& AStamps, const QRect& ARect)
{
  // A stamp that overlaps the rect at all is removed whole, not cut.
  AStamps.erase(std::remove_if(AStamps.begin(), AStamps.end(),
                               [&](const TsxPaintedText& S) { return S.Area.intersects(ARect); }),
                AStamps.end());
}

} // namespace

void Drawn(const QPaintDevice* ADevice, const QRect& APaintRect, const QRect& ATextArea, const QString& AText,
           const QString& AShown, int ASize, int ABaseline)
{
  TsxStamps& stamps = Devices()[ADevice];
  Wipe(stamps, APaintRect);
  // The text shows only inside the node's own area; an empty text area still holds the
  // node's (empty) text, in the node's inside.
  QRect area = ATextArea.intersected(APaintRect);
  if (area.isEmpty())
    area = APaintRect.adjusted(1, 1, -1, -1);
  if (!area.isEmpty())
    stamps.push_back({area, AText, AShown.isNull() ? AText : AShown, ASize, ABaseline});
}

void Filled(const QPaintDevice* ADevice, const QRect& ARect)
{
  auto it = Devices().find(ADevice);
  if (it != Devices().end())
    Wipe(it->second, ARect);
}

void Copied(const QPaintDevice* ASource, const QRect& ASourceRect, const QPaintDevice* ATarget,
            const QPoint& ATargetTopLeft)
{
  // E.g. a source rect at (5,5) copied to (15,25) shifts by (10,20), so areas and baselines move
  // down 20.
  const QPoint shift = ATargetTopLeft - ASourceRect.topLeft();
  const QRect target = ASourceRect.translated(shift);
  TsxStamps carried;
  // Stamps are gathered before the target is touched, so a copy within one device still carries
  // them.
  if (auto it = Devices().find(ASource); it != Devices().end())
    for (const TsxPaintedText& stamp : it->second)
      if (const QRect part = stamp.Area.intersected(ASourceRect); !part.isEmpty())
        carried.push_back({part.translated(shift), stamp.Text, stamp.Shown, stamp.Size, stamp.Baseline + shift.y()});
  // Every copy is counted, including one that carries no stamps.
  ++Copies()[ATarget];
  TsxStamps& stamps = Devices()[ATarget];
  Wipe(stamps, target);
  stamps.insert(stamps.end(), carried.begin(), carried.end());
}

void Forget(const QPaintDevice* ADevice)
{
  Devices().erase(ADevice);
  Copies().erase(ADevice);
}

} // namespace detail

void SetRecording(bool AValue)
{
  detail::GRecording = AValue;
  if (!AValue) {
    detail::Devices().clear();
    detail::Copies().clear();
  }
}

int CopiesTo(const QPaintDevice* ADevice)
{
  auto it = detail::Copies().find(ADevice);
  // A device never copied to, or forgotten, counts 0.
  return it == detail::Copies().end() ? 0 : it->second;
}

std::vector<TsxPaintedText> TextsIn(const QPaintDevice* ADevice, const QRect& ARect)
{
  std::vector<TsxPaintedText> result;
  auto it = detail::Devices().find(ADevice);
  if (it == detail::Devices().end())
    return result;
  for (const TsxPaintedText& stamp : it->second)
    if (stamp.Area.intersects(ARect))
      result.push_back(stamp);
  return result;
}

} // namespace sxPaintedTexts
