#pragma once
// Keeps a pair of scroll bars that sit beside a custom-drawn control in step with it: each
// bar's range follows the control's full content size, a bar shows only when there is
// something to scroll, the wheel moves the bars, and a moved bar makes the control realign
// and repaint. Descendants say how large the content is.
//
// The control and the bars are borrowed. A bar the controller does not own is only read:
// it is never shown, hidden or resized here. Main thread only.

#include "grid/sxIScrollable.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <Qt>
#include <functional>

using TsxScrollPosChangedEvent = std::function<void(QObject* Sender)>;

class TsxCustomControlScrollController : public QObject, public IsxScrollable
{
public:
  // No bars yet; both will be owned.
  explicit TsxCustomControlScrollController(QWidget* AControl);
  ~TsxCustomControlScrollController() override;

  QWidget* Control() const { return FControl; }

  // --- IsxScrollable ---
  // Moves a visible bar by the delta (the bar keeps itself in range).
  void ScrollHorz(int AdX) override;
  void ScrollVert(int AdY) override;
  // Raise the matching event, then realign and repaint the control.
  void HorzPosChanged(QObject* ASender) override;
  void VertPosChanged(QObject* ASender) override;
  QScrollBar* GetHorzScroller() const override { return FHorzScroller; }
  QScrollBar* GetVertScroller() const override { return FVertScroller; }
  // Lets go of the old bar's signals when it was owned; an owned new bar starts at 0,
  // hidden, reporting its moves here.
  void SetHorzScroller(QScrollBar* AValue) override;
  void SetVertScroller(QScrollBar* AValue) override;
  // The bar's position; 0 without a bar or while it is hidden.
  int HorzPosition() const override;
  int VertPosition() const override;
  // Sets the owned bars from the content size, when not update-locked (or forced) and
  // the control is placed, shown and alive.
  void UpdateScrollers(bool AForceUpdate = false) override;
  // Full content size less the control's size: above 0 when there is something to scroll.
  int VertScrollDelta() const override;
  int HorzScrollDelta() const override;
  // The base has nothing to scroll: the control's client size.
  int GetScrollControlFullHeight() const override;
  int GetScrollControlFullWidth() const override;

  bool OwnsHorzScroller() const { return FOwnsHorzScroller; }
  bool OwnsVertScroller() const { return FOwnsVertScroller; }
  void SetOwnsHorzScroller(bool AValue);
  void SetOwnsVertScroller(bool AValue);

  void SetOnHorzPosChanged(const TsxScrollPosChangedEvent& AValue) { FOnHorzPosChanged = AValue; }
  void SetOnVertPosChanged(const TsxScrollPosChangedEvent& AValue) { FOnVertPosChanged = AValue; }

  // For descendants to hook to size changes: update the bars, then repaint the control.
  void NeedUpdateScollers(QObject* ASender);
  // Shift scrolls sideways, Ctrl is left to others, otherwise vertically; true when used.
  bool Wheel(Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos);

protected:
  // Sets each attached owned bar from its delta.
  virtual void DoUpdateScrollers();
  // While true, bars change only when forced, and a hidden bar does not realign the control.
  virtual bool IsUpdateLocked() const { return false; }

private:
  // Shows the bar exactly when ANewRange is above 0 and fits its range; failures are
  // logged, never raised.
  void UpdateScroller(QScrollBar* AScroller, int ANewRange);
  void Attach(QPointer<QScrollBar>& ASlot, QScrollBar* AValue, bool AOwned, bool AVertical);
  void RealignControl();

  // What is scrolled, and by what
  QPointer<QWidget> FControl;
  QPointer<QScrollBar> FVertScroller;
  QPointer<QScrollBar> FHorzScroller;
  bool FOwnsVertScroller = true;
  bool FOwnsHorzScroller = true;
  // Events
  TsxScrollPosChangedEvent FOnHorzPosChanged;
  TsxScrollPosChangedEvent FOnVertPosChanged;
};
