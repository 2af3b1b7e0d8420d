/*
 * A pure interface: its implementer holds a horizontal and a vertical QScrollBar, moves its
 * content by deltas, reports positions and full content extents, and refreshes the bars on
 * request.
 */
#pragma once
// Something that scrolls a control's content with a pair of external scroll bars.

#include <QObject>

class QScrollBar;

class IsxScrollable
{
public:
  virtual ~IsxScrollable() = default;

  virtual void ScrollHorz(int AdX) = 0;
  virtual void ScrollVert(int AdY) = 0;
  virtual void VertPosChanged(QObject* ASender) = 0;
  virtual void HorzPosChanged(QObject* ASender) = 0;
  virtual QScrollBar* GetHorzScroller() const = 0;
  virtual QScrollBar* GetVertScroller() const = 0;
  virtual void SetHorzScroller(QScrollBar* AValue) = 0;
  virtual void SetVertScroller(QScrollBar* AValue) = 0;
  virtual int HorzPosition() const = 0;
  virtual int VertPosition() const = 0;
  // AForceUpdate defaults to false, so a plain call leaves it to the implementer whether to
  // refresh.
  virtual void UpdateScrollers(bool AForceUpdate = false) = 0;
  virtual int VertScrollDelta() const = 0;
  virtual int HorzScrollDelta() const = 0;
  virtual int GetScrollControlFullHeight() const = 0;
  virtual int GetScrollControlFullWidth() const = 0;
};
