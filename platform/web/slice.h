#pragma once
// The length of the turn on a core that the system gives a thread before another runnable one
// of the same weight may take it.
//
// The server's threads and the sessions' workers mostly wait (for a request, for the worker,
// for the browser), wake, run well under a millisecond and wait again; a page down wakes one
// after another of them. On a machine whose cores other programs keep busy, a woken thread
// with the usual turn (a few milliseconds on Linux) mostly waits for the running program's
// turn to end before it gets a core, once on every hand-off. Asking for a short turn lets a
// woken thread take the core at once. It changes when the thread runs, not how much of the
// processor it gets (its weight, the nice value, stays as it is), so the busy programs lose
// nothing of their share. Work that runs long (a password check) keeps the usual turn: it
// has no wait to cut and would only be switched out more often.
//
// Linux 6.12 and later (sched_attr's sched_runtime for the usual policies); an older system
// ignores it or refuses it, and nothing changes.
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>

namespace crv::web {

// The shortest turn Linux grants.
inline constexpr std::chrono::microseconds kShortTurn{100};

namespace turn_detail {

// The kernel's struct sched_attr (with the utilisation bounds), which the C library does not
// declare everywhere.
struct SchedAttr {
  std::uint32_t size;
  std::uint32_t sched_policy;
  std::uint64_t sched_flags;
  std::int32_t sched_nice;
  std::uint32_t sched_priority;
  std::uint64_t sched_runtime;  // for the usual policies: the turn asked for, 0 the usual one
  std::uint64_t sched_deadline;
  std::uint64_t sched_period;
  std::uint32_t sched_util_min;
  std::uint32_t sched_util_max;
};
inline constexpr std::uint64_t kResetOnFork = 0x01;  // SCHED_FLAG_RESET_ON_FORK

inline bool current(SchedAttr& a) {
  std::memset(&a, 0, sizeof a);
  return ::syscall(SYS_sched_getattr, 0, &a, sizeof a, 0) == 0;
}

// The calling thread's turn set to `runtime` nanoseconds (0: the usual one). The call sets the
// policy and the nice value too, so they go back as they were read: a thread given another
// policy on purpose is left alone, and a lowered one stays lowered.
inline bool setTurn(std::uint64_t runtime) {
  SchedAttr a;
  if (!current(a)) return false;
  if (a.sched_policy != SCHED_OTHER && a.sched_policy != SCHED_BATCH) return false;
  a.size = sizeof a;
  a.sched_flags &= kResetOnFork;
  a.sched_runtime = runtime;
  a.sched_deadline = a.sched_period = 0;
  return ::syscall(SYS_sched_setattr, 0, &a, 0) == 0;
}

}  // namespace turn_detail

// Asks for a short turn for the calling thread, and so for the threads and processes it starts
// from now on (they inherit it). False when the system refused (or has no such turn).
inline bool askShortTurn() {
  return turn_detail::setTurn(static_cast<std::uint64_t>(std::chrono::nanoseconds(kShortTurn).count()));
}
// The system's usual turn again for the calling thread.
inline bool usualTurn() { return turn_detail::setTurn(0); }

// The calling thread's turn as the system has it now; zero when it cannot say.
inline std::chrono::nanoseconds currentTurn() {
  turn_detail::SchedAttr a;
  if (!turn_detail::current(a)) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(static_cast<std::int64_t>(a.sched_runtime));
}

}  // namespace crv::web
