#include "ui/sxApplication.h"

#include "ui/frmErrMsg.h"
#include "platform/sxMessageBox.h"

TsxApplication::TsxApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TsxApplication::notify(QObject* AReceiver, QEvent* AEvent)
{
  try {
    return QApplication::notify(AReceiver, AEvent);
  } catch (const std::exception& e) {
    TfrmErrMsg::ShowError(e);
  } catch (...) {
    sxMessageBox::Show(QStringLiteral("Неизвестная ошибка"), QStringLiteral("Tallyra"), sxMB::OK | sxMB::ICONERROR);
  }
  return false;
}
