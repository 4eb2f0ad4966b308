#pragma once
// Slows password guessing: after a few wrong passwords for a user name, or from an
// address, further attempts for that name or from that address are refused until a delay
// has passed, and the delay doubles with each further failure. Refusing (rather than
// sleeping on the request) holds no server thread, so other users are never kept waiting
// and a guesser gains nothing by opening more connections. For the same reason only one
// check per user name (and a few per address) may run at once: otherwise a burst of
// parallel guesses would all be checked before the first failure counted.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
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
};

class SignInThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Outcome { Succeeded, Failed, Unknown };

  explicit SignInThrottle(SignInLimits limits = {});

  // Admits a sign-in attempt (zero) or says how long it must wait first. Every admitted
  // attempt is closed with finish(). User names are compared without regard to ASCII
  // case. `busy`, when given, tells whether the wait is only for checks still running
  // (no wrong password is the cause).
  Clock::duration begin(const std::string& user, const std::string& address, Clock::time_point now,
                        bool* busy = nullptr);
  // A failure counts against the user name and the address. Success clears the user
  // name's record; the address keeps its own, so one good account cannot be used to
  // wash out guesses at others. Unknown (the check itself failed) counts for neither.
  void finish(const std::string& user, const std::string& address, Outcome outcome, Clock::time_point now);
  void forgetOld(Clock::time_point now);

  // The delay that follows the given number of failures when `free` of them are free.
  static Clock::duration delayAfter(int failures, int free, const SignInLimits& limits);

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

  SignInLimits limits_;
  std::mutex mutex_;
  Records users_;
  Records addresses_;
  Records pairs_;  // a user name from one address
};

}  // namespace crv::web
