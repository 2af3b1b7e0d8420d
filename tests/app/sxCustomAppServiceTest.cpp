/*
 * Tests app services against a test app manager: service registration, full recalculation of the
 * money pages, and the main-form service's compact view and full-screen toggles. A service becomes
 * findable after init and stops being findable after teardown, and the lookup answers the newest
 * service that implements the asked-for interface. FullRecalc runs against fake pages that record
 * each call and can fail at a chosen part. The main-form tests use a fake window and count log
 * file entries to tell requests apart from actual changes.
 */
#include "app/sxCustomAppService.h"
#include "core/sxErrorLogger.h"
#include "platform/sxMessageEvent.h"

#include "sxAppTestFakes.h"

#include <gtest/gtest.h>

using namespace sxAppTest;

namespace {

// A test-only interface, so that HasServiceFor can be asked for a type that only these services
// implement.
class IsxGreeting
{
public:
  virtual ~IsxGreeting() = default;
  virtual QString Greeting() const = 0;
};

// Inherits from both the service base and the interface. Its text shows which instance the lookup
// found.
class TsxGreetingService : public TsxCustomAppService, public IsxGreeting
{
public:
  TsxGreetingService(TsxAppManagerEx& AManager, QString AText) : TsxCustomAppService(AManager), FText(std::move(AText)) {}
  QString Greeting() const override { return FText; }

private:
  QString FText;
};

// Counts every occurrence of the text in the whole log file, as read at the moment of the call.
int countInLog(const QString& AText)
{
  return QString::fromUtf8(sxTest::ReadFile(TsxErrorLogger::LogFileName())).count(AText);
}

// Three services are initialised in order. The lookup answers the last, then the middle once the
// last is torn down, and Services keeps the order of registration.
TEST(AppServiceRegistry, KeepsServicesInOrderAndTheNewestAnswers)
{
  TsxTestAppManager manager;
  TsxGreetingService first(manager, QStringLiteral("first"));
  TsxGreetingService middle(manager, QStringLiteral("middle"));
  TsxGreetingService last(manager, QStringLiteral("last"));
  first.init();
  middle.init();
  last.init();

  IsxGreeting* found = nullptr;
  ASSERT_TRUE(manager.HasServiceFor(found));
  EXPECT_EQ(found->Greeting(), QStringLiteral("last"));

  last.teardown();
  ASSERT_TRUE(manager.HasServiceFor(found));
  EXPECT_EQ(found->Greeting(), QStringLiteral("middle"));

  middle.teardown();
  EXPECT_EQ(manager.Services(), (std::vector<TsxCustomAppService*>{&first}));

  // unregistering what is not there answers false and leaves the list alone
  EXPECT_FALSE(manager.UnRegisterService(&middle));
  EXPECT_EQ(manager.Services().size(), 1U);

  // No registered service implements this interface, so the lookup answers false and the out
  // pointer stays null.
  IsxAppMainFormService* none = nullptr;
  EXPECT_FALSE(manager.HasServiceFor(none));
  EXPECT_EQ(none, nullptr);
  first.teardown();
  EXPECT_TRUE(manager.Services().empty());
}

TEST(AppServiceFullRecalc, RecalculatesInOrderAndEndsTheUpdateWhenAStepFails)
{
  TsxTestAppManager manager;
  TsxFakeMoneyPages pages;
  manager.SetMoneyPages(&pages);
  TsxGreetingService service(manager, QString());
  service.init();

  service.FullRecalc();
  // One BeginUpdate, the six parts numbered 0 to 5 in order, then one EndUpdate.
  EXPECT_EQ(pages.Calls, (QStringList{"BeginUpdate", "Recalc 0", "Recalc 1", "Recalc 2", "Recalc 3", "Recalc 4",
                                      "Recalc 5", "EndUpdate"}));

  pages.Calls.clear();
  // With a failing part the log stops after Recalc 2 and no later part runs. EndUpdate is still
  // recorded before the exception reaches the test.
  pages.FailAt = TsxMoneyPagesPart::mppMoneyControl;
  EXPECT_THROW(service.FullRecalc(), EsxException);
  EXPECT_EQ(pages.Calls, (QStringList{"BeginUpdate", "Recalc 0", "Recalc 1", "Recalc 2", "EndUpdate"}));
  service.teardown();
}

class MainFormServiceTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // The fake window is attached before init, and the two handlers count the change notifications
    // the service sends.
    manager.SetMainForm(&window);
    service.init();
    service.SetOnCompactViewChanged([this](IsxAppMainFormService*) { ++compactChanges; });
    service.SetOnFullScreenChanged([this](IsxAppMainFormService*) { ++fullScreenChanges; });
  }
  void TearDown() override { service.teardown(); }

  TsxTestAppManager manager;
  TsxFakeMainWindow window;
  // Declared after manager, so the manager already exists when the service is constructed with it.
  TsxAppMainFormService service{manager};
  int compactChanges = 0;
  int fullScreenChanges = 0;
};

// Both requests are logged, but only the first one changes the padding and notifies. Compact view
// gives zero margins, and leaving it restores a bottom margin of 5.
TEST_F(MainFormServiceTest, CompactViewLogsEveryRequestButChangesOnce)
{
  service.SetCompactView(true);
  service.SetCompactView(true);
  EXPECT_EQ(countInLog(QStringLiteral("CompactView ON")), 2);
  EXPECT_EQ(compactChanges, 1);
  EXPECT_EQ(window.PaddingChanges, 1);
  EXPECT_EQ(window.Paddings(), QMargins(0, 0, 0, 0));

  service.SetCompactView(false);
  EXPECT_FALSE(service.GetCompactView());
  EXPECT_EQ(window.Paddings(), QMargins(0, 0, 0, 5));
  EXPECT_EQ(compactChanges, 2);
}

TEST_F(MainFormServiceTest, FullScreenReturnsToTheLastBoundsAndState)
{
  // The bounds are saved while the window is normal and only then maximised, so leaving full
  // screen must restore both the bounds and the maximised state.
  const QRect normalBounds(100, 50, 800, 600);
  window.SetBounds(normalBounds);
  service.SaveLastWindowBounds();
  window.SetWindowState(TsxWindowState::wsMaximized);

  // Entering full screen makes the window borderless, resets it to the normal state, gives it the
  // full 1920 by 1080 rectangle and repaints it once.
  service.SetFullScreen(true);
  EXPECT_TRUE(window.Borderless());
  EXPECT_EQ(window.WindowState(), TsxWindowState::wsNormal);
  EXPECT_EQ(window.Bounds(), QRect(0, 0, 1920, 1080));
  EXPECT_EQ(window.Repaints, 1);

  service.SetFullScreen(false);
  EXPECT_FALSE(window.Borderless());
  EXPECT_EQ(window.Bounds(), normalBounds);
  EXPECT_EQ(window.WindowState(), TsxWindowState::wsMaximized);
  EXPECT_EQ(window.Paddings(), QMargins(0, 0, 0, 0));
  // Two notifications, one for each switch, and one log line for each direction.
  EXPECT_EQ(fullScreenChanges, 2);
  EXPECT_EQ(countInLog(QStringLiteral("FullScreen ON")), 1);
  EXPECT_EQ(countInLog(QStringLiteral("FullScreen OFF")), 1);
}

} // namespace
