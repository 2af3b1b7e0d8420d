#pragma once
// The shade laid over the main window while a modal dialog blocks it or while the program
// starts, growing darker the longer the wait lasts.
//
// The shade is an overlay inside the shaded window, painted dark blue at its alpha; it takes
// no input and shows only once its alpha is above 0. It hides when the shaded window is
// unblocked and shows again when it is blocked. The fade is a timer-driven course on the GUI
// thread, paced by the program's clock: it keeps the shade unchanged for 30 seconds, then
// darkens it by five steps of 5, 50 ms apart, and repeats that five times. Cancelling stops
// it at once.

#include <QPointer>
#include <QTimer>
#include <QWidget>

class TShadeForm : public QWidget
{
public:
  // The shade takes the host's bounds once; the host must exist.
  explicit TShadeForm(QWidget* AHost);

  int AlphaBlendValue() const { return FAlpha; }
  void SetAlphaBlendValue(int AValue);

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  int FAlpha = 0;
};

class TsxFadeIn : public QObject
{
public:
  // The pause of one step of the course.
  static constexpr int cStepMs = 50;
  // Steps of waiting before each darkening (30 seconds).
  static constexpr int cWaitSteps = 30 * 1000 / cStepMs;
  static constexpr int cCycles = 5;
  static constexpr int cAlphaStep = 5;
  // A darkening covers this much alpha above its start.
  static constexpr int cAlphaRise = 20;
  // No darkening starts above this alpha.
  static constexpr int cAlphaCeiling = 235;
  static constexpr int cImmediateAlpha = 50;

  // Lays a shade over the host and starts its fade; at AImmediate the shade shows at once at
  // alpha 50. Without a host nothing happens (nullptr). While a shade exists the call fails:
  // cancel it first.
  static TShadeForm* ShowShadeForm(QWidget* AHostForm, bool AImmediate);
  // Stops the fade and frees the shade; nothing without one.
  static void CancelShadeForm();
  // The fade in progress, or nullptr.
  static TsxFadeIn* Instance();

  ~TsxFadeIn() override;

  // Runs every step that is due by the clock (the timer's tick).
  void Poll();
  TShadeForm* Shader() const { return FShader; }
  // The next alpha the course applies.
  int Alpha() const { return FAlpha; }
  // The course has ended or was stopped; the shade keeps its alpha.
  bool Finished() const { return !FTimer.isActive(); }

private:
  TsxFadeIn(QWidget* AHostForm, bool AImmediate);
  void Start();
  // One step of the course, 50 ms after the previous one.
  void Step();
  // Shows the shade once there is alpha to show, and sets it.
  void ApplyAlpha();
  bool CheckCanContinue();
  void Stop();

  enum class TsxPhase
  {
    phWait,
    phRaise
  };

  QPointer<QWidget> FShadedForm;
  QPointer<TShadeForm> FShader;
  int FAlpha = 0;
  // The answer of the last continuation check.
  bool FCanContinue = false;
  // The course
  QTimer FTimer;
  qint64 FStartMs = 0;
  qint64 FStepsDone = 0;
  TsxPhase FPhase = TsxPhase::phWait;
  int FWaited = 0;
  int FRaiseLimit = 0;
  int FCycle = 0;
};
