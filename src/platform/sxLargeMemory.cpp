#include "platform/sxLargeMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

namespace {

constexpr char HeapSetting[] = "glibc.malloc.hugetlb";
// The free room the heap keeps at its top, asked for at once and advised for large pages: only
// address space until it is written, larger than the heap of any file the program opens.
constexpr std::size_t HeapReserve = std::size_t{1} << 30;
// The heap's own limit for a block it maps apart once it has to grow (glibc's moving threshold
// stops there): while the reserve lasts, every block comes from it.
constexpr std::size_t HeapBlockLimit = std::size_t{32} << 20;
// A block the heap has to grow for, which makes it take the reserve as well.
constexpr std::size_t GrowingBlock = std::size_t{16} << 20;
// glibc's own top pad.
constexpr std::size_t DefaultTopPad = std::size_t{128} << 10;
[[maybe_unused]] bool GHeapReserved = false; // read only where the heap can be reserved

// The kernel's large-page mode as it lists it ("always [madvise] never"); empty if unknown.
std::string LargePageMode()
{
  std::string mode;
  std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), mode);
  return mode;
}

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Grows the heap by the reserve and asks large pages for the new room (the system marks the
// range, so that every later first write there takes a large page).
bool ReserveHeap()
{
  auto* const before = static_cast<char*>(sbrk(0));
  void* block = std::malloc(GrowingBlock);
  if (!block)
    return false;
  std::free(block);
  auto* const after = static_cast<char*>(sbrk(0));
  if (before == reinterpret_cast<char*>(-1) || after <= before)
    return false;
  const long size = sysconf(_SC_PAGESIZE);
  const std::uintptr_t page = size > 0 ? static_cast<std::uintptr_t>(size) : 4096;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(before) + page - 1) & ~(page - 1);
  AdviseLargePages(reinterpret_cast<void*>(first), static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(after) - first));
  return true;
}
#endif

} // namespace

void ReturnFreeHeap()
{
#ifdef __GLIBC__
  malloc_trim(0);
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
  // The trim gave the advised room back with the rest: take fresh room again.
  if (GHeapReserved)
    ReserveHeap();
#endif
#endif
}

bool LargePagesOnRequest(const char* AThpMode)
{
  // The kernel gives large pages on request in the modes "always" and "madvise" only.
  return AThpMode && (std::strstr(AThpMode, "[always]") || std::strstr(AThpMode, "[madvise]"));
}

bool LargePagesGiven()
{
  static const bool given = [] {
    const std::string mode = LargePageMode();
    return LargePagesOnRequest(mode.empty() ? nullptr : mode.c_str());
  }();
  return given;
}

bool LargePageHeapWanted(const char* ATunables, const char* AThpMode)
{
  return LargePagesOnRequest(AThpMode) && !(ATunables && std::strstr(ATunables, HeapSetting));
}

void UseLargePageHeap()
{
#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  if (GHeapReserved)
    return;
  const std::string mode = LargePageMode();
  if (!LargePageHeapWanted(std::getenv("GLIBC_TUNABLES"), mode.empty() ? nullptr : mode.c_str()))
    return;
  // Every growth keeps the reserve ahead, and giving memory back at a free leaves it; the
  // mapping threshold is fixed where glibc's moving one would end.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(HeapBlockLimit));
  mallopt(M_TOP_PAD, static_cast<int>(HeapReserve));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(HeapReserve + 2 * HeapBlockLimit));
  GHeapReserved = ReserveHeap();
  if (!GHeapReserved) {
    // No room for the reserve: the heap grows as it needs, as it would have.
    mallopt(M_TOP_PAD, static_cast<int>(DefaultTopPad));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * HeapBlockLimit));
  }
#endif
}

} // namespace sxLargeMemory
