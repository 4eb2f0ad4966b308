#pragma once
// `SendTo_Window`: "Send List Contents To..." of every list. A list hands over its rows, its
// column format and a title; the window "Send List Contents To" offers where they go:
//   1 "Comma-separated file (.csv)"   saved where the user says (a download in the browser)
//   2 "Tab-separated text file (.txt)"
//   3 "Clipboard"                     tab-separated lines, ready to paste into a spreadsheet
//   4 "Printed list"                  a simple report, previewed before it prints
//   5 "E-mail (PDF of the list)"      the printed list as a PDF, through the PDF e-mailer, to
//                                     the address typed in "E-mail to" (blank: the e-mail
//                                     window asks)
// "Column headings" (ticked at first) puts the headers first. What is sent is what the list
// shows: the visible columns (width above 0) in order, each cell as formatted by its
// column's picture. "&Send" sends and closes the window; "&Cancel" closes it.
//
// Files are UTF-8 with a byte-order mark and CR LF line ends. A cell can never break its
// line or its field: CSV cells with a comma, quote or line break are quoted (quotes
// doubled), tab-separated cells have tabs and line breaks turned into blanks, and a cell
// that a spreadsheet would take for a formula (starting with "=", "+", "-" or "@" and not a
// number) is written with a leading apostrophe.
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ui {
class Control;
}

namespace crv {

// The request block: kind 2 (a list's contents), the list control, the title, the calling
// module's handle (ds_GetHModule), options (none defined: 0).
struct SendToBlock {
  Long Kind = 2;
  ui::Control* List = nullptr;
  Str<512> Title;
  Long Module = 0;
  Long Options = 0;
};
// The number the lists pass with the block.
inline constexpr Long SendToMessage = 528;

// The call as the lists make it: the list (its rows and format), 528 and the block; a block
// without a list control means `list`.
void SendTo_Window(ui::Control& list, Long message, const SendToBlock& block);
void SendTo_Window(const SendToBlock& block);
// "Send List Contents To..." of a list: its rows and layout under `title`, as the calling
// module sends them.
void SendListContents(ui::Control& list, std::string_view title);

// What a list shows, as sent.
struct SendToTable {
  struct Column {
    std::string header;
    int width = 0;        // dialog units
    bool right = false;   // right-aligned (numbers)
  };
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
};
SendToTable sendToTable(const ui::Control& list);
std::string sendToCsv(const SendToTable& table, bool headings);
std::string sendToTabbed(const SendToTable& table, bool headings, std::string_view lineEnd = "\r\n");
// The printed list as a PDF file; false with the reason in `error`.
bool sendToPdf(const SendToTable& table, std::string_view title, const std::string& pdfPath, std::string& error);

}  // namespace crv
