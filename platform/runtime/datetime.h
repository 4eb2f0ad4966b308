#pragma once
// Dates and times as the runtime's numbers, so stored values, arithmetic and comparisons
// behave exactly as the procedures expect:
//   Date: day count, 4 = 1 January 1801, 72687 = 1 January 2000, 0 = no date.
//         Day numbers 1..3 are the last days of 1800; they exist so that the arithmetic
//         stays uniform, but DATE never builds them.
//   Time: hundredths of a second since midnight plus 1, 1 = 00:00:00.00, 0 = no time.
// Both convert implicitly to and from their number, so `d + 30`, `d2 - d1`, `d < other`
// and `t == 0` work through the built-in operators. No comparison operators are declared
// on purpose: a user-defined one next to the implicit conversions would make `d == 0`
// ambiguous.
#include <cstdint>

namespace crv {

struct Date {
  std::int32_t value = 0;
  constexpr Date() = default;
  constexpr Date(std::int32_t v) : value(v) {}
  constexpr operator std::int32_t() const { return value; }

  constexpr Date& operator+=(std::int32_t days) { value += days; return *this; }
  constexpr Date& operator-=(std::int32_t days) { value -= days; return *this; }
  constexpr Date& operator++() { ++value; return *this; }
  constexpr Date& operator--() { --value; return *this; }
  constexpr Date operator++(int) { Date old = *this; ++value; return old; }
  constexpr Date operator--(int) { Date old = *this; --value; return old; }
};

struct Time {
  std::int32_t value = 0;
  constexpr Time() = default;
  constexpr Time(std::int32_t v) : value(v) {}
  constexpr operator std::int32_t() const { return value; }

  constexpr Time& operator+=(std::int32_t hundredths) { value += hundredths; return *this; }
  constexpr Time& operator-=(std::int32_t hundredths) { value -= hundredths; return *this; }
};

inline constexpr Date kFirstDate = 4;         // 1 January 1801
inline constexpr Date kLastDate = 2994626;    // 31 December 9999
inline constexpr std::int32_t kTicksPerDay = 8640000;  // hundredths of a second in a day
inline constexpr Time kMidnight = 1;          // 00:00:00.00
inline constexpr Time kLastTime = kTicksPerDay;  // 23:59:59.99

struct Ymd {
  int year = 0;
  int month = 0;
  int day = 0;
  friend constexpr bool operator==(const Ymd&, const Ymd&) = default;
};

bool isLeapYear(int year);
// 0 for a month outside 1..12.
int daysInMonth(int year, int month);

// Builds a date the way the runtime does: the month carries into the year (13 is January of
// the next year, 0 December of the year before), the day counts on from the first of the
// month (0 is the last day of the month before, 32 January is 1 February, 31 February is
// 3 March or 2 March in a leap year). A year of 0..99 is taken inside the century window
// (the 100 years from 80 years before today's year). A result before 1801 or after 9999,
// or a negative year, gives 0.
Date DATE(int month, int day, int year);

// The exact date, no normalisation and no century window; 0 when the parts do not name a
// day between 1 January 1801 and 31 December 9999.
Date dateFromYmd(int y, int m, int d);

// Parts of a date; all 0 for 0 and for numbers outside 1..kLastDate.
Ymd ymdOf(Date d);
int MONTH(Date d);
int DAY(Date d);
int YEAR(Date d);
// 0 Sunday … 6 Saturday: the runtime's date % 7, kept within 0..6 for any number so it
// can always index a table of day names.
int dayOfWeek(Date d);

// The year a two-digit year stands for today; other years come back unchanged.
int centuryYear(int year);

// Today's local date and time, or the pinned values while an override is set.
Date TODAY();
Time CLOCK();

// Pins TODAY and CLOCK for tests and demos (process-wide). A 0 part leaves that one on the
// real clock, so a test can pin the date and still see time pass.
void setClockOverride(Date d, Time t);
void clearClockOverride();

// A time from its parts; parts may overflow into the next larger unit (TIME(0, 90) is
// 01:30). A total outside one day (negative, or 24:00 and beyond) gives 0.
Time TIME(int hours, int minutes, int seconds = 0, int hundredths = 0);

// Parts of a time; all 0 for 0 and for negative values.
int hourOf(Time t);
int minuteOf(Time t);
int secondOf(Time t);
int hundredthsOf(Time t);

}  // namespace crv
