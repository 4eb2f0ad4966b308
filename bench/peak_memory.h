#pragma once
// The resident memory of the benchmark's process, from the kernel's own count: a report
// that streams keeps its peak flat however many rows it reads.
#include <fstream>
#include <string>

namespace crv::bench {

// A line of /proc/self/status in kilobytes ("VmRSS:" the resident size now, "VmHWM:" its
// peak since the last resetPeak); 0 when it is not there.
inline long statusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string k;
  long value = 0;
  while (status >> k) {
    if (k == key) {
      status >> value;
      return value;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

// Resets the kernel's peak resident size of this process to its present size.
inline void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

}  // namespace crv::bench
