#pragma once
// Objects that own a hidden message window: a plain QObject on the main thread that
// receives private messages (TsxMessageEvent) posted or sent to the object's handle and
// hands them to the object's message handler.
//
// Handles are QObject pointers. TsxHWND knows which of them are live windows, so that a
// stale handle is never posted to.

#include <QObject>
#include <functional>

class TsxMessageEvent;

// Called for every message that the object's own handler left unhandled; a non-zero
// result makes the message handled.
using TsxOnWndMsgHandledEvent = std::function<void(TsxMessageEvent& AMsg)>;

// The live message windows of the process (one lock guards them).
class TsxHWND
{
public:
  // Makes AWnd a known window (message objects and the grids that filters talk to).
  static void RegisterWnd(QObject* AWnd);
  // Forgets AWnd without destroying it (a grid that goes away on its own).
  static void UnregisterWnd(QObject* AWnd);
  // Destroys the window when it still is one.
  static void DeallocateHWnd(QObject* AWnd);
  static bool IsWindow(const QObject* AWnd);
};

class TsxCustomWndMsgObject
{
public:
  TsxCustomWndMsgObject();
  virtual ~TsxCustomWndMsgObject();
  TsxCustomWndMsgObject(const TsxCustomWndMsgObject&) = delete;
  TsxCustomWndMsgObject& operator=(const TsxCustomWndMsgObject&) = delete;

  // The handle of the hidden window.
  QObject* Handle() const { return FHWnd; }

  // Handles one message; descendants handle theirs, set AHandled and call the inherited
  // handler for the rest.
  virtual void HandleMessage(TsxMessageEvent& AMsg, bool& AHandled);

  void SetOnMessageHandled(const TsxOnWndMsgHandledEvent& AValue) { FOnMessageHandled = AValue; }

  // The window procedure: true when the message was handled (its result is then 0);
  // false hands it to the default handling.
  bool WndProc(TsxMessageEvent& AMsg);

private:
  QObject* FHWnd = nullptr;
  TsxOnWndMsgHandledEvent FOnMessageHandled;
};
