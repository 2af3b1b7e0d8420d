#pragma once
// What a benchmark of a big build reports besides its time: the process's peak resident size
// and the calling thread's user and kernel CPU time.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

// A size line of /proc/self/status ("VmHWM:", "VmRSS:") in bytes; 0 when absent.
inline double StatusBytes(const char* AField)
{
  double result = 0;
  const std::size_t length = std::strlen(AField);
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, AField, length) == 0) {
        result = std::atof(line + length) * 1024;
        break;
      }
    std::fclose(f);
  }
  return result;
}

// Peak resident size of the process in bytes.
inline double PeakResidentBytes()
{
  return StatusBytes("VmHWM:");
}

// Present resident size of the process in bytes.
inline double ResidentBytes()
{
  return StatusBytes("VmRSS:");
}

// User and kernel CPU time of the calling thread in milliseconds. Wall time on this kind of
// machine swings with how fast the host hands out fresh pages (the kernel's share); the user
// share is what the program's own code costs.
struct TsxCpuMs
{
  double User = 0;
  double Kernel = 0;
};

inline TsxCpuMs ThreadCpuMs()
{
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto ms = [](const timeval& AValue) {
    return static_cast<double>(AValue.tv_sec) * 1e3 + static_cast<double>(AValue.tv_usec) / 1e3;
  };
  return {ms(usage.ru_utime), ms(usage.ru_stime)};
}
