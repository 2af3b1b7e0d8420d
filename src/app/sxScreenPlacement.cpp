/*
 * Works out where windows, frames and drop-down lists go so that they stay on a screen rectangle.
 * KeepOnScreen is the single clamp rule, and FrameInside and MoveOnScreen both rely on it.
 * MoveOnScreen is the only part that asks Qt for a screen; the other functions work on the
 * rectangles they are given.
 */
#include "app/sxScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace sxScreenPlacement {

QPoint KeepOnScreen(const QRect& AWindow, const QRect& AScreen)
{
  if (AScreen.isEmpty())
    return AWindow.topLeft();
  // QRect::right() is left + width - 1, hence the + 1. Worked example on a screen from 0 to 1919:
  // a window at 1800 that is 300 wide gets min(1800, 1620) = 1620. A window 2000 wide gets
  // min(..., -80) = -80, and then max(0, -80) = 0, so the left edge wins.
  const int x = std::max(AScreen.left(), std::min(AWindow.left(), AScreen.right() + 1 - AWindow.width()));
  const int y = std::max(AScreen.top(), std::min(AWindow.top(), AScreen.bottom() + 1 - AWindow.height()));
  return {x, y};
}

QRect ListUnderCell(const QRect& ACell, const QSize& AContent, const QRect& AScreen, int AScrollBarWidth)
{
  if (AScreen.isEmpty())
    return {QPoint(ACell.right() + 1 - AContent.width(), ACell.bottom() + 1), AContent};
  // Both rooms are clamped at 0, so a cell lying partly off the screen yields no negative height.
  const int below = std::max(0, AScreen.bottom() - ACell.bottom());
  const int above = std::max(0, ACell.top() - AScreen.top());
  // Example: cell 880..900 on a screen 0..1079 gives below 179 and above 880. A 300-high list
  // flips over (height 300, top 580), while a 150-high list stays below.
  const bool over = AContent.height() > below && above > below;
  const int height = std::min(AContent.height(), over ? above : below);
  const int width = AContent.width() + (height < AContent.height() ? AScrollBarWidth : 0);
  const int top = over ? ACell.top() - height : ACell.bottom() + 1;
  // The list's right edge is aligned with the cell's, then clamped so it passes neither the
  // screen's right edge nor its left edge.
  const int left = std::max(AScreen.left(), std::min(ACell.right() + 1 - width, AScreen.right() + 1 - width));
  return {left, top, width, height};
}

QRect FrameInside(const QRect& AClient, const QMargins& AFrame, const QRect& AAvailable)
{
  if (AAvailable.isEmpty() || AClient.isEmpty())
    return AClient;
  // Moved, never resized: a window larger than the area keeps its title bar's corner in view.
  const QRect frame = AClient.marginsAdded(AFrame);
  // The whole frame is clamped, and then the margins are stripped again to get back the client
  // rectangle.
  return QRect(KeepOnScreen(frame, AAvailable), frame.size()).marginsRemoved(AFrame);
}

void MoveOnScreen(QWidget& AWindow, const QPoint& APlace)
{
  const QScreen* screen = QGuiApplication::screenAt(APlace);
  if (!screen)
    screen = AWindow.screen() ? AWindow.screen() : QGuiApplication::primaryScreen();
  // With no screen at all the rectangle is empty, so KeepOnScreen leaves APlace unchanged.
  const QRect available = screen ? screen->availableGeometry() : QRect();
  AWindow.move(KeepOnScreen(QRect(APlace, AWindow.size()), available));
}

} // namespace sxScreenPlacement
