#pragma once
// What the calling thread has written and the pages it has faulted in, counted by the kernel:
// the work of a statement in counts, beside its time on a shared machine. SQLite writes each
// page of a transaction to its log file with a write of its own (4 kB and a frame header), and
// reads the database's pages through its memory mapping, each page first touched a fault.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace crv::bench {

struct ThreadIo {
  std::int64_t written = 0;  // bytes, by write() and its kin
  std::int64_t faults = 0;   // pages faulted in, minor and major

  static ThreadIo now() {
    ThreadIo t;
    if (std::FILE* f = std::fopen("/proc/thread-self/io", "r")) {
      char key[32];
      long long v = 0;
      while (std::fscanf(f, "%31s %lld", key, &v) == 2)
        if (std::strcmp(key, "wchar:") == 0) t.written = v;
      std::fclose(f);
    }
    rusage r{};
    if (getrusage(RUSAGE_THREAD, &r) == 0) t.faults = r.ru_minflt + r.ru_majflt;
    return t;
  }
  ThreadIo operator-(const ThreadIo& o) const { return {written - o.written, faults - o.faults}; }
  // Database pages written, at 4 kB a page.
  double pages() const { return static_cast<double>(written) / 4096.0; }
};

}  // namespace crv::bench
