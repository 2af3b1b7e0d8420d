#include "platform/sxLargeMemory.h"

#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace sxLargeMemory {

void* Map(std::size_t ABytes, std::size_t AAlignment)
{
  if (ABytes == 0)
    return nullptr;
  // Over-map by the alignment, then give back the unaligned head and the tail.
  const std::size_t mapped = ABytes + AAlignment;
  void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED)
    return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t aligned = (start + AAlignment - 1) & ~(static_cast<std::uintptr_t>(AAlignment) - 1);
  if (aligned > start)
    munmap(memory, aligned - start);
  const std::uintptr_t end = start + mapped;
  if (end > aligned + ABytes)
    munmap(reinterpret_cast<void*>(aligned + ABytes), end - (aligned + ABytes));
  AdviseLargePages(reinterpret_cast<void*>(aligned), ABytes);
  return reinterpret_cast<void*>(aligned);
}

void Unmap(void* AMemory, std::size_t ABytes)
{
  if (AMemory && ABytes)
    munmap(AMemory, ABytes);
}

void AdviseLargePages(void* AMemory, std::size_t ABytes)
{
#ifdef MADV_HUGEPAGE
  if (AMemory && ABytes)
    madvise(AMemory, ABytes, MADV_HUGEPAGE);
#else
  (void)AMemory;
  (void)ABytes;
#endif
}

void Populate(void* AMemory, std::size_t ABytes)
{
  if (!AMemory || !ABytes)
    return;
#ifdef MADV_POPULATE_WRITE
  if (madvise(AMemory, ABytes, MADV_POPULATE_WRITE) == 0)
    return;
#endif
  // Older systems: a write into every small page (the region is zero already).
  auto* bytes = static_cast<volatile char*>(AMemory);
  const long page = sysconf(_SC_PAGESIZE);
  const std::size_t step = page > 0 ? static_cast<std::size_t>(page) : 4096;
  for (std::size_t at = 0; at < ABytes; at += step)
    bytes[at] = 0;
}

void Discard(void* ABegin, std::size_t ABytes)
{
  if (!ABegin || !ABytes)
    return;
  const long size = sysconf(_SC_PAGESIZE);
  const std::uintptr_t page = size > 0 ? static_cast<std::uintptr_t>(size) : 4096;
  const auto begin = reinterpret_cast<std::uintptr_t>(ABegin);
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t last = (begin + ABytes) & ~(page - 1);
  if (last > first)
    madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void ReturnFreeHeap()
{
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

} // namespace sxLargeMemory
