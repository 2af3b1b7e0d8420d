/*
 * Checks that FromExecutable keeps only the last path component, drops a trailing " (deleted)",
 * and cuts the name to fifteen bytes. A path ending in a slash, or an empty one, gives an empty
 * name.
 */
#include "platform/sxProcessName.h"

#include <gtest/gtest.h>

TEST(ProcessName, IsTheExecutablesFileNameCutToFifteenBytes)
{
  struct TCase
  {
    const char* Name;
    const char* Executable;
    const char* Expected;
  };
  const TCase cases[] = {
    {"a path", "/usr/bin/tallyra", "tallyra"},
    {"a bare name", "tallyra", "tallyra"},
    {"the file replaced since the start", "/opt/tallyra/tallyra (deleted)", "tallyra"},
    {"a long name", "/usr/local/bin/tallyra-with-a-long-name", "tallyra-with-a-"},
    {"a folder", "/usr/bin/", ""},
    {"nothing", "", ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(sxProcessName::FromExecutable(c.Executable), c.Expected) << c.Name;
}
