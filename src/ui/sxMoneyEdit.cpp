#include "ui/sxMoneyEdit.h"

#include "core/sxFloatRoutines.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// The fraction of a float box is shown with up to this many digits.
constexpr int cFloatDecimals = 10;

QChar decimalSeparator()
{
  return sxFloatRoutines::DecimalSeparator();
}

// Fixed decimals, rounded half away from zero; grouped by thousands when AGrouped.
QString fixedText(double AValue, int ADecimals, bool AGrouped)
{
  QString text = sxFloatRoutines::FormatNumber(AValue, ADecimals);
  const QChar thousand = sxFloatRoutines::ThousandSeparator();
  if (!AGrouped && !thousand.isNull())
    text.remove(thousand);
  return text;
}

// A whole number as text, zero-padded to ADigits digits (the sign comes in front).
QString counterText(double AValue, int ADigits)
{
  const std::int64_t whole = sxFloatRoutines::TruncToInt64(std::ceil(AValue));
  QString digits = QString::number(whole < 0 ? -static_cast<qint64>(whole) : static_cast<qint64>(whole));
  if (digits.size() < ADigits)
    digits.prepend(QString(ADigits - digits.size(), QLatin1Char('0')));
  return whole < 0 ? QLatin1Char('-') + digits : digits;
}

// The float form: the whole part as an integer box shows it, the separator and one to ten
// fraction digits. The magnitude is rounded to ten decimals before it is split, so that a
// value a hair below a whole number (0.3 / 0.1 = 2.9999999999999996) carries into the whole
// part instead of losing it: the box reads its value back from this text.
QString floatText(double AValue, bool AGrouped)
{
  const QString rounded = fixedText(std::fabs(AValue), cFloatDecimals, false);
  const qsizetype separatorAt = rounded.indexOf(decimalSeparator());
  QString whole = separatorAt < 0 ? rounded : rounded.left(separatorAt);
  QString fraction = separatorAt < 0 ? QString() : rounded.mid(separatorAt + 1);
  while (fraction.size() > 1 && fraction.endsWith(QLatin1Char('0')))
    fraction.chop(1);
  if (fraction.isEmpty())
    fraction = QStringLiteral("0");
  if (AGrouped)
    whole = fixedText(whole.toDouble(), 0, true);
  const bool shownZero = whole == QLatin1String("0") && fraction == QLatin1String("0");
  QString text = whole + decimalSeparator() + fraction;
  // The sign shows also when the whole part is 0 (-0,5).
  if (AValue < 0 && !shownZero)
    text.prepend(QLatin1Char('-'));
  return text;
}

bool isWhole(double AValue)
{
  return std::isfinite(AValue) && std::trunc(AValue) == AValue;
}

// At most two decimals: a quote that a money form shows in full.
bool hasAtMostTwoDecimals(double AValue)
{
  return sxFloatRoutines::RoundToDigit(AValue, -2) == sxFloatRoutines::RoundToDigit(AValue, -4);
}

bool isSeparatorKey(QChar AKey)
{
  return AKey == QLatin1Char(',') || AKey == QLatin1Char('.') || AKey == decimalSeparator();
}

} // namespace

// ---- the text rules

QString sxMoneyEditRoutines::FormatValue(double AValue, const TsxMoneyEditOptions& AOptions, bool AFocused)
{
  const bool grouped = !AFocused;
  switch (AOptions.NumberFormat) {
  case TsxMoneyEditFormat::mefCounter: return counterText(AValue, AFocused ? 0 : AOptions.CounterDigits);
  default: break;
  }
  if (!AOptions.ForceDecimals && isWhole(AValue))
    return fixedText(AValue, 0, grouped);
  switch (AOptions.NumberFormat) {
  case TsxMoneyEditFormat::mefFloat: return floatText(AValue, grouped);
  case TsxMoneyEditFormat::mefInteger: return fixedText(AValue, 0, grouped);
  case TsxMoneyEditFormat::mefQuote: return fixedText(AValue, hasAtMostTwoDecimals(AValue) ? 2 : 4, grouped);
  case TsxMoneyEditFormat::mefMoney:
  case TsxMoneyEditFormat::mefCounter: break;
  }
  return fixedText(AValue, 2, grouped);
}

QString sxMoneyEditRoutines::UpdatedText(const QString& ACurrent, double AValue, const TsxMoneyEditOptions& AOptions,
                                         bool AFocused)
{
  const QString current = ACurrent.isEmpty() ? QStringLiteral("0") : ACurrent;
  if (AValue == 0) {
    // A zero the user is typing stays as typed.
    const QString zero =
      AOptions.ForceDecimals ? QStringLiteral("0") + decimalSeparator() + QStringLiteral("00") : QStringLiteral("0");
    if (current == zero || current == QLatin1Char('-') + zero)
      return ACurrent;
  }
  return FormatValue(AValue, AOptions, AFocused);
}

double sxMoneyEditRoutines::ValueOfText(const QString& AText)
{
  if (AText.contains(QLatin1Char('e'), Qt::CaseInsensitive))
    return 0;
  QString text = AText;
  const QChar thousand = sxFloatRoutines::ThousandSeparator();
  if (!thousand.isNull())
    text.remove(thousand);
  return sxFloatRoutines::TextToFloat(text);
}

TsxMoneyEditKeyResult sxMoneyEditRoutines::SetNegative(const QString& AText, int ACaret, bool ANegative,
                                                       bool ACanBeNegative)
{
  TsxMoneyEditKeyResult result{AText, ACaret, QChar(), true};
  const bool negative = AText.contains(QLatin1Char('-'));
  if (negative == ANegative)
    return result;
  if (ANegative) {
    if (!ACanBeNegative)
      return result;
    result.Text.prepend(QLatin1Char('-'));
    result.Caret = ACaret + 1;
  } else {
    result.Text.remove(QLatin1Char('-'));
    result.Caret = std::max(0, ACaret - 1);
  }
  return result;
}

namespace {

// Copy, backspace, Enter, paste, cut and undo go to the edit box untouched.
bool isEditingKey(QChar AKey)
{
  switch (AKey.unicode()) {
  case 3:
  case 8:
  case 13:
  case 22:
  case 24:
  case 26: return true;
  default: return false;
  }
}

// The key rules for a character typed at ACaret into AText (no selection).
TsxMoneyEditKeyResult filterKeyAt(const QString& AText, int ACaret, QChar AKey, const TsxMoneyEditOptions& AOptions)
{
  TsxMoneyEditKeyResult result{AText, ACaret, AKey, false, false};
  auto consumed = [&result] {
    result.Consumed = true;
    return result;
  };
  auto refused = [&result] {
    result.Consumed = true;
    result.Refused = true;
    return result;
  };
  const bool separator = isSeparatorKey(AKey);
  const bool digit = AKey >= QLatin1Char('0') && AKey <= QLatin1Char('9');
  const bool minus = AKey == QLatin1Char('-');
  const bool plus = AKey == QLatin1Char('+');
  if (!digit && !minus && !plus && !separator)
    return refused();
  const QChar decimal = decimalSeparator();
  if (separator && (AText.contains(decimal) || AOptions.NumberFormat == TsxMoneyEditFormat::mefInteger ||
                    AOptions.TypedDecimals == 0))
    return refused();
  if (minus && !AOptions.CanBeNegative)
    return refused();

  const bool negative = AText.contains(QLatin1Char('-'));
  if (minus)
    return sxMoneyEditRoutines::SetNegative(AText, ACaret, !negative, AOptions.CanBeNegative);
  if (plus)
    return sxMoneyEditRoutines::SetNegative(AText, ACaret, false, AOptions.CanBeNegative);

  if (separator) {
    result.Key = decimal;
    if (ACaret == 0 && !negative) {
      result.Text = QStringLiteral("0") + decimal + AText;
      result.Caret = 2;
      return consumed();
    }
    if ((ACaret == 0 || ACaret == 1) && negative) {
      // The caret goes behind the separator, where the next digit belongs.
      result.Text = QStringLiteral("-0") + decimal + AText.mid(1);
      result.Caret = 3;
      return consumed();
    }
    return result;
  }
  // A lone zero is the empty box, not a figure: the first digit takes its place wherever
  // the caret stands (1000 typed in front of it must not read 10000).
  if (digit && (AText == QLatin1String("0") || AText == QLatin1String("-0"))) {
    result.Text = (negative ? QStringLiteral("-") : QString()) + AKey;
    result.Caret = static_cast<int>(result.Text.size());
    return consumed();
  }
  // A digit never goes in front of the minus sign.
  if (digit && ACaret == 0 && negative)
    result.Caret = 1;
  return result;
}

} // namespace

int sxMoneyEditRoutines::DecimalsOfText(const QString& AText)
{
  const qsizetype at = AText.indexOf(decimalSeparator());
  if (at < 0)
    return 0;
  int count = 0;
  for (qsizetype i = at + 1; i < AText.size() && AText.at(i).isDigit(); ++i)
    ++count;
  return count;
}

TsxMoneyEditKeyResult sxMoneyEditRoutines::FilterKey(const QString& AText, int ACaret, QChar AKey,
                                                     const TsxMoneyEditOptions& AOptions, int ASelectionLength)
{
  if (isEditingKey(AKey))
    return {AText, ACaret, AKey, false, false};
  const int caret = std::clamp(ACaret, 0, static_cast<int>(AText.size()));
  const int selected = std::clamp(ASelectionLength, 0, static_cast<int>(AText.size()) - caret);
  // What is typed over a selection replaces it: the rules apply to the text without it.
  QString rest = AText;
  rest.remove(caret, selected);
  TsxMoneyEditKeyResult result = filterKeyAt(rest, caret, AKey, AOptions);
  if (result.Refused)
    return {AText, ACaret, AKey, true, true};
  // A digit or separator that would leave more decimals than may be typed is refused; a text
  // that already holds more (set from outside) may still change its sign.
  if (AOptions.TypedDecimals >= 0) {
    QString after = result.Text;
    if (!result.Consumed)
      after.insert(result.Caret, result.Key);
    const int decimals = DecimalsOfText(after);
    if (decimals > AOptions.TypedDecimals && decimals > DecimalsOfText(rest))
      return {AText, ACaret, AKey, true, true};
  }
  return result;
}

bool sxMoneyEditRoutines::PreparePasteText(const QString& AClipboardText, TsxMoneyEditFormat AFormat, QString& AText,
                                           int ATypedDecimals)
{
  QString text;
  text.reserve(AClipboardText.size());
  const QChar thousand = sxFloatRoutines::ThousandSeparator();
  for (const QChar c : AClipboardText) {
    if (c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || (!thousand.isNull() && c == thousand))
      continue;
    text += c;
  }
  double value = 0;
  if (!sxFloatRoutines::TryTextToFloatAny(text, value))
    return false;
  if (AFormat == TsxMoneyEditFormat::mefInteger)
    AText = QString::number(static_cast<qint64>(sxFloatRoutines::TruncToInt64(value)));
  else if (ATypedDecimals >= 0 && DecimalsOfText(sxFloatRoutines::FloatToTextLocale(value)) > ATypedDecimals)
    AText = fixedText(value, ATypedDecimals, false);
  else
    AText = sxFloatRoutines::FloatToTextLocale(value);
  if (AText.contains(QLatin1Char('E'), Qt::CaseInsensitive)) {
    // A number too large or too small for the general form's digits: written out in full, so
    // that a number beyond the limit is as long as it is large.
    AText = fixedText(value, ATypedDecimals >= 0 ? ATypedDecimals : cFloatDecimals, false);
    if (AText.contains(decimalSeparator())) {
      while (AText.endsWith(QLatin1Char('0')))
        AText.chop(1);
      if (AText.endsWith(decimalSeparator()))
        AText.chop(1);
    }
  }
  return true;
}

namespace {

// The digits in front of the decimal separator.
int wholeDigitsOf(const QString& AText)
{
  const qsizetype at = AText.indexOf(decimalSeparator());
  int count = 0;
  for (const QChar c : QStringView(AText).left(at < 0 ? AText.size() : at))
    if (c.isDigit())
      ++count;
  return count;
}

} // namespace

bool sxMoneyEditRoutines::FitsMaxLength(const QString& ABefore, const QString& AAfter, int AMaxLength)
{
  if (AMaxLength <= 0 || AAfter.size() <= AMaxLength)
    return true;
  QString unsignedBefore = ABefore;
  QString unsignedAfter = AAfter;
  unsignedBefore.remove(QLatin1Char('-'));
  unsignedAfter.remove(QLatin1Char('-'));
  if (unsignedBefore == unsignedAfter)
    return true;
  return AAfter.size() <= ABefore.size() && wholeDigitsOf(AAfter) <= wholeDigitsOf(ABefore);
}

// ---- TsxMoneyEdit

TsxMoneyEdit::TsxMoneyEdit(QWidget* AParent) : QLineEdit(AParent)
{
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::textChanged, this, [this](const QString& AText) { TextChanged(AText); });
  setText(QStringLiteral("0"));
}

TsxMoneyEditOptions TsxMoneyEdit::Options() const
{
  TsxMoneyEditOptions options = FOptions;
  options.CounterDigits = FMaxLength;
  return options;
}

void TsxMoneyEdit::SetMaxLength(int AValue)
{
  const int value = std::max(0, AValue);
  if (value == FMaxLength)
    return;
  FMaxLength = value;
  if (FOptions.NumberFormat == TsxMoneyEditFormat::mefCounter)
    UpdateText();
}

bool TsxMoneyEdit::InsertWithinLimit(const QString& AText)
{
  QString after = text();
  after.replace(hasSelectedText() ? selectionStart() : cursorPosition(), selectedText().size(), AText);
  if (!sxMoneyEditRoutines::FitsMaxLength(text(), after, FMaxLength))
    return false;
  insert(AText);
  return true;
}

void TsxMoneyEdit::SetValue(double AValue)
{
  if (AValue < 0 && !FOptions.CanBeNegative)
    AValue = 0;
  if (AValue == FValue)
    return;
  FValue = AValue;
  UpdateText();
}

void TsxMoneyEdit::SetNumberFormat(TsxMoneyEditFormat AValue)
{
  if (AValue == FOptions.NumberFormat)
    return;
  FOptions.NumberFormat = AValue;
  UpdateText();
}

void TsxMoneyEdit::SetCanBeNegative(bool AValue)
{
  if (AValue == FOptions.CanBeNegative)
    return;
  FOptions.CanBeNegative = AValue;
  if (text().contains(QLatin1Char('-')))
    setText(text().remove(QLatin1Char('-')));
  UpdateText();
}

void TsxMoneyEdit::SetForceDecimals(bool AValue)
{
  if (AValue == FOptions.ForceDecimals)
    return;
  FOptions.ForceDecimals = AValue;
  UpdateText();
}

void TsxMoneyEdit::UpdateText()
{
  const QString shown = sxMoneyEditRoutines::UpdatedText(text(), FValue, Options(), FFocused);
  if (shown != text())
    setText(shown);
}

bool TsxMoneyEdit::HasParents() const
{
  for (const QWidget* parent = parentWidget(); parent; parent = parent->parentWidget())
    if (parent->isWindow())
      return true;
  return false;
}

void TsxMoneyEdit::TextChanged(const QString& AText)
{
  double value = sxMoneyEditRoutines::ValueOfText(AText);
  // Pasted or programmatic text may carry a sign the box does not allow: it never becomes
  // the value.
  if (value < 0 && !FOptions.CanBeNegative)
    value = 0;
  FValue = value;
  if (FOnChange)
    FOnChange(this);
}

void TsxMoneyEdit::focusInEvent(QFocusEvent* AEvent)
{
  FFocused = true;
  UpdateText();
  QLineEdit::focusInEvent(AEvent);
}

void TsxMoneyEdit::focusOutEvent(QFocusEvent* AEvent)
{
  FFocused = false;
  if (text().isEmpty())
    setText(QStringLiteral("0"));
  UpdateText();
  QLineEdit::focusOutEvent(AEvent);
}

void TsxMoneyEdit::TypeCharacter(QChar AKey)
{
  const bool selection = hasSelectedText();
  const int start = selection ? selectionStart() : cursorPosition();
  const int selected = selection ? static_cast<int>(selectedText().size()) : 0;
  const TsxMoneyEditKeyResult result = sxMoneyEditRoutines::FilterKey(text(), start, AKey, Options(), selected);
  if (result.Refused)
    return;
  if (result.Consumed) {
    if (!sxMoneyEditRoutines::FitsMaxLength(text(), result.Text, FMaxLength))
      return;
    if (result.Text != text())
      setText(result.Text);
    setCursorPosition(result.Caret);
    return;
  }
  // The line edit types over its selection itself; a key that goes elsewhere (a digit behind
  // the minus) first takes the selection out, unless the key would not fit: then nothing changes.
  if (selection && result.Caret == start) {
    InsertWithinLimit(QString(result.Key));
    return;
  }
  if (selection) {
    QString after = result.Text;
    after.insert(result.Caret, result.Key);
    if (!sxMoneyEditRoutines::FitsMaxLength(text(), after, FMaxLength))
      return;
    setText(result.Text);
  }
  if (result.Caret != cursorPosition())
    setCursorPosition(result.Caret);
  InsertWithinLimit(QString(result.Key));
}

void TsxMoneyEdit::keyPressEvent(QKeyEvent* AEvent)
{
  if (AEvent->matches(QKeySequence::Paste)) {
    QString pasted;
    if (sxMoneyEditRoutines::PreparePasteText(QApplication::clipboard()->text(), FOptions.NumberFormat, pasted,
                                              FOptions.TypedDecimals)) {
      // A number that does not fit is refused whole: a cut number would be another number.
      QString after = text();
      const int start = hasSelectedText() ? selectionStart() : cursorPosition();
      after.remove(start, static_cast<int>(selectedText().size()));
      after.insert(start, pasted);
      const int decimals = sxMoneyEditRoutines::DecimalsOfText(after);
      const bool tooFine = FOptions.TypedDecimals >= 0 && decimals > FOptions.TypedDecimals &&
                           decimals > sxMoneyEditRoutines::DecimalsOfText(text());
      if (!isReadOnly() && (tooFine || !InsertWithinLimit(pasted)))
        QApplication::beep();
      AEvent->accept();
      return;
    }
    // Not a number: pasted as it is, as much as fits.
    if (!isReadOnly()) {
      const QString plain = QApplication::clipboard()->text();
      const int room = FMaxLength > 0 ? FMaxLength - static_cast<int>(text().size() - selectedText().size())
                                      : static_cast<int>(plain.size());
      insert(plain.left(std::max(0, room)));
    }
    AEvent->accept();
    return;
  }
  // Editing and navigation keys and shortcuts carry no printable text: the edit box has them.
  const QString typed = AEvent->text();
  if (typed.isEmpty() || typed.at(0).unicode() < 32 || typed.at(0).unicode() == 127) {
    QLineEdit::keyPressEvent(AEvent);
    return;
  }
  // A key with Alt or Ctrl (without the other: that pair is AltGr) types nothing: it is a
  // command, and the window's keys have it.
  const Qt::KeyboardModifiers command = AEvent->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
  if (isReadOnly() || (command != Qt::NoModifier && command != (Qt::AltModifier | Qt::ControlModifier))) {
    AEvent->ignore();
    return;
  }
  for (const QChar c : typed)
    TypeCharacter(c);
  AEvent->accept();
}

void TsxMoneyEdit::wheelEvent(QWheelEvent* AEvent)
{
  const int delta = AEvent->angleDelta().y();
  if (FIncrementOnMouseWheel == 0 || !isEnabled() || isReadOnly() || (delta == 0 && AEvent->angleDelta().x() == 0)) {
    AEvent->ignore();
    return;
  }
  // One step per wheel message, whatever the size of the turn.
  const double step = FIncrementOnMouseWheel / 100.0;
  SetValue(delta > 0 ? FValue + step : FValue - step);
  AEvent->accept();
}
