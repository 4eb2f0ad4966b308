#pragma once
// Slows password guessing: after a few wrong passwords for a user name, or from an
// address, further attempts for that name or from that address are refused until a delay
// has passed, and the delay doubles with each further failure. Refusing (rather than
// sleeping on the request) holds no server thread, so other users are never kept waiting
// and a guesser gains nothing by opening more connections. For the same reason only one
// check per user name (and a few per address) may run at once: otherwise a burst of
// parallel guesses would all be checked before the first failure counted.
//
// An office signs in from one address: when its checks are all taken, a further sign-in
// that has given no cause to be slowed waits for its turn, first come first served and for
// a bounded time, rather than being sent away to try its luck again.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace crv::web {

struct SignInLimits {
  int free_user_failures = 3;      // wrong passwords for one user name before it is slowed
  int free_address_failures = 10;  // from one address (an office may share one)
  int checks_per_user = 1;         // sign-in checks running at once
  int checks_per_address = 8;
  std::chrono::seconds first_delay{2};
  std::chrono::seconds max_delay{300};
  // A user name's delay for attempts from other addresses than the failing ones stops
  // growing here, so guesses from one address cannot keep the user out everywhere; the
  // guessing address itself is slowed up to max_delay for that name.
  std::chrono::seconds max_user_delay{60};
  std::chrono::seconds forget_after{3600};  // a record with no failure for this long is dropped
  std::size_t max_records = 100000;         // per kind; the oldest go first beyond this
  // How long a sign-in may wait for its turn among its address's checks, and how many may
  // wait at once per address (each holds a request thread meanwhile).
  std::chrono::milliseconds address_queue_wait{15000};
  std::size_t max_waiting_per_address = 32;
};

class SignInThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Outcome { Succeeded, Failed, Unknown };
  // Why an attempt was not admitted.
  enum class Refusal {
    None,         // admitted
    Slowed,       // wrong passwords for the name or from the address
    UserBusy,     // a sign-in of the same name is being checked
    AddressBusy,  // the address's checks are taken and its queue is full or timed out
  };
  struct Admission {
    Refusal refusal = Refusal::None;
    Clock::duration wait{};  // for a refusal: when to try again
  };

  explicit SignInThrottle(SignInLimits limits = {});

  // Admits a sign-in attempt, waiting for a turn among its address's checks as the limits
  // allow (holding the calling thread), or refuses it with the reason. `now` dates what the
  // attempt records; the wait itself runs on the steady clock. Every admitted attempt is
  // closed with finish().
  Admission admit(const std::string& user, const std::string& address, Clock::time_point now);

  // Admits a sign-in attempt (zero) or says how long it must wait first, never waiting
  // itself (nor passing sign-ins that wait their turn). Every admitted attempt is closed
  // with finish(). User names are compared without regard to ASCII
  // case. `busy`, when given, tells whether the wait is only for checks still running
  // (no wrong password is the cause).
  Clock::duration begin(const std::string& user, const std::string& address, Clock::time_point now,
                        bool* busy = nullptr);
  // A failure counts against the user name and the address. Success clears the user
  // name's record; the address keeps its own, so one good account cannot be used to
  // wash out guesses at others. Unknown (the check itself failed) counts for neither.
  void finish(const std::string& user, const std::string& address, Outcome outcome, Clock::time_point now);
  void forgetOld(Clock::time_point now);
  // Sign-ins waiting for their turn from the address.
  std::size_t waiting(const std::string& address);

  // The delay that follows the given number of failures when `free` of them are free. The
  // passwords that confirm an action in a session are slowed by the same rule (frame/).
  static Clock::duration delayAfter(int failures, int free, const SignInLimits& limits) {
    if (failures <= free) return Clock::duration::zero();
    const int doublings = failures - free - 1;
    Clock::duration delay = limits.first_delay;
    for (int i = 0; i < doublings && delay < limits.max_delay; ++i) delay *= 2;
    return std::min<Clock::duration>(delay, limits.max_delay);
  }

 private:
  struct Record {
    int failures = 0;
    int checking = 0;
    Clock::time_point last_failure{};
  };
  using Records = std::map<std::string, Record>;

  Record& at(Records& records, const std::string& key, Clock::time_point now);
  Clock::duration waitFor(const Records& records, const std::string& key, int free, Clock::time_point now,
                          Clock::duration cap) const;
  static int running(const Records& records, const std::string& key);
  static std::string pairKey(const std::string& name, const std::string& address);
  void sweepOld(Records& records, Clock::time_point now);
  // Under mutex_: the attempt's answer when nothing needs waiting for (slowed, the name
  // busy, or admitted); nullopt when only the address's checks (or those waiting before
  // it) stand in its way.
  std::optional<Admission> tryNow(const std::string& name, const std::string& address, Clock::time_point now);
  void take(const std::string& name, const std::string& address, Clock::time_point now);

  SignInLimits limits_;
  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  std::map<std::string, std::deque<std::uint64_t>> queues_;  // by address, first come first
  Records users_;
  Records addresses_;
  Records pairs_;  // a user name from one address
};

}  // namespace crv::web
