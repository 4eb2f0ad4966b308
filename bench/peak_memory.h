#pragma once
// The resident memory of the benchmark's process, from the kernel's own count: a report
// that streams keeps its peak flat however many rows it reads.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "platform/web/heap.h"

namespace crv::bench {

// The allocator as a session's worker process sets it (web::allocateForOneSession). A
// report's memory and processor time are a session's only under the same settings: the
// defaults give each thread an arena of its own and keep freed memory longer. Called first
// thing in main, before any thread starts; CRV_BENCH_DEFAULT_ALLOCATOR=1 keeps the defaults
// (to compare).
inline void allocateAsASession() {
  if (const char* v = std::getenv("CRV_BENCH_DEFAULT_ALLOCATOR"); v && *v && std::string(v) != "0") return;
  web::allocateForOneSession();
}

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

// The peaks of the two kinds of resident memory while it lives, sampled every few
// milliseconds: the process's own (RssAnon: what it allocated) and the file pages it maps
// (RssFile: a database read through a mapping is the system's cached copy of the file,
// shared with every process that maps it and dropped first when memory is short).
class RssSampler {
 public:
  RssSampler() : anon_(statusKb("RssAnon:")), file_(statusKb("RssFile:")), thread_([this] { run(); }) {}
  ~RssSampler() { stop(); }
  RssSampler(const RssSampler&) = delete;
  RssSampler& operator=(const RssSampler&) = delete;
  void stop() {
    if (!thread_.joinable()) return;
    done_ = true;
    thread_.join();
    sample();
  }
  long peakAnonKb() const { return anon_; }
  // The sampling thread's own processor time, once stopped (to take off the process's).
  double cpuMs() const { return cpuMs_; }
  long peakFileKb() const { return file_; }

 private:
  void sample() {
    anon_ = std::max(anon_.load(), statusKb("RssAnon:"));
    file_ = std::max(file_.load(), statusKb("RssFile:"));
  }
  void run() {
    while (!done_) {
      sample();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    clockid_t id;
    timespec ts{};
    if (pthread_getcpuclockid(pthread_self(), &id) == 0 && clock_gettime(id, &ts) == 0)
      cpuMs_ = static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
  }
  std::atomic<long> anon_, file_;
  std::atomic<bool> done_{false};
  double cpuMs_ = 0;  // written by the thread before it ends, read after the join
  std::thread thread_;
};

}  // namespace crv::bench
