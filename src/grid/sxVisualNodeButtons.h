#pragma once
// The buttons a node shows (check box, expand, sort, menu, stop): which ones, the state of
// each and the display rectangle where each was last drawn, for hit testing.

#include "grid/sxGridTypes.h"

#include <QPoint>
#include <QRect>
#include <array>
#include <functional>

using TsxOnButtonStateChangedEvent =
  std::function<void(TsxVisualNodeButton AButton, TsxVisualNodeButtonState ANewState)>;
using TsxOnButtonsListChangedEvent = std::function<void(TsxVisualNodeButtons ANewButtons)>;

class TsxVisualNodeButtonsList
{
public:
  TsxVisualNodeButtons Buttons() const { return FButtons; }
  // Stores the set without nbnUnknown; a different set fires OnButtonsListChanged.
  void SetButtons(TsxVisualNodeButtons AValue);
  TsxVisualNodeButtonState GetButtonStates(TsxVisualNodeButton AButton) const;
  // A different state is stored and fires OnButtonStateChanged.
  void SetButtonStates(TsxVisualNodeButton AButton, TsxVisualNodeButtonState AValue);
  QRect GetButtonRects(TsxVisualNodeButton AButton) const;
  void SetButtonRects(TsxVisualNodeButton AButton, const QRect& AValue);
  // The first button of the set, in the order check, expand, sort, menu, stop, whose
  // rectangle holds the point; nbnUnknown when none.
  TsxVisualNodeButton ButtonAtPos(QPoint APos) const;

  TsxOnButtonStateChangedEvent OnButtonStateChanged;
  TsxOnButtonsListChangedEvent OnButtonsListChanged;

private:
  static constexpr int ButtonCount = static_cast<int>(TsxVisualNodeButton::nbnStop) + 1;

  TsxVisualNodeButtons FButtons;
  std::array<QRect, ButtonCount> FButtonRects{};
  std::array<TsxVisualNodeButtonState, ButtonCount> FButtonStates{};
};
