// The portfolio updater against the HTTPS test server: the probe, the chain of the four quote
// feeds, rates reaching the portfolio's rows, and going away while a download hangs.

#include "core/sxErrorLogger.h"
#include "core/sxGlobalInstruments.h"
#include "core/sxMoneyInstruments.h"
#include "grid/sxCustomNode.h"
#include "money/sxAccountingGroups.h"
#include "money/sxCategoryRowConfig.h"
#include "money/sxPortfolioCategoryRow.h"
#include "money/sxPortfolioControl.h"
#include "money/sxTestPortfolioFixture.h"
#include "online/sxHashingRoutines.h"
#include "online/sxInstrumentRatesUpdater.h"
#include "online/sxOnlineChecker.h"
#include "online/sxPortfolioUpdater.h"
#include "online/sxWebDownloader.h"
#include "persistence/sxCompressedForm.h"
#include "sxOnlineTestHelpers.h"
#include "support/sxTestHttpServer.h"
#include "support/sxTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <thread>

using sxOnlineTest::WaitUntil;
using sxTest::TsxTestHttpServer;

namespace {

using Columns = TsxPortfolioControlGridColumns;
using ColGetter = TsxVisualCol* (Columns::*)() const;

// These are the four feed files, listed in the same order as Feeds().
const QByteArray cProbe = "/download/latest/Tallyra.exe.version.txt";
const QByteArray cCurrencies = "/download/latest/crqt.qdt";
const QByteArray cFunds = "/download/latest/muqt.qdt";
const QByteArray cMetals = "/download/latest/pmqt.qdt";
const QByteArray cSecurities = "/download/latest/scqt.qdt";
const QByteArray cFeeds[] = {cCurrencies, cFunds, cMetals, cSecurities};

// Same CRLF split as the quote updater test. SetUp removes the log so counts start at zero.
QStringList LogLines()
{
  return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()))
    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QString Quote(const char* ACode, const QString& AName, const char* AValue)
{
  return QStringLiteral("<Quote><Code>%1</Code><Name>%2</Name><Value>%3</Value></Quote>")
    .arg(QString::fromUtf8(ACode), AName, QString::fromUtf8(AValue));
}

// Wraps the quotes in exactly one owner element under the Quotes root.
QString Quotes(const char* AOwnerAttributes, const QString& AQuotes)
{
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Quotes><OwnedQuotes %1>%2</OwnedQuotes></Quotes>")
    .arg(QString::fromUtf8(AOwnerAttributes), AQuotes);
}

class PortfolioUpdaterFixture : public sxTest::TsxPortfolioGridTest<TsxPortfolioControl>
{
protected:
  void SetUp() override
  {
    // The grid fixture is set up first, because MakeUpdater needs FGrid.
    sxTest::TsxPortfolioGridTest<TsxPortfolioControl>::SetUp();
    TsxWebDownloader::SetServerAddress(Server.BaseUrl());
    TsxWebDownloader::SetCAFile(Server.CAFile());
    Server.SetBody(cProbe, "1.0.0.1");
    // Every feed finds a file with nothing in it unless the test publishes one.
    for (const QByteArray& feed : cFeeds)
      Publish(feed, "9.0.0.1", Quotes(R"(OwnerCode="NONE")", Quote("X", QStringLiteral("X"), "1")));
    QFile::remove(TsxErrorLogger::LogFileName());
  }

  void TearDown() override
  {
    // The updater goes first, while the server and grid still exist, and only then are the global
    // downloader settings and the grid released.
    DeleteUpdater();
    TsxWebDownloader::SetServerAddress(QString());
    TsxWebDownloader::SetCAFile(QString());
    sxTest::TsxPortfolioGridTest<TsxPortfolioControl>::TearDown();
  }

  void Publish(const QByteArray& APath, const QByteArray& AVersion, const QString& AXml)
  {
    const QByteArray body = sxCompressedForm::Encode(AXml.toUtf8());
    Server.SetBody(APath, body);
    // Unlike the quote updater test, the version here has no CRLF.
    Server.SetBody(APath + ".version.txt", AVersion);
    Server.SetBody(APath + ".md5.txt", sxHashingRoutines::MD5OfBytes(body));
  }

  void MakeUpdater(const QByteArray& AMainCurrency = "RUB")
  {
    // The updater writes rates into FGrid, and AMainCurrency chooses which currency's rows take
    // list rates (see the CAD case).
    Updater = std::make_unique<TsxPortfolioUpdater>(FGrid, AMainCurrency);
    Updater->SetOnOnline([this](QObject*) { ++OnlineEvents; });
  }

  void DeleteUpdater()
  {
    // Null-safe, because both tests and TearDown call it.
    if (!Updater)
      return;
    Updater->teardown();
    Updater.reset();
  }

  // The order matches cFeeds: currencies, funds, metals, securities.
  std::vector<TsxInstrumentRatesUpdater*> Feeds() const
  {
    return {Updater->CurrencyRatesUpdater(), Updater->MutualFundQuotesUpdater(), Updater->MetallRatesUpdater(),
            Updater->SecuritiesQuotesUpdater()};
  }

  bool AnyFeedActive() const
  {
    for (TsxInstrumentRatesUpdater* feed : Feeds())
      if (feed->UpdateSessionActive())
        return true;
    return false;
  }

  // Counts exact path matches, so Requests(cCurrencies) counts only the file itself and not its
  // .version.txt or .md5.txt.
  int Requests(const QByteArray& APath) const { return Server.Paths().count(QString::fromLatin1(APath)); }

  // Started online: waits until every feed has asked for its version and ended its session.
  bool RunAllFeeds()
  {
    // Done only when every feed has requested its version file at least once, the probe has ended,
    // and no feed session is active. The limit is 15 s.
    Updater->StartUpdate();
    return WaitUntil(
      [this] {
        for (const QByteArray& feed : cFeeds)
          if (Requests(feed + ".version.txt") == 0)
            return false;
        return !Updater->Probing() && !AnyFeedActive();
      },
      15000);
  }

  // The queued rates reach the rows.
  static void Settle() { WaitUntil([] { return false; }, 200); }

  TsxPortfolioCategoryRow* AddHolding(TsxCustomRow* AKind, const QByteArray& ACode, const QString& ATitle,
                                      const QByteArray& ACurrency = "RUB")
  {
    // The row's appointment is the kind's appointment, a colon, then ACode. With code "UKFOND:F1",
    // the funds kind gets "<funds>:UKFOND:F1".
    const TsxAppointment appointment{AKind->Appointment() + ':' + ACode, ATitle};
    // The currency is set only when the new row is a portfolio category row. Otherwise this
    // returns null.
    auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(FGrid->GetRow(FGrid->AddNewRow(&appointment, AKind)));
    if (row)
      row->SetCurrencyID(sxConstants::GlobalCurrencyList().GetCurrency(ACurrency)->ID());
    return row;
  }

  double Value(TsxCustomRow* ARow, ColGetter AColumn) const
  {
    // Reads a cell through a member-function pointer to one of the portfolio column getters, such
    // as &Columns::Rate.
    return FGrid->NodeIn(ARow, (FGrid->PortfolioColumns()->*AColumn)())->Value();
  }
  void SetValue(TsxCustomRow* ARow, ColGetter AColumn, double AValue) const
  {
    FGrid->NodeIn(ARow, (FGrid->PortfolioColumns()->*AColumn)())->SetValue(AValue);
  }

  TsxTestHttpServer Server{TsxTestHttpServer::Scheme::Https};
  std::unique_ptr<TsxPortfolioUpdater> Updater;
  // Incremented by the updater's online callback. RunAllFeeds and the restart test compare it
  // before and after a start.
  int OnlineEvents = 0;
};

} // namespace

TEST(OnlineChecker, OnlyProbes)
{
  struct Case
  {
    const char* Name;
    bool ServerUp;
    bool Online;
  };
  // The down case destroys the server before the checker starts, so the connection is refused.
  const Case cases[] = {{"the server answers", true, true}, {"the server refuses", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto server = std::make_unique<TsxTestHttpServer>(TsxTestHttpServer::Scheme::Https);
    server->SetBody(cProbe, "1.0.0.1");
    TsxWebDownloader::SetServerAddress(server->BaseUrl());
    TsxWebDownloader::SetCAFile(server->CAFile());
    if (!c.ServerUp)
      server.reset(); // nobody listens on the port any more
    std::atomic<int> online{0};
    std::atomic<int> offline{0};
    // A bare checker thread, with no updater around it.
    auto checker = TsxCustomThreadedClass::Create<TsxOnlineCheckerThread>();
    checker->SetOnNoInternet([&](TsxThreadedClass*) { ++offline; });
    checker->SetOnCheckForUpdateStarted([&](TsxThreadedClass*) { ++online; });
    checker->Start();
    ASSERT_TRUE(WaitUntil([&] { return checker->Finished(); }, 10000));
    // Exactly one of the two callbacks fires. The checker leaves LatestVersion empty and, when the
    // server is up, asks for nothing but the probe path.
    EXPECT_EQ(online, c.Online ? 1 : 0);
    EXPECT_EQ(offline, c.Online ? 0 : 1);
    EXPECT_TRUE(checker->LatestVersion().isEmpty());
    if (server) {
      EXPECT_EQ(server->Paths(), QStringList{QString::fromLatin1(cProbe)}) << "nothing but the probe is asked";
    }
  }
  // This is a plain TEST, not the fixture, so it resets the global downloader settings itself.
  TsxWebDownloader::SetServerAddress(QString());
  TsxWebDownloader::SetCAFile(QString());
}

TEST_F(PortfolioUpdaterFixture, OfflineAtStartRunsNoFeed)
{
  // A server that refuses: its port is closed.
  QString refused;
  {
    // The server lives only inside this block, so its URL points at a closed port once the block
    // ends.
    TsxTestHttpServer gone(TsxTestHttpServer::Scheme::Https);
    refused = gone.BaseUrl();
  }
  TsxWebDownloader::SetServerAddress(refused);
  MakeUpdater();
  Updater->StartUpdate();
  ASSERT_TRUE(WaitUntil([this] { return !Updater->Probing(); }, 10000));
  Settle();
  // Exactly one "Online OFF" line and no "Online ON" line are written for one offline start.
  EXPECT_EQ(LogLines().filter(QStringLiteral("Online OFF")).size(), 1);
  EXPECT_TRUE(LogLines().filter(QStringLiteral("Online ON")).isEmpty());
  EXPECT_FALSE(Updater->Online());
  EXPECT_EQ(OnlineEvents, 0);
  EXPECT_FALSE(AnyFeedActive());
  // The fixture's own server got no request, which shows that no feed started.
  EXPECT_EQ(Server.RequestCount(), 0);
}

// However the currency feed ends, the other three follow it, each once.
TEST_F(PortfolioUpdaterFixture, OnlineTheCurrencyFeedRunsFirstAndTheOthersAfterIt)
{
  struct Case
  {
    const char* Name;
    TsxTestHttpServer::Fault CurrencyFault;
    QByteArray FaultPath;
  };
  // The faults cover three cases: a clean run, the currency file answering with a server error,
  // and the currency version file not found.
  const Case cases[] = {
    {"the currencies are updated", TsxTestHttpServer::Fault::None, cCurrencies},
    {"the currency file fails", TsxTestHttpServer::Fault::ServerError, cCurrencies},
    {"the currency version cannot be read", TsxTestHttpServer::Fault::NotFound, cCurrencies + ".version.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Server.ClearLog();
    // The fault is set per case and cleared at the end of it, so the next case starts without it.
    Server.SetFault(c.FaultPath, c.CurrencyFault);
    OnlineEvents = 0;
    MakeUpdater();
    ASSERT_TRUE(RunAllFeeds());
    Settle();
    EXPECT_TRUE(Updater->Online());
    EXPECT_EQ(OnlineEvents, 1);
    const QStringList paths = Server.Paths();
    // Each feed asks for its version once, even when the currency feed failed.
    for (const QByteArray& feed : cFeeds)
      EXPECT_EQ(Requests(feed + ".version.txt"), 1) << feed.constData();
    // every request of the currency feed comes before every request of the others
    qsizetype lastCurrency = -1;
    // firstOther starts at paths.size(), so with no other request the check below passes.
    // lastCurrency starts at -1, so with no currency request it also passes.
    qsizetype firstOther = paths.size();
    for (qsizetype i = 0; i < paths.size(); ++i) {
      // startsWith catches the currency file and its version and MD5 files. For example, currency
      // requests at indexes 1 to 3 and a fund request at 4 give 3 < 4, which passes.
      if (paths[i].startsWith(QString::fromLatin1(cCurrencies)))
        lastCurrency = i;
      else if (paths[i] != QString::fromLatin1(cProbe))
        firstOther = std::min(firstOther, i);
    }
    EXPECT_LT(lastCurrency, firstOther) << paths.join(QLatin1Char(' ')).toStdString();
    // The probe must be the first request of the session.
    EXPECT_EQ(paths.value(0), QString::fromLatin1(cProbe));
    EXPECT_FALSE(AnyFeedActive()) << "every feed's session has ended";
    Server.ClearFault(c.FaultPath);
    DeleteUpdater();
  }
}

TEST_F(PortfolioUpdaterFixture, CurrencyRatesReachTheHoldingsInTheirCurrencyAndTheirSums)
{
  struct Case
  {
    const char* Name;
    QByteArray MainCurrency;
    bool CadWritten;
  };
  // With RUB as main, the CAD row is neither fixed nor main and keeps its rate. With CAD as main,
  // the CAD row takes 61.25.
  const Case cases[] = {
    {"a currency neither fixed nor main keeps its rows", "RUB", false},
    {"the main currency's rows take its rate", "CAD", true},
  };
  // Published once, for both cases.
  Publish(cCurrencies, "9.0.0.2",
          Quotes(R"(OwnerCode="RUS" OwnerName="ЦБ РФ")", Quote("USD", QStringLiteral("Доллар США"), "95.5") +
                                                           Quote("CAD", QStringLiteral("Канадский доллар"), "61.25")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // the case before wrote its rates into the global list too
    sxConstants::InitialiseInstrumentLists();
    FGrid->ClearGrid();
    TsxTreeRow* cash = FGrid->AccountCurrents()->Cash();
    TsxPortfolioCategoryRow* dollars = AddHolding(cash, "USD", QStringLiteral("Доллары"), "USD");
    TsxPortfolioCategoryRow* deposit = AddHolding(FGrid->Investments()->Deposits(), "D1", QStringLiteral("Вклад"), "USD");
    TsxPortfolioCategoryRow* flat = AddHolding(FGrid->Investments()->Realty(), "F1", QStringLiteral("Квартира"), "USD");
    TsxPortfolioCategoryRow* canadian = AddHolding(cash, "CAD", QStringLiteral("Канадские"), "CAD");
    // Amounts are set so the sums can be checked, and a user price is set on the flat.
    SetValue(dollars, &Columns::BringInAmount, 100);
    SetValue(canadian, &Columns::BringInAmount, 10);
    SetValue(flat, &Columns::Rate, 5000000);
    MakeUpdater(c.MainCurrency);
    // Read after MakeUpdater and before the run, so it is the value the RUB case must keep.
    const double cadBefore = Value(canadian, &Columns::Rate);
    ASSERT_TRUE(RunAllFeeds());
    // Rates reach the rows through queued events, so the test waits for the dollar rate before
    // checking anything else.
    ASSERT_TRUE(WaitUntil([&] { return Value(dollars, &Columns::Rate) == 95.5; }));

    EXPECT_DOUBLE_EQ(Updater->CurrencyList()->GetRateEx("RUS", "CAD"), 61.25) << "the list has every quote";
    // The current sum is amount × rate, here 100 × 95.5 = 9550.
    EXPECT_DOUBLE_EQ(Value(dollars, &Columns::CurrentSum), 100 * 95.5);
    // The USD deposit takes the USD rate like the cash row does.
    EXPECT_DOUBLE_EQ(Value(deposit, &Columns::Rate), 95.5);
    EXPECT_DOUBLE_EQ(Value(flat, &Columns::Rate), 5000000) << "a flat keeps the price the user gave it";
    EXPECT_EQ(dollars->CurrencyCode(), QByteArray("USD"));
    EXPECT_EQ(dollars->CurrencyName(), QStringLiteral("Доллар США"));
    // The row's currency name and its config description both take the quote's name.
    EXPECT_EQ(dollars->UserConfig()->Descr(), QStringLiteral("Доллар США"));
    EXPECT_DOUBLE_EQ(sxConstants::GlobalCurrencyList().GetRateEx("RUS", "USD"), 95.5);
    if (c.CadWritten) {
      EXPECT_DOUBLE_EQ(Value(canadian, &Columns::Rate), 61.25);
      // 10 × 61.25 = 612.5.
      EXPECT_DOUBLE_EQ(Value(canadian, &Columns::CurrentSum), 10 * 61.25);
    } else {
      EXPECT_DOUBLE_EQ(Value(canadian, &Columns::Rate), cadBefore);
    }
    DeleteUpdater();
  }
}

TEST_F(PortfolioUpdaterFixture, AnotherFundOfAHeldCompanyIsAddedHidden)
{
  TsxConfigurableMoneyCategoryRow* funds = FGrid->Investments()->MutualFunds();
  // Only F1 is held. F2 comes from the same owner in the same file.
  TsxPortfolioCategoryRow* held = AddHolding(funds, "UKFOND:F1", QStringLiteral("Фонд 1"));
  Publish(cFunds, "9.0.0.2",
          Quotes(R"(OwnerCode="UKFOND" OwnerName="УК Фонд" Currency="USD")",
                 Quote("F1", QStringLiteral("Первый"), "1500") + Quote("F2", QStringLiteral("Второй"), "2100")));
  MakeUpdater();
  ASSERT_TRUE(RunAllFeeds());
  ASSERT_TRUE(WaitUntil([&] { return Value(held, &Columns::Rate) == 1500; }));
  Settle();
  // The stored title is the OwnerName, " - ", then the quote's name.
  EXPECT_EQ(held->StoredTitle(), QStringLiteral("УК Фонд - Первый"));

  TsxPortfolioCategoryRow* added = nullptr;
  // Looks among the funds' children for the row whose appointment ends in ":UKFOND:F2".
  for (int i = 0; i < funds->ChildRowsCount(); ++i)
    if (auto* row = dynamic_cast<TsxPortfolioCategoryRow*>(funds->ChildRow(i));
        row && row->Appointment() == funds->Appointment() + ":UKFOND:F2")
      added = row;
  ASSERT_NE(added, nullptr);
  // The added row is hidden and officially added, takes the owner's USD currency and the published
  // rate.
  EXPECT_TRUE(added->UserConfig()->Hidden());
  EXPECT_TRUE(added->OfficiallyAdded());
  EXPECT_EQ(added->CurrencyCode(), QByteArray("USD"));
  EXPECT_DOUBLE_EQ(Value(added, &Columns::Rate), 2100);
  EXPECT_EQ(added->StoredTitle(), QStringLiteral("УК Фонд - Второй"));
}

// Written on the GUI thread, a list's rate goes straight to the rows.
TEST_F(PortfolioUpdaterFixture, RenamedTickersFindTheirHoldings)
{
  TsxConfigurableMoneyCategoryRow* securities = FGrid->Investments()->Securities();
  TsxPortfolioCategoryRow* novatek = AddHolding(securities, "MICEX:NOTK", QStringLiteral("Новатэк"));
  TsxPortfolioCategoryRow* mts = AddHolding(securities, "MICEX:MTSS", QStringLiteral("МТС"));
  TsxPortfolioCategoryRow* other = AddHolding(securities, "RTS:NOTK", QStringLiteral("Чужой"));
  MakeUpdater();
  // Rates are written into this list directly on this thread, so there is no session and no
  // Settle.
  TsxCustomMoneyInstrumentList* list = Updater->SecuritiesList();
  struct Case
  {
    const char* Name;
    const char* Owner;
    const char* Code;
    double Rate;
    TsxPortfolioCategoryRow* Row;
    QByteArray Appointment;
  };
  // As the case names say, NVTK must rename the NOTK holding, MTSI must price the MTSS holding
  // without renaming it, and an RTS code is not followed.
  const Case cases[] = {
    {"the current code renames a holding under the former one", "MICEX", "NVTK", 1200, novatek, ":MICEX:NVTK"},
    {"the former code reaches the holding of the current one", "MICEX", "MTSI", 280, mts, ":MICEX:MTSS"},
    {"another exchange is not followed", "RTS", "NOTK", 5, other, ":RTS:NOTK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const double before = Value(c.Row, &Columns::Rate);
    list->AddInstrument(c.Code, QStringLiteral("Бумага"), c.Rate, QUuid(), c.Owner, "RUB", QStringLiteral("Биржа"));
    // Every case checks the appointment, so the RTS row and the MTSS row must keep theirs.
    EXPECT_EQ(c.Row->Appointment(), securities->Appointment() + c.Appointment);
    if (QByteArray(c.Owner) == "MICEX") {
      EXPECT_DOUBLE_EQ(Value(c.Row, &Columns::Rate), c.Rate);
      // The title is built from the owner title and the instrument name, as in the fund test.
      EXPECT_EQ(c.Row->StoredTitle(), QStringLiteral("Биржа - Бумага"));
      EXPECT_TRUE(c.Row->OfficiallyAdded());
    } else {
      EXPECT_DOUBLE_EQ(Value(c.Row, &Columns::Rate), before);
    }
  }
}

// Stopped mid-download, every feed's session is released: the next start runs all four again.
TEST_F(PortfolioUpdaterFixture, AStopMidChainLeavesNoFeedDead)
{
  // The currency file never answers, so the chain stays stuck on its first feed.
  Server.SetFault(cCurrencies, TsxTestHttpServer::Fault::Hang);
  MakeUpdater();
  Updater->StartUpdate();
  // Waits for the hanging request, so the stop lands mid-download.
  ASSERT_TRUE(WaitUntil([this] { return Requests(cCurrencies) == 1; }, 10000));
  Updater->Stop();
  ASSERT_TRUE(WaitUntil([this] { return !AnyFeedActive(); }, 5000));
  Settle();
  // After the stop, the funds feed, which would come next in the chain, must never ask for its
  // version.
  EXPECT_EQ(Requests(cFunds + ".version.txt"), 0) << "a stopped chain starts nothing more";

  Server.ClearFault(cCurrencies);
  Server.ClearLog();
  // The same updater is started again. Each feed must run once, so no session stayed marked
  // active.
  ASSERT_TRUE(RunAllFeeds());
  EXPECT_EQ(Requests(cCurrencies), 1);
  for (const QByteArray& feed : cFeeds)
    EXPECT_EQ(Requests(feed + ".version.txt"), 1) << feed.constData();
}

// Going away while a download or the probe hangs: no waiting beyond the bound, and the
// workers left behind touch nothing of what went (the sanitizer builds watch that).
TEST_F(PortfolioUpdaterFixture, DestroyedWhileADownloadHangsReturnsInTime)
{
  struct Case
  {
    const char* Name;
    QByteArray HangingPath;
  };
  // The two cases hang the currency download and the probe itself.
  const Case cases[] = {
    {"the currency file", cCurrencies},
    {"the probe", cProbe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Server.ClearLog();
    Server.SetFault(c.HangingPath, TsxTestHttpServer::Fault::Hang);
    MakeUpdater();
    Updater->StartUpdate();
    // Deletion starts only after the hanging request is in flight.
    ASSERT_TRUE(WaitUntil([&] { return Requests(c.HangingPath) == 1; }, 10000));
    QElapsedTimer timer;
    timer.start();
    DeleteUpdater();
    // Deletion must return within 2.5 s even though the request never answers.
    EXPECT_LT(timer.elapsed(), 2500);
    // the workers left behind end on their own
    Settle();
    // Gives the left-behind workers more time to end before the fault is cleared.
    WaitUntil([] { return false; }, 500);
    // Cleared so the next case and TearDown do not meet a hanging path.
    Server.ClearFault(c.HangingPath);
  }
}

// Restarted or let go of over and over, with the probe at each of its steps: in its download,
// waiting for this thread to take its answer, waiting for it to take its ending, or done. This
// thread never stands out the probe's time limit, no probe left behind reaches what went
// (the sanitizer builds watch that), and a probe that runs to its end still gets its answer
// taken.
TEST_F(PortfolioUpdaterFixture, RestartedOrLetGoOfAtEveryStepOfTheProbe)
{
  enum class Moment
  {
    InItsDownload,
    WaitingForItsAnswerToBeTaken,
    AfterItsAnswer,
  };
  struct Case
  {
    bool Online;
    Moment At;
    bool LetGo; // the updater goes (a close); otherwise it starts again (a new file, a restore)
  };
  // 2 × 3 × 2 = 12 cases, each run for cRounds rounds.
  std::vector<Case> cases;
  for (const bool online : {true, false})
    for (const Moment at : {Moment::InItsDownload, Moment::WaitingForItsAnswerToBeTaken, Moment::AfterItsAnswer})
      for (const bool letGo : {false, true})
        cases.push_back({online, at, letGo});
  // A server that refuses: its port is closed.
  QString refused;
  {
    TsxTestHttpServer gone(TsxTestHttpServer::Scheme::Https);
    refused = gone.BaseUrl();
  }
  constexpr int cRounds = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.Online ? "online" : "offline") << ", moment " << int(c.At)
                                    << (c.LetGo ? ", let go of" : ", started again"));
    TsxWebDownloader::SetServerAddress(c.Online ? Server.BaseUrl() : refused);
    MakeUpdater();
    for (int round = 0; round < cRounds; ++round) {
      Server.ClearLog();
      // The online count before this round's start. AfterItsAnswer waits for it to grow.
      const int online = OnlineEvents;
      Updater->StartUpdate();
      switch (c.At) {
      case Moment::InItsDownload:
        break;
      case Moment::WaitingForItsAnswerToBeTaken:
        // this thread runs no events: the probe's answer waits for it
        for (int i = 0; i < 5000 && c.Online && Requests(cProbe) == 0; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Moves the interrupt a little each round. For example, round 0 sleeps 100 ms and round 4
        // sleeps 120 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + 5 * round));
        break;
      case Moment::AfterItsAnswer:
        // Online, waits for a new online event. Offline, waits for an "Online OFF" line, which is
        // why the log is removed at the end of every round.
        if (c.Online)
          ASSERT_TRUE(WaitUntil([&] { return OnlineEvents > online; }, 5000));
        else
          ASSERT_TRUE(WaitUntil([this] { return LogLines().filter(QStringLiteral("Online OFF")).size() > 0; }, 5000));
        break;
      }
      QElapsedTimer timer;
      timer.start();
      // Letting go deletes the updater and makes a new one. Otherwise StartUpdate is called again
      // over the probe already running.
      if (c.LetGo) {
        DeleteUpdater();
        MakeUpdater();
      } else {
        Updater->StartUpdate();
      }
      // Either step must return within 1 s.
      EXPECT_LT(timer.elapsed(), 1000) << "round " << round;
      QFile::remove(TsxErrorLogger::LogFileName());
    }
    // the last start runs to its end: its answer is taken and the probe ends
    const int online = OnlineEvents;
    Updater->StartUpdate();
    // Waits up to 5 s for the last probe to end. Its answer must then show up as an online event,
    // or an "Online OFF" line when offline.
    EXPECT_TRUE(WaitUntil([this] { return !Updater->Probing(); }, 5000));
    if (c.Online)
      EXPECT_GT(OnlineEvents, online);
    else
      EXPECT_GT(LogLines().filter(QStringLiteral("Online OFF")).size(), 0);
    DeleteUpdater();
    Settle();
    QFile::remove(TsxErrorLogger::LogFileName());
  }
  // Puts the downloader back on the fixture's server after the offline cases pointed it at the
  // closed port.
  TsxWebDownloader::SetServerAddress(Server.BaseUrl());
}

// The portfolio asks for every currency's rate when it takes the list again; a currency with
// no rate from the list's own owner leaves its rows as they are instead of zeroing their sums.
TEST_F(PortfolioUpdaterFixture, ACurrencyWithoutARateOfTheDefaultOwnerKeepsItsRows)
{
  TsxTreeRow* cash = FGrid->AccountCurrents()->Cash();
  TsxPortfolioCategoryRow* lei = AddHolding(cash, "MDL", QStringLiteral("Леи"), "MDL");
  TsxPortfolioCategoryRow* dollars = AddHolding(cash, "USD", QStringLiteral("Доллары"), "USD");
  // The MDL row has its own rate, 3.5, and an amount, 10.
  SetValue(lei, &Columns::Rate, 3.5);
  SetValue(lei, &Columns::BringInAmount, 10);
  MakeUpdater("MDL");
  // Precondition: the currency list holds no RUS rate for MDL.
  ASSERT_DOUBLE_EQ(Updater->CurrencyList()->GetRateEx("RUS", "MDL"), 0);
  // Pushes the whole list's rates into the rows directly, on this thread.
  FGrid->SetCurrentInstrumentRateInRows(Updater->CurrencyList());
  EXPECT_DOUBLE_EQ(Value(lei, &Columns::Rate), 3.5);
  // 10 × 3.5 = 35, so the sum is not zeroed.
  EXPECT_DOUBLE_EQ(Value(lei, &Columns::CurrentSum), 35);
  // USD does have a RUS rate, so its row takes it.
  EXPECT_DOUBLE_EQ(Value(dollars, &Columns::Rate), Updater->CurrencyList()->GetRateEx("RUS", "USD"));
}

// A holding read from a file that held two rows of its code is kept under the code followed
// by ":2": a quote of its instrument prices it as it prices the holding of the plain code.
TEST_F(PortfolioUpdaterFixture, AQuoteReachesTheHoldingsOfItsCodeUnderANumberedCodeToo)
{
  TsxConfigurableMoneyCategoryRow* funds = FGrid->Investments()->MutualFunds();
  TsxConfigurableMoneyCategoryRow* securities = FGrid->Investments()->Securities();
  TsxConfigurableMoneyCategoryRow* metals = FGrid->Investments()->PreciousMetals();
  TsxPortfolioCategoryRow* fund = AddHolding(funds, "UKFOND:F1", QStringLiteral("Фонд"));
  // These rows use codes with ":2" appended, and must be priced like the plain-code rows.
  TsxPortfolioCategoryRow* fund2 = AddHolding(funds, "UKFOND:F1:2", QStringLiteral("Фонд, второй"));
  // F10 only shares the prefix F1, and its preset rate of 7 must survive.
  TsxPortfolioCategoryRow* otherFund = AddHolding(funds, "UKFOND:F10", QStringLiteral("Другой фонд"));
  TsxPortfolioCategoryRow* share = AddHolding(securities, "MICEX:TSTX", QStringLiteral("Бумага"));
  TsxPortfolioCategoryRow* share2 = AddHolding(securities, "MICEX:TSTX:2", QStringLiteral("Бумага, вторая"));
  TsxPortfolioCategoryRow* gold = AddHolding(metals, "GOLD", QStringLiteral("Золото"));
  TsxPortfolioCategoryRow* gold2 = AddHolding(metals, "GOLD:2", QStringLiteral("Золото, второе"));
  SetValue(otherFund, &Columns::Rate, 7);
  MakeUpdater();
  Updater->MutualFundsList()->AddInstrument("F1", QStringLiteral("Первый"), 1500, QUuid(), "UKFOND", "RUB",
                                            QStringLiteral("УК Фонд"));
  Updater->SecuritiesList()->AddInstrument("TSTX", QStringLiteral("Бумага ао"), 280, QUuid(), "MICEX", "RUB",
                                           QStringLiteral("Биржа"));
  // Metals get their rate through SetRate under owner RUS, not through AddInstrument.
  Updater->MetalsList()->SetRate("RUS", "GOLD", 7400.5);
  // Lets the rates reach the rows before the checks.
  Settle();
  const struct
  {
    const char* Name;
    TsxPortfolioCategoryRow* Row;
    double Rate;
  } cases[] = {
    {"the fund", fund, 1500},          {"the fund under \":2\"", fund2, 1500}, {"another fund", otherFund, 7},
    {"the share", share, 280},         {"the share under \":2\"", share2, 280}, {"the gold", gold, 7400.5},
    {"the gold under \":2\"", gold2, 7400.5},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(Value(c.Row, &Columns::Rate), c.Rate) << c.Name;
  // Pricing the ":2" row does not replace the title the user gave it.
  EXPECT_EQ(fund2->StoredTitle(), QStringLiteral("Фонд, второй")) << "the user's title is kept";
}
