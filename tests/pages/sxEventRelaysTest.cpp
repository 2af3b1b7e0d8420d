// The event relays as the pages module registers them: newest subscriber first, one entry
// per subscription, request records passed along the chain, grids that share controllers,
// and the operations grid's after-edit slot that a subscription may not take from its binder.

#include "pages/sxEventRelays.h"

#include "charts/sxIZoomable.h"
#include "core/sxExceptions.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "grid/sxZoomController.h"
#include "money/sxMoneyControl.h"
#include "money/sxMoneyOperations.h"
#include "money/sxTestDate.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using MT = TsxMoneyOperationType;

// Passes TsxGridEventSubscriber::SubscriberClassFor as the lookup that picks the relay serving the
// publisher, so every test subscribes through the same path.
void Subscribe(QObject* ASubscriber, QObject* APublisher, const QString& AEvent)
{
  TsxCustomEventSubscriber::Subscribe(&TsxGridEventSubscriber::SubscriberClassFor, ASubscriber, APublisher, AEvent);
}

// A chart-like zoom follower that notes when it was called.
class TsxZoomFollower : public QObject, public IsxZoomable
{
public:
  // FCalls is held by reference, so the vector must outlive the follower; each test declares it
  // before the followers.
  TsxZoomFollower(std::vector<QString>& ACalls, QString AName) : FCalls(ACalls), FName(std::move(AName)) {}
  // Appending the name makes the vector record the order in which the relay reached each follower.
  void ZoomChanged(QObject*) override { FCalls.push_back(FName); }
  // The controller accessors do nothing: the follower is reached only through the relay, never by
  // being bound to a controller.
  TsxZoomController* ZoomController() const override { return nullptr; }
  void SetZoomController(TsxZoomController*) override {}

private:
  std::vector<QString>& FCalls;
  QString FName;
};

// A subscriber of the operations grid's requests.
class TsxRequestSubscriber : public QObject, public IsxMoneyOperationsEvents
{
public:
  void DoAfterEdit(QObject*, int ARow, const TsxMoneyOperationInfo*) override { EditedRows.push_back(ARow); }
  // The comment is recorded before it may be overwritten, so SeenComments shows what subscribers
  // called earlier in the chain wrote; an empty SetComment leaves the record as it came.
  void DoInsertRequest(QObject*, TsxMoneyOperationInfo& AInfo) override
  {
    SeenComments.push_back(AInfo.Comment);
    if (!SetComment.isEmpty())
      AInfo.Comment = SetComment;
  }
  void DoEditRequest(QObject*, TsxMoneyOperationInfo&) override {}

  QString SetComment;
  std::vector<QString> SeenComments;
  std::vector<int> EditedRows;
};

class EventRelaysTest : public testing::Test
{
protected:
  // Grids are torn down while their parent widget still exists, and the relays are reset last; the
  // subscription counts the tests check assume each test starts from the state Reset leaves.
  void TearDown() override
  {
    for (TsxCustomGrid* grid : FGrids)
      grid->teardown();
    FParent.reset();
    sxEventRelays::Reset();
  }
  template <typename T>
  T* NewGrid()
  {
    // Each grid is parented to FParent and also remembered in FGrids so TearDown can reach it.
    auto* grid = TsxCustomGrid::Create<T>(FParent.get());
    FGrids.push_back(grid);
    return grid;
  }

  std::unique_ptr<QWidget> FParent = std::make_unique<QWidget>();
  std::vector<TsxCustomGrid*> FGrids;
};

TEST_F(EventRelaysTest, TheNewestSubscriberIsCalledFirstAndEachSubscriptionIsKeptOnce)
{
  TsxZoomController zoom;
  std::vector<QString> calls;
  TsxZoomFollower z1(calls, QStringLiteral("Z1"));
  TsxZoomFollower z2(calls, QStringLiteral("Z2"));
  Subscribe(&z1, &zoom, sxZoomEvents::ZoomChanged);
  Subscribe(&z2, &zoom, sxZoomEvents::ZoomChanged);
  // The repeated subscription of z2 is what the size check of 2 below covers.
  Subscribe(&z2, &zoom, sxZoomEvents::ZoomChanged);

  zoom.SetZoom(2.0);

  // Z2 subscribed after Z1, so it is called first, and its duplicate subscription adds no third
  // call.
  EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("Z2"), QStringLiteral("Z1")}));
  EXPECT_EQ(TsxZoomControllerEventsSubscriber::Instance()->Subscriptions().size(), 2U);
}

TEST_F(EventRelaysTest, APublisherOfAnotherKindOrAnUnknownEventInstallsNothing)
{
  TsxPlanController plans;
  std::vector<QString> calls;
  TsxZoomFollower follower(calls, QStringLiteral("F"));
  // A plan controller is served by the plan relay: a zoom follower is recorded, never called.
  Subscribe(&follower, &plans, sxPlanEvents::ShowPlanChanged);
  // The plan relay serves this change, but the follower is not a plan subscriber, so calls stays
  // empty.
  plans.SetShowPlan(true);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(TsxPlanControllerEventsSubscriber::Instance()->Subscriptions().size(), 1U);
  // A plain object has no relay at all.
  QObject plain;
  Subscribe(&follower, &plain, sxZoomEvents::ZoomChanged);
  // The subscription is not rejected by throwing; the plain object simply stays unknown to any
  // relay.
  EXPECT_FALSE(TsxCustomEventSubscriber::IsKnownPublisher(&plain));
}

TEST_F(EventRelaysTest, ANewOperationRequestCarriesWhatEarlierSubscribersWroteToLaterOnesAndToTheGrid)
{
  TsxPeriodController period;
  auto* grid = NewGrid<TsxMoneyOperations>();
  grid->SetPeriodController(&period);
  grid->ClearGrid();
  TsxRequestSubscriber observer;
  TsxRequestSubscriber setter;
  setter.SetComment = QStringLiteral("x");
  Subscribe(&observer, grid, sxMoneyOperationsEvents::NewOpRequest);
  // The setter is subscribed last, so it runs first and the observer then sees its "x".
  Subscribe(&setter, grid, sxMoneyOperationsEvents::NewOpRequest);

  TsxMoneyOperationInfo info;
  info.OperationID = QUuid::createUuid();
  info.CategoryID = QUuid::createUuid();
  info.AccountID = QUuid::createUuid();
  info.OperationType = MT::mtpExpenses;
  // The operation is dated 10 March of the period controller's year.
  info.OperationDate = sxTest::Date(period.Year(), 3, 10);
  info.Sum = 100;
  grid->NewOperationRequest(info);

  // The setter runs before anyone wrote a comment, so it sees the default empty QString.
  EXPECT_EQ(setter.SeenComments, (std::vector<QString>{QString()}));
  EXPECT_EQ(observer.SeenComments, (std::vector<QString>{QStringLiteral("x")}));
  const int row = grid->GetOperationRow(info.OperationID);
  // A negative row would mean the operation was not added; ASSERT stops the test before that row
  // is read.
  ASSERT_GE(row, 0);
  TsxMoneyOperationInfo stored;
  grid->GetOperations(row, stored);
  EXPECT_EQ(stored.Comment, QStringLiteral("x"));
}

TEST_F(EventRelaysTest, AnAfterEditHandlerOfItsOwnIsNeverReplacedBySubscribing)
{
  auto* grid = NewGrid<TsxMoneyOperations>();
  int binderCalls = 0;
  // The binder claims the after-edit slot before any subscription is tried.
  grid->SetOnAfterEdit([&](QObject*, int, const TsxMoneyOperationInfo*) { ++binderCalls; });
  TsxRequestSubscriber subscriber;

  // A slot already held by the binder makes Subscribe throw EsxException rather than replace it.
  EXPECT_THROW(Subscribe(&subscriber, grid, sxMoneyOperationsEvents::AfterEdit), EsxException);
  // Calling the slot directly, with row 3 and no info, proves the binder's handler is still the
  // one installed.
  grid->OnAfterEdit()(grid, 3, nullptr);
  EXPECT_EQ(binderCalls, 1);
  EXPECT_TRUE(subscriber.EditedRows.empty());

  // A grid whose slot is free takes the relay, and subscribing again keeps it.
  auto* free = NewGrid<TsxMoneyOperations>();
  Subscribe(&subscriber, free, sxMoneyOperationsEvents::AfterEdit);
  // The second identical subscription must not chain the relay twice: row 5 is recorded exactly
  // once.
  Subscribe(&subscriber, free, sxMoneyOperationsEvents::AfterEdit);
  free->OnAfterEdit()(free, 5, nullptr);
  EXPECT_EQ(subscriber.EditedRows, (std::vector<int>{5}));
}

TEST_F(EventRelaysTest, TwoGridsSharingControllersFollowEveryChangeThroughTheRegisteredRelays)
{
  TsxPeriodController period;
  TsxPlanController plans;
  TsxZoomController zoom;
  // Both controls are bound to the same three controllers, so each change below must reach two
  // subscribers.
  std::vector<TsxMoneyControl*> controls{NewGrid<TsxMoneyControl>(), NewGrid<TsxMoneyControl>()};
  for (TsxMoneyControl* control : controls) {
    control->SetPeriodController(&period);
    control->SetPlanController(&plans);
    control->SetZoomController(&zoom);
    control->ClearGrid();
  }

  zoom.SetZoom(1.5);
  // Toggling guarantees a real change whatever the initial ShowPlan value is.
  plans.SetShowPlan(!plans.ShowPlan());
  // Moving to the previous year guarantees the period actually changes.
  period.SetCurrentPeriodValue(period.Year() - 1);

  for (TsxMoneyControl* control : controls) {
    EXPECT_DOUBLE_EQ(control->Zoom(), 1.5);
    EXPECT_EQ(control->ShowPlan(), plans.ShowPlan());
    // Each control must report the controller's year after the change, not the one it had before.
    EXPECT_EQ(control->Year(), period.Year());
  }
}

} // namespace
