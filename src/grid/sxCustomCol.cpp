// Columns: widths, the buttons and handlers every node of a column follows, and the visual
// column's image cache.
#include "grid/sxNodeContainers.h"

#include "grid/sxGridGeometry.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxPaintedTexts.h"

#include <QImage>
#include <vector>

namespace {

using NVT = TsxNodeValueType;
using NCT = TsxNodeValueCalcType;
using NDT = TsxNodeTypes;

} // namespace

// --- TsxCustomCol ----------------------------------------------------------------------

TsxCustomCol::TsxCustomCol()
{
  FNodesOfRows = true;
}

TsxCustomCol::~TsxCustomCol()
{
  // A column that goes while its grid lives (and its rows have not deleted its nodes
  // already) takes its nodes with it.
  IsxVisualGrid* grid = OwnerGrid();
  // The nodes are gathered first, last index to first, so the loop below works from a fixed list
  // while rows drop nodes. Without a grid, or with a cleared one, the list stays empty and nothing
  // is freed here.
  std::vector<TsxCustomNode*> nodes;
  if (grid && !grid->IsCleared())
    for (int i = NodesCount() - 1; i >= 0; --i)
      if (TsxCustomNode* node = GetNode(i))
        nodes.push_back(node);
  BeginDestroy();
  for (TsxCustomNode* node : nodes) {
    // The node leaves the column before it leaves its row and is freed, so the row's removal no
    // longer reaches this column.
    node->DetachColUnsafe();
    if (TsxCustomRow* row = node->Row())
      row->RemoveNode(node);
    node->Free();
  }
}

void TsxCustomCol::init(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment)
{
  InitVisualContainer(AOwnerGrid, AAppointment);
}

void TsxCustomCol::InitDefaults()
{
  TsxVisualNodeContainer::InitDefaults();
  FMaxWidth = 0;
  FWidth = 40;
  FAutoCalcGroupNodes = true;
}

void TsxCustomCol::OwnerGridSet()
{
  OwnerGrid()->AddCol(this);
}

void TsxCustomCol::AppointmentChanged(const QByteArray& /*AOldCode*/, const QByteArray& /*ANewCode*/)
{
  // The plain column keeps its code to itself; the visual column reports it.
}

TsxNodeType TsxCustomCol::NodesType() const
{
  return TsxVisualNodeContainer::NodesType();
}

TsxContainerBoundsRect TsxCustomCol::BoundsRect()
{
  // Outer spans the column's width from FLeft shifted by the fixed indent, over the grid's full
  // height (0 without a grid). Inner is inset by the border, the padding and one more pixel on
  // each side. Left 100, width 40, height 200, borders 1 and padding 2 give outer
  // (100,0)-(140,200) and inner (104,4)-(136,196).
  TsxContainerBoundsRect result;
  IsxVisualGrid* grid = OwnerGrid();
  const int left = FLeft + FixedIndentX();
  const int right = left + Width();
  const int bottom = grid ? grid->GetGridHeight() : 0;
  result.Outer = sxGridRect::Make(left, 0, right, bottom);
  const TsxBoundsSimpleClass b = BorderWidthsValue();
  const TsxBoundsSimpleClass p = PaddingValue();
  result.Inner = sxGridRect::Make(left + b.Left + p.Left + 1, b.Top + p.Top + 1, right - b.Right - p.Right - 1,
                                  bottom - b.Bottom - p.Bottom - 1);
  return result;
}

bool TsxCustomCol::CanResize(int& ANewSize) const
{
  // The minimum first, then the maximum: a maximum below the minimum refuses every width.
  constexpr int MinWidth = 16;
  constexpr int DefaultMaxWidth = 500;
  // The minimum is 16 and the maximum is FMaxWidth, or 500 when that is 0 or less. With no
  // maximum, 600 becomes 500 and 10 becomes 16, both accepted. With FMaxWidth 800, 700 passes.
  // With FMaxWidth 10, 20 becomes 16, then 10, and is refused.
  if (ANewSize < MinWidth)
    ANewSize = MinWidth;
  if (FMaxWidth > 0) {
    if (ANewSize > FMaxWidth)
      ANewSize = FMaxWidth;
  } else if (ANewSize > DefaultMaxWidth)
    ANewSize = DefaultMaxWidth;
  if (ANewSize < MinWidth)
    return false;
  if (ANewSize > DefaultMaxWidth && (FMaxWidth <= 0 || FMaxWidth < ANewSize))
    return false;
  return true;
}

void TsxCustomCol::SetWidth(int AValue)
{
  // The stored width is dropped on every call, even when the width does not change.
  FStoredWidth = -1;
  if (AValue == FWidth)
    return;
  int size = AValue;
  if (!CanResize(size))
    return;
  const int old = FWidth;
  FWidth = size;
  // The position is invalidated both before and after Resized, so it is left invalid whatever
  // Resized does.
  SetPositionInvalidated();
  Resized(old, size);
  SetPositionInvalidated();
  SetChanged();
}

void TsxCustomCol::SetShownWidth(int AValue)
{
  // SetWidth clears FStoredWidth, so the earlier stored width is read first and put back when the
  // shown width differs from it. If the new width equals it, the stored width stays -1.
  const int kept = StoredWidth();
  SetWidth(AValue);
  if (FWidth != kept)
    FStoredWidth = kept;
}

void TsxCustomCol::SetNodesButtons(TsxVisualNodeButtons AValue)
{
  // nbnUnknown is never kept among the column's buttons.
  AValue.Exclude(TsxVisualNodeButton::nbnUnknown);
  if (AValue == FNodesButtons)
    return;
  FNodesButtons = AValue;
  SetChanged();
}

void TsxCustomCol::SetNodesButtonStates(TsxVisualNodeButton AButton, TsxVisualNodeButtonState AValue)
{
  if (AValue == FNodesButtonStates[static_cast<int>(AButton)])
    return;
  FNodesButtonStates[static_cast<int>(AButton)] = AValue;
  SetChanged();
}

void TsxCustomCol::SetAutoCalcGroups(bool AValue)
{
  if (AValue == FAutoCalcGroupNodes)
    return;
  FAutoCalcGroupNodes = AValue;
  // Switching the auto-calc off sets every node whose row has child rows to ndcNoSubValues.
  // Switching it on changes no node.
  if (!AValue)
    for (int i = NodesCount() - 1; i >= 0; --i) {
      TsxCustomNode* node = GetNode(i);
      if (node && node->Row() && node->Row()->HasChildRows())
        node->SetCalcType(NCT::ndcNoSubValues);
    }
  SetChanged();
}

void TsxCustomCol::SetOnGetNodeValue(const TsxOnGetNodeValueEvent& AValue)
{
  // The old handler is read before it is replaced. Header and group nodes that followed it get
  // their own copy, so they keep computing as before.
  const TsxOnGetNodeValueEvent old = OnGetNodeValue();
  // Nodes that keep the old handler (headers and group nodes) take their own copy of it.
  for (int i = NodesCount() - 1; i >= 0; --i) {
    TsxCustomNode* node = GetNode(i);
    if (!node)
      continue;
    const TsxNodeType type = node->NodeType();
    if ((type.Contains(NDT::ndtHeader) || type.Contains(NDT::ndtGroupNode)) && node->FollowsColumnValueHandler())
      node->SetOnGetValue(old);
  }
  // Extras are created only when there is a handler to store or they already exist, so clearing a
  // handler that was never set allocates nothing.
  if (AValue || ExtrasOrNull())
    Extras().OnGetNodeValue = AValue;
  for (int i = NodesCount() - 1; i >= 0; --i) {
    TsxCustomNode* node = GetNode(i);
    if (!node)
      continue;
    const TsxNodeType type = node->NodeType();
    // Ordinary nodes follow the column's handler exactly when one is set.
    if (!type.Contains(NDT::ndtHeader) && !type.Contains(NDT::ndtGroupNode))
      node->FollowColumnValueHandler(bool(AValue));
  }
}

void TsxCustomCol::SetOnGetNodeText(const TsxOnGetNodeTextEvent& AValue)
{
  // The text handler follows the same pattern as the value handler, but only header nodes keep a
  // copy of the old one.
  const TsxOnGetNodeTextEvent old = OnGetNodeText();
  for (int i = NodesCount() - 1; i >= 0; --i) {
    TsxCustomNode* node = GetNode(i);
    if (node && node->IsHeaderNode() && node->FollowsColumnTextHandler())
      node->SetOnGetText(old);
  }
  if (AValue || ExtrasOrNull())
    Extras().OnGetNodeText = AValue;
  for (int i = NodesCount() - 1; i >= 0; --i) {
    TsxCustomNode* node = GetNode(i);
    if (node && !node->IsHeaderNode())
      node->FollowColumnTextHandler(bool(AValue));
  }
}

// --- TsxTreeCol ------------------------------------------------------------------------

void TsxTreeCol::TitleChanging()
{
  // Before the title changes, the row of the column's first node is made the header row.
  if (TsxCustomNode* node = GetNode(0))
    if (TsxCustomRow* row = node->Row())
      row->SetAsHeader();
}

void TsxTreeCol::TitleChanged()
{
  IsxVisualGrid* grid = OwnerGrid();
  // Splitting the title needs a second node to receive the part after the marker.
  if ((grid && grid->IsCleared()) || NodesCount() <= 1)
    return;
  TsxCustomNode* first = GetNode(0);
  const QString text = first->StoredText();
  // The marker is the literal three characters "#13". "Name#13Sub" leaves "Name" in the first node
  // and puts "Sub" in the second.
  const int at = text.indexOf(QStringLiteral("#13"));
  if (at < 0)
    return;
  TsxCustomNode* second = GetNode(1);
  // The second node is switched to a text value before it takes the text.
  if (second->ValueType() != NVT::ndvText)
    second->SetValueType(NVT::ndvText);
  second->SetText(text.mid(at + 3));
  first->SetText(text.left(at));
}

// --- TsxVisualCol ----------------------------------------------------------------------

TsxVisualCol::~TsxVisualCol()
{
  // The cache image is passed to sxPaintedTexts::Forget before it is dropped, as at every place in
  // this file where it is dropped or replaced.
  sxPaintedTexts::Forget(FCachedImages.get());
}

void TsxVisualCol::InitDefaults()
{
  TsxTreeCol::InitDefaults();
  sxPaintedTexts::Forget(FCachedImages.get());
  FCachedImages.reset();
}

void TsxVisualCol::DoHide()
{
  sxPaintedTexts::Forget(FCachedImages.get());
  FCachedImages.reset();
  TsxTreeCol::DoHide();
}

QImage* TsxVisualCol::CachedImages()
{
  // The cache is created on first use at the column's width (at least 1) and 100 rows high.
  if (!FCachedImages)
    FCachedImages = std::make_unique<QImage>(std::max(1, Width()), 100, QImage::Format_ARGB32_Premultiplied);
  return FCachedImages.get();
}

void TsxVisualCol::SetCacheHeight(int AHeight)
{
  // A hidden column, or a height of 0 or less, leaves the cache untouched.
  if (!Visible() || AHeight <= 0)
    return;
  QImage* image = CachedImages();
  // Only a real change of size reallocates the image. The new QImage's pixels are not initialised.
  if (image->height() != AHeight) {
    sxPaintedTexts::Forget(image);
    *image = QImage(image->width(), AHeight, image->format());
  }
}

void TsxVisualCol::SetCacheWidth(int AWidth)
{
  if (!Visible() || AWidth <= 0)
    return;
  QImage* image = CachedImages();
  if (image->width() != AWidth) {
    sxPaintedTexts::Forget(image);
    *image = QImage(AWidth, image->height(), image->format());
  }
}

void TsxVisualCol::SetWidth(int AValue)
{
  // The width is read before the base call, which may clamp or refuse the new value.
  const int old = Width();
  TsxTreeCol::SetWidth(AValue);
  if (Width() == old || !Visible())
    return;
  if (IsxVisualGrid* grid = OwnerGrid()) {
    // The cache width comes from the grid's outer rectangle for the column, not from Width().
    SetCacheWidth(grid->GetColOuterRect(this).width());
    // Only an interactive grid repaints at once.
    if (!grid->IsNonInteractive())
      grid->DoPaint();
  }
}

void TsxVisualCol::AppointmentChanged(const QByteArray& AOldCode, const QByteArray& ANewCode)
{
  if (IsxVisualGrid* grid = OwnerGrid())
    grid->ColAppointmentChanged(this, AOldCode, ANewCode);
}

TsxCustomNode* TsxVisualCol::GetVisualNodes(int AVisualIndex)
{
  IsxVisualGrid* grid = OwnerGrid();
  // Without a grid there is no visual node.
  return grid ? grid->GetVisualNode(VisualIndex(), AVisualIndex) : nullptr;
}
