// GUIDs as text: the braced upper-case form out, only that form (either case) in.

#include "core/sxGUIDRoutines.h"

#include <gtest/gtest.h>

namespace {

using G = sxGUIDRoutines;

// One GUID in both cases. The upper-case braced form is what the writers are expected to produce.
const QString cLower = QStringLiteral("{52d93477-ea25-4f6b-bdae-8e16609f6c20}");
const QString cUpper = QStringLiteral("{52D93477-EA25-4F6B-BDAE-8E16609F6C20}");

// Reading takes either case from QString or byte input and agrees with QUuid::fromString. The
// compact writers drop the braces and dashes and keep upper case.
TEST(sxGUIDRoutines, RoundTripGivesTheUpperCaseBracedForm)
{
  QUuid guid;
  ASSERT_TRUE(G::TryTextToGUID(cLower, guid));
  EXPECT_EQ(G::GUIDToText(guid), cUpper);
  EXPECT_EQ(G::GUIDToAnsiString(guid), cUpper.toLatin1());
  EXPECT_EQ(G::GUIDToRawString(guid), cUpper.toLatin1());
  EXPECT_EQ(G::TextToGUID(cUpper), guid);
  EXPECT_EQ(G::TextToGUID(cLower.toLatin1()), guid);
  EXPECT_EQ(guid, QUuid::fromString(cLower));
  EXPECT_EQ(G::GUIDToCompactAnsiString(guid), QByteArray("52D93477EA254F6BBDAE8E16609F6C20"));
  EXPECT_EQ(G::GUIDToCompactRawString(guid), QByteArray("52D93477EA254F6BBDAE8E16609F6C20"));
}

TEST(sxGUIDRoutines, PartsAreWrittenAsNumbersAndTheLastBytesInOrder)
{
  // Bytes 00 to 0F expose the layout. The first three fields are written as numbers and the last
  // eight bytes in order, so the text runs 00 through 0F. The null QUuid writes as EmptyGUIDText.
  const QUuid guid(0x00010203, 0x0405, 0x0607, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F);
  EXPECT_EQ(G::GUIDToText(guid), "{00010203-0405-0607-0809-0A0B0C0D0E0F}");
  EXPECT_EQ(G::TextToGUID(QStringLiteral("{00010203-0405-0607-0809-0a0b0c0d0e0f}")), guid);
  EXPECT_EQ(G::GUIDToText(QUuid()), G::EmptyGUIDText());
}

// Anything but the 38-character braced form is not a GUID: false and the zero GUID.
TEST(sxGUIDRoutines, TextThatIsNotABracedGUIDIsRejected)
{
  // Each reader gets a fresh random GUID first, so a failure must both return false and reset the
  // out value to null. IsEmptyGUIDText counts every unreadable text as empty. The last row puts a
  // non-ASCII letter where a hex digit belongs.
  const struct
  {
    const char* Name;
    QString Text;
  } cases[] = {
    {"unbraced 36 characters", "52d93477-ea25-4f6b-bdae-8e16609f6c20"},
    {"a tab name", "Tags"},
    {"empty", ""},
    {"not a hex digit", "{52d93477-ea25-4f6b-bdae-8e16609f6c2g}"},
    {"dash missing", "{52d93477xea25-4f6b-bdae-8e16609f6c20}"},
    {"dash moved", "{52d9347-7ea25-4f6b-bdae-8e16609f6c20}"},
    {"parentheses", "(52d93477-ea25-4f6b-bdae-8e16609f6c20)"},
    {"leading blank", " {52d93477-ea25-4f6b-bdae-8e16609f6c20}"},
    {"compact", "52D93477EA254F6BBDAE8E16609F6C20"},
    {"wide digit look-alike", QStringLiteral("{52d93477-ea25-4f6b-bdae-8e16609f6c2") + QChar(0x0130) + "}"},
  };
  for (const auto& c : cases) {
    QUuid guid = QUuid::createUuid();
    EXPECT_FALSE(G::TryTextToGUID(c.Text, guid)) << c.Name;
    EXPECT_TRUE(guid.isNull()) << c.Name;
    guid = QUuid::createUuid();
    EXPECT_FALSE(G::TryAnsiTextToGUID(c.Text.toUtf8(), guid)) << c.Name;
    EXPECT_TRUE(guid.isNull()) << c.Name;
    guid = QUuid::createUuid();
    EXPECT_FALSE(G::TryStringToGUID(c.Text, guid)) << c.Name;
    EXPECT_TRUE(guid.isNull()) << c.Name;
    EXPECT_TRUE(G::TextToGUID(c.Text).isNull()) << c.Name;
    EXPECT_TRUE(G::IsEmptyGUIDText(c.Text)) << c.Name;
  }
}

TEST(sxGUIDRoutines, ZeroGUIDIsAGUIDButCountsAsEmpty)
{
  // The all-zero text reads successfully yet counts as empty, so a true return alone does not mean
  // a usable ID.
  QUuid guid = QUuid::createUuid();
  EXPECT_TRUE(G::TryTextToGUID(G::EmptyGUIDText(), guid));
  EXPECT_TRUE(G::IsEmptyGUID(guid));
  EXPECT_TRUE(G::IsEmptyGUIDText(G::EmptyGUIDText()));
  EXPECT_FALSE(G::IsEmptyGUIDText(cLower));
}

// NewGUID is expected to return 0 and fill a non-empty GUID. The text form has 38 characters with
// braces, and the hex and compact forms have 32.
TEST(sxGUIDRoutines, NewGUIDsAreDistinctAndReadBack)
{
  QUuid a;
  EXPECT_EQ(G::NewGUID(a), 0);
  EXPECT_FALSE(G::IsEmptyGUID(a));
  const QByteArray text = G::NewGUIDText();
  EXPECT_EQ(text.size(), 38);
  EXPECT_EQ(G::GUIDToAnsiString(G::TextToGUID(text)), text);
  EXPECT_NE(text, G::NewGUIDText());
  const QString hex = G::NewGUIDHex();
  EXPECT_EQ(hex.size(), 32);
  EXPECT_EQ(hex, hex.toUpper());
  EXPECT_EQ(G::NewGUIDCompact().size(), 32);
}

// The order follows the text, so 0AAAAAAA sorts before A0000000. SameGUID matches the lower-case
// spelling through the reader.
TEST(sxGUIDRoutines, CompareOrdersByText)
{
  const QUuid low = G::TextToGUID(QStringLiteral("{0AAAAAAA-0000-0000-0000-000000000000}"));
  const QUuid high = G::TextToGUID(QStringLiteral("{A0000000-0000-0000-0000-000000000000}"));
  EXPECT_LT(G::CompareGUIDs(low, high), 0);
  EXPECT_GT(G::CompareGUIDs(high, low), 0);
  EXPECT_EQ(G::CompareGUIDs(low, low), 0);
  EXPECT_TRUE(G::SameGUID(low, G::TextToGUID(QStringLiteral("{0aaaaaaa-0000-0000-0000-000000000000}"))));
}

} // namespace
