// Link labels: the underline, the drop-down arrow, hovering and clicks.

#include "grid/sxHyperlink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

namespace {

// The number of pixels in the link's underline colour.
int UnderlinePixels(QWidget& ALink)
{
  // Renders onto white and counts only pixels exactly equal to the orange that TsxHyperlinkMenu
  // also uses as its hover colour, so a count above zero means the underline was drawn.
  QImage image(ALink.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  ALink.render(&image);
  const QRgb orange = qRgb(255, 140, 0);
  int result = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == orange)
        ++result;
  return result;
}

void Enter(QWidget& AWidget)
{
  // Built with local, window and global positions and sent straight to the widget, so no real
  // pointer has to enter it.
  QEnterEvent event(QPointF(1, 1), QPointF(1, 1), AWidget.mapToGlobal(QPointF(1, 1)));
  QApplication::sendEvent(&AWidget, &event);
}

void Leave(QWidget& AWidget)
{
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(&AWidget, &event);
}

void ClickOn(QWidget& AWidget)
{
  // (2, 2) lies inside the label after adjustSize. The press reports LeftButton as held and the
  // release reports no held button, as a real click does.
  const QPointF local(2, 2);
  const QPointF global = AWidget.mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&AWidget, &press);
  QApplication::sendEvent(&AWidget, &release);
}

} // namespace

// The underline shows by default; once SetAlwaysShowUnderline(false) is called, it appears only
// between an enter and a leave event.
TEST(Hyperlink, TheUnderlineShowsAlwaysOrOnlyWhileHovered)
{
  QWidget window;
  auto* link = new TsxHyperlink(&window);
  link->setText(QStringLiteral("Добавить операцию"));
  link->adjustSize();
  window.show();
  EXPECT_GT(UnderlinePixels(*link), 0);

  link->SetAlwaysShowUnderline(false);
  EXPECT_EQ(UnderlinePixels(*link), 0);
  Enter(*link);
  EXPECT_GT(UnderlinePixels(*link), 0);
  Leave(*link);
  EXPECT_EQ(UnderlinePixels(*link), 0);
}

TEST(Hyperlink, TheDisplayTextHandlerReplacesTheTextAndPaddingGrowsTheSize)
{
  QWidget window;
  TsxHyperlink* link = new TsxHyperlink(&window);
  link->setText(QStringLiteral("Счёт"));
  const QSize plain = link->sizeHint();
  link->SetPadding(QMargins(3, 2, 5, 4));
  // Padding adds left plus right to the width and top plus bottom to the height: 3 + 5 = 8 and 2 +
  // 4 = 6.
  EXPECT_EQ(link->sizeHint(), plain + QSize(8, 6));

  // The handler gets the text by reference and appends to it; ResolveDisplayText returns the
  // result and also writes it into text().
  link->SetOnGetDisplayText([](QObject*, QString& AText) { AText += QStringLiteral(" (2)"); });
  EXPECT_EQ(link->ResolveDisplayText(), QStringLiteral("Счёт (2)"));
  EXPECT_EQ(link->text(), QStringLiteral("Счёт (2)"));
}

// With a menu attached, a plain click only fires OnClick; after SetDropdownMenuOnClick(true), the
// same click fires OnClick (count 2) and also shows the menu.
TEST(Hyperlink, AClickOpensTheMenuOnlyWhenAskedTo)
{
  QWidget window;
  auto* link = new TsxHyperlink(&window);
  link->setText(QStringLiteral("Ещё"));
  link->adjustSize();
  QMenu menu;
  menu.addAction(QStringLiteral("Пункт"));
  link->SetPopupMenu(&menu);
  int clicks = 0;
  link->SetOnClick([&](QObject*) { ++clicks; });
  window.show();

  ClickOn(*link);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(menu.isVisible());
  EXPECT_FALSE(link->MenuShown());

  link->SetDropdownMenuOnClick(true);
  ClickOn(*link);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(menu.isVisible());
  EXPECT_TRUE(link->MenuShown());
  // Closes the popup before the menu goes out of scope.
  menu.hide();
}

// TsxHyperlinkMenu opens its menu on a click without being asked to; once an OnCustomShowMenu
// handler is set, that handler gets the link as sender and the attached menu stays hidden.
TEST(HyperlinkMenu, AClickOpensItsMenuOrTheCustomOne)
{
  QWidget window;
  auto* link = new TsxHyperlinkMenu(&window);
  link->setText(QStringLiteral("Отчёты"));
  QMenu menu;
  menu.addAction(QStringLiteral("Пункт"));
  link->SetPopupMenu(&menu);
  link->adjustSize();
  window.show();

  ClickOn(*link);
  EXPECT_TRUE(menu.isVisible());
  EXPECT_TRUE(link->MenuShown());
  menu.hide();

  auto* custom = new TsxHyperlinkMenu(&window);
  custom->setText(QStringLiteral("Своё меню"));
  QMenu other;
  other.addAction(QStringLiteral("Пункт"));
  custom->SetPopupMenu(&other);
  QObject* shownFor = nullptr;
  custom->SetOnCustomShowMenu([&](QObject* Sender) { shownFor = Sender; });
  ClickOn(*custom);
  EXPECT_EQ(shownFor, custom);
  EXPECT_FALSE(other.isVisible());
}

TEST(HyperlinkMenu, TheArrowIsAQuarterOfTheFontSizeHalvesToEvenAndAtLeastTheMinimum)
{
  struct Case
  {
    double Points;
    int MinArrow;
    int Expected;
  };
  // Worked cases for a quarter of the point size, with halves rounded to even: 9/4 = 2.25 gives 2,
  // 10/4 = 2.5 gives 2, 12/4 = 3, and 14/4 = 3.5 gives 4. In the last case 12 pt gives 3, which is
  // raised to the minimum of 4.
  const Case cases[] = {{9, 2, 2}, {10, 2, 2}, {12, 2, 3}, {14, 2, 4}, {12, 4, 4}};
  for (const Case& c : cases) {
    // A fresh link for each case, so that the font and minimum set in one case do not carry into
    // the next.
    TsxHyperlinkMenu link;
    QFont font = link.font();
    font.setPointSizeF(c.Points);
    link.setFont(font);
    link.SetMinArrowSize(c.MinArrow);
    EXPECT_EQ(link.ArrowSize(), c.Expected) << c.Points << " pt, at least " << c.MinArrow;
  }
}

// The icon is off by default. Turning it on, or attaching a menu, widens sizeHint by three arrow
// sizes, and attaching a menu turns ShowDropdownIcon back on after it was set false.
TEST(HyperlinkMenu, TheArrowWidensTheLinkWhenAMenuIsAttachedOrAskedFor)
{
  TsxHyperlinkMenu link;
  link.setText(QStringLiteral("Вид"));
  const int plain = link.sizeHint().width();
  EXPECT_FALSE(link.ShowDropdownIcon());
  link.SetShowDropdownIcon(true);
  EXPECT_EQ(link.sizeHint().width(), plain + 3 * link.ArrowSize());
  link.SetShowDropdownIcon(false);
  QMenu menu;
  link.SetPopupMenu(&menu);
  EXPECT_TRUE(link.ShowDropdownIcon());
  EXPECT_EQ(link.sizeHint().width(), plain + 3 * link.ArrowSize());
}

// Hovering sets FillSelfRect, switches Color to the orange and clears Transparent, and leaving
// restores the colour set before. With SetAlwaysTransparent(true), hovering still sets
// FillSelfRect but leaves the colour and the transparency as they were.
TEST(HyperlinkMenu, HoveringFillsWithTheUnderlineColourUnlessAlwaysTransparent)
{
  QWidget window;
  auto* link = new TsxHyperlinkMenu(&window);
  link->setText(QStringLiteral("Фильтр"));
  link->adjustSize();
  window.show();
  const QColor own(Qt::lightGray);
  link->SetColor(own);

  Enter(*link);
  EXPECT_TRUE(link->FillSelfRect());
  EXPECT_EQ(link->Color(), QColor(255, 140, 0));
  EXPECT_FALSE(link->Transparent());
  Leave(*link);
  EXPECT_FALSE(link->FillSelfRect());
  EXPECT_EQ(link->Color(), own);
  EXPECT_TRUE(link->Transparent());

  link->SetAlwaysTransparent(true);
  Enter(*link);
  EXPECT_TRUE(link->FillSelfRect());
  EXPECT_EQ(link->Color(), own);
  EXPECT_TRUE(link->Transparent());
}
