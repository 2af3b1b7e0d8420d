#pragma once
// The grid layer that scrolls with two external scroll bars which its owner places beside
// it: sizes and shows them, keeps their positions in range, scrolls by the wheel, snaps line
// steps to whole columns and rows, and brings a focused node into view.

#include "grid/sxGridAxisTraits.h"
#include "grid/sxIScrollable.h"
#include "grid/sxPaintableGrid.h"

#include <QPointer>
#include <QScrollBar>
#include <array>

class TsxScrollableGrid : public TsxVariableRenderRowGrid, public IsxScrollable
{
public:
  using TsxVariableRenderRowGrid::TsxVariableRenderRowGrid;
  ~TsxScrollableGrid() override;
  const char* className() const override { return "TsxScrollableGrid"; }

  // --- IsxScrollable ---
  void ScrollHorz(int AdX) override { ScrollAlong(TsxGridAxis::Cols, AdX); }
  void ScrollVert(int AdY) override { ScrollAlong(TsxGridAxis::Rows, AdY); }
  void VertPosChanged(QObject* ASender) override { VertScrollPosChanged(ASender); }
  void HorzPosChanged(QObject* ASender) override { HorzScrollPosChanged(ASender); }
  QScrollBar* GetHorzScroller() const override { return Scroller(TsxGridAxis::Cols); }
  QScrollBar* GetVertScroller() const override { return Scroller(TsxGridAxis::Rows); }
  void SetHorzScroller(QScrollBar* AValue) override { SetScroller(TsxGridAxis::Cols, AValue); }
  void SetVertScroller(QScrollBar* AValue) override { SetScroller(TsxGridAxis::Rows, AValue); }
  int HorzPosition() const override { return Position(TsxGridAxis::Cols); }
  int VertPosition() const override { return Position(TsxGridAxis::Rows); }
  void UpdateScrollers(bool AForceUpdate = false) override;
  int VertScrollDelta() const override { return GetGridHeight() - height(); }
  int HorzScrollDelta() const override { return GetGridWidth() - width(); }
  int GetScrollControlFullHeight() const override { return GetGridHeight(); }
  int GetScrollControlFullWidth() const override { return GetGridWidth(); }

  int MaxWidthPos() const { return MaxPos(TsxGridAxis::Cols); }
  int MaxHeightPos() const { return MaxPos(TsxGridAxis::Rows); }
  QRect GetClientRect() const override;
  void SetFocusedNode(int ACol, int ARow) override;
  void AfterEndUpdate() override;
  void GridResized() override;
  // The offsets that bring the cell into view.
  QPoint OffsetToView(int ACol, int ARow);
  void ScrollIntoView(int ACol, int ARow) override;

  void SetOnHorzScrollPosChanged(const TsxGridNotifyEvent& AValue) { AxisBar(TsxGridAxis::Cols).OnPosChanged = AValue; }
  void SetOnVertScrollPosChanged(const TsxGridNotifyEvent& AValue) { AxisBar(TsxGridAxis::Rows).OnPosChanged = AValue; }

  // --- the layer's own virtual operations ---
  virtual void AttachHorzScroller(QScrollBar* ABar) { AttachScroller(TsxGridAxis::Cols, ABar); }
  virtual void AttachVertScroller(QScrollBar* ABar) { AttachScroller(TsxGridAxis::Rows, ABar); }
  virtual void VertScrollPosChanged(QObject* ASender) { ScrollPosChanged(TsxGridAxis::Rows, ASender); }
  virtual void HorzScrollPosChanged(QObject* ASender) { ScrollPosChanged(TsxGridAxis::Cols, ASender); }
  virtual bool DoMouseWheel(Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos);

protected:
  void WheelRoll(QObject* ASender, Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos,
                 bool& AHandled) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  // Line steps of the bars snap to whole columns and rows.
  void LineScrolled(QScrollBar* ABar, int AAction);

  // One bar by its axis (columns: the horizontal bar, rows: the vertical one).
  QScrollBar* Scroller(TsxGridAxis AAxis) const { return AxisBar(AAxis).Bar; }
  // The bar's position when it exists and shows, else 0.
  int Position(TsxGridAxis AAxis) const;
  // Moves the bar by the amount when it exists and shows (the bar clamps it).
  void ScrollAlong(TsxGridAxis AAxis, int ADelta);
  // The largest allowed position.
  int MaxPos(TsxGridAxis AAxis) const { return AxisBar(AAxis).MaxPos; }

private:
  // One axis's bar: the bar (not owned; its owner places it), the largest allowed position
  // and the event fired after the position changed.
  struct TsxAxisScroller
  {
    QPointer<QScrollBar> Bar;
    int MaxPos = 0;
    TsxGridNotifyEvent OnPosChanged;
  };

  TsxAxisScroller& AxisBar(TsxGridAxis AAxis) { return FScrollers[sxAxisSlot(AAxis)]; }
  const TsxAxisScroller& AxisBar(TsxGridAxis AAxis) const { return FScrollers[sxAxisSlot(AAxis)]; }
  // The steps both bars share; the named operations call them.
  void SetScroller(TsxGridAxis AAxis, QScrollBar* AValue);
  void AttachScroller(TsxGridAxis AAxis, QScrollBar* ABar);
  void ScrollPosChanged(TsxGridAxis AAxis, QObject* ASender);
  void UpdateAxisScroller(TsxGridAxis AAxis);
  // How much larger than the control the grid is along the axis.
  int ScrollDelta(TsxGridAxis AAxis) const;
  // The axis's position kept in the last-used navigation position.
  int& RememberedPos(TsxGridAxis AAxis);
  template <TsxGridAxis A>
  void LineScrolledAlong(QScrollBar* ABar, bool AUp, int APos);
  void UpdateScroller(QScrollBar* ABar, int ADelta);
  void DetachScroller(QScrollBar* ABar);

  std::array<TsxAxisScroller, 2> FScrollers;
};
