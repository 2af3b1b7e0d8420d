/*
 * Tests TsxActionList and TsxAction. The fixture list holds actions A, B and C, added in that
 * order at indexes 0, 1 and 2, whose bodies append their titles to ran, so a test sees which body
 * actually ran. The cases cover listing order, duplicate and null adds, lookup, deletion and
 * performing by ID, and the title and enabled events of one action.
 */
#include "app/sxAction.h"
#include "app/sxActionList.h"

#include <gtest/gtest.h>

namespace {

const QUuid idA = QUuid::fromString(QStringLiteral("{0A000000-0000-0000-0000-0000000000AA}"));
const QUuid idB = QUuid::fromString(QStringLiteral("{0B000000-0000-0000-0000-0000000000BB}"));
const QUuid idC = QUuid::fromString(QStringLiteral("{0C000000-0000-0000-0000-0000000000CC}"));

// A list built A, B, C whose bodies append their title to a run log.
class ActionListTest : public testing::Test
{
protected:
  std::shared_ptr<TsxAction> make(const QUuid& AID, const QString& ATitle)
  {
    return std::make_shared<TsxAction>(
      AID, [this, ATitle](IsxActionContext*, IsxAction*, IsxActionSubject*) { ran.append(ATitle); }, ATitle);
  }

  void SetUp() override
  {
    a = make(idA, QStringLiteral("A"));
    b = make(idB, QStringLiteral("B"));
    c = make(idC, QStringLiteral("C"));
    EXPECT_EQ(list.AddAction(a), 0);
    EXPECT_EQ(list.AddAction(b), 1);
    EXPECT_EQ(list.AddAction(c), 2);
  }

  QStringList ids()
  {
    // The list starts with a stale entry, so the expectations also prove that GetActions clears
    // its output before filling it, and the returned count must match the final size.
    QStringList result{QStringLiteral("left over")};
    const int count = list.GetActions(result);
    EXPECT_EQ(count, result.size());
    return result;
  }

  TsxActionList list;
  std::shared_ptr<TsxAction> a, b, c;
  QStringList ran;
};

} // namespace

TEST_F(ActionListTest, GetActionsAnswersTheActionAddedLastFirstAsBracedUpperCaseText)
{
  EXPECT_EQ(ids(), (QStringList{QStringLiteral("{0C000000-0000-0000-0000-0000000000CC}"),
                                QStringLiteral("{0B000000-0000-0000-0000-0000000000BB}"),
                                QStringLiteral("{0A000000-0000-0000-0000-0000000000AA}")}));
  list.Clear();
  EXPECT_TRUE(ids().isEmpty());
}

TEST_F(ActionListTest, ADuplicateIDAnswersTheFirstOnesIndexAndAddsNothing)
{
  auto otherB = make(idB, QStringLiteral("другая B"));
  // A duplicate ID returns the index of the action already held (B at 1). The stored object stays
  // b, so performing idB runs B's body, not the duplicate's.
  EXPECT_EQ(list.AddAction(otherB), 1);
  EXPECT_EQ(ids().size(), 3);
  EXPECT_EQ(list.GetAction(idB), b);
  EXPECT_TRUE(list.PerformAction(nullptr, idB, nullptr));
  EXPECT_EQ(ran, QStringList{QStringLiteral("B")});
  // a null action is never listed
  EXPECT_EQ(list.AddAction(nullptr), -1);
  EXPECT_EQ(ids().size(), 3);
}

TEST_F(ActionListTest, LookUpDeleteAndPerformByID)
{
  EXPECT_EQ(list.IndexOf(idC), 2);
  EXPECT_EQ(list.IndexOf(QUuid()), -1);
  EXPECT_EQ(list.GetAction(QUuid::createUuid()), nullptr);

  // an unknown ID runs nothing
  EXPECT_FALSE(list.PerformAction(nullptr, QUuid::createUuid(), nullptr));
  EXPECT_TRUE(ran.isEmpty());

  // deletion goes by ID: another object with B's ID removes B
  EXPECT_TRUE(list.DelAction(make(idB, QStringLiteral("копия B"))));
  // b was already removed through its copy, so deleting it again fails; C then moves from index 2
  // to 1.
  EXPECT_FALSE(list.DelAction(b));
  EXPECT_FALSE(list.DelAction(nullptr));
  EXPECT_EQ(list.IndexOf(idC), 1);
  EXPECT_EQ(ids().size(), 2);
}

TEST(Action, TitleAndEnabledAreRefinedPerCallByTheirEvents)
{
  TsxAction action(idA, nullptr, QStringLiteral("Удалить"));
  EXPECT_EQ(action.GetTitle(nullptr, nullptr), QStringLiteral("Удалить"));
  EXPECT_TRUE(action.GetEnabled(nullptr, nullptr));

  action.SetOnGetTitle([](IsxActionContext*, IsxAction* AAction, IsxActionSubject*, QString& ATitle) {
    ATitle += QStringLiteral(" метку");
    EXPECT_EQ(AAction->ID(), idA);
  });
  // The title event changes only the answer of this call; StoredTitle keeps the constructor's
  // text.
  EXPECT_EQ(action.GetTitle(nullptr, nullptr), QStringLiteral("Удалить метку"));
  EXPECT_EQ(action.StoredTitle(), QStringLiteral("Удалить"));

  // the event sees the action's own answer first
  bool seen = false;
  action.SetOnGetEnabled([&seen](IsxActionContext*, IsxAction*, IsxActionSubject*, bool& AEnabled) {
    seen = AEnabled;
    AEnabled = false;
  });
  EXPECT_FALSE(action.GetEnabled(nullptr, nullptr));
  EXPECT_TRUE(seen);
  // an action without a body performs as nothing, but still answers enabled
  action.SetOnGetEnabled(nullptr);
  // Perform returns true for an action built with a null body.
  EXPECT_TRUE(action.Perform(nullptr, nullptr));
}
