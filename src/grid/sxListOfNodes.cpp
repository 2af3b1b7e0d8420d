// The lists of a grid: a row's nodes, the grid's rows and columns, and the index look-up of
// a row or column in its list.
#include "grid/sxNodeContainers.h"

#include "grid/sxNodeBlockPool.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

// --- TsxListOfNodes -------------------------------------------------------------------

namespace {

constexpr std::size_t MappedListBytes = 64 * 1024;
// Short lists (a summed node's summaries, a summary's first summands) live in the node
// block pool: millions of them, each a few pointers.
constexpr std::size_t PooledListBytes = 512;

std::size_t PageRounded(std::size_t ABytes)
{
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (ABytes + page - 1) / page * page;
}

} // namespace

TsxListOfNodes::~TsxListOfNodes()
{
  FreeStorage();
}

void TsxListOfNodes::FreeStorage()
{
  if (FSlots || FExternal || !FItems)
    return;
  const std::size_t bytes = FCapacity * sizeof(TsxCustomNode*);
  if (FMapped)
    munmap(FItems, PageRounded(bytes));
  else if (bytes <= PooledListBytes)
    TsxNodeBlockPool::Delete(FItems, bytes);
  else
    std::free(FItems);
}

void TsxListOfNodes::Grow(std::uint32_t AMin)
{
  // Short lists (a row gaining a node for a new column) grow by exactly what is needed;
  // long ones (a column gaining a node per row) by half again.
  const std::uint32_t capacity = FCapacity < 64 ? AMin : std::max<std::uint32_t>(AMin, FCapacity + FCapacity / 2);
  SetCapacity(static_cast<int>(capacity));
}

void TsxListOfNodes::WritePointers(std::uint32_t ACapacity)
{
  const std::uint32_t count = FCount;
  const std::size_t bytes = std::max(ACapacity, count) * sizeof(TsxCustomNode*);
  auto** items =
    static_cast<TsxCustomNode**>(bytes <= PooledListBytes ? TsxNodeBlockPool::New(bytes) : std::malloc(bytes));
  if (!items)
    throw std::bad_alloc();
  for (std::uint32_t i = 0; i < count; ++i)
    items[i] = At(i);
  FItems = items;
  FCapacity = static_cast<std::uint32_t>(bytes / sizeof(TsxCustomNode*));
  FSlots = 0;
  FExternal = 0;
  FMapped = 0;
}

void TsxListOfNodes::SetCapacity(int ACapacity)
{
  if (FSlots) {
    // Room asked for ahead: the nodes will come from elsewhere.
    WritePointers(static_cast<std::uint32_t>(std::max(ACapacity, 1)));
    return;
  }
  if (ACapacity <= static_cast<int>(FCapacity))
    return;
  const std::size_t oldBytes = FCapacity * sizeof(TsxCustomNode*);
  std::size_t bytes = static_cast<std::size_t>(ACapacity) * sizeof(TsxCustomNode*);
  TsxCustomNode** items = nullptr;
  bool mapped = false;
  if (bytes >= MappedListBytes) {
    bytes = PageRounded(bytes);
    mapped = true;
    void* memory;
    if (FMapped && !FExternal)
      memory = mremap(FItems, PageRounded(oldBytes), bytes, MREMAP_MAYMOVE);
    else {
      memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (memory != MAP_FAILED && FCount)
        std::memcpy(memory, FItems, FCount * sizeof(TsxCustomNode*));
      if (memory != MAP_FAILED)
        FreeStorage();
    }
    if (memory == MAP_FAILED)
      throw std::bad_alloc();
    items = static_cast<TsxCustomNode**>(memory);
#ifdef MADV_POPULATE_WRITE
    // The new part is written to next, one node at a time: fault it in with one call
    // rather than a page at a time (a hint; an older system simply declines).
    const std::size_t page = PageRounded(1);
    const std::size_t filled = FCount * sizeof(TsxCustomNode*) / page * page;
    if (bytes > filled)
      madvise(static_cast<char*>(memory) + filled, bytes - filled, MADV_POPULATE_WRITE);
#endif
  } else if (FExternal || bytes <= PooledListBytes || oldBytes <= PooledListBytes) {
    // New storage, the nodes copied over, the old storage freed (when it was ours).
    items = static_cast<TsxCustomNode**>(bytes <= PooledListBytes ? TsxNodeBlockPool::New(bytes) : std::malloc(bytes));
    if (!items)
      throw std::bad_alloc();
    if (FCount)
      std::memcpy(items, FItems, FCount * sizeof(TsxCustomNode*));
    FreeStorage();
  } else {
    items = static_cast<TsxCustomNode**>(std::realloc(FItems, bytes));
    if (!items)
      throw std::bad_alloc();
  }
  FItems = items;
  FCapacity = static_cast<std::uint32_t>(bytes / sizeof(TsxCustomNode*));
  FExternal = 0;
  FMapped = mapped ? 1 : 0;
}

void TsxListOfNodes::UseStorage(TsxCustomNode** AStorage, int ACapacity)
{
  if (FCount != 0 || !AStorage)
    return;
  FreeStorage();
  FSlots = 0;
  FItems = AStorage;
  FCapacity = static_cast<std::uint32_t>(ACapacity);
  FExternal = 1;
}

void TsxListOfNodes::UseSlots(void* AFirstSlot, std::uint32_t ASlotSize)
{
  if (FCount != 0 || !AFirstSlot || ASlotSize == 0)
    return;
  FreeStorage();
  FBase = static_cast<char*>(AFirstSlot);
  FCapacity = ASlotSize;
  FSlots = 1;
  FExternal = 0;
  FMapped = 0;
}

int TsxListOfNodes::AddElsewhere(TsxCustomNode* ANode)
{
  // (Not the next slot's node: Add has looked.)
  if (FSlots)
    WritePointers(FCount + 1);
  if (FCount == FCapacity)
    Grow(FCount + 1);
  FItems[FCount] = ANode;
  return static_cast<int>(FCount++);
}

void TsxListOfNodes::Delete(int AIndex)
{
  if (AIndex < 0 || static_cast<std::uint32_t>(AIndex) >= FCount)
    return;
  if (FSlots) {
    // The last one goes without breaking the order.
    if (static_cast<std::uint32_t>(AIndex) + 1 == FCount) {
      --FCount;
      return;
    }
    WritePointers(FCount);
  }
  std::memmove(FItems + AIndex, FItems + AIndex + 1, (FCount - AIndex - 1) * sizeof(TsxCustomNode*));
  --FCount;
}

int TsxListOfNodes::IndexOf(const TsxCustomNode* ANode, int AHint) const
{
  if (FSlots) {
    const auto offset = reinterpret_cast<std::uintptr_t>(ANode) - reinterpret_cast<std::uintptr_t>(FBase);
    const std::uintptr_t index = offset / FCapacity;
    return offset % FCapacity == 0 && index < FCount ? static_cast<int>(index) : -1;
  }
  if (AHint >= 0 && static_cast<std::uint32_t>(AHint) < FCount && FItems[AHint] == ANode)
    return AHint;
  for (std::uint32_t i = 0; i < FCount; ++i)
    if (FItems[i] == ANode)
      return static_cast<int>(i);
  return -1;
}

bool TsxListOfNodes::Remove(const TsxCustomNode* ANode, int AHint)
{
  const int index = IndexOf(ANode, AHint);
  if (index < 0)
    return false;
  Delete(index);
  return true;
}

void TsxListOfNodes::Clear()
{
  FCount = 0;
}

void TsxListOfNodes::AppendItems(const TsxListOfNodes* AList)
{
  if (!AList || AList->FCount == 0)
    return;
  const std::uint32_t both = FCount + AList->FCount;
  if (FSlots || FCapacity < both)
    SetCapacity(static_cast<int>(both + 16));
  for (std::uint32_t i = AList->FCount; i-- > 0;)
    FItems[FCount++] = AList->At(i);
}

// --- lists -----------------------------------------------------------------------------

TsxCustomRow* TsxListOfRows::FindByID(const QUuid& AID)
{
  TsxItemsLockGuard lock(*this);
  for (int i = Count() - 1; i >= 0; --i)
    if (TsxCustomRow* row = GetRow(i); row && row->ID() == AID)
      return row;
  return nullptr;
}

int TsxListOfRows::DeepCount() const
{
  int result = Count();
  for (int i = 0; i < Count(); ++i)
    if (TsxCustomRow* row = GetRow(i); row && row->HasChildRows())
      result += row->ChildRowsDeepCount();
  return result;
}

TsxCustomCol* TsxListOfCols::FindByID(const QUuid& AID)
{
  TsxItemsLockGuard lock(*this);
  for (int i = Count() - 1; i >= 0; --i)
    if (TsxCustomCol* col = GetCol(i); col && col->ID() == AID)
      return col;
  return nullptr;
}

int sxContainerIndexOfElsewhere(TsxTreadSafeItemsContainer& AList, const TsxAbstractNodeContainer* AItem)
{
  if (!AItem)
    return -1;
  // (Not where it was found last: sxContainerIndexOf has looked there.)
  const int hint = AItem->FIndexHint;
  TsxItemsLockGuard lock(AList);
  const int top = std::min(hint, AList.Count()) - 1;
  for (int i = top; i >= 0 && i >= top - 64; --i)
    if (AList.GetItem(i) == AItem)
      return AItem->FIndexHint = i;
  const int index = AList.GetItemIndex(AItem);
  AItem->FIndexHint = index;
  return index;
}
