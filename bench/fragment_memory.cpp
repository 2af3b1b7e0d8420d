// Leaves the system's free memory in small pieces, as on a desktop that has run for days: it
// takes most of the memory the system has available, writes every small page of it, then gives
// every other one back, so that no large page is free anywhere while it runs (it holds half of
// what it took; for a moment, all of it). A program started
// meanwhile gets large pages only by the kernel moving memory about (compaction), which is
// what the open-time measurement of a heap setting must also see.
//   fragment_memory [MB]   MB defaults to the system's available memory less 2 GB;
// it prints "fragmented" when done and holds the memory until a signal ends it.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

long AvailableMegabytes()
{
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  long value = 0;
  std::string unit;
  while (meminfo >> name >> value >> unit)
    if (name == "MemAvailable:")
      return value / 1024;
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  long megabytes = argc > 1 ? std::atol(argv[1]) : AvailableMegabytes() - 2048;
  if (megabytes <= 0) {
    std::fprintf(stderr, "fragment_memory: no memory to fragment\n");
    return 1;
  }
  const std::size_t bytes = static_cast<std::size_t>(megabytes) << 20;
  auto* memory = static_cast<char*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (memory == MAP_FAILED) {
    std::perror("fragment_memory: mmap");
    return 1;
  }
  // The first to go should the system run out of memory meanwhile.
  std::ofstream("/proc/self/oom_score_adj") << 1000;
  // Small pages only: a large page here would be given back whole. Every page is written before
  // any is given back: a page given back early would only be taken again by the next write.
  madvise(memory, bytes, MADV_NOHUGEPAGE);
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#ifdef MADV_POPULATE_WRITE
  // In one call: far faster than a fault per page.
  if (madvise(memory, bytes, MADV_POPULATE_WRITE) != 0)
#endif
    for (std::size_t at = 0; at < bytes; at += page)
      memory[at] = 1;
  for (std::size_t at = page; at < bytes; at += 2 * page)
    madvise(memory + at, page, MADV_DONTNEED);
  std::printf("fragmented %ld MB (%ld MB held)\n", megabytes, megabytes / 2);
  std::fflush(stdout);
  for (;;)
    pause();
  return 0;
}
