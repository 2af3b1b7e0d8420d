#pragma once
// The node: one cell of a grid at the crossing of a column and a row. It carries a text or
// a number, formats its number for display, keeps its interactive state and reports every
// change to its grid through IsxVisualGrid.
//
// Size matters: the operations list holds millions of nodes. A node keeps only its value
// (or its text), its column's index and one word of packed flags inline: 24 bytes; its row
// is named once for all the nodes of the row's block.
// Everything rare (own handlers, the computed value, the text produced by handlers, and what
// the layers above add: spans, formulas, buttons, links, own colour, stored bounds) lives in
// one side record made on first need and kept by the row. Derived node classes add no
// fields of their own: they extend the side record (NewSideRecord) instead.

#include "grid/sxGridTypes.h"
#include "grid/sxIFormulaOwner.h"
#include "grid/sxNodeBlockPool.h"

#include <QRect>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

class IsxVisualGrid;
class QPainter;
class TsxCustomRow;
class TsxCustomCol;
class TsxDisplaySettingsController;
class TsxNodeSpanInfo;
class TsxTreeNode;
// The text of a text node: its length and characters in one block of the node block pool.
// A grid of operations holds several texts per row; a QString of its own would cost a heap
// object and a shared buffer with its header and spare room each.
struct TsxNodeText;

// The rare parts of one node. Layers above derive from it to add theirs.
// Millions of records in a big tree grid: from the node block pool, whose large pages spare
// the page faults of as many heap allocations.
class TsxNodeSideRecord : public TsxPoolAllocated
{
public:
  virtual ~TsxNodeSideRecord();

  // The node's own handlers and what they produced, rarer than the record itself (a summed
  // node has one for its formula): made on first need.
  struct TsxHandlers
  {
    TsxOnGetNodeValueEvent OnGetValue; // own value handler (the column's is referenced, not copied)
    TsxOnGetNodeTextEvent OnGetText;   // own text handler
    QString DisplayText;               // last text produced through the handlers
  };
  std::unique_ptr<TsxHandlers> Handlers;
  TsxHandlers& EnsureHandlers();
  double CalcValue = 0;                          // computed value of a calculated node
  std::unique_ptr<TsxNodeSpanInfo> NodeSpanInfo; // while the node takes part in a span

  TsxNodeSideRecord();
  TsxNodeSideRecord(TsxNodeSideRecord&&) noexcept;
  TsxNodeSideRecord& operator=(TsxNodeSideRecord&&) noexcept;
};

// The owner interface is the node's primary base: it shares the node's one vtable pointer,
// so a node stays 24 bytes.
class TsxCustomNode : public IsxFormulaOwner
{
  friend class TsxNodeSpanInfo;

public:
  TsxCustomNode();
  ~TsxCustomNode() override;
  TsxCustomNode(const TsxCustomNode&) = delete;
  TsxCustomNode& operator=(const TsxCustomNode&) = delete;

  // Two-step construction: the grid constructs the node (in its row's block or on the
  // heap), init() attaches it to its row and column, endCreating() ends the creating state.
  virtual void init(TsxCustomCol* ACol, TsxCustomRow* ARow);
  void endCreating();
  // Destroys the node whichever way it was placed (the row frees its block itself).
  void Free();

  // The node owns its formula (IsxFormulaOwner).
  TsxCustomNode* FormulaNode() override { return this; }

  // --- virtual operations, in the order the layers above rely on ---
  virtual int GetIndex() const { return -1; }
  virtual bool NeedRecalc() const;
  virtual bool Changed() const { return FChanged; }
  virtual void RecalcRequested() {}
  // Forgets every computed result without telling anyone: a full recalculation marks all
  // nodes this way before it reads them, so nothing read earlier survives it.
  virtual void MarkStaleForFullRecalc() { FNeedRecalc = 1; }
  virtual void DisplayTextChanged();
  virtual void CalcTypeChanged(TsxNodeValueCalcType /*AOld*/, TsxNodeValueCalcType /*ANew*/) {}
  virtual void TextChanged();
  virtual void ValueChanged();
  virtual void ValueHandlerChanged() {}
  // The stored number changed (a new value, or the node turned into a text node); AOld is
  // the number before. Runs before the change is reported.
  virtual void StoredNumberChanged(double /*AOld*/) {}
  // Geometry and painting belong to the visual node; the base answers empty rectangles.
  virtual QRect InnerRect() { return {}; }
  virtual QRect OuterRect() { return {}; }
  virtual QRect CacheRect() { return {}; }
  virtual void CacheRectDispose() {}
  virtual void Paint() {}
  virtual void Repaint();
  // Paints the node onto another canvas at (X, Y) with its own border style; the visual
  // node draws, the base has nothing to show.
  virtual void RenderTo(QPainter* /*ACanvas*/, int /*X*/, int /*Y*/) {}
  // Summation links belong to the tree node and its formula; the base keeps none.
  virtual void RegisterAtSummaryNode(bool /*AImmediateRecalcSummary*/) {}
  virtual void RegisterAtSummaryNode(TsxCustomNode* /*ASummaryNode*/, TsxValueAggregation /*AAggregateKind*/,
                                     bool /*AImmediateRecalcSummary*/)
  {}
  virtual void UnRegisterFromSummaryNode(TsxCustomNode* /*ASummaryNode*/, bool /*AImmediateRecalcSummary*/) {}
  virtual void UnRegisterNodeToSum(TsxCustomNode* /*ANode*/) {}
  virtual double RecalcNodesToSum();
  // Whether a formula sums other nodes into this one (full recalculation reads those).
  virtual bool HasNodesToSum() const { return false; }
  virtual void ClearNodesToSum() {}
  // Buttons the node shows (expand, check, ...); the base node shows none.
  virtual TsxVisualNodeButtons Buttons() const { return TsxVisualNodeButtons(); }
  virtual void SetButtons(TsxVisualNodeButtons /*AValue*/) {}
  virtual TsxVisualNodeButtonState GetButtonStates(TsxVisualNodeButton /*AButton*/) const
  {
    return TsxVisualNodeButtonState::nbsUnknown;
  }
  virtual void SetButtonStates(TsxVisualNodeButton /*AButton*/, TsxVisualNodeButtonState /*AValue*/) {}
  bool HasButton(TsxVisualNodeButton AButton) const { return Buttons().Contains(AButton); }
  // Marks the nodes this one spans again (covers, never releases).
  virtual void Realign();
  // Whether another node covers this one.
  virtual bool Spanned() const;
  // The node that stands for this cell: the covering node, or the node itself.
  virtual TsxCustomNode* FocusOnNode() { return SpannedByNode(); }
  // The node as a tree node (the summation layer), without a dynamic_cast: summing
  // asks this for every summand of a big grid.
  virtual TsxTreeNode* AsTreeNode() { return nullptr; }
  // The side record of this node class (layers that add rare parts override it).
  virtual std::unique_ptr<TsxNodeSideRecord> NewSideRecord() const;

  // --- placement ---
  TsxCustomCol* Col() const;
  TsxCustomRow* Row() const { return FHasRow ? *RowLink() : nullptr; }
  void SetCol(TsxCustomCol* ACol);
  void SetRow(TsxCustomRow* ARow);
  int ColIndex() const { return FIsDestroyed || !FHasRow ? -1 : FColIndex; }
  int RowIndex() const;
  IsxVisualGrid* OwnerGrid() const;

  // --- value and text ---
  double Value();
  void SetValue(double AValue);
  double CalcValue() const;
  void SetCalcValue(double AValue);
  bool ValueIsCalculated() const
  {
    const TsxNodeValueCalcType calc = CalcType();
    return (calc != TsxNodeValueCalcType::ndcNone && calc != TsxNodeValueCalcType::ndcNoSubValues) || HasValueHandler();
  }
  void ResetCalcValue();
  // The value and the text of a node that keeps them itself, read without working anything
  // out: no formula, no handler, no side record (nothing spans it). False for any other node,
  // whose Value() and Text() work them out. In a cleared grid (whose nodes read as empty) they
  // are not to be used.
  bool OwnValue(double& AValue) const
  {
    if (FIsDestroyed || FHasSide || FColValueHandler || ValueType() == TsxNodeValueType::ndvText || ValueIsCalculated())
      return false;
    AValue = FValue;
    return true;
  }
  bool OwnText(QString& AText) const;
  QString Text();
  void SetText(const QString& AText);
  // The stored text: a text node's own text; for other nodes their formatted value.
  QString StoredText();
  TsxNodeValueType ValueType() const { return static_cast<TsxNodeValueType>(FValueType); }
  void SetValueType(TsxNodeValueType AValue);
  TsxNodeValueCalcType CalcType() const { return static_cast<TsxNodeValueCalcType>(FCalcType); }
  void SetCalcType(TsxNodeValueCalcType AValue);
  TsxDecimalValueDisplayOptions ValueDisplayOptions() const
  {
    return TsxDecimalValueDisplayOptions::FromBits(FValueDisplayOptions);
  }
  void SetValueDisplayOptions(TsxDecimalValueDisplayOptions AValue);
  bool ParentValueDisplayOptions() const { return FParentValueDisplayOptions; }
  void SetParentValueDisplayOptions(bool AValue) { FParentValueDisplayOptions = AValue; }

  // --- handlers ---
  // The effective handlers: the node's own, or its column's when it follows the column.
  TsxOnGetNodeValueEvent OnGetValue() const;
  TsxOnGetNodeTextEvent OnGetText() const;
  // (Most nodes follow no column handler and have no side record: answered inline.)
  bool HasValueHandler() const { return (FColValueHandler || FHasSide) && FindValueHandler(); }
  bool HasTextHandler() const { return (FColTextHandler || FHasSide) && FindTextHandler(); }
  void SetOnGetValue(const TsxOnGetNodeValueEvent& AValue);
  void SetOnGetText(const TsxOnGetNodeTextEvent& AValue);
  // Makes the node follow its column's handlers (true) or drop them (false).
  void FollowColumnValueHandler(bool AValue);
  void FollowColumnTextHandler(bool AValue);
  bool FollowsColumnValueHandler() const { return FColValueHandler; }
  bool FollowsColumnTextHandler() const { return FColTextHandler; }

  // --- spans ---
  // Counts of displayed columns (rows) covered to the right (below); written modulo 256.
  int ColSpan() const;
  void SetColSpan(int AValue);
  int RowSpan() const;
  void SetRowSpan(int AValue);
  TsxCustomNode* SpannedByNode() const;
  void SetSpannedByNode(TsxCustomNode* AValue);
  void SetFocusOnNode(TsxCustomNode* AValue) { SetSpannedByNode(AValue); }
  // Only false is meaningful: the node is released and its coverer realigns.
  void SetSpanned(bool AValue);
  bool SpannedHorz() const;
  bool SpannedVert() const;
  TsxCustomNode* SpanHorzTillNode() const;
  TsxCustomNode* SpanVertTillNode() const;
  TsxNodeSpanInfo* NodeSpanInfo() const;

  // --- switches and state ---
  void SetNeedRecalc(bool AValue);
  TsxNodeInteractiveState State() const { return TsxNodeInteractiveState::FromBits(FState); }
  void SetState(TsxNodeInteractiveState AValue);
  bool Visible() const;
  void SetVisible(bool AValue);
  bool Enabled() const;
  void SetEnabled(bool AValue);
  bool Readonly() const;
  void SetReadonly(bool AValue) { FReadonly = AValue; }
  bool Hidden();
  bool IsEditable() const;
  TsxNodeType NodeType() const;
  // Whether the node lies in a header row or a header column (the header mark of its type).
  bool IsHeaderNode() const;
  bool NeedRepaint();
  bool IsInPaintedArea();
  // Marks the node for repainting; the first mark since its last picture tells the grid. The
  // data changed with it (sxDataChangeStamp).
  void SetChanged();
  // The same mark for a picture that changes while the data do not (a text worked out again
  // from data that told their own change).
  void MarkForRepaint();
  void SetChangedBySpan() { FChanged = true; }
  void SetChangesApplyed() { FChanged = false; }
  bool CanPaint() const { return FCanPaint; }
  void SetCanPaint(bool AValue) { FCanPaint = AValue; }
  bool IsCreated() const { return FIsCreated; }
  // Tells the grid that paints the node that its picture is out of date.
  void TellGridOfChange();
  bool IsDestroyed() const { return FIsDestroyed; }

  // Side record access: Side() is null while the node has none; EnsureSide() makes it.
  TsxNodeSideRecord* Side() const { return FHasSide && FHasRow ? FindSide() : nullptr; }
  TsxNodeSideRecord& EnsureSide();

  // Column index bookkeeping for the grid: a node's column is the one at its position in
  // its row, which changes only when an earlier column is deleted.
  void SetColIndexUnsafe(int AIndex) { FColIndex = AIndex; }
  // The column index as stored, also while the node is destroyed (a hint for look-ups).
  int ColIndexHint() const { return FColIndex; }
  // Drops the column reference without telling the column (the column already let go).
  void DetachColUnsafe() { FColIndex = -1; }

  // Whether the node sits in its row's node block (then Free only destructs it).
  bool InBlock() const { return FInBlock; }
  // The node was made in its row's block, ARowWords words after the block's row pointer.
  void SetInBlock(std::uint32_t ARowWords)
  {
    FInBlock = true;
    FRowOffset = ARowWords;
  }
  // The most words a node of a block may lie after the block's row pointer.
  static constexpr std::uint32_t MaxRowWords = (1U << 11) - 1;

  // A node made on its own (not in a row's block) comes with the word naming its row in
  // front of it. Nodes live on the heap or in a block, never on the stack or in another object.
  static void* operator new(std::size_t ABytes);
  static void operator delete(void* AMemory) noexcept;
  // Placement in a row's block (the block holds the row's word).
  static void* operator new(std::size_t, void* AWhere) noexcept { return AWhere; }
  static void operator delete(void*, void*) noexcept {}

  // Formats a number for display (see the node's Text).
  static QString FormatNodeValue(double AValue, TsxNodeValueType AValueType, TsxDecimalValueDisplayOptions AOptions,
                                 TsxDisplaySettingsController* AController);

protected:
  // For the summation layer: the stale mark without its hook, the destroying mark set before
  // a derived destructor unlinks the node, and the stored number (0 for a text node).
  void MarkNeedRecalc(bool AValue) { FNeedRecalc = AValue ? 1 : 0; }
  void MarkDestroying() { FIsDestroyed = 1; }
  double StoredNumber() const { return ValueType() == TsxNodeValueType::ndvText ? 0.0 : FValue; }
  // One bit the layers above keep for themselves (the visual node: it has an entry in the
  // table of painted nodes).
  bool LayerMark() const { return FLayerMark; }
  void SetLayerMark(bool AValue) { FLayerMark = AValue ? 1 : 0; }
  // The summation layer's mark of a node summed into the node of its column in the parent
  // row without a formula of its own (see the tree node).
  bool GroupLinkedMark() const { return FGroupLinked; }
  void SetGroupLinkedMark(bool AValue) { FGroupLinked = AValue ? 1 : 0; }
  // The summation layer's mark of a node summed into nodes of another grid without a
  // formula of its own (see the tree node's light summands).
  bool LightSummandMark() const { return FLightSummand; }
  void SetLightSummandMark(bool AValue) { FLightSummand = AValue ? 1 : 0; }
  // Three bits the tree layer keeps the node's own expand button and its state in, when
  // that is all the node has of its own (see TsxTreeNode::Buttons).
  std::uint32_t ExpandMark() const { return FExpandMark; }
  void SetExpandMark(std::uint32_t AValue) { FExpandMark = AValue & 7U; }
  // The node leaves its row while it lives on (its side record goes): the summation layer
  // lets go of what the record does not hold.
  virtual void LeavingRow() {}
  void StateChanged();
  void CalcValueChanged();
  QString FormatOwnValue(double AValue);

private:
  // The word naming the node's row.
  TsxCustomRow* const* RowLink() const
  {
    return reinterpret_cast<TsxCustomRow* const*>(reinterpret_cast<const char*>(this) -
                                                  std::size_t{FRowOffset} * sizeof(TsxCustomRow*));
  }
  // Places the node in ARow, or out of any row (null); false when the node cannot join ARow
  // (a node of a block joins only the block's row).
  bool LinkRow(TsxCustomRow* ARow);
  // The parts of Side, HasValueHandler and HasTextHandler that look beyond the node.
  TsxNodeSideRecord* FindSide() const;
  bool FindValueHandler() const;
  bool FindTextHandler() const;
  TsxNodeSpanInfo& EnsureSpanInfo();
  void FreeSpanInfo();
  bool SpanWriteRefused(bool AForRows) const;
  void WriteSpan(int AValue, bool AForRows);
  TsxCustomNode* WalkSpan(int AOld, int ANew, bool AForRows);

  void SetTextDirect(const QString& AText);
  // The stored text of a text node (empty without one), and whether it equals AText.
  QString StoredTextString() const;
  bool StoredTextEquals(QStringView AText) const;
  void DropText();
  void DestroyIfOrphan();

  // Value of a number node, or the text of a text node (the value type tells which).
  union
  {
    double FValue;
    TsxNodeText* FText; // null for the empty text; a short text may be kept in place
  };
  // Placement: the index of the column (-1 without one) and where the owning row is named.
  // A node does not hold its row: the row's pointer lies before it, at the start of its
  // row's block (shared by the block's nodes) or in front of a node made on its own
  // (TsxCustomNode::operator new), FRowOffset words back; FHasRow says whether it is
  // placed in that row. A grid has fewer than 32,768 columns.
  std::int32_t FColIndex : 16 = -1;
  std::uint32_t FRowOffset : 11 = 1;
  std::uint32_t FHasRow : 1 = 0;
  std::uint32_t FExpandMark : 3 = 0;
  std::uint32_t FLightSummand : 1 = 0;
  // Packed kinds and switches.
  std::uint32_t FValueType : 3;
  std::uint32_t FCalcType : 3;
  std::uint32_t FState : 3;
  std::uint32_t FValueDisplayOptions : 6;
  std::uint32_t FVisible : 1;
  std::uint32_t FCanPaint : 1;
  std::uint32_t FReadonly : 1;
  std::uint32_t FEnabled : 1;
  std::uint32_t FInPaintArea : 1;
  std::uint32_t FHidden : 1;
  std::uint32_t FChanged : 1;
  std::uint32_t FParentValueDisplayOptions : 1;
  std::uint32_t FNeedRecalc : 1;
  std::uint32_t FIsCreated : 1;
  std::uint32_t FIsDestroyed : 1;
  std::uint32_t FHasSide : 1;
  std::uint32_t FInBlock : 1;
  std::uint32_t FColValueHandler : 1;
  std::uint32_t FColTextHandler : 1;
  std::uint32_t FLayerMark : 1;
  std::uint32_t FGroupLinked : 1;
};

// A node class reference: how large a node of the class is and how to construct one in
// place. The grid places a row's nodes side by side in one block.
struct TsxNodeClass
{
  std::size_t Size = 0;
  std::size_t Align = 0;
  TsxCustomNode* (*Construct)(void* AWhere) = nullptr;
  bool operator==(const TsxNodeClass& AOther) const { return Construct == AOther.Construct; }
};

template <typename T>
TsxNodeClass sxNodeClassOf()
{
  return TsxNodeClass{sizeof(T), alignof(T), [](void* AWhere) -> TsxCustomNode* { return new (AWhere) T(); }};
}
