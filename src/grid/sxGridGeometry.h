#pragma once
// Rectangle arithmetic in the grid's terms: edges given as left, top, right and bottom,
// where the right and bottom edges lie just outside the rectangle.

#include <QRect>

namespace sxGridRect {
inline int Right(const QRect& R)
{
  return R.x() + R.width();
}
inline int Bottom(const QRect& R)
{
  return R.y() + R.height();
}
inline QRect Make(int ALeft, int ATop, int ARight, int ABottom)
{
  return QRect(QPoint(ALeft, ATop), QSize(ARight - ALeft, ABottom - ATop));
}
inline bool Contains(const QRect& R, int X, int Y) // edges included
{
  return X >= R.x() && X <= Right(R) && Y >= R.y() && Y <= Bottom(R);
}
} // namespace sxGridRect
