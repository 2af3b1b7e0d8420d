#pragma once
// Keys typed ahead of a dialog. A key that opens a modal dialog (a digit typed into a grid
// cell) is followed, at typing speed, by more keys; the windowing system hands them to the
// window that had the keyboard focus until the dialog has it, and that window is blocked by
// the dialog by the time they are delivered, so they would be lost ("1500" arriving as
// "100"). While such a key is being handled, the keys meant for another window are held
// back and, once the dialog has the focus, handed to it in the order they were typed, before
// any key typed later.
//
// Only the X11 connection is watched; elsewhere the guard does nothing.

class QKeyEvent;

namespace sxTypeAhead {

// Starts watching the key events as they arrive (idempotent; needs the application).
void Install();

// While it lives, the keys typed after AKey reach the modal window that opens meanwhile.
class TsxTypeAheadGuard
{
public:
  explicit TsxTypeAheadGuard(const QKeyEvent& AKey);
  ~TsxTypeAheadGuard();
  TsxTypeAheadGuard(const TsxTypeAheadGuard&) = delete;
  TsxTypeAheadGuard& operator=(const TsxTypeAheadGuard&) = delete;
};

} // namespace sxTypeAhead
