/*
 * The application object: its constructor installs Qt's Russian translations. notify wraps the
 * delivery of every event in a try block. Activation events addressed to the application call
 * AppActivate or AppDeactivate. Spontaneous wheel events can be re-sent to the custom-drawn
 * control under the cursor. An exception is shown to the user, the event counts as not handled,
 * and the event loop goes on.
 */
#include "ui/sxApplication.h"

#include "grid/sxWinGraphicControl.h"
#include "platform/sxMessageBox.h"
#include "ui/frmErrMsg.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <QWheelEvent>
#include <QWidget>

TsxApplication::TsxApplication(int& argc, char** argv) : QApplication(argc, argv)
{
  InstallQtTranslations();
}

QTranslator* TsxApplication::InstallQtTranslations(const QString& ADirectory)
{
  QCoreApplication* app = QCoreApplication::instance();
  // The function is static and returns null when no application exists yet.
  if (!app)
    return nullptr;
  const QString directory = ADirectory.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : ADirectory;
  // The application owns the translator; without the file Qt's texts stay in English.
  auto* translator = new QTranslator(app);
  // The file qtbase_ru is looked up in the directory; if it fails to load, the translator is
  // deleted and nothing is installed.
  if (!translator->load(QStringLiteral("qtbase_ru"), directory)) {
    delete translator;
    return nullptr;
  }
  QCoreApplication::installTranslator(translator);
  return translator;
}

bool TsxApplication::notify(QObject* AReceiver, QEvent* AEvent)
{
  try {
    switch (AEvent->type()) {
    case QEvent::ApplicationActivate:
      // Only the copy of the event addressed to the application object itself triggers the
      // handler.
      if (AReceiver == this)
        AppActivate();
      break;
    case QEvent::ApplicationDeactivate:
      if (AReceiver == this)
        AppDeactivate();
      break;
    case QEvent::Wheel:
      // Only spontaneous events are routed. The re-sent event comes through sendEvent and is not
      // spontaneous, so it is delivered normally rather than routed again.
      if (AEvent->spontaneous() && RouteWheel(AReceiver, static_cast<QWheelEvent*>(AEvent)))
        return true;
      break;
    default: break;
    }
    return QApplication::notify(AReceiver, AEvent);
  } catch (const std::exception& e) {
    TfrmErrMsg::ShowError(e);
  } catch (...) {
    sxMessageBox::Show(QStringLiteral("Неизвестная ошибка"), QStringLiteral("Tallyra"), sxMB::OK | sxMB::ICONERROR);
  }
  // After an exception the event is reported as not handled.
  return false;
}

void TsxApplication::AppActivate()
{
  // The registered main window is gone while it is destroyed or the program shuts down.
  QWidget* mainForm = TfrmErrMsg::BoxOwner();
  if (!mainForm || closingDown())
    return;
  // The window is not raised while hidden or disabled, or above an open modal window.
  if (!mainForm->isVisible() || !mainForm->isEnabled() || activeModalWidget())
    return;
  mainForm->activateWindow();
}

void TsxApplication::AppDeactivate()
{
  // Nothing to hide: there is no full-screen toolbar window.
}

bool TsxApplication::RouteWheel(QObject* AReceiver, QWheelEvent* AEvent)
{
  const QPoint globalPos = AEvent->globalPosition().toPoint();
  auto* control = dynamic_cast<TsxWinGraphicControl*>(QApplication::widgetAt(globalPos));
  // With no custom control under the cursor, or with that control already the receiver, delivery
  // goes on as usual.
  if (!control || control == AReceiver)
    return false;
  // The position is mapped into the control's own coordinates; every other field is copied
  // unchanged.
  QWheelEvent routed(control->mapFromGlobal(AEvent->globalPosition()), AEvent->globalPosition(), AEvent->pixelDelta(),
                     AEvent->angleDelta(), AEvent->buttons(), AEvent->modifiers(), AEvent->phase(), AEvent->inverted(),
                     AEvent->source(), AEvent->pointingDevice());
  QApplication::sendEvent(control, &routed);
  // The original event is accepted and true is returned, so notify stops its delivery.
  AEvent->accept();
  return true;
}
