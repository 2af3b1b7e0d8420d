// The tab base: the construction steps, the activation protocol and the wheel.

#include "pages/sxCustomTab.h"

#include "core/sxExceptions.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <stdexcept>

namespace {

// A tab that records its steps and hooks, and whose scroll bars the test places.
class TsxRecordingTab : public TsxCustomTab
{
public:
  using TsxCustomTab::TsxCustomTab;

  // Each step hook only appends its name to Steps, so a test can compare the exact order in which
  // Setup calls them.
  void BeforeSetup() override { Steps << QStringLiteral("BeforeSetup"); }
  void CreateControls() override
  {
    TsxCustomTab::CreateControls();
    Steps << QStringLiteral("CreateControls");
    // The base step runs first, then the flags are read while Setup is still running; the Setup
    // test expects both to be true here and false once Setup returns.
    ConfiguredDuringSetup = TabIsConfigured();
    AlignDisabledDuringSetup = AlignDisabled();
  }
  void InitControls() override
  {
    Steps << QStringLiteral("InitControls");
    // The step is logged before the throw, so the failure test sees three steps and no AfterSetup.
    if (FailInInit)
      throw std::runtime_error("init failed");
  }
  void AfterSetup() override { Steps << QStringLiteral("AfterSetup"); }
  TsxScrollControllerClass GetScrollControllerClass() const override
  {
    // A null class makes Setup leave ScrollController null, as the bare tab in the Setup test
    // checks.
    if (NoController)
      return nullptr;
    // Bars the test shows and sizes itself: the controller only reads them.
    return [](QWidget* AControl) {
      auto controller = std::make_unique<TsxCustomControlScrollController>(AControl);
      // Both ownership flags are off because the wheel test creates the bars itself, with Window
      // as their parent.
      controller->SetOwnsHorzScroller(false);
      controller->SetOwnsVertScroller(false);
      return controller;
    };
  }
  // Each update hook logs the counter as it stands when the hook runs: "Begin:1" means the counter
  // has already risen, and "End:1" means it has not dropped yet.
  void DoBeginUpdate() override { Steps << QStringLiteral("Begin:%1").arg(UpdateCount()); }
  void DoEndUpdate() override { Steps << QStringLiteral("End:%1").arg(UpdateCount()); }
  void DoAfterEndUpdate() override
  {
    // The entry is logged before the base call, so it shows the counter after the end, which is 0
    // in the activation test.
    Steps << QStringLiteral("AfterEnd:%1").arg(UpdateCount());
    TsxCustomTab::DoAfterEndUpdate();
  }
  // Zoom requests are recorded rather than applied, so the Ctrl-wheel test can check the factor it
  // asked for.
  void ZoomBy(double AFactor) override { Zooms.push_back(AFactor); }

  QStringList Steps;
  std::vector<double> Zooms;
  bool FailInInit = false;
  bool NoController = false;
  bool ConfiguredDuringSetup = false;
  bool AlignDisabledDuringSetup = false;
};

class CustomTab : public testing::Test
{
protected:
  TsxRecordingTab* MakeTab()
  {
    const TsxCustomTabClass tabClass = TsxCustomTab::ClassOf<TsxRecordingTab>();
    // The tab is built through the class function that ClassOf returns; the static_cast holds
    // because that class makes a TsxRecordingTab.
    return static_cast<TsxRecordingTab*>(tabClass(&Window, QStringLiteral("Вклад"), "Deposit:1", 0xD9FFFF));
  }

  // Every tab made by MakeTab is a child of Window, and Qt deletes it together with Window, so the
  // tests delete no tab themselves.
  QWidget Window;
};

} // namespace

TEST_F(CustomTab, TheClassMakesATabWithItsTitleAppointmentAndColour)
{
  TsxRecordingTab* tab = MakeTab();
  EXPECT_EQ(tab->Title(), QStringLiteral("Вклад"));
  EXPECT_EQ(tab->Appointment(), QByteArray("Deposit:1"));
  EXPECT_EQ(tab->BgColor(), 0xD9FFFFu);
  EXPECT_EQ(tab->TabActiveControl(), tab);
  EXPECT_EQ(tab->parentWidget(), &Window);
  EXPECT_EQ(tab->ScrollController(), nullptr) << "no controller before Setup";
  EXPECT_FALSE(tab->IsTabActive());
}

TEST_F(CustomTab, SetupRunsItsStepsInOrderAndMakesTheScrollController)
{
  TsxRecordingTab* tab = MakeTab();
  tab->Setup();
  EXPECT_EQ(tab->Steps, QStringList({"BeforeSetup", "CreateControls", "InitControls", "AfterSetup"}));
  EXPECT_TRUE(tab->ConfiguredDuringSetup);
  EXPECT_TRUE(tab->AlignDisabledDuringSetup);
  // After Setup both flags are back to false, the tab is still hidden, and its geometry fills the
  // contents rect of Window.
  EXPECT_FALSE(tab->TabIsConfigured());
  EXPECT_FALSE(tab->AlignDisabled());
  EXPECT_TRUE(tab->isHidden()) << "a tab stays hidden until the container shows it";
  EXPECT_EQ(tab->geometry(), Window.contentsRect());
  ASSERT_NE(tab->ScrollController(), nullptr);
  EXPECT_EQ(tab->ScrollController()->Control(), tab);

  TsxRecordingTab* bare = MakeTab();
  bare->NoController = true;
  bare->Setup();
  EXPECT_EQ(bare->ScrollController(), nullptr);
}

TEST_F(CustomTab, AFailingStepLeavesTheTabAlignedAndNoLongerConfiguring)
{
  TsxRecordingTab* tab = MakeTab();
  tab->FailInInit = true;
  // Setup lets the exception pass through, yet the flags are reset even though AfterSetup never
  // ran.
  EXPECT_THROW(tab->Setup(), std::runtime_error);
  EXPECT_EQ(tab->Steps, QStringList({"BeforeSetup", "CreateControls", "InitControls"}));
  EXPECT_FALSE(tab->TabIsConfigured());
  EXPECT_FALSE(tab->AlignDisabled());
}

TEST_F(CustomTab, ActivationLeavesAndDeactivationEntersAnUpdate)
{
  TsxRecordingTab* tab = MakeTab();
  tab->Setup();
  tab->show();
  // The log is cleared so that only the activation hooks are compared.
  tab->Steps.clear();

  // Never deactivated: the end meets a counter at zero, which stays there, and the tab redraws.
  tab->SetIsTabActive(true);
  EXPECT_EQ(tab->UpdateCount(), 0);
  EXPECT_EQ(tab->Steps, QStringList({"End:0", "AfterEnd:0"}));

  tab->Steps.clear();
  tab->SetIsTabActive(true);
  EXPECT_TRUE(tab->Steps.isEmpty()) << "the same value calls no hook";

  // The begin hook runs after the counter rose, the end hook before it drops.
  tab->SetIsTabActive(false);
  EXPECT_TRUE(tab->IsUpdated());
  EXPECT_EQ(tab->Steps, QStringList({"Begin:1"}));
  // A second deactivation does not raise the counter again; it stays at 1.
  tab->SetIsTabActive(false);
  EXPECT_EQ(tab->UpdateCount(), 1);

  tab->Steps.clear();
  tab->SetIsTabActive(true);
  EXPECT_FALSE(tab->IsUpdated());
  // The counter drops from 1 to 0 between the two hooks, which gives "End:1" followed by
  // "AfterEnd:0".
  EXPECT_EQ(tab->Steps, QStringList({"End:1", "AfterEnd:0"}));
}

TEST_F(CustomTab, TheWheelMovesAShowingBarWithinItsRangeOrZooms)
{
  TsxRecordingTab* tab = MakeTab();
  tab->Setup();
  auto* vert = new QScrollBar(Qt::Vertical, &Window);
  auto* horz = new QScrollBar(Qt::Horizontal, &Window);
  vert->setRange(0, 200);
  horz->setRange(0, 300);
  tab->SetVertScroller(vert);
  tab->SetHorzScroller(horz);
  vert->hide();
  horz->hide();

  struct Case
  {
    const char* Name;
    Qt::KeyboardModifiers Shift;
    int Delta;
    bool VertShown;
    bool HorzShown;
    int Start;
    bool Handled;
    int VertAfter;
    int HorzAfter;
  };
  // A negative delta raises a bar's value and a positive one lowers it, one unit per unit of
  // delta. For example, "a notch up" takes 150 with +120 to 30, and "clamped at the bottom" takes
  // 50 with -360 toward 410, which is capped at the range's 200. With Shift only the horizontal
  // bar moves: 50 with -120 becomes 170.
  const Case cases[] = {
    {"no bar to move", Qt::NoModifier, -120, false, false, 50, false, 50, 50},
    {"a notch up", Qt::NoModifier, 120, true, false, 150, true, 30, 150},
    {"clamped at the top", Qt::NoModifier, 120, true, false, 50, true, 0, 50},
    {"clamped at the bottom", Qt::NoModifier, -360, true, false, 50, true, 200, 50},
    {"shift without a horizontal bar", Qt::ShiftModifier, -120, true, false, 50, false, 50, 50},
    {"shift moves sideways", Qt::ShiftModifier, -120, true, true, 50, true, 50, 170},
    {"shift clamped at the right end", Qt::ShiftModifier, -600, false, true, 50, true, 50, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    vert->setVisible(c.VertShown);
    horz->setVisible(c.HorzShown);
    vert->setValue(c.Start);
    horz->setValue(c.Start);
    bool handled = false;
    // handled starts false on each pass; the cases with no shown bar for their direction expect it
    // to stay false.
    tab->WheelRoll(tab, c.Shift, c.Delta, QPoint(), handled);
    EXPECT_EQ(handled, c.Handled);
    EXPECT_EQ(vert->value(), c.VertAfter);
    EXPECT_EQ(horz->value(), c.HorzAfter);
  }

  // Ctrl asks for a zoom whatever the bars; a notch of 120 is 0.24.
  vert->show();
  vert->setValue(50);
  bool handled = false;
  tab->WheelRoll(tab, Qt::ControlModifier, 120, QPoint(), handled);
  EXPECT_TRUE(handled);
  ASSERT_EQ(tab->Zooms.size(), 1u);
  EXPECT_DOUBLE_EQ(tab->Zooms[0], 0.24);
  // The vertical bar is shown and set to 50, yet it does not move, because Ctrl zooms instead of
  // scrolling.
  EXPECT_EQ(vert->value(), 50);
}

TEST_F(CustomTab, CtrlWheelOnATabThatDoesNotZoomIsHandledAndChangesNothing)
{
  // This is a plain TsxCustomTab that never gets scroll bars, and whose ZoomBy is not overridden
  // here.
  auto* tab = new TsxCustomTab(&Window, QStringLiteral("Настройки"), "Settings", 0xFFFFFF);
  tab->Setup();
  bool handled = false;
  tab->WheelRoll(tab, Qt::ControlModifier, 120, QPoint(), handled);
  EXPECT_TRUE(handled);
  handled = false;
  tab->WheelRoll(tab, Qt::NoModifier, 120, QPoint(), handled);
  EXPECT_FALSE(handled) << "no vertical bar: the wheel is left to others";
}
