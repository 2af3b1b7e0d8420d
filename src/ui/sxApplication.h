#pragma once
// The application object: no exception crosses the event loop. An exception that leaves
// an event handler is logged and shown to the user, and the program goes on.

#include <QApplication>

class TsxApplication : public QApplication
{
public:
  TsxApplication(int& argc, char** argv);
  bool notify(QObject* AReceiver, QEvent* AEvent) override;
};
