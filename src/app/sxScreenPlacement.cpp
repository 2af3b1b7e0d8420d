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
  const int x = std::max(AScreen.left(), std::min(AWindow.left(), AScreen.right() + 1 - AWindow.width()));
  const int y = std::max(AScreen.top(), std::min(AWindow.top(), AScreen.bottom() + 1 - AWindow.height()));
  return {x, y};
}

void MoveOnScreen(QWidget& AWindow, const QPoint& APlace)
{
  const QScreen* screen = QGuiApplication::screenAt(APlace);
  if (!screen)
    screen = AWindow.screen() ? AWindow.screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  AWindow.move(KeepOnScreen(QRect(APlace, AWindow.size()), available));
}

} // namespace sxScreenPlacement
