/*
 * Builds a modal month window and runs its event loop until a day is taken or the window is left.
 * The day in hand, `current`, drives it: the month and year buttons replace it, the date entry
 * edits it, and the layout step then rewrites the heading and moves the day buttons to match. The
 * result leaves through one path that sets SelectedDate and the Completed response together.
 */
#include "platform/abc/calendar.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/abc/calls.h"
#include "platform/ui/window.h"

namespace crv::abc {

namespace {

constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kDays = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};

// The same day `months` months away, cut to the length of that month; the date itself when
// that would leave the calendar's range.
Date addMonths(Date d, int months) {
  const Ymd p = ymdOf(d);
  // Counting in whole months carries over the year: January 2024 less one is 2024 * 12 + 0 - 1 =
  // 24287, which splits into year 2023 and month 11 + 1 = 12.
  const int index = p.year * 12 + (p.month - 1) + months;
  const int y = index / 12, m = index % 12 + 1;
  // The cut is not undone by a later step: 31 January 2023 moves to 28 February, and from there to
  // 28 March.
  const Date moved = dateFromYmd(y, m, std::min(p.day, daysInMonth(y, m)));
  return moved ? moved : d;
}

std::string dayId(int day) { return "?Day:" + std::to_string(day); }

}  // namespace

Long CalendarClass::Ask(std::string_view title, Date start) {
  // The layout step indexes kMonths by month, so `current` must be a real date before it first
  // runs.
  Date current = ymdOf(start).year ? start : TODAY();
  std::string monthYear;

  ui::Window w("ABC$CALENDAR", std::string(title));
  w.at(0, 0, 148, 160).center().modal();
  w.button("?PrevYear", "<<").at(4, 4, 16, 12).tip("Previous year");
  w.button("?PrevMonth", "<").at(22, 4, 14, 12).tip("Previous month");
  w.string("?MonthYear", monthYear, "@s20").at(38, 6, 72, 10).center();
  w.button("?NextMonth", ">").at(112, 4, 14, 12).tip("Next month");
  w.button("?NextYear", ">>").at(128, 4, 16, 12).tip("Next year");
  for (int i = 0; i < 7; ++i) w.prompt("?DayName:" + std::to_string(i + 1), kDays[static_cast<std::size_t>(i)]).at(6 + i * 20, 20);
  // These places are provisional; layout() moves or hides each button before the window opens.
  for (int day = 1; day <= 31; ++day) w.button(dayId(day), std::to_string(day)).at(4, 30, 18, 12);
  w.entry("?Date", current, "@d2").at(4, 118, 60, 10);
  w.button("?Today", "&Today").at(70, 117, 36, 12);
  w.button("?OK", "&OK").at(54, 140, 42, 14).def();
  w.button("?Cancel", "&Cancel").at(100, 140, 44, 14);

  // Lays out the month of `current` and marks its day.
  auto layout = [&] {
    const Ymd p = ymdOf(current);
    monthYear = std::string(kMonths[static_cast<std::size_t>(p.month - 1)]) + " " + std::to_string(p.year);
    const int offset = dayOfWeek(dateFromYmd(p.year, p.month, 1));
    const int days = daysInMonth(p.year, p.month);
    for (int day = 1; day <= 31; ++day) {
      ui::Control& b = w.control(dayId(day));
      if (day > days) {
        b.hide();
        continue;
      }
      // If the 1st is a Wednesday, offset is 3 and day 15 is cell 17: column 3, row 2, so x = 64
      // and y = 58.
      const int cell = offset + day - 1;
      b.at(4 + (cell % 7) * 20, 30 + (cell / 7) * 14).unhide();
      b.fontStyle(day == p.day ? ui::FONT::Bold : ui::FONT::Regular);
    }
    w.display();
  };

  // This answer stands unless take() runs, so closing the window counts as cancelling.
  Long response = req::Cancelled;
  layout();
  w.open();
  while (w.accept()) {
    const ui::EventInfo& ev = w.event();
    if (ev.event != ui::EVENT::Accepted) continue;
    const std::string& id = w.control(ev.field).id();
    auto take = [&](Date d) {
      SelectedDate = d;
      response = req::Completed;
      w.stop();
    };
    if (id == "?PrevMonth" || id == "?NextMonth" || id == "?PrevYear" || id == "?NextYear") {
      const int months = id == "?PrevMonth" ? -1 : id == "?NextMonth" ? 1 : id == "?PrevYear" ? -12 : 12;
      current = addMonths(current, months);
      layout();
    } else if (id.rfind("?Day:", 0) == 0) {
      const Ymd p = ymdOf(current);
      take(dateFromYmd(p.year, p.month, std::stoi(id.substr(5))));
    } else if (id == "?Date") {
      // An emptied date has no month to lay out, so today replaces it first.
      if (!ymdOf(current).year) current = TODAY();
      layout();
    } else if (id == "?Today") {
      take(TODAY());
    } else if (id == "?OK") {
      // Without a valid date OK does nothing and the window stays open.
      if (ymdOf(current).year) take(current);
    } else if (id == "?Cancel") {
      w.stop();
    }
  }
  return response;
}

}  // namespace crv::abc
