#pragma once
// The base of every custom-drawn control: paints itself opaquely (the system never erases
// its background), suspends its own redrawing in nested brackets, keeps the arrow and page
// keys for itself, and routes the mouse wheel to one overridable operation.

#include <QPoint>
#include <QWidget>
#include <Qt>

class QPainter;

class TsxWinGraphicControl : public QWidget
{
public:
  enum class TsxBorderStyle { bsNone, bsSingle };

  explicit TsxWinGraphicControl(QWidget* AParent = nullptr);
  ~TsxWinGraphicControl() override;

  // --- virtual operations ---
  // The wheel turned by AWheelDelta (120 per notch) with the modifiers held; set AHandled
  // when the control used it.
  virtual void WheelRoll(QObject* ASender, Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos,
                         bool& AHandled);
  virtual int ScrollHeight() const;
  virtual int ScrollWidth() const;
  // Paints the control (the base fills the area to repaint with the control's colour).
  virtual void Paint();

  TsxBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TsxBorderStyle AValue);
  bool SizeGripEnabled() const { return FSizeGripEnabled; }
  void SetSizeGripEnabled(bool AValue) { FSizeGripEnabled = AValue; }

  // Nested brackets that stop redrawing; the outermost EnablePaint redraws once.
  void DisablePaint();
  void EnablePaint();
  bool IsPaintDisabled() const { return FDisablePaintCounter > 0; }

  // The control's own visibility switch: false only when the control itself was hidden,
  // whatever its ancestors do (unlike isVisible()).
  bool OwnVisible() const;
  // The control is being set up or taken down; nothing should paint or react.
  bool IsLoadingOrDestroying() const { return FLoadingOrDestroying; }
  static Qt::KeyboardModifiers KeyboardShiftState();

  // The painter while Paint runs; null outside painting.
  QPainter* Canvas() const { return FCanvas; }

protected:
  void SetLoadingOrDestroying(bool AValue) { FLoadingOrDestroying = AValue; }
  bool event(QEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  // The rectangle being repainted while Paint runs.
  QRect PaintRect() const { return FPaintRect; }

private:
  // Appearance
  TsxBorderStyle FBorderStyle = TsxBorderStyle::bsNone;
  bool FSizeGripEnabled = false;
  // Painting
  int FDisablePaintCounter = 0;
  QPainter* FCanvas = nullptr;
  QRect FPaintRect;
  bool FLoadingOrDestroying = false;
};
