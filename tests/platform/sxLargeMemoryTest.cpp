/*
 * Tests the large-page heap switch of sxLargeMemory. A table checks LargePageHeapWanted against
 * pairs of a GLIBC_TUNABLES value and a transparent huge page mode string. On glibc Linux without
 * AddressSanitizer, a live test turns the heap on, allocates big blocks and reads the process's
 * smaps to see whether their mapping carries the hg flag. It checks once at the start, again after
 * ReturnFreeHeap, and finally checks the top of the brk heap.
 */
#include "platform/sxLargeMemory.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// The mode string marks the active setting in brackets. Per the table, only "never" or an unknown
// (null) mode turns the heap off, and any glibc.malloc.hugetlb entry in the tunables, whatever its
// value, rules it out. Empty or unrelated tunables count as unset.
TEST(LargePageHeap, IsSetUpOnlyWhereLargePagesAreGivenAndTheUserLeftTheHeapsSettingAlone)
{
  struct TCase
  {
    const char* Name;
    const char* Tunables;
    const char* Mode;
    bool Expected;
  };
  const TCase cases[] = {
    {"on request, nothing set", nullptr, "always [madvise] never", true},
    {"always", nullptr, "[always] madvise never", true},
    {"other settings of the user", "glibc.malloc.arena_max=2", "always [madvise] never", true},
    {"set but empty", "", "always [madvise] never", true},
    {"never", nullptr, "always madvise [never]", false},
    {"mode unknown", nullptr, nullptr, false},
    {"the user said no", "glibc.malloc.hugetlb=0", "[always] madvise never", false},
    {"the user asked the C library itself", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", "always [madvise] never",
     false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(sxLargeMemory::LargePageHeapWanted(c.Tunables, c.Mode), c.Expected) << c.Name;
}

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
namespace {

// The flags the system lists for the mapping holding AAddress ("" if none holds it).
std::string MappingFlags(const void* AAddress)
{
  const auto at = reinterpret_cast<std::uintptr_t>(AAddress);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long long begin = 0, end = 0;
    // A range header "begin-end " sets whether AAddress falls inside that mapping, and the first
    // VmFlags line seen while inside is returned whole. Requiring the first space to come after
    // the first dash keeps other lines that start with hex digits from being read as headers.
    if (std::sscanf(line.c_str(), "%llx-%llx ", &begin, &end) == 2 && line.find(' ') > line.find('-'))
      inside = at >= begin && at < end;
    else if (inside && line.rfind("VmFlags:", 0) == 0)
      return line;
  }
  return {};
}

bool AdvisedForLargePages(const void* AAddress)
{
  // The flag is matched with its leading space so that it is found as a token of its own in the
  // space-separated VmFlags list.
  return MappingFlags(AAddress).find(" hg") != std::string::npos;
}

} // namespace

TEST(LargePageHeap, LargeBlocksComeFromRoomAdvisedForLargePagesAlsoAfterTheHeapGaveMemoryBack)
{
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  // Skipped when the tunables name glibc.malloc.hugetlb, since the table shows the heap is then
  // never set up here.
  if (!sxLargeMemory::LargePagesGiven() || (tunables && std::strstr(tunables, "glibc.malloc.hugetlb")))
    GTEST_SKIP() << "the system gives no large pages, or the C library takes them itself";
  sxLargeMemory::UseLargePageHeap();
  sxLargeMemory::UseLargePageHeap(); // once is enough: a second call changes nothing
  for (const char* when : {"at the start", "after memory was given back"}) {
    // a block larger than the C library would take from its heap on its own
    auto* block = static_cast<char*>(std::malloc(std::size_t{40} << 20));
    ASSERT_NE(block, nullptr);
    block[0] = 1;
    // The probe sits 20 MiB into the 40 MiB block, well inside its mapping. On failure the flags
    // of the block's start are printed.
    EXPECT_TRUE(AdvisedForLargePages(block + (std::size_t{20} << 20))) << when << ": " << MappingFlags(block);
    std::free(block);
    // Giving memory back between the two rounds makes the second round allocate from a heap that
    // has shrunk.
    sxLargeMemory::ReturnFreeHeap();
  }
  // sbrk(0) is the current end of the brk heap, so one byte below it is the heap's last byte,
  // which must also be advised.
  EXPECT_TRUE(AdvisedForLargePages(static_cast<char*>(sbrk(0)) - 1)) << MappingFlags(static_cast<char*>(sbrk(0)) - 1);
}
#endif
