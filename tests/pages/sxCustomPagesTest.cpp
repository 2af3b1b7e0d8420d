// The page container: adding and closing tabs, the active page, the tab-change lock, the
// update bracket of pages out of sight, the scroll bars lent to the active page, the tab
// strip with its menu, the keys, and the close message of a removed category.

#include "pages/sxCustomPages.h"
#include "pages/sxSoftTabSet.h"

#include "core/sxExceptions.h"
#include "grid/sxVisualGrid.h"
#include "support/sxTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QUuid>
#include <vector>

namespace {

// A mouse button pressed over the widget at the point, delivered as the application does.
void MousePress(QWidget* AWidget, Qt::MouseButton AButton, QPoint APos)
{
  // The global position is mapped from the local point, so the receiver sees one consistent
  // location. Button and buttons are both the pressed one, with no modifiers. sendEvent delivers
  // synchronously, so the effect is already visible when the helper returns.
  QMouseEvent event(QEvent::MouseButtonPress, APos, AWidget->mapToGlobal(APos), AButton, AButton, Qt::NoModifier);
  QApplication::sendEvent(AWidget, &event);
}

// A key pressed while the widget has the focus.
void KeyPress(QWidget* AWidget, int AKey, Qt::KeyboardModifiers AModifiers)
{
  // The event goes straight to the given widget, not to whichever widget has the focus. This lets
  // a test choose the receiver, and every handler has run before the helper returns.
  QKeyEvent event(QEvent::KeyPress, AKey, AModifiers);
  QApplication::sendEvent(AWidget, &event);
}

// A page control that counts its update brackets, keeps the bars it is lent and the keys it
// gets.
class TsxCountingPage : public TsxWinGraphicControl, public IsxThreadUpdLock, public IsxScrollable
{
public:
  explicit TsxCountingPage(QWidget* AParent = nullptr) : TsxWinGraphicControl(AParent) {}

  // The page's own mutex satisfies IsxThreadUpdLock. Nothing in this file takes it.
  std::recursive_mutex& GetUpdateLockObject() override { return FLock; }
  // Count is the bracket depth the container drives. Tests read it to tell whether a page is
  // waiting inside an update (1) or shown (0).
  void BeginUpdate() override { ++Count; }
  void EndUpdate() override
  {
    // EndUpdate stops at zero, so an extra end from the container never drives Count negative.
    if (Count > 0)
      --Count;
  }
  void AfterEndUpdate() override {}
  bool IsUpdated() const override { return Count > 0; }
  int UpdateCount() const override { return Count; }

  // The scroll hooks do nothing. Only the lent bars are kept, so a test can see which page holds
  // them.
  void ScrollHorz(int) override {}
  void ScrollVert(int) override {}
  void VertPosChanged(QObject*) override {}
  void HorzPosChanged(QObject*) override {}
  QScrollBar* GetHorzScroller() const override { return Horz; }
  QScrollBar* GetVertScroller() const override { return Vert; }
  // The setters record exactly what the container passes; nullptr here means the bars were taken
  // back.
  void SetHorzScroller(QScrollBar* AValue) override { Horz = AValue; }
  void SetVertScroller(QScrollBar* AValue) override { Vert = AValue; }
  int HorzPosition() const override { return 0; }
  int VertPosition() const override { return 0; }
  void UpdateScrollers(bool) override {}
  int VertScrollDelta() const override { return 0; }
  int HorzScrollDelta() const override { return 0; }
  // The full size equals the widget size, so the page never reports content larger than itself.
  int GetScrollControlFullHeight() const override { return height(); }
  int GetScrollControlFullWidth() const override { return width(); }

  // Both counters are public and read directly by the tests. Keys counts the key presses that
  // actually reached this page.
  int Count = 0;
  int Keys = 0;
  QScrollBar* Horz = nullptr;
  QScrollBar* Vert = nullptr;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override
  {
    // Each key that reaches the page is counted and accepted, so a nonzero Keys proves the
    // container let the key through instead of handling it first.
    ++Keys;
    AEvent->accept();
  }

private:
  std::recursive_mutex FLock;
};

// A category tab: found by its category's ID, its own active control takes the bars.
class TsxTestCategoryTab : public TsxCustomTab, public IsxVirtualCategoryTab
{
public:
  // The base receives a caption, the name "Account" and a colour. The tab creates a counting page
  // as its child and returns it from GetTabActiveControl, so the container lends the scroll bars
  // to that inner page rather than to the tab.
  TsxTestCategoryTab(QWidget* AOwner, const QUuid& AID)
    : TsxCustomTab(AOwner, QStringLiteral("Счёт"), "Account", 0xFFFFFF),
      FID(AID)
  {
    Inner = new TsxCountingPage(this);
  }
  // IndexOfCategoryTabByID matches against this value in the tests below.
  QUuid CategoryID() const override { return FID; }
  QWidget* GetTabActiveControl() override { return Inner; }

  TsxCountingPage* Inner;

private:
  QUuid FID;
};

// Fixture: a container fills an 800x600 window. It holds three fixed pages at indices 0 to 2,
// marked not removable, and three removable pages T3, T4 and T5 at indices 3 to 5, with index 4
// active so that pages lie on both sides of it.
class CustomPages : public testing::Test
{
protected:
  void SetUp() override
  {
    Window.resize(800, 600);
    Pages = new TsxCustomPages(&Window);
    Pages->setGeometry(0, 0, 800, 600);
    // Each row is a caption and an internal name. The captions are UTF-8 literals, so they pass
    // through fromUtf8.
    const char* fixed[][2] = {{"Сводная", "MoneyControl"}, {"Операции", "Operations"}, {"Портфель", "Portfolio"}};
    for (const auto& page : fixed) {
      const int index = AddPage(QString::fromUtf8(page[0]), page[1]);
      // AddPage answers the new index, and that index is the one marked fixed.
      Pages->SetTabRemovable(index, false);
    }
    for (const char* tab : {"T3", "T4", "T5"})
      AddPage(QString::fromUtf8(tab), tab);
    Pages->SetActivePage(4);
  }

  // The counting page serves as both the page and its active control. A QPointer to it is kept so
  // that a freed page later reads as null instead of dangling.
  int AddPage(const QString& ATitle, const QByteArray& AName)
  {
    auto* page = new TsxCountingPage;
    Controls.push_back(page);
    return Pages->AddPage(ATitle, AName, page, page);
  }

  TsxCountingPage* Control(int AIndex) const
  {
    // Control reads back through GetTabInfo, so it follows the container's own record as removals
    // shift indices. The static_cast assumes the page at AIndex was added as a TsxCountingPage.
    return static_cast<TsxCountingPage*>(Pages->GetTabInfo(AIndex).PageActiveControl.data());
  }

  QByteArrayList Names() const
  {
    // Names collects the internal names in tab order, so one comparison checks both which pages
    // are left and their order.
    QByteArrayList names;
    for (int i = 0; i < Pages->PageCount(); ++i)
      names << Pages->GetTabInfo(i).InternalName;
    return names;
  }

  // The point is the centre of the caption's rectangle in the strip's coordinates; MousePress maps
  // it to global itself.
  QPoint TabPoint(int AIndex) const { return Pages->PageTabs()->TabRect(AIndex).center(); }

  void Show()
  {
    Window.show();
    Window.activateWindow();
    QElapsedTimer timer;
    timer.start();
    // Events are pumped until the window is exposed and active, or until 5 seconds pass. The
    // focus, mouse and pixel tests need real geometry and an active window.
    do
      QCoreApplication::processEvents();
    while (!(Window.windowHandle() && Window.windowHandle()->isExposed() && Window.isActiveWindow()) &&
           timer.elapsed() < 5000);
    ASSERT_TRUE(Window.windowHandle()->isExposed());
  }

  // Window parents the container, so deleting Window frees everything. The looping tests delete
  // Pages explicitly before calling SetUp again.
  QWidget Window;
  TsxCustomPages* Pages = nullptr;
  std::vector<QPointer<TsxCountingPage>> Controls;
};

} // namespace

// Traced rules: removing T3 in front of the active T4 keeps T4 active, now at index 3. Removing
// the active tab hands over to its right neighbour, or to its left one when it was last. A fixed
// page (0) and the out-of-range indices -1 and 6 leave all six pages in place.
TEST_F(CustomPages, ClosingATabKeepsTheActivePageOrHandsOverToANeighbour)
{
  struct Case
  {
    const char* Name;
    int Active;
    int Remove;
    QByteArrayList Left;
    QByteArray ActiveAfter;
  };
  const Case cases[] = {
    {"a tab in front of the active one", 4, 3, {"MoneyControl", "Operations", "Portfolio", "T4", "T5"}, "T4"},
    {"the active last tab", 5, 5, {"MoneyControl", "Operations", "Portfolio", "T3", "T4"}, "T4"},
    {"the active tab, not the last", 4, 4, {"MoneyControl", "Operations", "Portfolio", "T3", "T5"}, "T5"},
    {"a tab behind the active one", 4, 5, {"MoneyControl", "Operations", "Portfolio", "T3", "T4"}, "T4"},
    {"a fixed page", 4, 0, {"MoneyControl", "Operations", "Portfolio", "T3", "T4", "T5"}, "T4"},
    {"no tab", 4, -1, {"MoneyControl", "Operations", "Portfolio", "T3", "T4", "T5"}, "T4"},
    {"past the last tab", 4, 6, {"MoneyControl", "Operations", "Portfolio", "T3", "T4", "T5"}, "T4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case rebuilds the fixture by hand: it tears down, drops the weak pointers, deletes the
    // container with its pages, and sets up afresh.
    TearDown();
    Controls.clear();
    delete Pages;
    SetUp();
    Pages->SetActivePage(c.Active);
    std::vector<int> deleted;
    // The delete handler runs while the page is still registered, so Control(AIndex) still answers
    // the page being removed.
    Pages->SetOnPageDelete([&](QObject*, QWidget* APage, int AIndex) {
      EXPECT_EQ(APage, Control(AIndex));
      deleted.push_back(AIndex);
    });
    // The pointer is taken before removal, and it turns null only if the container frees the page.
    const QPointer<TsxCountingPage> removed = Control(c.Remove);

    Pages->RemoveTab(c.Remove);

    EXPECT_EQ(Names(), c.Left);
    EXPECT_EQ(Pages->ActivePageName(), c.ActiveAfter);
    EXPECT_EQ(Pages->PageTabs()->Count(), Pages->PageCount()) << "one caption per page";
    // Only a real close brings the count from 6 to 5. Only then must the handler have fired,
    // exactly once and with the removed index.
    const bool closed = Pages->PageCount() == 5;
    EXPECT_EQ(deleted, closed ? std::vector<int>{c.Remove} : std::vector<int>{});
    if (closed) {
      EXPECT_TRUE(removed.isNull()) << "the page's container is freed";
    }
    EXPECT_FALSE(Control(Pages->ActivePage())->isHidden());
  }
}

// -5, 6 and 99 all lie outside 0..5 and select page 0. Re-selecting the active page leaves Count
// unchanged, so no extra bracket opens. Names match case-insensitively: "t5" finds T5. An unknown
// or empty name keeps the current page.
TEST_F(CustomPages, AnActivePageOutsideTheTabsSelectsTheFirstAndTheCurrentOneChangesNothing)
{
  for (const int value : {-5, 6, 99}) {
    Pages->SetActivePage(4);
    Pages->SetActivePage(value);
    EXPECT_EQ(Pages->ActivePage(), 0) << value;
  }
  Pages->SetActivePage(4);
  const int countBefore = Control(4)->Count;
  Pages->SetActivePage(4);
  EXPECT_EQ(Control(4)->Count, countBefore);

  Pages->SetActivePageName("t5");
  EXPECT_EQ(Pages->ActivePage(), 5);
  Pages->SetActivePageName("Unknown");
  Pages->SetActivePageName("");
  EXPECT_EQ(Pages->ActivePage(), 5);
}

TEST_F(CustomPages, AddingAnExistingNameAnswersItsTabAndFiresNothing)
{
  int fired = 0;
  Pages->SetOnPageAdded([&](QObject*, QWidget*, int) { ++fired; });
  // The spare is parented to Window, so it is freed with the window even though the container
  // never takes it.
  auto* spare = new TsxCountingPage(&Window);

  // "operations" matches the existing "Operations" without regard to case, so AddPage answers
  // index 1, keeps the old control and fires no OnPageAdded.
  EXPECT_EQ(Pages->AddPage(QStringLiteral("Операции"), "operations", spare, spare), 1);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(Pages->PageCount(), 6);
  EXPECT_EQ(Pages->GetTabInfo(1).PageActiveControl, Control(1));

  // A hidden tab shows again when it is enabled; a disabled one stays hidden.
  Pages->SetTabVisible(3, false);
  // T5 ends up both hidden and disabled. Re-adding T3 makes it visible again, while T5 stays
  // hidden.
  Pages->SetTabVisible(5, false);
  Pages->SetTabEnabled(5, false);
  EXPECT_EQ(Pages->AddPage(QStringLiteral("T3"), "T3", spare, spare), 3);
  EXPECT_EQ(Pages->AddPage(QStringLiteral("T5"), "T5", spare, spare), 5);
  EXPECT_TRUE(Pages->GetTabVisible(3));
  EXPECT_FALSE(Pages->GetTabVisible(5));
  EXPECT_EQ(fired, 0);
}

// A new page goes at the end, index 6. Its caption is trimmed and padded with two spaces on each
// side, while PageTitle keeps the raw text. The page is reparented into the container, hidden and
// inside one bracket, and it starts enabled, visible and removable.
TEST_F(CustomPages, ANewPageGetsTrimmedCaptionWaitsInAnUpdateAndIsAnnounced)
{
  std::vector<int> added;
  Pages->SetOnPageAdded([&](QObject*, QWidget* APage, int AIndex) {
    EXPECT_EQ(APage, Control(AIndex));
    added.push_back(AIndex);
  });
  EXPECT_EQ(AddPage(QStringLiteral(" \tМетки \r\n"), "Tags"), 6);
  EXPECT_EQ(added, std::vector<int>{6});
  EXPECT_EQ(Pages->PageTabs()->Caption(6), QStringLiteral("  Метки  "));
  EXPECT_EQ(Pages->GetTabInfo(6).PageTitle, QStringLiteral(" \tМетки \r\n"));
  EXPECT_EQ(Control(6)->parentWidget(), Pages);
  EXPECT_TRUE(Control(6)->isHidden());
  EXPECT_EQ(Control(6)->Count, 1);
  EXPECT_TRUE(Pages->GetTabEnabled(6) && Pages->GetTabVisible(6) && Pages->GetTabRemovable(6));
}

TEST_F(CustomPages, APageLeftByTheUserStaysInOneUpdateBracketUntilShownAgain)
{
  // Pages added out of sight are inside one bracket; the shown one is not.
  EXPECT_EQ(Control(3)->Count, 1);
  EXPECT_EQ(Control(4)->Count, 0);
  EXPECT_EQ(Control(5)->Count, 1);

  // Switching moves the bracket: leaving T4 opens one on it, and showing T5 closes T5's.
  Pages->SetActivePage(5);
  EXPECT_EQ(Control(4)->Count, 1);
  EXPECT_EQ(Control(5)->Count, 0);
  EXPECT_TRUE(Control(4)->isHidden());
  EXPECT_FALSE(Control(5)->isHidden());

  // Repeated switching does not stack brackets. Every page out of sight ends at exactly 1, however
  // often it was left.
  Pages->SetActivePage(4);
  Pages->SetActivePage(0);
  Pages->SetActivePage(4);
  for (int i : {0, 1, 2, 3, 5})
    EXPECT_EQ(Control(i)->Count, 1) << i;
  EXPECT_EQ(Control(4)->Count, 0);

  // The container's own bracket holds the active page too.
  Pages->BeginUpdate();
  EXPECT_EQ(Control(4)->Count, 1);
  Pages->EndUpdate();
  // This second end has no matching begin. The page stays at 0 and the container's own count stays
  // at 0.
  Pages->EndUpdate();
  EXPECT_EQ(Control(4)->Count, 0) << "an unmatched end leaves the page alone";
  EXPECT_EQ(Pages->UpdateCount(), 0);
}

TEST_F(CustomPages, WhileTheTabChangeLockIsHeldNoSwitchHappensAndTheActiveTabStays)
{
  Show();
  Pages->LockTabChange();
  // The lock is counted: two locks and one unlock still leave it held.
  Pages->LockTabChange();
  Pages->UnLockTabChange();
  EXPECT_TRUE(Pages->TabChangeLocked());

  // A switch is tried by three routes: SetActivePage, a left click and NextPage. All are refused,
  // and the Count values show no bracket moved either.
  Pages->SetActivePage(1);
  MousePress(Pages->PageTabs(), Qt::LeftButton, TabPoint(0));
  Pages->NextPage(true);
  EXPECT_EQ(Pages->ActivePage(), 4);
  EXPECT_EQ(Control(4)->Count, 0);
  EXPECT_EQ(Control(1)->Count, 1);

  // While locked, the active tab cannot be removed, but T5 beside it can.
  Pages->RemoveTab(4);
  EXPECT_EQ(Pages->PageCount(), 6) << "the active tab stays while locked";
  Pages->RemoveTab(5);
  EXPECT_EQ(Names(), QByteArrayList({"MoneyControl", "Operations", "Portfolio", "T3", "T4"}));

  // The count is 1 here, so the second unlock would go below zero. Because it stops at zero, a
  // single new lock holds again.
  Pages->UnLockTabChange();
  Pages->UnLockTabChange();
  EXPECT_FALSE(Pages->TabChangeLocked()) << "the counter stops at zero";
  Pages->LockTabChange();
  EXPECT_TRUE(Pages->TabChangeLocked());
  Pages->UnLockTabChange();

  // After the final unlock, a left click on tab 1 selects it.
  MousePress(Pages->PageTabs(), Qt::LeftButton, TabPoint(1));
  EXPECT_EQ(Pages->ActivePage(), 1);
}

TEST_F(CustomPages, DisabledTabsAreSkippedAndCannotBeSelected)
{
  // With 0 and 5 disabled, SetActivePage(5) keeps 4. NextPage(true) from 4 skips 5, wraps and
  // skips 0, landing on 1. NextPage(false) from 1 skips 0, wraps and skips 5, landing on 4.
  Pages->SetTabEnabled(5, false);
  Pages->SetTabEnabled(0, false);
  Pages->SetActivePage(5);
  EXPECT_EQ(Pages->ActivePage(), 4);
  Pages->NextPage(true);
  EXPECT_EQ(Pages->ActivePage(), 1) << "wraps past the disabled last and first tabs";
  Pages->NextPage(false);
  EXPECT_EQ(Pages->ActivePage(), 4);

  // Disabling the active tab moves on to the next enabled one.
  Pages->SetTabEnabled(4, false);
  // From 4 the search skips the disabled 5 and 0 and lands on 1.
  EXPECT_EQ(Pages->ActivePage(), 1);
  EXPECT_FALSE(Pages->CanCloseTab(4));
  Pages->RemoveTab(4);
  EXPECT_EQ(Pages->PageCount(), 6);

  Pages->SetTabEnabled(4, true);
  EXPECT_TRUE(Pages->GetTabEnabled(4));
  // The out-of-range indices -1 and 6 read as false or empty instead of failing.
  EXPECT_FALSE(Pages->GetTabEnabled(-1));
  EXPECT_FALSE(Pages->GetTabVisible(6));
  EXPECT_FALSE(Pages->GetTabRemovable(6));
  EXPECT_TRUE(Pages->GetTabInfo(6).InternalName.isEmpty());
}

// Traced: tabs right of the one under the mouse close unless they are fixed. In the last case the
// fixed Portfolio survives. When the active tab is closed, the tab under the mouse becomes active
// (MoneyControl, T3). Afterwards the lock is released and PopupTab resets to -1.
TEST_F(CustomPages, CloseAllToTheRightLeavesTheTabUnderTheMouseAndThoseBeforeIt)
{
  Show();
  struct Case
  {
    const char* Name;
    int Active;
    int Under;
    QByteArrayList Left;
    QByteArray ActiveAfter;
  };
  const Case cases[] = {
    {"on the first tab", 4, 0, {"MoneyControl", "Operations", "Portfolio"}, "MoneyControl"},
    {"on a tab before the active one", 4, 3, {"MoneyControl", "Operations", "Portfolio", "T3"}, "T3"},
    {"on the active tab", 4, 4, {"MoneyControl", "Operations", "Portfolio", "T3", "T4"}, "T4"},
    {"on a fixed tab left of a fixed active one", 2, 1, {"MoneyControl", "Operations", "Portfolio"}, "Portfolio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    Controls.clear();
    delete Pages;
    SetUp();
    Pages->show();
    Pages->SetActivePage(c.Active);
    // A right click only records the tab under the pointer as PopupTab.
    MousePress(Pages->PageTabs(), Qt::RightButton, TabPoint(c.Under));
    EXPECT_EQ(Pages->PopupTab(), c.Under);
    // aboutToShow is emitted by hand so the items are enabled without opening the menu's own event
    // loop.
    emit Pages->TabMenu()->aboutToShow();
    ASSERT_TRUE(Pages->CloseTabsRightMenuItem()->isEnabled());

    Pages->CloseTabsRightMenuItem()->trigger();

    EXPECT_EQ(Names(), c.Left);
    EXPECT_EQ(Pages->ActivePageName(), c.ActiveAfter);
    EXPECT_FALSE(Pages->TabChangeLocked());
    EXPECT_EQ(Pages->PopupTab(), -1);
  }
}

// Exactly two items are visible, in this order. Close is disabled on a fixed page, but close-right
// stays enabled while removable tabs lie to its right. A point near the strip's right end falls on
// no tab, which disables both items.
TEST_F(CustomPages, TheTabMenuAndTheMiddleButtonCloseOnlyTabsThatMayBeClosed)
{
  Show();
  QMenu* menu = Pages->TabMenu();
  ASSERT_NE(menu, nullptr);
  QStringList shown;
  for (QAction* action : menu->actions())
    if (action->isVisible())
      shown << action->text();
  EXPECT_EQ(shown, QStringList({QStringLiteral("Закрыть\tCtrl+W"), QStringLiteral("Закрыть все закладки справа")}));

  MousePress(Pages->PageTabs(), Qt::RightButton, TabPoint(0));
  emit menu->aboutToShow();
  EXPECT_FALSE(Pages->CloseTabMenuItem()->isEnabled()) << "a fixed page";
  EXPECT_TRUE(Pages->CloseTabsRightMenuItem()->isEnabled());

  MousePress(Pages->PageTabs(), Qt::RightButton, TabPoint(3));
  emit menu->aboutToShow();
  EXPECT_TRUE(Pages->CloseTabMenuItem()->isEnabled());
  EXPECT_EQ(Pages->ActivePage(), 4) << "a right click only remembers the tab";

  // Away from every tab: nothing to close.
  MousePress(Pages->PageTabs(), Qt::RightButton, QPoint(Pages->PageTabs()->width() - 2, 5));
  emit menu->aboutToShow();
  EXPECT_FALSE(Pages->CloseTabMenuItem()->isEnabled());
  EXPECT_FALSE(Pages->CloseTabsRightMenuItem()->isEnabled());

  MousePress(Pages->PageTabs(), Qt::RightButton, TabPoint(3));
  emit menu->aboutToShow();
  Pages->CloseTabMenuItem()->trigger();
  EXPECT_EQ(Names(), QByteArrayList({"MoneyControl", "Operations", "Portfolio", "T4", "T5"}));

  // A middle click closes without the menu: on the fixed page 0 nothing happens. Index 4 is T5 by
  // then, and clicking it closes T5.
  MousePress(Pages->PageTabs(), Qt::MiddleButton, TabPoint(0));
  EXPECT_EQ(Pages->PageCount(), 5);
  MousePress(Pages->PageTabs(), Qt::MiddleButton, TabPoint(4));
  EXPECT_EQ(Names(), QByteArrayList({"MoneyControl", "Operations", "Portfolio", "T4"}));
}

TEST_F(CustomPages, AnOffscreenWindowShowsTheStripWithTheSelectedTabInWhite)
{
  Show();
  TsxSoftTabSet* strip = Pages->PageTabs();
  EXPECT_TRUE(strip->isVisible());
  // The strip's rectangle is taken in the container's coordinates, so its bottom can be compared
  // with the container's height and its top with the page's bottom.
  const QRect stripArea(strip->mapTo(Pages, QPoint(0, 0)), strip->size());
  EXPECT_EQ(stripArea.bottom(), Pages->height() - 1) << "the strip runs along the bottom edge";
  EXPECT_GE(strip->height(), 22);
  EXPECT_EQ(Control(4)->geometry().bottom(), stripArea.top() - 1) << "the page fills the room above it";

  const QImage image = strip->grab().toImage();
  const auto colourAt = [&](int ATab) {
    const QRect tab = strip->TabRect(ATab);
    // The colour is sampled 3 pixels right of and 2 below the tab's top-left corner, inside the
    // caption. The selected tab is white and an unselected one silver.
    return sxColor::FromQColor(image.pixelColor(tab.left() + 3, tab.top() + 2));
  };
  EXPECT_EQ(colourAt(4), clWhite);
  EXPECT_EQ(colourAt(3), clSilver);
  EXPECT_EQ(sxColor::FromQColor(image.pixelColor(strip->width() - 2, 2)), 0xA4A0A0u);
  // Neighbouring captions may touch but never overlap.
  for (int i = 0; i + 1 < Pages->PageCount(); ++i)
    EXPECT_LE(strip->TabRect(i).right(), strip->TabRect(i + 1).left()) << i;
}

TEST_F(CustomPages, CtrlTabMovesBetweenTabsAndCtrlWClosesTheActiveOneWhereverTheFocusIs)
{
  Show();
  // SetFocus on the container passes the focus on to the active page.
  Pages->SetFocus();
  TsxCountingPage* focused = Control(4);
  EXPECT_EQ(QApplication::focusWidget(), focused) << "the container hands the focus to its page";

  // Ctrl+Tab goes 4 to 5, then wraps from 5 to 0. Ctrl+Shift+Backtab goes back from 0 to 5. The
  // container takes these keys before the page's keyPressEvent runs.
  KeyPress(focused, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Pages->ActivePage(), 5);
  KeyPress(Control(5), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Pages->ActivePage(), 0) << "wraps to the first tab";
  KeyPress(Control(0), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Pages->ActivePage(), 5);
  EXPECT_EQ(focused->Keys + Control(5)->Keys + Control(0)->Keys, 0) << "the keys never reach the page";

  // Ctrl+W closes the active T5, which is last, so its left neighbour T4 becomes active.
  KeyPress(Control(5), Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(Names(), QByteArrayList({"MoneyControl", "Operations", "Portfolio", "T3", "T4"}));
  EXPECT_EQ(Pages->ActivePageName(), QByteArray("T4"));

  // Ctrl+Shift+W is not Ctrl+W; a fixed page does not close.
  KeyPress(Control(4), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Pages->PageCount(), 5);
  // Ctrl+Shift+W is not the container's key, so it reaches the page, which counts it.
  EXPECT_EQ(Control(4)->Keys, 1);
  Pages->SetActivePage(1);
  KeyPress(Control(1), Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(Pages->PageCount(), 5);
}

TEST_F(CustomPages, TheActivePageBorrowsTheScrollBarsAndGivesThemBack)
{
  // The fixture's active page 4 holds both bars, and the other pages hold none. Switching takes
  // the bars back from the old page and lends them to the new one.
  EXPECT_EQ(Control(4)->Vert, Pages->VertScroller());
  EXPECT_EQ(Control(4)->Horz, Pages->HorzScroller());
  EXPECT_EQ(Control(5)->Vert, nullptr);

  Pages->SetActivePage(5);
  EXPECT_EQ(Control(4)->Vert, nullptr);
  EXPECT_EQ(Control(4)->Horz, nullptr);
  EXPECT_EQ(Control(5)->Vert, Pages->VertScroller());

  // A visual grid page: it takes the bars inside a bracket of its own and ends the one it
  // entered when it was left.
  TsxVisualGrid* grid = TsxCustomGrid::Create<TsxVisualGrid>();
  Pages->AddPage(QStringLiteral("Сетка"), "Grid", grid, grid);
  EXPECT_EQ(grid->UpdateCount(), 1);
  Pages->SetActivePageName("Grid");
  EXPECT_EQ(Pages->ActivePageGrid(), grid);
  EXPECT_EQ(Pages->ActivePageControl(), grid);
  EXPECT_EQ(grid->GetVertScroller(), Pages->VertScroller());
  EXPECT_EQ(grid->GetHorzScroller(), Pages->HorzScroller());
  EXPECT_EQ(grid->UpdateCount(), 0);
  EXPECT_EQ(Control(5)->Vert, nullptr);

  // Leaving the grid takes the bars back and reopens one bracket; returning ends it again.
  Pages->SetActivePage(0);
  EXPECT_EQ(grid->GetVertScroller(), nullptr);
  EXPECT_EQ(grid->UpdateCount(), 1);
  EXPECT_EQ(Pages->ActivePageGrid(), nullptr);
  Pages->SetActivePageName("Grid");
  EXPECT_EQ(grid->UpdateCount(), 0);
}

TEST_F(CustomPages, ACategoryTabLendsTheBarsToItsOwnControlAndIsActivatedWithItsPage)
{
  const QUuid id = QUuid::createUuid();
  auto* tab = new TsxTestCategoryTab(nullptr, id);
  // Inner is passed as the third argument and the tab itself as the fourth. Setup is called only
  // after the tab has been added.
  Pages->AddPage(tab->Title(), tab->Appointment(), tab->Inner, tab);
  tab->Setup();

  // Activating index 6 marks the tab active and lends the bars to Inner, the tab's active control,
  // with the tab's bracket closed.
  Pages->SetActivePage(6);
  EXPECT_TRUE(tab->IsTabActive());
  EXPECT_EQ(tab->Inner->Vert, Pages->VertScroller());
  EXPECT_EQ(tab->UpdateCount(), 0);

  // Deactivating takes the bars back and leaves one bracket on the tab and one on Inner.
  Pages->SetActivePage(4);
  EXPECT_FALSE(tab->IsTabActive());
  EXPECT_EQ(tab->Inner->Vert, nullptr);
  EXPECT_EQ(tab->UpdateCount(), 1) << "a deactivated tab waits inside an update";
  EXPECT_EQ(tab->Inner->Count, 1);
  EXPECT_EQ(Pages->IndexOfCategoryTabByID(id), 6);
  EXPECT_EQ(Pages->IndexOfCategoryTabByID(QUuid::createUuid()), -1);
}

TEST_F(CustomPages, ARemovedCategoryClosesItsTabWhenThePostedMessageArrives)
{
  const QUuid id = QUuid::createUuid();
  auto* tab = new TsxTestCategoryTab(nullptr, id);
  // The internal name "Account:1" differs from the tab's Appointment. The tab is still found,
  // through its category ID.
  Pages->AddPage(tab->Title(), "Account:1", tab->Inner, tab);
  const QPointer<TsxTestCategoryTab> watched(tab);

  // A null ID and an unrelated ID close nothing, even after the posted events are delivered.
  for (const QUuid& other : {QUuid(), QUuid::createUuid()}) {
    Pages->EntityInstanceRemoved(other);
    QCoreApplication::sendPostedEvents(Pages);
    EXPECT_EQ(Pages->PageCount(), 7);
  }

  Pages->EntityInstanceRemoved(id);
  EXPECT_EQ(Pages->PageCount(), 7) << "the tab closes when the message arrives";
  QCoreApplication::sendPostedEvents(Pages);
  EXPECT_EQ(Pages->PageCount(), 6);
  EXPECT_TRUE(watched.isNull());
  // The close takes the items lock and gives it back, leaving the count at 0.
  EXPECT_EQ(Pages->ItemsLockCount(), 0);

  // Without a parent the container posts nothing; a message left behind goes with it.
  auto* lone = new TsxCustomPages;
  auto* loneTab = new TsxTestCategoryTab(nullptr, id);
  lone->AddPage(loneTab->Title(), "Account:1", loneTab->Inner, loneTab);
  lone->EntityInstanceRemoved(id);
  QCoreApplication::sendPostedEvents(lone);
  EXPECT_EQ(lone->PageCount(), 1);
  lone->setParent(&Window);
  lone->EntityInstanceRemoved(id);
  delete lone;
  // Qt drops events posted to a deleted object, so this delivery finds nothing for lone.
  QCoreApplication::sendPostedEvents();
}

TEST_F(CustomPages, FileNamesKeepTheirFolderAndNamePartsApart)
{
  struct Case
  {
    const char* Folder;
    const char* Expected;
  };
  // The folder gains a trailing slash unless it already ends in one or is empty.
  for (const Case& c : {Case{"/home/user/TallyraFiles", "/home/user/TallyraFiles/"},
                        Case{"/home/user/TallyraFiles/", "/home/user/TallyraFiles/"}, Case{"", ""}}) {
    Pages->SetFileFolder(QString::fromUtf8(c.Folder));
    EXPECT_EQ(Pages->FileFolder(), QString::fromUtf8(c.Expected)) << c.Folder;
  }
  Pages->SetFileFolder(QStringLiteral("/data"));
  // Only the last part of a file name is kept, whether it is split by "/" or by "\". The path
  // names join the folder with that part.
  Pages->SetConfigFileName(QStringLiteral("/elsewhere/config.idt"));
  Pages->SetDataFileName(QStringLiteral("C:\\old\\iCurrentUserData.idt"));
  EXPECT_EQ(Pages->ConfigFileName(), QStringLiteral("config.idt"));
  EXPECT_EQ(Pages->DataFileName(), QStringLiteral("iCurrentUserData.idt"));
  EXPECT_EQ(Pages->ConfigFilePathName(), QStringLiteral("/data/config.idt"));
  EXPECT_EQ(Pages->DataFilePathName(), QStringLiteral("/data/iCurrentUserData.idt"));
}

// The tabs' menu opens where a context menu does: at the pointer for a right click, under the
// selected tab when asked for from the keyboard.
TEST(SoftTabSet, TheTabsMenuOpensAtThePointerOrFromTheKeyboardUnderTheSelectedTab)
{
  // The window stands 40 px off the screen's corner, so local and global positions differ and a
  // wrong mapping would show in menu->pos().
  QWidget window;
  window.setGeometry(40, 40, 600, 100);
  auto* strip = new TsxSoftTabSet(&window);
  strip->setGeometry(0, 0, 600, 30);
  for (const char* caption : {"Категории", "Расходы", "Метки"})
    strip->AddTab(QString::fromUtf8(caption));
  strip->SetTabIndex(1);
  auto* menu = new QMenu;
  menu->addAction(QStringLiteral("Закрыть"));
  strip->SetPopupMenu(menu);
  window.show();
  QApplication::processEvents();
  const QRect tab = strip->TabRect(1);
  ASSERT_FALSE(tab.isEmpty());
  // The pointer is a point 500 px into the strip, well away from the selected tab's left edge, so
  // the two cases expect different positions.
  const QPoint pointer = strip->mapToGlobal(QPoint(500, 10));
  const struct
  {
    const char* name;
    QContextMenuEvent::Reason reason;
    QPoint expected;
  } cases[] = {
    {"a right click", QContextMenuEvent::Mouse, pointer},
    {"the menu key", QContextMenuEvent::Keyboard, strip->mapToGlobal(QPoint(tab.left(), tab.bottom() + 1))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases send the same positions. Only the reason decides whether the menu opens at the
    // pointer or one pixel below the selected tab's bottom-left corner.
    QContextMenuEvent event(c.reason, strip->mapFromGlobal(pointer), pointer);
    QApplication::sendEvent(strip, &event);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), c.expected);
    menu->hide();
  }
}

TEST(SoftTabSet, ACaptionIsCutAtItsEndOrLeftOutWhenNotEvenXDotsFits)
{
  // Traced: at full width the caption comes back unchanged. At half width it is cut to a prefix
  // ending in "..." that fits. Below the width of "X..." it becomes empty, except that "A", being
  // narrower, still fits whole.
  const QFontMetrics metrics(QApplication::font());
  const QString caption = QStringLiteral("  Расходы по категориям  ");
  const int full = metrics.horizontalAdvance(caption);
  const int xDots = metrics.horizontalAdvance(QStringLiteral("X..."));
  EXPECT_EQ(TsxSoftTabSet::FittedCaption(caption, full, metrics), caption);
  const QString cut = TsxSoftTabSet::FittedCaption(caption, full / 2, metrics);
  EXPECT_TRUE(cut.endsWith(QStringLiteral("...")));
  EXPECT_TRUE(caption.startsWith(cut.chopped(3)));
  EXPECT_LE(metrics.horizontalAdvance(cut), full / 2);
  EXPECT_TRUE(TsxSoftTabSet::FittedCaption(caption, xDots - 1, metrics).isEmpty());
  EXPECT_EQ(TsxSoftTabSet::FittedCaption(QStringLiteral("A"), xDots - 1, metrics), QStringLiteral("A"))
    << "a caption narrower than \"X...\" still shows when it fits";
}

namespace {

// A grid page that logs the loads and saves it is asked for.
class TsxLoggingGrid : public TsxVisualGrid
{
public:
  // Each override appends the grid's name, the action and the file to a shared log, so the log
  // records the order of calls across grids.
  TsxLoggingGrid(QStringList& ALog, const QString& AName) : FLog(ALog), FName(AName) {}
  void LoadConfig(const QString& AFileName) override { FLog << FName + " load config " + AFileName; }
  void SaveConfig(const QString& AFileName) override { FLog << FName + " save config " + AFileName; }
  void LoadData(const QString& AFileName) override { FLog << FName + " load data " + AFileName; }
  void SaveData(const QString& AFileName) override { FLog << FName + " save data " + AFileName; }
  void BeginLoading() override { FLog << FName + " begin loading"; }
  void EndLoading() override { FLog << FName + " end loading"; }

private:
  QStringList& FLog;
  QString FName;
};

// A container that logs its hooks.
class TsxLoggingPages : public TsxCustomPages
{
public:
  // Each hook appends only its own name, so its position in the log shows where the container
  // calls it around the grid walk.
  explicit TsxLoggingPages(QStringList& ALog) : FLog(ALog) {}

protected:
  void BeforeLoadData() override { FLog << "BeforeLoadData"; }
  void BeforeSaveData() override { FLog << "BeforeSaveData"; }
  void BeforeLoadConfig() override { FLog << "BeforeLoadConfig"; }
  void BeforeSaveConfig() override { FLog << "BeforeSaveConfig"; }
  void DataLoaded() override { FLog << "DataLoaded"; }
  void DataSaved() override { FLog << "DataSaved"; }
  void ConfigLoaded() override { FLog << "ConfigLoaded"; }
  void ConfigSaved() override { FLog << "ConfigSaved"; }

private:
  QStringList& FLog;
};

} // namespace

// Only the grid pages are visited; the plain page is skipped. B, added last, goes before A. Each
// walk sits between its Before hook and its Loaded or Saved hook, and every file is the folder
// joined with the name.
TEST(CustomPagesWalks, LoadsAndSavesGoOverTheGridPagesFromTheLastToTheFirst)
{
  QStringList log;
  QWidget window;
  auto* pages = new TsxLoggingPages(log);
  pages->setParent(&window);
  pages->SetFileFolder(QStringLiteral("/data"));
  pages->SetConfigFileName(QStringLiteral("config.idt"));
  pages->SetDataFileName(QStringLiteral("data.idt"));
  for (const char* name : {"A", "B"}) {
    auto* grid = new TsxLoggingGrid(log, QString::fromUtf8(name));
    // The grid is constructed directly, then init and endCreating are run before it is added.
    grid->init();
    grid->endCreating();
    pages->AddPage(QString::fromUtf8(name), name, grid, grid);
  }
  auto* plain = new TsxCountingPage;
  pages->AddPage(QStringLiteral("Plain"), "Plain", plain, plain);

  pages->LoadConfig();
  pages->SaveConfig();
  pages->LoadData();
  pages->SaveData();
  EXPECT_EQ(
    log,
    QStringList({"BeforeLoadConfig", "B load config /data/config.idt", "A load config /data/config.idt", "ConfigLoaded",
                 "BeforeSaveConfig", "B save config /data/config.idt", "A save config /data/config.idt", "ConfigSaved",
                 "BeforeLoadData", "B load data /data/data.idt", "A load data /data/data.idt", "DataLoaded",
                 "BeforeSaveData", "B save data /data/data.idt", "A save data /data/data.idt", "DataSaved"}));

  log.clear();
  // BeginLoading and EndLoading also walk from B to A.
  pages->BeginLoading();
  pages->EndLoading();
  EXPECT_EQ(log, QStringList({"B begin loading", "A begin loading", "B end loading", "A end loading"}));
}

TEST_F(CustomPages, AFailedCloseIsReportedWithItsCauseAndKeepsThePage)
{
  // The handler throws for every close, so the only way out of RemoveTab is the exception.
  Pages->SetOnPageDelete([](QObject*, QWidget*, int) { throw EsxException(QStringLiteral("занято")); });
  try {
    Pages->RemoveTab(3);
    FAIL() << "the failure must reach the caller";
  } catch (const EsxException& E) {
    // The handler's message reaches the caller behind a fixed prefix, and the page stays.
    EXPECT_EQ(E.Message(), QStringLiteral("Ошибка при удалении закладки: занято"));
  }
  EXPECT_EQ(Pages->PageCount(), 6);
  // The items lock taken during removal is released on the exception path as well.
  EXPECT_EQ(Pages->ItemsLockCount(), 0) << "the items lock is given back";
}

TEST_F(CustomPages, AKeyWithAModifierThatTheContainerGetsGoesOnToTheActivePage)
{
  // Ctrl+A sent to the container is forwarded to the active page, but a plain A is not.
  KeyPress(Pages, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Control(4)->Keys, 1);
  KeyPress(Pages, Qt::Key_A, Qt::NoModifier);
  EXPECT_EQ(Control(4)->Keys, 1) << "plain keys stay with the container";

  // Our keys are nobody's shortcut while the focus is inside the container.
  QKeyEvent overrideW(QEvent::ShortcutOverride, Qt::Key_W, Qt::ControlModifier);
  // Each event is ignored before sending, so isAccepted afterwards reflects only the handler.
  // Ctrl+W is claimed ahead of any shortcut, while Ctrl+A is left to the shortcut system.
  overrideW.ignore();
  QApplication::sendEvent(Control(4), &overrideW);
  EXPECT_TRUE(overrideW.isAccepted());
  QKeyEvent overrideA(QEvent::ShortcutOverride, Qt::Key_A, Qt::ControlModifier);
  overrideA.ignore();
  QApplication::sendEvent(Control(4), &overrideA);
  EXPECT_FALSE(overrideA.isAccepted());
}

TEST_F(CustomPages, AFailedCloseFromTheMenuIsShownAndTheTabStays)
{
  // The recording box replaces the real dialog, so no modal window opens.
  const auto boxes = sxTest::InstallRecordingMessageBox();
  Pages->SetOnPageDelete([](QObject*, QWidget*, int) { throw EsxException(QStringLiteral("занято")); });
  MousePress(Pages->PageTabs(), Qt::RightButton, TabPoint(3));
  EXPECT_EQ(Pages->PopupTab(), 3);
  emit Pages->TabMenu()->aboutToShow();
  EXPECT_TRUE(Pages->CloseTabMenuItem()->isEnabled());
  // Closing from the menu catches the same exception, shows it in a single box with the same text,
  // and keeps the tab.
  Pages->CloseTabMenuItem()->trigger();
  EXPECT_EQ(Pages->PageCount(), 6);
  ASSERT_EQ(boxes->Boxes.size(), 1u);
  EXPECT_EQ(boxes->Boxes[0].Text, QStringLiteral("Ошибка при удалении закладки: занято"));
}

TEST_F(CustomPages, TheTabsColourRecoloursTheBottomPanelAndTheStrip)
{
  // One setter recolours three places: the stored value, the strip's background and the bottom
  // panel's Window palette colour.
  Pages->SetTabsBgColor(0x00CFFF);
  EXPECT_EQ(Pages->TabsBgColor(), 0x00CFFFu);
  EXPECT_EQ(Pages->PageTabs()->BackgroundColor(), 0x00CFFFu);
  EXPECT_EQ(sxColor::FromQColor(Pages->BottomPanel()->palette().color(QPalette::Window)), 0x00CFFFu);
}
