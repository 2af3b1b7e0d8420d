#include "ui/sxKeyPreview.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

TsxKeyPreview::TsxKeyPreview(QWidget* AWindow, TsxHandler AHandler)
  : QObject(AWindow), FWindow(AWindow), FHandler(std::move(AHandler))
{
  if (QCoreApplication::instance())
    QCoreApplication::instance()->installEventFilter(this);
}

TsxKeyPreview::~TsxKeyPreview()
{
  if (QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TsxKeyPreview::eventFilter(QObject* AWatched, QEvent* AEvent)
{
  if (AEvent->type() != QEvent::KeyPress || !FHandler || !AWatched->isWidgetType())
    return false;
  auto* widget = static_cast<QWidget*>(AWatched);
  // The window sees a key at the control it was meant for, before that control. A key the
  // control leaves travels up its parents to the window, which sees it there once more: the
  // handler consumes a key the first time or never.
  if (widget != FWindow && widget != FWindow->focusWidget())
    return false;
  return FHandler(static_cast<QKeyEvent*>(AEvent));
}
