/*
 * Gives the running process, on Linux only, a name taken from its executable's file name through
 * prctl. FromExecutable does the text work: it drops a trailing " (deleted)", keeps what follows
 * the last slash and cuts the result to 15 bytes.
 */
#include "platform/sxProcessName.h"

#if defined(__linux__)
#include <climits>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace sxProcessName {

std::string FromExecutable(std::string_view AExecutable)
{
  constexpr std::string_view deleted = " (deleted)";
  // The suffix is dropped only from a longer string, so "/opt/a/tool (deleted)" gives "tool".
  if (AExecutable.size() > deleted.size() && AExecutable.substr(AExecutable.size() - deleted.size()) == deleted)
    AExecutable.remove_suffix(deleted.size());
  const std::size_t slash = AExecutable.rfind('/');
  if (slash != std::string_view::npos)
    AExecutable.remove_prefix(slash + 1);
  // The system keeps 16 bytes with the closing zero.
  return std::string(AExecutable.substr(0, 15));
}

void NameAfterExecutable()
{
#if defined(__linux__)
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return;
  const std::string name = FromExecutable(std::string_view(path, static_cast<std::size_t>(length)));
  if (!name.empty())
    prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
#endif
}

} // namespace sxProcessName
