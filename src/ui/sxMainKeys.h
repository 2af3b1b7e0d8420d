#pragma once
// The main window's own keys: which command a key press means, read before any control sees
// the key. A letter is the Latin letter of the physical key, so the same key works with the
// Latin and with the Russian layout (Ctrl+Shift+Ч is Ctrl+Shift+X). Where a combination is
// given, the modifiers must be exactly those (Ctrl+Shift is Ctrl and Shift and nothing else).

#include <Qt>

class QKeyEvent;

namespace sxMainKeys {

enum class TsxMainKeyCommand
{
  mkcNone,
  mkcNewIncome,         // F7
  mkcAddExpensesCheque, // Shift+F8
  mkcNewExpense,        // F8 with any other modifiers
  mkcSwitchFullscreen,  // F11
  mkcSetup,             // F9
  mkcSwitchCompactView, // Ctrl+Shift+X
  mkcFocusYear,         // Ctrl+U, Ctrl+Y
  mkcSwitchAllYears,    // Ctrl+Shift+U, Ctrl+Shift+Y
  mkcSwitchShowPlan,    // Ctrl+Shift+P
  mkcBackups,           // Ctrl+B
  mkcExportCSV,         // Ctrl+Shift+E
  mkcCloseTab,          // Ctrl+W
  mkcNextPage,          // Ctrl+Tab
  mkcPriorPage          // Ctrl+Shift+Tab
};

// One key press as the table reads it.
struct TsxKeyPress
{
  int Key = 0;                     // Qt::Key
  Qt::KeyboardModifiers Modifiers; // as the event gives them
  quint32 NativeScanCode = 0;      // 0: unknown
  bool ScanCodesAreX11 = false;    // the scan code is an X11 (evdev) key code
};

// The key press of an event (the scan code read as X11's on the xcb platform).
TsxKeyPress KeyPressOf(const QKeyEvent* AEvent);

// The Latin capital letter ('A' .. 'Z') of the physical key, 0 when the key is no letter key:
// a Latin key as it is; an X11 key code by the key's place on the keyboard; otherwise a
// Cyrillic letter by its place on the Russian layout (also for a key code off the letter
// rows). A numeric-pad key is never a letter.
char LatinLetterOf(const TsxKeyPress& AKey);

TsxMainKeyCommand CommandOf(const TsxKeyPress& AKey);

} // namespace sxMainKeys
