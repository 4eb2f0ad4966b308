/*
 * Checks the runtime's date numbers, time values, clock override and thread numbers. Dates are
 * built in two ways, strictly through dateFromYmd and with carrying through DATE, and ymdOf takes
 * the number apart again, so the tests play the three against each other. In both dates and times
 * the value 0 means none, which is how a rejected construction shows. The clock override outlives
 * the test that sets it, so the fixtures clear it in TearDown.
 */
#include "platform/runtime/datetime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/runtime/threads.h"

namespace crv {
namespace {

// Pins today so the century window is known; leaves the real clock behind on exit.
class PinnedToday : public ::testing::Test {
 protected:
  // The zero Time leaves CLOCK running; only the date matters here, since the century window is
  // derived from its year.
  void SetUp() override { setClockOverride(dateFromYmd(2025, 6, 15), Time{}); }
  void TearDown() override { clearClockOverride(); }
};

// Numbers count days, with 4 for the first valid date. From 1801 to 2000 there are 199 years with
// 48 leap days (1900 has none), so 199 * 365 + 48 + 4 = 72687.
TEST(DateNumbers, AnchorsMatchTheRuntime) {
  EXPECT_EQ(dateFromYmd(1801, 1, 1), 4);
  EXPECT_EQ(dateFromYmd(2000, 1, 1), 72687);
  EXPECT_EQ(dateFromYmd(9999, 12, 31), kLastDate);
  EXPECT_EQ(ymdOf(4), (Ymd{1801, 1, 1}));
  EXPECT_EQ(ymdOf(72687), (Ymd{2000, 1, 1}));
  EXPECT_EQ(ymdOf(72686), (Ymd{1999, 12, 31}));
  EXPECT_EQ(ymdOf(kLastDate), (Ymd{9999, 12, 31}));
  // The three numbers before the first date are the end of 1800; arithmetic stays uniform.
  EXPECT_EQ(ymdOf(3), (Ymd{1800, 12, 31}));
}

TEST(DateNumbers, NoDateAndOutOfRangeHaveNoParts) {
  for (const Date d : {Date{0}, Date{-1}, Date{INT32_MIN}, Date{kLastDate + 1}, Date{INT32_MAX}}) {
    SCOPED_TRACE(d.value);
    EXPECT_EQ(MONTH(d), 0);
    EXPECT_EQ(DAY(d), 0);
    EXPECT_EQ(YEAR(d), 0);
  }
}

// Walks every day from 1 January 1801 to 31 December 9999 against a plain calendar count,
// and back again through dateFromYmd.
TEST(DateNumbers, EveryDayRoundTrips) {
  Ymd expect{1801, 1, 1};
  for (std::int32_t n = kFirstDate; n <= kLastDate; ++n) {
    const Ymd got = ymdOf(n);
    // Stops at the first mismatch, because one slipped day would make every later day fail too.
    if (got != expect) {
      FAIL() << "day " << n << ": " << got.year << "-" << got.month << "-" << got.day
             << ", expected " << expect.year << "-" << expect.month << "-" << expect.day;
    }
    // The forward direction is checked for each day, the way back only at month edges, where
    // carrying goes wrong, and at every 997th number. DATE needs no pinned today here, as years
    // from 1801 on bypass the century window.
    if (n % 997 == 0 || expect.day == 1 || expect.day >= 28) {
      ASSERT_EQ(dateFromYmd(got.year, got.month, got.day), n);
      ASSERT_EQ(DATE(got.month, got.day, got.year), n);
    }
    // The expected date advances by carrying alone, without day numbers: after 28 February 2023
    // the day becomes 29, exceeds 28, and turns into 1 March.
    if (++expect.day > daysInMonth(expect.year, expect.month)) {
      expect.day = 1;
      if (++expect.month > 12) {
        expect.month = 1;
        ++expect.year;
      }
    }
  }
}

// dateFromYmd neither carries nor applies the century window: year 99 gives 0 here, while DATE
// reads it as 1999. It also refuses 31 December 1800, although ymdOf can still name that day.
TEST(DateNumbers, ExactConstructionRejectsInvalidParts) {
  struct Case { int y, m, d; };
  for (const Case c : {Case{2023, 2, 29}, Case{1900, 2, 29}, Case{2100, 2, 29}, Case{2024, 4, 31},
                       Case{2024, 13, 1}, Case{2024, 0, 1}, Case{2024, 1, 0}, Case{2024, 1, 32},
                       Case{1800, 12, 31}, Case{10000, 1, 1}, Case{-1, 1, 1}, Case{99, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(dateFromYmd(c.y, c.m, c.d), 0);
  }
  EXPECT_NE(dateFromYmd(2000, 2, 29), 0);
  EXPECT_NE(dateFromYmd(2024, 2, 29), 0);
}

TEST(DateNumbers, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(isLeapYear(2000));
  EXPECT_TRUE(isLeapYear(2024));
  EXPECT_FALSE(isLeapYear(1900));
  EXPECT_FALSE(isLeapYear(2100));
  EXPECT_FALSE(isLeapYear(2023));
  EXPECT_EQ(daysInMonth(2024, 2), 29);
  EXPECT_EQ(daysInMonth(1900, 2), 28);
  EXPECT_EQ(daysInMonth(2024, 4), 30);
  EXPECT_EQ(daysInMonth(2024, 12), 31);
  EXPECT_EQ(daysInMonth(2024, 13), 0);
}

// The month is carried into the year first, then the day counts on from the first of that month.
// DATE(2, 31, 2023) is 30 days after 1 February, which is 3 March, or 2 March in a leap year.
TEST_F(PinnedToday, DateNormalisesLikeTheRuntime) {
  struct Case { int month, day, year; Ymd want; };
  const Case cases[] = {
      {13, 1, 2023, {2024, 1, 1}},     // month past December carries into the year
      {25, 1, 2023, {2025, 1, 1}},
      {0, 15, 2024, {2023, 12, 15}},   // month 0 is December before
      {-1, 10, 2024, {2023, 11, 10}},
      {-12, 1, 2024, {2022, 12, 1}},
      {1, 0, 2024, {2023, 12, 31}},    // day 0 is the last day of the month before
      {3, 0, 2024, {2024, 2, 29}},
      {3, 0, 2023, {2023, 2, 28}},
      {3, -1, 2023, {2023, 2, 27}},
      {1, 32, 2024, {2024, 2, 1}},     // day past the month's end carries on
      {12, 32, 2024, {2025, 1, 1}},
      {1, 366, 2023, {2024, 1, 1}},
      {1, 367, 2024, {2025, 1, 1}},
      {4, 31, 2024, {2024, 5, 1}},
      {2, 31, 2023, {2023, 3, 3}},
      {2, 31, 2024, {2024, 3, 2}},
      {2, 29, 1900, {1900, 3, 1}},     // 1900 and 2100 are not leap years, 2000 is
      {2, 29, 2000, {2000, 2, 29}},
      {2, 29, 2100, {2100, 3, 1}},
      {2, 29, 2024, {2024, 2, 29}},
      {2, 29, 2023, {2023, 3, 1}},
      {13, 1, 1800, {1801, 1, 1}},     // normalised into range counts
      {0, 31, 10000, {9999, 12, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "DATE(" << c.month << ", " << c.day << ", " << c.year << ")");
    const Date d = DATE(c.month, c.day, c.year);
    EXPECT_EQ(ymdOf(d), c.want);
    EXPECT_EQ(d, dateFromYmd(c.want.year, c.want.month, c.want.day));
  }
}

// The range check applies to the normalised result, so DATE(1, 0, 1801) gives 0 rather than the
// number 3. Years such as 100 or -5 get no century and fall out of range. The INT_MIN and INT_MAX
// rows require that extreme parts end as no date instead of wrapping into a plausible one.
TEST_F(PinnedToday, DateOutOfRangeIsNoDate) {
  struct Case { int month, day, year; };
  const Case cases[] = {
      {12, 31, 1800}, {1, 0, 1801}, {0, 1, 1801}, {13, 1, 9999}, {12, 32, 9999},
      {1, 1, 1000},   {1, 1, 100},  {1, 1, -5},   {1, 1, INT_MAX}, {INT_MAX, 1, 2000},
      {INT_MIN, 1, 2000}, {1, INT_MAX, 2000}, {1, INT_MIN, 2000}, {INT_MIN, INT_MIN, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "DATE(" << c.month << ", " << c.day << ", " << c.year << ")");
    EXPECT_EQ(DATE(c.month, c.day, c.year), 0);
  }
  EXPECT_EQ(DATE(1, 1, 1801), 4);
  EXPECT_EQ(DATE(12, 31, 9999), kLastDate);
}

TEST_F(PinnedToday, TwoDigitYearsUseTheCenturyWindow) {
  // Today is 2025: the window runs from 1945 to 2044.
  struct Case { int yy, year; };
  for (const Case c : {Case{45, 1945}, Case{99, 1999}, Case{0, 2000}, Case{25, 2025}, Case{44, 2044}}) {
    SCOPED_TRACE(c.yy);
    EXPECT_EQ(centuryYear(c.yy), c.year);
    EXPECT_EQ(DATE(7, 4, c.yy), dateFromYmd(c.year, 7, 4));
  }
  // Years of 100 and above pass through unchanged.
  EXPECT_EQ(centuryYear(1801), 1801);
  EXPECT_EQ(centuryYear(100), 100);
  // Normalisation applies after the window: month 13 of '99 is January 2000.
  EXPECT_EQ(DATE(13, 1, 99), dateFromYmd(2000, 1, 1));

  // The window moves with today: it reaches 80 years back and 19 ahead, so in 2090 it runs from
  // 2010 to 2109.
  setClockOverride(dateFromYmd(2090, 1, 1), Time{});
  EXPECT_EQ(centuryYear(10), 2010);
  EXPECT_EQ(centuryYear(9), 2109);
}

TEST(DateNumbers, DayOfWeekOfKnownDates) {
  struct Case { int y, m, d, dow; };
  const Case cases[] = {
      {1801, 1, 1, 4},    // Thursday
      {1969, 7, 20, 0},   // Sunday
      {2000, 1, 1, 6},    // Saturday
      {2000, 2, 29, 2},   // Tuesday
      {2001, 9, 11, 2},   // Tuesday
      {2024, 12, 25, 3},  // Wednesday
      {2100, 3, 1, 1},    // Monday
      {9999, 12, 31, 5},  // Friday
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    const Date d = dateFromYmd(c.y, c.m, c.d);
    EXPECT_EQ(dayOfWeek(d), c.dow);
    // The weekday is the number modulo 7 with Sunday as 0: 72687 % 7 is 6, a Saturday.
    EXPECT_EQ(dayOfWeek(d), d % 7);
  }
  // Never outside 0..6, whatever the number.
  EXPECT_EQ(dayOfWeek(Date{0}), 0);
  // In C++ -1 % 7 is -1, so negative numbers need 7 added to land in 0..6.
  EXPECT_EQ(dayOfWeek(Date{-1}), 6);
  EXPECT_EQ(dayOfWeek(Date{INT32_MIN}), ((INT32_MIN % 7) + 7) % 7);
}

TEST(DateNumbers, ArithmeticWorksOnTheNumber) {
  Date d = dateFromYmd(2024, 1, 31);
  const Date later = d + 30;
  EXPECT_EQ(ymdOf(later), (Ymd{2024, 3, 1}));
  EXPECT_EQ(later - d, 30);
  EXPECT_LT(d, later);
  d += 1;
  EXPECT_EQ(ymdOf(d), (Ymd{2024, 2, 1}));
  --d;
  EXPECT_EQ(ymdOf(d), (Ymd{2024, 1, 31}));
  EXPECT_TRUE(Date{} == 0);
  // The last day of a month: day 0 of the month after.
  EXPECT_EQ(DATE(MONTH(d) + 1, 0, YEAR(d)), d);
}

// A time is the hundredths since midnight plus one, which keeps 0 free for no time. 12:30:15.50 is
// therefore 4501551, and the last hundredth of the day equals kTicksPerDay.
TEST(TimeValues, PartsAndValues) {
  struct Case { int h, m, s, hs; std::int32_t value; };
  const Case cases[] = {
      {0, 0, 0, 0, 1},
      {0, 0, 0, 1, 2},
      {0, 0, 1, 0, 101},
      {0, 1, 0, 0, 6001},
      {1, 0, 0, 0, 360001},
      {12, 30, 15, 50, 12 * 360000 + 30 * 6000 + 15 * 100 + 50 + 1},
      {23, 59, 59, 99, kTicksPerDay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s << "." << c.hs);
    const Time t = TIME(c.h, c.m, c.s, c.hs);
    EXPECT_EQ(t, c.value);
    EXPECT_EQ(hourOf(t), c.h);
    EXPECT_EQ(minuteOf(t), c.m);
    EXPECT_EQ(secondOf(t), c.s);
    EXPECT_EQ(hundredthsOf(t), c.hs);
  }
}

// Parts carry and borrow among themselves, but the total must stay within one day: 24:00 gives 0
// and does not wrap to midnight.
TEST(TimeValues, OverflowCarriesAndOutOfDayIsNoTime) {
  EXPECT_EQ(TIME(0, 90), TIME(1, 30));
  EXPECT_EQ(TIME(0, 0, 61), TIME(0, 1, 1));
  EXPECT_EQ(TIME(1, -1), TIME(0, 59));
  EXPECT_EQ(TIME(24, 0), 0);
  EXPECT_EQ(TIME(0, 0, 0, -1), 0);
  EXPECT_EQ(TIME(-1, 0), 0);
  EXPECT_EQ(TIME(INT_MAX, INT_MAX, INT_MAX, INT_MAX), 0);
  EXPECT_EQ(TIME(INT_MIN, 0), 0);
  for (const Time t : {Time{0}, Time{-5}}) {
    EXPECT_EQ(hourOf(t), 0);
    EXPECT_EQ(minuteOf(t), 0);
    EXPECT_EQ(secondOf(t), 0);
    EXPECT_EQ(hundredthsOf(t), 0);
  }
  // Arithmetic past midnight keeps counting hours.
  EXPECT_EQ(hourOf(TIME(23, 0) + 2 * 360000), 25);
}

TEST(TimeValues, EveryStepOfTheDayRoundTrips) {
  // A sample of the day. 997 is prime and shares no factor with 100 or 60, so the steps reach
  // varied hundredths, seconds and minutes.
  for (std::int32_t v = 1; v <= kTicksPerDay; v += 997) {
    const Time t{v};
    ASSERT_EQ(TIME(hourOf(t), minuteOf(t), secondOf(t), hundredthsOf(t)), t);
  }
}

class Clock : public ::testing::Test {
 protected:
  // Runs even after a failed ASSERT, so a pinned date cannot leak into later tests.
  void TearDown() override { clearClockOverride(); }
};

TEST_F(Clock, OverridePinsTodayAndClock) {
  const Date d = dateFromYmd(2030, 3, 4);
  const Time t = TIME(9, 15);
  setClockOverride(d, t);
  EXPECT_EQ(TODAY(), d);
  EXPECT_EQ(CLOCK(), t);

  // A zero part leaves that one on the real clock.
  setClockOverride(d, Time{});
  EXPECT_EQ(TODAY(), d);
  // The real time is unknown, so only its range can be checked.
  EXPECT_GE(CLOCK(), 1);
  EXPECT_LE(CLOCK(), kTicksPerDay);

  clearClockOverride();
  EXPECT_NE(TODAY(), d);
}

TEST_F(Clock, RealTodayIsTheSystemDate) {
  using namespace std::chrono;
  const year_month_day utc{floor<days>(system_clock::now())};
  const Date utcDate = dateFromYmd(int(utc.year()), int(unsigned(utc.month())), int(unsigned(utc.day())));
  ASSERT_NE(utcDate, 0);
  // Local time is within a day of UTC.
  EXPECT_LE(std::abs(TODAY() - utcDate), 1);
  const Time now = CLOCK();
  EXPECT_GE(now, 1);
  EXPECT_LE(now, kTicksPerDay);
}

TEST(Threads, EachThreadHasItsOwnStableNumber) {
  // Must come before the other threads start, because the comparison with the smallest number
  // below relies on this thread having asked first.
  const int mine = THREAD();
  EXPECT_GE(mine, 1);
  EXPECT_EQ(THREAD(), mine);

  std::mutex m;
  std::vector<int> seen;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      const int first = THREAD();
      const int again = THREAD();
      std::lock_guard lock(m);
      // A thread whose number changed records -1, which the main thread checks after the join. The
      // lock guards only the shared vector; THREAD is called outside it, so the calls can overlap.
      seen.push_back(first == again ? first : -1);
    });
  }
  // Joining first makes it valid to read seen without the lock.
  for (auto& t : threads) t.join();

  const std::set<int> distinct(seen.begin(), seen.end());
  // The set drops duplicates, so equal sizes mean that no two threads shared a number.
  EXPECT_EQ(distinct.size(), seen.size());
  EXPECT_FALSE(distinct.count(-1));
  EXPECT_FALSE(distinct.count(mine));
  EXPECT_GT(*distinct.begin(), mine);  // numbered in the order threads first ask
  EXPECT_EQ(THREAD(), mine);
}

}  // namespace
}  // namespace crv
