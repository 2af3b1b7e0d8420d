/*
 * Checks small platform helpers one by one: whether to select a file or open its folder,
 * conversion between QColor and colour values with red in the low byte, posted and sent messages
 * carried as Qt events, a message box's default answer for its flags, the pinnable clock, and a
 * main-thread wait that keeps delivering a worker's calls. Each test calls a helper directly and
 * compares it with fixed expectations. The second clock test unpins the clock the first one left
 * fixed, changes TZ, and restores TZ afterwards.
 */
#include "platform/sxClock.h"
#include "platform/sxMainThread.h"
#include "platform/sxColor.h"
#include "platform/sxDesktopServices.h"
#include "platform/sxMessageBox.h"
#include "platform/sxMessageEvent.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <thread>
#include <ctime>
#include <gtest/gtest.h>

TEST(DesktopServices, AFileIsSelectedOnlyWhenItExistsAndAFileManagerOffersSelecting)
{
  using sxDesktopServices::ShowKindOf;
  using K = sxDesktopServices::TsxShowKind;
  struct Case
  {
    const char* name;
    bool exists, offered;
    K expected;
  };
  const Case cases[] = {
    {"file there, file manager on the bus", true, true, K::skSelectFile},
    {"file there, no file manager that selects", true, false, K::skOpenFolder},
    {"file gone: its folder, whatever the bus offers", false, true, K::skOpenFolder},
    {"file gone, no file manager", false, false, K::skOpenFolder},
  };
  // Selecting is chosen only when the file exists and a selecting file manager is offered; the
  // three other cases all open the folder.
  for (const Case& c : cases)
    EXPECT_EQ(ShowKindOf(c.exists, c.offered), c.expected) << c.name;
}

TEST(Color, BBGGRRConversion)
{
  // ToQColor reads the value as BBGGRR, so 0xFF0000 has FF in the blue byte and is pure blue.
  // FromQColor packs red 0x12 into the low byte, giving 0x563412.
  EXPECT_EQ(sxColor::ToQColor(0xFF0000), QColor(0, 0, 255));
  EXPECT_EQ(sxColor::ToQColor(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(sxColor::FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
  EXPECT_EQ(sxColor::RGBToColor(1, 2, 3), 0x030201u);
}

namespace {

// Records every message event it gets and answers each with 42, so the test can see the arrival
// order and the value SendMessage returns. Other events go on to QObject.
class Receiver : public QObject
{
public:
  std::vector<std::tuple<quint32, std::intptr_t, std::intptr_t>> Got;

protected:
  bool event(QEvent* AEvent) override
  {
    // AsMessage gives a const pointer, and the cast lets the receiver set the answer through
    // SetResult.
    if (auto* m = const_cast<TsxMessageEvent*>(sxMessages::AsMessage(AEvent))) {
      Got.emplace_back(m->Msg(), m->WParam(), m->LParam());
      m->SetResult(42);
      return true;
    }
    return QObject::event(AEvent);
  }
};

} // namespace

TEST(MessageEvent, PostedMessagesArriveInOrderAndSentOnesAnswer)
{
  Receiver r;
  sxMessages::PostMessage(&r, 1557, 1, 2);
  sxMessages::PostMessage(&r, 1558, 3, 4);
  // Posted messages wait in Qt's queue until sendPostedEvents delivers them, so nothing has
  // arrived yet.
  EXPECT_TRUE(r.Got.empty());
  QCoreApplication::sendPostedEvents(&r);
  ASSERT_EQ(r.Got.size(), 2u);
  EXPECT_EQ(std::get<0>(r.Got[0]), 1557u);
  EXPECT_EQ(std::get<2>(r.Got[1]), 4);
  EXPECT_EQ(sxMessages::SendMessage(&r, 1559), 42);
  // Posting to no receiver reports failure.
  EXPECT_FALSE(sxMessages::PostMessage(nullptr, 1));
}

TEST(MessageBox, DefaultAnswers)
{
  struct Case
  {
    unsigned flags;
    int answer;
  };
  // Without a DEFBUTTON flag the first button's answer is the default. DEFBUTTON2 and DEFBUTTON3
  // pick the second or third button, so OKCANCEL with DEFBUTTON2 gives IDCANCEL.
  const Case cases[] = {
    {sxMB::OK, IDOK},
    {sxMB::OKCANCEL, IDOK},
    {sxMB::OKCANCEL | sxMB::DEFBUTTON2, IDCANCEL},
    {sxMB::YESNOCANCEL, IDYES},
    {sxMB::YESNOCANCEL | sxMB::DEFBUTTON3, IDCANCEL},
    {sxMB::YESNO | sxMB::DEFBUTTON2, IDNO},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sxMessageBox::DefaultAnswer(c.flags), c.answer) << c.flags;
}

TEST(Clock, PinnedAndAdvanced)
{
  const QDateTime moment(QDate(2023, 1, 5), QTime(13, 4));
  sxClock::SetFixed(moment);
  EXPECT_EQ(sxClock::Now(), moment);
  // Advance takes milliseconds: 60 * 1000 moves the pinned time by 60 seconds.
  sxClock::Advance(60 * 1000);
  EXPECT_EQ(sxClock::Now(), moment.addSecs(60));
  EXPECT_EQ(sxClock::Today(), QDate(2023, 1, 5));
}

TEST(Clock, TodayUnpinnedIsTheSystemsLocalDateInEveryZone)
{
  const QByteArray oldZone = qgetenv("TZ");
  const bool hadZone = qEnvironmentVariableIsSet("TZ");
  // Unpins the clock that the previous test left fixed, so Today follows the system.
  sxClock::Reset();
  // Zones far apart: at most times of day two of them are on different dates.
  for (const char* zone : {"Pacific/Kiritimati", "Europe/Moscow", "America/New_York", "Pacific/Pago_Pago"}) {
    qputenv("TZ", zone);
    tzset();
    // The date is read on both sides of Today, so a midnight passing between the reads still
    // passes the check.
    const QDate before = QDate::currentDate();
    const QDate today = sxClock::Today();
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(today == before || today == after) << zone << ": " << today.toString(Qt::ISODate).toStdString();
  }
  // TZ is restored, or removed if it was unset, and tzset rereads it so later tests see the
  // original zone.
  if (hadZone)
    qputenv("TZ", oldZone);
  else
    qunsetenv("TZ");
  tzset();
}

// A worker that needs a synchronous call into the main thread before it can end: a wait on
// the main thread that delivered no events would never see it end.
TEST(MainThread, AWaitRunsTheCallsOfTheWorkerItWaitsForAndIsBounded)
{
  std::atomic<bool> ended{false};
  bool ranOnMain = false;
  std::thread worker([&] {
    sxMainThread::RunSynchronized([&] { ranOnMain = sxMainThread::IsMainThread(); });
    ended = true;
  });
  // The worker blocks in RunSynchronized until its call has run on the main thread. So ended only
  // becomes true if WaitUntil delivers that call while it waits, within 5000 ms.
  const bool done = sxMainThread::WaitUntil([&] { return ended.load(); }, 5000);
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_TRUE(ranOnMain);

  QElapsedTimer clock;
  clock.start();
  // A condition that never holds returns false once its bound passes. With 150 ms asked, at least
  // 140 ms is accepted for timer granularity, and under 3000 ms shows it does not hang.
  EXPECT_FALSE(sxMainThread::WaitUntil([] { return false; }, 150));
  EXPECT_GE(clock.elapsed(), 140);
  EXPECT_LT(clock.elapsed(), 3000);
}
