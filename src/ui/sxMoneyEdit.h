#pragma once
// The single-line edit box for amounts, rates, prices, quantities, percentages and counters.
// It keeps a number next to its text, lets only number keys through, reads pasted numbers in
// any common form, shows the number grouped by thousands while it is not being edited and
// plain while it is, and steps the number with the mouse wheel.
//
// The text rules (formatting, reading, the key filter, pasting) are plain functions of the
// text, the caret and the options; the widget only applies their answers.

#include <QChar>
#include <QLineEdit>
#include <QString>
#include <functional>

// Declared order is kept: forms store it.
enum class TsxMoneyEditFormat
{
  mefInteger,
  mefFloat,
  mefMoney,
  mefQuote,
  mefCounter
};

struct TsxMoneyEditOptions
{
  TsxMoneyEditFormat NumberFormat = TsxMoneyEditFormat::mefMoney;
  bool ForceDecimals = false;
  bool CanBeNegative = true;
  // The zero padding of a counter without the focus (0: none).
  int CounterDigits = 0;
  // The most decimals the user may type or paste (-1: any). An amount of money holds kopecks
  // at most; a quantity or a rate may need more.
  int TypedDecimals = -1;
};

// What a typed character does: the text and caret to show when the filter consumed the key;
// otherwise the text to type into (a selection typed over is gone from it), the caret to type
// at and the character to type there (a decimal separator becomes the locale's). A refused
// key changes nothing: text, caret and selection stay.
struct TsxMoneyEditKeyResult
{
  QString Text;
  int Caret = 0;
  QChar Key;
  bool Consumed = false;
  bool Refused = false;
};

namespace sxMoneyEditRoutines {

// The text of AValue by the rules of the format, with or without the focus.
QString FormatValue(double AValue, const TsxMoneyEditOptions& AOptions, bool AFocused);
// The text the box should show for AValue when it now shows ACurrent: ACurrent itself when
// the value is 0 and the text is a zero being typed ("0", "-0", or with decimals "0,00").
QString UpdatedText(const QString& ACurrent, double AValue, const TsxMoneyEditOptions& AOptions, bool AFocused);
// The number a text holds: thousands separators dropped, "." or "," or the locale's decimal
// separator accepted; empty or unreadable text gives 0, and so does a text with an exponent:
// the box never shows one, and its length would no longer tell the size of the number.
double ValueOfText(const QString& AText);
// Whether a change of the box's text from ABefore to AAfter keeps within the length limit
// AMaxLength (0: no limit): the new text fits it, or only the sign changed, or a text already
// longer (a value set from outside) grows neither in length nor in its whole part's digits, so
// that a stored amount can be edited in place without growing beyond what it was.
bool FitsMaxLength(const QString& ABefore, const QString& AAfter, int AMaxLength);

// A character typed at ACaret into AText; with ASelectionLength characters selected from
// ACaret on, the character takes their place (a minus sign as well: it starts a new number).
TsxMoneyEditKeyResult FilterKey(const QString& AText, int ACaret, QChar AKey, const TsxMoneyEditOptions& AOptions,
                                int ASelectionLength = 0);
// The number of digits behind the decimal separator of AText (0 without one).
int DecimalsOfText(const QString& AText);
// Puts a minus sign in front (when negatives are allowed) or removes every minus sign.
TsxMoneyEditKeyResult SetNegative(const QString& AText, int ACaret, bool ANegative, bool ACanBeNegative);
// The number in pasted text (blanks, quotes and thousands separators dropped) as the text to
// insert: the whole part for an integer box, else the locale's general form without an
// exponent (the length limit must tell the number's size), rounded to
// ATypedDecimals decimals (half away from zero) when that is not -1. False when the text
// holds no number.
bool PreparePasteText(const QString& AClipboardText, TsxMoneyEditFormat AFormat, QString& AText,
                      int ATypedDecimals = -1);

} // namespace sxMoneyEditRoutines

using TsxMoneyEditChangeEvent = std::function<void(QObject* Sender)>;

class TsxMoneyEdit : public QLineEdit
{
public:
  // The length every box of an amount, a rate, a price or a quantity that reaches the data file
  // takes (MaxLength): under 10^12, far inside what the file keeps, also for what the program
  // works out from it.
  static constexpr int AmountMaxLength = 12;

  explicit TsxMoneyEdit(QWidget* AParent = nullptr);

  double Value() const { return FValue; }
  // A negative value becomes 0 when negatives are not allowed.
  void SetValue(double AValue);
  TsxMoneyEditFormat NumberFormat() const { return FOptions.NumberFormat; }
  void SetNumberFormat(TsxMoneyEditFormat AValue);
  bool CanBeNegative() const { return FOptions.CanBeNegative; }
  // Switching drops a minus sign from the text.
  void SetCanBeNegative(bool AValue);
  // The wheel step in hundredths of a unit; 0 switches the wheel off.
  int IncrementOnMouseWheel() const { return FIncrementOnMouseWheel; }
  void SetIncrementOnMouseWheel(int AValue) { FIncrementOnMouseWheel = AValue; }
  bool ForceDecimals() const { return FOptions.ForceDecimals; }
  void SetForceDecimals(bool AValue);
  // The most decimals that may be typed or pasted (-1: any). A value set from outside keeps
  // what the format shows.
  int TypedDecimals() const { return FOptions.TypedDecimals; }
  void SetTypedDecimals(int AValue) { FOptions.TypedDecimals = AValue < 0 ? -1 : AValue; }
  // The most characters the user may type or paste (0: no limit). It limits typing only:
  // the box's own text (the grouped form without the focus, a value set from outside) is
  // never cut, so what the box shows never changes its value. A counter pads to it.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int AValue);
  // The line edit's own limit would cut the box's text: SetMaxLength is the box's limit.
  void setMaxLength(int) = delete;

  // Rewrites the text from the value, in the form for the focus state.
  virtual void UpdateText();
  // Some control up the parent chain is a window.
  bool HasParents() const;
  // The box is being edited (it holds the keyboard focus).
  bool Focused() const { return FFocused; }

  // Runs after the value has been read from a changed text.
  void SetOnChange(const TsxMoneyEditChangeEvent& AValue) { FOnChange = AValue; }

protected:
  void focusInEvent(QFocusEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;

private:
  // The options with the counter padding taken from the maximum length.
  TsxMoneyEditOptions Options() const;
  void TextChanged(const QString& AText);
  // Applies the filter's answer to one typed character.
  void TypeCharacter(QChar AKey);
  // Inserts typed or pasted text in place of the selection when the result keeps within the
  // maximum length (FitsMaxLength); false (and nothing typed) otherwise.
  bool InsertWithinLimit(const QString& AText);

  double FValue = 0;
  TsxMoneyEditOptions FOptions;
  int FIncrementOnMouseWheel = 100;
  int FMaxLength = 0;
  bool FFocused = false;
  TsxMoneyEditChangeEvent FOnChange;
};
