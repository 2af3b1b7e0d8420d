#include "core/sxAppSingleInstance.h"
#include "core/sxExceptions.h"
#include "core/sxFileVersionInfo.h"
#include "support/sxTestSupport.h"

#include "sxVersionInfo.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(FileVersionNumber, ParsesOnlyFourNonNegativePartsThatAreNotAllZero)
{
  struct Case
  {
    const char* text;
    bool parses;
  };
  const Case cases[] = {
    {"1.2.3.4", true},  {"0.0.0.1", true},    {"10.0.200.3000", true}, {"1.2.3", false},
    {"0.0.0.0", false}, {"1.2.3.4.5", false}, {"-1.2.3.4", false},     {"", false},
    {"1.2.x.4", false}, {"1..3.4", false},    {"1.2.3.", false},
  };
  // Exactly four non-negative numeric parts are accepted; an empty part, a fifth part, a sign or
  // all zeros are rejected.
  for (const Case& c : cases)
    EXPECT_EQ(TsxFileVersionNumber::CreateFromString(QString::fromLatin1(c.text)).has_value(), c.parses) << c.text;

  // The parser also takes a QByteArray.
  const auto number = TsxFileVersionNumber::CreateFromString(QByteArray("1.2.3.4"));
  ASSERT_TRUE(number);
  EXPECT_EQ(number->Major(), 1u);
  EXPECT_EQ(number->Minor(), 2u);
  EXPECT_EQ(number->Release(), 3u);
  EXPECT_EQ(number->Build(), 4u);
  EXPECT_EQ(number->AsString(), QStringLiteral("1.2.3.4"));
}

TEST(FileVersionNumber, ComparesPartByPartMajorFirst)
{
  EXPECT_LT(TsxFileVersionNumber::Compare(QStringLiteral("1.2.3.4"), QStringLiteral("1.2.10.0")), 0);
  EXPECT_GT(TsxFileVersionNumber::Compare(QStringLiteral("2.0.0.0"), QStringLiteral("1.9.9.9")), 0);
  EXPECT_EQ(TsxFileVersionNumber::Compare(QStringLiteral("1.2.3.4"), QStringLiteral("1.2.3.4")), 0);
  // The result is the difference of the first parts that differ, here 4 - 9 = -5.
  EXPECT_EQ(TsxFileVersionNumber(1, 2, 3, 4).Compare(TsxFileVersionNumber(1, 2, 3, 9)), -5);
  // The string form throws EConvertError when either side does not parse.
  EXPECT_THROW(TsxFileVersionNumber::Compare(QStringLiteral("1.2.3"), QStringLiteral("1.2.3.4")), EConvertError);
}

TEST(FileVersionNumber, ZeroBoundIsNoBound)
{
  const TsxFileVersionNumber none;
  const TsxFileVersionNumber v(1, 5, 0, 0);
  EXPECT_TRUE(none.IsZero());
  EXPECT_TRUE(v.IsBetweenVersions(none, none));
  EXPECT_TRUE(v.IsBetweenVersions(TsxFileVersionNumber(1, 5, 0, 0), TsxFileVersionNumber(1, 5, 0, 0)));
  EXPECT_FALSE(v.IsBetweenVersions(TsxFileVersionNumber(1, 6, 0, 0), none));
  EXPECT_FALSE(v.IsBetweenVersions(none, TsxFileVersionNumber(1, 4, 9, 9)));
}

TEST(FileVersionInfo, ProgramCarriesItsOwnVersion)
{
  EXPECT_EQ(sxAppSingleInstance::GetAppVersion(), QStringLiteral(TALLYRA_VERSION_TEXT));
  // Any program built with the core carries the same information; read it from the file.
  const TsxFileVersionInfo info(QCoreApplication::applicationFilePath());
  EXPECT_EQ(info.Version().AsString(), QStringLiteral(TALLYRA_VERSION_TEXT));
  EXPECT_EQ(info.Description().FProductName, QStringLiteral("Tallyra"));
  EXPECT_EQ(info.Description().FCompanyName, QStringLiteral("Orvanel"));
  // The start year is expected to equal the year of the creation date.
  EXPECT_EQ(info.Description().FStartYear, static_cast<quint32>(info.Description().FCreateDate.date().year()));
#ifdef TALLYRA_PROGRAM_PATH
  // This runs only when the build defines the program path.
  EXPECT_EQ(sxAppSingleInstance::GetFileVersion(QStringLiteral(TALLYRA_PROGRAM_PATH)),
            QStringLiteral(TALLYRA_VERSION_TEXT));
#endif
}

TEST(FileVersionInfo, FilesWithoutReadableVersionAnswerZero)
{
  // The marker is put together here so that it appears in this program only once.
  const QByteArray marker = QByteArray("\x01"
                                       "TALLYRA-") +
                            QByteArray("VERSION-INFO\x02");
  const QString home = sxTest::HomeFolder();
  struct Case
  {
    const char* name;
    QByteArray content;
  };
  const Case cases[] = {
    {"plain.exe", QByteArray(5000, 'x')},
    {"unfinished.exe", QByteArray(100, 'x') + marker + "FileVersion=1.2.3.4"},
    {"three-parts.exe", marker + "FileVersion=1.2.3"
                                 "\x03"},
  };
  for (const Case& c : cases) {
    sxTest::WriteFile(home + QLatin1Char('/') + QString::fromLatin1(c.name), c.content);
    EXPECT_EQ(TsxFileVersionInfo::GetFileVersion(home + QLatin1Char('/') + QString::fromLatin1(c.name)),
              QStringLiteral("0.0.0.0"))
      << c.name;
  }
  EXPECT_EQ(TsxFileVersionInfo::GetFileVersion(home + QStringLiteral("/missing.exe")), QStringLiteral("0.0.0.0"));

  // A readable block after garbage; years only when they are numbers.
  sxTest::WriteFile(home + QStringLiteral("/other.exe"), QByteArray(70000, '\0') + marker +
                                                           "FileVersion=2.1.0.7"
                                                           "\x1e"
                                                           "ProductStartYear=2019"
                                                           "\x1e"
                                                           "ProductEndYear=soon"
                                                           "\x1e"
                                                           "PackageName=Пакет"
                                                           "\x03" +
                                                           QByteArray(10, 'y'));
  const TsxFileVersionInfo other(home + QStringLiteral("/other.exe"));
  EXPECT_EQ(other.Version().AsString(), QStringLiteral("2.1.0.7"));
  EXPECT_EQ(other.Description().FStartYear, 2019u);
  EXPECT_EQ(other.Description().FEndYear, static_cast<quint32>(other.Description().FCreateDate.date().year()));
  EXPECT_EQ(other.Description().FPackageName, QStringLiteral("Пакет"));
}
