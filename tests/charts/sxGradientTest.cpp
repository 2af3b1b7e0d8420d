// Gradients: the two-colour fill and the bands of the gradient control.

#include "charts/sxGradient.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The Qt pixel is converted to TColor so it compares directly with the cl constants.
TColor PixelAt(const QImage& AImage, int X, int Y)
{
  return sxColor::FromQColor(AImage.pixelColor(X, Y));
}

} // namespace

TEST(Gradient, AFillRunsFromTheStartColourAtTheFirstPixelToTheEndColourAtTheLast)
{
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    // QRect(10, 5, 21, 10) covers x 10..30 and y 5..14, so x 30 is the last pixel and must get the
    // end colour exactly. Passing true varies the colour along x.
    TsxGradient::GradientFillRect(painter, clBlack, clRed, QRect(10, 5, 21, 10), true);
  }
  EXPECT_EQ(PixelAt(image, 10, 7), clBlack);
  EXPECT_EQ(PixelAt(image, 30, 7), clRed);
  EXPECT_EQ(PixelAt(image, 9, 7), clWhite);   // left of the rectangle
  EXPECT_EQ(PixelAt(image, 31, 7), clWhite);  // right edge is exclusive
  EXPECT_EQ(PixelAt(image, 20, 15), clWhite); // bottom edge is exclusive
  // With red rising from black to red, red must grow from x 15 to x 20.
  EXPECT_GT(sxColor::RedOf(PixelAt(image, 20, 7)), sxColor::RedOf(PixelAt(image, 15, 7)));

  image.fill(Qt::white);
  {
    QPainter painter(&image);
    // Passing false varies the colour along y, from blue at row 0 to white at row 29, with equal
    // pixels across each row.
    TsxGradient::GradientFillRect(painter, clBlue, clWhite, QRect(0, 0, 40, 30), false);
  }
  EXPECT_EQ(PixelAt(image, 17, 0), clBlue);
  EXPECT_EQ(PixelAt(image, 17, 29), clWhite);
  EXPECT_EQ(PixelAt(image, 0, 12), PixelAt(image, 39, 12));
}

TEST(Gradient, BandsTakeTheirShareOfTheExtentAndTheLastRunsToTheEnd)
{
  TsxGradient gradient;
  gradient.resize(200, 20);
  // The sizes 30, 70 and 0 are shares of their sum of 100. The first band (black to white) gets
  // 30/100 of 200, which is pixels 0..59; the last band, white to black, runs on to pixel 199.
  for (auto [color, size] : {std::pair{clBlack, 30}, std::pair{clWhite, 70}, std::pair{clBlack, 0}}) {
    TsxGradientColor* item = gradient.Colors()->Add();
    item->SetColor(color);
    item->SetSize(size);
  }
  gradient.Paint();
  const QImage& image = gradient.CacheImage();
  ASSERT_EQ(image.size(), QSize(200, 20));
  EXPECT_EQ(PixelAt(image, 0, 10), clBlack);
  EXPECT_EQ(PixelAt(image, 59, 10), clWhite); // band 1 is 0..59
  EXPECT_EQ(PixelAt(image, 60, 10), clWhite); // band 2 is 60..199
  EXPECT_EQ(PixelAt(image, 199, 10), clBlack);

  // two colours make one band over the whole extent, whatever their sizes
  gradient.Colors()->Delete(2);
  gradient.Colors()->GetColorItem(0)->SetSize(5);
  gradient.SetKind(TsxGradientKind::gkVertical);
  gradient.resize(20, 200);
  gradient.Paint();
  EXPECT_EQ(PixelAt(gradient.CacheImage(), 10, 0), clBlack);
  EXPECT_EQ(PixelAt(gradient.CacheImage(), 10, 199), clWhite);
  EXPECT_EQ(PixelAt(gradient.CacheImage(), 0, 100), PixelAt(gradient.CacheImage(), 19, 100));
}

TEST(Gradient, PaintersExistOnlyForTheKnownKinds)
{
  QImage image(4, 4, QImage::Format_RGB32);
  TsxGradientColors colors;
  EXPECT_NE(dynamic_cast<TsxHorizontalGradient*>(
              TsxCustomGradientPainter::CreatePainter(TsxGradientKind::gkHorizontal, &image, &colors).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<TsxVerticalGradient*>(
              TsxCustomGradientPainter::CreatePainter(TsxGradientKind::gkVertical, &image, &colors).get()),
            nullptr);
  // A kind value outside the known kinds makes CreatePainter return null.
  EXPECT_EQ(TsxCustomGradientPainter::CreatePainter(static_cast<TsxGradientKind>(7), &image, &colors), nullptr);

  int told = 0;
  colors.OnColorsChanged = [&](TsxGradientColors*) { ++told; };
  TsxGradientColor* item = colors.Add();
  item->SetSize(10);
  item->SetSize(10);
  colors.Delete(0);
  // Four changing calls yield three notices, so one of them must pass without notifying.
  EXPECT_EQ(told, 3);
}
