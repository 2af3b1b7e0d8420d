/*
 * Gives a grid cell its colour, its bounds and its drawing, and records where and how it was
 * drawn. RenderTo calls Render, which has the grid's renderer lay out and paint area, buttons,
 * content and border and stores the text extent, then RenderTo keeps the painted rectangle. Paint
 * redraws at that rectangle in the column's cached image, and Repaint has the grid refresh it.
 * Both records share one table keyed by node address; LayerMark is set whenever a node gets an
 * entry, so the destructor erases only marked nodes. Buttons are read and written on the spanning
 * node when this node is spanned.
 */
#include "grid/sxVisualNode.h"

#include "grid/sxCustomGrid.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeContainers.h"
#include "grid/sxPaintedTexts.h"
#include "grid/sxTreeRow.h"

#include <QImage>
#include <QPainter>
#include <unordered_map>

static_assert(sizeof(TsxVisualNode) <= 24, "a node must stay within 24 bytes: put rare parts in the side record");

namespace {

// Where each drawn node was last rendered in its column's cache, and the extent of its
// text. Painting runs on the GUI thread only, so one table serves every grid; a node
// leaves it when its rectangle is disposed or the node dies.
struct TsxNodeCacheEntry
{
  // The rectangle Render returned; its top-left is compared with the requested X, Y to decide
  // whether a redraw can be skipped.
  QRect Rect;
  bool HasRect = false; // set by RenderTo; PaintTo stores only the text extent
  int TextWidth = 0;    // extent of the text drawn last
  int TextHeight = 0;
  int WholeTextWidth = 0; // the text at its own font size, and the width that shows it so
  int FittingWidth = 0;
};

// Built on first call; keys are raw node addresses, so an entry must be erased before its node's
// memory is reused, which the destructor and CacheRectDispose do.
std::unordered_map<const TsxVisualNode*, TsxNodeCacheEntry>& CacheRects()
{
  static std::unordered_map<const TsxVisualNode*, TsxNodeCacheEntry> table;
  return table;
}

// Lookup never inserts, unlike the operator[] used by RenderTo and SetPaintedTextExtent; the
// returned pointer stays valid until that entry is erased.
const TsxNodeCacheEntry* CacheEntry(const TsxVisualNode* ANode)
{
  const auto& table = CacheRects();
  const auto it = table.find(ANode);
  return it == table.end() ? nullptr : &it->second;
}

// Null when there is no grid or its instance is not a TsxCustomGrid.
TsxCustomGrid* GridObject(IsxVisualGrid* AGrid)
{
  return AGrid ? dynamic_cast<TsxCustomGrid*>(AGrid->GetInstance()) : nullptr;
}

} // namespace

TsxVisualNodeSideRecord::~TsxVisualNodeSideRecord() = default;

TsxVisualNode::~TsxVisualNode()
{
  // Only painted nodes are in the table (a big grid's nodes mostly never are).
  if (LayerMark())
    CacheRects().erase(this);
}

// Makes the base's side record the derived type, which the static_casts in VisualSide and
// EnsureVisualSide rely on.
std::unique_ptr<TsxNodeSideRecord> TsxVisualNode::NewSideRecord() const
{
  return std::make_unique<TsxVisualNodeSideRecord>();
}

// --- colour ------------------------------------------------------------------------------

const TsxVisualNodeSideRecord::TsxLook* TsxVisualNode::Look() const
{
  // Null until EnsureLook runs; reading never creates the side record.
  const TsxVisualNodeSideRecord* side = VisualSide();
  return side ? side->Look.get() : nullptr;
}

TsxVisualNodeSideRecord::TsxLook& TsxVisualNode::EnsureLook()
{
  // A fresh look has ParentColor and ParentBounds true, so making one changes neither the colour
  // nor the bounds.
  TsxVisualNodeSideRecord& side = EnsureVisualSide();
  if (!side.Look)
    side.Look = std::make_unique<TsxVisualNodeSideRecord::TsxLook>();
  return *side.Look;
}

TColor TsxVisualNode::Color() const
{
  // Order of choice: disabled grey, own colour, column colour for a plain cell, row colour. A node
  // without own colour in a leaf data row takes its column's colour; the same node in a header row
  // takes the row's.
  if (!Enabled())
    return DisabledColor;
  const TsxVisualNodeSideRecord::TsxLook* look = Look();
  if (look && !look->ParentColor)
    return look->Color;
  TsxCustomRow* row = Row();
  TsxCustomCol* col = Col();
  if (row && col && !row->IsHeader() && !row->HasChildRows() && !col->IsHeader())
    return col->Color();
  if (row)
    return row->Color();
  return look ? look->Color : TColor(0xFFFFFF);
}

void TsxVisualNode::SetColor(TColor AValue)
{
  // A node without a row keeps no colour.
  if (!Row())
    return;
  const TsxVisualNodeSideRecord::TsxLook* look = Look();
  // An equal own colour returns without SetChanged; a value equal to the inherited one is still
  // stored and detaches the node from its containers.
  if (look && !look->ParentColor && look->Color == AValue)
    return;
  TsxVisualNodeSideRecord::TsxLook& own = EnsureLook();
  own.ParentColor = false;
  own.Color = AValue;
  SetChanged();
}

bool TsxVisualNode::ParentColor() const
{
  // True until SetColor runs.
  const TsxVisualNodeSideRecord::TsxLook* look = Look();
  return !look || look->ParentColor;
}

// --- bounds ------------------------------------------------------------------------------

bool TsxVisualNode::ParentBounds() const
{
  const TsxVisualNodeSideRecord::TsxLook* look = Look();
  return !look || look->ParentBounds;
}

QRect TsxVisualNode::OuterRect()
{
  // Stored bounds win once PaintTo with a rectangle has cleared ParentBounds; otherwise the grid's
  // geometry is asked by column and row index, and no grid gives an empty rectangle.
  if (const TsxVisualNodeSideRecord::TsxLook* look = Look(); look && !look->ParentBounds)
    return look->OuterRect;
  IsxGridGeometry* grid = OwnerGrid();
  return grid ? grid->GetNodeOuterRect(ColIndex(), RowIndex()) : QRect();
}

QRect TsxVisualNode::InnerRect()
{
  if (const TsxVisualNodeSideRecord::TsxLook* look = Look(); look && !look->ParentBounds)
    return look->InnerRect;
  IsxGridGeometry* grid = OwnerGrid();
  return grid ? grid->GetNodeInnerRect(ColIndex(), RowIndex()) : QRect();
}

void TsxVisualNode::PaintTo(QPainter* ACanvas, const QRect& APaintRect, int AOffsetX, int AOffsetY)
{
  // Only a node with a row keeps the rectangle. A paint rectangle at (10,20) of 100x30 gives an
  // inner rectangle at (12,22) of 96x26, drawn at the offsets plus (10,20).
  if (Row()) {
    TsxVisualNodeSideRecord::TsxLook& look = EnsureLook();
    look.ParentBounds = false;
    look.OuterRect = APaintRect;
    look.InnerRect = APaintRect.adjusted(2, 2, -2, -2);
  }
  // Goes through PaintTo, not RenderTo, so no cache rectangle is stored.
  PaintTo(ACanvas, AOffsetX + APaintRect.left(), AOffsetY + APaintRect.top(),
          TsxNodeBorderPaintKind::bpkInheritedStyle);
}

// --- rendering ---------------------------------------------------------------------------

QRect TsxVisualNode::Render(QPainter* ACanvas, int X, int Y, TsxNodeBorderPaintKind ABorderPaintKind)
{
  // A destroyed node draws nothing and returns an empty rectangle.
  if (IsDestroyed())
    return QRect();
  const QRect cached = CacheRect();
  // A node covered from above is drawn by its covering node.
  if (SpannedVert())
    return cached;
  TsxCustomNode* spanning = FocusOnNode();
  // A spanning node that needs repainting forces this node to redraw even when it has not changed.
  const bool spanningNeedsRepaint = spanning && spanning != this && spanning->NeedRepaint();
  const TsxNodeCacheEntry* entry = CacheEntry(this);
  // The skip also needs the same spot: a node drawn at (0,40) and asked for at (0,60) is drawn
  // again.
  if (!NeedRepaint() && !spanningNeedsRepaint && entry && entry->HasRect && cached.topLeft() == QPoint(X, Y))
    return cached;
  Realign();
  TsxCustomNodeRenderer* renderer = Renderer();
  // Realign has already run here; without a renderer or canvas the cache and text extent stay as
  // they were.
  if (!renderer || !ACanvas)
    return QRect();
  TsxNodeRenderContentInternalInfo info;
  // DoCalcRects fills info for the later calls; buttons and content are drawn only for an enabled
  // node, and the border last, over them.
  renderer->DoCalcRects(this, X, Y, ACanvas, &info);
  renderer->DoRenderArea(this, X, Y, ACanvas, &info);
  if (Enabled()) {
    renderer->DoRenderButtons(this, ACanvas, &info);
    renderer->DoRenderContent(this, ACanvas, &info);
  }
  // Recorded on every render, also for a disabled node.
  SetPaintedTextExtent(info.PaintedTextWidth, info.PaintedTextHeight, info.WholeTextWidth, info.FittingWidth);
  // Any other border kind draws no border.
  if (ABorderPaintKind == TsxNodeBorderPaintKind::bpkInheritedStyle)
    renderer->DoRenderBorder(this, ACanvas, &info);
  else if (ABorderPaintKind == TsxNodeBorderPaintKind::bpkSimpleRect)
    renderer->DoRenderSimpleBorder(this, ACanvas, &info);
  // Only an enabled node that is not covered by another draws its text.
  const bool drawsText = Enabled() && !Spanned();
  // Called on every render; a node that draws no text passes empty strings and zeros.
  sxPaintedTexts::Drawn(ACanvas->device(), info.PaintRect, info.TextArea, drawsText ? info.AText : QString(),
                        drawsText ? info.ShownText : QString(), drawsText ? info.PaintedFontSize : 0,
                        drawsText ? info.TextBaseline : 0);
  // The renderer's rectangle, which RenderTo stores as the cache rectangle.
  return info.PaintRect;
}

TsxCustomNodeRenderer* TsxVisualNode::Renderer() const
{
  // The owner grid must also implement IsxVisualNodeRenderHost; without it the node has no
  // renderer.
  auto* host = dynamic_cast<IsxVisualNodeRenderHost*>(OwnerGrid());
  return host ? host->NodeRenderer() : nullptr;
}

void TsxVisualNode::PaintTo(QPainter* ACanvas, int X, int Y, TsxNodeBorderPaintKind ABorderPaintKind)
{
  // Unlike RenderTo it stores no cache rectangle, so Rendered is left as it was.
  Render(ACanvas, X, Y, ABorderPaintKind);
}

void TsxVisualNode::RenderTo(QPainter* ACanvas, int X, int Y, TsxNodeBorderPaintKind ABorderPaintKind)
{
  const QRect painted = Render(ACanvas, X, Y, ABorderPaintKind);
  // A node destroyed during Render gets no entry, so none outlives it.
  if (!IsDestroyed()) {
    TsxNodeCacheEntry& entry = CacheRects()[this];
    SetLayerMark(true);
    entry.Rect = painted;
    entry.HasRect = true;
  }
}

void TsxVisualNode::RenderTo(QPainter* ACanvas, int X, int Y)
{
  RenderTo(ACanvas, X, Y, TsxNodeBorderPaintKind::bpkInheritedStyle);
}

QRect TsxVisualNode::CacheRect()
{
  // Empty for a node that was never drawn.
  const TsxNodeCacheEntry* entry = CacheEntry(this);
  return entry ? entry->Rect : QRect();
}

void TsxVisualNode::CacheRectDispose()
{
  // The text extent goes with the entry, so the text-extent getters return 0 afterwards.
  CacheRects().erase(this);
  SetLayerMark(false);
  SetChanged();
}

bool TsxVisualNode::Rendered()
{
  const TsxNodeCacheEntry* entry = CacheEntry(this);
  // A render that returned an empty QRect is stored but does not count as drawn. A rectangle at
  // left 10, width 50, top 0, height 20 sums to 80 and counts; an empty QRect sums to 0 and does
  // not.
  if (!entry || !entry->HasRect)
    return false;
  const QRect& r = entry->Rect;
  // Edges as the renderer sets them: right and bottom lie just outside the rectangle.
  return (r.left() + r.width()) + (r.top() + r.height()) > 0;
}

int TsxVisualNode::CachedRectCount()
{
  // Counts nodes that only have a text extent (HasRect false) as well.
  return static_cast<int>(CacheRects().size());
}

bool TsxVisualNode::Changed() const
{
  // A disposed cache rectangle marks the node changed when it is disposed.
  return TsxTreeNode::Changed() || NeedRecalc();
}

void TsxVisualNode::Paint()
{
  IsxGridGeometry* grid = OwnerGrid();
  // Redraws in place, at the cached rectangle's top-left in the column's cached image; a node
  // never rendered has no place to go.
  if (!grid || !grid->CanPaint() || !Rendered())
    return;
  TsxVisualCol* col = OwnerCol();
  QImage* cache = col ? col->CachedImages() : nullptr;
  if (!cache || cache->isNull())
    return;
  QPainter painter(cache);
  const QRect r = CacheRect();
  RenderTo(&painter, r.left(), r.top(), TsxNodeBorderPaintKind::bpkInheritedStyle);
}

void TsxVisualNode::Repaint()
{
  IsxVisualGrid* grid = OwnerGrid();
  if (!grid || !grid->CanPaint() || Hidden() || !IsInPaintedArea())
    return;
  // CanPaint and Rendered are checked again after the base Repaint before the grid's cached
  // rectangle is refreshed.
  TsxTreeNode::Repaint();
  if (!grid->CanPaint() || !Rendered())
    return;
  if (TsxCustomGrid* object = GridObject(grid))
    object->RefreshCachedRect(CacheRect());
}

int TsxVisualNode::PaintedTextWidth() const
{
  // 0 for a node with no table entry; the same holds for the next three getters.
  const TsxNodeCacheEntry* entry = CacheEntry(this);
  return entry ? entry->TextWidth : 0;
}

int TsxVisualNode::PaintedTextHeight() const
{
  const TsxNodeCacheEntry* entry = CacheEntry(this);
  return entry ? entry->TextHeight : 0;
}

int TsxVisualNode::WholeTextWidth() const
{
  const TsxNodeCacheEntry* entry = CacheEntry(this);
  return entry ? entry->WholeTextWidth : 0;
}

int TsxVisualNode::FittingWidth() const
{
  const TsxNodeCacheEntry* entry = CacheEntry(this);
  return entry ? entry->FittingWidth : 0;
}

void TsxVisualNode::MeasureText(int& AWholeTextWidth, int& AFittingWidth)
{
  AWholeTextWidth = AFittingWidth = 0;
  TsxCustomNodeRenderer* renderer = IsDestroyed() ? nullptr : Renderer();
  if (!renderer)
    return;
  Realign();
  // A 1x1 image is enough because only layout and the content pass run; the area, buttons and
  // border are not drawn, and no extent is written to the table.
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  // The font a column's cache image paints in.
  QPainter painter(&scratch);
  TsxNodeRenderContentInternalInfo info;
  renderer->DoCalcRects(this, 0, 0, &painter, &info);
  // The buttons are not laid out here: their places are the painted node's.
  renderer->DoRenderContent(this, &painter, &info);
  AWholeTextWidth = info.WholeTextWidth;
  AFittingWidth = info.FittingWidth;
}

void TsxVisualNode::SetPaintedTextExtent(int AWidth, int AHeight, int AWholeWidth, int AFittingWidth)
{
  // Unchanged values return before an entry is made, so a never-drawn node reporting all zeros
  // stays out of the table.
  if (IsDestroyed() || (AWidth == PaintedTextWidth() && AHeight == PaintedTextHeight() &&
                        AWholeWidth == WholeTextWidth() && AFittingWidth == FittingWidth()))
    return;
  TsxNodeCacheEntry& entry = CacheRects()[this];
  SetLayerMark(true);
  entry.TextWidth = AWidth;
  entry.TextHeight = AHeight;
  entry.WholeTextWidth = AWholeWidth;
  entry.FittingWidth = AFittingWidth;
}

// --- buttons -----------------------------------------------------------------------------

const TsxVisualNode* TsxVisualNode::ButtonsOwner() const
{
  // An unspanned or destroyed node owns its buttons; a spanned node uses FocusOnNode when that is
  // a visual node.
  if (IsDestroyed() || !Spanned())
    return this;
  // FocusOnNode is not const, hence the cast.
  auto* self = const_cast<TsxVisualNode*>(this);
  auto* spanning = dynamic_cast<TsxVisualNode*>(self->FocusOnNode());
  return spanning ? spanning : this;
}

TsxVisualNode* TsxVisualNode::ButtonsOwner()
{
  return const_cast<TsxVisualNode*>(static_cast<const TsxVisualNode*>(this)->ButtonsOwner());
}

TsxVisualNodeButtonsList& TsxVisualNode::EnsureButtonsList()
{
  TsxVisualNodeSideRecord& side = EnsureVisualSide();
  if (!side.NodeButtons) {
    side.NodeButtons = std::make_unique<TsxVisualNodeButtonsList>();
    // Both callbacks route to ButtonsChanged, so any state or set change marks the node changed
    // and notifies the grid.
    side.NodeButtons->OnButtonStateChanged = [this](TsxVisualNodeButton, TsxVisualNodeButtonState) {
      ButtonsChanged();
    };
    side.NodeButtons->OnButtonsListChanged = [this](TsxVisualNodeButtons) { ButtonsChanged(); };
  }
  return *side.NodeButtons;
}

void TsxVisualNode::ButtonsChanged()
{
  SetChanged();
  IsxVisualGrid* grid = OwnerGrid();
  // The node is always marked changed; the grid hears of it only when it is interactive.
  if (grid && !grid->IsNonInteractive())
    grid->NodeStateChanged(ColIndex(), RowIndex());
}

// The set and the states live in the tree node's side record (a row of the operations list
// shows a menu button in one cell); the list of the visual node keeps only where each button
// was drawn, and is made when a node with buttons is painted.
TsxVisualNodeButtons TsxVisualNode::Buttons() const
{
  return ButtonsOwner()->TsxTreeNode::Buttons();
}

void TsxVisualNode::SetButtons(TsxVisualNodeButtons AValue)
{
  TsxVisualNode* owner = ButtonsOwner();
  if (!owner->Row())
    return;
  // nbnUnknown is removed before the compare, so a set that differs only by it counts as no
  // change.
  AValue.Exclude(TsxVisualNodeButton::nbnUnknown);
  if (AValue == owner->TsxTreeNode::Buttons())
    return;
  owner->TsxTreeNode::SetButtons(AValue);
  owner->ButtonsChanged();
}

TsxVisualNodeButtonState TsxVisualNode::GetButtonStates(TsxVisualNodeButton AButton) const
{
  return ButtonsOwner()->TsxTreeNode::GetButtonStates(AButton);
}

void TsxVisualNode::SetButtonStates(TsxVisualNodeButton AButton, TsxVisualNodeButtonState AValue)
{
  TsxVisualNode* owner = ButtonsOwner();
  if (!owner->Row() || AValue == owner->TsxTreeNode::GetButtonStates(AButton))
    return;
  owner->TsxTreeNode::SetButtonStates(AButton, AValue);
  owner->ButtonsChanged();
}

QRect TsxVisualNode::GetButtonRects(TsxVisualNodeButton AButton) const
{
  const TsxVisualNodeSideRecord* side = ButtonsOwner()->VisualSide();
  // Empty until SetButtonRects has made the owner's list.
  return side && side->NodeButtons ? side->NodeButtons->GetButtonRects(AButton) : QRect();
}

void TsxVisualNode::SetButtonRects(TsxVisualNodeButton AButton, const QRect& AValue)
{
  TsxVisualNode* owner = ButtonsOwner();
  if (!owner->Row())
    return;
  owner->EnsureButtonsList().SetButtonRects(AButton, AValue);
}

TsxVisualNodeButton TsxVisualNode::ButtonAtPos(QPoint APos) const
{
  using NBN = TsxVisualNodeButton;
  const TsxVisualNodeSideRecord* side = ButtonsOwner()->VisualSide();
  // The set comes from the tree node through Buttons; the rectangles come from the visual list.
  // Where rectangles overlap, the earlier button in the loop wins.
  const TsxVisualNodeButtons buttons = Buttons();
  if (!side || !side->NodeButtons || buttons.IsEmpty())
    return NBN::nbnUnknown;
  for (NBN button : {NBN::nbnCheck, NBN::nbnExpand, NBN::nbnSort, NBN::nbnMenu, NBN::nbnStop})
    if (buttons.Contains(button) && side->NodeButtons->GetButtonRects(button).contains(APos))
      return button;
  return NBN::nbnUnknown;
}

// --- text links --------------------------------------------------------------------------

TsxVisualNodeTextLinkList* TsxVisualNode::TextLinks()
{
  // The first call makes the side record and the list; HasTextLinks only reads.
  if (!Row())
    return nullptr;
  TsxVisualNodeSideRecord& side = EnsureVisualSide();
  if (!side.TextLinks)
    side.TextLinks = std::make_unique<TsxVisualNodeTextLinkList>(this);
  return side.TextLinks.get();
}

bool TsxVisualNode::HasTextLinks() const
{
  const TsxVisualNodeSideRecord* side = VisualSide();
  return side && side->TextLinks && side->TextLinks->TextLinksCount() > 0;
}

// --- owners ------------------------------------------------------------------------------

TsxVisualCol* TsxVisualNode::OwnerCol() const
{
  // Null when destroyed or when the column is not a TsxVisualCol.
  return IsDestroyed() ? nullptr : dynamic_cast<TsxVisualCol*>(Col());
}

TsxVisualRow* TsxVisualNode::OwnerRow() const
{
  return IsDestroyed() ? nullptr : dynamic_cast<TsxVisualRow*>(Row());
}
