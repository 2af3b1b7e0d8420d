#pragma once
// A record of the texts the grids' renderer drew, following the pixels through the caches:
// a node drawn into an image leaves a stamp (its text area and its text) on that image, a
// block copy carries the stamps of the copied area to the target, a fill wipes them. What a
// grid's screen shows for a cell is then the stamp in the cell's text area on the grid
// itself. A test that drives the program from outside reads it to see a stale cell.
//
// Off unless switched on (the test probe does, at start-up); while off every hook is one
// test of a flag.

#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

class QPaintDevice;

namespace sxPaintedTexts {

namespace detail {
extern bool GRecording;
void Drawn(const QPaintDevice* ADevice, const QRect& APaintRect, const QRect& ATextArea, const QString& AText,
           const QString& AShown, int ASize, int ABaseline);
void Filled(const QPaintDevice* ADevice, const QRect& ARect);
void Copied(const QPaintDevice* ASource, const QRect& ASourceRect, const QPaintDevice* ATarget,
            const QPoint& ATargetTopLeft);
void Forget(const QPaintDevice* ADevice);
} // namespace detail

// One text as it stands on a device: where (its text area) and what: the node's text, and what
// was drawn of it (the text itself, or cut, or "###", when it did not fit); the size of the
// font it was drawn in and the line its letters stand on (0 for both when no text was drawn).
struct TsxPaintedText
{
  QRect Area;
  QString Text;
  QString Shown;
  int Size = 0;
  int Baseline = 0;
};

inline bool Recording()
{
  return detail::GRecording;
}
// Switches the record on or off; switching off forgets everything.
void SetRecording(bool AValue);

// A node was drawn over APaintRect of ADevice, its text (empty when none) in ATextArea; AShown
// is what was drawn of the text when that is not the text itself (a null text when it is),
// in a font of ASize points on the line ABaseline of the device.
inline void Drawn(const QPaintDevice* ADevice, const QRect& APaintRect, const QRect& ATextArea, const QString& AText,
                  const QString& AShown = QString(), int ASize = 0, int ABaseline = 0)
{
  if (detail::GRecording)
    detail::Drawn(ADevice, APaintRect, ATextArea, AText, AShown, ASize, ABaseline);
}
// ARect of ADevice was painted over with no text (a fill).
inline void Filled(const QPaintDevice* ADevice, const QRect& ARect)
{
  if (detail::GRecording)
    detail::Filled(ADevice, ARect);
}
// ASourceRect of ASource was copied to ATarget at ATargetTopLeft.
inline void Copied(const QPaintDevice* ASource, const QRect& ASourceRect, const QPaintDevice* ATarget,
                   const QPoint& ATargetTopLeft)
{
  if (detail::GRecording)
    detail::Copied(ASource, ASourceRect, ATarget, ATargetTopLeft);
}
// ADevice lost its pixels (reallocated or destroyed).
inline void Forget(const QPaintDevice* ADevice)
{
  if (detail::GRecording)
    detail::Forget(ADevice);
}

// The texts that stand on ADevice over ARect, in the order they were put there.
std::vector<TsxPaintedText> TextsIn(const QPaintDevice* ADevice, const QRect& ARect);
// How many copies reached ADevice since the record was switched on: for a grid, its paints
// (a test sees from it that a grid paints again, and that it does not paint on and on).
int CopiesTo(const QPaintDevice* ADevice);

} // namespace sxPaintedTexts
