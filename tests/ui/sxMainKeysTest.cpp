// The main window's key table: the command of a key press, a letter read from the physical
// key whatever the layout, the modifiers matched exactly.

#include "ui/sxMainKeys.h"

#include <gtest/gtest.h>

using namespace sxMainKeys;

namespace {

constexpr Qt::KeyboardModifiers cCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
// Cyrillic capital letters as the Russian layout gives them.
constexpr int cChe = 0x0427; // Ч, on X
constexpr int cTse = 0x0426; // Ц, on W
constexpr int cZe = 0x0417;  // З, on P
constexpr int cGhe = 0x0413; // Г, on U
constexpr int cI = 0x0418;   // И, on B

// Builds a press from a Qt key code and modifiers. A nonzero AX11Code is stored as the native scan
// code and marks the scan codes as X11 ones. The default 0 leaves the press with no key code to
// read, so only the key itself counts.
TsxKeyPress Press(int AKey, Qt::KeyboardModifiers AModifiers, quint32 AX11Code = 0)
{
  TsxKeyPress press;
  press.Key = AKey;
  press.Modifiers = AModifiers;
  press.NativeScanCode = AX11Code;
  // Zero doubles as "no key code", so this helper cannot build a press whose X11 code is really 0.
  press.ScanCodesAreX11 = AX11Code != 0;
  return press;
}

} // namespace

// Each row pairs one press with the command it must give. F7 keeps its command under Ctrl+Alt. F8
// changes only when Shift is pressed alone. Letter keys need their modifiers exactly: Ctrl+X,
// Ctrl+Shift+Alt+X and Ctrl+Shift+Meta+X give mkcNone, while Ctrl+Shift+X switches the compact
// view.
TEST(sxMainKeys, EachKeyOfTheTableMeansItsCommandWithExactlyItsModifiers)
{
  using C = TsxMainKeyCommand;
  struct TsxCase
  {
    // Streamed after a failed expectation, so the failing row can be found.
    const char* Name;
    TsxKeyPress Key;
    C Command;
  };
  // The last two rows show that a key code alone does not decide. A Cyrillic letter whose code is
  // off the letter rows still gives its command, and F5 with a letter-row code still gives none.
  const TsxCase cases[] = {
    {"F7", Press(Qt::Key_F7, Qt::NoModifier), C::mkcNewIncome},
    {"Ctrl+Alt+F7: any modifiers", Press(Qt::Key_F7, Qt::ControlModifier | Qt::AltModifier), C::mkcNewIncome},
    {"F8", Press(Qt::Key_F8, Qt::NoModifier), C::mkcNewExpense},
    {"Shift+F8: the cheque", Press(Qt::Key_F8, Qt::ShiftModifier), C::mkcAddExpensesCheque},
    {"Ctrl+F8", Press(Qt::Key_F8, Qt::ControlModifier), C::mkcNewExpense},
    {"Ctrl+Shift+F8: Shift not alone", Press(Qt::Key_F8, cCtrlShift), C::mkcNewExpense},
    {"F9", Press(Qt::Key_F9, Qt::NoModifier), C::mkcSetup},
    {"F11", Press(Qt::Key_F11, Qt::ShiftModifier), C::mkcSwitchFullscreen},
    {"Ctrl+Shift+X", Press(Qt::Key_X, cCtrlShift), C::mkcSwitchCompactView},
    {"Ctrl+Shift+Ч (Russian layout)", Press(cChe, cCtrlShift), C::mkcSwitchCompactView},
    {"Ctrl+Shift+Ч by its X11 key code", Press(cChe, cCtrlShift, 53), C::mkcSwitchCompactView},
    {"Ctrl+Shift+Alt+X", Press(Qt::Key_X, cCtrlShift | Qt::AltModifier), C::mkcNone},
    {"Ctrl+Shift+Meta+X", Press(Qt::Key_X, cCtrlShift | Qt::MetaModifier), C::mkcNone},
    {"Ctrl+X", Press(Qt::Key_X, Qt::ControlModifier), C::mkcNone},
    {"Ctrl+Shift+P", Press(Qt::Key_P, cCtrlShift), C::mkcSwitchShowPlan},
    {"Ctrl+Shift+З", Press(cZe, cCtrlShift), C::mkcSwitchShowPlan},
    {"Ctrl+B", Press(Qt::Key_B, Qt::ControlModifier), C::mkcBackups},
    {"Ctrl+И", Press(cI, Qt::ControlModifier), C::mkcBackups},
    {"Ctrl+Shift+B is no key of the table", Press(Qt::Key_B, cCtrlShift), C::mkcNone},
    {"Ctrl+Shift+E", Press(Qt::Key_E, cCtrlShift), C::mkcExportCSV},
    {"Ctrl+W", Press(Qt::Key_W, Qt::ControlModifier), C::mkcCloseTab},
    {"Ctrl+Ц", Press(cTse, Qt::ControlModifier), C::mkcCloseTab},
    {"Ctrl+Shift+W", Press(Qt::Key_W, cCtrlShift), C::mkcNone},
    {"Ctrl+U", Press(Qt::Key_U, Qt::ControlModifier), C::mkcFocusYear},
    {"Ctrl+Shift+Г", Press(cGhe, cCtrlShift), C::mkcSwitchAllYears},
    {"Ctrl+Alt+U", Press(Qt::Key_U, Qt::ControlModifier | Qt::AltModifier), C::mkcNone},
    {"Ctrl+Tab", Press(Qt::Key_Tab, Qt::ControlModifier), C::mkcNextPage},
    {"Ctrl+Shift+Tab (Backtab)", Press(Qt::Key_Backtab, cCtrlShift), C::mkcPriorPage},
    {"Tab alone", Press(Qt::Key_Tab, Qt::NoModifier), C::mkcNone},
    {"Ctrl+Alt+Tab", Press(Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier), C::mkcNone},
    {"Ctrl+Shift+numpad 5", Press(Qt::Key_5, cCtrlShift | Qt::KeypadModifier), C::mkcNone},
    {"Ctrl+Shift+numpad 5 without Num Lock", Press(Qt::Key_Clear, cCtrlShift | Qt::KeypadModifier, 84), C::mkcNone},
    {"Ctrl+Shift+F5", Press(Qt::Key_F5, cCtrlShift), C::mkcNone},
    {"Ctrl+Shift+Ч on a key code off the letter rows", Press(cChe, cCtrlShift, 250), C::mkcSwitchCompactView},
    {"Ctrl+Shift+F5 whose key code lies on the letter rows", Press(Qt::Key_F5, cCtrlShift, 53), C::mkcNone},
  };
  // EXPECT_EQ does not stop the test, so every row is checked even after one fails.
  for (const TsxCase& c : cases)
    EXPECT_EQ(CommandOf(c.Key), c.Command) << c.Name;
}

// LatinLetterOf gives the upper-case Latin letter of the physical key. It reads it from a Latin
// key, a Cyrillic letter of the Russian layout or an X11 key code. It gives 0 for digits,
// numeric-pad keys and letters it cannot place.
TEST(sxMainKeys, TheLetterIsTheLatinLetterOfThePhysicalKey)
{
  struct TsxCase
  {
    const char* Name;
    TsxKeyPress Key;
    // 0 means the press has no letter.
    char Letter;
  };
  // In the fifth row, a Latin key comes with a key code and the key is expected to decide, so
  // another Latin layout keeps its own letters.
  const TsxCase cases[] = {
    {"a Latin key", Press(Qt::Key_S, Qt::ControlModifier), 'S'},
    {"a Cyrillic key by the Russian layout", Press(0x042B, Qt::ControlModifier), 'S'}, // Ы
    {"an X11 key code of the top row", Press(0x0419, Qt::NoModifier, 24), 'Q'},        // Й
    {"an X11 key code of the bottom row", Press(0x042C, Qt::NoModifier, 58), 'M'},     // Ь
    {"a Latin key wins over its key code (another Latin layout)", Press(Qt::Key_Z, Qt::NoModifier, 29), 'Z'},
    {"a digit", Press(Qt::Key_1, Qt::ControlModifier), 0},
    {"a numeric-pad key", Press(Qt::Key_A, Qt::KeypadModifier), 0},
    {"a Cyrillic letter off the letter rows (Ж)", Press(0x0416, Qt::NoModifier), 0},
  };
  // Each row's Name is streamed with any mismatch, and the loop runs on past a failure.
  for (const TsxCase& c : cases)
    EXPECT_EQ(LatinLetterOf(c.Key), c.Letter) << c.Name;
}
