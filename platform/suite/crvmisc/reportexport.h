#pragma once
// `REPORTEXPORT`: the "Export This Report" of every report. A report queues its lines in
// RXQUEUE as it prints (fields separated by tabs); when the user pressed the previewer's
// export button the report calls REPORTEXPORT at its end, which asks where to save and
// writes the lines there as a tab-separated text file.
//
// The file is UTF-8 with a byte-order mark (so spreadsheets read accented names right),
// one line per RXQUEUE entry without trailing blanks, each ended by CR LF. A value can never
// break its line: exportField escapes a value's backslash, tab, CR and LF as \\, \t, \r and
// \n, and a CR or LF that still stands in a queued line is written as \r or \n.
#include <initializer_list>
#include <string>
#include <string_view>

namespace crv {

// A value made safe as one field of an export line (see above); other control characters
// become blanks.
std::string exportField(std::string_view value);

// Adds one line to RXQUEUE: the fields escaped with exportField, joined by tabs.
void addExportLine(std::initializer_list<std::string_view> fields);

// Asks for the file ("Export Report", a save dialog offering "Report Export.txt") and writes
// RXQUEUE to it; RXQUEUE is left as it is. Cancelled: nothing is written. A file that cannot
// be written is reported to the user and an existing file of that name keeps its contents.
void REPORTEXPORT();

}  // namespace crv
