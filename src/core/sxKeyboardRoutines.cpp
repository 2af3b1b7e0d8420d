/*
 * Turns keyboard and mouse state into a TsxShiftState set, either from a 256-byte key-state array
 * or from Qt's modifier and button flags. The event helper and the current-state helper both go
 * through the Qt overload.
 */
#include "core/sxKeyboardRoutines.h"

#include <QGuiApplication>
#include <QInputEvent>
#include <QMouseEvent>

TsxShiftState sxKeyboardRoutines::KeyboardStateToShiftState(const TsxKeyboardState& AState)
{
  // A key is down when bit 0x80 of its byte is set: 0x81 counts as down, 0x01 does not.
  const auto down = [&AState](int AKey) { return (AState[static_cast<size_t>(AKey)] & 0x80) != 0; };
  TsxShiftState state;
  if (down(vkShift))
    state.Include(TsxShiftStateItem::ssShift);
  if (down(vkMenu))
    state.Include(TsxShiftStateItem::ssAlt);
  if (down(vkControl))
    state.Include(TsxShiftStateItem::ssCtrl);
  if (down(vkLButton))
    state.Include(TsxShiftStateItem::ssLeft);
  if (down(vkRButton))
    state.Include(TsxShiftStateItem::ssRight);
  if (down(vkMButton))
    state.Include(TsxShiftStateItem::ssMiddle);
  return state;
}

TsxShiftState sxKeyboardRoutines::KeyboardStateToShiftState(Qt::KeyboardModifiers AModifiers, Qt::MouseButtons AButtons)
{
  TsxShiftState state;
  if (AModifiers.testFlag(Qt::ShiftModifier))
    state.Include(TsxShiftStateItem::ssShift);
  if (AModifiers.testFlag(Qt::AltModifier))
    state.Include(TsxShiftStateItem::ssAlt);
  if (AModifiers.testFlag(Qt::ControlModifier))
    state.Include(TsxShiftStateItem::ssCtrl);
  if (AButtons.testFlag(Qt::LeftButton))
    state.Include(TsxShiftStateItem::ssLeft);
  if (AButtons.testFlag(Qt::RightButton))
    state.Include(TsxShiftStateItem::ssRight);
  if (AButtons.testFlag(Qt::MiddleButton))
    state.Include(TsxShiftStateItem::ssMiddle);
  return state;
}

TsxShiftState sxKeyboardRoutines::ShiftStateOf(const QInputEvent& AEvent)
{
  Qt::MouseButtons buttons = Qt::NoButton;
  // Only mouse events carry buttons; other input events contribute modifiers alone.
  if (const auto* mouse = dynamic_cast<const QMouseEvent*>(&AEvent))
    buttons = mouse->buttons();
  return KeyboardStateToShiftState(AEvent.modifiers(), buttons);
}

TsxShiftState sxKeyboardRoutines::GetKeyboardShiftState()
{
  // queryKeyboardModifiers asks for the modifier state at this moment rather than the state
  // recorded from the last event processed.
  return KeyboardStateToShiftState(QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons());
}
