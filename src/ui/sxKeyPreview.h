#pragma once
// A window's keyboard preview: every key pressed in the window reaches the window's handler
// before the focused control, so that the window's own keys (Alt+digit for its panels,
// Enter in a box that only recalculates) are never typed into a box or taken by it. The
// handler consumes a key by returning true.

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

class TsxKeyPreview : public QObject
{
public:
  using TsxHandler = std::function<bool(QKeyEvent* AEvent)>;
  // Owned by AWindow; watches the application's key events while it lives.
  TsxKeyPreview(QWidget* AWindow, TsxHandler AHandler);
  ~TsxKeyPreview() override;

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  QWidget* FWindow;
  TsxHandler FHandler;
};
