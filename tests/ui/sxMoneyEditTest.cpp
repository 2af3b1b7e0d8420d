// The money edit box: the text shown with and without the focus, the value read back from
// it, the key filter, pasting and the wheel.

#include "ui/sxMoneyEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QTest>
#include <QKeyEvent>
#include <QWheelEvent>
#include <optional>

namespace {

const QString nbsp(QChar(0x00A0));

void SendFocus(TsxMoneyEdit& AEdit, bool AIn)
{
  QFocusEvent event(AIn ? QEvent::FocusIn : QEvent::FocusOut, Qt::OtherFocusReason);
  QApplication::sendEvent(&AEdit, &event);
}

void Type(TsxMoneyEdit& AEdit, const QString& AText)
{
  for (const QChar c : AText) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&AEdit, &press);
  }
}

void Wheel(TsxMoneyEdit& AEdit, int ADelta)
{
  QWheelEvent event(QPointF(2, 2), AEdit.mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, ADelta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&AEdit, &event);
}

struct TsxShownCase
{
  const char* Name;
  TsxMoneyEditFormat Format;
  bool ForceDecimals;
  double Value;
  QString Unfocused;
  QString Focused;
  // The value read back from the text when it differs from the value set.
  std::optional<double> ReadBack = {};
  // The text after the focus came and went, when it differs from Unfocused.
  std::optional<QString> Refocused = {};
};

} // namespace

TEST(MoneyEdit, ShowsTheValueByFormatWithAndWithoutFocus)
{
  using F = TsxMoneyEditFormat;
  const TsxShownCase cases[] = {
    {"money grouped unfocused, plain focused", F::mefMoney, false, 1234.5, "1" + nbsp + "234,50", "1234,50", {}},
    {"whole money without forced decimals", F::mefMoney, false, 1500, "1" + nbsp + "500", "1500", {}},
    {"whole money with forced decimals", F::mefMoney, true, 1500, "1" + nbsp + "500,00", "1500,00", {}},
    {"money rounds to cents", F::mefMoney, false, 2.345, "2,35", "2,35", 2.35},
    {"quote with two decimals", F::mefQuote, false, 12.34, "12,34", "12,34", {}},
    {"quote with four decimals", F::mefQuote, false, 12.3456, "12,3456", "12,3456", {}},
    {"integer rounds", F::mefInteger, false, 1234.6, "1" + nbsp + "235", "1235", 1235},
    {"float keeps its digits", F::mefFloat, false, 2.125, "2,125", "2,125", {}},
    {"float below zero keeps the sign", F::mefFloat, false, -0.5, "-0,5", "-0,5", {}},
    // Read back as 3, a whole number: from then on the box shows it plain.
    {"float a hair below a whole number", F::mefFloat, false, 0.3 / 0.1, "3,0", "3", 3.0, "3"},
    {"float grouped", F::mefFloat, false, 12345.25, "12" + nbsp + "345,25", "12345,25", {}},
    {"counter rounds up", F::mefCounter, false, 11.2, "12", "12", 12.0},
  };
  for (const TsxShownCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyEdit edit;
    edit.SetNumberFormat(c.Format);
    edit.SetForceDecimals(c.ForceDecimals);
    edit.SetValue(c.Value);
    EXPECT_EQ(edit.text(), c.Unfocused);
    EXPECT_DOUBLE_EQ(edit.Value(), c.ReadBack.value_or(c.Value));
    SendFocus(edit, true);
    EXPECT_EQ(edit.text(), c.Focused);
    EXPECT_DOUBLE_EQ(edit.Value(), c.ReadBack.value_or(c.Value));
    SendFocus(edit, false);
    EXPECT_EQ(edit.text(), c.Refocused.value_or(c.Unfocused));
  }
}

TEST(MoneyEdit, AFloatJustBelowAWholeNumberIsNotCutDown)
{
  // Read literally, the whole part is taken before rounding: 2.9999999999999996 would show
  // "2,0" and the quantity would silently become 2.
  TsxMoneyEdit edit;
  edit.SetNumberFormat(TsxMoneyEditFormat::mefFloat);
  edit.SetValue(0.3 / 0.1);
  EXPECT_EQ(edit.text(), QStringLiteral("3,0"));
  EXPECT_EQ(edit.Value(), 3.0);
  edit.SetValue(-(0.3 / 0.1));
  EXPECT_EQ(edit.text(), QStringLiteral("-3,0"));
  EXPECT_EQ(edit.Value(), -3.0);
}

TEST(MoneyEdit, ACounterIsPaddedToItsMaximumLengthWithoutFocus)
{
  TsxMoneyEdit edit;
  edit.SetNumberFormat(TsxMoneyEditFormat::mefCounter);
  edit.SetMaxLength(4);
  edit.SetValue(11.2);
  EXPECT_EQ(edit.text(), QStringLiteral("0012"));
  SendFocus(edit, true);
  EXPECT_EQ(edit.text(), QStringLiteral("12"));
}

TEST(MoneyEdit, NegativesAreRefusedWhenNotAllowed)
{
  TsxMoneyEdit edit;
  edit.SetValue(-5);
  EXPECT_EQ(edit.text(), QStringLiteral("-5"));
  edit.SetCanBeNegative(false);
  EXPECT_EQ(edit.text(), QStringLiteral("5"));
  edit.SetValue(-5);
  EXPECT_EQ(edit.Value(), 0);
  EXPECT_EQ(edit.text(), QStringLiteral("0"));
  Type(edit, QStringLiteral("-"));
  EXPECT_EQ(edit.text(), QStringLiteral("0"));

  // Text that carries a minus sign anyway (a plain paste) never makes the value negative.
  edit.setText(QStringLiteral("-7"));
  EXPECT_EQ(edit.Value(), 0);
}

TEST(MoneyEdit, AZeroBeingTypedStaysAsTyped)
{
  TsxMoneyEdit edit;
  SendFocus(edit, true);
  edit.setText(QStringLiteral("-0"));
  edit.UpdateText();
  EXPECT_EQ(edit.text(), QStringLiteral("-0"));
  edit.setText(QString());
  SendFocus(edit, false);
  EXPECT_EQ(edit.text(), QStringLiteral("0"));
}

TEST(MoneyEdit, TheKeyFilterAsAFunction)
{
  using sxMoneyEditRoutines::FilterKey;
  const TsxMoneyEditOptions money;
  TsxMoneyEditOptions integer;
  integer.NumberFormat = TsxMoneyEditFormat::mefInteger;
  TsxMoneyEditOptions positive;
  positive.CanBeNegative = false;
  TsxMoneyEditOptions kopecks;
  kopecks.TypedDecimals = 2;

  struct Case
  {
    const char* Name;
    QString Text;
    int Caret;
    QChar Key;
    TsxMoneyEditOptions Options;
    bool Consumed;
    QString NewText;
    int NewCaret;
    QChar NewKey;
  };
  const Case cases[] = {
    {"comma at the start", "25", 0, u',', money, true, "0,25", 2, u','},
    {"dot at the start becomes the locale separator", "25", 0, u'.', money, true, "0,25", 2, u','},
    {"separator at the start of a negative", "-25", 0, u',', money, true, "-0,25", 3, u','},
    {"separator behind the minus", "-25", 1, u'.', money, true, "-0,25", 3, u','},
    {"dot inside is typed as a comma", "25", 1, u'.', money, false, "25", 1, u','},
    {"second separator refused", "2,5", 3, u',', money, true, "2,5", 3, u','},
    {"second separator refused as a dot", "2,5", 1, u'.', money, true, "2,5", 1, u'.'},
    {"no separator in an integer box", "25", 2, u',', integer, true, "25", 2, u','},
    {"minus makes negative", "25", 2, u'-', money, true, "-25", 3, QChar()},
    {"minus again makes positive", "-25", 3, u'-', money, true, "25", 2, QChar()},
    {"plus makes positive", "-25", 0, u'+', money, true, "25", 0, QChar()},
    {"minus refused without negatives", "25", 0, u'-', positive, true, "25", 0, u'-'},
    {"digit goes behind the minus", "-25", 0, u'7', money, false, "-25", 1, u'7'},
    {"a digit in front of a lone zero replaces it", "0", 0, u'1', money, true, "1", 1, u'1'},
    {"a digit behind a lone zero replaces it", "0", 1, u'7', money, true, "7", 1, u'7'},
    {"a digit replaces the zero of a lone minus zero", "-0", 2, u'5', money, true, "-5", 2, u'5'},
    {"a zero before the separator stays", "0,5", 0, u'3', money, false, "0,5", 0, u'3'},
    {"a digit after a figure is typed", "10", 2, u'0', money, false, "10", 2, u'0'},
    {"letters refused", "25", 2, u'a', money, true, "25", 2, u'a'},
    {"backspace passes", "25", 2, QChar(8), money, false, "25", 2, QChar(8)},
    {"a separator that would leave three decimals", "12345", 2, u',', kopecks, true, "12345", 2, u','},
    {"a separator that leaves two", "12345", 3, u',', kopecks, false, "12345", 3, u','},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TsxMoneyEditKeyResult r = FilterKey(c.Text, c.Caret, c.Key, c.Options);
    EXPECT_EQ(r.Consumed, c.Consumed);
    EXPECT_EQ(r.Text, c.NewText);
    EXPECT_EQ(r.Caret, c.NewCaret);
    if (!c.Consumed) {
      EXPECT_EQ(r.Key, c.NewKey);
    }
  }
}

// The box opens with "0": clicked in front of it and typed over, it holds what was typed.
TEST(MoneyEdit, TheFirstDigitTypedReplacesTheZeroTheBoxOpenedWith)
{
  for (const int caret : {0, 1}) {
    TsxMoneyEdit edit;
    SendFocus(edit, true);
    ASSERT_EQ(edit.text(), QStringLiteral("0"));
    edit.setCursorPosition(caret);
    Type(edit, QStringLiteral("1000"));
    EXPECT_EQ(edit.text(), QStringLiteral("1000")) << caret;
    EXPECT_DOUBLE_EQ(edit.Value(), 1000) << caret;
  }
}

TEST(MoneyEdit, TypedKeysChangeTextCaretAndValue)
{
  TsxMoneyEdit edit;
  SendFocus(edit, true);
  edit.setText(QStringLiteral("25"));
  edit.setCursorPosition(0);
  Type(edit, QStringLiteral(","));
  EXPECT_EQ(edit.text(), QStringLiteral("0,25"));
  EXPECT_EQ(edit.cursorPosition(), 2);
  EXPECT_DOUBLE_EQ(edit.Value(), 0.25);
  Type(edit, QStringLiteral(","));
  EXPECT_EQ(edit.text(), QStringLiteral("0,25"));

  edit.setText(QStringLiteral("25"));
  Type(edit, QStringLiteral("-"));
  EXPECT_EQ(edit.text(), QStringLiteral("-25"));
  EXPECT_EQ(edit.Value(), -25);
  Type(edit, QStringLiteral("-"));
  EXPECT_EQ(edit.text(), QStringLiteral("25"));

  // A separator typed behind the minus leaves the caret where the next digit belongs.
  edit.setText(QStringLiteral("-25"));
  edit.setCursorPosition(1);
  Type(edit, QStringLiteral(".5"));
  EXPECT_EQ(edit.text(), QStringLiteral("-0,525"));
  EXPECT_DOUBLE_EQ(edit.Value(), -0.525);

  edit.setText(QStringLiteral("-25"));
  edit.setCursorPosition(0);
  Type(edit, QStringLiteral("1x"));
  EXPECT_EQ(edit.text(), QStringLiteral("-125"));
}

TEST(MoneyEdit, PastedNumbersAreNormalised)
{
  QString text;
  EXPECT_TRUE(sxMoneyEditRoutines::PreparePasteText(QStringLiteral("1 234.50 "), TsxMoneyEditFormat::mefMoney, text));
  EXPECT_EQ(text, QStringLiteral("1234,5"));
  EXPECT_TRUE(sxMoneyEditRoutines::PreparePasteText(QStringLiteral("\"1") + nbsp + QStringLiteral("234,75\""),
                                                    TsxMoneyEditFormat::mefInteger, text));
  EXPECT_EQ(text, QStringLiteral("1234"));
  EXPECT_FALSE(sxMoneyEditRoutines::PreparePasteText(QStringLiteral("abc"), TsxMoneyEditFormat::mefMoney, text));

  TsxMoneyEdit edit;
  SendFocus(edit, true);
  edit.setText(QString());
  QApplication::clipboard()->setText(QStringLiteral("1 234.50 "));
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
  QApplication::sendEvent(&edit, &paste);
  EXPECT_EQ(edit.text(), QStringLiteral("1234,5"));
  EXPECT_DOUBLE_EQ(edit.Value(), 1234.5);

  // Text that holds no number is pasted as it is and reads as 0.
  edit.setText(QString());
  QApplication::clipboard()->setText(QStringLiteral("abc"));
  QApplication::sendEvent(&edit, &paste);
  EXPECT_EQ(edit.text(), QStringLiteral("abc"));
  EXPECT_EQ(edit.Value(), 0);
}

TEST(MoneyEdit, TheWheelStepsByHundredths)
{
  TsxMoneyEdit edit;
  edit.SetIncrementOnMouseWheel(25);
  edit.SetValue(1);
  Wheel(edit, 120);
  EXPECT_DOUBLE_EQ(edit.Value(), 1.25);
  // One step per message, whatever the size of the turn.
  Wheel(edit, -360);
  EXPECT_DOUBLE_EQ(edit.Value(), 1.0);

  edit.setReadOnly(true);
  Wheel(edit, 120);
  EXPECT_DOUBLE_EQ(edit.Value(), 1.0);
  edit.setReadOnly(false);
  edit.SetIncrementOnMouseWheel(0);
  Wheel(edit, 120);
  EXPECT_DOUBLE_EQ(edit.Value(), 1.0);
}

// The box's 12 characters once cut its own grouped text: 1 234 567 890 (13 characters) became
// 1 234 567 89 on leaving the box, and the value followed it. The limit is for typing only.
TEST(MoneyEdit, TheLengthLimitStopsTypingAndNeverCutsWhatTheBoxShows)
{
  TsxMoneyEdit edit;
  edit.SetMaxLength(12);
  SendFocus(edit, true);
  edit.setText(QString());
  QTest::keyClicks(&edit, QStringLiteral("1234567890"));
  SendFocus(edit, false);
  EXPECT_EQ(edit.text(), QStringLiteral("1") + nbsp + "234" + nbsp + "567" + nbsp + "890");
  EXPECT_EQ(edit.Value(), 1234567890);

  // Typing stops at the limit; typed over a selection, a key takes the selection's room.
  SendFocus(edit, true);
  edit.end(false);
  QTest::keyClicks(&edit, QStringLiteral("12345"));
  EXPECT_EQ(edit.text(), QStringLiteral("123456789012"));
  edit.setSelection(0, 2);
  QTest::keyClicks(&edit, QStringLiteral("9"));
  EXPECT_EQ(edit.text(), QStringLiteral("93456789012"));

  // A value set from outside shows whole, with or without the focus.
  edit.SetValue(15750000.25);
  EXPECT_EQ(edit.Value(), 15750000.25);
  SendFocus(edit, false);
  EXPECT_EQ(edit.text(), QStringLiteral("15") + nbsp + "750" + nbsp + "000,25");
  EXPECT_EQ(edit.Value(), 15750000.25);

  // A pasted number that does not fit is refused whole, never cut into another number.
  SendFocus(edit, true);
  edit.setText(QStringLiteral("5"));
  edit.end(false);
  QApplication::clipboard()->setText(QStringLiteral("1 234 567 890 123"));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QStringLiteral("5"));
}

TEST(MoneyEdit, AKeyWithAltOrCtrlTypesNothing)
{
  TsxMoneyEdit edit;
  SendFocus(edit, true);
  edit.setText(QStringLiteral("150"));
  edit.end(false);
  QTest::keyClick(&edit, Qt::Key_2, Qt::AltModifier);
  QTest::keyClick(&edit, Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QStringLiteral("150"));
  QTest::keyClick(&edit, Qt::Key_4);
  EXPECT_EQ(edit.text(), QStringLiteral("1504"));
}

// "0,005" was taken, and with "12,50" selected "-500" gave "-12,50500" (the minus negated the
// selection instead of replacing it): -12.505 was stored, shown -12,51 while its group added
// the half kopeck. A typed amount holds kopecks at most, and what is typed over a selection
// replaces it, the minus included. A quantity keeps its decimals.
TEST(MoneyEdit, TypedAmountsHoldKopecksAndReplaceTheSelection)
{
  struct Case
  {
    const char* Name;
    int Decimals;
    QString Text;
    bool SelectAll;
    QString Typed;
    QString Expected;
    double Value;
  };
  const Case cases[] = {
    {"a third decimal is refused", 2, QStringLiteral("0"), false, QStringLiteral("0,005"), QStringLiteral("0,00"), 0},
    {"two decimals are taken", 2, QStringLiteral("0"), false, QStringLiteral("12,55"), QStringLiteral("12,55"), 12.55},
    {"a minus replaces the selection", 2, QStringLiteral("12,50"), true, QStringLiteral("-500"), QStringLiteral("-500"),
     -500},
    {"a digit replaces the selection", 2, QStringLiteral("12,50"), true, QStringLiteral("7"), QStringLiteral("7"), 7},
    {"a separator replaces the selection", 2, QStringLiteral("12,50"), true, QStringLiteral(",5"), QStringLiteral("0,5"),
     0.5},
    {"a plus replaces the selection", 2, QStringLiteral("-12,50"), true, QStringLiteral("+3"), QStringLiteral("3"), 3},
    {"a letter leaves the selection", 2, QStringLiteral("12,50"), true, QStringLiteral("x"), QStringLiteral("12,50"),
     12.5},
    {"a third decimal after a figure", 2, QStringLiteral("12,50"), false, QStringLiteral("1"), QStringLiteral("12,50"),
     12.5},
    {"amounts in whole numbers take no separator", 0, QStringLiteral("0"), false, QStringLiteral("12,5"),
     QStringLiteral("125"), 125},
    {"a quantity keeps its decimals", -1, QStringLiteral("0"), false, QStringLiteral("0,005"), QStringLiteral("0,005"),
     0.005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyEdit edit;
    edit.SetTypedDecimals(c.Decimals);
    SendFocus(edit, true);
    edit.setText(c.Text);
    if (c.SelectAll)
      edit.selectAll();
    for (const QChar ch : c.Typed) {
      const int key = ch.isDigit() ? Qt::Key_0 + ch.digitValue()
                      : ch == QLatin1Char('-') ? Qt::Key_Minus
                      : ch == QLatin1Char('+') ? Qt::Key_Plus
                      : ch == QLatin1Char(',') ? Qt::Key_Comma
                                               : Qt::Key_X;
      QTest::keyClick(&edit, static_cast<Qt::Key>(key), Qt::NoModifier);
      // keyClick sends the key's own text: a comma key types a comma, the letter a lower-case x.
    }
    EXPECT_EQ(edit.text(), c.Expected);
    EXPECT_DOUBLE_EQ(edit.Value(), c.Value);
  }

  // Pasted amounts are rounded to kopecks.
  TsxMoneyEdit edit;
  edit.SetTypedDecimals(2);
  SendFocus(edit, true);
  edit.setText(QString());
  QApplication::clipboard()->setText(QStringLiteral("0,005"));
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QStringLiteral("0,01"));
}

// The length limit is what keeps an amount under 10^12. A pasted "1e15" went in as "1E15", four
// characters, and the box held 10^15; a box opened on a value it shows longer than the limit
// (999 999 999 999 with its kopecks, 15 characters) took no key at all over a selected digit,
// though the amount keeps its size. A key or a paste is taken when the text fits the limit, or
// when it grows neither the text nor the whole part of a text that was already longer.
TEST(MoneyEdit, TheLimitHoldsTheSizeOfTheAmountAndLetsALongerStoredAmountBeEdited)
{
  struct Case
  {
    const char* Name;
    QString Text;
    int SelectFrom, SelectLength; // -1: the caret at the end, nothing selected
    QString Typed;                // typed key by key; "^V" followed by text: that text pasted
    QString Expected;
    double Value;
  };
  const Case cases[] = {
    {"a pasted exponent is a number of its size", QStringLiteral("0"), 0, 1, QStringLiteral("^V1e15"),
     QStringLiteral("0"), 0},
    {"a pasted exponent of a tiny price", QStringLiteral("0"), 0, 1, QStringLiteral("^V1,5e-3"),
     QStringLiteral("0,0015"), 0.0015},
    {"a pasted exponent that fits", QStringLiteral("0"), 0, 1, QStringLiteral("^V1.5E11"),
     QStringLiteral("150000000000"), 150000000000.0},
    {"an exponent typed behind pasted letters reads as nothing", QStringLiteral("1e1"), -1, 0, QStringLiteral("5"),
     QStringLiteral("1e15"), 0},
    {"thirteen digits pasted", QStringLiteral("0"), 0, 1, QStringLiteral("^V1 000 000 000 000"), QStringLiteral("0"), 0},
    {"a digit over a selected kopeck of a longer amount", QStringLiteral("123456789012,50"), 14, 1, QStringLiteral("5"),
     QStringLiteral("123456789012,55"), 123456789012.55},
    {"kopecks pasted over the kopecks of a longer amount", QStringLiteral("123456789012,50"), 13, 2,
     QStringLiteral("^V75"), QStringLiteral("123456789012,75"), 123456789012.75},
    {"the whole part of a longer amount does not grow", QStringLiteral("999999999999,00"), 12, 2, QStringLiteral("9"),
     QStringLiteral("999999999999,00"), 999999999999.0},
    {"a longer amount does not grow", QStringLiteral("999999999999,00"), -1, 0, QStringLiteral("1"),
     QStringLiteral("999999999999,00"), 999999999999.0},
    {"a separator in front of a full box", QStringLiteral("999999999999"), 0, 0, QStringLiteral(","),
     QStringLiteral("999999999999"), 999999999999.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TsxMoneyEdit edit;
    edit.SetMaxLength(TsxMoneyEdit::AmountMaxLength);
    SendFocus(edit, true);
    edit.setText(c.Text);
    if (c.SelectFrom < 0)
      edit.end(false);
    else
      edit.setSelection(c.SelectFrom, c.SelectLength);
    if (c.Typed.startsWith(QLatin1String("^V"))) {
      QApplication::clipboard()->setText(c.Typed.mid(2));
      QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    } else {
      QTest::keyClicks(&edit, c.Typed);
    }
    EXPECT_EQ(edit.text(), c.Expected);
    EXPECT_DOUBLE_EQ(edit.Value(), c.Value);
  }
}
