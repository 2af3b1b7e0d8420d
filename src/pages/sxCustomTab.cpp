/*
 * Implements the tab base. The constructor paints the background and binds the update locker's
 * three hooks to the virtual DoBeginUpdate, DoEndUpdate and DoAfterEndUpdate. Setup then runs the
 * construction steps in a fixed order while alignment is disabled, and after BuildControls it
 * remakes the optional scroll controller from GetScrollControllerClass. Each scrolling call goes
 * to that controller and falls back to doing nothing, 0, a null bar or the contents size when
 * there is none. The wheel handler chooses a bar or a zoom from the modifier keys.
 */
#include "pages/sxCustomTab.h"

#include <QLayout>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

TsxCustomTab::TsxCustomTab(QWidget* AOwner, const QString& ATitle, const QByteArray& AAppointment, TColor ABgColor)
  : TsxWinGraphicControl(AOwner),
    FTitle(ATitle),
    FAppointment(AAppointment),
    FColor(ABgColor),
    FUpdLocker(std::make_unique<TsxUpdLocker>())
{
  QPalette pal = palette();
  pal.setColor(QPalette::Window, sxColor::ToQColor(ABgColor));
  setPalette(pal);
  // The hooks call virtual operations, which is sound: the locker fires them only after
  // construction has ended.
  FUpdLocker->OnBeginUpdate = [this] { DoBeginUpdate(); };
  FUpdLocker->OnEndUpdate = [this] { DoEndUpdate(); };
  FUpdLocker->OnAfterEndUpdate = [this] { DoAfterEndUpdate(); };
}

TsxCustomTab::~TsxCustomTab()
{
  // The controller is freed first, before the hooks are cleared and while the rest of the tab
  // still stands.
  FScrollController.reset();
  // Children going with the control may still close brackets: they change nothing now.
  FUpdLocker->OnBeginUpdate = nullptr;
  FUpdLocker->OnEndUpdate = nullptr;
  FUpdLocker->OnAfterEndUpdate = nullptr;
}

void TsxCustomTab::Setup()
{
  FTabIsConfigured = true;
  DisableAlign();
  // The guard's destructor clears the flag and enables alignment again when Setup leaves, whether
  // it returns or a step throws, so this DisableAlign always gets its matching EnableAlign.
  struct TsxSetupEnd
  {
    TsxCustomTab* Tab;
    ~TsxSetupEnd()
    {
      Tab->FTabIsConfigured = false;
      Tab->EnableAlign();
    }
  } setupEnd{this};
  BeforeSetup();
  BuildControls();
  // The old controller goes before the new class is asked for. An empty class leaves the tab
  // without one, which every scroll forwarder allows. This runs after BuildControls, so the
  // controller is made on the finished tab.
  FScrollController.reset();
  if (const TsxScrollControllerClass controllerClass = GetScrollControllerClass())
    FScrollController = controllerClass(this);
  AfterSetup();
}

void TsxCustomTab::SetIsTabActive(bool AValue)
{
  // Setting the same value again does nothing. Activations and deactivations therefore alternate,
  // and the update bracket opened by TabDeactivated is closed by the next TabActivated.
  if (AValue == FIsTabActive)
    return;
  FIsTabActive = AValue;
  if (AValue)
    TabActivated();
  else
    TabDeactivated();
}

void TsxCustomTab::EnableAlign()
{
  // An enable with no matching disable is ignored, so the counter never goes below zero. Only the
  // call that takes it from 1 to 0 realigns: after two disables, the first enable leaves 1 and the
  // second lays out.
  if (FAlignDisabled <= 0)
    return;
  if (--FAlignDisabled == 0)
    Realign();
}

void TsxCustomTab::Realign()
{
  if (AlignDisabled())
    return;
  if (QLayout* lay = layout())
    lay->activate();
}

// --- scrolling ------------------------------------------------------------------------------

void TsxCustomTab::ScrollHorz(int AdX)
{
  if (FScrollController)
    FScrollController->ScrollHorz(AdX);
}

void TsxCustomTab::ScrollVert(int AdY)
{
  if (FScrollController)
    FScrollController->ScrollVert(AdY);
}

void TsxCustomTab::VertPosChanged(QObject* ASender)
{
  if (FScrollController)
    FScrollController->VertPosChanged(ASender);
}

void TsxCustomTab::HorzPosChanged(QObject* ASender)
{
  if (FScrollController)
    FScrollController->HorzPosChanged(ASender);
}

QScrollBar* TsxCustomTab::GetHorzScroller() const
{
  return FScrollController ? FScrollController->GetHorzScroller() : nullptr;
}

QScrollBar* TsxCustomTab::GetVertScroller() const
{
  return FScrollController ? FScrollController->GetVertScroller() : nullptr;
}

void TsxCustomTab::SetHorzScroller(QScrollBar* AValue)
{
  if (FScrollController)
    FScrollController->SetHorzScroller(AValue);
}

void TsxCustomTab::SetVertScroller(QScrollBar* AValue)
{
  if (FScrollController)
    FScrollController->SetVertScroller(AValue);
}

int TsxCustomTab::HorzPosition() const
{
  return FScrollController ? FScrollController->HorzPosition() : 0;
}

int TsxCustomTab::VertPosition() const
{
  return FScrollController ? FScrollController->VertPosition() : 0;
}

void TsxCustomTab::UpdateScrollers(bool AForceUpdate)
{
  if (FScrollController)
    FScrollController->UpdateScrollers(AForceUpdate);
}

int TsxCustomTab::VertScrollDelta() const
{
  return FScrollController ? FScrollController->VertScrollDelta() : 0;
}

int TsxCustomTab::HorzScrollDelta() const
{
  return FScrollController ? FScrollController->HorzScrollDelta() : 0;
}

int TsxCustomTab::GetScrollControlFullHeight() const
{
  // Without a controller, the full size is just the visible contents area.
  return FScrollController ? FScrollController->GetScrollControlFullHeight() : contentsRect().height();
}

int TsxCustomTab::GetScrollControlFullWidth() const
{
  return FScrollController ? FScrollController->GetScrollControlFullWidth() : contentsRect().width();
}

bool TsxCustomTab::WheelBar(QScrollBar* ABar, int AWheelDelta)
{
  // A missing or hidden bar returns false, and the caller leaves the wheel unhandled. Example:
  // value 50 with a notch of +120 gives -70, which is clamped to 0.
  if (!ABar || ABar->isHidden())
    return false;
  // Qt's maximum already leaves the page out: the last position shows the last page.
  ABar->setValue(std::clamp(ABar->value() - AWheelDelta, 0, std::max(0, ABar->maximum())));
  return true;
}

void TsxCustomTab::WheelRoll(QObject*, Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint, bool& AHandled)
{
  // Shift is checked first, so Shift+Ctrl scrolls. Ctrl always marks the wheel handled, even
  // though the base ZoomBy does nothing.
  if (AShift & Qt::ShiftModifier) {
    if (WheelBar(GetHorzScroller(), AWheelDelta))
      AHandled = true;
  } else if (AShift & Qt::ControlModifier) {
    AHandled = true;
    ZoomBy(static_cast<double>(AWheelDelta) / 500.0);
  } else if (WheelBar(GetVertScroller(), AWheelDelta)) {
    AHandled = true;
  }
}

// --- construction steps -----------------------------------------------------------------------

TsxScrollControllerClass TsxCustomTab::GetScrollControllerClass() const
{
  // The default makes a plain controller on the tab. A descendant returns an empty function to
  // have none.
  return [](QWidget* AControl) { return std::make_unique<TsxCustomControlScrollController>(AControl); };
}

void TsxCustomTab::BuildControls()
{
  CreateControls();
  InitControls();
}

void TsxCustomTab::CreateControls()
{
  // The tab starts hidden. DoAfterEndUpdate paints only a tab that is itself visible.
  hide();
  SetBorderStyle(TsxBorderStyle::bsNone);
  if (parentWidget())
    setGeometry(parentWidget()->contentsRect());
}

void TsxCustomTab::DoAfterEndUpdate()
{
  // A hidden or parentless tab has nothing to paint. Otherwise painting is enabled again, then the
  // tab is laid out and redrawn at once.
  if (!OwnVisible() || !parentWidget())
    return;
  EnablePaint();
  update();
  Realign();
  repaint();
}

void TsxCustomTab::resizeEvent(QResizeEvent* AEvent)
{
  TsxWinGraphicControl::resizeEvent(AEvent);
  // The bars are updated, without forcing, to match the new size.
  if (FScrollController)
    FScrollController->UpdateScrollers(false);
}
