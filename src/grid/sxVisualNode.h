#pragma once
// The displayed cell of every grid: a tree node with a background colour, stored or
// grid-derived bounds, the rectangle where it was last rendered in its column's cache,
// clickable buttons and clickable text links. A node that another node spans over shows
// and answers with the spanning node's buttons.
//
// The node stays 24 bytes: colour, bounds and the button and link lists live in the side
// record, made on first write. The cache rectangle and the extent of the drawn text live
// in a table that holds only the nodes drawn so far, so that scrolling over a long list
// gives no node a side record.

#include "grid/sxCustomNodeRenderer.h"
#include "grid/sxTreeNode.h"
#include "grid/sxVisualNodeButtons.h"
#include "grid/sxVisualNodeTextLink.h"
#include "platform/sxColor.h"

#include <QPoint>
#include <QRect>
#include <memory>

class QPainter;
class TsxVisualCol;
class TsxVisualRow;
class TsxVisualNode;

// A grid that draws its nodes supports this interface: the node draws itself through the
// grid's renderer. Without it nothing is drawn.
class IsxVisualNodeRenderHost
{
public:
  virtual ~IsxVisualNodeRenderHost() = default;
  virtual TsxCustomNodeRenderer* NodeRenderer() = 0;
};

// The rare parts of a visual node.
class TsxVisualNodeSideRecord : public TsxTreeNodeSideRecord
{
public:
  ~TsxVisualNodeSideRecord() override;

  // An own colour and own bounds, rarer than the record itself (a summed node has one for
  // its formula): made on first need.
  struct TsxLook
  {
    TColor Color = 0xFFFFFF;
    bool ParentColor = true;
    bool ParentBounds = true;
    QRect OuterRect;
    QRect InnerRect;
  };
  std::unique_ptr<TsxLook> Look;
  std::unique_ptr<TsxVisualNodeButtonsList> NodeButtons;
  std::unique_ptr<TsxVisualNodeTextLinkList> TextLinks;
};

class TsxVisualNode : public TsxTreeNode
{
public:
  ~TsxVisualNode() override;

  // The colour a node shows when it is disabled.
  static constexpr TColor DisabledColor = 0xEFEFEF;

  // --- colour ---
  // Disabled: light grey; own colour once set; else the column's colour for a plain cell
  // (neither row nor column a header, no child rows), else the row's colour.
  TColor Color() const;
  // A different value is stored and the node stops following its containers.
  void SetColor(TColor AValue);
  bool ParentColor() const;

  // --- bounds ---
  QRect InnerRect() override;
  QRect OuterRect() override;
  bool ParentBounds() const;
  // Draws the node outside its grid: the node keeps PaintRect (inset by 2 inside) as its
  // own bounds from now on.
  void PaintTo(QPainter* ACanvas, const QRect& APaintRect, int AOffsetX, int AOffsetY);

  // --- rendering and the cache rectangle ---
  virtual void PaintTo(QPainter* ACanvas, int X, int Y, TsxNodeBorderPaintKind ABorderPaintKind);
  virtual void RenderTo(QPainter* ACanvas, int X, int Y, TsxNodeBorderPaintKind ABorderPaintKind);
  void RenderTo(QPainter* ACanvas, int X, int Y) override;
  QRect CacheRect() override;
  // Forgets where the node was drawn; the node then counts as changed.
  void CacheRectDispose() override;
  bool Rendered();
  bool Changed() const override;
  void Paint() override;
  void Repaint() override;
  void DoPaint() { Paint(); }
  // The extent of the text as drawn last (a number may have been drawn smaller, or as "###").
  int PaintedTextWidth() const;
  int PaintedTextHeight() const;
  // The width of that text at its own font size, and the width the node's painted rectangle
  // needs to show it so (0 for a node spanning other columns).
  int WholeTextWidth() const;
  int FittingWidth() const;
  // The same two for a node that was never painted (a column scrolled out of view): its text
  // laid out as a paint would lay it, on a scratch canvas; nothing of the node changes.
  void MeasureText(int& AWholeTextWidth, int& AFittingWidth);
  void SetPaintedTextExtent(int AWidth, int AHeight, int AWholeWidth = 0, int AFittingWidth = 0);
  // The number of nodes in the table of drawn nodes (all grids).
  static int CachedRectCount();

  // --- buttons (of the spanning node when the node is spanned) ---
  TsxVisualNodeButtons Buttons() const override;
  void SetButtons(TsxVisualNodeButtons AValue) override;
  TsxVisualNodeButtonState GetButtonStates(TsxVisualNodeButton AButton) const override;
  void SetButtonStates(TsxVisualNodeButton AButton, TsxVisualNodeButtonState AValue) override;
  QRect GetButtonRects(TsxVisualNodeButton AButton) const;
  void SetButtonRects(TsxVisualNodeButton AButton, const QRect& AValue);
  bool HasButtons() const { return !Buttons().IsEmpty(); }
  TsxVisualNodeButton ButtonAtPos(QPoint APos) const;

  // --- text links ---
  TsxVisualNodeTextLinkList* TextLinks();
  bool HasTextLinks() const;

  // --- owners ---
  TsxVisualCol* OwnerCol() const;
  TsxVisualRow* OwnerRow() const;
  // The grid's renderer; null when the grid draws nothing.
  TsxCustomNodeRenderer* Renderer() const;

  std::unique_ptr<TsxNodeSideRecord> NewSideRecord() const override;

private:
  TsxVisualNodeSideRecord* VisualSide() const { return static_cast<TsxVisualNodeSideRecord*>(Side()); }
  TsxVisualNodeSideRecord& EnsureVisualSide() { return static_cast<TsxVisualNodeSideRecord&>(EnsureSide()); }
  const TsxVisualNodeSideRecord::TsxLook* Look() const;
  TsxVisualNodeSideRecord::TsxLook& EnsureLook();
  // The node whose buttons this one shows: the spanning node when spanned.
  const TsxVisualNode* ButtonsOwner() const;
  TsxVisualNode* ButtonsOwner();
  TsxVisualNodeButtonsList& EnsureButtonsList();
  void ButtonsChanged();
  QRect Render(QPainter* ACanvas, int X, int Y, TsxNodeBorderPaintKind ABorderPaintKind);
};
