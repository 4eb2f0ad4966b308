#include "platform/web/throttle.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace crv::web
