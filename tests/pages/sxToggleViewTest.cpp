// The switch row of a tab's header: the toggle state machine as a table of steps, names
// looked up regardless of case, the highlight modes, and the header panel's painting.

#include "pages/sxToggleView.h"

#include <QImage>
#include <algorithm>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class ToggleViewTest : public testing::Test
{
protected:
  // Log gets one "view<-prior" line for each toggle event. The callback is set before the three
  // switches are added, but each step clears Log first, so only what that step raises is compared.
  void SetUp() override
  {
    Host.resize(400, 300);
    Toggles = new TsxToggleView(&Host, &Views);
    // An empty prior name yields a line such as "Ops<-", which the table expects when the first
    // switch is chosen while none is active.
    Toggles->SetOnViewToggled([this](QObject*, const QByteArray& AView, const QByteArray& APrior) {
      Log << QString::fromLatin1(AView + "<-" + APrior);
    });
    for (const char* name : {"Ops", "Diagram", "Review"}) {
      auto* view = new QWidget(&Views);
      ViewOf.push_back(view);
      Toggles->Add(name, QString::fromLatin1(name), view);
    }
  }

  // Which switches are on and which views show, as one word: "+" on, "-" off per switch.
  QString State() const
  {
    QString result;
    for (int i = 0; i < Toggles->Count(); ++i) {
      const TsxToggleViewItem* item = Toggles->GetItemByIndex(i);
      result += item->IsToggled() ? QLatin1Char('+') : QLatin1Char('-');
      EXPECT_EQ(item->View()->isHidden(), !item->IsToggled()) << "view of switch " << i;
    }
    return result;
  }

  QWidget Host;
  QWidget Views;
  TsxToggleView* Toggles = nullptr;
  std::vector<QWidget*> ViewOf;
  QStringList Log;
};

// One row of the state machine table. ActiveIndex -1 with an empty Active means no switch is
// active, and Events lists the callback lines in the order they were raised.
struct TsxToggleStep
{
  const char* Name;
  std::function<void(TsxToggleView&)> Act;
  int ActiveIndex;
  const char* Active;
  QString State;
  QStringList Events; // raised by this step
};

TEST_F(ToggleViewTest, TheSwitchesFollowTheStateMachine)
{
  // The index is read when the action runs, so after a deletion it names whatever switch now
  // stands at that position.
  auto click = [](int AIndex) {
    return [AIndex](TsxToggleView& V) { V.GetItemByIndex(AIndex)->MenuItem()->Click(); };
  };
  // The steps share one fixture and run in order, each starting from the state the previous step
  // left. For example, deleting "Review" leaves "+-", and deleting index 0 leaves only Diagram.
  // Choosing it then reports "Diagram<-Ops": the prior is the deleted switch's name.
  const TsxToggleStep steps[] = {
    {"nothing chosen yet", [](TsxToggleView&) {}, -1, "", "---", {}},
    {"the first chosen while none is active", [](TsxToggleView& V) { V.SetActiveToggleIndex(0); }, 0, "Ops", "+--",
     {"Ops<-"}},
    {"a click on another switch moves on", click(2), 2, "Review", "--+", {"Review<-Ops"}},
    {"a click on the switch that is on changes nothing", click(2), 2, "Review", "--+", {}},
    {"a name, in any case, turns its switch on", [](TsxToggleView& V) { V.SetActiveToggle("diagram"); }, 1,
     "Diagram", "-+-", {"Diagram<-Review"}},
    {"an unknown name changes nothing", [](TsxToggleView& V) { V.SetActiveToggle("Chart"); }, 1, "Diagram", "-+-",
     {}},
    {"turning the active switch off leaves none active",
     [](TsxToggleView& V) { V.GetItemByIndex(1)->SetIsToggled(false); }, -1, "", "---", {}},
    {"a switch turned on by its key", [](TsxToggleView& V) { V.GetItemByIndex(0)->SetIsToggled(true); }, 0, "Ops",
     "+--", {"Ops<-Diagram"}},
    {"deleting a switch after the active one keeps it active", [](TsxToggleView& V) { V.Delete("Review"); }, 0,
     "Ops", "+-", {}},
    {"deleting the active switch leaves none active", [](TsxToggleView& V) { V.Delete(0); }, -1, "", "-", {}},
    {"the one left can be chosen", [](TsxToggleView& V) { V.SetActiveToggleIndex(0); }, 0, "Diagram", "+",
     {"Diagram<-Ops"}},
  };
  // Clearing Log here keeps step.Events limited to what this step raised.
  for (const TsxToggleStep& step : steps) {
    SCOPED_TRACE(step.Name);
    Log.clear();
    step.Act(*Toggles);
    EXPECT_EQ(Toggles->ActiveToggleIndex(), step.ActiveIndex);
    EXPECT_EQ(Toggles->ActiveToggle(), QByteArray(step.Active));
    EXPECT_EQ(State(), step.State);
    EXPECT_EQ(Log, step.Events);
  }
}

// With Review active at index 2, removing index 0 shifts it to index 1 under the same name.
// Clicking Diagram, now at index 0, must untoggle index 1 and not the stale index 2.
TEST_F(ToggleViewTest, DeletingASwitchBeforeTheActiveOneKeepsTheSameSwitchActive)
{
  Toggles->SetActiveToggleIndex(2);
  Toggles->Delete(0);
  EXPECT_EQ(Toggles->ActiveToggleIndex(), 1);
  EXPECT_EQ(Toggles->ActiveToggle(), QByteArray("Review"));
  // A click on the other switch untoggles the right one.
  Toggles->GetItemByIndex(0)->MenuItem()->Click();
  EXPECT_EQ(State(), QStringLiteral("+-"));
}

// A fourth switch named "OPS" goes to index 3. IndexOf("ops") returns 3 rather than 0, so the
// search runs from the last switch and ignores case. Unknown names give -1 or nullptr, as does
// index 7, which is past the end.
TEST_F(ToggleViewTest, NamesAreFoundFromTheLastSwitchIgnoringCase)
{
  TsxToggleViewCollection* toggles = Toggles->ToggleCollection();
  Toggles->Add("OPS", QStringLiteral("again"), nullptr);
  EXPECT_EQ(toggles->IndexOf("ops"), 3);
  EXPECT_EQ(toggles->IndexOf("nothing"), -1);
  EXPECT_EQ(toggles->GetToggleByName("nothing"), nullptr);
  EXPECT_EQ(toggles->GetToggleByIndex(7), nullptr);
  EXPECT_EQ(Toggles->GetItemByIndex(1)->MenuItem()->text(), QStringLiteral("Diagram"));
}

// The first switch sits at x 16, and each later one starts 16 pixels past the previous right edge.
// The view's width is therefore the three widths plus 3 × 16 with no trailing gap, and its height
// is never below 8.
TEST_F(ToggleViewTest, TheSwitchesStandInOneRowSixteenPixelsApart)
{
  const TsxHyperlink* first = Toggles->GetItemByIndex(0)->MenuItem();
  const TsxHyperlink* second = Toggles->GetItemByIndex(1)->MenuItem();
  const TsxHyperlink* third = Toggles->GetItemByIndex(2)->MenuItem();
  EXPECT_EQ(first->x(), 16);
  EXPECT_EQ(second->x(), first->geometry().right() + 1 + 16);
  EXPECT_EQ(third->x(), second->geometry().right() + 1 + 16);
  EXPECT_EQ(Toggles->width(), first->width() + second->width() + third->width() + 3 * 16);
  EXPECT_EQ(Toggles->height(), std::max({8, first->height(), second->height(), third->height()}));
}

// In underline mode a colour change reaches every existing underline, drawn as a solid pen of
// width 3. Fill mode replaces the collection's pen for new switches, leaves existing underlines at
// their old colour, and uses the colour to fill the toggled switch instead.
TEST_F(ToggleViewTest, TheHighlightModesStyleTheUnderlines)
{
  TsxToggleViewCollection* toggles = Toggles->ToggleCollection();
  // Underline mode: a new colour reaches every existing switch's underline.
  toggles->SetTogglesColor(0x123456);
  for (int i = 0; i < toggles->Count(); ++i)
    EXPECT_EQ(toggles->GetToggleByIndex(i)->MenuItem()->LinkUnderline().color(), sxColor::ToQColor(0x123456));
  EXPECT_EQ(toggles->LinkUnderline().width(), 3);
  EXPECT_EQ(toggles->LinkUnderline().style(), Qt::SolidLine);

  // Fill mode: orange dotted pen for new switches; the switch that is on is filled.
  toggles->SetHighlightMode(TsxToggleHighlighMode::tghmFillBackground);
  EXPECT_EQ(toggles->LinkUnderline().color(), sxColor::ToQColor(0x008CFF));
  EXPECT_EQ(toggles->LinkUnderline().width(), 1);
  EXPECT_EQ(toggles->LinkUnderline().style(), Qt::DotLine);
  toggles->SetTogglesColor(0x00FF00);
  EXPECT_EQ(toggles->GetToggleByIndex(0)->MenuItem()->LinkUnderline().color(), sxColor::ToQColor(0x123456))
    << "no recolouring in fill mode";
  Toggles->SetActiveToggleIndex(1);
  const TsxHyperlink* on = toggles->GetToggleByIndex(1)->MenuItem();
  const TsxHyperlink* off = toggles->GetToggleByIndex(0)->MenuItem();
  EXPECT_FALSE(on->Transparent());
  EXPECT_EQ(on->Color(), sxColor::ToQColor(0x00FF00));
  EXPECT_TRUE(on->AlwaysShowUnderline());
  EXPECT_TRUE(off->Transparent());
  EXPECT_FALSE(off->AlwaysShowUnderline());
}

// --- the header panel ---

QImage Painted(Tsx3dStylePanel& APanel)
{
  return APanel.grab().toImage();
}

TColor Pixel(const QImage& AImage, int AX, int AY)
{
  return sxColor::FromQColor(AImage.pixelColor(AX, AY));
}

// With no padding, the corners and the centre of the 60×40 panel all show SetColor's value and
// none of BgColor.
TEST(Tsx3dStylePanelTest, WithoutPaddingOnlyTheOwnColourShows)
{
  Tsx3dStylePanel panel;
  panel.resize(60, 40);
  panel.SetBgColor(0x4080C0);
  panel.SetColor(0xF0E0D0);
  const QImage image = Painted(panel);
  for (const QPoint p : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 39), QPoint(59, 39), QPoint(30, 20)})
    EXPECT_EQ(Pixel(image, p.x(), p.y()), 0xF0E0D0u) << p.x() << "," << p.y();
}

// A left padding of 10 on an 88-high panel is sampled at the middle row, 44. Column 0 keeps the
// outer colour, column 9 shows band step 8 or 9 of 10, and from column 10 on only the client
// colour shows.
TEST(Tsx3dStylePanelTest, ABandIsShadedFromTheOuterColourInwardsAndStaysInsideItsClip)
{
  Tsx3dStylePanel panel;
  panel.resize(200, 88);
  panel.SetBgColor(0x80C0E0);
  panel.SetColor(0xFFFFFF);
  panel.SetPadding(QMargins(10, 0, 0, 0));
  const QImage image = Painted(panel);
  // The outermost column stays in the outer colour (the first ellipse starts one pixel in);
  // deeper in, the band darkens towards the shadow.
  EXPECT_EQ(Pixel(image, 0, 44), 0x80C0E0u);
  // The ninth ellipse's left edge is column 9: that column shows the eighth or the ninth step.
  const TColor deep = Pixel(image, 9, 44);
  EXPECT_TRUE(deep == Tsx3dStylePanel::BandColor(0x80C0E0, panel.ShadowColor(), 8, 10) ||
              deep == Tsx3dStylePanel::BandColor(0x80C0E0, panel.ShadowColor(), 9, 10))
    << std::hex << deep;
  EXPECT_LT(sxColor::GreenOf(deep), sxColor::GreenOf(0x80C0E0));
  // Nothing of the band leaks into the client area.
  EXPECT_EQ(Pixel(image, 10, 44), 0xFFFFFFu);
  EXPECT_EQ(Pixel(image, 199, 44), 0xFFFFFFu);
}

// The expected values follow a per-channel linear step from the outer colour (step 0) to the
// shadow (step == count). For example, 1 of 4 toward 0x0A gives 2.5, which rounds to 2; 3 of 4
// gives 7.5, which rounds to 8.
TEST(Tsx3dStylePanelTest, BandStepsGoFromTheOuterColourToTheShadowRounded)
{
  EXPECT_EQ(Tsx3dStylePanel::BandColor(0x000000, 0x0A0A0A, 0, 4), 0x000000u);
  EXPECT_EQ(Tsx3dStylePanel::BandColor(0x000000, 0x0A0A0A, 4, 4), 0x0A0A0Au);
  // 2.5 and 7.5 round to even.
  EXPECT_EQ(Tsx3dStylePanel::BandColor(0x000000, 0x0A0A0A, 1, 4), 0x020202u);
  EXPECT_EQ(Tsx3dStylePanel::BandColor(0x000000, 0x0A0A0A, 3, 4), 0x080808u);
  EXPECT_EQ(Tsx3dStylePanel::BandColor(0x0A0000, 0x000000, 2, 4), 0x050000u);
}

} // namespace
