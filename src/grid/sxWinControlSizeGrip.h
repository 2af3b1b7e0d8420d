#pragma once
// The size grip in the bottom-right corner of a control: a square as wide as a scroll bar,
// painted with six dot clusters; pressing its lower-right triangle resizes the window the
// control lies in. It watches its target through an event filter and keeps a small
// painted child on top of it; the target owns nothing of it but that child.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QPainter;
class TsxWinControlSizeGripPainter;

class TsxWinControlSizeGrip : public QObject
{
public:
  // The owner's widget (or else the owner's parent widget) becomes the target.
  explicit TsxWinControlSizeGrip(QObject* AOwner);
  ~TsxWinControlSizeGrip() override;

  QWidget* TargetControl() const { return FTargetControl; }
  // Lets go of the old target and decorates the new one; a target that goes away is let
  // go of by itself.
  void SetTargetControl(QWidget* AValue);
  bool Enabled() const { return FEnabled; }
  // A disabled grip does not decorate a new target.
  void SetEnabled(bool AValue) { FEnabled = AValue; }
  // The side of the grip square.
  int Size() const { return CXVSCROLL; }
  // The grip's area in target coordinates; empty while no target is decorated.
  QRect SizeGripRect() const { return FSizeGripRect; }
  bool Hooked() const { return FHooked; }

  // --- virtual operations ---
  // The target's bottom-right square, its top one pixel lower; beside the target's own
  // showing scroll bar it lies under that bar.
  virtual QRect CalcSizeGripRect() const;
  // Paints the grip into ARect (target coordinates turned into the painter's).
  virtual void PaintSizeGrip(QPainter& ACanvas, const QRect& ARect);
  // True for a point (target coordinates) in the grip's lower-right triangle: there the
  // window is resized; elsewhere the target handles the mouse as usual.
  virtual bool HitTest(QPoint APoint) const;

  // Takes the grip's place again (after the target's layout changed).
  void UpdateSizeGripRect();

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void Hook();
  void Unhook();

  // Target and state
  QPointer<QWidget> FTargetControl;
  bool FEnabled = true;
  bool FHooked = false;
  QRect FSizeGripRect;
  QPointer<TsxWinControlSizeGripPainter> FPainter;
  QMetaObject::Connection FTargetDestroyed;
  // Grip size: the width of a scroll bar
  int CXVSCROLL = 16;
};
