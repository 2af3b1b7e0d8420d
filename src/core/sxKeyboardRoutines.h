#pragma once
// Keyboard and mouse-button state as a shift state, and the "key handled" idiom.

#include "core/sxSet.h"

#include <QChar>
#include <Qt>
#include <array>
#include <cstdint>

class QInputEvent;

enum class TsxShiftStateItem : std::uint8_t
{
  ssShift,
  ssAlt,
  ssCtrl,
  ssLeft,
  ssRight,
  ssMiddle
};
using TsxShiftState = TsxSet<TsxShiftStateItem, std::uint8_t>;

// A key state of 256 bytes indexed by virtual-key code; the high bit of a byte means "down".
using TsxKeyboardState = std::array<std::uint8_t, 256>;

class sxKeyboardRoutines
{
public:
  // Virtual-key codes the key state is read at.
  static constexpr int vkLButton = 0x01;
  static constexpr int vkRButton = 0x02;
  static constexpr int vkMButton = 0x04;
  static constexpr int vkShift = 0x10;
  static constexpr int vkControl = 0x11;
  static constexpr int vkMenu = 0x12; // Alt

  // Sets the key code or character to 0 so that no later handler acts on the key.
  static void CleanKey(std::uint16_t& AKey) { AKey = 0; }
  static void CleanKey(int& AKey) { AKey = 0; }
  static void CleanKey(QChar& AKey) { AKey = QChar(); }

  static TsxShiftState KeyboardStateToShiftState(const TsxKeyboardState& AState);
  // The same from the modifiers and buttons Qt reports.
  static TsxShiftState KeyboardStateToShiftState(Qt::KeyboardModifiers AModifiers, Qt::MouseButtons AButtons);
  // The shift state an input event carried (mouse events add their buttons).
  static TsxShiftState ShiftStateOf(const QInputEvent& AEvent);
  // The state of keys and mouse buttons now, as the application sees it.
  static TsxShiftState GetKeyboardShiftState();
};
