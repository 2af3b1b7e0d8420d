#include "platform/sxLargeMemory.h"

#include <gtest/gtest.h>

TEST(LargePageHeap, RestartsOnlyWhereLargePagesAreGivenAndNotYetAskedFor)
{
  struct TCase
  {
    const char* Name;
    const char* Tunables;
    const char* Mode;
    std::optional<std::string> Expected;
  };
  const TCase cases[] = {
    {"on request, nothing set", nullptr, "always [madvise] never", "glibc.malloc.hugetlb=1"},
    {"always", nullptr, "[always] madvise never", "glibc.malloc.hugetlb=1"},
    {"the user's settings kept", "glibc.malloc.arena_max=2", "always [madvise] never",
     "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
    {"set but empty", "", "always [madvise] never", "glibc.malloc.hugetlb=1"},
    {"never", nullptr, "always madvise [never]", std::nullopt},
    {"mode unknown", nullptr, nullptr, std::nullopt},
    {"asked for already (or the user said no)", "glibc.malloc.hugetlb=0", "[always] madvise never", std::nullopt},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(sxLargeMemory::LargePageHeapTunables(c.Tunables, c.Mode), c.Expected) << c.Name;
}
