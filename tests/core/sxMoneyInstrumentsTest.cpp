// Instruments, their lists and events, and the built-in lists.

#include "core/sxErrorLogger.h"
#include "core/sxGUIDRoutines.h"
#include "core/sxGlobalInstruments.h"

#include "support/sxTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Fixed IDs let the tests add instruments with known IDs and then try to reuse them.
const QUuid IdA = QUuid::fromString(QStringLiteral("{11111111-1111-1111-1111-111111111111}"));
const QUuid IdB = QUuid::fromString(QStringLiteral("{22222222-2222-2222-2222-222222222222}"));

// Records the list's events as text.
struct TsxEventLog
{
  // Turns each list event into a line: "rate <index>" and "updated <ID text> <owner>". The lambdas
  // capture this, so the log object's address must stay fixed while the list can raise events.
  explicit TsxEventLog(TsxCustomMoneyInstrumentList& AList)
  {
    AList.SetOnRateChanged([this](int i) { Lines.push_back("rate " + std::to_string(i)); });
    AList.SetOnInstrumentUpdated([this](const QUuid& id, const QByteArray& owner) {
      Lines.push_back("updated " + sxGUIDRoutines::GUIDToText(id).toStdString() + " " + owner.toStdString());
    });
  }
  std::vector<std::string> Lines;
};

std::string Text(const QUuid& AID)
{
  return sxGUIDRoutines::GUIDToText(AID).toStdString();
}

} // namespace

// AddInstrument returns the new index or a negative code. -2 means the owner and code are already
// there, ignoring case. -3 means an empty code, and -4 means the ID is taken; the ID check comes
// first. The same code under another owner is accepted.
TEST(MoneyInstruments, AddInstrumentAnswersTheIndexOrWhyNothingWasAdded)
{
  auto list = TsxCustomMoneyInstrumentList::CreateList();
  EXPECT_EQ(list->AddInstrument("SBER", "Сбербанк", 100, IdA, "MICEX", "RUB", "ММВБ-РТС"), 0);
  struct Case
  {
    const char* name;
    QByteArray code, owner;
    QUuid id;
    int expected;
  };
  const Case cases[] = {
    {"same owner and code", "sber", "micex", QUuid(), -2},
    {"same ID", "GAZP", "MICEX", IdA, -4},
    {"empty code", "", "MICEX", QUuid(), -3},
    {"empty code and same ID: the ID check wins", "", "MICEX", IdA, -4},
    {"same code and ID", "SBER", "MICEX", IdA, -4},
    {"same code of another owner", "SBER", "RTS", IdB, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list->AddInstrument(c.code, "x", 1, c.id, c.owner, "RUB", ""), c.expected) << c.name;
  // Two entries so far: SBER from the first add and the same code under RTS.
  EXPECT_EQ(list->Count(), 2);

  // A null ID is replaced by a generated one. Appointment joins the owner and code with a colon.
  const int fresh = list->AddInstrument("GAZP", "Газпром", 200, QUuid(), "MICEX", "RUB", "");
  EXPECT_EQ(fresh, 2);
  EXPECT_FALSE(list->GetInstruments(fresh)->ID().isNull());
  EXPECT_EQ(list->GetInstruments(0)->Appointment(), QByteArray("MICEX:SBER"));
  EXPECT_EQ(list->GetInstruments(0)->IDtext(), sxGUIDRoutines::GUIDToText(IdA));
  // Owner titles match regardless of case; an owner added without a title gives an empty string.
  EXPECT_EQ(list->GetOwnerTitle("micex"), QStringLiteral("ММВБ-РТС"));
  EXPECT_EQ(list->GetOwnerTitle("RTS"), QString());
  EXPECT_TRUE(list->valid());
}

// Each add raises a rate event and then an updated event for that index. Setting an equal rate
// raises nothing, whether through the list or through the instrument. An unknown code throws
// EListError.
TEST(MoneyInstruments, EachAddAnnouncesTheRateOnceAndAnEqualRateNothing)
{
  auto list = TsxCustomMoneyInstrumentList::CreateList();
  TsxEventLog log(*list);
  list->AddInstrument("SBER", "Сбербанк", 100, IdA, "MICEX", "RUB", "");
  list->AddInstrument("GAZP", "Газпром", 200, IdB, "MICEX", "RUB", "");
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"rate 0", "updated " + Text(IdA) + " MICEX", "rate 1",
                                                 "updated " + Text(IdB) + " MICEX"}));
  log.Lines.clear();
  list->SetRate("MICEX", "SBER", 100);
  list->GetInstruments(1)->SetRate(200);
  EXPECT_TRUE(log.Lines.empty());
  list->SetRate("MICEX", "GAZP", 201);
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"rate 1", "updated " + Text(IdB) + " MICEX"}));
  EXPECT_THROW(list->SetRate("MICEX", "NONE", 1), EListError);

  // International: per owner, compared by the storage text.
  TsxCurrencyList currencies;
  // Rates are kept per owner. The default owner picks whose rate Rate() gives, which is 80 for RUS
  // further down.
  currencies.SetDefaultOwner("RUS");
  TsxEventLog clog(currencies);
  currencies.AddCurrency("USD", "USA", QStringLiteral("Доллар"), sxGUIDRoutines::GUIDToText(IdA), 1);
  currencies.SetRate("RUS", "USD", 80);
  clog.Lines.clear();
  // 80 and 80.0 give the same storage text, so no event follows.
  currencies.SetRate("RUS", "USD", 80.0);
  EXPECT_TRUE(clog.Lines.empty());
  currencies.SetRate("UKR", "USD", 0); // a first rate of 0 is still a new rate
  EXPECT_EQ(clog.Lines, (std::vector<std::string>{"rate 0", "updated " + Text(IdA) + " UKR"}));
  // The currency is found by code regardless of case.
  EXPECT_DOUBLE_EQ(currencies.GetCurrency("usd")->Rate(), 80);
}

// Setters throw with the message shown and leave the value as it was. Changing a code's case, or
// using a code taken only under another owner, is allowed.
TEST(MoneyInstruments, SettersRefuseDuplicateCodesAndIDs)
{
  auto list = TsxCustomMoneyInstrumentList::CreateList();
  list->AddInstrument("SBER", "Сбербанк", 100, IdA, "MICEX", "RUB", "");
  list->AddInstrument("GAZP", "Газпром", 200, IdB, "MICEX", "RUB", "");
  TsxCustomMoneyInstrument* gazp = list->GetInstruments(1);
  try {
    gazp->SetCode("SBER");
    FAIL() << "no exception";
  } catch (const EsxException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Невозможно установить неуникальный код валюты \"SBER\"!"));
  }
  try {
    gazp->SetID(IdA);
    FAIL() << "no exception";
  } catch (const EsxException& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Невозможно установить неуникальный идентификатор валюты \"%1\"!")
                             .arg(sxGUIDRoutines::GUIDToText(IdA)));
  }
  EXPECT_EQ(gazp->Code(), QByteArray("GAZP"));
  gazp->SetCode("gazp"); // its own code in another case is no duplicate
  EXPECT_EQ(gazp->Code(), QByteArray("gazp"));
  gazp->SetOwnerCode("RTS");
  gazp->SetCode("SBER"); // another owner: allowed
  EXPECT_TRUE(list->valid());
}

TEST(MoneyInstruments, UnreadableStoredRateIsMissingNeverOne)
{
  TsxCurrencyList list;
  list.AddCurrency("USD", "USA", QStringLiteral("Доллар"), sxGUIDRoutines::GUIDToText(IdA), 1);
  TsxCurrency* usd = list.GetCurrency("USD");
  // Entries are "OWNER=rate", read leniently, so "80,5" gives 80.5. An unreadable rate keeps its
  // owner entry, in order, with rate 0, and logs the text, code and owner. An unknown owner also
  // gives 0.
  usd->SetRatesText({QStringLiteral("RUS=80,5"), QStringLiteral("UKR=abc"), QStringLiteral("KAZ=150")});
  EXPECT_DOUBLE_EQ(usd->GetRateEx("RUS"), 80.5);
  EXPECT_DOUBLE_EQ(usd->GetRateEx("KAZ"), 150);
  EXPECT_DOUBLE_EQ(usd->GetRateEx("UKR"), 0);
  EXPECT_DOUBLE_EQ(usd->GetRateEx("CAN"), 0);
  EXPECT_EQ(usd->OwnersCount(), 3);
  EXPECT_EQ(usd->GetOwnerInfo(1).Code, QByteArray("UKR"));
  const QString log = QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName()));
  EXPECT_TRUE(log.contains(QStringLiteral("\"abc\" of USD for UKR"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("for RUS")));
}

TEST(MoneyInstruments, AddCurrencyRefusesABadGUIDText)
{
  TsxCurrencyList list;
  // The GUID text is checked before anything is added, and both overloads throw EConvertError.
  EXPECT_THROW(list.AddCurrency("USD", "USA", QStringLiteral("Доллар"), QStringLiteral("not a guid"), 1),
               EConvertError);
  EXPECT_THROW(list.AddCurrency("USD", QStringLiteral("Доллар"), QStringLiteral("{123}"), 1), EConvertError);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.MainCurrency(), nullptr); // "RUB" is not in the list
}

TEST(MoneyInstruments, AssignMakesAnIndependentCopy)
{
  // Assign copies the currencies, default owner, quote version, titles and rates. The copy is
  // independent: setting 95 in it leaves the global rate at 80.
  TsxCurrencyList copy;
  copy.Assign(sxConstants::GlobalCurrencyList());
  ASSERT_EQ(copy.Count(), 10);
  EXPECT_EQ(copy.DefaultOwner(), QByteArray("RUS"));
  EXPECT_EQ(copy.QuoteVersion(), QByteArray("0.0.0.0"));
  EXPECT_DOUBLE_EQ(copy.GetRateEx("KAZ", "EUR"), 185);
  EXPECT_EQ(copy.GetCurrency("BYR")->Title(), QStringLiteral("Белорусский Рубль (деноминирован)"));
  EXPECT_TRUE(copy.valid());
  copy.SetRate("RUS", "USD", 95);
  EXPECT_DOUBLE_EQ(sxConstants::GlobalCurrencyList().GetRateEx("RUS", "USD"), 80);

  // The copying add: a new list's first currency becomes its main currency.
  TsxCurrencyList other;
  EXPECT_EQ(other.AddInstrument(*copy.GetCurrency("USD")), 0);
  // The copy keeps the source's ID, so a lookup by ID finds index 0.
  EXPECT_EQ(other.GetCurrencyByID(copy.GetCurrency("USD")->ID()), other.GetCurrencies(0));
  EXPECT_EQ(other.MainCurrencyAbbr(), QStringLiteral("USD"));

  // The same Assign works for a general instrument list.
  auto funds = TsxCustomMoneyInstrumentList::CreateList();
  funds->Assign(sxConstants::GlobalMutualFundList());
  EXPECT_EQ(funds->Count(), 19);
  EXPECT_DOUBLE_EQ(funds->GetRateEx("FINAM", "DEPOSIT"), 1327.88);
}

// Start-up filled these lists. The rows pin the built-in data; an owner without a rate reads as 0.
// Metals are looked up with an empty owner.
TEST(MoneyInstruments, BuiltInListsAfterStartUp)
{
  const TsxCurrencyList& currencies = sxConstants::GlobalCurrencyList();
  ASSERT_NE(currencies.MainCurrency(), nullptr);
  EXPECT_EQ(currencies.MainCurrency()->Code(), QByteArray("RUB"));
  EXPECT_EQ(currencies.MainCurrency()->IDtext(), QStringLiteral("{E80B67AB-0E2D-47A6-90D9-8B9783F31391}"));
  struct Rate
  {
    QByteArray owner, code;
    double expected;
  };
  const Rate rates[] = {
    {"RUS", "USD", 80},        {"USA", "USD", 1},       {"CAN", "USD", 0}, {"RUS", "RUB", 1},
    {"BLR2016", "BYN", 10000}, {"AZE", "AZN", 1},       {"CAN", "CAD", 1}, {"EUR", "UAH", 0.10272277208},
    {"KAZ", "KZT", 1},         {"MDA", "EUR", 15.4035}, {"UKR", "BYR", 0},
  };
  for (const Rate& r : rates)
    EXPECT_DOUBLE_EQ(currencies.GetRateEx(r.owner, r.code), r.expected)
      << r.owner.constData() << "/" << r.code.constData();
  EXPECT_EQ(currencies.Count(), 10);
  EXPECT_TRUE(currencies.valid());

  EXPECT_EQ(sxConstants::GlobalMutualFundList().Count(), 19);
  EXPECT_EQ(sxConstants::GlobalMutualFundList().QuoteVersion(), QByteArray());
  EXPECT_EQ(sxConstants::GlobalMutualFundList().GetOwnerTitle("RAIFFEISEN"), QStringLiteral("Райффайзен Капитал"));
  EXPECT_TRUE(sxConstants::GlobalMutualFundList().valid());
  const auto& securities = sxConstants::GlobalSecuritiesList();
  EXPECT_EQ(securities.Count(), 10);
  EXPECT_EQ(securities.DefaultOwner(), QByteArray("MICEX"));
  EXPECT_DOUBLE_EQ(securities.GetRateEx("MICEX", "HYDR"), 1.1785);
  EXPECT_EQ(securities.GetInstrument("MICEX", "SBER")->Currency(), QByteArray("RUB"));
  const auto& metals = sxConstants::GlobalMetalList();
  EXPECT_EQ(metals.Count(), 4);
  EXPECT_DOUBLE_EQ(metals.GetRateEx("UKR", "GOLD"), 404);
  EXPECT_DOUBLE_EQ(metals.GetRateEx("BLR", "SILVER"), 0.7);
  EXPECT_DOUBLE_EQ(metals.GetInstrument("", "PALLADIUM")->Rate(), 643.72);
  EXPECT_EQ(metals.GetInstrument("", "GOLD")->OwnerTitle(), QString()); // international: no owner of its own
}

// Events wait until the writer releases every list lock. Two SetRate calls made under LockItems
// and LockData raise nothing until UnLockItems. The handler proves that the locks are free by
// reading from another thread within five seconds. Three events in all: one plain, then two
// queued.
TEST(InstrumentsConcurrency, EventsFireOnlyAfterTheWriterReleasesTheListLocks)
{
  TsxCurrencyList list;
  list.AddCurrency("USD", "USA", QStringLiteral("Доллар"), sxGUIDRoutines::GUIDToText(IdA), 1);
  std::vector<bool> lockFreeInHandler;
  list.SetOnRateChanged([&](int) {
    // Another thread can read the list at once: this thread holds none of its locks.
    auto reader = std::async(std::launch::async, [&] { return list.GetRateEx("RUS", "USD"); });
    lockFreeInHandler.push_back(reader.wait_for(5s) == std::future_status::ready);
  });
  list.SetRate("RUS", "USD", 80);
  // A writer that brackets its changes itself: the events wait for its last unlock.
  list.LockItems();
  list.LockData();
  list.SetRate("RUS", "USD", 81);
  list.SetRate("UKR", "USD", 8);
  EXPECT_EQ(lockFreeInHandler.size(), 1u);
  list.UnLockData();
  EXPECT_EQ(lockFreeInHandler.size(), 1u);
  list.UnLockItems();
  EXPECT_EQ(lockFreeInHandler, (std::vector<bool>{true, true, true}));
}

TEST(InstrumentsConcurrency, FourWritersAndAReaderWithASecondLockFinishWithoutDeadlock)
{
  // Four writers each make 300 changes, alternating bare SetRate with guarded changes. The reader
  // takes gridLock and then the list's locks, while the handler takes gridLock after the list
  // raises. The run ends in time only if events fire after the list's locks are released.
  TsxCurrencyList list;
  list.Assign(sxConstants::GlobalCurrencyList());
  // Stands for a grid's lock: the reader takes it before the list's, the handler after.
  std::recursive_mutex gridLock;
  std::atomic<int> handled{0};
  list.SetOnInstrumentUpdated([&](const QUuid&, const QByteArray&) {
    std::lock_guard guard(gridLock);
    handled.fetch_add(1);
  });

  std::atomic<bool> stop{false};
  auto run = std::async(std::launch::async, [&] {
    std::vector<std::thread> threads;
    // A separate owner per writer makes each final rate predictable.
    static const char* const owners[] = {"RUS", "UKR", "KAZ", "BLR"};
    for (int w = 0; w < 4; ++w)
      threads.emplace_back([&, w] {
        for (int i = 1; i <= 300; ++i) {
          if (i % 2) {
            list.SetRate(owners[w], "USD", 70 + i);
          } else { // as the quote feeds do: the list's locks around a change
            TsxItemsLockGuard items(list);
            TsxDataLockGuard data(list);
            list.SetRate(owners[w], "EUR", 90 + i);
          }
        }
      });
    threads.emplace_back([&] {
      double sum = 0;
      do {
        std::lock_guard guard(gridLock);
        sum += list.GetRateEx("RUS", "USD") + list.GetCurrency("EUR")->Rate();
      } while (!stop.load());
      EXPECT_GT(sum, 0);
    });
    for (int w = 0; w < 4; ++w)
      threads[static_cast<size_t>(w)].join();
    stop = true;
    threads.back().join();
  });
  // A deadlocked thread cannot be joined, so the process exits at once instead of hanging the run.
  if (run.wait_for(60s) != std::future_status::ready) {
    std::fprintf(stderr, "deadlock: writers and reader did not finish\n");
    std::_Exit(1);
  }
  // Each rate is new, growing with i, so every change raises one updated event: 4 × 300. The last
  // odd i is 299 (USD) and the last even i is 300 (EUR).
  EXPECT_EQ(handled.load(), 4 * 300);
  EXPECT_DOUBLE_EQ(list.GetRateEx("KAZ", "USD"), 70 + 299);
  EXPECT_DOUBLE_EQ(list.GetRateEx("BLR", "EUR"), 90 + 300);
  EXPECT_TRUE(list.valid());
}
