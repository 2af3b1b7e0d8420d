/*
 * Shows an exception to the user in an error box. Exceptions outside the EsxException family are
 * first logged as "Class: message" through the notificator. The main window and the shutting-down
 * flag are function-local statics, written by the two setters and read by BoxOwner.
 */
#include "ui/frmErrMsg.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxMessageBox.h"

#include <QPointer>
#include <QWidget>

namespace {

QPointer<QWidget>& MainForm()
{
  // QPointer becomes null when the widget is destroyed, so BoxOwner gives null, not a dangling
  // pointer, once the main window is gone.
  static QPointer<QWidget> form;
  return form;
}

bool& ShuttingDown()
{
  static bool value = false;
  return value;
}

void LogForeign(const std::exception& AErr)
{
  sxNotificator::LogEvent(sxExceptionClassName(AErr) + QStringLiteral(": ") + sxExceptionMessage(AErr));
}

} // namespace

void TfrmErrMsg::SetMainForm(QWidget* AMainForm)
{
  MainForm() = AMainForm;
}

void TfrmErrMsg::SetShuttingDown(bool AValue)
{
  ShuttingDown() = AValue;
}

QWidget* TfrmErrMsg::BoxOwner()
{
  return ShuttingDown() ? nullptr : MainForm().data();
}

void TfrmErrMsg::ShowError(const std::exception& AErr, const QString& AStackTrace)
{
  Q_UNUSED(AStackTrace);
  if (!dynamic_cast<const EsxException*>(&AErr)) {
    try {
      LogForeign(AErr);
    } catch (const std::exception& logErr) {
      // A failure while logging gets one logging attempt of its own. A second failure is
      // swallowed.
      try {
        LogForeign(logErr);
      } catch (...) {
        // The report still reaches the user.
      }
    }
  }
  sxMessageBox::Show(sxExceptionMessage(AErr), QStringLiteral("Tallyra"), sxMB::OK | sxMB::ICONERROR);
}
