// Filters between grids: message objects, values in transit, the road from a source
// dispatcher through a filter to a destination dispatcher, and the loading bracket of a
// refresh.

#include "grid/sxCustomFilter.h"
#include "grid/sxGridTypes.h"
#include "platform/sxMessageEvent.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace sxFilterMessages;

// A record travelling between grids.
class TsxTestRecord : public TsxPersistent
{
public:
  TsxTestRecord() = default;
  TsxTestRecord(int AId, bool APass) : Id(AId), Pass(APass) {}
  // Returns a blank record of the same class; Assign then fills in its fields.
  std::unique_ptr<TsxPersistent> NewInstance() const override { return std::make_unique<TsxTestRecord>(); }
  void Assign(const TsxPersistent& ASource) override
  {
    // The static_cast relies on the source being a TsxTestRecord, which holds for every value
    // these tests write.
    const auto& src = static_cast<const TsxTestRecord&>(ASource);
    Id = src.Id;
    Pass = src.Pass;
  }
  int Id = 0;
  bool Pass = false;
};

class TsxPassFilter : public TsxCustomFilter
{
public:
  using TsxCustomFilter::TsxCustomFilter;
  // Accepts or refuses by the record's own Pass flag. Refused records reach the destination
  // through its declined callback.
  bool Accepts(const TsxCustomFilteredValue& AValue) override
  {
    return static_cast<const TsxTestRecord*>(AValue.Value())->Pass;
  }
};

void Pump()
{
  // Messages travel as posted events and may post others in turn, so the loop is run a fixed fifty
  // times to let chains of replies settle.
  for (int i = 0; i < 50; ++i)
    QCoreApplication::processEvents();
}

TsxCustomFilteredValue Value(int AId, bool APass)
{
  // The value owns a fresh record and is marked as an insert. A test that needs another action
  // sets it afterwards.
  return TsxCustomFilteredValue(std::make_unique<TsxTestRecord>(AId, APass), TsxDataChangeAction::dcaInsert);
}

// What reached one destination.
struct TsxSink
{
  std::vector<int> Accepted;
  std::vector<int> Declined;
  std::vector<const TsxPersistent*> Objects;
  int Clears = 0;
  // The three callbacks record accepted ids and pointers, declined ids and clears. They capture
  // this, so a sink must stay at its address for as long as its dispatcher lives.
  std::unique_ptr<TsxCustomFilterDispatcher> Dispatcher = std::make_unique<TsxCustomFilterDispatcher>(
    [this](const TsxPersistent* AValue) {
      Accepted.push_back(static_cast<const TsxTestRecord*>(AValue)->Id);
      Objects.push_back(AValue);
    },
    [this](const TsxPersistent* AValue) { Declined.push_back(static_cast<const TsxTestRecord*>(AValue)->Id); },
    [this](const TsxPersistent*) { ++Clears; });
};

// A destination grid window that records the loading messages it is sent.
class TsxLoadingRecorder : public QObject
{
public:
  // Registering makes TsxHWND treat the recorder as a window for its whole life, so messages can
  // be posted to it.
  TsxLoadingRecorder() { TsxHWND::RegisterWnd(this); }
  ~TsxLoadingRecorder() override { TsxHWND::UnregisterWnd(this); }
  std::vector<quint32> Messages;

protected:
  bool event(QEvent* AEvent) override
  {
    // Every message is recorded and reported handled; any other event goes on to QObject.
    if (const TsxMessageEvent* msg = sxMessages::AsMessage(AEvent)) {
      Messages.push_back(msg->Msg());
      return true;
    }
    return QObject::event(AEvent);
  }
};

// A source window that answers every batch request at once with "all rows sent".
class TsxEmptySource : public QObject
{
public:
  TsxEmptySource() { TsxHWND::RegisterWnd(this); }
  ~TsxEmptySource() override { TsxHWND::UnregisterWnd(this); }
  int Requests = 0;

protected:
  bool event(QEvent* AEvent) override
  {
    // Only batch requests are answered. WParam carries the asking window's address, and the reply
    // goes back there with this source's address in its own WParam.
    if (const TsxMessageEvent* msg = sxMessages::AsMessage(AEvent); msg && msg->Msg() == WM_SX_FILTER_NEXT_BATCH) {
      ++Requests;
      sxMessages::PostMessage(reinterpret_cast<QObject*>(msg->WParam()), WM_SX_FILTER_BATCH_SENT,
                              reinterpret_cast<std::intptr_t>(this), -1);
      return true;
    }
    return QObject::event(AEvent);
  }
};

class TsxProbe : public TsxCustomWndMsgObject
{
public:
  int Seen = 0;
  void HandleMessage(TsxMessageEvent& AMsg, bool& AHandled) override
  {
    // Counts each message before the base class decides whether it is handled, so Seen includes
    // messages left unhandled.
    ++Seen;
    TsxCustomWndMsgObject::HandleMessage(AMsg, AHandled);
  }
};

TEST(WndMsgObject, AnswersMessagesOutsideThePrivateRangeItself)
{
  TsxProbe probe;
  ASSERT_TRUE(TsxHWND::IsWindow(probe.Handle()));
  struct Case
  {
    const char* Name;
    quint32 Msg;
    bool Handled;
  };
  // The case list probes both edges of 1024–32767. The test expects messages outside that range to
  // be answered by the object itself, and private ones to be left unhandled.
  for (const Case& c : {Case{"below 1024", 1023, true}, Case{"first private", 1024, false},
                        Case{"last private", 32767, false}, Case{"above 32767", 32768, true}}) {
    TsxMessageEvent msg(c.Msg, 0, 0);
    // A non-zero preset shows that answering outside the range overwrites the result with 0.
    msg.SetResult(7);
    const bool handled = QCoreApplication::sendEvent(probe.Handle(), &msg);
    EXPECT_EQ(handled, c.Handled) << c.Name;
    if (c.Handled) {
      EXPECT_EQ(msg.Result(), 0) << c.Name;
    }
  }
  // All four messages reached HandleMessage, whether handled or not.
  EXPECT_EQ(probe.Seen, 4);
  // The handler event makes a private message handled with a non-zero answer.
  probe.SetOnMessageHandled([](TsxMessageEvent& AMsg) { AMsg.SetResult(1); });
  // 2000 lies in the private range, so it counts as handled only because of the handler just set.
  TsxMessageEvent msg(2000, 0, 0);
  EXPECT_TRUE(QCoreApplication::sendEvent(probe.Handle(), &msg));
  QObject* handle = probe.Handle();
  {
    // Building and destroying another probe must not unregister this probe's handle.
    TsxProbe other;
  }
  EXPECT_TRUE(TsxHWND::IsWindow(handle));
}

TEST(WndMsgObject, ADestroyedObjectIsNoWindowAndDropsItsQueuedMessages)
{
  QObject* handle = nullptr;
  {
    TsxProbe probe;
    handle = probe.Handle();
    // The message is posted while the probe lives and can only be delivered after it is gone.
    sxMessages::PostMessage(handle, 2000);
  }
  EXPECT_FALSE(TsxHWND::IsWindow(handle));
  Pump(); // nothing is delivered to the destroyed window
}

TEST(FilteredValue, CopyOwnsANewObjectOfTheSameClass)
{
  TsxCustomFilteredValue a = Value(5, true);
  a.SetAction(TsxDataChangeAction::dcaUpdate);
  // The copy must own its own record and carry over the action.
  TsxCustomFilteredValue b(a);
  ASSERT_NE(b.Value(), nullptr);
  EXPECT_NE(b.Value(), a.Value());
  EXPECT_EQ(static_cast<TsxTestRecord*>(b.Value())->Id, 5);
  EXPECT_EQ(b.Action(), TsxDataChangeAction::dcaUpdate);
  // Changing the copy leaves the original's Id at 5, which proves the two records are separate.
  static_cast<TsxTestRecord*>(b.Value())->Id = 6;
  EXPECT_EQ(static_cast<TsxTestRecord*>(a.Value())->Id, 5);
}

class FilterRoad : public testing::Test
{
protected:
  TsxSink Source;
  // DstWindow is a plain QObject, used here only as the window argument of the filters.
  QObject DstWindow;
};

TEST_F(FilterRoad, AcceptedValuesArriveAndRefusedOnesArriveAsDeletions)
{
  TsxSink dst;
  // Building the filter makes it a reader of the source dispatcher and a writer to the
  // destination, as the counts below show.
  TsxPassFilter filter(&DstWindow, Source.Dispatcher.get(), dst.Dispatcher.get(), QString());
  EXPECT_EQ(Source.Dispatcher->ReadersCount(), 1);
  EXPECT_EQ(dst.Dispatcher->WritersCount(), 1);
  EXPECT_TRUE(Source.Dispatcher->IsWriter());
  EXPECT_FALSE(dst.Dispatcher->IsWriter());

  const TsxCustomFilteredValue accepted = Value(1, true);
  const TsxCustomFilteredValue refused = Value(2, false);
  Source.Dispatcher->FilterWrite(&accepted, nullptr);
  Source.Dispatcher->FilterWrite(&refused, nullptr);
  // A null pointer and a value with no record are also written. Neither reaches either callback.
  Source.Dispatcher->FilterWrite(nullptr, nullptr);
  const TsxCustomFilteredValue empty;
  Source.Dispatcher->FilterWrite(&empty, nullptr);
  EXPECT_TRUE(dst.Accepted.empty()) << "values travel by message, not by call";
  Pump();
  EXPECT_EQ(dst.Accepted, std::vector<int>{1});
  EXPECT_EQ(dst.Declined, std::vector<int>{2});
  // The caller keeps its value unchanged.
  EXPECT_EQ(refused.Action(), TsxDataChangeAction::dcaInsert);
  ASSERT_NE(refused.Value(), nullptr);
}

TEST_F(FilterRoad, ThreeFiltersGetThreeIndependentCopiesInWritingOrder)
{
  TsxSink d1, d2, d3;
  TsxPassFilter f1(&DstWindow, Source.Dispatcher.get(), d1.Dispatcher.get(), QString());
  TsxPassFilter f2(&DstWindow, Source.Dispatcher.get(), d2.Dispatcher.get(), QString());
  TsxPassFilter f3(&DstWindow, Source.Dispatcher.get(), d3.Dispatcher.get(), QString());
  for (int id = 1; id <= 3; ++id) {
    const TsxCustomFilteredValue v = Value(id, true);
    Source.Dispatcher->FilterWrite(&v, nullptr);
  }
  Pump();
  for (TsxSink* d : {&d1, &d2, &d3})
    EXPECT_EQ(d->Accepted, (std::vector<int>{1, 2, 3}));
  // Different pointers for the same value: each destination received a copy of its own.
  EXPECT_NE(d1.Objects[0], d2.Objects[0]);
  EXPECT_NE(d2.Objects[0], d3.Objects[0]);

  // Aimed at one filter's window, a value reaches only that filter.
  const TsxCustomFilteredValue v = Value(9, true);
  // Passing a filter's handle as the second argument aims the value at that filter alone.
  Source.Dispatcher->FilterWrite(&v, f2.Handle());
  Pump();
  EXPECT_EQ(d1.Accepted.size(), 3u);
  EXPECT_EQ(d2.Accepted.back(), 9);
  EXPECT_EQ(d3.Accepted.size(), 3u);
}

// Counts the queue messages that reach the filters' windows.
class TsxQueueMessageCounter : public QObject
{
public:
  TsxQueueMessageCounter() { QCoreApplication::instance()->installEventFilter(this); }
  ~TsxQueueMessageCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
  int Writer = 0;
  int Reader = 0;

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override
  {
    if (const TsxMessageEvent* msg = sxMessages::AsMessage(AEvent)) {
      // Counts by message code on any watched object, then lets the event through unchanged.
      Writer += msg->Msg() == WM_SX_FILTER_WRITER_QUEUE ? 1 : 0;
      Reader += msg->Msg() == WM_SX_FILTER_READER_QUEUE ? 1 : 0;
    }
    return QObject::eventFilter(AWatched, AEvent);
  }
};

TEST_F(FilterRoad, ABurstOfValuesTravelsOnOneMessageAndAValueWrittenOnArrivalStillArrives)
{
  TsxSink dst;
  TsxPassFilter filter(&DstWindow, Source.Dispatcher.get(), dst.Dispatcher.get(), QString());
  TsxQueueMessageCounter counter;
  // Odd ids pass and even ones are refused, giving 9 accepted and 8 declined. All 17 share one
  // message on each queue.
  for (int id = 1; id <= 17; ++id) {
    const TsxCustomFilteredValue v = Value(id, id % 2 == 1);
    Source.Dispatcher->FilterWrite(&v, nullptr);
  }
  Pump();
  EXPECT_EQ(dst.Accepted, (std::vector<int>{1, 3, 5, 7, 9, 11, 13, 15, 17}));
  EXPECT_EQ(dst.Declined, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16}));
  // Each wake-up of the event loop costs a system call: a queue takes one message per burst.
  EXPECT_EQ(counter.Writer, 1);
  EXPECT_EQ(counter.Reader, 1);

  // A value the source writes while the destination takes the previous one is not left waiting.
  TsxSink echo;
  bool echoed = false;
  // The dispatcher is replaced before the filter is built, so the filter links to the echoing one.
  echo.Dispatcher = std::make_unique<TsxCustomFilterDispatcher>(
    [&](const TsxPersistent* AValue) {
      echo.Accepted.push_back(static_cast<const TsxTestRecord*>(AValue)->Id);
      // Writes only once, from inside the accept callback, so the new value is written while the
      // reader is still taking the previous one.
      if (!echoed) {
        echoed = true;
        const TsxCustomFilteredValue again = Value(100, true);
        Source.Dispatcher->FilterWrite(&again, nullptr);
      }
    },
    [](const TsxPersistent*) {}, [](const TsxPersistent*) {});
  TsxPassFilter third(&DstWindow, Source.Dispatcher.get(), echo.Dispatcher.get(), QString());
  const TsxCustomFilteredValue first = Value(50, true);
  Source.Dispatcher->FilterWrite(&first, nullptr);
  Pump();
  EXPECT_EQ(echo.Accepted, (std::vector<int>{50, 100}));
  // The value written on arrival also reaches the first destination, which is still linked to the
  // source.
  EXPECT_EQ(dst.Accepted.back(), 100);
}

TEST_F(FilterRoad, ReleasingAFilterUnlinksItAndDropsWhatItStillQueued)
{
  TsxSink dst;
  {
    TsxPassFilter filter(&DstWindow, Source.Dispatcher.get(), dst.Dispatcher.get(), QString());
    const TsxCustomFilteredValue v = Value(1, true);
    // The value is queued, but the filter goes out of scope before any Pump can deliver it.
    Source.Dispatcher->FilterWrite(&v, nullptr);
  }
  EXPECT_EQ(Source.Dispatcher->ReadersCount(), 0);
  EXPECT_EQ(dst.Dispatcher->WritersCount(), 0);
  // After unlinking, asking for reader 0 gives nullptr rather than a stale filter.
  EXPECT_EQ(Source.Dispatcher->GetReader(0), nullptr);
  Pump();
  EXPECT_TRUE(dst.Accepted.empty());
}

TEST_F(FilterRoad, AFilterOutlivesTheDispatchersItConnects)
{
  auto dst = std::make_unique<TsxSink>();
  auto filter = std::make_unique<TsxPassFilter>(&DstWindow, Source.Dispatcher.get(), dst->Dispatcher.get(), QString());
  const TsxCustomFilteredValue v = Value(1, true);
  Source.Dispatcher->FilterWrite(&v, nullptr);
  dst.reset(); // the destination grid goes first
  Pump();      // the queued value finds no destination and is dropped
  Source.Dispatcher.reset();
  filter.reset(); // and the filter still goes away cleanly
  SUCCEED();
}

TEST_F(FilterRoad, ClearingTheSourceClearsEveryDestinationAfterWhatWasOnItsWay)
{
  TsxSink d1, d2;
  TsxPassFilter f1(&DstWindow, Source.Dispatcher.get(), d1.Dispatcher.get(), QString());
  TsxPassFilter f2(&DstWindow, Source.Dispatcher.get(), d2.Dispatcher.get(), QString());
  const TsxCustomFilteredValue v = Value(1, true);
  Source.Dispatcher->FilterWrite(&v, nullptr);
  // FilterClear acts by direct call. The clears are counted before any Pump, and the value queued
  // ahead of them has already been delivered.
  Source.Dispatcher->FilterClear();
  EXPECT_EQ(d1.Clears, 1);
  EXPECT_EQ(d2.Clears, 1);
  // The value written before the clear was delivered before it, never after it.
  EXPECT_EQ(d1.Accepted, std::vector<int>{1});
  Pump();
  // Pumping afterwards brings no second copy of the value taken before the clear.
  EXPECT_EQ(d1.Accepted, std::vector<int>{1});
}

class FilterRefresh : public testing::Test
{
protected:
  TsxSink Source;
  TsxSink Dst;
  // The destination records loading messages, and the source answers each batch request at once.
  TsxLoadingRecorder DstWindow;
  TsxEmptySource SourceWindow;

  int Count(quint32 AMsg) const
  {
    return static_cast<int>(std::count(DstWindow.Messages.begin(), DstWindow.Messages.end(), AMsg));
  }
};

TEST_F(FilterRefresh, AnEmptySourceEndsWithOneBeginAndOneEndOfLoading)
{
  TsxPassFilter filter(&DstWindow, Source.Dispatcher.get(), Dst.Dispatcher.get(), QString());
  // A null second argument lets every linked filter refresh.
  Source.Dispatcher->FilterRefresh(&SourceWindow, nullptr, 0);
  Pump();
  EXPECT_EQ(SourceWindow.Requests, 1);
  EXPECT_EQ(DstWindow.Messages,
            (std::vector<quint32>{sxGridMessages::WM_SX_LOADING_STARTED, sxGridMessages::WM_SX_LOADING_FINISHED}));
  // Once the end of loading is sent, the filter no longer reports loading.
  EXPECT_FALSE(filter.LoadingStarted());
}

TEST_F(FilterRefresh, BackToBackRefreshesEndLoadingOnceAfterTheLast)
{
  TsxPassFilter filter(&DstWindow, Source.Dispatcher.get(), Dst.Dispatcher.get(), QString());
  Source.Dispatcher->FilterRefresh(&SourceWindow, nullptr, 0);
  // Two refreshes are issued before any pumping, yet there is still a single begin–end pair.
  Source.Dispatcher->FilterRefresh(&SourceWindow, nullptr, 0);
  Pump();
  EXPECT_EQ(Count(sxGridMessages::WM_SX_LOADING_STARTED), 1);
  EXPECT_EQ(Count(sxGridMessages::WM_SX_LOADING_FINISHED), 1);
  EXPECT_EQ(filter.RefreshesRunning(), 0);
  // A stray "all sent" reply with no refresh running ends nothing.
  sxMessages::PostMessage(filter.Handle(), WM_SX_FILTER_BATCH_SENT, reinterpret_cast<std::intptr_t>(&SourceWindow), -1);
  Pump();
  EXPECT_EQ(Count(sxGridMessages::WM_SX_LOADING_FINISHED), 1);
}

TEST_F(FilterRefresh, OnlyTheFilterOfTheAskedDestinationRefreshes)
{
  TsxLoadingRecorder otherWindow;
  TsxSink other;
  TsxPassFilter filter(&DstWindow, Source.Dispatcher.get(), Dst.Dispatcher.get(), QString());
  TsxPassFilter otherFilter(&otherWindow, Source.Dispatcher.get(), other.Dispatcher.get(), QString());
  // Naming otherWindow limits the refresh to the filter whose window it is.
  Source.Dispatcher->FilterRefresh(&SourceWindow, &otherWindow, 0);
  Pump();
  EXPECT_TRUE(DstWindow.Messages.empty());
  // Two messages, the begin and end of loading, reach only that window.
  EXPECT_EQ(otherWindow.Messages.size(), 2u);
}

TEST_F(FilterRefresh, AVanishedSourceOrFilterNeverLeavesTheDestinationLoading)
{
  TsxLoadingRecorder silentSource; // takes batch requests and never answers
  {
    TsxPassFilter filter(&DstWindow, Source.Dispatcher.get(), Dst.Dispatcher.get(), QString());
    TsxEmptySource gone;
    // The object lives on but is no longer a window, so the batch request has no one to answer.
    TsxHWND::UnregisterWnd(&gone); // no longer a window
    Source.Dispatcher->FilterRefresh(&gone, nullptr, 5);
    Pump();
    // With the source gone, the filter ends the loading bracket itself.
    EXPECT_EQ(Count(sxGridMessages::WM_SX_LOADING_FINISHED), 1);
    // A filter released in the middle of a refresh closes the bracket it opened.
    sxMessages::PostMessage(filter.Handle(), WM_SX_FILTER_BATCH_SENT, reinterpret_cast<std::intptr_t>(&silentSource),
                            5);
    // Only the filter's own posted events are delivered. Afterwards the filter is expected to be
    // loading again and waiting on silentSource, which never answers.
    QCoreApplication::sendPostedEvents(filter.Handle());
    EXPECT_TRUE(filter.LoadingStarted());
  }
  // There are two brackets: one ended by the vanished source, and one closed when the filter is
  // released mid-refresh.
  EXPECT_EQ(Count(sxGridMessages::WM_SX_LOADING_STARTED), 2);
  EXPECT_EQ(Count(sxGridMessages::WM_SX_LOADING_FINISHED), 2);
}

} // namespace
