// Colour routines in $BBGGRR form and the stacked glyph samples at a zoom.

#include "grid/sxGridDrawSamplesHolder.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using S = TsxGridDrawSample;

TEST(GridColors, ScaleLightenAndShadow)
{
  EXPECT_EQ(ScaleColor(0xFFFFFF, 0.95), 0xF2F2F2u);
  EXPECT_EQ(ScaleColor(0x0000FF, 0.5), 0x00007Fu); // channels stay in place
  EXPECT_EQ(LightenColor(0x000000, 20), 0x333333u);
  EXPECT_EQ(LightenColor(0xFF0000, 30), 0xFF4D4Du); // 77 = 255 * 30 / 100 rounded
  EXPECT_EQ(LightenColor(0xFFFFFF, 100), 0xFFFFFFu);
  const TColor shadow = DefaultShadowColor(0xC0C0C0);
  EXPECT_LT(sxColor::RedOf(shadow), 0xC0);
  EXPECT_EQ(sxColor::RedOf(shadow), sxColor::BlueOf(shadow));
}

TEST(GridDrawSamples, RectsFollowTheZoom)
{
  TsxGridDrawSamplesHolder holder;
  EXPECT_EQ(holder.GetSampleRect(S::gdsPlaceholder), QRect(0, 0, 10, 1));
  EXPECT_EQ(holder.GetSampleRect(S::gdsCheckChecked), QRect(0, 2, 10, 10));
  holder.SetZoom(2.0);
  EXPECT_EQ(holder.GetSampleRect(S::gdsPlaceholder), QRect(0, 0, 20, 2));
  EXPECT_EQ(holder.GetSampleRect(S::gdsCheckChecked).top(), 3);
  EXPECT_EQ(holder.GetSampleRect(S::gdsCheckChecked).size(), QSize(20, 20));
  EXPECT_EQ(holder.Bitmap().width(), 20);
}

TEST(GridDrawSamples, CopiesKeepTheTargetUnderWhiteAndDrawTheGlyph)
{
  TsxGridDrawSamplesHolder holder;
  QImage target(40, 20, QImage::Format_RGB32);
  target.fill(QColor(0, 0, 255));
  QPainter painter(&target);
  QRect menu(0, 0, 0, 0);
  holder.PaintSampleTo(&painter, S::gdsMenu, menu);
  QRect check(20, 0, 0, 0);
  holder.PaintSampleTo(&painter, S::gdsCheckUnchecked, check);
  QRect none(30, 10, 0, 0);
  holder.PaintSampleTo(&painter, S::gdsUnknown, none);
  painter.end();
  EXPECT_EQ(menu, QRect(0, 0, 10, 10));
  EXPECT_EQ(check, QRect(20, 0, 10, 10));
  EXPECT_EQ(none.size(), QSize(0, 0));
  // AND copy: the corner of the menu sample is white, so the target shows through.
  EXPECT_EQ(target.pixelColor(0, 0), QColor(0, 0, 255));
  // Plain copy: the check box frame replaces the target.
  EXPECT_EQ(target.pixelColor(20, 0), QColor(0xCE, 0xCE, 0xCE));
  EXPECT_EQ(target.pixelColor(25, 5), QColor(255, 255, 255));
}

} // namespace
