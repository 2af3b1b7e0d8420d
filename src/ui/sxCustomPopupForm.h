#pragma once
// Small frameless windows that close themselves as soon as the user turns to something else:
// the base pop-up, the window of the context menus and the drop-down under a hot link.
//
// They are tool windows that stay on top and are shown without taking the activation, so the
// window the user worked in stays active. While one is shown it watches the application's
// keys, clicks and focus: Escape closes it, a click outside it or the loss of its activation
// counts as turning away, and the focus leaving it for anything but its own controls closes
// it. A modal window opening over it cancels it.

#include <QPointer>
#include <QWidget>
#include <functional>

// What closing does with the window. Declared order is kept.
enum class TsxCloseAction
{
  caNone,
  caHide,
  caFree,
  caMinimize
};
using TsxPopupCloseEvent = std::function<void(QObject* Sender, TsxCloseAction& AAction)>;

class TsxCustomPopupForm : public QWidget
{
public:
  // AOwner keeps the window (it is freed with it); the window is still a window of its own.
  explicit TsxCustomPopupForm(QWidget* AOwner = nullptr);
  ~TsxCustomPopupForm() override;

  // Closes the window through the normal close, unless it is being destroyed.
  virtual void ClosePopup();
  // The user turned to another window or clicked outside: closes.
  virtual void PopupDeactivated();
  // A modal window opened over the application: lets the mouse go, then the inherited
  // handling (nothing more here).
  virtual void CancelMode();

  // A control inside the pop-up that may take the focus without closing it (not owned).
  QWidget* FocusControl() const { return FFocusControl; }
  void SetFocusControl(QWidget* AValue) { FFocusControl = AValue; }

  // May change the close action (it starts as "free", see InitialCloseAction).
  void SetOnClose(const TsxPopupCloseEvent& AValue) { FOnClose = AValue; }

  // The widget lies inside this window (the window itself included).
  bool Contains(const QObject* AObject) const;

protected:
  // The close action before the close handler sees it.
  virtual TsxCloseAction InitialCloseAction() const { return TsxCloseAction::caFree; }
  bool IsDestroying() const { return FDestroying; }

  bool event(QEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;
  void hideEvent(QHideEvent* AEvent) override;

private:
  void FocusChanged(QWidget* AOld, QWidget* ANow);
  void StartWatching();
  void StopWatching();

  QPointer<QWidget> FFocusControl;
  TsxPopupCloseEvent FOnClose;
  bool FWatching = false;
  bool FDestroying = false;
  QMetaObject::Connection FFocusConnection;
};

class TsxPopupMenuForm : public TsxCustomPopupForm
{
public:
  // The private message a menu sends when one of its items was chosen.
  static constexpr quint32 cMenuItemSelectedMsg = 1626;
  static constexpr int cAnimationMs = 50;

  explicit TsxPopupMenuForm(QWidget* AOwner = nullptr);

  // With the menu animation, fades the window out first; then the base close.
  void ClosePopup() override;
  // Closes only while no item was chosen.
  void PopupDeactivated() override;
  // Closes, whatever was chosen.
  void CancelMode() override;

  bool MenuItemSelected() const { return FMenuItemSelected; }
  // The system's menu animation setting.
  static bool MenuAnimation();

protected:
  // After an item was chosen closing only hides the window: its user frees it.
  TsxCloseAction InitialCloseAction() const override;
  bool event(QEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;

private:
  void FinishClose();

  bool FMenuItemSelected = false;
  bool FFadingOut = false;
};

class TsxDropdownForm : public TsxCustomPopupForm
{
public:
  enum class TsxHitTest
  {
    htClient,
    htRight,
    htBottom,
    htBottomRight
  };
  // Width of the resize band at the right and bottom edges.
  static constexpr int cResizeBand = 2;

  explicit TsxDropdownForm(QWidget* AOwner = nullptr);

  // Which edge a client point of a window of ASize lies on.
  static TsxHitTest HitTest(QPoint AClientPoint, QSize ASize);

protected:
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
};
