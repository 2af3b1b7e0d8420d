#include "platform/sxLargeMemory.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>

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

TEST(LargePageHeap, TheRestartedProcessIsListedUnderItsExecutablesNameNotAsExe)
{
  // What a start through /proc/self/exe leaves: the process named after the link.
  std::string before;
  std::getline(std::ifstream("/proc/self/comm"), before);
  prctl(PR_SET_NAME, "exe", 0, 0, 0);
  setenv("TALLYRA_LARGE_PAGE_HEAP", "-", 1);
  sxLargeMemory::UseLargePageHeap(nullptr);
  std::string now;
  std::getline(std::ifstream("/proc/self/comm"), now);
  prctl(PR_SET_NAME, before.c_str(), 0, 0, 0);
  unsetenv("GLIBC_TUNABLES");
  EXPECT_EQ(now, std::string("tests_platform").substr(0, 15));
}
#endif
