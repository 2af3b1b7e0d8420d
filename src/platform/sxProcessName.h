#pragma once
// The name the system shows for the program's process (in its process lists, and to whoever
// looks a process up by name). A process started again through /proc/self/exe is named after
// that link, "exe", unless it names itself again.

#include <string>
#include <string_view>

namespace sxProcessName {

// The process name of a program started from the file AExecutable (the target of
// /proc/self/exe): the file's name, without the " (deleted)" the system adds once the file is
// gone, cut to the system's 15 bytes. Empty when AExecutable names no file.
std::string FromExecutable(std::string_view AExecutable);

// Names the running process after its executable file; failures are ignored.
void NameAfterExecutable();

} // namespace sxProcessName
