#include "ui/sxShadeForm.h"

#include "core/sxNotificatorClass.h"
#include "platform/sxClock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

// Dark blue.
const QColor cShadeColor(0, 0, 32);

// The one fade; it belongs to its host, so it goes when the host goes.
QPointer<TsxFadeIn>& fadeInstance()
{
  static QPointer<TsxFadeIn> instance;
  return instance;
}

qint64 clockMs()
{
  return sxClock::Now().toMSecsSinceEpoch();
}

} // namespace

// ---- TShadeForm

TShadeForm::TShadeForm(QWidget* AHost) : QWidget(AHost)
{
  setObjectName(QStringLiteral("sxShadeForm"));
  setWindowTitle(QStringLiteral("sxShadeForm"));
  // Never takes input: clicks on it go no further.
  setEnabled(false);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_NoSystemBackground);
  hide();
  // The bounds are taken once.
  setGeometry(AHost->rect());
  AHost->installEventFilter(this);
}

void TShadeForm::SetAlphaBlendValue(int AValue)
{
  if (AValue == FAlpha)
    return;
  FAlpha = AValue;
  update();
}

void TShadeForm::paintEvent(QPaintEvent* AEvent)
{
  QPainter canvas(this);
  QColor colour = cShadeColor;
  colour.setAlpha(FAlpha);
  canvas.fillRect(AEvent->rect(), colour);
}

bool TShadeForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  if (AWatched == parent()) {
    // The shaded window is not disabled while a modal window blocks it: the shade follows
    // the blocking instead.
    if (AEvent->type() == QEvent::WindowBlocked && FAlpha > 0) {
      show();
      raise();
    } else if (AEvent->type() == QEvent::WindowUnblocked) {
      hide();
    }
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

// ---- TsxFadeIn

TShadeForm* TsxFadeIn::ShowShadeForm(QWidget* AHostForm, bool AImmediate)
{
  if (!AHostForm)
    return nullptr;
  if (fadeInstance())
    sxNotificator::Error(QStringLiteral("Cannot call Start on a running or suspended thread"));
  auto* fade = new TsxFadeIn(AHostForm, AImmediate);
  fadeInstance() = fade;
  fade->Start();
  return fade->Shader();
}

void TsxFadeIn::CancelShadeForm()
{
  TsxFadeIn* fade = fadeInstance();
  if (!fade)
    return;
  fade->Stop();
  // The shade goes first: nothing of the course can touch it afterwards.
  delete fade->FShader.data();
  fadeInstance() = nullptr;
  delete fade;
}

TsxFadeIn* TsxFadeIn::Instance()
{
  return fadeInstance();
}

TsxFadeIn::TsxFadeIn(QWidget* AHostForm, bool AImmediate) : QObject(AHostForm), FShadedForm(AHostForm)
{
  FShader = new TShadeForm(AHostForm);
  FTimer.setInterval(cStepMs);
  connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
  FCanContinue = true;
  if (AImmediate) {
    FAlpha = cImmediateAlpha;
    ApplyAlpha();
  }
}

TsxFadeIn::~TsxFadeIn()
{
  FTimer.stop();
}

void TsxFadeIn::Start()
{
  ApplyAlpha();
  if (!CheckCanContinue() || FAlpha > cAlphaCeiling)
    return;
  FPhase = TsxPhase::phWait;
  FWaited = 0;
  FCycle = 0;
  FStepsDone = 0;
  FStartMs = clockMs();
  FTimer.start();
}

void TsxFadeIn::Stop()
{
  FTimer.stop();
}

void TsxFadeIn::Poll()
{
  const qint64 now = clockMs();
  if (now < FStartMs + FStepsDone * cStepMs)
    // The clock went back: the course goes on from here.
    FStartMs = now - FStepsDone * cStepMs;
  const qint64 due = (now - FStartMs) / cStepMs;
  while (FStepsDone < due && !Finished()) {
    ++FStepsDone;
    Step();
  }
}

void TsxFadeIn::Step()
{
  if (!CheckCanContinue()) {
    Stop();
    return;
  }
  if (FPhase == TsxPhase::phWait) {
    if (++FWaited < cWaitSteps)
      return;
    FPhase = TsxPhase::phRaise;
    FRaiseLimit = FAlpha + cAlphaRise;
  }
  if (FAlpha <= FRaiseLimit) {
    ApplyAlpha();
    FAlpha += cAlphaStep;
    return;
  }
  // The darkening of this cycle is over.
  if (++FCycle >= cCycles || FAlpha > cAlphaCeiling) {
    Stop();
    return;
  }
  FPhase = TsxPhase::phWait;
  FWaited = 0;
}

void TsxFadeIn::ApplyAlpha()
{
  if (!FCanContinue || !FShader)
    return;
  if ((FShader->isHidden() || FShader->AlphaBlendValue() == 0) && FAlpha != 0) {
    FShader->show();
    FShader->raise();
  }
  FShader->SetAlphaBlendValue(FAlpha & 0xFF);
}

bool TsxFadeIn::CheckCanContinue()
{
  FCanContinue =
    !QCoreApplication::closingDown() && FShader && FShadedForm && FShadedForm->testAttribute(Qt::WA_WState_Created);
  return FCanContinue;
}
