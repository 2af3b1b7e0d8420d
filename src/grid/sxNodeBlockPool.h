#pragma once
// The memory of rows' node blocks: large chunks with large pages, shared by every grid of
// the process. A big grid then takes a few hundred page faults instead of tens of thousands,
// and a block costs no heap header. Freed blocks wait in a list per size for the next row of
// that size. A chunk is given back only when its last block is freed, so no block can
// outlive its chunk; the chunk being filled is kept when it empties, so that adding and
// deleting one row does not map and unmap memory each time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <vector>

class TsxNodeBlockPool
{
public:
  static constexpr std::size_t ChunkBytes = 2 * 1024 * 1024;
  static constexpr std::size_t Granule = 16;
  static constexpr std::size_t MinBlockBytes = 32;
  static constexpr std::size_t MaxBlockBytes = 64 * 1024; // larger blocks belong on the heap

  // The pool of the process; never destroyed, so rows of grids that live until exit still
  // return their blocks.
  static TsxNodeBlockPool& Instance();
  // A pool for row objects alone: rows made one after another then lie side by side, and a
  // pass over every row of a big grid reads memory in order.
  static TsxNodeBlockPool& Rows();
  // ABytes rounded up to a size the pool hands out.
  static std::size_t Rounded(std::size_t ABytes)
  {
    return ABytes < MinBlockBytes ? MinBlockBytes : (ABytes + Granule - 1) / Granule * Granule;
  }

  // A block of ABytes (a Rounded size of at most MaxBlockBytes), aligned to Granule; null
  // when no chunk can be mapped.
  void* Allocate(std::size_t ABytes);
  // Returns a block with the size it was allocated with.
  void Release(void* ABlock, std::size_t ABytes);
  // Memory the pool holds mapped (diagnostics and tests).
  std::size_t MappedBytes();

  // A big build under way (a grid's loading bracket). While one is open and the pools keep
  // asking for fresh chunks, a helper thread maps and fills the next few chunks ahead of
  // need, so that the system's clearing of fresh memory runs beside the build instead of
  // inside it. Brackets nest and may come from any thread; the helper stops and the chunks
  // it prepared and nobody took are given back when the last bracket closes. One chunk
  // ahead keeps up with a load of operations (a chunk lasts the build a few milliseconds, its
  // filling a fraction of one); every chunk more is resident memory on top of the build's own
  // at its peak. Where the system gives large pages a fresh chunk costs the build a single
  // fault, and nothing is prepared: the chunk ahead would only add to the peak.
  static constexpr std::size_t BulkChunksAhead = 1;
  static void BeginBulkGrowth();
  static void EndBulkGrowth();
  // Chunks are prepared ahead also where the system gives large pages (the helper's tests).
  static void SetPrepareAheadAlways(bool AValue);
  // Chunks prepared ahead and not yet taken (diagnostics and tests).
  static std::size_t SpareChunks();

  // Storage for the many small objects of a big grid (nodes' side records, formulas): cut
  // from the pool's chunks when the size allows, else from the heap. Never null (throws
  // std::bad_alloc); Delete takes the size New was asked for.
  static void* New(std::size_t ABytes);
  static void Delete(void* AMemory, std::size_t ABytes) noexcept;

private:
  struct TsxChunk;
  struct TsxFreeBlock;

  TsxNodeBlockPool();
  static TsxChunk* ChunkOf(void* ABlock);
  void Link(TsxFreeBlock* ABlock);
  void Unlink(TsxFreeBlock* ABlock);

  std::mutex FLock;
  std::vector<TsxFreeBlock*> FFree; // free blocks per size in granules
  TsxChunk* FCurrent = nullptr;     // the chunk new blocks are cut from
  std::size_t FChunks = 0;
};

// A base for the small objects a big grid has many of (rows' rare parts, nodes' side records,
// formulas): they come from TsxNodeBlockPool::New/Delete, without a heap header each.
struct TsxPoolAllocated
{
  static void* operator new(std::size_t ABytes) { return TsxNodeBlockPool::New(ABytes); }
  static void operator delete(void* AMemory, std::size_t ABytes) noexcept { TsxNodeBlockPool::Delete(AMemory, ABytes); }
};

// An allocator over TsxNodeBlockPool::New/Delete for short lists of a big grid (a row's
// side records).
template <typename T>
struct TsxPoolAllocator
{
  using value_type = T;
  TsxPoolAllocator() noexcept = default;
  template <typename U>
  TsxPoolAllocator(const TsxPoolAllocator<U>&) noexcept
  {}
  T* allocate(std::size_t ACount) { return static_cast<T*>(TsxNodeBlockPool::New(ACount * sizeof(T))); }
  void deallocate(T* AMemory, std::size_t ACount) noexcept { TsxNodeBlockPool::Delete(AMemory, ACount * sizeof(T)); }
  template <typename U>
  bool operator==(const TsxPoolAllocator<U>&) const noexcept
  {
    return true;
  }
};

// A short array from the node block pool in two words where a std::vector takes three: the
// storage, then the count and the room. It grows as a vector does.
template <typename T>
class TsxPoolArray
{
  static_assert(std::is_trivially_copyable_v<T>);

public:
  TsxPoolArray() = default;
  ~TsxPoolArray() { Release(); }
  TsxPoolArray(const TsxPoolArray&) = delete;
  TsxPoolArray& operator=(const TsxPoolArray&) = delete;

  std::size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  T& operator[](std::size_t AIndex) { return FItems[AIndex]; }
  const T& operator[](std::size_t AIndex) const { return FItems[AIndex]; }
  T& back() { return FItems[FCount - 1]; }
  const T& back() const { return FItems[FCount - 1]; }
  T* begin() { return FItems; }
  T* end() { return FItems + FCount; }
  const T* begin() const { return FItems; }
  const T* end() const { return FItems + FCount; }
  void push_back(const T& AItem)
  {
    if (FCount == FCapacity) {
      const std::uint32_t capacity = FCapacity == 0 ? 1 : FCapacity * 2;
      T* items = static_cast<T*>(TsxNodeBlockPool::New(capacity * sizeof(T)));
      std::copy(FItems, FItems + FCount, items);
      const std::uint32_t count = FCount;
      Release();
      FItems = items;
      FCount = count;
      FCapacity = capacity;
    }
    FItems[FCount++] = AItem;
  }
  void erase(T* AAt)
  {
    std::copy(AAt + 1, end(), AAt);
    --FCount;
  }
  // Empties the array, keeping its storage.
  void clear() { FCount = 0; }
  // Gives the storage back once the array is empty.
  void shrink_to_fit()
  {
    if (FCount == 0)
      Release();
  }

private:
  void Release() noexcept
  {
    if (FItems)
      TsxNodeBlockPool::Delete(FItems, FCapacity * sizeof(T));
    FItems = nullptr;
    FCount = 0;
    FCapacity = 0;
  }

  T* FItems = nullptr;
  std::uint32_t FCount = 0;
  std::uint32_t FCapacity = 0;
};
