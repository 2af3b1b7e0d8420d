/*
 * Tests the quote updater end to end against an HTTPS test server. Each test publishes a
 * compressed quote file next to its version and MD5 files, builds a feed over a fresh instrument
 * list, and runs one update session. It then checks which outcome callback fired, the stored quote
 * version, the rates, the requested paths and the log. SetUp points the web downloader at the
 * server and TearDown clears it. RunSession is the only wait, and it ends only when both the
 * session flag and the worker thread say the session is over.
 */
#include "core/sxErrorLogger.h"
#include "core/sxMoneyInstruments.h"
#include "online/sxHashingRoutines.h"
#include "online/sxInstrumentRatesUpdater.h"
#include "online/sxWebDownloader.h"
#include "persistence/sxCompressedForm.h"
#include "sxOnlineTestHelpers.h"
#include "support/sxTestHttpServer.h"
#include "support/sxTestSupport.h"

#include <QFile>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>

using sxOnlineTest::WaitUntil;
using sxTest::TsxTestHttpServer;

namespace {

// SetUp serves a version text at this path. The quote file sits at cFile, and Publish adds its
// version and MD5 files beside it under the ".version.txt" and ".md5.txt" suffixes.
const QByteArray cProbe = "/download/latest/Tallyra.exe.version.txt";
const QByteArray cFile = "/download/latest/SecuritiesQuotes.qdt";

// Exposes the protected Thread so RunSession can see whether the worker has finished, and inherits
// the updater's constructors unchanged.
class TsxTestFeed : public TsxInstrumentRatesUpdater
{
public:
  using TsxInstrumentRatesUpdater::Thread;
  using TsxInstrumentRatesUpdater::TsxInstrumentRatesUpdater;
};

// Splits on CRLF and drops empty lines. The log file is removed before each table case, so a
// filter counts only that case's lines.
QStringList LogLines()
{
  return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()))
    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// AAttributes is pasted in verbatim, so callers pass raw XML attributes such as OwnerCode="MICEX".
QString Owner(const char* AAttributes, const QString& AQuotes)
{
  return QStringLiteral("<OwnedQuotes %1>%2</OwnedQuotes>").arg(QString::fromUtf8(AAttributes), AQuotes);
}

// The value is inserted as given, so text such as " 100,25 " or "много" reaches the parser with
// its spaces, comma or letters intact.
QString Quote(const char* ACode, const QString& AName, const char* AValue)
{
  return QStringLiteral("<Quote><Code>%1</Code><Name>%2</Name><Value>%3</Value></Quote>")
    .arg(QString::fromUtf8(ACode), AName, QString::fromUtf8(AValue));
}

// ARoot lets a case build a root named "quotes" instead of "Quotes", to show that an unmatched
// root applies nothing.
QString Quotes(const QString& AOwners, const char* ARoot = "Quotes")
{
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1>%2</%1>").arg(QString::fromUtf8(ARoot), AOwners);
}

class QuoteFeed : public testing::Test
{
protected:
  void SetUp() override
  {
    // The downloader's address and CA file are process-wide settings, so TearDown resets both to
    // empty.
    TsxWebDownloader::SetServerAddress(Server.BaseUrl());
    TsxWebDownloader::SetCAFile(Server.CAFile());
    Server.SetBody(cProbe, "1.0.0.1");
    // Each test starts from an empty list whose default owner is MICEX.
    List = TsxCustomMoneyInstrumentList::CreateList();
    List->SetDefaultOwner("MICEX");
  }

  void TearDown() override
  {
    // The feed is torn down before it is destroyed, in the same order the table test uses between
    // its cases.
    if (Feed)
      Feed->teardown();
    Feed.reset();
    TsxWebDownloader::SetServerAddress(QString());
    TsxWebDownloader::SetCAFile(QString());
  }

  void MakeFeed(const QString& AAddress)
  {
    // The feed writes straight into List. Feed is declared after List, so it is also destroyed
    // before the list it points at.
    Feed = std::make_unique<TsxTestFeed>(nullptr, AAddress, &sxCreateRatesThread<TsxQuoteUpdateThread>, List.get());
    Feed->setObjectName(QStringLiteral("SecuritiesQuotes"));
    Feed->init();
    // The counters are atomic because the wait loop reads them while the session may still be
    // running.
    Feed->SetOnUpdateSuccess([this](TsxCustomUpdater*) { ++Succeeded; });
    Feed->SetOnUpToDate([this](TsxCustomUpdater*) { ++UpToDate; });
    Feed->SetOnUpdateFailed([this](TsxCustomUpdater*, const EsxException& E) {
      FailedMessage = E.Message();
      ++Failed;
    });
  }

  void Publish(const QByteArray& AVersion, const QString& AXml, const QByteArray& APublishedDigestOf = {})
  {
    // The MD5 covers the compressed bytes that are served, not the XML.
    const QByteArray body = sxCompressedForm::Encode(AXml.toUtf8());
    Server.SetBody(cFile, body);
    Server.SetBody(cFile + ".version.txt", AVersion + "\r\n");
    // Passing other bytes, such as "something else", makes the published digest disagree with the
    // body.
    Server.SetBody(cFile + ".md5.txt",
                   sxHashingRoutines::MD5OfBytes(APublishedDigestOf.isNull() ? body : APublishedDigestOf));
  }

  // One session, from the start to the worker's end.
  bool RunSession()
  {
    Feed->StartUpdate(false);
    // Returns false after 10 s. Callers wrap it in ASSERT_TRUE so a stuck session fails the test
    // instead of reading half-written results.
    return WaitUntil(
      [this] {
        const auto thread = Feed->Thread();
        // Both conditions are checked because the session flag can drop before the worker ends. A
        // missing thread counts as finished.
        return !Feed->UpdateSessionActive() && (!thread || thread->Finished());
      },
      10000);
  }

  double Rate(const char* AOwner, const char* ACode) const
  {
    const TsxCustomMoneyInstrument* instrument = List->GetInstrument(AOwner, ACode);
    // Returns -1 for a missing instrument, which matches the "-1 absent" convention in the table.
    return instrument ? instrument->Rate() : -1;
  }

  TsxTestHttpServer Server{TsxTestHttpServer::Scheme::Https};
  std::unique_ptr<TsxCustomMoneyInstrumentList> List;
  std::unique_ptr<TsxTestFeed> Feed;
  std::atomic<int> Succeeded{0};
  std::atomic<int> UpToDate{0};
  std::atomic<int> Failed{0};
  QString FailedMessage;
};

} // namespace

// Every case reseeds the list, republishes the files and runs exactly one session on a new feed.
TEST_F(QuoteFeed, QuoteFilesAsATable)
{
  struct Case
  {
    const char* name;
    QByteArray storedVersion;
    QByteArray publishedVersion;
    QString xml;
    bool wrongDigest;
    // expected
    const char* outcome; // "updated", "up to date", "failed"
    QByteArray versionAfter;
    // Each key is "OWNER:CODE". The loop below splits it at the colon, so "MICEX:SBER" looks up
    // owner MICEX, code SBER.
    std::vector<std::pair<const char*, double>> rates; // "OWNER:CODE" -> rate; -1 absent
    // When it is non-empty, exactly one log line must contain this text.
    QString logLine;
  };
  // The name has surrounding spaces and a tab, and one value uses a comma decimal with spaces.
  // Both are expected to parse, as 92.5 and 100.25.
  const QString pointAndComma =
    Owner(R"(OwnerCode="MICEX" Currency="RUB" OwnerName="Биржа")",
          Quote("GAZP", QStringLiteral("  Газпром\t"), "92.5") + Quote("SBER", QStringLiteral("Сбербанк"), " 100,25 "));
  const Case cases[] = {
    {"a version equal to the stored one is not downloaded",
     "2.0.0.1",
     "2.0.0.1",
     pointAndComma,
     false,
     "up to date",
     "2.0.0.1",
     {{"MICEX:GAZP", 50}, {"MICEX:SBER", -1}},
     {}},
    {"a newer file: point and comma both read",
     "2.0.0.1",
     "2.0.0.2",
     pointAndComma,
     false,
     "updated",
     "2.0.0.2",
     {{"MICEX:GAZP", 92.5}, {"MICEX:SBER", 100.25}},
     {}},
    {"a list without a version always reads",
     "",
     "2.0.0.2",
     pointAndComma,
     false,
     "updated",
     "2.0.0.2",
     {{"MICEX:GAZP", 92.5}, {"MICEX:SBER", 100.25}},
     {}},
    {"zero, negative and unreadable values are skipped",
     "2.0.0.1",
     "2.0.0.2",
     Owner(R"(OwnerCode="MICEX")",
           Quote("GAZP", QStringLiteral("Газпром"), "0") + Quote("LKOH", QStringLiteral("Лукойл"), "-1") +
             Quote("SBER", QStringLiteral("Сбербанк"), "много") + Quote("VTBR", QStringLiteral("ВТБ"), "0.03")),
     false,
     "updated",
     "2.0.0.2",
     {{"MICEX:GAZP", 50}, {"MICEX:LKOH", -1}, {"MICEX:SBER", -1}, {"MICEX:VTBR", 0.03}},
     {}},
    {"a root of another case applies nothing and still stores the version",
     "2.0.0.1",
     "2.0.0.2",
     Quotes(pointAndComma, "quotes"),
     false,
     "updated",
     "2.0.0.2",
     {{"MICEX:GAZP", 50}, {"MICEX:SBER", -1}},
     {}},
    {"an owner without quotes is logged",
     "2.0.0.1",
     "2.0.0.2",
     Owner(R"(OwnerCode="MICEX")", {}) + Owner(R"(OwnerCode="RTS")", Quote("SBER", QStringLiteral("Сбербанк"), "300")),
     false,
     "updated",
     "2.0.0.2",
     {{"MICEX:GAZP", 50}, {"RTS:SBER", 300}},
     QStringLiteral("QuoteMiss: MICEX")},
    {"a wrong MD5 changes no rate and no version",
     "2.0.0.1",
     "2.0.0.2",
     pointAndComma,
     true,
     "failed",
     "2.0.0.1",
     {{"MICEX:GAZP", 50}, {"MICEX:SBER", -1}},
     {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List->Clear();
    // GAZP is seeded at 50 so that cases which apply nothing leave 50 visible, while unseeded
    // codes read as -1.
    List->AddInstrument("GAZP", QStringLiteral("старое имя"), 50, QUuid(), "MICEX", "USD", QString());
    List->SetQuoteVersion(c.storedVersion);
    // Only complete documents, such as the lowercase-root case, start with "<?xml". Every other
    // case is wrapped in the default root here.
    const QString xml = c.xml.startsWith(QLatin1String("<?xml")) ? c.xml : Quotes(c.xml);
    Publish(c.publishedVersion, xml, c.wrongDigest ? QByteArray("something else") : QByteArray());
    // Clears the request log, counters and error log so each case sees only its own traffic and
    // messages.
    Server.ClearLog();
    Succeeded = UpToDate = Failed = 0;
    QFile::remove(TsxErrorLogger::LogFileName());
    MakeFeed(Server.Url(QString::fromLatin1(cFile)));

    ASSERT_TRUE(RunSession());
    // The first counter equal to 1 decides the outcome. For example, Succeeded == 1 gives
    // "updated", whatever the others hold, and no counter at 1 gives "none".
    const QString outcome = Succeeded == 1  ? QStringLiteral("updated")
                            : UpToDate == 1 ? QStringLiteral("up to date")
                            : Failed == 1   ? QStringLiteral("failed")
                                            : QStringLiteral("none");
    EXPECT_EQ(outcome, QString::fromLatin1(c.outcome)) << FailedMessage.toStdString();
    EXPECT_EQ(List->QuoteVersion(), c.versionAfter);
    // The file itself must be fetched unless the outcome is up to date. The failed-digest case
    // downloads it and only then rejects it.
    EXPECT_EQ(Server.Paths().contains(QString::fromLatin1(cFile)),
              QString::fromLatin1(c.outcome) != QLatin1String("up to date"));
    for (const auto& [key, rate] : c.rates) {
      const QList<QByteArray> parts = QByteArray(key).split(':');
      EXPECT_DOUBLE_EQ(Rate(parts[0].constData(), parts[1].constData()), rate) << key;
    }
    if (!c.logLine.isEmpty()) {
      EXPECT_EQ(LogLines().filter(c.logLine).size(), 1);
    }
    // The list must pass its own validity check after every case, including the failed one.
    EXPECT_TRUE(List->valid());
    // The feed is dropped per case so the next MakeFeed starts with no worker or session left
    // over.
    Feed->teardown();
    Feed.reset();
  }
}

TEST_F(QuoteFeed, AQuoteUpdatesTitleOwnerAndCurrencyButOwnersDoNotInheritNames)
{
  // The seeded GAZP has a different title, currency and owner title, so the update must overwrite
  // each of them.
  List->AddInstrument("GAZP", QStringLiteral("старое имя"), 50, QUuid(), "MICEX", "USD",
                      QStringLiteral("Старая биржа"));
  const QUuid gazpID = List->GetInstrument("MICEX", "GAZP")->ID();
  std::atomic<int> rateEvents{0};
  // Counts rate-changed notifications. The two published quotes give 2, one per quote written.
  List->SetOnRateChanged([&rateEvents](int) { ++rateEvents; });
  Publish("3.0.0.0", Quotes(Owner(R"(OwnerCode="MICEX" Currency="RUB" OwnerName="Биржа")",
                                  Quote("GAZP", QStringLiteral("Газпром"), "170.1")) +
                            Owner(R"(OwnerCode="SPB")", Quote("AAPL", QStringLiteral("Apple"), "200"))));
  MakeFeed(Server.Url(QString::fromLatin1(cFile)));
  ASSERT_TRUE(RunSession());
  ASSERT_EQ(Succeeded, 1) << FailedMessage.toStdString();

  const TsxCustomMoneyInstrument* gazp = List->GetInstrument("MICEX", "GAZP");
  ASSERT_NE(gazp, nullptr);
  // The instrument keeps its ID, so the published quote changes the entry that was there instead
  // of adding a second one.
  EXPECT_EQ(gazp->ID(), gazpID) << "the instrument is updated, not added again";
  EXPECT_EQ(gazp->Title(), QStringLiteral("Газпром"));
  EXPECT_EQ(gazp->OwnerTitle(), QStringLiteral("Биржа"));
  EXPECT_EQ(gazp->Currency(), QByteArray("RUB"));
  EXPECT_DOUBLE_EQ(gazp->Rate(), 170.1);

  const TsxCustomMoneyInstrument* apple = List->GetInstrument("SPB", "AAPL");
  ASSERT_NE(apple, nullptr);
  // The SPB owner has no OwnerName or Currency attribute, so AAPL must come out with empty values
  // rather than the MICEX owner's.
  EXPECT_TRUE(apple->OwnerTitle().isEmpty()) << "no owner name carried over from the owner before";
  EXPECT_TRUE(apple->Currency().isEmpty());
  EXPECT_DOUBLE_EQ(apple->Rate(), 200);
  EXPECT_EQ(rateEvents, 2);
  EXPECT_EQ(List->QuoteVersion(), QByteArray("3.0.0.0"));
}

TEST_F(QuoteFeed, AStopDuringALongFileKeepsWhatWasWrittenAndTheNextCheckReadsItAgain)
{
  QString quotes;
  // Builds 2000 quotes, Q0 to Q1999, so the stop lands long before the end of the file.
  for (int i = 0; i < 2000; ++i)
    quotes += Quote(QByteArray("Q" + QByteArray::number(i)).constData(), QStringLiteral("Бумага"), "1.5");
  Publish("4.0.0.0", Quotes(Owner(R"(OwnerCode="MICEX")", quotes)));
  List->SetQuoteVersion("3.0.0.0");
  MakeFeed(Server.Url(QString::fromLatin1(cFile)));
  std::atomic<int> written{0};
  // the rate events run on the worker, after each quote's lock is released
  List->SetOnRateChanged([this, &written](int) {
    // Stops the feed from inside the tenth rate notification.
    if (++written == 10)
      Feed->Stop();
  });
  ASSERT_TRUE(RunSession());
  // No outcome callback fires for a stopped session, and the version stays at 3.0.0.0. The second
  // run therefore sees an older version and reads the whole file again.
  EXPECT_EQ(List->Count(), 10) << "the quote at which the stop came is the last one";
  EXPECT_EQ(Succeeded, 0);
  EXPECT_EQ(Failed, 0);
  EXPECT_EQ(List->QuoteVersion(), QByteArray("3.0.0.0")) << "a file read in part never stores its version";

  // Removes the handler so the second session runs to its end.
  List->SetOnRateChanged(nullptr);
  ASSERT_TRUE(RunSession());
  EXPECT_EQ(Succeeded, 1);
  EXPECT_EQ(List->Count(), 2000);
  EXPECT_EQ(List->QuoteVersion(), QByteArray("4.0.0.0"));
}

TEST_F(QuoteFeed, AQuoteFileOnAPlainHttpAddressIsRefused)
{
  // Built without the Https scheme the fixture's server uses, so its URL is a plain address.
  TsxTestHttpServer plain;
  const QByteArray body = sxCompressedForm::Encode(
    Quotes(Owner(R"(OwnerCode="MICEX")", Quote("GAZP", QStringLiteral("Газпром"), "1"))).toUtf8());
  plain.SetBody(cFile, body);
  plain.SetBody(cFile + ".version.txt", "9.0.0.0");
  plain.SetBody(cFile + ".md5.txt", sxHashingRoutines::MD5OfBytes(body));
  MakeFeed(plain.Url(QString::fromLatin1(cFile)));
  ASSERT_TRUE(RunSession());
  EXPECT_EQ(Failed, 1);
  EXPECT_TRUE(FailedMessage.contains(QStringLiteral("https://"))) << FailedMessage.toStdString();
  EXPECT_EQ(plain.RequestCount(), 0) << "nothing is asked of a server that cannot prove who it is";
  EXPECT_EQ(List->Count(), 0);
  EXPECT_TRUE(List->QuoteVersion().isEmpty());
}
