#include "grid/sxNodeBlockPool.h"

#include "platform/sxLargeMemory.h"

#include <new>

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
    void* memory = sxLargeMemory::Map(ChunkBytes, ChunkBytes);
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
