/*
 * Drives two external scroll bars for the grid, one for columns and one for rows. Each axis keeps
 * its bar, its largest allowed position and its change event in FScrollers. Attaching a bar wires
 * its action signal to LineScrolled and its value signal to the axis's position handler.
 * UpdateScrollers then sizes, shows or hides each bar from how far the grid overhangs the widget.
 * Position changes are clamped to MaxPos, ask for a repaint and fire OnPosChanged, while
 * OffsetToView works out the offsets that both line snapping and ScrollIntoView use.
 */
#include "grid/sxScrollableGrid.h"

#include "core/sxNotificatorClass.h"

#include <QResizeEvent>
#include <algorithm>

// Only the signal connections are dropped; the bars belong to the owner and are not deleted here.
TsxScrollableGrid::~TsxScrollableGrid()
{
  DetachScroller(Scroller(TsxGridAxis::Cols));
  DetachScroller(Scroller(TsxGridAxis::Rows));
}

int TsxScrollableGrid::Position(TsxGridAxis AAxis) const
{
  const QScrollBar* bar = Scroller(AAxis);
  // A missing or hidden bar reads as 0, so a grid that fits its widget is laid out unscrolled in
  // GetClientRect and OffsetToView.
  return bar && !bar->isHidden() ? bar->value() : 0;
}

void TsxScrollableGrid::ScrollAlong(TsxGridAxis AAxis, int ADelta)
{
  if (QScrollBar* bar = Scroller(AAxis); bar && !bar->isHidden())
    bar->setValue(bar->value() + ADelta);
}

int TsxScrollableGrid::ScrollDelta(TsxGridAxis AAxis) const
{
  return AAxis == TsxGridAxis::Cols ? HorzScrollDelta() : VertScrollDelta();
}

int& TsxScrollableGrid::RememberedPos(TsxGridAxis AAxis)
{
  TsxVisualGridNavigatePos& pos = LastUsedNavigatePos();
  // Returned by reference, so UpdateAxisScroller can both restore from it and reset it to 0.
  return AAxis == TsxGridAxis::Cols ? pos.HorzScrollPos : pos.VertScrollPos;
}

QRect TsxScrollableGrid::GetClientRect() const
{
  // The rectangle starts at minus the scroll position and the fixed size, and its right and bottom
  // edges reach at least the widget's. Example: h 100, left fixed 20, widget width 400 and grid
  // width 1000 give a left edge of -120 and a right edge of max(400, 880) = 880.
  const int h = HorzPosition();
  const int v = VertPosition();
  const int left = FixedSize(Qt::LeftEdge);
  const int top = FixedSize(Qt::TopEdge);
  return sxGridRect::Make(-(h + left), -(v + top), std::max(width(), GetGridWidth() - h - left),
                          std::max(height(), GetGridHeight() - v - top));
}

void TsxScrollableGrid::DetachScroller(QScrollBar* ABar)
{
  // With a null signal and a null method, every connection from the bar to this grid is removed,
  // the lambdas with this as their context included.
  if (ABar)
    QObject::disconnect(ABar, nullptr, this, nullptr);
}

void TsxScrollableGrid::SetScroller(TsxGridAxis AAxis, QScrollBar* AValue)
{
  // Attaching the same bar again would reset it to 0 and hide it, so it is skipped.
  if (AValue == Scroller(AAxis))
    return;
  // Goes through the virtual Attach operations so that a subclass can take part.
  if (AAxis == TsxGridAxis::Cols)
    AttachHorzScroller(AValue);
  else
    AttachVertScroller(AValue);
}

void TsxScrollableGrid::AttachScroller(TsxGridAxis AAxis, QScrollBar* ABar)
{
  // The old bar is disconnected first so that its signals stop reaching this grid.
  DetachScroller(Scroller(AAxis));
  AxisBar(AAxis).Bar = ABar;
  if (ABar) {
    // A new bar starts at 0 and hidden; UpdateScrollers below decides whether it shows.
    ABar->setValue(0);
    // actionTriggered arrives before the new value is applied, which lets LineScrolled replace the
    // slider position for single steps.
    QObject::connect(ABar, &QScrollBar::actionTriggered, this, [this, ABar](int A) { LineScrolled(ABar, A); });
    // Capturing the axis lets each bar reach its own virtual position handler.
    QObject::connect(ABar, &QScrollBar::valueChanged, this, [this, AAxis, ABar](int) {
      if (AAxis == TsxGridAxis::Cols)
        HorzScrollPosChanged(ABar);
      else
        VertScrollPosChanged(ABar);
    });
    ABar->hide();
  }
  UpdateScrollers(false);
}

void TsxScrollableGrid::UpdateScrollers(bool AForceUpdate)
{
  // Without force this is skipped while the grid is non-interactive or not visible;
  // AfterEndUpdate, GridResized and resizeEvent call it again later.
  if (!AForceUpdate && (IsNonInteractive() || !OwnVisible()))
    return;
  UpdateAxisScroller(TsxGridAxis::Cols);
  UpdateAxisScroller(TsxGridAxis::Rows);
}

void TsxScrollableGrid::UpdateAxisScroller(TsxGridAxis AAxis)
{
  TsxAxisScroller& axis = AxisBar(AAxis);
  if (!axis.Bar)
    return;
  // The same top that UpdateScroller gives the bar's maximum, and the one ScrollPosChanged clamps
  // to. Example: a grid 1000 high in a 600-high widget gives a delta of 400 and a MaxPos of 432.
  axis.MaxPos = ScrollDelta(AAxis) + 32;
  // Read before UpdateScroller, so that a bar that has just appeared can be told apart.
  const bool wasHidden = axis.Bar->isHidden();
  UpdateScroller(axis.Bar, ScrollDelta(AAxis));
  // A bar that shows again returns to the position last used.
  if (wasHidden && !axis.Bar->isHidden() && axis.Bar->value() == 0 && RememberedPos(AAxis) > 0)
    axis.Bar->setValue(RememberedPos(AAxis));
  // Forgetting the position once the bar hides keeps a later reappearance from restoring it.
  if (axis.Bar->isHidden())
    RememberedPos(AAxis) = 0;
}

void TsxScrollableGrid::UpdateScroller(QScrollBar* ABar, int ADelta)
{
  try {
    const bool wasVisible = !ABar->isHidden();
    const bool visible = ADelta > 0;
    // Blocking the bar's signals keeps the value and range changes below from re-entering
    // ScrollPosChanged or LineScrolled.
    const QSignalBlocker block(ABar);
    if (visible) {
      if (!wasVisible)
        ABar->setValue(0);
      // A platform bar's maximum is page size + delta + 32; Qt's counts without the page.
      ABar->setMaximum(ADelta + 32);
      ABar->setVisible(true);
    } else {
      ABar->setValue(0);
      ABar->setVisible(false);
      // The content was scrolled and now starts at 0, so a visible interactive grid repaints.
      if (wasVisible && !IsNonInteractive() && OwnVisible())
        update();
    }
    if (ABar->value() > ABar->maximum())
      ABar->setValue(ABar->maximum());
    if (visible != wasVisible) {
      if (!IsNonInteractive() && OwnVisible())
        update();
      // Keeps the bar stacked above its sibling widgets whenever its visibility changes.
      ABar->raise();
    }
  } catch (const std::exception& E) {
    // Errors are logged rather than passed out of the resize and update paths that call this.
    sxNotificator::LogEvent(QStringLiteral("UpdateScroller error: ") + QString::fromUtf8(E.what()));
  }
}

void TsxScrollableGrid::AfterEndUpdate()
{
  TsxVariableRenderRowGrid::AfterEndUpdate();
  if (!IsLoadingOrDestroying() && OwnVisible())
    UpdateScrollers(false);
}

void TsxScrollableGrid::GridResized()
{
  TsxVariableRenderRowGrid::GridResized();
  UpdateScrollers(false);
}

void TsxScrollableGrid::resizeEvent(QResizeEvent* AEvent)
{
  TsxVariableRenderRowGrid::resizeEvent(AEvent);
  UpdateScrollers(false);
}

void TsxScrollableGrid::ScrollPosChanged(TsxGridAxis AAxis, QObject* ASender)
{
  TsxAxisScroller& axis = AxisBar(AAxis);
  // setValue emits valueChanged again, and returning here leaves the repaint and OnPosChanged to
  // that pass with the clamped value.
  if (axis.Bar && axis.Bar->value() > axis.MaxPos) {
    axis.Bar->setValue(axis.MaxPos); // which calls this handler again
    return;
  }
  // A step asks for a paint (a vertical one also without a parent); a bar may move while a
  // paint is under way, so none starts here.
  if (AAxis == TsxGridAxis::Rows) {
    if (!IsLoadingOrDestroying()) {
      SetRepaintRequested(true);
      update();
    }
  } else if (!IsLoadingOrDestroying() && parentWidget()) {
    SetRepaintRequested(true);
    update();
  }
  // The sender is the bar when the call comes from its signal.
  if (axis.OnPosChanged)
    axis.OnPosChanged(ASender);
}

bool TsxScrollableGrid::DoMouseWheel(Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint)
{
  // Shift turns the wheel horizontal, without a check for Ctrl. The delta is negated, so rolling
  // with a positive delta lowers the position.
  if (AShift.testFlag(Qt::ShiftModifier)) {
    if (!Scroller(TsxGridAxis::Cols))
      return false;
    ScrollHorz(-AWheelDelta);
    return true;
  }
  // Ctrl, or a missing vertical bar, returns false and leaves the wheel event unhandled.
  if (AShift.testFlag(Qt::ControlModifier) || !Scroller(TsxGridAxis::Rows))
    return false;
  ScrollVert(-AWheelDelta);
  return true;
}

void TsxScrollableGrid::WheelRoll(QObject*, Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint AMousePos,
                                  bool& AHandled)
{
  AHandled = DoMouseWheel(AShift, AWheelDelta, AMousePos);
}

QPoint TsxScrollableGrid::OffsetToView(int ACol, int ARow)
{
  // The result is what to add to the positions: positive when the cell passes the right or bottom
  // edge, negative when it would sit under the fixed columns or rows. Example: a cell from 380 to
  // 460 in a 400-wide widget gives dX 60, and a cell starting at 10 with 50 fixed pixels gives dX
  // -40.
  TsxCustomNode* node = GetGridNode(ACol, ARow);
  if (!node)
    return QPoint();
  const QRect R = NodeRectToDisplayRect(node);
  const int leftFixed = FixedSize(Qt::LeftEdge);
  const int topFixed = FixedSize(Qt::TopEdge);
  int dX = sxGridRect::Right(R) > width() ? sxGridRect::Right(R) - width() : 0;
  TsxCustomCol* col = node->Col();
  // A cell in a fixed-first column stays put when the grid scrolls, so only its overflow on the
  // right is corrected.
  if (col->FixedPosition() != TsxNodeContainerFixedPos::nfpFirst) {
    const int indent = GetRenderSize(node->Row()->RowIndent());
    // In the first visual column the row's indent, at rendered size, is kept in view as well.
    if (col->VisualIndex() == 0 && R.left() - indent - dX < leftFixed)
      dX = R.left() - indent - leftFixed;
    else if (R.left() - dX < leftFixed)
      dX = R.left() - leftFixed;
  }
  int dY = sxGridRect::Bottom(R) > height() ? sxGridRect::Bottom(R) - height() : 0;
  // The top correction is skipped for fixed-first rows.
  if (R.top() - dY < topFixed && node->Row()->FixedPosition() != TsxNodeContainerFixedPos::nfpFirst)
    dY = R.top() - topFixed;
  return QPoint(dX, dY);
}

void TsxScrollableGrid::ScrollIntoView(int ACol, int ARow)
{
  const QPoint d = OffsetToView(ACol, ARow);
  if (d.x() != 0)
    ScrollHorz(d.x());
  if (d.y() != 0)
    ScrollVert(d.y());
}

void TsxScrollableGrid::SetFocusedNode(int ACol, int ARow)
{
  TsxVariableRenderRowGrid::SetFocusedNode(ACol, ARow);
  // Scrolls only when a node actually got the focus.
  if (TsxCustomNode* node = FocusedNode())
    ScrollIntoView(node->ColIndex(), node->RowIndex());
}

// The first column or row in the scroll area is taken from the current position (the one
// just past the fixed edge), not from the last paint: a horizontal step only invalidates,
// so a second step may come before the next paint.
void TsxScrollableGrid::LineScrolled(QScrollBar* ABar, int AAction)
{
  if (IsLoadingOrDestroying())
    return;
  // Only single line steps are snapped; page steps, drags and other actions keep Qt's own move.
  const bool up = AAction == QAbstractSlider::SliderSingleStepSub;
  const bool down = AAction == QAbstractSlider::SliderSingleStepAdd;
  if (!up && !down)
    return;
  const int pos = ABar->sliderPosition(); // the new position, before it is applied
  // The bar tells the axis apart; a bar not attached to this grid is ignored.
  if (ABar == Scroller(TsxGridAxis::Cols))
    LineScrolledAlong<TsxGridAxis::Cols>(ABar, up, pos);
  else if (ABar == Scroller(TsxGridAxis::Rows))
    LineScrolledAlong<TsxGridAxis::Rows>(ABar, up, pos);
}

template <TsxGridAxis A>
void TsxScrollableGrid::LineScrolledAlong(QScrollBar* ABar, bool AUp, int APos)
{
  using Axis = TsxGridAxisTraits<A>;
  constexpr bool cols = A == TsxGridAxis::Cols;
  typename Axis::Item* item = Axis::AtPos(*this, FixedSize(Axis::FixedEdge) + 1);
  // The offsets are taken in the first visual container across.
  TsxCustomNodeContainer* first = GetVisualItem<Axis::Across>(0);
  if (!item || !first)
    return;
  const auto offsetOf = [&](typename Axis::Item* AItem) {
    const QPoint d =
      cols ? OffsetToView(AItem->GetIndex(), first->GetIndex()) : OffsetToView(first->GetIndex(), AItem->GetIndex());
    return Axis::Along(d);
  };
  // d is the offset that would bring the item fully into view; a d near 0 means the item already
  // starts at the fixed edge.
  int d = offsetOf(item);
  if (AUp) {
    // Already at the start, so there is nothing before to step to.
    if (APos < 1)
      return;
    // Within 2 pixels the item counts as aligned, so the step goes on to the previous item instead
    // of re-aligning this one.
    if (std::abs(d) <= 2 && item->VisualIndex() > 0) {
      // The previous focusable one: hidden columns and the children of a collapsed group
      // take no room.
      typename Axis::Item* prev = GetVisualItem<A>(item->VisualIndex() - 1);
      while (prev && prev->IsHidden())
        prev = GetVisualItem<A>(prev->VisualIndex() - 1);
      if (prev)
        d = offsetOf(prev);
    }
    // APos already holds Qt's step, so singleStep is added back. Example: old position 200 with
    // step 20 gives an APos of 180; a previous column 50 wide gives d -50, and the slider goes to
    // 180 - 50 + 20 = 150.
    if (d != 0)
      ABar->setSliderPosition(APos + d + ABar->singleStep());
  } else if (APos < ABar->maximum()) {
    if constexpr (cols) {
      // Adding the item's outer size along the axis moves past the partly hidden item. Example:
      // old position 200 with step 20 gives an APos of 220; an item with 30 pixels hidden and 80
      // wide gives d 50, and the slider goes to 220 + 50 - 20 = 250.
      d += Axis::Along(Axis::OuterRect(*this, item));
      if (d != 0)
        ABar->setSliderPosition(APos + d - ABar->singleStep());
    } else {
      // A row still being created has no height yet; a row step lands one pixel short.
      d += item->IsStillCreating() ? 0 : Axis::Along(Axis::OuterRect(*this, item));
      if (d != 0)
        ABar->setSliderPosition(APos + d - ABar->singleStep() - 1);
    }
  }
}
