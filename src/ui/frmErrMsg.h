#pragma once
// The error report: where every exception that leaves an event handler of the GUI thread
// ends. It logs what the program did not log itself and shows the message to the user.

#include <QString>
#include <exception>

class QWidget;

class TfrmErrMsg
{
public:
  TfrmErrMsg() = delete;

  // Logs "Class: message" for exceptions outside the program's own family (those were logged
  // where they were raised), then shows the message in an error box under the application's
  // title. The box has the main window as owner unless the program is shutting down.
  // AStackTrace is accepted and not shown.
  static void ShowError(const std::exception& AErr, const QString& AStackTrace = QString());

  // The owner for the box: the main window, or none while shutting down. Installed by the
  // main window for its lifetime.
  static void SetMainForm(QWidget* AMainForm);
  static void SetShuttingDown(bool AValue);
  static QWidget* BoxOwner();
};
