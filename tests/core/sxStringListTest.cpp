// String lists: loading in every encoding and line-break style, saving in the fixed form,
// name=value access, sorting, delimited text and the searches by value and by sound.

#include "core/sxAppointments.h"
#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxRoutines.h"
#include "core/sxStringList.h"
#include "support/sxTestSupport.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QStringEncoder>
#include <clocale>
#include <functional>
#include <string>
#include <gtest/gtest.h>

namespace {

// The lines hold Cyrillic, an empty line, a semicolon and quotes, so a load must keep empty lines
// and give no meaning to delimiters or quotes.
const QStringList cLines = {"Доход=100", "Tags", "", "ёлка;\"кавычки\""};

// Joins with no break after the last line.
QByteArray joined(const QString& ABreak)
{
  return cLines.join(ABreak).toUtf8();
}

// QStringEncoder with default flags writes no byte-order mark, so the cases prepend the mark
// themselves.
QByteArray utf16(const QString& AText, QStringConverter::Encoding AEncoding)
{
  QStringEncoder encoder(AEncoding);
  return encoder.encode(AText);
}

TEST(TStringList, LoadsEveryEncodingAndLineBreakToTheSameLines)
{
  const QString crlf = cLines.join("\r\n") + "\r\n";
  const struct
  {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
    {"UTF-8 without mark, CR LF", crlf.toUtf8()},
    {"UTF-8 with mark, CR LF", "\xEF\xBB\xBF" + crlf.toUtf8()},
    {"UTF-16LE with mark", "\xFF\xFE" + utf16(crlf, QStringConverter::Utf16LE)},
    {"UTF-16BE with mark", "\xFE\xFF" + utf16(crlf, QStringConverter::Utf16BE)},
    {"LF only, no final break", joined("\n")},
    {"CR only", joined("\r") + "\r"},
  };
  // Every case is written to the same path and must load to exactly cLines, whatever the mark or
  // break style, and with or without a final break.
  for (const auto& c : cases) {
    const QString path = sxTest::HomeFolder() + "/lines.txt";
    sxTest::WriteFile(path, c.Bytes);
    TStringList list;
    // A line already present shows that loading replaces the list rather than appending to it.
    list.Add("left over");
    list.LoadFromFile(path);
    EXPECT_EQ(list.Lines(), cLines) << c.Name;
  }
}

// With the encoding given, the UTF-8 mark is skipped rather than read as a character of the first
// line.
TEST(TStringList, GivenEncodingSkipsItsMarkOnly)
{
  QByteArray bytes = "\xEF\xBB\xBF" + QByteArray("a\r\nb");
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  TStringList list;
  list.LoadFromStream(buffer, TsxTextEncoding::teUTF8);
  EXPECT_EQ(list.Lines(), QStringList({"a", "b"}));

  // Read from the stream's position to its end.
  QByteArray tail = "skip|x\ny";
  QBuffer partial(&tail);
  partial.open(QIODevice::ReadOnly);
  // Offset 5 is just past "skip|", so only "x\ny" is read.
  partial.seek(5);
  list.LoadFromStream(partial);
  EXPECT_EQ(list.Lines(), QStringList({"x", "y"}));
}

TEST(TStringList, SavesCrLfWithTheEncodingsMark)
{
  TStringList list;
  list.AddStrings({"Доход", "b"});
  const QString path = sxTest::HomeFolder() + "/out.txt";
  const struct
  {
    const char* Name;
    std::optional<TsxTextEncoding> Encoding;
    QByteArray Bytes;
  } cases[] = {
    {"default: 8-bit without mark", std::nullopt, QString("Доход\r\nb\r\n").toUtf8()},
    {"UTF-8 with mark", TsxTextEncoding::teUTF8, "\xEF\xBB\xBF" + QString("Доход\r\nb\r\n").toUtf8()},
    {"UTF-16LE with mark", TsxTextEncoding::teUnicode, "\xFF\xFE" + utf16("Доход\r\nb\r\n", QStringConverter::Utf16LE)},
  };
  // The same list is saved over one path in each encoding, and reading it back with no encoding
  // given must detect each form.
  for (const auto& c : cases) {
    list.SaveToFile(path, c.Encoding);
    EXPECT_EQ(sxTest::ReadFile(path), c.Bytes) << c.Name;
    TStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.Lines(), list.Lines()) << c.Name;
  }
}

TEST(TStringList, MissingFileRaisesAndKeepsTheLines)
{
  TStringList list;
  list.Add("kept");
  // The open fails before the lines are touched, so "kept" survives.
  EXPECT_THROW(list.LoadFromFile(sxTest::HomeFolder() + "/missing.txt"), EOSError);
  EXPECT_EQ(list.Lines(), QStringList({"kept"}));
  EXPECT_THROW(list.SaveToFile(sxTest::HomeFolder() + "/no/such/folder/x.txt"), EOSError);
}

// Only "\r\n" counts as one break; "\n\r" and "\r\r" are two, giving an empty middle line in
// "a\n\rb". A final break adds no empty last line, but "\n" alone yields one empty line.
TEST(TStringList, TextSplitsOnEveryBreakAndAddsNoEmptyLastLine)
{
  const struct
  {
    const char* Text;
    QStringList Lines;
  } cases[] = {
    {"", {}},
    {"a", {"a"}},
    {"a\r\n", {"a"}},
    {"a\r\n\r\n", {"a", ""}},
    {"a\n\rb", {"a", "", "b"}},
    {"a\r\rb", {"a", "", "b"}},
    {"\n", {""}},
  };
  TStringList list;
  for (const auto& c : cases) {
    list.SetText(QString::fromUtf8(c.Text));
    EXPECT_EQ(list.Lines(), c.Lines) << c.Text;
  }
  // After the last case the list is {""}; adding x and y gives three lines, and Text() ends each
  // with CR LF.
  list.AddStrings({"x", "y"});
  EXPECT_EQ(list.Text(), "\r\nx\r\ny\r\n");
}

TEST(TStringList, NamesAndValues)
{
  TStringList list;
  // The name is the text before the first '=', so "Код=a=b" has the value "a=b", and "note",
  // having no '=', has an empty name.
  list.SetText("Name=Иван\nnote\nКод=a=b\n");
  EXPECT_EQ(list.Names(0), "Name");
  EXPECT_EQ(list.ValueFromIndex(2), "a=b");
  EXPECT_EQ(list.Names(1), "");
  EXPECT_EQ(list.IndexOfName("note"), -1);
  // Name lookup ignores case, Cyrillic included.
  EXPECT_EQ(list.Values("name"), "Иван");
  EXPECT_EQ(list.Values("код"), "a=b");
  list.SetValue("Name", "Пётр");
  EXPECT_EQ(list.Strings(0), "Name=Пётр");
  // Setting an unknown name appends a line at the end.
  list.SetValue("New", "1");
  EXPECT_EQ(list.Strings(3), "New=1");
  // An empty value deletes the line, so the count falls from 4 to 3.
  list.SetValue("Name", "");
  EXPECT_EQ(list.IndexOfName("Name"), -1);
  EXPECT_EQ(list.Count(), 3);
}

TEST(TStringList, SortedListKeepsLocaleOrderIgnoringCase)
{
  TStringList list;
  // Once sorted, Add inserts in place.
  list.SetSorted(true);
  for (const char* s : {"яблоко", "Банан", "арбуз", "Ёж", "ель", "АРБУЗ"})
    list.Add(QString::fromUtf8(s));
  // Duplicates are ignored by default, whatever their case; "ё" sorts with "е".
  EXPECT_EQ(list.Lines(), QStringList({"арбуз", "Банан", "Ёж", "ель", "яблоко"}));
  // IndexOf on a sorted list ignores case as well.
  EXPECT_EQ(list.IndexOf("ЯБЛОКО"), 4);
  EXPECT_EQ(list.IndexOf("груша"), -1);

  // dupError throws EsxDuplicateName and leaves the list unchanged at 5 lines; dupAccept lets the
  // duplicate in.
  list.SetDuplicates(TsxDuplicates::dupError);
  EXPECT_THROW(list.Add("банан"), EsxDuplicateName);
  EXPECT_EQ(list.Count(), 5);
  list.SetDuplicates(TsxDuplicates::dupAccept);
  list.Add("банан");
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.IndexOf("Банан") / 2, 0); // one of the two at 1 and 2
}

TEST(TStringList, CustomSortByValue)
{
  TStringList list;
  list.SetText("a=3\nb=1\nc=2\n");
  // CompareStringListValues orders lines by the text after '=', here 1, 2, 3.
  list.CustomSort(&sxRoutines::CompareStringListValues);
  EXPECT_EQ(list.Lines(), QStringList({"b=1", "c=2", "a=3"}));
}

TEST(TStringList, DelimitedTextQuotesOnlyWhatNeedsIt)
{
  TStringList list;
  list.SetDelimiter(QLatin1Char(';'));
  list.AddStrings({"plain", "two words", "semi;colon", "say \"hi\"", "", "tab\there"});
  // An item is quoted when it holds a space, tab, delimiter or quote, and inner quotes are
  // doubled; an empty item among others is nothing between two delimiters.
  EXPECT_EQ(list.DelimitedText(), "plain;\"two words\";\"semi;colon\";\"say \"\"hi\"\"\";;\"tab\there\"");
  TStringList single;
  single.Add("");
  // A lone empty item is written as "" so that the text is not empty.
  EXPECT_EQ(single.DelimitedText(), "\"\"");
}

TEST(TsxStringList, SearchesScanFromTheLastLine)
{
  TsxStringList list;
  list.SetText("first=Robert\nsecond=robert\nthird=Ashcraft\nRupert\n");
  // Two equal values (ignoring case): the later line answers.
  EXPECT_EQ(list.IndexOfValue("ROBERT"), 1);
  EXPECT_EQ(list.IndexOfValue("nobody"), -1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOfValue("Robert"), 0);

  EXPECT_EQ(list.SoundsLike("Robert"), 3); // "Rupert" sounds like "Robert" (R163)
  EXPECT_EQ(list.NameSoundsLike("thurd"), 2);
  EXPECT_EQ(list.ValueOfNameSoundsLike("thurd"), "Ashcraft");
  // An unmatched name gives an empty value and -1.
  EXPECT_EQ(list.ValueOfNameSoundsLike("zzz"), "");
  EXPECT_EQ(list.NameSoundsLike("zzz"), -1);
}

// A sorted code list without duplicates, as the unused instrument owners are kept.
TEST(TsxCodeStringList, FindsLinesByEightBitCodes)
{
  TsxCodeStringList list;
  list.SetSorted(true);
  list.Add("SBER=Сбербанк");
  list.Add("ALFA=Альфа");
  // Equal to the first line but for ASCII case, it is dropped as a duplicate, which keeps the
  // count at 2.
  list.Add("sber=Сбербанк");
  EXPECT_EQ(list.Count(), 2);
  // "ALFA" sorts before "SBER", so the sber line sits at 1; byte and QString names both ignore
  // case.
  EXPECT_EQ(list.IndexOfName(QByteArray("Sber")), 1);
  EXPECT_EQ(list.IndexOfName(QString("alfa")), 0);
  EXPECT_EQ(list.IndexOf(QByteArray("alfa=альфа")), 0);
  // IndexOf compares whole lines, so a bare name finds nothing.
  EXPECT_EQ(list.IndexOf(QByteArray("ALFA")), -1);
  EXPECT_EQ(list.IndexOfName(QByteArray("VTB")), -1);
}

} // namespace

// Real file failures read in Russian with the system's own reason, also where the system speaks
// only English (the C locale): a full disk, a file where a folder of the path should be, a name
// too long, a folder read as a file. Nothing of Qt's or the system's English text reaches the user.
TEST(FileErrorMessages, ARealFailureGivesTheSystemReasonInRussianUnderTheCLocale)
{
  // Copies the old locale name into a std::string because the pointer setlocale returns may be
  // overwritten by the next call; the destructor puts it back at the end of the test.
  struct TsxLocaleGuard
  {
    std::string Previous = std::setlocale(LC_ALL, nullptr);
    TsxLocaleGuard() { std::setlocale(LC_ALL, "C"); }
    ~TsxLocaleGuard() { std::setlocale(LC_ALL, Previous.c_str()); }
  } locale;
  const QString plainFile = sxTest::HomeFolder() + QStringLiteral("/plain");
  sxTest::WriteFile(plainFile, "a file, not a folder");
  // "plain" is a regular file, so this path puts a file where a folder should be.
  const QString underFile = plainFile + QStringLiteral("/list.txt");
  TStringList list;
  list.Add(QStringLiteral("строка"));
  const struct
  {
    const char* Name;
    QString Path;
    std::function<void(const QString&)> Act;
    const char* Message;
  } cases[] = {
    {"a list saved onto a full disk", QStringLiteral("/dev/full"), [&](const QString& A) { list.SaveToFile(A); },
     "Не удалось записать файл \"%1\": на диске нет свободного места"},
    {"a list saved under a file", underFile, [&](const QString& A) { list.SaveToFile(A); },
     "Не удалось создать файл \"%1\": на месте одной из папок пути лежит файл"},
    {"a list read from under a file", underFile, [&](const QString& A) { list.LoadFromFile(A); },
     "Не удалось открыть файл \"%1\": на месте одной из папок пути лежит файл"},
    {"a list saved under a name too long for any file system", sxTest::HomeFolder() + '/' + QString(300, 'x'),
     [&](const QString& A) { list.SaveToFile(A); }, "Не удалось создать файл \"%1\": слишком длинное имя файла или путь"},
    {"a list read from a folder", sxTest::HomeFolder(), [&](const QString& A) { list.LoadFromFile(A); },
     "Не удалось открыть файл \"%1\": не удалось открыть файл"},
    {"a file created under a file", underFile,
     [](const QString& A) { sxFileSystemRoutines::CreateFileIfNotExists(A); },
     "Не удалось создать файл \"%1\": на месте одной из папок пути лежит файл"},
    {"a file created where the system allows none", QStringLiteral("/proc/tallyra-list.txt"),
     [](const QString& A) { sxFileSystemRoutines::CreateFileIfNotExists(A); },
     "Не удалось создать файл \"%1\": файл или папка не найдены"},
  };
  // Each action must throw EOSError with exactly the Russian text, the path filled in.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Act(c.Path);
      ADD_FAILURE() << "the operation must fail";
    } catch (const EOSError& e) {
      EXPECT_EQ(e.Message().toStdString(), QString::fromUtf8(c.Message).arg(c.Path).toStdString());
      QString words = e.Message();
      // The path is removed first because it may hold Latin letters, such as "/dev/full" or the
      // run of 'x'; none may remain after that.
      words.remove(c.Path);
      EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << e.Message().toStdString();
    }
  }
  // None of the failed saves or loads changed the list.
  EXPECT_EQ(list.Lines(), QStringList({QStringLiteral("строка")}));
}
