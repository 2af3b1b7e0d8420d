#pragma once
// The grid layer that scrolls with two external scroll bars which its owner places beside
// it: sizes and shows them, keeps their positions in range, scrolls by the wheel, snaps line
// steps to whole columns and rows, and brings a focused node into view.

#include "grid/sxIScrollable.h"
#include "grid/sxPaintableGrid.h"

#include <QPointer>
#include <QScrollBar>

class TsxScrollableGrid : public TsxVariableRenderRowGrid, public IsxScrollable
{
public:
  using TsxVariableRenderRowGrid::TsxVariableRenderRowGrid;
  ~TsxScrollableGrid() override;
  const char* className() const override { return "TsxScrollableGrid"; }

  // --- IsxScrollable ---
  void ScrollHorz(int AdX) override;
  void ScrollVert(int AdY) override;
  void VertPosChanged(QObject* ASender) override { VertScrollPosChanged(ASender); }
  void HorzPosChanged(QObject* ASender) override { HorzScrollPosChanged(ASender); }
  QScrollBar* GetHorzScroller() const override { return FHorzScroller; }
  QScrollBar* GetVertScroller() const override { return FVertScroller; }
  void SetHorzScroller(QScrollBar* AValue) override;
  void SetVertScroller(QScrollBar* AValue) override;
  int HorzPosition() const override;
  int VertPosition() const override;
  void UpdateScrollers(bool AForceUpdate = false) override;
  int VertScrollDelta() const override { return GetGridHeight() - height(); }
  int HorzScrollDelta() const override { return GetGridWidth() - width(); }
  int GetScrollControlFullHeight() const override { return GetGridHeight(); }
  int GetScrollControlFullWidth() const override { return GetGridWidth(); }

  int MaxWidthPos() const { return FMaxWidthPos; }
  int MaxHeightPos() const { return FMaxHeightPos; }
  QRect GetClientRect() const override;
  void SetFocusedNode(int ACol, int ARow) override;
  void AfterEndUpdate() override;
  void GridResized() override;
  // The offsets that bring the cell into view.
  QPoint OffsetToView(int ACol, int ARow);
  void ScrollIntoView(int ACol, int ARow);

  void SetOnHorzScrollPosChanged(const TsxGridNotifyEvent& AValue) { FOnHorzScrollPosChanged = AValue; }
  void SetOnVertScrollPosChanged(const TsxGridNotifyEvent& AValue) { FOnVertScrollPosChanged = AValue; }

  // --- the layer's own virtual operations ---
  virtual void AttachHorzScroller(QScrollBar* ABar);
  virtual void AttachVertScroller(QScrollBar* ABar);
  virtual void VertScrollPosChanged(QObject* ASender);
  virtual void HorzScrollPosChanged(QObject* ASender);
  virtual bool DoMouseWheel(Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos);

protected:
  void WheelRoll(QObject* ASender, Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos,
                 bool& AHandled) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  // Line steps of the bars snap to whole columns and rows.
  void LineScrolled(QScrollBar* ABar, int AAction);

private:
  void LineScrolledHorz(QScrollBar* ABar, bool AUp, int APos);
  void LineScrolledVert(QScrollBar* ABar, bool AUp, int APos);
  void UpdateScroller(QScrollBar* ABar, int ADelta);
  void DetachScroller(QScrollBar* ABar);

  // The bars (not owned; their owner places them)
  QPointer<QScrollBar> FVertScroller;
  QPointer<QScrollBar> FHorzScroller;
  int FMaxWidthPos = 0;
  int FMaxHeightPos = 0;
  TsxGridNotifyEvent FOnHorzScrollPosChanged;
  TsxGridNotifyEvent FOnVertScrollPosChanged;
};
