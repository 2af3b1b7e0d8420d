/*
 * Sets and clears the application-wide wait cursor; both calls do nothing without a GUI
 * application.
 */
#include "platform/sxCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace sxCursor {

void SetWaitCursor()
{
  if (qGuiApp)
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void RestoreCursor()
{
  if (qGuiApp && QGuiApplication::overrideCursor())
    QGuiApplication::restoreOverrideCursor();
}

} // namespace sxCursor
