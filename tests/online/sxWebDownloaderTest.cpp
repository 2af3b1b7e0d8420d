/*
 * Tests the web downloader and the MD5 routines against a test HTTP server whose paths are given
 * bodies or faults (not found, server error, short body, redirect, delay, hang). The fixture
 * points the downloader's server address at that server in SetUp and clears it in TearDown.
 * TextFailure turns a failing DownloadText into its exception message while checking the
 * out-parameters. Failures are expected as EsxInternetError with a number in parentheses in the
 * message, and the server's request log shows which paths were requested and with which headers. A
 * separate suite checks HTTPS, using the server's own certificate authority.
 */
#include "online/sxHashingRoutines.h"
#include "online/sxWebDownloader.h"
#include "core/sxErrorLogger.h"
#include "core/sxExceptions.h"
#include "support/sxTestHttpServer.h"
#include "support/sxTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using sxTest::TsxTestHttpServer;
using Fault = TsxTestHttpServer::Fault;

namespace {

class WebDownloader : public testing::Test
{
protected:
  // Downloader calls that use the server address reach the fixture's server. TearDown clears the
  // address, so the next test starts without one.
  void SetUp() override { TsxWebDownloader::SetServerAddress(Server.BaseUrl()); }
  void TearDown() override { TsxWebDownloader::SetServerAddress(QString()); }

  // The message of the EsxInternetError that DownloadText raises, or "no exception".
  QString TextFailure(const QString& AUrl)
  {
    // Both out-parameters start as "stale", so the checks below show that a failure overwrites
    // error with the message and empties text.
    QString error = QStringLiteral("stale");
    QString text = QStringLiteral("stale");
    try {
      TsxWebDownloader::DownloadText(AUrl, error, text);
    } catch (const EsxInternetError& e) {
      EXPECT_EQ(error, e.Message()) << "the error out-parameter comes with the exception";
      EXPECT_TRUE(text.isEmpty());
      return e.Message();
    }
    return QStringLiteral("no exception");
  }

  TsxTestHttpServer Server;
};

} // namespace

TEST_F(WebDownloader, TextRequestCarriesAgentAndNoCacheHeaders)
{
  // Cyrillic text makes the check cover the decoding of the UTF-8 body, not only ASCII.
  Server.SetBody("/t.txt", QStringLiteral("Курс 1.0.0.2").toUtf8());
  QString error, text;
  TsxWebDownloader::DownloadText(Server.Url("/t.txt"), error, text);
  EXPECT_EQ(text, QStringLiteral("Курс 1.0.0.2"));
  EXPECT_TRUE(error.isEmpty());

  QBuffer stream;
  stream.open(QIODevice::ReadWrite);
  // Fetching the same file as a stream makes the second request, whose headers are checked
  // together with the first.
  EXPECT_TRUE(TsxWebDownloader::DownloadStream(Server.Url("/t.txt"), stream, error));

  const auto requests = Server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.Method, "GET");
    EXPECT_EQ(r.UserAgent, "Tallyra");
    EXPECT_EQ(r.CacheControl, "no-cache");
    EXPECT_EQ(r.Pragma, "no-cache");
  }
  // Only the text request asks for UTF-8. The stream request sends no Accept-Charset.
  EXPECT_EQ(requests[0].AcceptCharset, "utf-8");
  EXPECT_TRUE(requests[1].AcceptCharset.isEmpty());
}

TEST_F(WebDownloader, FailedAnswersRaiseAndNeverLookLikeContent)
{
  struct Case
  {
    const char* name;
    Fault fault;
    QString message;
  };
  // Each message carries a number in parentheses. For the first two cases it is the HTTP status.
  const Case cases[] = {
    {"missing file: 404 with an HTML page", Fault::NotFound, QStringLiteral("Не удалось подключиться (404).")},
    {"server error", Fault::ServerError, QStringLiteral("Не удалось подключиться (500).")},
    {"body shorter than announced", Fault::ShortBody, QStringLiteral("Не удалось подключиться (18).")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 4000-byte body gives the short-body fault something to cut. Body and fault are set again
    // for each case.
    Server.SetBody("/f.bin", QByteArray(4000, 'x'));
    Server.SetFault("/f.bin", c.fault);
    EXPECT_EQ(TextFailure(Server.Url("/f.bin")), c.message);

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    QString error;
    EXPECT_THROW(TsxWebDownloader::DownloadStream(Server.Url("/f.bin"), stream, error), EsxInternetError);
    EXPECT_EQ(error, c.message);
    // A short body may leave partial bytes in the stream, so only the status faults check for an
    // empty stream.
    if (c.fault != Fault::ShortBody) {
      EXPECT_TRUE(stream.data().isEmpty()) << "an error page never reaches the stream";
    }
  }
  // A path the server has no body for fails the same way as the NotFound fault.
  EXPECT_EQ(TextFailure(Server.Url("/no/such/file")), QStringLiteral("Не удалось подключиться (404)."));
  const QString offline = QStringLiteral("http://127.0.0.1:%1/x.txt").arg(TsxTestHttpServer::ClosedPort());
  // With nothing listening on the port, the failure comes before any HTTP status, and the message
  // carries a different number.
  EXPECT_EQ(TextFailure(offline), QStringLiteral("Не удалось подключиться (7)."));
}

TEST_F(WebDownloader, RedirectIsFollowedAndDelayIsWaitedFor)
{
  Server.SetBody("/new.txt", "moved here");
  // The old path answers with a redirect to /new.txt. The request log then shows both paths, in
  // that order.
  Server.SetFault("/old.txt", Fault::Redirect, 0, "/new.txt");
  QString error, text;
  TsxWebDownloader::DownloadText(Server.Url("/old.txt"), error, text);
  EXPECT_EQ(text, QStringLiteral("moved here"));
  EXPECT_EQ(Server.Paths(), QStringList({"/old.txt", "/new.txt"}));

  Server.SetBody("/slow.txt", "late");
  // A 300 ms pause before the answer is waited out, not counted as a failure.
  Server.SetFault("/slow.txt", Fault::Delay, 300);
  TsxWebDownloader::DownloadText(Server.Url("/slow.txt"), error, text);
  EXPECT_EQ(text, QStringLiteral("late"));
}

TEST_F(WebDownloader, InternetAvailableOnlyWithANonEmptyProgramVersion)
{
  // The path that InternetAvailable requests under the server address.
  const QByteArray probe = "/download/latest/Tallyra.exe.version.txt";
  struct Case
  {
    const char* name;
    QByteArray body;
    Fault fault;
    bool available;
  };
  // Only a non-blank version text served without a failure status counts as available. The CRLF
  // around a version does not matter.
  const Case cases[] = {
    {"version published", "1.0.0.1\r\n", Fault::None, true},
    {"empty version text", "", Fault::EmptyText, false},
    {"only white space", " \r\n", Fault::None, false},
    {"missing version file", "1.0.0.1", Fault::NotFound, false},
    {"server error", "1.0.0.1", Fault::ServerError, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is cleared for each case, so the check below sees exactly the one request to the
    // probe path that each call makes.
    Server.ClearLog();
    Server.SetBody(probe, c.body);
    Server.SetFault(probe, c.fault);
    EXPECT_EQ(TsxWebDownloader::InternetAvailable(), c.available);
    EXPECT_EQ(Server.Paths(), QStringList({QString::fromLatin1(probe)}));
  }
  // A closed port makes the probe fail, with no server to answer.
  TsxWebDownloader::SetServerAddress(QStringLiteral("http://127.0.0.1:%1/").arg(TsxTestHttpServer::ClosedPort()));
  EXPECT_FALSE(TsxWebDownloader::InternetAvailable()) << "closed port";

  // Without a server nothing is asked and no failure is logged.
  TsxWebDownloader::SetServerAddress(QString());
  // The whole log file is compared before and after the call; that is how the test detects any new
  // entry.
  const QByteArray logBefore = sxTest::ReadFile(TsxErrorLogger::LogFileName());
  EXPECT_FALSE(TsxWebDownloader::InternetAvailable()) << "no server";
  EXPECT_EQ(sxTest::ReadFile(TsxErrorLogger::LogFileName()), logBefore);
}

TEST_F(WebDownloader, DownloadToFileReplacesContentAndKeepsTheFileOnFailure)
{
  const QString target = sxTest::HomeFolder() + QStringLiteral("/file.bin");
  // The old 10000 bytes outnumber the new 11, so the check shows the file is truncated, not
  // overwritten in place.
  sxTest::WriteFile(target, QByteArray(10000, 'o'));
  Server.SetBody("/f.bin", "new content");
  QString error;
  EXPECT_TRUE(TsxWebDownloader::DownloadToFile(Server.Url("/f.bin"), target, error));
  EXPECT_EQ(sxTest::ReadFile(target), QByteArray("new content"));

  // A failing download raises, yet leaves the target in place and empty rather than holding its
  // old content.
  EXPECT_THROW(TsxWebDownloader::DownloadToFile(Server.Url("/missing"), target, error), EsxInternetError);
  EXPECT_TRUE(QFile::exists(target));
  EXPECT_TRUE(sxTest::ReadFile(target).isEmpty());

  // the fallback download answers false instead of raising
  EXPECT_FALSE(TsxWebDownloader::DownloadFile(Server.Url("/missing"), target, error));
  // DownloadFile sets the same message that the raised exception would carry.
  EXPECT_EQ(error, QStringLiteral("Не удалось подключиться (404)."));
  EXPECT_TRUE(TsxWebDownloader::DownloadFile(Server.Url("/f.bin"), target, error));
  EXPECT_EQ(sxTest::ReadFile(target), QByteArray("new content"));
}

TEST_F(WebDownloader, PublishedDigestAndVersionChecks)
{
  const QByteArray body = "quotes";
  const QByteArray digest = sxHashingRoutines::MD5OfBytes(body);
  // The digest is published beside the file at its URL plus ".md5.txt", padded with spaces,
  // upper-cased and ended with CRLF.
  Server.SetBody("/q.qdt.md5.txt", "  " + digest.toUpper() + "\r\n");
  EXPECT_TRUE(TsxWebDownloader::CheckMD5(Server.Url("/q.qdt"), digest)) << "case and white space ignored";
  EXPECT_NO_THROW(TsxWebDownloader::VerifyMD5(Server.Url("/q.qdt"), digest));

  const QByteArray other = sxHashingRoutines::MD5OfBytes("tampered");
  EXPECT_FALSE(TsxWebDownloader::CheckMD5(Server.Url("/q.qdt"), other));
  try {
    TsxWebDownloader::VerifyMD5(Server.Url("/q.qdt"), other);
    ADD_FAILURE() << "a mismatch must raise";
  } catch (const EsxMD5Mismatch& e) {
    // The mismatch's message is the digest the caller expected, not the published one.
    EXPECT_EQ(e.Message(), QString::fromLatin1(other));
  }
  // With no digest published, CheckMD5 raises instead of answering false.
  EXPECT_THROW(TsxWebDownloader::CheckMD5(Server.Url("/unpublished"), digest), EsxInternetError);

  // The version is likewise read from the URL plus ".version.txt".
  Server.SetBody("/q.qdt.version.txt", "1.2.3.4\r\n");
  // The sign of the result orders the published version against the given one: 0 when they are
  // equal, positive when the published one is newer.
  EXPECT_EQ(TsxWebDownloader::CheckVersion(Server.Url("/q.qdt"), "1.2.3.4"), 0);
  EXPECT_GT(TsxWebDownloader::CheckVersion(Server.Url("/q.qdt"), "1.2.3.3"), 0);
  EXPECT_LT(TsxWebDownloader::CheckVersion(Server.Url("/q.qdt"), "1.2.10.0"), 0);
  // Three or five parts, a negative part, all zeros and an empty text are each rejected as
  // unconvertible.
  for (const char* bad : {"1.2.3", "1.2.3.4.5", "-1.2.3.4", "0.0.0.0", ""}) {
    EXPECT_THROW(TsxWebDownloader::CheckVersion(Server.Url("/q.qdt"), bad), EConvertError) << bad;
  }
}

TEST(HashingRoutines, MD5OfKnownTexts)
{
  struct Case
  {
    QByteArray text;
    QByteArray md5;
  };
  const Case cases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sxHashingRoutines::MD5OfBytes(c.text), c.md5);
    QBuffer stream;
    stream.setData(c.text);
    stream.open(QIODevice::ReadOnly);
    // Seeking to the end before hashing shows that MD5OfStream rewinds, since the digest still
    // matches the whole text.
    stream.seek(stream.size());
    EXPECT_EQ(sxHashingRoutines::MD5OfStream(stream), c.md5) << "the stream is hashed from its start";
  }
  const QString file = sxTest::HomeFolder() + QStringLiteral("/abc.txt");
  sxTest::WriteFile(file, "abc");
  EXPECT_EQ(sxHashingRoutines::MD5OfFile(file), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
  // A missing file raises a file error instead of giving a digest.
  EXPECT_THROW(sxHashingRoutines::MD5OfFile(file + QStringLiteral(".missing")), EsxFileOperationError);
}

TEST(WebDownloaderHttps, ATrustedServerAnswersAndASecureAddressNeverFallsBackToPlainHttp)
{
  TsxTestHttpServer secure(TsxTestHttpServer::Scheme::Https);
  TsxTestHttpServer plain;
  // Trusting the test server's own authority lets the secure requests below succeed.
  TsxWebDownloader::SetCAFile(secure.CAFile());
  secure.SetBody("/v.txt", "1.0.0.2");
  secure.SetBody("/moved.txt", "still secure");
  // A redirect that stays on the secure server is followed.
  secure.SetFault("/inside.txt", Fault::Redirect, 0, "/moved.txt");
  plain.SetBody("/v.txt", "downgraded");
  // This redirect points at the plain server's http URL.
  secure.SetFault("/outside.txt", Fault::Redirect, 0, plain.Url("/v.txt").toLatin1());

  QString error, text;
  TsxWebDownloader::DownloadText(secure.Url("/v.txt"), error, text);
  EXPECT_EQ(text, QStringLiteral("1.0.0.2"));
  TsxWebDownloader::DownloadText(secure.Url("/inside.txt"), error, text);
  EXPECT_EQ(text, QStringLiteral("still secure"));
  EXPECT_THROW(TsxWebDownloader::DownloadText(secure.Url("/outside.txt"), error, text), EsxInternetError);
  // The plain server saw no request, so the redirect was refused before it was followed.
  EXPECT_EQ(plain.RequestCount(), 0);

  EXPECT_NO_THROW(TsxWebDownloader::RequireSecureAddress(secure.Url("/v.txt")));
  // RequireSecureAddress accepts the https address and raises for the http one.
  EXPECT_THROW(TsxWebDownloader::RequireSecureAddress(plain.Url("/v.txt")), EsxInternetError);

  // Clearing the CA file also leaves no custom authority set for later tests.
  TsxWebDownloader::SetCAFile(QString());
  EXPECT_THROW(TsxWebDownloader::DownloadText(secure.Url("/v.txt"), error, text), EsxInternetError)
    << "the system's authorities do not know the test-made one";
}
