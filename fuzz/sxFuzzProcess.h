#pragma once
// What the fuzzer and its seed writer set up once per process: an offscreen application with
// the Russian locale, a pinned clock, silent message boxes, a home folder of their own, the
// program's modules, and the lower inflate cap of sxLoadPath::FuzzInflateCap for data files.

#include <QString>

namespace sxFuzzProcess {

// Sets everything up; the folder to write data files into.
QString Start(int& AArgc, char** AArgv);

} // namespace sxFuzzProcess
