/*
 * Keeps a node's button set, each button's state and its last drawn rectangle in arrays indexed by
 * the button's enum value. Setting the set or a state fires its callback only on a real change;
 * rectangles are stored with no callback.
 */
#include "grid/sxVisualNodeButtons.h"

namespace {

using NBN = TsxVisualNodeButton;

int Slot(TsxVisualNodeButton AButton)
{
  // Only in range for values from 0 through nbnStop, the size of both arrays.
  return static_cast<int>(AButton);
}

} // namespace

void TsxVisualNodeButtonsList::SetButtons(TsxVisualNodeButtons AValue)
{
  AValue.Exclude(NBN::nbnUnknown);
  if (AValue == FButtons)
    return;
  FButtons = AValue;
  if (OnButtonsListChanged)
    OnButtonsListChanged(FButtons);
}

TsxVisualNodeButtonState TsxVisualNodeButtonsList::GetButtonStates(TsxVisualNodeButton AButton) const
{
  return FButtonStates[Slot(AButton)];
}

void TsxVisualNodeButtonsList::SetButtonStates(TsxVisualNodeButton AButton, TsxVisualNodeButtonState AValue)
{
  if (FButtonStates[Slot(AButton)] == AValue)
    return;
  FButtonStates[Slot(AButton)] = AValue;
  if (OnButtonStateChanged)
    OnButtonStateChanged(AButton, AValue);
}

QRect TsxVisualNodeButtonsList::GetButtonRects(TsxVisualNodeButton AButton) const
{
  return FButtonRects[Slot(AButton)];
}

void TsxVisualNodeButtonsList::SetButtonRects(TsxVisualNodeButton AButton, const QRect& AValue)
{
  // No callback fires, so a moved rectangle changes hit testing without a redraw.
  FButtonRects[Slot(AButton)] = AValue;
}

TsxVisualNodeButton TsxVisualNodeButtonsList::ButtonAtPos(QPoint APos) const
{
  if (FButtons.IsEmpty())
    return NBN::nbnUnknown;
  for (NBN button : {NBN::nbnCheck, NBN::nbnExpand, NBN::nbnSort, NBN::nbnMenu, NBN::nbnStop})
    if (FButtons.Contains(button) && FButtonRects[Slot(button)].contains(APos))
      return button;
  return NBN::nbnUnknown;
}
