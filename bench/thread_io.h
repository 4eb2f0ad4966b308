#pragma once
// What the calling thread has written and the pages it has faulted in, counted by the kernel:
// the work of a statement in counts, beside its time on a shared machine. SQLite writes each
// page of a transaction to its log file with a write of its own (4 kB and a frame header), and
// reads the database's pages through its memory mapping, each page first touched a fault.
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The processor time of the process's threads other than the calling one (its background
// workers: the search's merging, the log's copier), in milliseconds, from /proc.
inline double otherThreadsCpuMs() {
  double ms = 0;
  const long tick = sysconf(_SC_CLK_TCK);
  const pid_t self = gettid();
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] == '.' || std::atoi(e->d_name) == self) continue;
      const std::string path = std::string("/proc/self/task/") + e->d_name + "/stat";
      if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[1024];
        const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[n] = 0;
        // After the name in parentheses: the state, then the 11th and 12th fields on are utime, stime.
        const char* p = std::strrchr(buf, ')');
        unsigned long long utime = 0, stime = 0;
        if (p && std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) == 2)
          ms += static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(tick);
      }
    }
    closedir(d);
  }
  return ms;
}

}  // namespace crv::bench
