/*
 * Wraps a message number and two parameters in one custom QEvent type and delivers it to a
 * QObject, either queued or at once, so the receiver can recognise it with AsMessage.
 */
#include "platform/sxMessageEvent.h"

#include <QCoreApplication>

TsxMessageEvent::TsxMessageEvent(quint32 AMsg, std::intptr_t AWParam, std::intptr_t ALParam)
  : QEvent(eventType()),
    FMsg(AMsg),
    FWParam(AWParam),
    FLParam(ALParam)
{}

QEvent::Type TsxMessageEvent::eventType()
{
  // Registered on first use and kept in a static, so every message shares one type number that
  // AsMessage compares against.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

namespace sxMessages {

bool PostMessage(QObject* AReceiver, quint32 AMsg, std::intptr_t AWParam, std::intptr_t ALParam)
{
  if (!AReceiver)
    return false;
  QCoreApplication::postEvent(AReceiver, new TsxMessageEvent(AMsg, AWParam, ALParam));
  return true;
}

std::intptr_t SendMessage(QObject* AReceiver, quint32 AMsg, std::intptr_t AWParam, std::intptr_t ALParam)
{
  if (!AReceiver)
    return 0;
  TsxMessageEvent event(AMsg, AWParam, ALParam);
  QCoreApplication::sendEvent(AReceiver, &event);
  return event.Result();
}

const TsxMessageEvent* AsMessage(const QEvent* AEvent)
{
  if (AEvent && AEvent->type() == TsxMessageEvent::eventType())
    return static_cast<const TsxMessageEvent*>(AEvent);
  return nullptr;
}

} // namespace sxMessages
