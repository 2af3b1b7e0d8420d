/*
 * Gives each message object a hidden QObject that turns message events into calls to the object's
 * WndProc. It also keeps a process-wide, mutex-guarded set of live message windows that IsWindow
 * consults. The constructor creates and registers the window. The destructor detaches, unregisters
 * and deletes it in that order.
 */
#include "grid/sxCustomWndMsgObject.h"

#include "platform/sxMessageEvent.h"

#include <mutex>
#include <unordered_set>

namespace {

// The private message range; everything outside it is answered here and goes no further.
constexpr quint32 FirstPrivateMessage = 1024;
constexpr quint32 LastPrivateMessage = 32767;

struct TsxWindowRegistry
{
  std::mutex Lock;
  std::unordered_set<const QObject*> Windows;
};

TsxWindowRegistry& Registry()
{
  // A function-local static is built on first use, and C++11 makes that initialisation
  // thread-safe.
  static TsxWindowRegistry registry;
  return registry;
}

// The hidden window of a message object.
class TsxMsgWindow : public QObject
{
public:
  explicit TsxMsgWindow(TsxCustomWndMsgObject* AOwner) : FOwner(AOwner) {}
  void Detach() { FOwner = nullptr; }

protected:
  bool event(QEvent* AEvent) override
  {
    if (const TsxMessageEvent* message = sxMessages::AsMessage(AEvent)) {
      // AsMessage gives a const view of the event itself; the result is written back into that
      // same event.
      auto* msg = const_cast<TsxMessageEvent*>(message);
      // A detached window belongs to an owner being destroyed, so it answers 0 and claims the
      // message.
      if (!FOwner) {
        msg->SetResult(0);
        return true;
      }
      return FOwner->WndProc(*msg);
    }
    return QObject::event(AEvent);
  }

private:
  TsxCustomWndMsgObject* FOwner;
};

} // namespace

// --- TsxHWND ---------------------------------------------------------------------------

void TsxHWND::RegisterWnd(QObject* AWnd)
{
  if (!AWnd)
    return;
  std::lock_guard<std::mutex> lock(Registry().Lock);
  Registry().Windows.insert(AWnd);
}

void TsxHWND::UnregisterWnd(QObject* AWnd)
{
  std::lock_guard<std::mutex> lock(Registry().Lock);
  Registry().Windows.erase(AWnd);
}

void TsxHWND::DeallocateHWnd(QObject* AWnd)
{
  {
    std::lock_guard<std::mutex> lock(Registry().Lock);
    // Only a registered window is deleted, so a repeated or unknown pointer does nothing; the lock
    // is released before the delete.
    if (Registry().Windows.erase(AWnd) == 0)
      return;
  }
  delete AWnd; // messages still queued for it are dropped with it
}

bool TsxHWND::IsWindow(const QObject* AWnd)
{
  if (!AWnd)
    return false;
  std::lock_guard<std::mutex> lock(Registry().Lock);
  return Registry().Windows.count(AWnd) > 0;
}

// --- TsxCustomWndMsgObject -------------------------------------------------------------

TsxCustomWndMsgObject::TsxCustomWndMsgObject() : FHWnd(new TsxMsgWindow(this))
{
  TsxHWND::RegisterWnd(FHWnd);
}

TsxCustomWndMsgObject::~TsxCustomWndMsgObject()
{
  // Detach runs first so no event delivered during the delete reaches the half-destroyed owner.
  static_cast<TsxMsgWindow*>(FHWnd)->Detach();
  TsxHWND::UnregisterWnd(FHWnd);
  delete FHWnd; // messages still queued for it are dropped with it
  FHWnd = nullptr;
}

void TsxCustomWndMsgObject::HandleMessage(TsxMessageEvent& AMsg, bool& AHandled)
{
  // A callback claims a message by leaving a nonzero result in it.
  if (!AHandled && FOnMessageHandled) {
    FOnMessageHandled(AMsg);
    AHandled = AMsg.Result() != 0;
  }
  // Messages outside 1024..32767 are claimed here; for example, 100 and 40000 are claimed, while
  // 2000 stays unhandled.
  if (!AHandled)
    AHandled = AMsg.Msg() < FirstPrivateMessage || AMsg.Msg() > LastPrivateMessage;
}

bool TsxCustomWndMsgObject::WndProc(TsxMessageEvent& AMsg)
{
  bool handled = false;
  HandleMessage(AMsg, handled);
  // A claimed message, or one arriving after its window left the registry, gets result 0.
  // Otherwise false is returned to event() unanswered.
  if (handled || !TsxHWND::IsWindow(FHWnd)) {
    AMsg.SetResult(0);
    return true;
  }
  return false;
}
