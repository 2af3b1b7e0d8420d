#include "platform/sxLargeMemory.h"

#include "platform/sxProcessName.h"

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

void ReturnFreeHeap()
{
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

namespace {

constexpr char HeapSetting[] = "glibc.malloc.hugetlb";
// Set in the restarted process only, holding the settings the user had ("-" for none), so
// that they are put back and the program's own children start as they would have.
constexpr char RestartedMark[] = "TALLYRA_LARGE_PAGE_HEAP";

// The kernel's large-page mode as it lists it ("always [madvise] never"); empty if unknown.
std::string LargePageMode()
{
  std::string mode;
  std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), mode);
  return mode;
}

} // namespace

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

std::optional<std::string> LargePageHeapTunables(const char* ATunables, const char* AThpMode)
{
  if (!LargePagesOnRequest(AThpMode))
    return std::nullopt;
  std::string tunables = ATunables ? ATunables : "";
  if (tunables.find(HeapSetting) != std::string::npos)
    return std::nullopt;
  if (!tunables.empty())
    tunables += ':';
  tunables += HeapSetting;
  tunables += "=1";
  return tunables;
}

void UseLargePageHeap(char** AArgv)
{
#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  if (const char* previous = std::getenv(RestartedMark)) {
    const std::string kept = previous;
    if (kept == "-")
      unsetenv("GLIBC_TUNABLES");
    else
      setenv("GLIBC_TUNABLES", kept.c_str(), 1);
    unsetenv(RestartedMark);
    // Started through /proc/self/exe, the process would be listed as "exe".
    sxProcessName::NameAfterExecutable();
    return;
  }
  if (!AArgv || !AArgv[0])
    return;
  const std::string mode = LargePageMode();
  const char* present = std::getenv("GLIBC_TUNABLES");
  const std::optional<std::string> tunables = LargePageHeapTunables(present, mode.empty() ? nullptr : mode.c_str());
  if (!tunables)
    return;
  const std::string kept = present ? present : "-";
  setenv(RestartedMark, kept.c_str(), 1);
  setenv("GLIBC_TUNABLES", tunables->c_str(), 1);
  execv("/proc/self/exe", AArgv);
  // Not restarted: everything as it was.
  if (present)
    setenv("GLIBC_TUNABLES", kept.c_str(), 1);
  else
    unsetenv("GLIBC_TUNABLES");
  unsetenv(RestartedMark);
#else
  (void)AArgv;
#endif
}

} // namespace sxLargeMemory
