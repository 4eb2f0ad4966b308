#pragma once
// CalendarClass: the "Select a Date" window.
//
//   CalendarClass Calendar5;
//   if (Calendar5.Ask("Select a Date", ARC.NonTaxPermitExpires) == RequestCompleted)
//     ARC.NonTaxPermitExpires = Calendar5.SelectedDate;
//
// The window (layout "ABC$CALENDAR") shows one month: "?PrevYear", "?PrevMonth",
// "?NextMonth", "?NextYear" turn it, "?MonthYear" names it, "?Day:1" … "?Day:31" are its
// days (a click takes that day), "?Date" holds the day in hand (typing a date there moves to
// it, Enter takes it), "?Today" takes today, "?OK" takes the day in hand and "?Cancel" or
// the close box answers RequestCancelled.
#include <string_view>

#include "platform/runtime/datetime.h"
#include "platform/runtime/types.h"

namespace crv::abc {

class CalendarClass {
 public:
  // Shows the calendar on `start` (today when 0); RequestCompleted with SelectedDate set,
  // or RequestCancelled with SelectedDate left as it was.
  Long Ask(std::string_view title = "Select a Date", Date start = 0);
  Date SelectedDate = 0;
};

}  // namespace crv::abc
