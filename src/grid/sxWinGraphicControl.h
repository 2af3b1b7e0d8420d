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
  enum class TsxBorderStyle
  {
    bsNone,
    bsSingle
  };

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
  // A paint that failed (the failure is logged already) asks for the next one to draw
  // everything again; the grids mark their full repaint here.
  virtual void PaintFailed() { update(); }
  // Paints that failed one after another since the last one that did not.
  int PaintFailures() const { return FPaintFailures; }

private:
  // A failure while painting ends here: logged once, a repaint asked for once, and one
  // message per run of failures, shown after the paint (never a box per paint).
  void HandlePaintFailure();
  // Appearance
  TsxBorderStyle FBorderStyle = TsxBorderStyle::bsNone;
  bool FSizeGripEnabled = false;
  // Painting
  int FDisablePaintCounter = 0;
  QPainter* FCanvas = nullptr;
  QRect FPaintRect;
  int FPaintFailures = 0;
  bool FLoadingOrDestroying = false;
};
