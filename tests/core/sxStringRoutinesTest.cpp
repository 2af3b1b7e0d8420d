// Text routines for 16-bit and 8-bit (UTF-8) text, the builders, rectangles and keys.

#include "core/sxKeyboardRoutines.h"
#include "core/sxRoutines.h"
#include "core/sxStringBuilder.h"
#include "core/sxStringRoutines.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

using S = sxStringRoutines;

TEST(TsxStringBuilder, GrowsByDoublingAndKeepsEveryCharacter)
{
  // A requested capacity of 10 still gives 1024; 5000 characters then double it through 2048 and
  // 4096 to 8192.
  TsxStringBuilder builder(10);
  EXPECT_EQ(builder.Capacity(), 1024);
  const QString big(5000, QLatin1Char('x'));
  builder.Append(big);
  EXPECT_EQ(builder.Capacity(), 8192);
  EXPECT_EQ(builder.AsString(), big);

  // Exactly capacity minus one fits; one more doubles.
  TsxRawByteStringBuilder bytes;
  // 1023 bytes fit in 1024, one less than capacity.
  bytes.Append(QByteArray(1023, 'a'));
  EXPECT_EQ(bytes.Capacity(), 1024);
  // "b" makes 1024 bytes and doubles the capacity to 2048; "" adds nothing; AppendStr returns the
  // builder, so the calls chain.
  bytes.AppendStr("b").AppendStr("").AppendStr("c");
  EXPECT_EQ(bytes.Capacity(), 2048);
  EXPECT_EQ(bytes.AsString(), QByteArray(1023, 'a') + "bc");

  bytes.SetAsString("код");
  EXPECT_EQ(bytes.AsString(), QByteArray("код"));
  bytes.Clear();
  EXPECT_EQ(bytes.AsString(), QByteArray());
  // Clear empties the text but keeps the grown capacity.
  EXPECT_EQ(bytes.Capacity(), 2048);

  EXPECT_EQ(TsxRawByteStringBuilder::Concat({"INC", ":", "FOOD"}), QByteArray("INC:FOOD"));
  EXPECT_EQ(S::ConcatStrings({"Доход", ": ", "Еда"}), "Доход: Еда");
  EXPECT_EQ(S::ConcatAnsiStrings(QList<QByteArray>{"a", "b"}), QByteArray("ab"));
}

TEST(TsxStringBuilder, TextIsCutAtAZeroCharacter)
{
  TsxStringBuilder builder;
  // AsString stops at the first zero character, dropping "cd".
  builder.Append(QString("ab") + QChar(0) + "cd");
  EXPECT_EQ(builder.AsString(), "ab");
}

TEST(sxStringRoutines, CaseAndComparison)
{
  EXPECT_EQ(S::UpperCaseText("ёлка tree"), "ЁЛКА TREE");
  EXPECT_EQ(S::UpperCaseAnsiText("ёлка"), QByteArray("ЁЛКА"));
  EXPECT_EQ(S::LowerCaseText("ДОХОД"), "доход");
  EXPECT_EQ(S::CompareTextIgnoreCase("доход", "ДОХОД"), 0);
  EXPECT_LT(S::CompareTextIgnoreCase("арбуз", "Банан"), 0);
  // Ignoring case, "Банан" sorts before "ёж", which sorts with "е".
  EXPECT_LT(S::CompareTextIgnoreCase("Банан", "ёж"), 0);
  EXPECT_NE(S::CompareTextCaseSensitive("доход", "Доход"), 0);
  EXPECT_EQ(S::CompareTextCaseSensitive("доход", "доход"), 0);
  // CompareAnsiText folds ASCII case only; a shorter prefix such as "US" sorts before "USD".
  EXPECT_EQ(S::CompareAnsiText("RUB", "rub"), 0);
  EXPECT_LT(S::CompareAnsiText("EUR", "usd"), 0);
  EXPECT_LT(S::CompareAnsiText("US", "USD"), 0);
  // Only ASCII folds in codes: the bytes of Cyrillic letters stay distinct.
  EXPECT_NE(S::CompareAnsiText("д", "Д"), 0);
  EXPECT_TRUE(S::IsSameAnsiText("Inc:Food", "INC:FOOD"));
  EXPECT_FALSE(S::IsSameAnsiText("INC", "INC:"));
  EXPECT_TRUE(S::IsSameText("Ёлка", "ёЛКА"));
  // Unlike CompareAnsiText, IsSameTextAnsi folds Cyrillic case too.
  EXPECT_TRUE(S::IsSameTextAnsi("Ёлка", "ёлка"));
  EXPECT_FALSE(S::IsSameStr("a", "A"));
}

TEST(sxStringRoutines, TrimsAndBlanks)
{
  const struct
  {
    const char* Text;
    char Char;
    const char* Both;
    const char* Right;
    const char* Left;
  } cases[] = {
    {"--ёж--", '-', "ёж", "--ёж", "ёж--"},
    {"\t- a -\r\n", '-', " a ", "\t- a ", " a -\r\n"},
    {"----", '-', "", "", ""},
    {"", '-', "", "", ""},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.Text);
    EXPECT_EQ(S::TrimChar(text, QLatin1Char(c.Char)), QString::fromUtf8(c.Both)) << c.Text;
    EXPECT_EQ(S::TrimRightChar(text, QLatin1Char(c.Char)), QString::fromUtf8(c.Right)) << c.Text;
    EXPECT_EQ(S::TrimLeftChar(text, QLatin1Char(c.Char)), QString::fromUtf8(c.Left)) << c.Text;
    EXPECT_EQ(S::TrimCharAnsi(c.Text, c.Char), QByteArray(c.Both)) << c.Text;
    EXPECT_EQ(S::TrimRightCharAnsi(c.Text, c.Char), QByteArray(c.Right)) << c.Text;
    EXPECT_EQ(S::TrimLeftCharAnsi(c.Text, c.Char), QByteArray(c.Left)) << c.Text;
  }
  EXPECT_TRUE(S::IsBlank(" \t\r\n"));
  EXPECT_TRUE(S::IsBlank(""));
  EXPECT_FALSE(S::IsBlank(" ж "));
  EXPECT_TRUE(S::IsBlankAnsi(" \t"));
  EXPECT_FALSE(S::IsBlankAnsi(" ж"));
  // "dummy" matches in any case, but only as the whole text.
  EXPECT_TRUE(S::IsEmptyOrDummy("dUMMY"));
  EXPECT_TRUE(S::IsEmptyOrDummy(""));
  EXPECT_FALSE(S::IsEmptyOrDummy("Dummy1"));
  EXPECT_TRUE(S::IsEmptyOrDummyAnsi("DUMMY"));
}

TEST(sxStringRoutines, PrefixesSuffixesAndContainment)
{
  EXPECT_TRUE(S::StartsText("до", "Доход"));
  // An empty prefix never matches.
  EXPECT_FALSE(S::StartsText("", "Доход"));
  EXPECT_TRUE(S::StartsTextAnsi("ДО", "доход"));
  EXPECT_FALSE(S::StartsTextAnsi("", "доход"));
  EXPECT_TRUE(S::EndsTextAnsi(".IDT", "файл.idt"));
  // EndsTextAnsi folds Cyrillic case, unlike CompareAnsiText.
  EXPECT_TRUE(S::EndsTextAnsi("ХОД", "доход"));
  EXPECT_FALSE(S::EndsTextAnsi(".xml", "файл.idt"));
  EXPECT_TRUE(S::ContainsText("ХОД", "Доходы семьи"));
  // The first argument is searched for in the second.
  EXPECT_FALSE(S::ContainsText("Доходы семьи", "ХОД"));
  EXPECT_FALSE(S::ContainsText("", "text"));
}

TEST(sxStringRoutines, TokensAndCopies)
{
  QString text = "год;месяц;день";
  // FetchToken returns the text before the delimiter and removes that text and the delimiter; the
  // last token, with no delimiter, leaves the text empty.
  EXPECT_EQ(S::FetchToken(";", text), "год");
  EXPECT_EQ(text, "месяц;день");
  EXPECT_EQ(S::FetchToken(";", text), "месяц");
  EXPECT_EQ(S::FetchToken(";", text), "день");
  EXPECT_EQ(text, "");

  QByteArray code = "INC::FOOD";
  EXPECT_EQ(S::FetchTokenAnsi("::", code), QByteArray("INC"));
  EXPECT_EQ(code, QByteArray("FOOD"));
  // With no delimiter left, ExtractTokenAnsi returns the whole rest and empties it.
  EXPECT_EQ(S::ExtractTokenAnsi(":", code), QByteArray("FOOD"));
  EXPECT_TRUE(code.isEmpty());

  EXPECT_EQ(S::TextBefore("=", "имя=значение"), "имя");
  // With no delimiter, TextBefore returns the whole text.
  EXPECT_EQ(S::TextBefore("=", "имя"), "имя");

  const struct
  {
    int Index;
    int Count;
    const char* Result;
  } copies[] = {{1, 3, "Дох"}, {3, 100, "ход"}, {0, 2, "До"}, {6, 1, ""}, {2, 0, ""}, {2, -1, ""}};
  for (const auto& c : copies)
    EXPECT_EQ(S::CopyText("Доход", c.Index, c.Count), QString::fromUtf8(c.Result)) << c.Index << "," << c.Count;
}

TEST(sxStringRoutines, RemovalsAndReplacements)
{
  // Removal ignores case: both "А" go along with "а".
  EXPECT_EQ(S::RemoveChar("АбвА-а", QChar(u'а')), "бв-");
  EXPECT_EQ(S::RemoveChars("a-B_c", TSetOfUnicodeChars{u'b', u'-'}), "a_c");
  TsxCharSet set;
  set.set('x');
  set.set(' ');
  // The set's 'x' removes "X" as well, and the spaces go too.
  EXPECT_EQ(S::RemoveCharSet("1 X 2 x", set), "12");
  EXPECT_EQ(S::ReplaceTextAll("Год и ГОД и год", "год", "year"), "year и year и year");
  // An empty pattern leaves the text unchanged.
  EXPECT_EQ(S::ReplaceTextAll("abc", "", "x"), "abc");
}

// Reversal works on whole UTF-8 characters, so the two-byte Cyrillic letters and the four-byte
// emoji keep their bytes in order.
TEST(sxStringRoutines, ReversingEightBitTextKeepsCharactersWhole)
{
  const struct
  {
    const char* Text;
    const char* Reversed;
  } cases[] = {
    {"abc", "cba"},
    {"Доход", "дохоД"},
    {"a😀b", "b😀a"},
    {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(S::ReverseAnsiText(c.Text), QByteArray(c.Reversed)) << c.Text;
}

TEST(sxStringRoutines, SoundexCodes)
{
  const struct
  {
    const char* Text;
    const char* Code;
  } cases[] = {
    {"Robert", "R1630000"},  {"Rupert", "R1630000"}, {"Ashcraft", "A2613000"}, {"Tymczak", "T5220000"},
    {"Pfister", "P2360000"}, {"robert", "R1630000"}, {"Доход", "Д0000000"},    {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(S::Soundex(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Code)) << c.Text;
  EXPECT_TRUE(S::SoundsAlike("Robert", "Rupert"));
  // "Rubin" is R150 against R163.
  EXPECT_FALSE(S::SoundsAlike("Robert", "Rubin"));
  EXPECT_EQ(S::IntToText(-42), "-42");
}

TEST(sxRoutines, RectangleMoves)
{
  // Offsetting keeps the size; MoveRectTo puts the top-left at the point and keeps the 20 by 30
  // span.
  QRect r(QPoint(10, 20), QPoint(30, 50));
  sxRoutines::OffsetRectBy(r, 5, -5);
  EXPECT_EQ(r, QRect(QPoint(15, 15), QPoint(35, 45)));
  sxRoutines::MoveRectTo(r, 0, 0);
  EXPECT_EQ(r, QRect(QPoint(0, 0), QPoint(20, 30)));
}

TEST(sxKeyboardRoutines, ShiftStateFromKeyStateAndEvents)
{
  using I = TsxShiftStateItem;
  TsxKeyboardState keys{};
  // Bit 0x80 marks a key that is down; 0x01 alone is a toggle, so Control counts as not pressed,
  // while 0x81 counts as down.
  keys[sxKeyboardRoutines::vkShift] = 0x80;
  keys[sxKeyboardRoutines::vkControl] = 0x01; // toggled, not down
  keys[sxKeyboardRoutines::vkLButton] = 0x81;
  EXPECT_EQ(sxKeyboardRoutines::KeyboardStateToShiftState(keys), (TsxShiftState{I::ssShift, I::ssLeft}));

  const QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(sxKeyboardRoutines::ShiftStateOf(key), (TsxShiftState{I::ssCtrl, I::ssAlt}));
  const QMouseEvent mouse(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                          Qt::RightButton | Qt::MiddleButton, Qt::ShiftModifier);
  // The event's buttons are read, not only the button that caused it, so Middle joins Right.
  EXPECT_EQ(sxKeyboardRoutines::ShiftStateOf(mouse), (TsxShiftState{I::ssShift, I::ssRight, I::ssMiddle}));
  // No key is held while the test runs, so the live state is empty.
  EXPECT_EQ(sxKeyboardRoutines::GetKeyboardShiftState(), TsxShiftState());

  int code = Qt::Key_Return;
  // CleanKey clears a key code to 0 and a character to null.
  sxKeyboardRoutines::CleanKey(code);
  EXPECT_EQ(code, 0);
  QChar c = QLatin1Char('x');
  sxKeyboardRoutines::CleanKey(c);
  EXPECT_TRUE(c.isNull());
}

} // namespace
