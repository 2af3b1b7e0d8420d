#include "grid/sxNodeBlockPool.h"

#include "platform/sxLargeMemory.h"

#include <condition_variable>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Where the pools take fresh chunks from: mapped on the spot, or prepared ahead by a helper
// thread during a bulk bracket.
class TsxChunkSource
{
public:
  static constexpr std::size_t Ahead = TsxNodeBlockPool::BulkChunksAhead; // chunks the helper keeps ready
  static constexpr unsigned StartAfter = 2; // fresh chunks a bracket maps before the helper starts

  static TsxChunkSource& Instance()
  {
    static TsxChunkSource* source = new TsxChunkSource(); // never destroyed, like the pools
    return *source;
  }

  void* Take()
  {
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (!FReady.empty()) {
        void* chunk = FReady.back();
        FReady.pop_back();
        FWake.notify_all();
        return chunk;
      }
      // A small build in a bracket never starts the helper.
      if (FBulk > 0 && (FAheadAlways || !sxLargeMemory::LargePagesGiven()) && !FHelper.joinable() &&
          ++FFreshInBulk >= StartAfter) {
        const unsigned generation = FGeneration;
        try {
          FHelper = std::thread([this, generation] { Prepare(generation); });
        } catch (const std::system_error&) {
          // No thread to be had: the build maps its own chunks, as without a bracket.
          FFreshInBulk = 0;
        }
      }
    }
    return sxLargeMemory::Map(TsxNodeBlockPool::ChunkBytes, TsxNodeBlockPool::ChunkBytes);
  }

  void BeginBulk()
  {
    std::lock_guard<std::mutex> lock(FLock);
    ++FBulk;
  }

  void EndBulk()
  {
    std::thread helper;
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (FBulk == 0 || --FBulk > 0)
        return;
      // The helper of this bracket stops at its next look; a later bracket starts its own.
      ++FGeneration;
      FFreshInBulk = 0;
      helper = std::move(FHelper);
      FWake.notify_all();
    }
    if (helper.joinable())
      helper.join();
    std::vector<void*> spare;
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (FBulk == 0 && !FHelper.joinable())
        spare.swap(FReady);
    }
    for (void* chunk : spare)
      sxLargeMemory::Unmap(chunk, TsxNodeBlockPool::ChunkBytes);
  }

  void SetAheadAlways(bool AValue)
  {
    std::lock_guard<std::mutex> lock(FLock);
    FAheadAlways = AValue;
  }

  std::size_t Spare()
  {
    std::lock_guard<std::mutex> lock(FLock);
    return FReady.size();
  }

private:
  void Prepare(unsigned AGeneration)
  {
    std::unique_lock<std::mutex> lock(FLock);
    while (FGeneration == AGeneration) {
      if (FReady.size() >= Ahead) {
        FWake.wait(lock);
        continue;
      }
      lock.unlock();
      void* chunk = sxLargeMemory::Map(TsxNodeBlockPool::ChunkBytes, TsxNodeBlockPool::ChunkBytes);
      if (chunk)
        sxLargeMemory::Populate(chunk, TsxNodeBlockPool::ChunkBytes);
      lock.lock();
      if (!chunk)
        return; // no memory to spare: the build maps its own and meets the failure there
      FReady.push_back(chunk);
    }
  }

  std::mutex FLock;
  std::condition_variable FWake;
  std::vector<void*> FReady;
  std::thread FHelper;
  unsigned FBulk = 0;
  unsigned FGeneration = 0;
  unsigned FFreshInBulk = 0;
  bool FAheadAlways = false;
};

} // namespace

// At the start of every chunk (chunks are aligned to their size, so a block finds its
// chunk by masking its address).
struct TsxNodeBlockPool::TsxChunk
{
  static constexpr std::uint32_t DataStart = 64;
  std::uint32_t Live = 0;         // blocks handed out and not returned
  std::uint32_t Bump = DataStart; // where the next new block starts
};

// A free block, written over the block's first bytes.
struct TsxNodeBlockPool::TsxFreeBlock
{
  std::uint32_t Bytes = 0;
  TsxFreeBlock* Prev = nullptr;
  TsxFreeBlock* Next = nullptr;
};

TsxNodeBlockPool& TsxNodeBlockPool::Instance()
{
  static TsxNodeBlockPool* pool = new TsxNodeBlockPool();
  return *pool;
}

TsxNodeBlockPool& TsxNodeBlockPool::Rows()
{
  static TsxNodeBlockPool* pool = new TsxNodeBlockPool();
  return *pool;
}

TsxNodeBlockPool::TsxNodeBlockPool() : FFree(MaxBlockBytes / Granule + 1, nullptr) {}

TsxNodeBlockPool::TsxChunk* TsxNodeBlockPool::ChunkOf(void* ABlock)
{
  return reinterpret_cast<TsxChunk*>(reinterpret_cast<std::uintptr_t>(ABlock) & ~(ChunkBytes - 1));
}

void* TsxNodeBlockPool::Allocate(std::size_t ABytes)
{
  if (ABytes < MinBlockBytes || ABytes > MaxBlockBytes || ABytes % Granule != 0)
    return nullptr;
  std::lock_guard<std::mutex> lock(FLock);
  if (TsxFreeBlock* block = FFree[ABytes / Granule]) {
    Unlink(block);
    ++ChunkOf(block)->Live;
    return block;
  }
  if (!FCurrent || FCurrent->Bump + ABytes > ChunkBytes) {
    void* memory = TsxChunkSource::Instance().Take();
    if (!memory)
      return nullptr;
    // The chunk left behind is given back when its last block goes.
    FCurrent = new (memory) TsxChunk();
    ++FChunks;
  }
  char* result = reinterpret_cast<char*>(FCurrent) + FCurrent->Bump;
  FCurrent->Bump += static_cast<std::uint32_t>(ABytes);
  ++FCurrent->Live;
  return result;
}

void TsxNodeBlockPool::Release(void* ABlock, std::size_t ABytes)
{
  static_assert(sizeof(TsxFreeBlock) <= MinBlockBytes, "a free block must fit the smallest block");
  if (!ABlock)
    return;
  std::lock_guard<std::mutex> lock(FLock);
  auto* block = new (ABlock) TsxFreeBlock();
  block->Bytes = static_cast<std::uint32_t>(ABytes);
  Link(block);
  TsxChunk* chunk = ChunkOf(block);
  if (--chunk->Live != 0)
    return;
  // Every block of the chunk is free: take them all off their lists (blocks lie side by
  // side from the start of the chunk, each knowing its size).
  for (std::uint32_t at = TsxChunk::DataStart; at < chunk->Bump;) {
    auto* free = reinterpret_cast<TsxFreeBlock*>(reinterpret_cast<char*>(chunk) + at);
    at += free->Bytes;
    Unlink(free);
  }
  if (chunk == FCurrent)
    chunk->Bump = TsxChunk::DataStart;
  else {
    --FChunks;
    sxLargeMemory::Unmap(chunk, ChunkBytes);
  }
}

void* TsxNodeBlockPool::New(std::size_t ABytes)
{
  const std::size_t bytes = Rounded(ABytes);
  if (bytes > MaxBlockBytes)
    return ::operator new(ABytes);
  if (void* memory = Instance().Allocate(bytes))
    return memory;
  throw std::bad_alloc();
}

void TsxNodeBlockPool::Delete(void* AMemory, std::size_t ABytes) noexcept
{
  if (!AMemory)
    return;
  const std::size_t bytes = Rounded(ABytes);
  if (bytes > MaxBlockBytes)
    ::operator delete(AMemory);
  else
    Instance().Release(AMemory, bytes);
}

std::size_t TsxNodeBlockPool::MappedBytes()
{
  std::lock_guard<std::mutex> lock(FLock);
  return FChunks * ChunkBytes;
}

void TsxNodeBlockPool::BeginBulkGrowth()
{
  TsxChunkSource::Instance().BeginBulk();
}

void TsxNodeBlockPool::EndBulkGrowth()
{
  TsxChunkSource::Instance().EndBulk();
}

void TsxNodeBlockPool::SetPrepareAheadAlways(bool AValue)
{
  TsxChunkSource::Instance().SetAheadAlways(AValue);
}

std::size_t TsxNodeBlockPool::SpareChunks()
{
  return TsxChunkSource::Instance().Spare();
}

void TsxNodeBlockPool::Link(TsxFreeBlock* ABlock)
{
  TsxFreeBlock*& head = FFree[ABlock->Bytes / Granule];
  ABlock->Prev = nullptr;
  ABlock->Next = head;
  if (head)
    head->Prev = ABlock;
  head = ABlock;
}

void TsxNodeBlockPool::Unlink(TsxFreeBlock* ABlock)
{
  if (ABlock->Prev)
    ABlock->Prev->Next = ABlock->Next;
  else
    FFree[ABlock->Bytes / Granule] = ABlock->Next;
  if (ABlock->Next)
    ABlock->Next->Prev = ABlock->Prev;
}
