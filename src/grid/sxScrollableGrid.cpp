#include "grid/sxScrollableGrid.h"

#include "core/sxNotificatorClass.h"

#include <QResizeEvent>
#include <algorithm>

TsxScrollableGrid::~TsxScrollableGrid()
{
  DetachScroller(FHorzScroller);
  DetachScroller(FVertScroller);
}

int TsxScrollableGrid::HorzPosition() const
{
  return FHorzScroller && !FHorzScroller->isHidden() ? FHorzScroller->value() : 0;
}

int TsxScrollableGrid::VertPosition() const
{
  return FVertScroller && !FVertScroller->isHidden() ? FVertScroller->value() : 0;
}

void TsxScrollableGrid::ScrollHorz(int AdX)
{
  if (FHorzScroller && !FHorzScroller->isHidden())
    FHorzScroller->setValue(FHorzScroller->value() + AdX);
}

void TsxScrollableGrid::ScrollVert(int AdY)
{
  if (FVertScroller && !FVertScroller->isHidden())
    FVertScroller->setValue(FVertScroller->value() + AdY);
}

QRect TsxScrollableGrid::GetClientRect() const
{
  const int h = HorzPosition();
  const int v = VertPosition();
  const int left = FixedSize(Qt::LeftEdge);
  const int top = FixedSize(Qt::TopEdge);
  return sxGridRect::Make(-(h + left), -(v + top), std::max(width(), GetGridWidth() - h - left),
                          std::max(height(), GetGridHeight() - v - top));
}

void TsxScrollableGrid::DetachScroller(QScrollBar* ABar)
{
  if (ABar)
    QObject::disconnect(ABar, nullptr, this, nullptr);
}

void TsxScrollableGrid::SetHorzScroller(QScrollBar* AValue)
{
  if (AValue != FHorzScroller)
    AttachHorzScroller(AValue);
}

void TsxScrollableGrid::SetVertScroller(QScrollBar* AValue)
{
  if (AValue != FVertScroller)
    AttachVertScroller(AValue);
}

void TsxScrollableGrid::AttachHorzScroller(QScrollBar* ABar)
{
  DetachScroller(FHorzScroller);
  FHorzScroller = ABar;
  if (ABar) {
    ABar->setValue(0);
    QObject::connect(ABar, &QScrollBar::actionTriggered, this, [this, ABar](int A) { LineScrolled(ABar, A); });
    QObject::connect(ABar, &QScrollBar::valueChanged, this, [this, ABar](int) { HorzScrollPosChanged(ABar); });
    ABar->hide();
  }
  UpdateScrollers(false);
}

void TsxScrollableGrid::AttachVertScroller(QScrollBar* ABar)
{
  DetachScroller(FVertScroller);
  FVertScroller = ABar;
  if (ABar) {
    ABar->setValue(0);
    QObject::connect(ABar, &QScrollBar::actionTriggered, this, [this, ABar](int A) { LineScrolled(ABar, A); });
    QObject::connect(ABar, &QScrollBar::valueChanged, this, [this, ABar](int) { VertScrollPosChanged(ABar); });
    ABar->hide();
  }
  UpdateScrollers(false);
}

void TsxScrollableGrid::UpdateScrollers(bool AForceUpdate)
{
  if (!AForceUpdate && (IsNonInteractive() || !OwnVisible()))
    return;
  if (FHorzScroller) {
    FMaxWidthPos = HorzScrollDelta() + 32;
    const bool wasHidden = FHorzScroller->isHidden();
    UpdateScroller(FHorzScroller, HorzScrollDelta());
    if (wasHidden && !FHorzScroller->isHidden() && FHorzScroller->value() == 0 &&
        LastUsedNavigatePos().HorzScrollPos > 0)
      FHorzScroller->setValue(LastUsedNavigatePos().HorzScrollPos);
    if (FHorzScroller->isHidden())
      LastUsedNavigatePos().HorzScrollPos = 0;
  }
  if (FVertScroller) {
    FMaxHeightPos = VertScrollDelta() + 32;
    const bool wasHidden = FVertScroller->isHidden();
    UpdateScroller(FVertScroller, VertScrollDelta());
    if (wasHidden && !FVertScroller->isHidden() && FVertScroller->value() == 0 &&
        LastUsedNavigatePos().VertScrollPos > 0)
      FVertScroller->setValue(LastUsedNavigatePos().VertScrollPos);
    if (FVertScroller->isHidden())
      LastUsedNavigatePos().VertScrollPos = 0;
  }
}

void TsxScrollableGrid::UpdateScroller(QScrollBar* ABar, int ADelta)
{
  try {
    const bool wasVisible = !ABar->isHidden();
    const bool visible = ADelta > 0;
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
      if (wasVisible && !IsNonInteractive() && OwnVisible())
        update();
    }
    if (ABar->value() > ABar->maximum())
      ABar->setValue(ABar->maximum());
    if (visible != wasVisible) {
      if (!IsNonInteractive() && OwnVisible())
        update();
      ABar->raise();
    }
  } catch (const std::exception& E) {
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

void TsxScrollableGrid::HorzScrollPosChanged(QObject* ASender)
{
  if (FHorzScroller && FHorzScroller->value() > FMaxWidthPos) {
    FHorzScroller->setValue(FMaxWidthPos);
    return;
  }
  if (!IsLoadingOrDestroying() && parentWidget()) {
    SetRepaintRequested(true);
    update();
  }
  if (FOnHorzScrollPosChanged)
    FOnHorzScrollPosChanged(ASender);
}

void TsxScrollableGrid::VertScrollPosChanged(QObject* ASender)
{
  if (FVertScroller && FVertScroller->value() > FMaxHeightPos) {
    FVertScroller->setValue(FMaxHeightPos);
    return;
  }
  if (!IsLoadingOrDestroying()) {
    SetRepaintRequested(true);
    repaint();
  }
  if (FOnVertScrollPosChanged)
    FOnVertScrollPosChanged(ASender);
}

bool TsxScrollableGrid::DoMouseWheel(Qt::KeyboardModifiers AShift, int AWheelDelta, QPoint)
{
  if (AShift.testFlag(Qt::ShiftModifier)) {
    if (!FHorzScroller)
      return false;
    ScrollHorz(-AWheelDelta);
    return true;
  }
  if (AShift.testFlag(Qt::ControlModifier) || !FVertScroller)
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
  TsxCustomNode* node = GetGridNode(ACol, ARow);
  if (!node)
    return QPoint();
  const QRect R = NodeRectToDisplayRect(node);
  const int leftFixed = FixedSize(Qt::LeftEdge);
  const int topFixed = FixedSize(Qt::TopEdge);
  int dX = sxGridRect::Right(R) > width() ? sxGridRect::Right(R) - width() : 0;
  TsxCustomCol* col = node->Col();
  if (col->FixedPosition() != TsxNodeContainerFixedPos::nfpFirst) {
    const int indent = GetRenderSize(node->Row()->RowIndent());
    if (col->VisualIndex() == 0 && R.left() - indent - dX < leftFixed)
      dX = R.left() - indent - leftFixed;
    else if (R.left() - dX < leftFixed)
      dX = R.left() - leftFixed;
  }
  int dY = sxGridRect::Bottom(R) > height() ? sxGridRect::Bottom(R) - height() : 0;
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
  const bool up = AAction == QAbstractSlider::SliderSingleStepSub;
  const bool down = AAction == QAbstractSlider::SliderSingleStepAdd;
  if (!up && !down)
    return;
  const int pos = ABar->sliderPosition(); // the new position, before it is applied
  if (ABar == FHorzScroller)
    LineScrolledHorz(ABar, up, pos);
  else if (ABar == FVertScroller)
    LineScrolledVert(ABar, up, pos);
}

void TsxScrollableGrid::LineScrolledHorz(QScrollBar* ABar, bool AUp, int APos)
{
  TsxCustomCol* col = ColAtPos(FixedSize(Qt::LeftEdge) + 1);
  TsxCustomRow* row0 = GetVisualRow(0);
  if (!col || !row0)
    return;
  int dX = OffsetToView(col->GetIndex(), row0->GetIndex()).x();
  if (AUp) {
    if (APos < 1)
      return;
    if (std::abs(dX) <= 2 && col->VisualIndex() > 0) {
      // the previous focusable column: hidden ones take no room
      TsxCustomCol* prev = GetVisualCol(col->VisualIndex() - 1);
      while (prev && prev->IsHidden())
        prev = GetVisualCol(prev->VisualIndex() - 1);
      if (prev)
        dX = OffsetToView(prev->GetIndex(), row0->GetIndex()).x();
    }
    if (dX != 0)
      ABar->setSliderPosition(APos + dX + ABar->singleStep());
  } else if (APos < ABar->maximum()) {
    dX += GetColOuterRect(col).width();
    if (dX != 0)
      ABar->setSliderPosition(APos + dX - ABar->singleStep());
  }
}

void TsxScrollableGrid::LineScrolledVert(QScrollBar* ABar, bool AUp, int APos)
{
  TsxCustomRow* row = RowAtPos(FixedSize(Qt::TopEdge) + 1);
  TsxCustomCol* col0 = GetVisualCol(0);
  if (!row || !col0)
    return;
  int dY = OffsetToView(col0->GetIndex(), row->GetIndex()).y();
  if (AUp) {
    if (APos < 1)
      return;
    if (std::abs(dY) <= 2 && row->VisualIndex() > 0) {
      // the previous focusable row: the children of a collapsed group take no room
      TsxCustomRow* prev = GetVisualRow(row->VisualIndex() - 1);
      while (prev && prev->IsHidden())
        prev = GetVisualRow(prev->VisualIndex() - 1);
      if (prev)
        dY = OffsetToView(col0->GetIndex(), prev->GetIndex()).y();
    }
    if (dY != 0)
      ABar->setSliderPosition(APos + dY + ABar->singleStep());
  } else if (APos < ABar->maximum()) {
    dY += row->IsStillCreating() ? 0 : GetRowOuterRect(row).height();
    if (dY != 0)
      ABar->setSliderPosition(APos + dY - ABar->singleStep() - 1);
  }
}
