#pragma once
// Private window messages between the program's own objects. A message is a custom
// QEvent carrying the message number and two parameters; it is posted (queued) or sent
// (delivered at once) to the receiving QObject.

#include <QEvent>
#include <QObject>
#include <cstdint>

class TsxMessageEvent : public QEvent
{
public:
  TsxMessageEvent(quint32 AMsg, std::intptr_t AWParam = 0, std::intptr_t ALParam = 0);

  // The one QEvent type used for every private message.
  static QEvent::Type eventType();

  quint32 Msg() const { return FMsg; }
  std::intptr_t WParam() const { return FWParam; }
  std::intptr_t LParam() const { return FLParam; }

  // The answer of a sent message (the receiver sets it).
  std::intptr_t Result() const { return FResult; }
  void SetResult(std::intptr_t AValue) { FResult = AValue; }

private:
  quint32 FMsg;
  std::intptr_t FWParam;
  std::intptr_t FLParam;
  std::intptr_t FResult = 0;
};

namespace sxMessages {

// Queues the message for the receiver; false when there is no receiver.
bool PostMessage(QObject* AReceiver, quint32 AMsg, std::intptr_t AWParam = 0, std::intptr_t ALParam = 0);

// Delivers the message at once on the calling thread and answers the receiver's result.
std::intptr_t SendMessage(QObject* AReceiver, quint32 AMsg, std::intptr_t AWParam = 0, std::intptr_t ALParam = 0);

// The message carried by an event, or nullptr when the event is not a private message.
const TsxMessageEvent* AsMessage(const QEvent* AEvent);

} // namespace sxMessages
