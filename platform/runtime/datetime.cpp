#include "platform/runtime/datetime.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace crv {
namespace {

// Proleptic Gregorian day count with 1970-01-01 = 0 (H. Hinnant's civil-date algorithms).
// 64-bit throughout so that DATE with any int arguments cannot overflow.
constexpr std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Only days of the calendar come here (December 1800 on), so the count shifted to 0000-03-01 is
// positive: unsigned 32-bit arithmetic needs no sign fix-ups and its divisions by constants
// are a few multiplications (every date a report prints comes through here).
constexpr Ymd civilFromDays(std::int64_t z) {
  const auto shifted = static_cast<std::uint32_t>(z + 719468);
  const std::uint32_t era = shifted / 146097;
  const std::uint32_t doe = shifted - era * 146097;
  const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint32_t mp = (5 * doy + 2) / 153;
  const std::uint32_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::uint32_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::uint32_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return Ymd{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// Day number = civil day count - kEpoch.
constexpr std::int64_t kEpoch = daysFromCivil(1801, 1, 1) - 4;
static_assert(daysFromCivil(2000, 1, 1) - kEpoch == 72687);
static_assert(daysFromCivil(9999, 12, 31) - kEpoch == kLastDate);
static_assert(civilFromDays(daysFromCivil(1801, 1, 1)) == Ymd{1801, 1, 1});
static_assert(civilFromDays(daysFromCivil(2000, 2, 29)) == Ymd{2000, 2, 29});
static_assert(civilFromDays(daysFromCivil(9999, 12, 31)) == Ymd{9999, 12, 31});

constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

Date dayNumberOrZero(std::int64_t n) {
  return (n < kFirstDate || n > kLastDate) ? Date{} : Date{static_cast<std::int32_t>(n)};
}

// The pinned date and time, packed so a reader never sees one half of a change.
std::atomic<bool> overrideOn{false};
std::atomic<std::uint64_t> overrideValue{0};

std::uint64_t pack(Date d, Time t) {
  return (std::uint64_t{static_cast<std::uint32_t>(d.value)} << 32) |
         static_cast<std::uint32_t>(t.value);
}

struct LocalNow {
  std::tm tm{};
  int hundredths = 0;
};

LocalNow localNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto sinceSecond = now - std::chrono::system_clock::from_time_t(secs);
  LocalNow out;
  localtime_r(&secs, &out.tm);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count();
  out.hundredths = ms < 0 ? 0 : static_cast<int>(ms / 10 % 100);
  return out;
}

}  // namespace

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

int centuryYear(int year) {
  if (year < 0 || year > 99) return year;
  const int base = YEAR(TODAY()) - 80;
  if (base <= 0) return year;  // no usable clock: leave the year alone
  return base + static_cast<int>(((year - base) % 100 + 100) % 100);
}

Date DATE(int month, int day, int year) {
  if (year < 0) return Date{};
  const std::int64_t months = std::int64_t{centuryYear(year)} * 12 + (std::int64_t{month} - 1);
  const std::int64_t y = floorDiv(months, 12);
  const std::int64_t m = months - y * 12 + 1;
  return dayNumberOrZero(daysFromCivil(y, m, 1) + (std::int64_t{day} - 1) - kEpoch);
}

Date dateFromYmd(int y, int m, int d) {
  if (y < 1801 || y > 9999 || d < 1 || d > daysInMonth(y, m)) return Date{};
  return Date{static_cast<std::int32_t>(daysFromCivil(y, m, d) - kEpoch)};
}

Ymd ymdOf(Date d) {
  if (d.value < 1 || d.value > kLastDate) return Ymd{};
  return civilFromDays(std::int64_t{d.value} + kEpoch);
}

int MONTH(Date d) { return ymdOf(d).month; }
int DAY(Date d) { return ymdOf(d).day; }
int YEAR(Date d) { return ymdOf(d).year; }

int dayOfWeek(Date d) { return (d.value % 7 + 7) % 7; }

Date TODAY() {
  if (overrideOn.load(std::memory_order_acquire)) {
    const Date d{static_cast<std::int32_t>(overrideValue.load(std::memory_order_acquire) >> 32)};
    if (d.value != 0) return d;
  }
  const LocalNow now = localNow();
  return dateFromYmd(now.tm.tm_year + 1900, now.tm.tm_mon + 1, now.tm.tm_mday);
}

Time CLOCK() {
  if (overrideOn.load(std::memory_order_acquire)) {
    const Time t{static_cast<std::int32_t>(
        static_cast<std::uint32_t>(overrideValue.load(std::memory_order_acquire)))};
    if (t.value != 0) return t;
  }
  const LocalNow now = localNow();
  // A leap second (tm_sec 60) is folded into the last second of the minute.
  const int sec = now.tm.tm_sec > 59 ? 59 : now.tm.tm_sec;
  return TIME(now.tm.tm_hour, now.tm.tm_min, sec, now.hundredths);
}

void setClockOverride(Date d, Time t) {
  overrideValue.store(pack(d, t), std::memory_order_release);
  overrideOn.store(true, std::memory_order_release);
}

void clearClockOverride() { overrideOn.store(false, std::memory_order_release); }

Time TIME(int hours, int minutes, int seconds, int hundredths) {
  const std::int64_t total = std::int64_t{hours} * 360000 + std::int64_t{minutes} * 6000 +
                             std::int64_t{seconds} * 100 + hundredths;
  if (total < 0 || total >= kTicksPerDay) return Time{};
  return Time{static_cast<std::int32_t>(total + 1)};
}

// Values beyond one day (arithmetic can make them) keep counting hours past 23.
int hourOf(Time t) { return t.value < 1 ? 0 : (t.value - 1) / 360000; }
int minuteOf(Time t) { return t.value < 1 ? 0 : (t.value - 1) / 6000 % 60; }
int secondOf(Time t) { return t.value < 1 ? 0 : (t.value - 1) / 100 % 60; }
int hundredthsOf(Time t) { return t.value < 1 ? 0 : (t.value - 1) % 100; }

}  // namespace crv
