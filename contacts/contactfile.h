#pragma once
// The contact exchange file: a contact's line and its activities' lines written, and a file's
// text read back into contacts and activities. Nothing here touches the database, so it can be
// fed any bytes at all.
//
//   std::string text = contactLine(contact) + "\r\n" + activityLine(activity) + "\r\n";
//   ExchangeFile file;
//   if (!readContactFileText(text, file, error)) ...   // error: the file is refused whole
//
// A line is a record of comma-separated fields; a quoted field may hold commas, line breaks
// and doubled quotes. A line whose first two characters hold a C is a contact, any other an
// activity of the contact above it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/suite/crvdata/cm/cmact.h"
#include "platform/suite/crvdata/cm/cmmaster.h"

namespace crv::cm {

// One contact line of a file, with the activity lines that follow it.
struct ExchangeContact {
  std::int64_t line = 0;      // the contact line's number among the file's contact lines
  CMMASTER_Rec contact;       // the fields the file carries
};
struct ExchangeLine {
  char kind = 'C';            // 'C' contact, 'A' activity
  std::int64_t contactLine = 0;  // an activity's contact (its ExchangeContact::line); 0: none
  CMACT_Rec activity;
};
struct ExchangeFile {
  std::vector<ExchangeContact> contacts;
  std::vector<ExchangeLine> lines;  // every line in file order (contacts show their name)
};

// The largest exchange file read: far beyond any contact list.
inline constexpr std::size_t kMaxContactFileBytes = std::size_t{64} << 20;
// The most contact and activity lines a file may hold (each is held whole while it is read).
inline constexpr std::size_t kMaxContactFileLines = 100000;

// The text of a contact or activity line, and one line back into its fields (both exact
// for every value a field can hold).
std::string contactLine(const CMMASTER_Rec& c);
std::string activityLine(const CMACT_Rec& a);

// A file's text read into `out`. False with `error` (and `out` empty) when the file is refused
// whole: larger than kMaxContactFileBytes or holding more than kMaxContactFileLines lines,
// both checked before a line is held.
bool readContactFileText(std::string_view text, ExchangeFile& out, std::string& error);

// A contact's field by its name in the table, as text, and set from a text (cut to the
// field's width).
std::string contactFieldText(const CMMASTER_Rec& c, const std::string& name);
void setContactFieldText(CMMASTER_Rec& c, const std::string& name, std::string_view v);

}  // namespace crv::cm
