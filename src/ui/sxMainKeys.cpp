#include "ui/sxMainKeys.h"

#include "ui/sxYearSelection.h"

#include <QChar>
#include <QGuiApplication>
#include <QKeyEvent>

namespace sxMainKeys {

namespace {

// The letters of the three letter rows of a PC keyboard by X11 key code (evdev: the scan code
// plus 8), which do not change with the layout.
char LetterOfX11KeyCode(quint32 ACode)
{
  static constexpr char cTop[] = "QWERTYUIOP"; // 24 .. 33
  static constexpr char cHome[] = "ASDFGHJKL"; // 38 .. 46
  static constexpr char cBottom[] = "ZXCVBNM"; // 52 .. 58
  if (ACode >= 24 && ACode <= 33)
    return cTop[ACode - 24];
  if (ACode >= 38 && ACode <= 46)
    return cHome[ACode - 38];
  if (ACode >= 52 && ACode <= 58)
    return cBottom[ACode - 52];
  return 0;
}

// The Latin letter on the key of a Cyrillic capital letter on the Russian layout.
char LetterOfCyrillic(int AKey)
{
  struct TsxPair
  {
    int Cyrillic;
    char Latin;
  };
  static constexpr TsxPair cPairs[] = {
    {0x0419, 'Q'}, {0x0426, 'W'}, {0x0423, 'E'}, {0x041A, 'R'}, {0x0415, 'T'}, {0x041D, 'Y'}, {0x0413, 'U'},
    {0x0428, 'I'}, {0x0429, 'O'}, {0x0417, 'P'}, {0x0424, 'A'}, {0x042B, 'S'}, {0x0412, 'D'}, {0x0410, 'F'},
    {0x041F, 'G'}, {0x0420, 'H'}, {0x041E, 'J'}, {0x041B, 'K'}, {0x0414, 'L'}, {0x042F, 'Z'}, {0x0427, 'X'},
    {0x0421, 'C'}, {0x041C, 'V'}, {0x0418, 'B'}, {0x0422, 'N'}, {0x042C, 'M'},
  };
  for (const TsxPair& pair : cPairs)
    if (pair.Cyrillic == AKey)
      return pair.Latin;
  return 0;
}

constexpr Qt::KeyboardModifiers cModifierKeys =
  Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

TsxKeyPress KeyPressOf(const QKeyEvent* AEvent)
{
  TsxKeyPress press;
  press.Key = AEvent->key();
  press.Modifiers = AEvent->modifiers();
  press.NativeScanCode = AEvent->nativeScanCode();
  press.ScanCodesAreX11 = QGuiApplication::platformName() == QLatin1String("xcb");
  return press;
}

char LatinLetterOf(const TsxKeyPress& AKey)
{
  if (AKey.Modifiers.testFlag(Qt::KeypadModifier))
    return 0;
  if (AKey.Key >= Qt::Key_A && AKey.Key <= Qt::Key_Z)
    return static_cast<char>('A' + (AKey.Key - Qt::Key_A));
  // Only a letter of another alphabet is read by its key: never a function key, a digit or a
  // sign.
  if (AKey.Key <= 0 || AKey.Key > 0xFFFF || !QChar(static_cast<char16_t>(AKey.Key)).isLetter())
    return 0;
  // Another layout's letter: the key's place tells which Latin letter it carries; a key
  // off the letter rows (a key code lent for the moment) is read by the Russian layout.
  if (AKey.ScanCodesAreX11 && AKey.NativeScanCode != 0)
    if (const char letter = LetterOfX11KeyCode(AKey.NativeScanCode))
      return letter;
  return LetterOfCyrillic(AKey.Key);
}

TsxMainKeyCommand CommandOf(const TsxKeyPress& AKey)
{
  const Qt::KeyboardModifiers mods = AKey.Modifiers & cModifierKeys;
  const bool ctrl = mods.testFlag(Qt::ControlModifier);
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  const bool alt = mods.testFlag(Qt::AltModifier);
  const bool meta = mods.testFlag(Qt::MetaModifier);
  switch (AKey.Key) {
  case Qt::Key_F7: return TsxMainKeyCommand::mkcNewIncome;
  case Qt::Key_F8:
    return mods == Qt::ShiftModifier ? TsxMainKeyCommand::mkcAddExpensesCheque : TsxMainKeyCommand::mkcNewExpense;
  case Qt::Key_F11: return TsxMainKeyCommand::mkcSwitchFullscreen;
  case Qt::Key_F9: return TsxMainKeyCommand::mkcSetup;
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    // Shift+Tab arrives as Backtab.
    if (!ctrl || alt || meta)
      return TsxMainKeyCommand::mkcNone;
    return AKey.Key == Qt::Key_Tab && !shift ? TsxMainKeyCommand::mkcNextPage : TsxMainKeyCommand::mkcPriorPage;
  default: break;
  }
  const char letter = LatinLetterOf(AKey);
  if (letter == 0)
    return TsxMainKeyCommand::mkcNone;
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  switch (letter) {
  case 'X': return mods == ctrlShift ? TsxMainKeyCommand::mkcSwitchCompactView : TsxMainKeyCommand::mkcNone;
  case 'U':
  case 'Y':
    // The year keys keep their own rule (the Windows key lets them pass).
    switch (sxYearSelection::YearKeyOf(Qt::Key_U, ctrl, shift, alt)) {
    case sxYearSelection::TsxYearKey::ykFocus: return TsxMainKeyCommand::mkcFocusYear;
    case sxYearSelection::TsxYearKey::ykSwitchAllYears: return TsxMainKeyCommand::mkcSwitchAllYears;
    case sxYearSelection::TsxYearKey::ykNone: break;
    }
    return TsxMainKeyCommand::mkcNone;
  case 'P': return mods == ctrlShift ? TsxMainKeyCommand::mkcSwitchShowPlan : TsxMainKeyCommand::mkcNone;
  case 'B': return mods == Qt::ControlModifier ? TsxMainKeyCommand::mkcBackups : TsxMainKeyCommand::mkcNone;
  case 'E': return mods == ctrlShift ? TsxMainKeyCommand::mkcExportCSV : TsxMainKeyCommand::mkcNone;
  case 'W': return mods == Qt::ControlModifier ? TsxMainKeyCommand::mkcCloseTab : TsxMainKeyCommand::mkcNone;
  default: return TsxMainKeyCommand::mkcNone;
  }
}

} // namespace sxMainKeys
