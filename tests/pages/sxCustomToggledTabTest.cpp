// The toggled tab (header, switches, Alt+1 and Alt+2) and the virtual category tab (its own
// operations grid on the source grid's controllers, column widths and menu; its update
// bracket; its name in the page container).

#include "pages/sxCustomToggledTab.h"

#include "core/sxGUIDRoutines.h"
#include "grid/sxPeriodController.h"
#include "grid/sxPlanController.h"
#include "grid/sxZoomController.h"
#include "money/sxMoneyOperations.h"
#include "pages/sxCustomPages.h"
#include "pages/sxEventRelays.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A tab with two views.
class TsxTwoViewTab : public TsxCustomToggledTab
{
public:
  using TsxCustomToggledTab::TsxCustomToggledTab;

  // The two views are created as children of the tab. The order of Add gives "Ops" index 0 and
  // "Diagram" index 1, which are the indexes that Alt+1 and Alt+2 select.
  void AddToggles() override
  {
    First = new QWidget(this);
    Second = new QWidget(this);
    Toggles()->Add("Ops", QStringLiteral("Операции"), First);
    Toggles()->Add("Diagram", QStringLiteral("Диаграмма"), Second);
  }
  void ViewToggled(QObject*, const QByteArray& AView, const QByteArray& APriorView) override
  {
    // Each switch is logged as "view<-prior". The activation made by Setup has an empty prior
    // view, which gives "Ops<-".
    Toggled.push_back(QString::fromLatin1(AView + "<-" + APriorView));
  }

  QWidget* First = nullptr;
  QWidget* Second = nullptr;
  QStringList Toggled;
};

// Sends the key as the application does: first the shortcut question, then, when nobody
// claimed the key for a shortcut, the key press. Answers whether the key reached a shortcut.
bool SendKey(QWidget* AWidget, int AKey, Qt::KeyboardModifiers AModifiers, bool* AConsumed = nullptr)
{
  QKeyEvent overrideEvent(QEvent::ShortcutOverride, AKey, AModifiers);
  // The override event starts ignored, and a widget that accepts it claims the key. toShortcut is
  // therefore true only when no receiver accepted it.
  overrideEvent.ignore();
  QCoreApplication::sendEvent(AWidget, &overrideEvent);
  const bool toShortcut = !overrideEvent.isAccepted();
  QKeyEvent press(QEvent::KeyPress, AKey, AModifiers);
  // sendEvent returns whether the receiver handled the press; this result reaches the caller only
  // through AConsumed.
  const bool consumed = QCoreApplication::sendEvent(AWidget, &press);
  if (AConsumed)
    *AConsumed = consumed;
  return toShortcut;
}

TEST(CustomToggledTabTest, SetupBuildsTheHeaderAndActivatesTheFirstSwitchBeforeTheTabShows)
{
  QWidget window;
  window.resize(800, 600);
  auto* tab = new TsxTwoViewTab(&window, QStringLiteral("Продукты"), "Food", 0x80C0FF);
  tab->Setup();
  EXPECT_TRUE(tab->isHidden());
  ASSERT_NE(tab->Header(), nullptr);
  EXPECT_EQ(tab->Header()->height(), TsxCustomToggledTab::HeaderHeight);
  EXPECT_EQ(tab->Header()->BgColor(), 0x80C0FFu);
  EXPECT_EQ(tab->HeaderLabel()->text(), QStringLiteral("Продукты"));
  // The header label is set in 36 points and the switches in 12 points. The underline colour is
  // the tab's colour scaled by 0.9.
  EXPECT_EQ(tab->HeaderLabel()->font().pointSize(), 36);
  EXPECT_EQ(tab->Toggles()->parentWidget(), tab->Header());
  EXPECT_EQ(tab->Toggles()->UnderlineColor(), ScaleColor(0x80C0FF, 0.9));
  EXPECT_EQ(tab->Toggles()->font().pointSize(), 12);

  // Setup has already activated the first switch while the tab is still hidden, and only the
  // active view is shown.
  EXPECT_EQ(tab->Toggles()->ActiveToggleIndex(), 0);
  EXPECT_EQ(tab->Toggled, QStringList({"Ops<-"}));
  EXPECT_EQ(tab->TabActiveControl(), tab->First);
  EXPECT_FALSE(tab->First->isHidden());
  EXPECT_TRUE(tab->Second->isHidden());
  EXPECT_EQ(tab->First->parentWidget(), tab) << "the views go into the tab";
}

TEST(CustomToggledTabTest, AltOneAndAltTwoSwitchViewsBeforeAnyShortcut)
{
  QWidget window;
  auto* tab = new TsxTwoViewTab(&window, QStringLiteral("Продукты"), "Food", 0x80C0FF);
  tab->Setup();
  // The outside widget is a sibling of the tab, so keys sent to it never pass through the tab or
  // its views.
  auto* outside = new QWidget(&window);

  struct TsxKeyCase
  {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    bool Inside;
    int ActiveAfter;
    bool Claimed;
  };
  // "Alt+2 again" is still claimed but logs no switch. The rejected keys log nothing either, which
  // is why the final log holds three entries.
  const TsxKeyCase cases[] = {
    {"Alt+2 inside the tab", Qt::Key_2, Qt::AltModifier, true, 1, true},
    {"Alt+2 again", Qt::Key_2, Qt::AltModifier, true, 1, true},
    {"Alt+1 inside the tab", Qt::Key_1, Qt::AltModifier, true, 0, true},
    {"Alt+3 has no switch", Qt::Key_3, Qt::AltModifier, true, 0, false},
    {"Ctrl+Alt+2 is another key", Qt::Key_2, Qt::AltModifier | Qt::ControlModifier, true, 0, false},
    {"a plain 2 is typed", Qt::Key_2, Qt::NoModifier, true, 0, false},
    {"Alt+2 outside the tab", Qt::Key_2, Qt::AltModifier, false, 0, false},
  };
  for (const TsxKeyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool consumed = false;
    // Keys inside the tab go to First, a child view, so the tab has to hear keys aimed at its
    // views. The static_cast gives both branches of the conditional one type.
    const bool toShortcut = SendKey(c.Inside ? tab->First : static_cast<QWidget*>(outside), c.Key, c.Modifiers, &consumed);
    EXPECT_EQ(toShortcut, !c.Claimed);
    // The consumed flag is checked only for claimed cases; for an unclaimed case both sides are
    // false whatever consumed says.
    EXPECT_EQ(consumed && c.Claimed, c.Claimed);
    EXPECT_EQ(tab->Toggles()->ActiveToggleIndex(), c.ActiveAfter);
  }
  EXPECT_EQ(tab->Toggled, QStringList({"Ops<-", "Diagram<-Ops", "Ops<-Diagram"}));

  // The tab itself takes the keys too.
  SendKey(tab, Qt::Key_2, Qt::AltModifier);
  EXPECT_EQ(tab->Toggles()->ActiveToggleIndex(), 1);
  EXPECT_EQ(tab->TabActiveControl(), tab->Second);
}

TEST(CustomToggledTabTest, ATabWithoutSwitchesIsItsOwnActiveControlAndClaimsNoKey)
{
  QWidget window;
  auto* tab = new TsxTwoViewTab(&window, QStringLiteral("Пусто"), "Empty", 0x80C0FF);
  tab->Setup();
  // Once every switch is removed after Setup, the tab falls back to itself as the active control,
  // and Alt+1 is left for shortcuts.
  tab->Toggles()->Clear();
  EXPECT_EQ(tab->TabActiveControl(), tab);
  EXPECT_TRUE(SendKey(tab, Qt::Key_1, Qt::AltModifier));
}

// --- the virtual category tab ---

class TsxPlainVirtualTab : public TsxVirtualCategoryTab
{
public:
  using TsxVirtualCategoryTab::TsxVirtualCategoryTab;
  void ViewToggled(QObject*, const QByteArray&, const QByteArray&) override {}
  // Switches are ignored, and the active control is the tab's own operations grid, which NewTab
  // passes to AddPage.
  QWidget* GetTabActiveControl() override { return Operations(); }
};

class VirtualCategoryTabTest : public testing::Test
{
protected:
  void SetUp() override
  {
    Window.resize(900, 700);
    // The source grid carries the period, zoom and plan controllers and the menu that each tab's
    // grid is expected to share.
    Source = TsxCustomGrid::Create<TsxMoneyOperations>(&Window);
    Source->SetPeriodController(&Period);
    Source->ClearGrid();
    Source->SetZoomController(&Zoom);
    Source->SetPlanController(&Plans);
    Source->SetPopupMenu(&Menu);
    Pages = new TsxCustomPages(&Window);
  }
  void TearDown() override
  {
    // Pages is deleted while Source still exists. Source is then torn down and deleted, and the
    // event relays are reset so that none of their state carries over to the next test.
    delete Pages;
    Source->teardown();
    delete Source;
    sxEventRelays::Reset();
  }

  TsxVirtualCategoryTab* NewTab(const QByteArray& AAppointment, const QUuid& AID)
  {
    const TsxVirtualCategoryTabClass tabClass = TsxVirtualCategoryTab::ClassOf<TsxPlainVirtualTab>();
    TsxVirtualCategoryTab* tab = tabClass(Pages, Source, 0xC0FFC0, AAppointment, QStringLiteral("Счёт"), AID);
    // The page is registered with the tab's title, appointment and active control before the tab's
    // Setup runs.
    Pages->AddPage(tab->Title(), tab->Appointment(), tab->TabActiveControl(), tab);
    tab->Setup();
    return tab;
  }

  QWidget Window;
  TsxPeriodController Period;
  TsxZoomController Zoom;
  TsxPlanController Plans;
  QMenu Menu;
  TsxMoneyOperations* Source = nullptr;
  TsxCustomPages* Pages = nullptr;
};

TEST_F(VirtualCategoryTabTest, ATabMadeWithoutAnAppointmentIsFoundUnderItsIDText)
{
  const QUuid id = QUuid::createUuid();
  TsxVirtualCategoryTab* tab = NewTab(QByteArray(), id);
  const QByteArray text = sxGUIDRoutines::GUIDToText(id).toLatin1();
  EXPECT_EQ(tab->Appointment(), text);
  EXPECT_EQ(tab->ID(), id);
  // An empty appointment is replaced by the text of the ID, so a lookup by that text and a lookup
  // by ID find the same page.
  EXPECT_EQ(Pages->IndexOf(text), Pages->IndexOfCategoryTabByID(id));
  EXPECT_GE(Pages->IndexOf(text), 0);
  ASSERT_NE(tab->Operations(), nullptr);
  EXPECT_EQ(tab->Operations()->FilterID(), id);

  TsxVirtualCategoryTab* named = NewTab("Account:1", QUuid::createUuid());
  EXPECT_EQ(named->Appointment(), QByteArray("Account:1"));
}

TEST_F(VirtualCategoryTabTest, TheTabsGridFollowsTheSourceGridsControllersWidthsAndMenu)
{
  for (int i = 0; i < Source->ColCount(); ++i)
    Source->GetCol(i)->SetWidth(30 + 7 * i);
  TsxVirtualCategoryTab* tab = NewTab("Account:1", QUuid::createUuid());
  TsxFilteredMoneyOperations* grid = tab->Operations();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->parentWidget(), tab);
  EXPECT_FALSE(grid->isHidden());
  EXPECT_EQ(grid->PeriodController(), &Period);
  EXPECT_EQ(grid->ZoomController(), &Zoom);
  EXPECT_EQ(grid->PlanController(), &Plans);
  EXPECT_EQ(grid->PopupMenu(), &Menu);
  ASSERT_EQ(grid->ColCount(), Source->ColCount());
  for (int i = 0; i < grid->ColCount(); ++i)
    EXPECT_EQ(grid->GetCol(i)->Width(), Source->GetCol(i)->Width()) << "column " << i;

  // The controllers speak to both grids.
  Zoom.SetZoom(1.5);
  EXPECT_DOUBLE_EQ(grid->Zoom(), 1.5);
  EXPECT_DOUBLE_EQ(Source->Zoom(), 1.5);
  Plans.SetShowPlan(!Plans.ShowPlan());
  EXPECT_EQ(grid->ShowPlan(), Plans.ShowPlan());
  EXPECT_EQ(Source->ShowPlan(), Plans.ShowPlan());
  // The current period moves back by one; the two grids' period group rows are then compared by
  // count and by title.
  Period.SetCurrentPeriodValue(Period.CurrentPeriodValue() - 1);
  EXPECT_EQ(grid->PeriodGroupRows().size(), Source->PeriodGroupRows().size());
  for (std::size_t i = 0; i < grid->PeriodGroupRows().size(); ++i)
    EXPECT_EQ(grid->PeriodGroupRows()[i]->Title(), Source->PeriodGroupRows()[i]->Title());
}

TEST_F(VirtualCategoryTabTest, AHiddenTabsGridStaysInsideAnUpdateUntilTheTabIsShown)
{
  TsxVirtualCategoryTab* first = NewTab("Account:1", QUuid::createUuid());
  TsxVirtualCategoryTab* second = NewTab("Account:2", QUuid::createUuid());
  const int firstIndex = Pages->IndexOf("Account:1");
  const int secondIndex = Pages->IndexOf("Account:2");
  // Activating one page leaves the other tab's grid inside an update, and switching back reverses
  // the two.
  Pages->SetActivePage(secondIndex);
  EXPECT_TRUE(first->Operations()->IsUpdated());
  EXPECT_FALSE(second->Operations()->IsUpdated());
  Pages->SetActivePage(firstIndex);
  EXPECT_FALSE(first->Operations()->IsUpdated());
  EXPECT_TRUE(second->Operations()->IsUpdated());
  Pages->SetActivePage(secondIndex);
  EXPECT_TRUE(first->Operations()->IsUpdated());
  EXPECT_FALSE(second->Operations()->IsUpdated());
}

TEST_F(VirtualCategoryTabTest, ClosingTheTabTakesItsGridOffTheControllers)
{
  TsxVirtualCategoryTab* tab = NewTab("Account:1", QUuid::createUuid());
  // The QPointer becomes null once the grid is destroyed, so the check after RemoveTab proves that
  // removing the page deleted the grid.
  QPointer<TsxFilteredMoneyOperations> grid = tab->Operations();
  Pages->RemoveTab(Pages->IndexOf("Account:1"));
  EXPECT_TRUE(grid.isNull());
  // The controllers no longer reach a grid that is gone.
  Zoom.SetZoom(2);
  Plans.SetShowPlan(!Plans.ShowPlan());
  Period.SetCurrentPeriodValue(Period.CurrentPeriodValue() + 1);
  EXPECT_DOUBLE_EQ(Source->Zoom(), 2);
}

} // namespace
