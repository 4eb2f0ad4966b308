#include "platform/web/throttle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace crv::web {
namespace {

using namespace std::chrono_literals;
using Clock = SignInThrottle::Clock;
using Outcome = SignInThrottle::Outcome;

TEST(SignInThrottle, DelayDoublesAfterTheFreeFailuresUpToTheLimit) {
  SignInLimits limits;
  limits.first_delay = 2s;
  limits.max_delay = 60s;
  struct Case {
    int failures;
    Clock::duration delay;
  };
  const Case cases[] = {{0, 0s}, {3, 0s}, {4, 2s}, {5, 4s}, {6, 8s}, {8, 32s}, {9, 60s}, {1000, 60s}};
  for (const Case& c : cases)
    EXPECT_EQ(SignInThrottle::delayAfter(c.failures, 3, limits), c.delay) << c.failures << " failures";
}

class ThrottleTest : public ::testing::Test {
 protected:
  ThrottleTest() : throttle(limits()) {}
  static SignInLimits limits() {
    SignInLimits l;
    l.free_user_failures = 2;
    l.free_address_failures = 4;
    l.checks_per_address = 2;
    l.free_names = 4;  // clerks behind one address trying again, none let in yet
    l.first_delay = 10s;
    l.max_delay = 100s;
    l.forget_after = 1h;
    return l;
  }
  // Wrong passwords, each as soon as it is allowed; the clock ends after the last one.
  void fail(const std::string& user, const std::string& address, int times) {
    for (int i = 0; i < times; ++i) {
      for (Clock::duration wait; (wait = throttle.begin({user, address}, now)) > 0s;) now += wait;
      throttle.finish({user, address}, Outcome::Failed, now);
    }
  }
  Clock::time_point now = Clock::time_point{} + 1000h;
  SignInThrottle throttle;
};

TEST_F(ThrottleTest, SlowsTheGuesserForTheNameWhateverItsCaseButNotOtherAddressesOrNames) {
  fail("alice", "10.0.0.1", 3);
  EXPECT_EQ(throttle.begin({"ALICE", "10.0.0.1"}, now), 10s);
  EXPECT_EQ(throttle.begin({"alice", "10.0.0.1"}, now + 4s), 6s);
  // Another address that has given no wrong password for her is checked at once.
  ASSERT_EQ(throttle.begin({"ALICE", "10.0.0.2"}, now), 0s);
  throttle.finish({"ALICE", "10.0.0.2"}, Outcome::Unknown, now);
  ASSERT_EQ(throttle.begin({"bob", "10.0.0.1"}, now), 0s);
  throttle.finish({"bob", "10.0.0.1"}, Outcome::Unknown, now);
  fail("alice", "10.0.0.1", 1);
  EXPECT_EQ(throttle.begin({"alice", "10.0.0.1"}, now), 20s);
}

TEST_F(ThrottleTest, SlowsAnAddressGuessingManyNames) {
  for (const char* user : {"a", "b", "c", "d", "e"}) fail(user, "10.0.0.9", 1);
  EXPECT_EQ(throttle.begin({"zed", "10.0.0.9"}, now), 10s);
  EXPECT_EQ(throttle.begin({"zed", "10.0.0.8"}, now), 0s);
}

TEST_F(ThrottleTest, SuccessClearsThePairButNotTheGuesser) {
  fail("alice", "10.0.0.1", 4);
  ASSERT_EQ(throttle.begin({"alice", "10.0.0.2"}, now), 0s);
  throttle.finish({"Alice", "10.0.0.2"}, Outcome::Succeeded, now);
  EXPECT_EQ(throttle.begin({"alice", "10.0.0.1"}, now), 20s) << "her success elsewhere does not wash out the guesses";
  fail("alice", "10.0.0.3", 2);
  ASSERT_EQ(throttle.begin({"alice", "10.0.0.3"}, now), 0s);
  throttle.finish({"alice", "10.0.0.3"}, Outcome::Succeeded, now);
  fail("alice", "10.0.0.3", 2);  // counted afresh: free again
  EXPECT_EQ(throttle.begin({"alice", "10.0.0.3"}, now), 0s);
  throttle.finish({"alice", "10.0.0.3"}, Outcome::Unknown, now);
  fail("bob", "10.0.0.1", 1);  // the address's fifth failure
  EXPECT_EQ(throttle.begin({"carol", "10.0.0.1"}, now), 10s);
}

TEST_F(ThrottleTest, ParallelAttemptsWaitForTheCheckRunning) {
  ASSERT_EQ(throttle.begin({"alice", "10.0.0.1"}, now), 0s);
  EXPECT_GT(throttle.begin({"Alice", "10.0.0.1"}, now), 0s);  // the same name, from the same address
  ASSERT_EQ(throttle.begin({"bob", "10.0.0.1"}, now), 0s);
  EXPECT_GT(throttle.begin({"carol", "10.0.0.1"}, now), 0s);  // the address's two are busy
  throttle.finish({"alice", "10.0.0.1"}, Outcome::Unknown, now);
  EXPECT_EQ(throttle.begin({"alice", "10.0.0.1"}, now), 0s);
}

// Guesses from a few addresses, for over an hour as fast as each is let: each guessing address
// stays slowed for the name, up to the full delay, while a sixth address, and a browser that
// signed in as the user before (even from a guessing address), are checked at once.
TEST_F(ThrottleTest, OthersGuessesNeverKeepTheUserOut) {
  for (int round = 0; round < 40; ++round)
    for (const char* guesser : {"10.0.0.61", "10.0.0.62", "10.0.0.63", "10.0.0.64", "10.0.0.65"})
      fail("alice", guesser, 1);
  fail("alice", "10.0.0.61", 1);
  EXPECT_EQ(throttle.begin({"alice", "10.0.0.61"}, now), 100s) << "the guesser stays slowed, by the full delay";
  bool busy = true;
  ASSERT_EQ(throttle.begin({"alice", "10.0.0.2"}, now, &busy), 0s);
  throttle.finish({"alice", "10.0.0.2"}, Outcome::Succeeded, now);
  ASSERT_EQ(throttle.begin({"alice", "10.0.0.61", "device-1"}, now), 0s);
  throttle.finish({"alice", "10.0.0.61", "device-1"}, Outcome::Succeeded, now);
}

// Every wrong password for the name from an address draws on the name's budget: once it is
// spent, an address that has guessed before waits for its refill (never longer), while an
// address with nothing against it is checked at once, and its wrong password then starts its
// own slowing at once. A known device draws on nothing but its own.
TEST(SignInThrottleBudget, PastTheNamesBudgetTheGuesserPays) {
  SignInLimits limits;
  limits.free_user_failures = 2;
  limits.user_budget = 3;
  limits.user_budget_refill = 30s;
  limits.first_delay = 60s;
  SignInThrottle throttle(limits);
  auto now = Clock::time_point{} + 1000h;
  for (const char* guesser : {"10.0.1.1", "10.0.1.2", "10.0.1.3"}) {
    ASSERT_EQ(throttle.begin({"alice", guesser}, now), 0s) << guesser;
    throttle.finish({"alice", guesser}, Outcome::Failed, now);
  }
  const Clock::duration wait = throttle.begin({"alice", "10.0.1.1"}, now);
  EXPECT_GT(wait, 0s) << "within its own free failures, but the name's budget is spent";
  EXPECT_LE(wait, 30s);
  EXPECT_EQ(throttle.begin({"bob", "10.0.1.1"}, now), 0s) << "another name's budget is its own";
  throttle.finish({"bob", "10.0.1.1"}, Outcome::Unknown, now);
  ASSERT_EQ(throttle.begin({"alice", "10.0.1.4"}, now), 0s) << "an address with nothing against it";
  throttle.finish({"alice", "10.0.1.4"}, Outcome::Failed, now);
  EXPECT_GT(throttle.begin({"alice", "10.0.1.4"}, now), 0s);
  ASSERT_EQ(throttle.begin({"alice", "10.0.1.4", "device-1"}, now), 0s);
  throttle.finish({"alice", "10.0.1.4", "device-1"}, Outcome::Unknown, now);
  EXPECT_EQ(throttle.begin({"alice", "10.0.1.4"}, now + 30s), 30s) << "its guess past the budget was its last free one";
  EXPECT_EQ(throttle.begin({"alice", "10.0.1.1"}, now + 30s), 0s) << "the budget refills";
  throttle.finish({"alice", "10.0.1.1"}, Outcome::Unknown, now + 30s);
  throttle.clearUser("ALICE");  // the administrator
  for (const char* address : {"10.0.1.1", "10.0.1.4"}) {
    ASSERT_EQ(throttle.begin({"alice", address}, now), 0s) << address;
    throttle.finish({"alice", address}, Outcome::Unknown, now);
  }
}

// Fifty addresses guess one name for two hours, each as often as it is let. A new browser of
// the user (an address with nothing against it) is checked at once all along; one whose
// address gave a wrong password (the user mistyped) waits one refill at most; the guessers
// get few guesses in all. Once they stop, nobody is kept out past one refill.
TEST(SignInThrottleBudget, FiftyGuessingAddressesKeepNoBrowserOutLong) {
  SignInLimits limits;  // as the server runs
  SignInThrottle throttle(limits);
  auto now = Clock::time_point{} + 1000h;
  std::vector<std::string> guessers;
  for (int i = 1; i <= 50; ++i) guessers.push_back("10.5.0." + std::to_string(i));
  ASSERT_EQ(throttle.begin({"alice", "10.6.0.1"}, now), 0s);
  throttle.finish({"alice", "10.6.0.1"}, Outcome::Failed, now);  // she mistyped there
  int guesses = 0, browsers = 0;
  Clock::duration longest{};
  const auto start = now;
  for (int second = 0; second < 7200; ++second, now += 1s) {
    for (const std::string& g : guessers)
      if (throttle.begin({"alice", g}, now) == 0s) {
        throttle.finish({"alice", g}, Outcome::Failed, now);
        ++guesses;
      }
    if (second % 97 == 0) {
      const std::string fresh = "10.7." + std::to_string(browsers / 250) + "." + std::to_string(browsers % 250 + 1);
      ++browsers;
      ASSERT_EQ(throttle.begin({"Alice", fresh}, now), 0s) << "a new browser, " << second << " s in";
      throttle.finish({"Alice", fresh}, Outcome::Unknown, now);
      longest = std::max(longest, throttle.begin({"alice", "10.6.0.1"}, now));
      throttle.finish({"alice", "10.6.0.1"}, Outcome::Unknown, now);
    }
  }
  EXPECT_LE(longest, limits.user_budget_refill) << "where she mistyped";
  const auto refills = static_cast<int>((now - start) / limits.user_budget_refill);
  EXPECT_LE(guesses, limits.user_budget + 50 + refills + 1);
  EXPECT_EQ(throttle.begin({"alice", "10.6.0.1"}, now + limits.user_budget_refill), 0s)
      << "once they stop, one refill lets her in";
}

// An attacker with an address for every guess (five new ones a second for an hour) gets few
// guesses at the name: past its budgets, a new address waits for their refills like any
// other, and a new browser of the user is told to wait one refill at most.
TEST(SignInThrottleBudget, AnAddressForEveryGuessBuysFewGuesses) {
  SignInLimits limits;  // as the server runs
  SignInThrottle throttle(limits);
  auto now = Clock::time_point{} + 1000h;
  const auto start = now;
  int guesses = 0, next = 0;
  Clock::duration longest{};
  const auto address = [](int n) {
    return "10." + std::to_string(n / 62500 + 100) + "." + std::to_string(n / 250 % 250) + "." + std::to_string(n % 250 + 1);
  };
  for (int second = 0; second < 3600; ++second, now += 1s) {
    for (int k = 0; k < 5; ++k) {
      const std::string a = address(next++);
      if (throttle.begin({"alice", a}, now) != 0s) continue;
      throttle.finish({"alice", a}, Outcome::Failed, now);
      ++guesses;
    }
    if (second % 61 == 0) {
      const std::string mine = address(next++);
      const Clock::duration wait = throttle.begin({"alice", mine}, now);
      longest = std::max(longest, wait);
      if (wait == 0s) throttle.finish({"alice", mine}, Outcome::Unknown, now);
    }
  }
  const auto hour = now - start;
  EXPECT_LE(guesses, limits.user_budget + limits.fresh_budget + static_cast<int>(hour / limits.user_budget_refill) +
                         static_cast<int>(hour / limits.fresh_budget_refill) + 2);
  EXPECT_LE(longest, limits.user_budget_refill) << "a new browser of hers";
}

// The /64s of one IPv6 /48 are one guesser once the budget is spent: only the first has nothing
// against it, and the /48 as a whole is slowed past its own free failures. Another /48 is not.
TEST(SignInThrottleBudget, TheSixtyFoursOfASiteAreOneGuesser) {
  SignInLimits limits;
  limits.user_budget = 2;
  limits.free_prefix_failures = 3;
  limits.first_delay = 7s;
  SignInThrottle throttle(limits);
  auto now = Clock::time_point{} + 1000h;
  for (const char* guesser : {"10.0.2.1", "10.0.2.2"}) {
    ASSERT_EQ(throttle.begin({"alice", guesser}, now), 0s);
    throttle.finish({"alice", guesser}, Outcome::Failed, now);
  }
  int admitted = 0;
  for (int i = 0; i < 200; ++i) {
    std::ostringstream a;
    a << "2001:db8:1:" << std::hex << i << "::/64";
    if (throttle.begin({"alice", a.str()}, now) != 0s) continue;
    ++admitted;
    throttle.finish({"alice", a.str()}, Outcome::Failed, now);
  }
  EXPECT_EQ(admitted, 1);
  ASSERT_EQ(throttle.begin({"alice", "2001:db8:2::/64"}, now), 0s) << "another site";
  throttle.finish({"alice", "2001:db8:2::/64"}, Outcome::Unknown, now);
  for (int i = 0; i < 3; ++i) {
    const std::string a = "2001:db8:1:ff0" + std::to_string(i) + "::/64";
    ASSERT_EQ(throttle.begin({"u" + std::to_string(i), a}, now), 0s);
    throttle.finish({"u" + std::to_string(i), a}, Outcome::Failed, now);
  }
  EXPECT_EQ(throttle.begin({"zed", "2001:db8:1:beef::/64"}, now), 7s) << "the site, past its free failures";
  EXPECT_EQ(throttle.begin({"zed", "2001:db8:3::/64"}, now), 0s);
}

// The records are bounded: past max_records the oldest go, an address the user signed in from
// last, so a crowd sending a new name with each wrong password washes out nothing the server
// knows of her: once guessers have spent her name's budgets, a new address waits while hers
// is checked at once.
TEST(SignInThrottleBudget, ACrowdMakingNamesUpWashesNoKnownAddressOut) {
  SignInLimits limits;
  limits.max_records = 16;
  limits.user_budget = 1;
  limits.fresh_budget = 1;
  SignInThrottle throttle(limits);
  auto now = Clock::time_point{} + 1000h;
  ASSERT_EQ(throttle.begin({"alice", "10.0.5.1"}, now), 0s);
  throttle.finish({"alice", "10.0.5.1"}, Outcome::Succeeded, now);
  for (int i = 0; i < 200; ++i) {
    now += 1s;
    const std::string name = 'n' + std::to_string(i), address = std::string("10.0.6.").append(std::to_string(i + 1));
    if (throttle.begin({name, address}, now) == 0s) throttle.finish({name, address}, Outcome::Failed, now);
  }
  for (const char* guesser : {"10.0.7.1", "10.0.7.2", "10.0.7.3"})
    if (throttle.begin({"alice", guesser}, now) == 0s) throttle.finish({"alice", guesser}, Outcome::Failed, now);
  EXPECT_GT(throttle.begin({"alice", "10.0.7.9"}, now), 0s) << "a new address, past both budgets";
  ASSERT_EQ(throttle.begin({"alice", "10.0.5.1"}, now), 0s) << "hers, known still";
  throttle.finish({"alice", "10.0.5.1"}, Outcome::Succeeded, now);
}

TEST_F(ThrottleTest, SaysWhenAnAttemptOnlyWaitsForARunningCheck) {
  bool busy = true;
  ASSERT_EQ(throttle.begin({"alice", "10.0.0.1"}, now, &busy), 0s);
  EXPECT_FALSE(busy);
  EXPECT_GT(throttle.begin({"alice", "10.0.0.1"}, now, &busy), 0s);
  EXPECT_TRUE(busy);
  throttle.finish({"alice", "10.0.0.1"}, Outcome::Unknown, now);
  fail("bob", "10.0.0.1", 3);
  EXPECT_GT(throttle.begin({"bob", "10.0.0.1"}, now, &busy), 0s);
  EXPECT_FALSE(busy);  // slowed after wrong passwords
}

TEST_F(ThrottleTest, ForgetsOldFailures) {
  fail("alice", "10.0.0.1", 2);
  throttle.forgetOld(now + 59min);
  fail("alice", "10.0.0.1", 1);  // still counted: the third is over the free two
  EXPECT_EQ(throttle.begin({"alice", "10.0.0.1"}, now), 10s);
  now += 1h;
  throttle.forgetOld(now);
  fail("alice", "10.0.0.1", 1);  // counting starts again
  EXPECT_EQ(throttle.begin({"alice", "10.0.0.1"}, now), 0s);
}

// Sign-ins in line, as the server runs them: each admitted one is checked (here: at once, in
// the order admitted) and finished, which gives the next its turn. No thread waits.
struct SignInLine {
  explicit SignInLine(SignInLimits limits) : throttle(limits) {}
  // Asks for a turn; the admitted are kept in `checking`, the refused in `refused`.
  void ask(const SignInThrottle::Attempt& a) {
    auto turn = [this, a](const SignInThrottle::Admission& admission) {
      if (admission.refusal == SignInThrottle::Refusal::None) {
        checking.push_back(a);
        order.push_back(a.user);
        most = std::max(most, checking.size());
      } else {
        refused.emplace_back(a.user, admission.refusal);
      }
    };
    if (auto now = throttle.admit(a, t, turn)) turn(*now);
  }
  // Finishes the oldest check.
  void finishOne(Outcome outcome = Outcome::Succeeded) {
    const SignInThrottle::Attempt a = checking.front();
    checking.erase(checking.begin());
    throttle.finish(a, outcome, t);
  }
  SignInThrottle throttle;
  Clock::time_point t = Clock::now();
  std::vector<SignInThrottle::Attempt> checking;
  std::vector<std::string> order;
  std::vector<std::pair<std::string, SignInThrottle::Refusal>> refused;
  std::size_t most = 0;
};

// An office behind one address: more sign-ins at once than may be checked side by side all
// get in, each in its turn, none sent away.
TEST(SignInQueue, EverySignInFromABusyAddressGetsItsTurn) {
  SignInLimits limits;
  limits.checks_at_once = 2;
  SignInLine line(limits);
  for (int i = 0; i < 30; ++i) line.ask({"clerk" + std::to_string(i), "10.1.1.1"});
  // Before any of them is let in the address is one sending many names, and takes one place.
  EXPECT_EQ(line.throttle.waiting("10.1.1.1"), 29u);
  for (int i = 0; i < 100 && !line.checking.empty(); ++i) line.finishOne();
  EXPECT_EQ(line.order.size(), 30u);
  EXPECT_THAT(line.refused, ::testing::IsEmpty());
  EXPECT_LE(line.most, 2u);
  EXPECT_EQ(line.throttle.waiting(""), 0u);
}

// First tries wait newest first (a crowd's burst came before the user's new browser); a name
// asked again from an address that tried it waits behind them.
TEST(SignInQueue, WaitingSignInsGetTheirTurnsAndBusyIsSaidForWhatIsBusy) {
  SignInLimits limits;
  limits.checks_at_once = 1;
  limits.max_waiting_per_address = 3;
  SignInLine line(limits);
  line.ask({"first", "10.2.2.2"});
  ASSERT_EQ(line.order, std::vector<std::string>{"first"});
  // The same name again from there is told that name is being checked, and does not queue.
  line.ask({"FIRST", "10.2.2.2"});
  ASSERT_EQ(line.refused.size(), 1u);
  EXPECT_EQ(line.refused[0].second, SignInThrottle::Refusal::UserBusy);
  for (const char* user : {"b", "c", "d"}) line.ask({user, "10.2.2.2"});
  EXPECT_EQ(line.throttle.waiting("10.2.2.2"), 3u);
  // The line is full: one more is told the server is busy, at once.
  line.ask({"e", "10.2.2.2"});
  ASSERT_EQ(line.refused.size(), 2u);
  EXPECT_EQ(line.refused[1].second, SignInThrottle::Refusal::Busy);
  // Nor may a sign-in that is not waiting pass those that are.
  EXPECT_GT(line.throttle.begin({"f", "10.2.2.2"}, line.t), 0s);
  // Their checks tell nothing (a user let in there would make the address known for every name).
  for (int i = 0; i < 10 && !line.checking.empty(); ++i) line.finishOne(Outcome::Unknown);
  EXPECT_EQ(line.order, (std::vector<std::string>{"first", "d", "c", "b"}));
  line.order.clear();
  line.ask({"x", "10.2.2.3"});
  line.ask({"e", "10.2.2.2"});  // asked before, and refused
  line.ask({"y", "10.2.2.4"});
  for (int i = 0; i < 10 && !line.checking.empty(); ++i) line.finishOne();
  EXPECT_EQ(line.order, (std::vector<std::string>{"x", "y", "e"}));
}

// A wait has its end: past it the sign-in is told the server is busy, and leaves the line.
TEST(SignInQueue, AWaitHasItsEnd) {
  SignInLimits limits;
  limits.checks_at_once = 1;
  limits.queue_wait = 50ms;
  SignInLine line(limits);
  line.ask({"x", "10.3.3.3"});
  line.ask({"y", "10.3.3.3"});
  ASSERT_EQ(line.throttle.waiting("10.3.3.3"), 1u);
  std::this_thread::sleep_for(60ms);
  line.throttle.forgetOld(line.t);
  ASSERT_EQ(line.refused.size(), 1u);
  EXPECT_EQ(line.refused[0], std::pair(std::string("y"), SignInThrottle::Refusal::Busy));
  EXPECT_EQ(line.throttle.waiting(""), 0u);
}

// A wait ends at its limit by itself, though no other sign-in comes and no check ends: the
// sign-in is told the server is busy and leaves the line.
TEST(SignInQueue, AWaitEndsAtItsLimitWithNothingElseHappening) {
  std::mutex m;
  std::condition_variable told;
  std::optional<SignInThrottle::Refusal> answer;
  SignInLimits limits;
  limits.checks_at_once = 1;
  limits.queue_wait = 100ms;
  SignInThrottle throttle(limits);
  const auto now = Clock::now();
  ASSERT_TRUE(throttle.admit({"x", "10.3.4.1"}, now, nullptr).has_value()) << "checked at once";
  ASSERT_FALSE(throttle.admit({"y", "10.3.4.2"}, now, [&](const SignInThrottle::Admission& a) {
    std::lock_guard lock(m);
    answer = a.refusal;
    told.notify_all();
  }));
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(told.wait_for(lock, 60s, [&] { return answer.has_value(); })) << "the wait never ended";
    EXPECT_EQ(*answer, SignInThrottle::Refusal::Busy);
  }
  EXPECT_EQ(throttle.waiting(""), 0u);
  throttle.finish({"x", "10.3.4.1"}, Outcome::Unknown, now);
}

// An address sending sign-ins under many names is a guesser whatever the names: its sign-ins
// rank below a new browser's first try, the more names the lower, even those it sent while
// its names were still few. With the line full of theirs, a new browser of a user takes the
// place of one of them and is checked next; an address that tried two names takes the place
// of one that tried four and goes before it, and nobody else's sign-in is lost.
TEST(SignInQueue, AnAddressSendingManyNamesRanksBelowANewBrowser) {
  SignInLimits limits;
  limits.checks_at_once = 1;
  limits.max_waiting = 12;
  SignInLine line(limits);
  line.ask({"zzz", "10.10.0.1"});  // being checked
  for (int a = 1; a <= 3; ++a)
    for (int n = 0; n < 4; ++n) line.ask({'g' + std::to_string(a) + std::to_string(n), std::string("10.10.1.").append(std::to_string(a))});
  ASSERT_EQ(line.throttle.waiting(""), 12u);
  ASSERT_THAT(line.refused, ::testing::IsEmpty());
  line.ask({"ab", "10.10.2.1"});  // a user's second try under another name
  line.ask({"ab2", "10.10.2.1"});
  ASSERT_EQ(line.refused.size(), 2u) << "two of the guessers' made room";
  line.ask({"kl", "10.10.3.1"});  // a new browser of KL's
  line.ask({"adm", "10.10.3.2", "device-1"});  // a browser that signed in as ADM before
  ASSERT_EQ(line.refused.size(), 4u);
  for (const auto& [user, why] : line.refused) {
    EXPECT_THAT(user, ::testing::StartsWith("g")) << "a guesser gives its place up";
    EXPECT_EQ(why, SignInThrottle::Refusal::Busy);
  }
  for (int i = 0; i < 20 && !line.checking.empty(); ++i) line.finishOne(Outcome::Failed);
  ASSERT_EQ(line.order.size(), 13u);
  EXPECT_EQ(line.order[1], "adm");
  EXPECT_EQ(line.order[2], "kl");
  EXPECT_THAT(std::vector<std::string>(line.order.begin() + 3, line.order.begin() + 5),
              ::testing::UnorderedElementsAre("ab", "ab2"));
}

// Names take turns: a crowd guessing one name from many addresses cannot keep another name's
// sign-in behind all of theirs, and a browser known to its user goes first. The lines are
// bounded in all: past that, a sign-in takes the place of the worst waiting in the longest
// line (of its own name: the oldest first try), and otherwise is told at once the server is
// busy.
TEST(SignInQueue, NamesTakeTurnsAndTheLinesAreBounded) {
  SignInLimits limits;
  limits.checks_at_once = 1;
  limits.max_waiting = 12;
  SignInLine line(limits);
  for (int i = 1; i <= 9; ++i) line.ask({"adm", "10.4.5." + std::to_string(i)});
  line.ask({"bob", "10.4.4.2"});
  line.ask({"alice", "10.4.5.1", "device-1"});
  for (int i = 1; i <= 3; ++i) line.ask({"kl", "10.4.6." + std::to_string(i)});
  // Thirteen would wait: the third for kl takes the place of the oldest waiting for adm.
  ASSERT_EQ(line.refused.size(), 1u);
  EXPECT_EQ(line.refused[0], std::pair(std::string("adm"), SignInThrottle::Refusal::Busy));
  EXPECT_EQ(line.throttle.waiting("10.4.5.2"), 0u);
  EXPECT_EQ(line.throttle.waiting("10.4.5.3"), 1u);
  for (int i = 0; i < 4; ++i) line.finishOne(Outcome::Failed);
  ASSERT_GE(line.order.size(), 5u);
  EXPECT_EQ(line.order[1], "alice");
  EXPECT_THAT(std::vector<std::string>(line.order.begin() + 2, line.order.begin() + 5),
              ::testing::UnorderedElementsAre("adm", "bob", "kl"));
}

// The /64s of one IPv6 /48 share its places in line as one address's: a site cannot fill the
// line whole.
TEST(SignInQueue, TheSixtyFoursOfASiteShareItsPlacesInLine) {
  SignInLimits limits;
  limits.checks_at_once = 1;
  limits.max_waiting_per_address = 8;
  SignInLine line(limits);
  for (int i = 0; i < 20; ++i) {
    std::ostringstream a;
    a << "2001:db8:7:" << std::hex << i << "::/64";
    line.ask({std::string("u").append(std::to_string(i)), a.str()});
  }
  EXPECT_EQ(line.throttle.waiting(""), 8u);
  EXPECT_EQ(line.refused.size(), 20u - 8u - 1u);
  line.ask({"bob", "2001:db8:8::/64"});
  EXPECT_EQ(line.throttle.waiting(""), 9u) << "another site";
}

// A sign-in takes its place in the name's budgets as it joins the line: three hundred
// addresses with nothing against them guessing at once get no more places than the budgets
// hold, the rest are told at once to wait for the refill, and nobody waits for the checks of
// guesses the budgets would refuse. A first try that comes later (the user's new browser) takes
// the place of the oldest guess still waiting and is checked next, as is another name's
// sign-in; the guess it displaced is never checked, nor charged.
TEST(SignInQueue, WaitingSignInsDrawOnTheBudgetsAndANewBrowserGoesFirst) {
  SignInLimits limits;  // as the server runs, but one check at a time
  limits.checks_at_once = 1;
  SignInLine line(limits);
  for (int i = 0; i < 300; ++i) line.ask({"adm", "10.8." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)});
  const std::size_t places = static_cast<std::size_t>(limits.user_budget + limits.fresh_budget);
  EXPECT_EQ(line.throttle.waiting("") + line.checking.size(), places);
  ASSERT_EQ(line.refused.size(), 300 - places);
  for (const auto& [user, why] : line.refused) EXPECT_EQ(why, SignInThrottle::Refusal::Busy) << user;
  // Asking again: each guesser that waits is told so; the others wait for the refill.
  line.refused.clear();
  for (int i = 0; i < 300; ++i) line.ask({"adm", "10.8." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)});
  EXPECT_EQ(line.throttle.waiting("") + line.checking.size(), places);
  for (int i = 0; i < 5; ++i) line.finishOne(Outcome::Failed);
  line.ask({"ADM", "10.9.0.1"});  // her new browser
  line.ask({"kl", "10.9.0.2"});   // another user, whom nobody guesses
  line.finishOne(Outcome::Failed);
  line.finishOne(Outcome::Failed);
  ASSERT_GE(line.order.size(), 8u);
  EXPECT_THAT(std::vector<std::string>(line.order.begin() + 6, line.order.begin() + 8),
              ::testing::UnorderedElementsAre("ADM", "kl"));
}

// Two check places, a crowd of addresses each sending made-up names (none of their sign-ins
// checked yet), and someone who comes after them: whoever is a person, not a guesser, is
// checked as soon as a place frees, before the crowd's next. An address that let users in
// with their right passwords is no stranger to any name, and one mistyped password there
// does not make it one; a person who mistyped the name once is no guesser for it. A made-up
// name from the office ranks as a real one: the line tells nothing of which names are users.
TEST(SignInQueue, APersonGoesBeforeACrowdSendingMadeUpNames) {
  using Attempt = SignInThrottle::Attempt;
  struct Case {
    const char* what;
    std::vector<std::pair<Attempt, Outcome>> before;  // each checked alone, before the crowd came
    Attempt who;
    bool next;  // checked as soon as a place frees
  };
  const std::vector<std::pair<Attempt, Outcome>> office = {{{"u1", "10.20.0.1"}, Outcome::Succeeded},
                                                          {{"u2", "10.20.0.1"}, Outcome::Succeeded},
                                                          {{"u3", "10.20.0.1"}, Outcome::Failed},
                                                          {{"u3", "10.20.0.1"}, Outcome::Succeeded}};
  auto officeAnd = [&](std::vector<std::pair<Attempt, Outcome>> more) {
    std::vector<std::pair<Attempt, Outcome>> all = office;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Case cases[] = {
      {"a clerk new to the office's address", office, {"clerk", "10.20.0.1"}, true},
      {"a made-up name from the office's address", office, {"zqx", "10.20.0.1"}, true},
      {"a clerk after mistyping her own password there",
       officeAnd({{{"clerk", "10.20.0.1"}, Outcome::Failed}}), {"clerk", "10.20.0.1"}, true},
      {"a new browser", {}, {"clerk", "10.20.1.1"}, true},
      {"a user after mistyping the name", {{{"clekr", "10.20.2.1"}, Outcome::Failed}}, {"clerk", "10.20.2.1"}, true},
      {"an address whose first name went unchecked", {{{"clekr", "10.20.4.1"}, Outcome::Unknown}},
       {"clerk", "10.20.4.1"}, false},
      {"an address that tried three names", {{{"abc", "10.20.3.1"}, Outcome::Failed}, {{"abd", "10.20.3.1"}, Outcome::Failed}},
       {"clerk", "10.20.3.1"}, false},
      {"an office's address past its free wrong passwords",
       officeAnd({{{"a1", "10.20.0.1"}, Outcome::Failed}, {{"a1", "10.20.0.1"}, Outcome::Failed},
                  {{"a1", "10.20.0.1"}, Outcome::Failed}, {{"a2", "10.20.0.1"}, Outcome::Failed}}),
       {"clerk", "10.20.0.1"}, false},
  };
  for (const Case& c : cases) {
    SignInLimits limits;
    limits.checks_at_once = 2;
    limits.free_address_failures = 4;
    limits.first_delay = 0s;  // the past wrong passwords leave no wait, only their mark
    SignInLine line(limits);
    for (const auto& [attempt, outcome] : c.before) {
      line.ask(attempt);
      ASSERT_EQ(line.checking.size(), 1u) << c.what;
      line.finishOne(outcome);
    }
    line.order.clear();
    for (int round = 0; round < 4; ++round)
      for (int a = 1; a <= 20; ++a) line.ask({'m' + std::to_string(round) + 'x' + std::to_string(a), std::string("10.21.0.").append(std::to_string(a))});
    ASSERT_EQ(line.checking.size(), 2u) << c.what;
    line.ask(c.who);
    line.finishOne(Outcome::Failed);
    EXPECT_EQ(line.order.size() == 3 && line.order.back() == c.who.user, c.next) << c.what << ": " << line.order.back();
  }
}

// A crowd's burst of first tries under made-up names, each a line of its own, and a name just
// served (guessed from other addresses): the user's new browser of that name, which came last,
// waits out a few turns of the others, not the whole burst.
TEST(SignInQueue, ANewBrowserOfANameJustServedGoesBeforeACrowdsOlderMadeUpNames) {
  SignInLimits limits;
  limits.checks_at_once = 2;
  SignInLine line(limits);
  for (int a = 1; a <= 4; ++a) line.ask({"adm", "10.23.0." + std::to_string(a)});
  line.finishOne(Outcome::Failed);  // the next guess at adm is checked
  ASSERT_EQ(line.order.size(), 3u);
  for (int a = 1; a <= 30; ++a) line.ask({'m' + std::to_string(a), std::string("10.23.1.").append(std::to_string(a))});
  line.ask({"ADM", "10.23.2.1"});
  for (int i = 0; i < 6; ++i) line.finishOne(Outcome::Failed);
  EXPECT_THAT(line.order, ::testing::Contains("ADM"));
}

// An address the user signed in from is known for the name: once the name's budgets are spent
// by guessers, its sign-ins are still checked at once, before the guessers', while a new
// address waits for the refill. Its own wrong passwords slow it as a device's do.
TEST(SignInThrottleBudget, AnAddressTheUserSignedInFromIsKnown) {
  SignInLimits limits;
  limits.user_budget = 2;
  limits.fresh_budget = 2;
  limits.free_user_failures = 1;
  limits.first_delay = 60s;
  SignInThrottle throttle(limits);
  auto now = Clock::time_point{} + 1000h;
  ASSERT_EQ(throttle.begin({"alice", "10.0.3.1"}, now), 0s);
  throttle.finish({"alice", "10.0.3.1"}, Outcome::Succeeded, now);
  for (int i = 1; i <= 6; ++i) {
    const std::string a = "10.0.4." + std::to_string(i);
    if (throttle.begin({"alice", a}, now) == 0s) throttle.finish({"alice", a}, Outcome::Failed, now);
  }
  EXPECT_GT(throttle.begin({"alice", "10.0.3.2"}, now), 0s) << "a new address, past both budgets";
  ASSERT_EQ(throttle.begin({"alice", "10.0.3.1"}, now), 0s);
  throttle.finish({"alice", "10.0.3.1"}, Outcome::Failed, now);
  ASSERT_EQ(throttle.begin({"alice", "10.0.3.1"}, now), 0s);
  throttle.finish({"alice", "10.0.3.1"}, Outcome::Failed, now);
  EXPECT_EQ(throttle.begin({"alice", "10.0.3.1"}, now), 60s) << "its own guesses slow it";
  EXPECT_EQ(throttle.begin({"alice", "10.0.3.1"}, now + 31 * 24h), 0s) << "it stays known a month";
}

// An office's address, where its users sign in every day: one typo a day is forgotten as
// any address's wrong passwords are, whatever the trust a month of sign-ins gave it, so a
// month on a clerk new to the address is still let in at once, right after the day's typo.
TEST(SignInThrottleOffice, ATypoADayForAMonthKeepsLettingNewClerksIn) {
  SignInThrottle throttle;
  const std::string office = "10.9.0.1";
  auto now = Clock::time_point{} + 1000h;
  ASSERT_EQ(throttle.begin({"bob", office}, now), 0s);
  throttle.finish({"bob", office}, Outcome::Succeeded, now);
  for (int day = 1; day <= 31; ++day) {
    now += 24h;
    ASSERT_EQ(throttle.begin({"bob", office}, now), 0s) << "day " << day;
    throttle.finish({"bob", office}, Outcome::Failed, now);
    const std::string clerk = 'c' + std::to_string(day);
    EXPECT_EQ(throttle.begin({clerk, office}, now + 1s), 0s) << "a new clerk on day " << day;
    throttle.finish({clerk, office}, Outcome::Succeeded, now + 1s);
    ASSERT_EQ(throttle.begin({"bob", office}, now + 5s), 0s) << "bob typing it right on day " << day;
    throttle.finish({"bob", office}, Outcome::Succeeded, now + 5s);
  }
}

// A guesser at the office, after that month: past the address's free wrong passwords it is
// slowed, names new to the address with it; a user who signed in from there before passes
// the address's slowing, and the guesses at her name from there are bounded by her name's
// budget: spent, she waits for its refill or the address's slowing, whichever ends sooner.
TEST(SignInThrottleOffice, AGuesserAtTheOfficeIsSlowedButNotItsUsers) {
  SignInLimits limits;
  limits.free_user_failures = 100;  // the name's budget alone bounds the guesses at bob
  limits.user_budget = 3;
  limits.user_budget_refill = 30s;
  SignInThrottle throttle(limits);
  const std::string office = "10.9.0.1";
  auto now = Clock::time_point{} + 1000h;
  for (int day = 0; day <= 30; ++day, now += 24h) {
    ASSERT_EQ(throttle.begin({"bob", office}, now), 0s);
    throttle.finish({"bob", office}, Outcome::Failed, now);
    ASSERT_EQ(throttle.begin({"bob", office}, now + 5s), 0s) << "day " << day;
    throttle.finish({"bob", office}, Outcome::Succeeded, now + 5s);
  }
  int guesses = 0;
  for (int i = 1; i <= 30 && throttle.begin({"g" + std::to_string(i), office}, now) == 0s; ++i, ++guesses)
    throttle.finish({"g" + std::to_string(i), office}, Outcome::Failed, now);
  EXPECT_EQ(guesses, limits.free_address_failures + 1) << "the office has no typo today: its free ones, then one";
  EXPECT_GT(throttle.begin({"g99", office}, now), 0s);
  EXPECT_GT(throttle.begin({"newclerk", office}, now), 0s) << "a name new to the address is slowed with the guesser";
  int atBob = 0;
  for (; atBob < 10 && throttle.begin({"bob", office}, now) == 0s; ++atBob)
    throttle.finish({"bob", office}, Outcome::Failed, now);
  EXPECT_EQ(atBob, limits.user_budget) << "the guesses at bob from the office, past the address's slowing";
  const auto wait = throttle.begin({"bob", office}, now);
  EXPECT_GT(wait, 0s);
  EXPECT_LE(wait, limits.user_budget_refill);
  ASSERT_EQ(throttle.begin({"bob", office}, now + limits.user_budget_refill), 0s);
  throttle.finish({"bob", office}, Outcome::Succeeded, now + limits.user_budget_refill);
}

}  // namespace
}  // namespace crv::web
