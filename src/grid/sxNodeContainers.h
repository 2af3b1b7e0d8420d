#pragma once
// Rows and columns: node containers holding one node per crossing with the other
// dimension, their defaults for new nodes, switches, accumulation targets and appearance;
// and the lists of rows, columns and nodes.
//
// A container reaches its grid only through IsxVisualGrid. Rare parts (handlers, events,
// accumulation targets, appointment, bounds objects) sit in one record made on first need,
// so that a row of the operations list stays small.

#include "core/sxAppointments.h"
#include "core/sxTreadSafeEvtItemsContainer.h"
#include "grid/sxCustomNode.h"
#include "grid/sxGridAxis.h"
#include "grid/sxGridTypes.h"
#include "grid/sxNodeBlockPool.h"
#include "platform/sxColor.h"

#include <QMargins>
#include <QRect>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class IsxVisualGrid;
class TsxCustomNodeContainer;
class QImage;

// How a node's text is drawn: alignment, font and colours.
enum class TsxTextAlignment : std::uint8_t
{
  taLeftJustify,
  taRightJustify,
  taCenter
};
enum class TsxFontStyles : std::uint8_t
{
  fsBold,
  fsItalic,
  fsUnderline,
  fsStrikeOut
};
using TsxFontStyle = TsxSet<TsxFontStyles, std::uint8_t>;
struct TsxVisualNodeDrawStyle
{
  TsxTextAlignment TextAlignment = TsxTextAlignment::taLeftJustify;
  TsxFontStyle FontStyle;
  TColor FontColor = 0;
  int FontSize = 0;
  QString FontName;
  TColor NodeColor = 0;
  TColor TextLinkUnderline = 0;
  bool TextLinkInvertOnHover = false;
};

using TsxContainerNotifyEvent = std::function<void(TsxCustomNodeContainer* ASender)>;
using TsxContainerResizedEvent = std::function<void(TsxCustomNodeContainer* ASender, int AOldSize, int ANewSize)>;

// The nodes of a row or a column in order of the other dimension. No lock of its own (the
// grid's item locks guard it) and no spare capacity unless asked for.
//
// A row's nodes are made one after another in slots of one block, in column order: as long
// as they stay so, the list keeps no pointers at all and computes a node's address from its
// index (and an index from an address). The first change that breaks the order (a node put
// elsewhere, one taken out of the middle) writes the pointers out and the list goes on as an
// ordinary one.
class TsxListOfNodes
{
public:
  TsxListOfNodes() : FCapacity(0), FExternal(0), FMapped(0), FSlots(0) {}
  ~TsxListOfNodes();
  TsxListOfNodes(const TsxListOfNodes&) = delete;
  TsxListOfNodes& operator=(const TsxListOfNodes&) = delete;

  int Count() const { return static_cast<int>(FCount); }
  TsxCustomNode* GetNode(int AIndex) const
  {
    return AIndex >= 0 && static_cast<std::uint32_t>(AIndex) < FCount ? At(static_cast<std::uint32_t>(AIndex))
                                                                      : nullptr;
  }
  TsxCustomNode* operator[](int AIndex) const { return At(static_cast<std::uint32_t>(AIndex)); }

  int Add(TsxCustomNode* ANode)
  {
    // A row's nodes made one after another in its block: only the count moves.
    if (FSlots && reinterpret_cast<char*>(ANode) == FBase + static_cast<std::size_t>(FCount) * FCapacity)
      return static_cast<int>(FCount++);
    return AddElsewhere(ANode);
  }
  void Delete(int AIndex);
  // The index of the node, looked for at AHint first; -1 when absent.
  int IndexOf(const TsxCustomNode* ANode, int AHint = -1) const;
  bool Remove(const TsxCustomNode* ANode, int AHint = -1);
  void Clear();
  // Raises the capacity to at least ACapacity (never lowers it).
  void SetCapacity(int ACapacity);
  // Appends the other list's nodes from its last to its first (they arrive reversed).
  void AppendItems(const TsxListOfNodes* AList);
  // Uses borrowed storage with room for ACapacity nodes; the list must be empty.
  void UseStorage(TsxCustomNode** AStorage, int ACapacity);
  // Lists the nodes that will be made in the slots from AFirstSlot on, ASlotSize bytes
  // apart, without storing pointers; the list must be empty.
  void UseSlots(void* AFirstSlot, std::uint32_t ASlotSize);
  // Whether the nodes are still listed by their slots (no pointers kept).
  bool ListsBySlots() const { return FSlots != 0; }

private:
  TsxCustomNode* At(std::uint32_t AIndex) const
  {
    return FSlots ? reinterpret_cast<TsxCustomNode*>(FBase + static_cast<std::size_t>(AIndex) * FCapacity)
                  : FItems[AIndex];
  }
  // Add for a node that is not the next slot's, or a list that keeps pointers.
  int AddElsewhere(TsxCustomNode* ANode);
  void Grow(std::uint32_t AMin);
  void FreeStorage();
  // Leaves the slot form: the pointers written out into storage of our own.
  void WritePointers(std::uint32_t ACapacity);

  union
  {
    TsxCustomNode** FItems = nullptr;
    char* FBase; // the first slot, while the nodes are listed by their slots
  };
  std::uint32_t FCount = 0;
  // The number of pointers there is room for; the size of a slot while listed by slots.
  std::uint32_t FCapacity : 29;
  std::uint32_t FExternal : 1; // FItems is borrowed storage, not ours to free
  // Long lists (a column's) live in their own memory mapping and grow by remapping, so
  // they neither copy nor leave large holes in the heap that the rows' blocks come from.
  std::uint32_t FMapped : 1;
  std::uint32_t FSlots : 1;
};

// Four edges as small integers (border widths and padding).
class TsxBoundsSimpleClass
{
public:
  std::int16_t Top = 0;
  std::int16_t Left = 0;
  std::int16_t Bottom = 0;
  std::int16_t Right = 0;
  void Apply(const QRect& AValue);
};

// A row or column as an indexable item of its grid.
class TsxAbstractNodeContainer : public TIndexableItem
{
public:
  virtual int Index() const { return GetIndex(); }

  // Where the container was last found in its grid's list (a hint for index look-ups).
  mutable std::int32_t FIndexHint = -1;
};

class TsxCustomNodeContainer : public TsxAbstractNodeContainer
{
public:
  TsxCustomNodeContainer();
  ~TsxCustomNodeContainer() override;

  // Second construction step (runs the steps that call overridable hooks); endCreating()
  // ends the creating state.
  void endCreating() { EndCreating(); }

  // --- virtual operations ---
  int GetIndex() const override { return -1; }
  virtual void DoShow();
  virtual void DoHide();
  virtual void SetNodesCalcType(TsxNodeValueCalcType AValue);
  virtual bool IsHidden() const;
  virtual QString GetTitleText();
  virtual double GetValuesSum();
  virtual void TitleChanging() {}
  virtual void TitleChanged() {}
  virtual void InitDefaults() {}
  virtual void EndCreating() { FIsStillCreating = false; }
  virtual bool IsAvailable() const { return FVisible; }
  virtual void SetUserDefinedTitle(const QString& AValue) { SetTitle(AValue); }
  virtual QString UserDefinedTitle();
  virtual void Resized(int AOldSize, int ANewSize);
  virtual void SetChanged() { FChanged = true; }
  virtual void SetPositionInvalidated() { SetChanged(); }
  virtual void SetValuesChanged();
  virtual TsxContainerBoundsRect BoundsRect() = 0;
  virtual bool IsInPaintedArea();

  // --- identity ---
  // A container made without an ID gets a new one when it is first asked for: most rows are
  // given theirs right away (an operation row its category's), and a GUID made for each of
  // 150,000 rows only to be replaced costs more than the row's other set-up.
  QUuid ID() const
  {
    if (FIDPending)
      MakeID();
    return FID;
  }
  // The ID if one was given or made; null while none was asked for (the identity index
  // lists a container under it without making one).
  QUuid IDIfMade() const { return FID; }
  void SetID(const QUuid& AValue);
  QString IDtext() const;
  bool HasZeroID() const { return !FIDPending && FID.isNull(); }
  IsxVisualGrid* OwnerGrid() const { return FOwnerGrid; }

  // --- switches ---
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValue);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  bool Readonly() const { return FReadonly; }
  void SetReadonly(bool AValue);
  bool Hidden() const { return IsHidden(); }
  bool Available() const { return IsAvailable(); }
  bool Changed() const { return FChanged; }
  void SetChangesApplyed() { FChanged = false; }
  bool ValuesChanged() const { return FValuesChanged; }
  void SetValuesChangesApplyed() { FValuesChanged = false; }
  bool IsStillCreating() const { return FIsStillCreating; }
  bool IsDestroying() const { return FIsDestroying; }

  // --- title ---
  QString Title() { return GetTitleText(); }
  void SetTitle(const QString& AValue);
  QString StoredTitle();
  void SetStoredTitle(const QString& AValue) { SetTitle(AValue); }

  // --- defaults for the nodes ---
  TsxNodeValueType NodesValueType() const { return FNodesValueType; }
  void SetNodesValueType(TsxNodeValueType AValue);
  TsxNodeValueCalcType NodesCalcType() const { return FNodesCalcType; }
  TsxDecimalValueDisplayOptions NodesValueDisplayOptions() const { return FNodesValueDisplayOptions; }
  void SetNodesValueDisplayOptions(TsxDecimalValueDisplayOptions AValue);
  TsxOnGetNodeValueEvent OnGetNodeValue() const;
  TsxOnGetNodeTextEvent OnGetNodeText() const;
  bool HasNodeValueHandler() const { return FExtras && FExtras->OnGetNodeValue; }
  bool HasNodeTextHandler() const { return FExtras && FExtras->OnGetNodeText; }
  virtual void SetOnGetNodeValue(const TsxOnGetNodeValueEvent& AValue);
  virtual void SetOnGetNodeText(const TsxOnGetNodeTextEvent& AValue);
  void SetOnDestroy(const TsxContainerNotifyEvent& AValue);
  void SetOnResized(const TsxContainerResizedEvent& AValue);

  // --- nodes ---
  // A row lists its nodes in column order; a column keeps no list of its own and reads the
  // node of its index in every row, in row order (null where a row has no node there yet).
  // A row may have made only the nodes of its first columns (see TsxCustomRow::NodesPending):
  // NodesCount counts the nodes made, GetNode makes the missing ones up to the column asked
  // for, MadeNode never makes one (null for a node not made: it holds nothing yet).
  int NodesCount() const { return FNodesOfRows ? NodesOfRowsCount() : FNodes.Count(); }
  TsxCustomNode* GetNode(int AIndex) const
  {
    if (FNodesOfRows)
      return NodeOfRow(AIndex);
    if (FNodesPending && AIndex >= FNodes.Count())
      return MakePendingNodes(AIndex);
    return FNodes.GetNode(AIndex);
  }
  TsxCustomNode* MadeNode(int AIndex) const { return FNodesOfRows ? NodeOfRow(AIndex) : FNodes.GetNode(AIndex); }
  TsxCustomNode* GetCustomNode(int AIndex) const { return GetNode(AIndex); }
  void FullRecalc();

  // --- accumulation ---
  bool AccumulateValuesAt(TsxCustomNodeContainer* ATarget, TsxValueAggregation AAggregateKind,
                          bool AImmediateRecalcSummary);
  void UnAccumulateValuesFrom(TsxCustomNodeContainer* ATarget, bool AImmediateRecalcSummary);
  void PruneAccumulationTargets();
  int ValueAccumulationTargetsCount() const
  {
    return FExtras ? static_cast<int>(FExtras->AccumulationTargets.size()) : 0;
  }
  TsxCustomNodeContainer* GetValueAccumulationTargets(int AIndex) const;
  TsxValueAggregation GetValueAggregationKinds(int AIndex) const;

protected:
  // The rare parts of a container.
  // Every empty sub-row of a plan has one (its code): from the node block pool, whose memory
  // is prepared ahead while a big grid loads.
  struct TsxContainerExtras : TsxPoolAllocated
  {
    TsxOnGetNodeValueEvent OnGetNodeValue;
    TsxOnGetNodeTextEvent OnGetNodeText;
    TsxContainerNotifyEvent OnDestroy;
    TsxContainerResizedEvent OnResized;
    std::vector<TsxCustomNodeContainer*> AccumulationTargets;
    std::vector<TsxValueAggregation> AggregationKinds;
    QByteArray Appointment;
    std::unique_ptr<TsxBoundsSimpleClass> BorderWidths;
    std::unique_ptr<TsxBoundsSimpleClass> Padding;
  };
  TsxContainerExtras& Extras();
  TsxContainerExtras* ExtrasOrNull() const { return FExtras.get(); }

  // The construction steps shared by rows and columns (run from init()).
  void InitContainer(IsxVisualGrid* AOwnerGrid);
  // Joins the grid, once, at construction: a container never moves to another grid (the
  // grid's lists and indexes and its nodes' formulas count it as that grid's own), so a
  // second grid is refused with a soft check. Then OwnerGridSet runs.
  void SetOwnerGrid(IsxVisualGrid* AValue);
  // The container joined its grid: rows and columns add themselves to the grid's lists.
  virtual void OwnerGridSet() {}
  // First step of destruction: the destroying mark, OnDestroy, targets dropped.
  void BeginDestroy();
  TsxListOfNodes& NodeList() { return FNodes; }
  // Row side: the node list itself.
  int AddNode(TsxCustomNode* ANode) { return FNodes.Add(ANode); }
  bool RemoveNode(TsxCustomNode* ANode, int AHint = -1);
  void DeleteNode(int AIndex);

  std::uint16_t SharedAppointment() const { return FSharedAppointment; }
  void SetSharedAppointment(std::uint16_t AValue) { FSharedAppointment = AValue; }

  // Whether the nodes of this container are owned by it (rows, after construction).
  bool FOwnsNodes = false;
  // Whether the container reads its nodes from the grid's rows (columns) instead of its list.
  bool FNodesOfRows = false;
  // Set when the rows are deleting the column's nodes: the column shows none from then on.
  bool FNodesReleased = false;
  // A row whose nodes of its last columns are not made yet (they are made when asked for).
  bool FNodesPending = false;

private:
  void MakeID() const;
  // GetNode of a row with nodes pending, past the nodes made: the grid makes them up to AIndex.
  TsxCustomNode* MakePendingNodes(int AIndex) const;
  int NodesOfRowsCount() const;
  TsxCustomNode* NodeOfRow(int ARowIndex) const;

  // Grid and identity
  IsxVisualGrid* FOwnerGrid = nullptr;
  mutable QUuid FID;
  // Rare parts
  std::unique_ptr<TsxContainerExtras> FExtras;
  // The nodes
  TsxListOfNodes FNodes;
  // Defaults for new nodes
  TsxNodeValueType FNodesValueType = TsxNodeValueType::ndvUnknown;
  TsxNodeValueCalcType FNodesCalcType = TsxNodeValueCalcType::ndcNone;
  // The appointment, when it is kept in the table of shared codes (its place there, from 1;
  // 0: kept in the rare parts, or none). In what would be padding.
  std::uint16_t FSharedAppointment = 0;
  TsxDecimalValueDisplayOptions FNodesValueDisplayOptions;
  // Switches and marks
  bool FVisible = true;
  bool FChanged = false;
  bool FValuesChanged = false;
  bool FEnabled = true;
  bool FReadonly = false;
  bool FIsStillCreating = true;
  bool FIsDestroying = false;
  // No ID given yet: ID() makes one (see ID)
  mutable bool FIDPending = false;
};

class TsxVisualNodeContainer : public TsxCustomNodeContainer
{
public:
  // The grid's list the container lies in: rows or columns. What rows and columns report to
  // their grid alike is written once here, over the axis.
  virtual TsxGridAxis Axis() const = 0;
  int GetIndex() const override;
  void SetChanged() override;
  void SetPositionInvalidated() override;
  void Resized(int AOldSize, int ANewSize) override;

  // --- virtual operations ---
  virtual void CheckHeaderValueType();
  virtual TColor Color() const { return FColor; }
  // The point size of a plain row's texts (a group row's may be larger).
  static constexpr int DefaultFontSize = 8;
  virtual int FontSize() const { return DefaultFontSize; }
  virtual void SetAsHeader() { SetIsHeader(true); }
  virtual void AppointmentChanged(const QByteArray& AOldCode, const QByteArray& ANewCode) = 0;
  virtual TsxNodeType NodesType() const;
  virtual void DoPaint();
  virtual void DoAutoSize(bool /*AWithFixed*/) {}
  virtual void Loaded() {}
  // The style of a node of the given type and state in this container; the alignment is
  // left to the caller.
  virtual bool GetNodeDrawStyle(TsxNodeType ANodeType, TsxNodeInteractiveState ANodeState,
                                TsxVisualNodeDrawStyle& ADrawStyle);
  void InitDefaults() override;
  bool IsInPaintedArea() override;

  QByteArray Appointment() const;
  void SetAppointment(const QByteArray& AValue);
  void SetAppointment(const TsxAppointment* AValue);
  QString AppointmentText() const { return QString::fromLatin1(Appointment()); }
  TsxBoundsSimpleClass& BorderWidths();
  TsxBoundsSimpleClass& GetBorderSettings() { return BorderWidths(); }
  TsxBoundsSimpleClass& Padding();
  // The border widths and padding without creating their objects (defaults 1 and 0).
  TsxBoundsSimpleClass BorderWidthsValue() const;
  TsxBoundsSimpleClass PaddingValue() const;
  QMargins PaddingRect() const;
  QMargins NodeValueDisplayInnerIndents() const;
  void SetColor(TColor AValue);
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor AValue);
  TColor TextLinkColor() const { return FTextLinkColor; }
  void SetTextLinkColor(TColor AValue);
  bool TextLinkInvertOnHover() const { return FTextLinkInvertOnHover; }
  void SetTextLinkInvertOnHover(bool AValue) { FTextLinkInvertOnHover = AValue; }
  bool ParentColor() const { return FParentColor; }
  // False: the container keeps the colour it shows now as its own, whatever its parent
  // shows later; true: it takes its parent's colour again (where it has a parent).
  void SetParentColor(bool AValue);
  int FixedIndentX() const { return FFixedIndentX; }
  int FixedIndentY() const { return FFixedIndentY; }
  void SetFixedIndentX(int AValue);
  void SetFixedIndentY(int AValue);
  TsxNodeContainerFixedPos FixedPosition() const { return FFixedPosition; }
  void SetFixedPosition(TsxNodeContainerFixedPos AValue);
  bool IsHeader() const { return FIsHeader; }
  void SetIsHeader(bool AValue);
  int VisualIndex() const { return FVisualIndex; }
  void SetVisualIndex(int AValue);
  int HalfLineWidth() const { return FHalfLineWidth; }
  void SetHalfLineWidth(int AValue) { FHalfLineWidth = static_cast<std::int16_t>(AValue); }
  void RealignNodes();

protected:
  // The steps of the constructor with an appointment.
  void InitVisualContainer(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment);

private:
  // Appearance
  TColor FColor = 0xFFFFFF;
  TColor FFontColor = 0;
  TColor FTextLinkColor = 0xFF0000;
  std::int32_t FVisualIndex = -1;
  std::int16_t FHalfLineWidth = 0;
  std::uint8_t FFixedIndentX = 0;
  std::uint8_t FFixedIndentY = 0;
  TsxNodeContainerFixedPos FFixedPosition = TsxNodeContainerFixedPos::nfpNone;
  bool FTextLinkInvertOnHover = false;
  bool FIsHeader = false;
  bool FParentColor = true;
};

class TsxCustomRow : public TsxVisualNodeContainer
{
public:
  TsxCustomRow();
  ~TsxCustomRow() override;

  // The row's list of nodes in column order.
  using TsxCustomNodeContainer::AddNode;
  using TsxCustomNodeContainer::DeleteNode;
  using TsxCustomNodeContainer::RemoveNode;

  // Rows live in a pool of their own on large pages: a big grid's rows then lie side by
  // side, and a layout pass over all of them stays fast.
  static void* operator new(std::size_t ABytes);
  static void operator delete(void* ARow, std::size_t ABytes) noexcept;

  // Second construction step: joins the grid (which gives the row its nodes), takes the
  // appointment, runs InitDefaults. A tree row takes its parent after this step, so its
  // new nodes are not summed into the parent while they are made.
  virtual void init(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment, TsxCustomRow* AParentRow);

  // --- virtual operations ---
  virtual int RowIndent() const { return 0; }
  // The tree: a plain row has neither parent nor children.
  virtual bool HasChildRows() const { return false; }
  virtual int ChildRowsCount() const { return 0; }
  virtual int ChildRowsDeepCount() const { return 0; }
  virtual TsxCustomRow* GetParentRow() const { return nullptr; }
  virtual bool HasParentRow() const { return false; }

  TsxGridAxis Axis() const override { return TsxGridAxis::Rows; }
  void OwnerGridSet() override;
  void InitDefaults() override;
  TsxContainerBoundsRect BoundsRect() override;
  void AppointmentChanged(const QByteArray& AOldCode, const QByteArray& ANewCode) override;

  int Height() const;
  void SetHeight(int AValue);
  int Top() const { return FTop; }
  void SetTop(int AValue) { FTop = AValue; }
  int FixedHeight() const { return FFixedHeight; }

  // The grid places the row's nodes in one block with room for ACount nodes of the class.
  void PrepareNodeBlock(int ACount, const TsxNodeClass& AClass);
  // Constructs a node in the next free slot of the block, or on the heap when it is full.
  TsxCustomNode* NewNode(const TsxNodeClass& AClass);
  // Whether the row has made the nodes of its first columns only, the others to be made the
  // first time one of them is asked for (GetNode); set and cleared by its grid.
  bool NodesPending() const { return FNodesPending; }
  void SetNodesPending(bool AValue) { FNodesPending = AValue; }

  // While the row frees all its nodes at once (it goes): whether the columns have let go of
  // them already (the grid goes too, or the nodes were released column by column), so that
  // a node need not take itself out of its row's and column's lists one by one.
  bool FreeingDetachedNodes() const { return FFreeingDetachedNodes; }

  // Side records of this row's nodes. Asked for on every step of summing, so the record
  // found where the node's column says (see NodeSideIndex) is answered without a call.
  TsxNodeSideRecord* FindNodeSide(const TsxCustomNode* ANode) const
  {
    if (!FNodeSides)
      return nullptr;
    const int index = ColumnSideIndex(ANode);
    return index >= 0 ? (*FNodeSides)[static_cast<std::size_t>(index)].second.get() : FindNodeSideElsewhere(ANode);
  }
  TsxNodeSideRecord& EnsureNodeSide(const TsxCustomNode* ANode);
  void FreeNodeSide(const TsxCustomNode* ANode);
  // Hands a node's side record over when the node moves to another row.
  std::unique_ptr<TsxNodeSideRecord> TakeNodeSide(const TsxCustomNode* ANode);
  void PutNodeSide(const TsxCustomNode* ANode, std::unique_ptr<TsxNodeSideRecord> ASide);

private:
  void FreeNodes();
  // Where the node's record is in FNodeSides; -1 when it has none.
  int NodeSideIndex(const TsxCustomNode* ANode) const;
  // A row's records are mostly made for all its nodes, column by column from the first or
  // from the last: the index of the node's record where its column says (FNodeSides
  // exists); -1 when it is not there.
  int ColumnSideIndex(const TsxCustomNode* ANode) const
  {
    const TsxNodeSides& sides = *FNodeSides;
    const std::size_t count = sides.size();
    const auto column = static_cast<std::size_t>(ANode->ColIndexHint());
    if (column < count) {
      if (sides[column].first == ANode)
        return static_cast<int>(column);
      if (sides[count - 1 - column].first == ANode)
        return static_cast<int>(count - 1 - column);
    }
    return -1;
  }
  // The index of the node's record when it is not where the column says; -1 when none.
  int SearchedSideIndex(const TsxCustomNode* ANode) const;
  // FindNodeSide when the record is not where the node's column says.
  TsxNodeSideRecord* FindNodeSideElsewhere(const TsxCustomNode* ANode) const;
  // Adds a record to FNodeSides (which exists); the record added.
  TsxNodeSideRecord* AppendNodeSide(const TsxCustomNode* ANode, std::unique_ptr<TsxNodeSideRecord> ASide);

  // Geometry
  std::int32_t FTop = 0;
  std::int32_t FFixedHeight = 0;
  // The block holding the nodes made with the row, slot after slot (null without one).
  char* FNodeBlock = nullptr;
  // Side records of nodes that have one.
  using TsxNodeSide = std::pair<const TsxCustomNode*, std::unique_ptr<TsxNodeSideRecord>>;
  using TsxNodeSides = std::vector<TsxNodeSide, TsxPoolAllocator<TsxNodeSide>>;
  std::unique_ptr<TsxNodeSides> FNodeSides;
  // The block's slots: how many, how many are taken, their size in units of 8 bytes, and
  // whether the block came from the heap rather than the pool. Kept in the row's spare bytes,
  // not in a header of the block: a big operations list has 150,000 blocks.
  std::uint16_t FBlockCapacity = 0;
  std::uint16_t FBlockUsed = 0;
  std::uint8_t FBlockSlotUnits = 0;
  std::uint8_t FBlockFromHeap : 1 = 0;
  std::uint8_t FFreeingDetachedNodes : 1 = 0;
  // Where a record was found last when its column did not tell (a look-up hint).
  mutable std::int16_t FSideHint = 0;
};

class TsxCustomCol : public TsxVisualNodeContainer
{
public:
  TsxCustomCol();
  ~TsxCustomCol() override;

  // Second construction step: joins the grid (which gives the column its nodes), takes
  // the appointment, runs InitDefaults.
  virtual void init(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment);

  // --- virtual operations ---
  virtual void SetWidth(int AValue);
  virtual void Autosize() { DoAutoSize(true); }

  TsxGridAxis Axis() const override { return TsxGridAxis::Cols; }
  void OwnerGridSet() override;
  void InitDefaults() override;
  TsxContainerBoundsRect BoundsRect() override;
  TsxNodeType NodesType() const override;
  void AppointmentChanged(const QByteArray& AOldCode, const QByteArray& ANewCode) override;

  int Width() const { return FWidth; }
  // The width the column's configuration keeps: its width, unless the program shows it at
  // another width for now (SetShownWidth). Any SetWidth makes the width the kept one again.
  int StoredWidth() const { return FStoredWidth >= 0 ? FStoredWidth : FWidth; }
  // Shows the column AValue wide while the width it keeps stays what it was: a width worked
  // out for the screen is never written to a file as if the user had chosen it.
  void SetShownWidth(int AValue);
  int Left() const { return FLeft; }
  void SetLeft(int AValue) { FLeft = AValue; }
  int MaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(int AValue) { FMaxWidth = AValue; }
  bool CanResize(int& ANewSize) const;
  bool AutoCalcGroups() const { return FAutoCalcGroupNodes; }
  // Buttons every node of the column shows, with their states, unless the node has its own
  // (header rows show none of them): a button that every row of a long list shows (the
  // account menu of an operation) is kept once here instead of once per node.
  TsxVisualNodeButtons NodesButtons() const { return FNodesButtons; }
  TsxVisualNodeButtonState NodesButtonStates(TsxVisualNodeButton AButton) const
  {
    return FNodesButtonStates[static_cast<int>(AButton)];
  }
  void SetNodesButtons(TsxVisualNodeButtons AValue);
  void SetNodesButtonStates(TsxVisualNodeButton AButton, TsxVisualNodeButtonState AValue);
  void SetAutoCalcGroups(bool AValue);

  // Handlers of the column are referenced by its nodes; writing one updates them.
  void SetOnGetNodeValue(const TsxOnGetNodeValueEvent& AValue) override;
  void SetOnGetNodeText(const TsxOnGetNodeTextEvent& AValue) override;
  // Lets go of every node without touching them (the rows are deleting them).
  void ReleaseAllNodes() { FNodesReleased = true; }

private:
  std::int32_t FWidth = 40;
  std::int32_t FLeft = 0;
  std::int32_t FMaxWidth = 0;
  std::int32_t FStoredWidth = -1; // -1 while the width shown is the one kept
  bool FAutoCalcGroupNodes = true;
  TsxVisualNodeButtons FNodesButtons;
  TsxVisualNodeButtonState FNodesButtonStates[6] = {};
};

// The column of a tree grid: a title "first#13second" shows its parts in two header rows.
class TsxTreeCol : public TsxCustomCol
{
public:
  void TitleChanging() override;
  void TitleChanged() override;
};

// The displayed column: keeps a cache image for painting.
class TsxVisualCol : public TsxTreeCol
{
public:
  ~TsxVisualCol() override;
  void InitDefaults() override;
  void DoHide() override;
  void SetWidth(int AValue) override;
  void AppointmentChanged(const QByteArray& AOldCode, const QByteArray& ANewCode) override;

  void AccumulateNodeValuesAt(TsxVisualCol* ADstCol, TsxValueAggregation AAggregateKind)
  {
    AccumulateValuesAt(ADstCol, AAggregateKind, false);
  }
  TsxCustomNode* GetVisualNodes(int AVisualIndex);
  QImage* CachedImages();
  void SetCacheHeight(int AHeight);
  void SetCacheWidth(int AWidth);
  // The widest node drawn into the cache by the last paint: a node that spans further
  // columns is wider than its column, and the cache keeps room for it.
  int WidestNodeWidth() const { return FWidestNodeWidth; }
  void SetWidestNodeWidth(int AValue) { FWidestNodeWidth = AValue; }

private:
  std::unique_ptr<QImage> FCachedImages;
  int FWidestNodeWidth = 0;
};

// Row and column class references: a new, not yet initialised object of the class.
using TsxRowClass = TsxCustomRow* (*)();
using TsxColClass = TsxCustomCol* (*)();
template <typename T>
TsxCustomRow* sxNewRow()
{
  return new T();
}
template <typename T>
TsxCustomCol* sxNewCol()
{
  return new T();
}

// The lists of rows and columns: event-and-update item containers whose after-add event
// gives every new row or column its nodes.
// Every plan and cheque of a big operations list has one: from the node block pool.
class TsxListOfRows : public TsxTreadSafeUpdItemsContainer, public TsxPoolAllocated
{
public:
  explicit TsxListOfRows(int ACapacity = 0) { SetCapacity(ACapacity); }
  TsxCustomRow* GetRow(int AIndex) const
  {
    return AIndex >= 0 && AIndex < Count() ? static_cast<TsxCustomRow*>(GetItem(AIndex)) : nullptr;
  }
  // The last row whose identity equals AID (under the list's lock); null when none.
  TsxCustomRow* FindByID(const QUuid& AID);
  // The rows plus, for every row with child rows, all its descendants.
  int DeepCount() const;
};

class TsxListOfCols : public TsxTreadSafeUpdItemsContainer
{
public:
  explicit TsxListOfCols(int ACapacity = 0) { SetCapacity(ACapacity); }
  TsxCustomCol* GetCol(int AIndex) const
  {
    return AIndex >= 0 && AIndex < Count() ? static_cast<TsxCustomCol*>(GetItem(AIndex)) : nullptr;
  }
  TsxCustomCol* FindByID(const QUuid& AID);
};

// The index of a row or column in its grid's list of all rows or columns, looked for where
// it was last found, then just below (items move down when earlier ones go), then
// everywhere; -1 when absent. Only for the grid's main lists: it moves the hint.
int sxContainerIndexOfElsewhere(TsxTreadSafeItemsContainer& AList, const TsxAbstractNodeContainer* AItem);
inline int sxContainerIndexOf(TsxTreadSafeItemsContainer& AList, const TsxAbstractNodeContainer* AItem)
{
  // Mostly where it was found last: answered without a call (every node write asks).
  if (AItem) {
    const int hint = AItem->FIndexHint;
    if (hint >= 0 && hint < AList.Count() && AList.GetItem(hint) == AItem)
      return hint;
  }
  return sxContainerIndexOfElsewhere(AList, AItem);
}

// This row's node in that column: null without either, or when the column is in no grid or
// is going. The column's grid answers (IsxVisualGrid::NodeIn); a grid finds its own column in
// its list directly, where the column's GetIndex would ask back through the grid's interface
// (writing one operation asks this some twenty times). A column of another grid gives its
// index there.
TsxCustomNode* sxNodeIn(const TsxCustomRow* ARow, const TsxCustomCol* ACol);
