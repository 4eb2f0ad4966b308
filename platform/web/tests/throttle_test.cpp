#include "platform/web/throttle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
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
    l.first_delay = 10s;
    l.max_delay = 100s;
    l.max_user_delay = 30s;
    l.forget_after = 1h;
    return l;
  }
  // Wrong passwords, each as soon as it is allowed; the clock ends after the last one.
  void fail(const std::string& user, const std::string& address, int times) {
    for (int i = 0; i < times; ++i) {
      for (Clock::duration wait; (wait = throttle.begin(user, address, now)) > 0s;) now += wait;
      throttle.finish(user, address, Outcome::Failed, now);
    }
  }
  Clock::time_point now = Clock::time_point{} + 1000h;
  SignInThrottle throttle;
};

TEST_F(ThrottleTest, SlowsTheUserNameWhateverItsCaseButNotOthersFromTheSameAddress) {
  fail("alice", "10.0.0.1", 3);
  EXPECT_EQ(throttle.begin("ALICE", "10.0.0.2", now), 10s);
  EXPECT_EQ(throttle.begin("alice", "10.0.0.1", now + 4s), 6s);
  EXPECT_EQ(throttle.begin("bob", "10.0.0.1", now), 0s);
  fail("alice", "10.0.0.1", 1);
  EXPECT_EQ(throttle.begin("alice", "10.0.0.1", now), 20s);
}

TEST_F(ThrottleTest, SlowsAnAddressGuessingManyNames) {
  for (const char* user : {"a", "b", "c", "d", "e"}) fail(user, "10.0.0.9", 1);
  EXPECT_EQ(throttle.begin("zed", "10.0.0.9", now), 10s);
  EXPECT_EQ(throttle.begin("zed", "10.0.0.8", now), 0s);
}

TEST_F(ThrottleTest, SuccessClearsTheUserButNotTheAddress) {
  fail("alice", "10.0.0.1", 4);
  now += throttle.begin("alice", "10.0.0.2", now);
  ASSERT_EQ(throttle.begin("alice", "10.0.0.2", now), 0s);
  throttle.finish("Alice", "10.0.0.2", Outcome::Succeeded, now);
  EXPECT_EQ(throttle.begin("alice", "10.0.0.3", now), 0s);
  fail("bob", "10.0.0.1", 1);  // the address's fifth failure
  EXPECT_EQ(throttle.begin("carol", "10.0.0.1", now), 10s);
}

TEST_F(ThrottleTest, ParallelAttemptsWaitForTheCheckRunning) {
  ASSERT_EQ(throttle.begin("alice", "10.0.0.1", now), 0s);
  EXPECT_GT(throttle.begin("Alice", "10.0.0.2", now), 0s);  // the same name, elsewhere
  ASSERT_EQ(throttle.begin("bob", "10.0.0.1", now), 0s);
  EXPECT_GT(throttle.begin("carol", "10.0.0.1", now), 0s);  // the address's two are busy
  throttle.finish("alice", "10.0.0.1", Outcome::Unknown, now);
  EXPECT_EQ(throttle.begin("alice", "10.0.0.2", now), 0s);
}

TEST_F(ThrottleTest, AFloodFromOneAddressKeepsTheUserOutElsewhereOnlyBriefly) {
  fail("alice", "10.0.0.66", 40);  // as fast as allowed, for well over an hour
  const Clock::duration elsewhere = throttle.begin("alice", "10.0.0.2", now);
  EXPECT_GT(elsewhere, 0s);
  EXPECT_LE(elsewhere, std::chrono::seconds(limits().max_user_delay));
  EXPECT_EQ(throttle.begin("alice", "10.0.0.2", now + limits().max_user_delay), 0s);
  // The flooding address itself stays slowed for the name, up to the full delay.
  EXPECT_EQ(throttle.begin("alice", "10.0.0.66", now + limits().max_user_delay), 100s - limits().max_user_delay);
}

TEST_F(ThrottleTest, SaysWhenAnAttemptOnlyWaitsForARunningCheck) {
  bool busy = true;
  ASSERT_EQ(throttle.begin("alice", "10.0.0.1", now, &busy), 0s);
  EXPECT_FALSE(busy);
  EXPECT_GT(throttle.begin("alice", "10.0.0.2", now, &busy), 0s);
  EXPECT_TRUE(busy);
  throttle.finish("alice", "10.0.0.1", Outcome::Unknown, now);
  fail("bob", "10.0.0.1", 3);
  EXPECT_GT(throttle.begin("bob", "10.0.0.1", now, &busy), 0s);
  EXPECT_FALSE(busy);  // slowed after wrong passwords
}

TEST_F(ThrottleTest, ForgetsOldFailures) {
  fail("alice", "10.0.0.1", 2);
  throttle.forgetOld(now + 59min);
  fail("alice", "10.0.0.1", 1);  // still counted: the third is over the free two
  EXPECT_EQ(throttle.begin("alice", "10.0.0.1", now), 10s);
  now += 1h;
  throttle.forgetOld(now);
  fail("alice", "10.0.0.1", 1);  // counting starts again
  EXPECT_EQ(throttle.begin("alice", "10.0.0.1", now), 0s);
}

// An office behind one address: more sign-ins at once than the address may check side by
// side all get in, each in its turn, none sent away.
TEST(SignInQueue, EverySignInFromABusyAddressGetsItsTurn) {
  SignInLimits limits;
  limits.checks_per_address = 8;
  SignInThrottle throttle(limits);
  std::atomic<int> running{0}, most{0}, admitted{0};
  std::vector<std::thread> clerks;
  for (int i = 0; i < 30; ++i)
    clerks.emplace_back([&, i] {
      const std::string user = "clerk" + std::to_string(i);
      const auto t = Clock::now();
      auto a = throttle.admit(user, "10.1.1.1", t);
      if (a.refusal != SignInThrottle::Refusal::None) return;
      ++admitted;
      const int now = ++running;
      for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
      }
      std::this_thread::sleep_for(20ms);
      --running;
      throttle.finish(user, "10.1.1.1", Outcome::Succeeded, t);
    });
  for (auto& c : clerks) c.join();
  EXPECT_EQ(admitted, 30);
  EXPECT_LE(most, 8);
  EXPECT_EQ(throttle.waiting("10.1.1.1"), 0u);
}

TEST(SignInQueue, WaitingSignInsGoInTheOrderTheyCameAndBusyIsSaidForWhatIsBusy) {
  SignInLimits limits;
  limits.checks_per_address = 1;
  limits.max_waiting_per_address = 3;
  SignInThrottle throttle(limits);
  const auto t = Clock::now();
  ASSERT_EQ(throttle.admit("first", "10.2.2.2", t).refusal, SignInThrottle::Refusal::None);
  // The same name again is told that name is being checked, and does not queue.
  EXPECT_EQ(throttle.admit("FIRST", "10.9.9.9", t).refusal, SignInThrottle::Refusal::UserBusy);

  std::mutex m;
  std::vector<std::string> order;
  std::vector<std::thread> line;
  for (const char* user : {"b", "c", "d"}) {
    const std::size_t before = throttle.waiting("10.2.2.2");
    line.emplace_back([&, user] {
      if (throttle.admit(user, "10.2.2.2", t).refusal != SignInThrottle::Refusal::None) return;
      {
        std::lock_guard lock(m);
        order.push_back(user);
      }
      throttle.finish(user, "10.2.2.2", Outcome::Succeeded, t);
    });
    while (throttle.waiting("10.2.2.2") == before) std::this_thread::yield();
  }
  // The line is full: one more is told the server is busy, at once.
  EXPECT_EQ(throttle.admit("e", "10.2.2.2", t).refusal, SignInThrottle::Refusal::AddressBusy);
  // Nor may a sign-in that is not waiting pass those that are.
  EXPECT_GT(throttle.begin("f", "10.2.2.2", t), 0s);
  throttle.finish("first", "10.2.2.2", Outcome::Succeeded, t);
  for (auto& l : line) l.join();
  EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "d"}));

  // A wait has its end: past it the sign-in is told the server is busy.
  limits.address_queue_wait = 50ms;
  SignInThrottle brief(limits);
  ASSERT_EQ(brief.admit("x", "10.3.3.3", t).refusal, SignInThrottle::Refusal::None);
  const auto a = brief.admit("y", "10.3.3.3", t);
  EXPECT_EQ(a.refusal, SignInThrottle::Refusal::AddressBusy);
  EXPECT_GT(a.wait, 0s);
  EXPECT_EQ(brief.waiting("10.3.3.3"), 0u);
}

}  // namespace
}  // namespace crv::web
