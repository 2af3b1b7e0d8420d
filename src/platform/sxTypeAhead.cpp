#include "platform/sxTypeAhead.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <deque>
#include <vector>
#include <xcb/xcb.h>

namespace {

using TsxKeyEvent = xcb_key_press_event_t; // a key release has the same layout

// How many of the latest key events are remembered: more than can be typed while a dialog
// is being built.
constexpr std::size_t cRecentKeys = 64;

class TsxKeyWatch : public QAbstractNativeEventFilter
{
public:
  bool nativeEventFilter(const QByteArray& AEventType, void* AMessage, qintptr*) override
  {
    if (AEventType != "xcb_generic_event_t")
      return false;
    auto* event = static_cast<xcb_generic_event_t*>(AMessage);
    const int type = event->response_type & 0x7f;
    const bool synthetic = (event->response_type & 0x80) != 0;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE)
      return KeyEvent(*reinterpret_cast<TsxKeyEvent*>(event), synthetic);
    if (type == XCB_FOCUS_IN && FArmed > 0 && !FFocused)
      FocusIn(*reinterpret_cast<xcb_focus_in_event_t*>(event));
    return false;
  }

  void Arm(const QKeyEvent& AKey)
  {
    if (FArmed++ > 0)
      return;
    FFocused = false;
    FInFlight = 0;
    FHeld.clear();
    // The keys that arrived after the one being handled are already on their way to the
    // window that had the focus: they are held from here.
    bool after = false;
    for (const TsxKeyEvent& key : FRecent) {
      if (after)
        FHeld.push_back(key);
      else if ((key.response_type & 0x7f) == XCB_KEY_PRESS && key.time == AKey.timestamp() &&
               key.detail == AKey.nativeScanCode())
        after = true;
    }
    FRecent.clear();
  }

  void Disarm()
  {
    if (FArmed == 0 || --FArmed > 0)
      return;
    FHeld.clear();
    FFocused = false;
    FInFlight = 0;
  }

private:
  static xcb_connection_t* Connection()
  {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
  }

  // The window of the modal dialog on top; 0 when there is none.
  static xcb_window_t ModalWindow()
  {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() ? static_cast<xcb_window_t>(modal->window()->winId()) : 0;
  }

  // Hands a key to AWindow through the X server, behind every event already queued.
  void Send(xcb_window_t AWindow, TsxKeyEvent AKey)
  {
    xcb_connection_t* connection = Connection();
    if (!connection)
      return;
    AKey.response_type &= 0x7f;
    AKey.event = AWindow;
    AKey.child = XCB_NONE;
    xcb_send_event(connection, 0, AWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&AKey));
    ++FInFlight;
  }

  bool KeyEvent(const TsxKeyEvent& AKey, bool ASynthetic)
  {
    if (FArmed == 0) {
      if (!ASynthetic) {
        FRecent.push_back(AKey);
        if (FRecent.size() > cRecentKeys)
          FRecent.pop_front();
      }
      return false;
    }
    if (ASynthetic) {
      // One of the keys handed on comes back: Qt delivers it to the dialog.
      if (FInFlight > 0)
        --FInFlight;
      return false;
    }
    const xcb_window_t modal = ModalWindow();
    if (!modal)
      return false;
    if (!FFocused) {
      if (AKey.event == modal)
        return false;
      FHeld.push_back(AKey);
      return true;
    }
    // Keys handed on are still on their way: a later key waits behind them.
    if (FInFlight > 0 || AKey.event != modal) {
      Send(modal, AKey);
      xcb_flush(Connection());
      return true;
    }
    return false;
  }

  void FocusIn(const xcb_focus_in_event_t& AEvent)
  {
    const xcb_window_t modal = ModalWindow();
    if (!modal || AEvent.event != modal || AEvent.detail == XCB_NOTIFY_DETAIL_POINTER)
      return;
    FFocused = true;
    for (const TsxKeyEvent& key : FHeld)
      Send(modal, key);
    FHeld.clear();
    if (xcb_connection_t* connection = Connection())
      xcb_flush(connection);
  }

  // The latest key events while nothing is armed.
  std::deque<TsxKeyEvent> FRecent;
  // Armed: the keys held for the dialog, whether it has the focus yet, and how many keys
  // handed on have not come back.
  int FArmed = 0;
  bool FFocused = false;
  int FInFlight = 0;
  std::vector<TsxKeyEvent> FHeld;
};

TsxKeyWatch* Watch()
{
  static TsxKeyWatch* watch = nullptr;
  if (!watch && qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    watch = new TsxKeyWatch; // lives as long as the process: the application holds it
    qGuiApp->installNativeEventFilter(watch);
  }
  return watch;
}

} // namespace

void sxTypeAhead::Install()
{
  Watch();
}

sxTypeAhead::TsxTypeAheadGuard::TsxTypeAheadGuard(const QKeyEvent& AKey)
{
  if (TsxKeyWatch* watch = Watch())
    watch->Arm(AKey);
}

sxTypeAhead::TsxTypeAheadGuard::~TsxTypeAheadGuard()
{
  if (TsxKeyWatch* watch = Watch())
    watch->Disarm();
}
