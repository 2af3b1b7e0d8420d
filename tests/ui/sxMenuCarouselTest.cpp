// The menu carousel: which group is centred, where the other links go, the background bands,
// and what setting the group name does.

#include "ui/sxMenuCarousel.h"

#include "grid/sxHyperlink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMenu>

namespace {

// A link is ten pixels wide and two high per point of its font.
QSize Measure(int, int AFontSize)
{
  return QSize(10 * AFontSize, 2 * AFontSize);
}

TsxMenuCarouselLayout Lay(const QStringList& ANames, const QString& ACenter, int AWidth = 1000)
{
  TsxMenuCarouselMetrics metrics;
  metrics.Client = QSize(AWidth, 40);
  return sxLayoutMenuCarousel(ANames, ACenter, metrics, &Measure);
}

// Counts the paintings of a widget.
class TsxPaintCounter : public QObject
{
public:
  int Count = 0;
  bool eventFilter(QObject*, QEvent* AEvent) override
  {
    if (AEvent->type() == QEvent::Paint)
      ++Count;
    return false;
  }
};

} // namespace

TEST(MenuCarousel, AGroupThatEndsAtTheLastItemIsCentredAndTheOthersShrinkLeftwards)
{
  const TsxMenuCarouselLayout layout =
    Lay({"MAIN", "MAIN", "TAGS", "DEPOSIT_LIST", "DEPOSIT_LIST"}, QStringLiteral("deposit_list"));
  EXPECT_EQ(layout.First, 3);
  EXPECT_EQ(layout.Last, 4);
  // Two links of 160 pixels, each followed by 10.
  EXPECT_EQ(layout.GroupWidth, 340);

  struct Expected
  {
    int Left;
    int Top;
    int FontSize;
    bool Centre;
  };
  // Before the group, from its start less 60: p = 1/4, 2/4, 3/4 gives font sizes 14, 12
  // (12.5 rounds to even) and 11; the gaps shrink to 8 (7.5 to even) and 5.
  const Expected expected[] = {
    {-113, 14, 11, false}, {2, 12, 12, false}, {130, 8, 14, false}, {330, 4, 16, true}, {500, 4, 16, true},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const TsxCarouselLinkPlace& place = layout.Links[static_cast<size_t>(i)];
    EXPECT_EQ(place.Bounds.left(), expected[i].Left);
    EXPECT_EQ(place.Bounds.top(), expected[i].Top);
    EXPECT_EQ(place.FontSize, expected[i].FontSize);
    EXPECT_EQ(place.InCenterGroup, expected[i].Centre);
    // Every link sits on the group's bottom line.
    EXPECT_EQ(place.Bounds.bottom(), 35);
  }
}

TEST(MenuCarousel, ItemsAfterTheGroupShrinkRightwards)
{
  const TsxMenuCarouselLayout layout = Lay({"A", "B", "b", "C"}, QStringLiteral("B"));
  EXPECT_EQ(layout.First, 1);
  EXPECT_EQ(layout.Last, 2);
  // Group from 330 to 670; the next item 60 further, at p = 1/2: font size 12 (12.5 to even).
  const TsxCarouselLinkPlace& after = layout.Links[3];
  EXPECT_EQ(after.Bounds.left(), 330 + 340 + 60);
  EXPECT_EQ(after.FontSize, 12);
  EXPECT_FALSE(after.InCenterGroup);
}

TEST(MenuCarousel, WhichItemsFormTheCentreGroup)
{
  struct Case
  {
    const char* Name;
    QStringList Names;
    QString Center;
    int First;
    int Last;
  };
  const Case cases[] = {
    {"only the last item", {"A", "A", "B"}, "b", 2, 2},
    {"only the first run", {"A", "B", "A"}, "A", 0, 0},
    {"no name: every item", {"A", "B"}, "", 0, 1},
    {"unknown name: none", {"A", "B"}, "NOPE", -1, -1},
    {"no items", {}, "A", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TsxMenuCarouselLayout layout = Lay(c.Names, c.Center);
    EXPECT_EQ(layout.First, c.First);
    EXPECT_EQ(layout.Last, c.Last);
    int centred = 0;
    for (const TsxCarouselLinkPlace& place : layout.Links)
      centred += place.InCenterGroup ? 1 : 0;
    EXPECT_EQ(centred, c.First < 0 ? 0 : c.Last - c.First + 1);
  }
}

TEST(MenuCarousel, TheBackgroundHasSixBands)
{
  const TsxMenuCarouselColors colors;
  const std::vector<TsxGradientSegment> bands = sxMenuCarouselGradient(1000, colors);
  ASSERT_EQ(bands.size(), 6u);
  const int edges[][2] = {{0, 5}, {5, 105}, {105, 205}, {205, 705}, {705, 995}, {995, 1000}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(bands[i].Left, edges[i][0]);
    EXPECT_EQ(bands[i].Right, edges[i][1]);
  }
  EXPECT_EQ(bands[0].From, colors.Color);
  EXPECT_EQ(bands[2].From, colors.ReflectColor);
  EXPECT_EQ(bands[2].To, colors.ReflectColor);
  EXPECT_EQ(bands[3].To, colors.CenterColor);
  EXPECT_EQ(bands[5].To, colors.Color);

  // A strip narrower than its end bands has no band that runs backwards.
  for (const TsxGradientSegment& band : sxMenuCarouselGradient(7, colors))
    EXPECT_LE(band.Left, band.Right);
}

TEST(MenuCarousel, OnlyTheCentreGroupsLinksShow)
{
  QWidget window;
  window.resize(800, 60);
  auto* carousel = new TsxMenuCarousel(&window);
  carousel->setGeometry(0, 0, 800, 60);
  const char* names[][2] = {{"Операции", "MAIN"}, {"Метки", "MAIN"}, {"Вклады", "DEPOSIT_LIST"}};
  for (const auto& n : names) {
    TsxMenuCarouselItem* item = carousel->MenuItems()->AddItem();
    item->SetCaption(QString::fromUtf8(n[0]));
    item->SetGroupName(QString::fromUtf8(n[1]));
  }
  EXPECT_EQ(carousel->MenuItems()->GetMenus(0)->objectName(), QStringLiteral("TsxHyperlinkMenu1"));
  EXPECT_EQ(carousel->MenuItems()->GetMenus(2)->objectName(), QStringLiteral("TsxHyperlinkMenu3"));
  window.show();
  int changes = 0;
  carousel->SetOnCenterGroupNameChanged([&changes](QObject*) { ++changes; });

  auto shown = [carousel] {
    QString result;
    for (int i = 0; i < carousel->MenuItems()->Count(); ++i)
      result += carousel->MenuItems()->GetMenus(i)->isHidden() ? QLatin1Char('-') : QLatin1Char('+');
    return result;
  };

  carousel->SetCenterGroupName(QStringLiteral("DEPOSIT_LIST"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(shown(), QStringLiteral("--+"));
  // The one link is centred, with the space that follows it counted in.
  TsxHyperlinkMenu* deposits = carousel->MenuItems()->GetMenus(2);
  EXPECT_EQ(deposits->font().pointSize(), 16);
  EXPECT_EQ(deposits->x(), (800 - (deposits->width() + carousel->SpaceInsideGroup())) / 2);
  EXPECT_TRUE(deposits->AlwaysShowUnderline());

  // The same name in another letter case: nothing is stored, announced or painted.
  TsxPaintCounter paints;
  carousel->installEventFilter(&paints);
  QCoreApplication::processEvents();
  paints.Count = 0;
  carousel->SetCenterGroupName(QStringLiteral("Deposit_List"));
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(paints.Count, 0);
  EXPECT_EQ(carousel->CenterGroupName(), QStringLiteral("DEPOSIT_LIST"));

  carousel->SetCenterGroupName(QStringLiteral("main"));
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 2);
  EXPECT_GT(paints.Count, 0);
  EXPECT_EQ(shown(), QStringLiteral("++-"));
  EXPECT_FALSE(carousel->MenuItems()->GetMenus(2)->AlwaysShowUnderline());

  // A name no item carries shows no link.
  carousel->SetCenterGroupName(QStringLiteral("NOPE"));
  EXPECT_EQ(shown(), QStringLiteral("---"));
  carousel->removeEventFilter(&paints);
}
