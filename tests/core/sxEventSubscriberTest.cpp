// Named events: the subscription registry, the relay base and the display settings.

#include "core/sxCustomEventSubscriber.h"
#include "core/sxDisplaySettingsController.h"
#include "core/sxFloatRoutines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A publisher with two named events, as a period controller offers them.
class IsxTestPeriodPublisher
{
public:
  virtual ~IsxTestPeriodPublisher() = default;
  virtual void SetOnPeriodChanged(std::function<void(QObject*)> AHandler) = 0;
  virtual void SetOnPeriodWidthChanged(std::function<void(QObject*, int)> AHandler) = 0;
};

// The subscriber side: one method per published event, called by the relay.
class IsxTestPeriodical
{
public:
  virtual ~IsxTestPeriodical() = default;
  virtual void PeriodChanged(QObject* Sender) = 0;
  virtual void PeriodWidthChanged(QObject* Sender, int ADelta) = 0;
};

// A QObject publisher that stores one handler per event and calls it with itself as the sender;
// firing with no handler set does nothing.
class TsxTestPeriodController : public QObject, public IsxTestPeriodPublisher
{
public:
  void SetOnPeriodChanged(std::function<void(QObject*)> AHandler) override { OnPeriodChanged = std::move(AHandler); }
  void SetOnPeriodWidthChanged(std::function<void(QObject*, int)> AHandler) override
  {
    OnPeriodWidthChanged = std::move(AHandler);
  }
  void FirePeriod()
  {
    if (OnPeriodChanged)
      OnPeriodChanged(this);
  }
  void FireWidth(int ADelta)
  {
    if (OnPeriodWidthChanged)
      OnPeriodWidthChanged(this, ADelta);
  }
  std::function<void(QObject*)> OnPeriodChanged;
  std::function<void(QObject*, int)> OnPeriodWidthChanged;
};

// Every call of every subscriber lands in one log.
std::vector<std::string>& CallLog()
{
  // One static log shared by every subscriber, so the tests can check the order of calls across
  // subscribers; the fixture clears it before each test.
  static std::vector<std::string> log;
  return log;
}

class TsxTestSubscriber : public QObject, public IsxTestPeriodical
{
public:
  explicit TsxTestSubscriber(std::string AName) : Name(std::move(AName)) {}
  void PeriodChanged(QObject*) override
  {
    CallLog().push_back(Name);
    // OnCall lets a test act from inside a firing, such as subscribing, unsubscribing or
    // destroying another object.
    if (OnCall)
      OnCall();
  }
  void PeriodWidthChanged(QObject*, int ADelta) override
  {
    CallLog().push_back(Name + " width " + std::to_string(ADelta));
  }
  std::string Name;
  std::function<void()> OnCall;
};

class TsxTestPeriodRelay : public TsxEventRelay<TsxTestPeriodRelay, IsxTestPeriodPublisher, IsxTestPeriodical>
{
public:
  // Installs on the publisher a handler for the named event. Any other name installs nothing, so a
  // subscription under that name is recorded but never called.
  void InstallHandler(IsxTestPeriodPublisher& APublisher, const QString& AEventName)
  {
    if (AEventName == QLatin1String("PeriodChanged"))
      APublisher.SetOnPeriodChanged([](QObject* Sender) {
        Relay(Sender, QStringLiteral("PeriodChanged"), [&](IsxTestPeriodical& S) { S.PeriodChanged(Sender); });
      });
    else if (AEventName == QLatin1String("PeriodWidthChanged"))
      APublisher.SetOnPeriodWidthChanged([](QObject* Sender, int ADelta) {
        Relay(Sender, QStringLiteral("PeriodWidthChanged"),
              [&](IsxTestPeriodical& S) { S.PeriodWidthChanged(Sender, ADelta); });
      });
  }
};

// The subscriber class that picks the relay by the publisher's class.
class TsxTestGridSubscriber : public TsxCustomEventSubscriber, public TsxEventSubscriptions<TsxTestGridSubscriber>
{
public:
  using TsxEventSubscriptions<TsxTestGridSubscriber>::Subscribe;
  using TsxEventSubscriptions<TsxTestGridSubscriber>::UnSubscribeFrom;
  using TsxEventSubscriptions<TsxTestGridSubscriber>::UnSubscribeAllFrom;
  using TsxEventSubscriptions<TsxTestGridSubscriber>::UnSubscribeFromAll;
  static TsxEventSubscriberClass SubscriberClassFor(QObject* APublisher)
  {
    // Returns the relay's static Instance function for a period controller and null for any other
    // publisher, which makes Subscribe ignore that publisher.
    return dynamic_cast<TsxTestPeriodController*>(APublisher) ? &TsxTestPeriodRelay::Instance : nullptr;
  }
};
using Grid = TsxTestGridSubscriber;

class EventSubscriber : public testing::Test
{
protected:
  void SetUp() override { CallLog().clear(); }
  // Disposing the relay after each test ends its subscriptions, so every test starts with no relay
  // and an empty registry.
  void TearDown() override { TsxTestPeriodRelay::Dispose(); }
  // Counting goes through Instance(), so a test that checks Exists() does so before counting.
  static int SubscriptionCount() { return static_cast<int>(TsxTestPeriodRelay::Instance()->Subscriptions().size()); }

  TsxTestPeriodController Publisher;
  TsxTestSubscriber S1{"S1"}, S2{"S2"};
};

} // namespace

TEST_F(EventSubscriber, NewestSubscriberIsCalledFirstAndResubscribingIsIgnored)
{
  Grid::Subscribe(&S1, &Publisher, QStringLiteral("PeriodChanged"));
  Grid::Subscribe(&S2, &Publisher, QStringLiteral("PeriodChanged"));
  Grid::Subscribe(&S1, &Publisher, QStringLiteral("PeriodChanged"));
  // Subscribing S1 again to the same event adds nothing, so the count stays at 2.
  EXPECT_EQ(SubscriptionCount(), 2);
  EXPECT_TRUE(TsxCustomEventSubscriber::IsKnownPublisher(&Publisher));

  Publisher.FirePeriod();
  EXPECT_EQ(CallLog(), (std::vector<std::string>{"S2", "S1"}));

  CallLog().clear();
  Grid::UnSubscribeFrom(&S2, &Publisher);
  Publisher.FirePeriod();
  EXPECT_EQ(CallLog(), (std::vector<std::string>{"S1"}));
}

TEST_F(EventSubscriber, TwoEventNamesMakeTwoSubscriptionsEachCalledForItsOwnEvent)
{
  Grid::Subscribe(&S1, &Publisher, QStringLiteral("PeriodChanged"));
  Grid::Subscribe(&S1, &Publisher, QStringLiteral("PeriodWidthChanged"));
  Grid::Subscribe(&S2, &Publisher, QStringLiteral("periodchanged")); // names are case-sensitive
  // The lowercase name still counts as a third subscription, but no handler is installed for it,
  // so S2 is never called and each event reaches only its own subscription.
  EXPECT_EQ(SubscriptionCount(), 3);
  Publisher.FireWidth(3);
  Publisher.FirePeriod();
  EXPECT_EQ(CallLog(), (std::vector<std::string>{"S1 width 3", "S1"}));
}

TEST_F(EventSubscriber, UnsubscribingCoversEveryPublisherOfTheRelay)
{
  TsxTestPeriodController other;
  Grid::Subscribe(&S1, &Publisher, QStringLiteral("PeriodChanged"));
  Grid::Subscribe(&S1, &other, QStringLiteral("PeriodChanged"));
  Grid::Subscribe(&S2, &other, QStringLiteral("PeriodChanged"));
  // Unsubscribing S1 from one publisher also removes its subscription to the other, since both go
  // through the same relay.
  Grid::UnSubscribeFrom(&S1, &Publisher);
  other.FirePeriod();
  EXPECT_EQ(CallLog(), (std::vector<std::string>{"S2"}));

  Grid::Subscribe(&S1, &Publisher, QStringLiteral("PeriodChanged"));
  Grid::UnSubscribeFromAll(&S2);
  EXPECT_EQ(SubscriptionCount(), 1);
  // Ending every subscription of a publisher brings the count to 0.
  Grid::UnSubscribeAllFrom(&Publisher);
  EXPECT_EQ(SubscriptionCount(), 0);
}

TEST_F(EventSubscriber, PublisherWithoutRelayOrInterfaceIsIgnored)
{
  QObject plain;
  Grid::Subscribe(&S1, &plain, QStringLiteral("PeriodChanged"));
  EXPECT_FALSE(TsxCustomEventSubscriber::IsKnownPublisher(&plain));
  Grid::UnSubscribeFrom(&S1, &plain);
  // A null publisher is tolerated.
  Grid::UnSubscribeAllFrom(nullptr);
  Grid::UnSubscribeFromAll(&S1);
  // None of these calls created the relay, since the plain object has no subscriber class.
  EXPECT_FALSE(TsxTestPeriodRelay::Exists());

  // A relay that is asked for a publisher without its interface records nothing.
  TsxTestPeriodRelay::Instance()->AddSubscription(&S1, &plain, QStringLiteral("PeriodChanged"));
  EXPECT_EQ(SubscriptionCount(), 0);
  EXPECT_FALSE(TsxCustomEventSubscriber::IsKnownPublisher(&plain));
}

TEST_F(EventSubscriber, SubscribingOrUnsubscribingDuringAFiringKeepsTheWalkSound)
{
  TsxTestSubscriber s3("S3");
  Grid::Subscribe(&S1, &Publisher, QStringLiteral("PeriodChanged"));
  Grid::Subscribe(&S2, &Publisher, QStringLiteral("PeriodChanged"));
  Grid::Subscribe(&s3, &Publisher, QStringLiteral("PeriodChanged"));
  // S3 (called first) unsubscribes S2 and itself and subscribes a newcomer.
  TsxTestSubscriber late("late");
  // S3 is the newest, so it runs first and changes the list in the middle of the walk.
  s3.OnCall = [&] {
    Grid::UnSubscribeFrom(&S2, &Publisher);
    Grid::UnSubscribeFrom(&s3, &Publisher);
    Grid::Subscribe(&late, &Publisher, QStringLiteral("PeriodChanged"));
  };
  Publisher.FirePeriod();
  // In the same firing S2 is skipped as already gone, and the newcomer is not called. The newcomer
  // joins from the next firing, newest first.
  EXPECT_EQ(CallLog(), (std::vector<std::string>{"S3", "S1"}));
  CallLog().clear();
  Publisher.FirePeriod();
  EXPECT_EQ(CallLog(), (std::vector<std::string>{"late", "S1"}));
}

TEST_F(EventSubscriber, DestroyedSubscriberIsNoLongerCalled)
{
  auto doomed = std::make_unique<TsxTestSubscriber>("doomed");
  Grid::Subscribe(doomed.get(), &Publisher, QStringLiteral("PeriodChanged"));
  Grid::Subscribe(&S1, &Publisher, QStringLiteral("PeriodChanged"));
  // S1 runs first and destroys the other subscriber in the middle of the walk.
  S1.OnCall = [&] { doomed.reset(); };
  Publisher.FirePeriod();
  // The destroyed subscriber is skipped and its subscription removed, leaving only S1's.
  EXPECT_EQ(CallLog(), (std::vector<std::string>{"S1"}));
  EXPECT_EQ(SubscriptionCount(), 1);

  // A destroyed publisher leaves the publisher list and its subscriptions end.
  auto gone = std::make_unique<TsxTestPeriodController>();
  Grid::Subscribe(&S2, gone.get(), QStringLiteral("PeriodChanged"));
  gone.reset();
  // Destroying the publisher dropped S2's subscription, so only S1's remains.
  EXPECT_EQ(SubscriptionCount(), 1);
  Grid::UnSubscribeFromAll(&S1);
  EXPECT_EQ(SubscriptionCount(), 0);
}

TEST_F(EventSubscriber, FiringAfterTheRelayIsDisposedCallsNobody)
{
  Grid::Subscribe(&S1, &Publisher, QStringLiteral("PeriodChanged"));
  TsxTestPeriodRelay::Dispose();
  // The publisher still holds its handler, but after Dispose that handler reaches no subscriber.
  Publisher.FirePeriod();
  EXPECT_TRUE(CallLog().empty());
}

TEST(DisplaySettingsController, AnEqualModeFiresNothingAnotherFiresOnceWithTheController)
{
  TsxDisplaySettingsController controller;
  std::vector<QObject*> senders;
  // The handler is set through the publisher interface, the way a subscriber sees the controller.
  static_cast<IsxDisplaySettingsEventsPublisher&>(controller).SetOnDisplaySettingsChanged([&](QObject* Sender) {
    senders.push_back(Sender);
  });
  // A new controller already has cudmWhenNeeded, so setting it again fires nothing.
  controller.SetCurrencyDisplayMode(TsxCurrencyDisplayMode::cudmWhenNeeded);
  EXPECT_TRUE(senders.empty());
  controller.SetCurrencyDisplayMode(TsxCurrencyDisplayMode::cudmFull);
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], &controller);
  controller.SetCurrencyDisplayMode(TsxCurrencyDisplayMode::cudmFull);
  EXPECT_EQ(senders.size(), 1u);
}

TEST(DisplaySettingsController, FormatValueFollowsTheControllersMode)
{
  TsxDisplaySettingsController controller;
  // With no controller, FormatValue uses cudmFull, which writes two decimals after a comma.
  EXPECT_EQ(TsxDisplaySettingsController::FormatValue(nullptr, 10.5),
            sxFloatRoutines::FormatMoney(10.5, TsxCurrencyDisplayMode::cudmFull));
  EXPECT_EQ(TsxDisplaySettingsController::FormatValue(nullptr, 10.5), QStringLiteral("10,50"));
  controller.SetCurrencyDisplayMode(TsxCurrencyDisplayMode::cudmNoChange);
  EXPECT_EQ(TsxDisplaySettingsController::FormatValue(&controller, 10.5),
            sxFloatRoutines::FormatMoney(10.5, TsxCurrencyDisplayMode::cudmNoChange));
  // cudmNoChange writes 10.5 as the whole number 11.
  EXPECT_EQ(TsxDisplaySettingsController::FormatValue(&controller, 10.5), QStringLiteral("11"));
}
