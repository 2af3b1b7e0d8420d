#pragma once
// A custom-drawn control with its own vertical scroll bar whose line and page scrolls are
// animated: the content moves in a few small steps at least 10 ms apart, repainted after
// each step. The position runs from 0 to the scroll range; the wheel moves it by pixels.

#include "grid/sxWinGraphicControl.h"

#include <QPointer>
#include <QRect>
#include <QScrollBar>

class TsxWinControlSizeGrip;

class TsxWinScrollingControl : public TsxWinGraphicControl
{
public:
  // What a scroll-bar notification asks for.
  enum class TsxScrollCode
  {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom
  };

  explicit TsxWinScrollingControl(QWidget* AParent = nullptr);
  ~TsxWinScrollingControl() override;

  // The exact class name, put in front of the messages of failed scrolls.
  virtual const char* className() const { return "TsxWinScrollingControl"; }

  // Handles a notification of the own bar while it shows: line and page scrolls in
  // animated steps, a thumb moved to APos, top and bottom at once.
  virtual void VertScroll(TsxScrollCode ACode, int APos);

  // With the bar showing, the wheel moves the content by its delta in pixels (a notch is
  // 120) and counts as handled.
  void WheelRoll(QObject* ASender, Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos,
                 bool& AHandled) override;

  bool VertScrollBarShowing() const { return FShowScrollBar; }
  // Hiding the bar puts the position back to 0 without moving the content.
  void SetVertScrollBarShowing(bool AValue);
  // The bar's width while it shows, else 0.
  int VertScrollWidth() const;

  int ScrollRange() const { return FScrollRange; }
  void SetScrollRange(int AValue);
  int ScrollPos() const { return FScrollPos; }
  // Keeps the position within 0..ScrollRange and moves the content by the change; while
  // the control is being set up only the number is stored.
  void SetScrollPos(int AValue);

  int PageIncrement() const { return FPageIncrement; }
  int Increment() const { return FIncrement; }

  // The area left for content: the control's client area less the showing bar.
  QRect ClientRect() const;
  // Where the whole content lies in control coordinates: shifted up by the position and
  // at least as tall as the scroll range while the bar shows.
  QRect ScrollContentRect() const;

  QScrollBar* VertScrollBar() const { return FVertScroll; }
  // Made on first need while the grip is enabled.
  TsxWinControlSizeGrip* SizeGrip() const { return FSizeGrip; }

protected:
  void resizeEvent(QResizeEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;

private:
  // Moves the position by ADistance in ASteps equal steps and the remainder in one more.
  void AnimatedScroll(int ADistance, int ASteps);
  void ScrollBarAction(int AAction);
  void PlaceScrollBar();
  void EnsureSizeGrip();
  // Runs AStep; a failure is raised again with the class name in front of its message.
  template <typename F>
  void Guarded(F&& AStep);

  // Scrolling
  int FPageIncrement = 80;
  int FIncrement = 8;
  int FScrollPos = 0;
  int FScrollRange = 0;
  bool FShowScrollBar = false;
  QPointer<QScrollBar> FVertScroll;
  // Borders around the bar, taken at construction
  int CYBORDER = 1;
  int CYBORDER2 = 2;
  int CXBORDER = 1;
  int CXBORDER2 = 64;
  // The grip, made when the layout first needs it
  QPointer<TsxWinControlSizeGrip> FSizeGrip;
};
