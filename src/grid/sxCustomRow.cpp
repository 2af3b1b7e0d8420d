// Rows: their nodes made in one block with the row, and the side records of the nodes that
// need more than a node holds.
#include "grid/sxNodeContainers.h"

#include "grid/sxGridGeometry.h"
#include "grid/sxIVisualGrid.h"
#include "grid/sxNodeBlockPool.h"
#include "grid/sxNodeSpanInfo.h"

#include <new>

// --- TsxCustomRow ----------------------------------------------------------------------

namespace {

// The nodes made with the row lie in one allocation, slot after slot, after the word that
// names the row for all of them; the row's node list finds them by their slots while they
// stay in column order.
constexpr std::size_t SlotUnit = 8;
constexpr std::size_t BlockHead = sizeof(TsxCustomRow*);
static_assert(BlockHead == SlotUnit, "a node finds its row's word in slot units");

std::size_t BlockBytes(std::size_t ACapacity, std::size_t ASlotUnits)
{
  return TsxNodeBlockPool::Rounded(BlockHead + ACapacity * ASlotUnits * SlotUnit);
}

} // namespace

TsxCustomRow::TsxCustomRow() = default;

void* TsxCustomRow::operator new(std::size_t ABytes)
{
  const std::size_t bytes = TsxNodeBlockPool::Rounded(ABytes);
  if (bytes <= TsxNodeBlockPool::MaxBlockBytes)
    if (void* memory = TsxNodeBlockPool::Rows().Allocate(bytes))
      return memory;
  throw std::bad_alloc();
}

void TsxCustomRow::operator delete(void* ARow, std::size_t ABytes) noexcept
{
  TsxNodeBlockPool::Rows().Release(ARow, TsxNodeBlockPool::Rounded(ABytes));
}

TsxCustomRow::~TsxCustomRow()
{
  BeginDestroy();
  FreeNodes();
  FNodeSides.reset();
  if (FNodeBlock) {
    if (FBlockFromHeap)
      std::free(FNodeBlock);
    else
      TsxNodeBlockPool::Instance().Release(FNodeBlock, BlockBytes(FBlockCapacity, FBlockSlotUnits));
    FNodeBlock = nullptr;
  }
}

void TsxCustomRow::FreeNodes()
{
  TsxListOfNodes& nodes = NodeList();
  IsxVisualGrid* grid = OwnerGrid();
  FFreeingDetachedNodes = !grid || grid->IsCleared() ? 1 : 0;
  if (FOwnsNodes)
    for (int i = nodes.Count() - 1; i >= 0; --i)
      nodes[i]->Free();
  FFreeingDetachedNodes = 0;
  nodes.Clear();
}

void TsxCustomRow::init(IsxVisualGrid* AOwnerGrid, const TsxAppointment* AAppointment, TsxCustomRow* /*AParentRow*/)
{
  InitVisualContainer(AOwnerGrid, AAppointment);
}

void TsxCustomRow::InitDefaults()
{
  TsxVisualNodeContainer::InitDefaults();
  FFixedHeight = 0;
  FOwnsNodes = true;
}

void TsxCustomRow::OwnerGridSet()
{
  OwnerGrid()->AddRow(this);
}

void TsxCustomRow::AppointmentChanged(const QByteArray& AOldCode, const QByteArray& ANewCode)
{
  if (IsxVisualGrid* grid = OwnerGrid())
    grid->RowAppointmentChanged(this, AOldCode, ANewCode);
}

int TsxCustomRow::Height() const
{
  if (IsStillCreating())
    return 0;
  if (FFixedHeight > 0)
    return FFixedHeight;
  const TsxBoundsSimpleClass b = BorderWidthsValue();
  const int natural = b.Top + b.Bottom + 2 * FontSize();
  return natural <= 16 ? 17 : natural;
}

void TsxCustomRow::SetHeight(int AValue)
{
  if (AValue == FFixedHeight)
    return;
  const int old = Height();
  FFixedHeight = AValue;
  SetPositionInvalidated();
  Resized(old, FFixedHeight);
}

TsxContainerBoundsRect TsxCustomRow::BoundsRect()
{
  TsxContainerBoundsRect result;
  if (IsStillCreating()) {
    result.Outer = result.Inner = sxGridRect::Make(-1, -1, -1, -1);
    return result;
  }
  IsxVisualGrid* grid = OwnerGrid();
  const int left = RowIndent() + FixedIndentX();
  const int top = FTop + FixedIndentY();
  const int right = grid ? grid->GetGridWidth() : 0;
  const int bottom = top + Height();
  result.Outer = sxGridRect::Make(left, top, right, bottom);
  const TsxBoundsSimpleClass b = BorderWidthsValue();
  result.Inner = sxGridRect::Make(left + b.Left + 1, top + b.Top + 1, right - b.Right - 1, bottom - b.Bottom - 1);
  return result;
}

void TsxCustomRow::PrepareNodeBlock(int ACount, const TsxNodeClass& AClass)
{
  if (FNodeBlock || ACount <= 0 || NodeList().Count() != 0)
    return;
  const std::size_t align = std::max<std::size_t>(AClass.Align, alignof(void*));
  const std::size_t slot = (AClass.Size + align - 1) / align * align;
  const std::size_t units = (slot + SlotUnit - 1) / SlotUnit;
  // Rows of more nodes or larger ones than the row's fields (or a node's way back to the
  // row's word) can describe make each node on its own.
  if (AClass.Align > SlotUnit || units > 0xFF || static_cast<std::size_t>(ACount) > 0xFFFF ||
      1 + static_cast<std::size_t>(ACount - 1) * units > TsxCustomNode::MaxRowWords)
    return;
  const std::size_t bytes = BlockBytes(static_cast<std::size_t>(ACount), units);
  void* memory = bytes <= TsxNodeBlockPool::MaxBlockBytes ? TsxNodeBlockPool::Instance().Allocate(bytes) : nullptr;
  const bool pooled = memory != nullptr;
  if (!memory)
    memory = std::malloc(bytes);
  if (!memory)
    throw std::bad_alloc();
  FNodeBlock = static_cast<char*>(memory);
  *static_cast<TsxCustomRow**>(memory) = this;
  FBlockCapacity = static_cast<std::uint16_t>(ACount);
  FBlockUsed = 0;
  FBlockSlotUnits = static_cast<std::uint8_t>(units);
  FBlockFromHeap = pooled ? 0 : 1;
  NodeList().UseSlots(FNodeBlock + BlockHead, FBlockSlotUnits * SlotUnit);
}

TsxCustomNode* TsxCustomRow::NewNode(const TsxNodeClass& AClass)
{
  if (FNodeBlock && FBlockUsed < FBlockCapacity && AClass.Size <= FBlockSlotUnits * SlotUnit &&
      AClass.Align <= SlotUnit) {
    const std::size_t units = std::size_t{FBlockUsed} * FBlockSlotUnits;
    TsxCustomNode* node = AClass.Construct(FNodeBlock + BlockHead + units * SlotUnit);
    ++FBlockUsed;
    node->SetInBlock(static_cast<std::uint32_t>(1 + units));
    return node;
  }
  void* memory = TsxCustomNode::operator new(AClass.Size);
  try {
    return AClass.Construct(memory);
  } catch (...) {
    TsxCustomNode::operator delete(memory);
    throw;
  }
}

int TsxCustomRow::NodeSideIndex(const TsxCustomNode* ANode) const
{
  if (!FNodeSides)
    return -1;
  const int index = ColumnSideIndex(ANode);
  return index >= 0 ? index : SearchedSideIndex(ANode);
}

int TsxCustomRow::SearchedSideIndex(const TsxCustomNode* ANode) const
{
  const TsxNodeSides& sides = *FNodeSides;
  const int count = static_cast<int>(sides.size());
  // Near the record found last (some nodes have none): the same node is asked for several
  // times in a row, and its neighbours next.
  const int hint = FSideHint;
  const auto found = [this](int AIndex) {
    if (AIndex <= INT16_MAX)
      FSideHint = static_cast<std::int16_t>(AIndex);
    return AIndex;
  };
  for (const int at : {hint, hint + 1, hint - 1})
    if (at >= 0 && at < count && sides[static_cast<std::size_t>(at)].first == ANode)
      return found(at);
  for (int i = 0; i < count; ++i)
    if (sides[static_cast<std::size_t>(i)].first == ANode)
      return found(i);
  return -1;
}

TsxNodeSideRecord* TsxCustomRow::FindNodeSideElsewhere(const TsxCustomNode* ANode) const
{
  const int index = SearchedSideIndex(ANode);
  return index < 0 ? nullptr : (*FNodeSides)[static_cast<std::size_t>(index)].second.get();
}

TsxNodeSideRecord& TsxCustomRow::EnsureNodeSide(const TsxCustomNode* ANode)
{
  if (TsxNodeSideRecord* side = FindNodeSide(ANode))
    return *side;
  // The list grows as records come: most rows have one or two (a button, a formula of a
  // group row's node); group summands need none.
  if (!FNodeSides)
    FNodeSides = std::make_unique<TsxNodeSides>();
  return *AppendNodeSide(ANode, ANode->NewSideRecord());
}

void TsxCustomRow::FreeNodeSide(const TsxCustomNode* ANode)
{
  if (!FNodeSides)
    return;
  // The record is destroyed only after the list is whole again: its span data reaches
  // other nodes' records (possibly of this row) on the way out.
  // A record that is not the last leaves a free entry behind, so that the others keep their
  // places (where their columns say) and a row that frees all its nodes moves nothing.
  // Free entries at the end go at once, the others when the list would have to grow.
  std::unique_ptr<TsxNodeSideRecord> record;
  if (const int index = NodeSideIndex(ANode); index >= 0) {
    TsxNodeSides& sides = *FNodeSides;
    record = std::move(sides[static_cast<std::size_t>(index)].second);
    sides[static_cast<std::size_t>(index)].first = nullptr;
    while (!sides.empty() && !sides.back().first)
      sides.pop_back();
  }
  if (FNodeSides->empty())
    FNodeSides.reset();
  record.reset();
}

TsxNodeSideRecord* TsxCustomRow::AppendNodeSide(const TsxCustomNode* ANode, std::unique_ptr<TsxNodeSideRecord> ASide)
{
  TsxNodeSides& sides = *FNodeSides;
  // The free entries left by freed records go before the list grows.
  if (sides.size() == sides.capacity())
    sides.erase(std::remove_if(sides.begin(), sides.end(), [](const TsxNodeSide& E) { return !E.first; }), sides.end());
  sides.emplace_back(ANode, std::move(ASide));
  return sides.back().second.get();
}

std::unique_ptr<TsxNodeSideRecord> TsxCustomRow::TakeNodeSide(const TsxCustomNode* ANode)
{
  const int index = NodeSideIndex(ANode);
  return index < 0 ? nullptr : std::move((*FNodeSides)[static_cast<std::size_t>(index)].second);
}

void TsxCustomRow::PutNodeSide(const TsxCustomNode* ANode, std::unique_ptr<TsxNodeSideRecord> ASide)
{
  FreeNodeSide(ANode);
  if (!FNodeSides)
    FNodeSides = std::make_unique<TsxNodeSides>();
  // Span data is counted by the grid of its node.
  if (ASide && ASide->NodeSpanInfo)
    ASide->NodeSpanInfo->MoveToGrid(OwnerGrid());
  AppendNodeSide(ANode, std::move(ASide));
}
