#include "platform/sxLargeMemory.h"

#include <cstdlib>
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

#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
TEST(LargePageHeap, TheRestartedProcessPutsTheUsersSettingsBackForItsChildren)
{
  // What the first process leaves for the restarted one: the user's settings, "-" for none.
  struct TCase
  {
    const char* Kept;
    const char* Expected; // null: not set
  };
  const TCase cases[] = {{"-", nullptr}, {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2"}};
  for (const TCase& c : cases) {
    setenv("TALLYRA_LARGE_PAGE_HEAP", c.Kept, 1);
    setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1);
    sxLargeMemory::UseLargePageHeap(nullptr);
    EXPECT_EQ(std::getenv("TALLYRA_LARGE_PAGE_HEAP"), nullptr) << c.Kept;
    const char* now = std::getenv("GLIBC_TUNABLES");
    if (c.Expected)
      EXPECT_STREQ(now, c.Expected);
    else
      EXPECT_EQ(now, nullptr) << c.Kept;
  }
  unsetenv("GLIBC_TUNABLES");
}
#endif
