#pragma once
// The application object: no exception crosses the event loop. An exception that leaves
// an event handler is logged and shown to the user, and the program goes on.
//
// It also answers the application's own events: when the program is activated the main
// window becomes the active window again (unless a modal window is open or the program is
// closing), and the mouse wheel goes to the custom-drawn control under the cursor rather
// than to the one that has the focus.
//
// The program speaks Russian whatever the system's language: Qt's own texts (the buttons of
// the standard dialogs and input boxes, the context menus of edit boxes) come from Qt's
// Russian translations where the system has them installed.

#include <QApplication>

class QTranslator;
class QWheelEvent;

class TsxApplication : public QApplication
{
public:
  TsxApplication(int& argc, char** argv);
  bool notify(QObject* AReceiver, QEvent* AEvent) override;

  // The program became active, or lost the activation.
  static void AppActivate();
  static void AppDeactivate();
  // A wheel turn meant for AReceiver: when a custom-drawn control other than AReceiver lies
  // under the cursor, the turn is sent to it instead; true then.
  static bool RouteWheel(QObject* AReceiver, QWheelEvent* AEvent);

  // Installs Qt's Russian translations from ADirectory (Qt's own translations folder when
  // empty) on the running application, which owns them; nothing when they are not there.
  static QTranslator* InstallQtTranslations(const QString& ADirectory = QString());
};
