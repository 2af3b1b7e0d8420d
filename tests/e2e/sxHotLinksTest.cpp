// The hot links in the real program: after the start the carousel across the top of the main
// window shows the main table's links in its middle on its light strip, and the year at its
// right. The screen is kept as hot-links.png in the build's end-to-end folder.

#include <QColor>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

#include "sxTabsHarness.h"

namespace {

using namespace sxTabsHarness;

constexpr int cCarouselHeight = 48;

// The pixels of the area darker than text on the light strip.
int DarkPixels(const QImage& AImage, const QRect& AArea)
{
  int count = 0;
  const QRect area = AArea.intersected(AImage.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(AImage.pixel(x, y)) < 110)
        ++count;
  return count;
}

} // namespace

TEST(HotLinks, TheCarouselPaintsTheMainTablesLinksAndTheYearAtTheTopAfterTheStart)
{
  TsxScreen screen(QStringLiteral("hotlinks"));
  ASSERT_FALSE(screen.Display().isEmpty()) << "no X server";
  // A file with data: the program opens on the main table (a new file opens the settings).
  QByteArray made;
  ASSERT_EQ(RunTool(QStringLiteral(TALLYRA_DATA_FILE_MAKER), {screen.DataFolder(), QStringLiteral("300")},
                    screen.Environment(), 120000, &made),
            0)
    << made.toStdString();
  TsxProgram program(screen);
  const TsxReply started = program.WaitStarted();
  ASSERT_EQ(started.value("starting"), "0") << Describe(started);
  ASSERT_EQ(started.value("page"), "money") << Describe(started);
  const QString window = started.value(QStringLiteral("window"));
  ASSERT_TRUE(screen.XDo({QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")}));
  ASSERT_TRUE(screen.XDo({QStringLiteral("windowsize"), window, QStringLiteral("1200"), QStringLiteral("800")}));
  QThread::msleep(800);

  const QImage shot = screen.Screenshot(QStringLiteral(TALLYRA_E2E_WORK) + QStringLiteral("/hot-links.png"));
  ASSERT_FALSE(shot.isNull());
  // The strip: light grey at its left end.
  const QColor end = shot.pixelColor(2, cCarouselHeight / 2);
  EXPECT_GT(end.red(), 215) << end.name().toStdString();
  EXPECT_GT(end.green(), 215) << end.name().toStdString();
  EXPECT_GT(end.blue(), 215) << end.name().toStdString();
  EXPECT_GT(DarkPixels(shot, QRect(0, 2, 60, cCarouselHeight - 4)), 0) << "no menu link at the left";
  // " + Доходы " and " - Расходы " in the middle, the year at the right.
  EXPECT_GT(DarkPixels(shot, QRect(350, 2, 500, cCarouselHeight - 4)), 100) << "no links in the middle";
  EXPECT_GT(DarkPixels(shot, QRect(1200 - 160, 2, 158, cCarouselHeight - 4)), 30) << "no year at the right";
  // Nothing but the strip between the menu link and the links.
  EXPECT_EQ(DarkPixels(shot, QRect(150, 2, 150, cCarouselHeight - 4)), 0);
}
