#pragma once
// The steps of the report output that need a person: the status window of PDF generation
// and its Cancel button, questions, the save dialog, opening a finished file for the user,
// and the PDF e-mailer. The previewer and window layers fill these in once at start-up with
// setReportOutputHooks; until then (and in a headless run) each empty hook acts as its
// comment says, so the output itself always runs.
#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime/types.h"

namespace crv::ar {

// What the status window of Generate shows. The window is modal over the calling window,
// whose timer stays off while it is open.
struct PDFStatusWindow {
  bool open = false;        // false in the last call, when it closes
  bool visible = true;      // Generate may be asked to work without showing it
  std::string caption;      // "Please Wait..."
  std::string message;      // "Generating PDF", then "Generating PDF: " and the file's name
  int percent = 0;          // the progress bar, whole percent
  std::string pageText;     // "Page 3 of 12"
};

struct ReportOutputHooks {
  // Called when the status window opens, after every change and when it closes.
  // Empty: nothing is shown.
  std::function<void(const PDFStatusWindow&)> statusWindow;
  // Polled before each page: true when the user pressed the status window's Cancel button
  // (or Esc) since the last call. Empty: never.
  std::function<bool()> cancelPressed;
  // A question with the question icon and the buttons Yes and No; true for Yes. noIsDefault
  // makes No the default button. Empty: No.
  std::function<bool(std::string_view text, std::string_view caption, bool noIsDefault)> askYesNo;
  // A save dialog: `file` is the proposed name in and the chosen one out; false when the
  // user cancelled. Empty: cancelled.
  std::function<bool(std::string_view title, std::string& file, std::string_view filter)> chooseFile;
  // Opens a finished file for the user with `program` (empty: the program for its kind) in
  // window state `show`. Only an existing local file is ever handed over. Answers like the
  // desktop's open action: above 32 success, 0 to 32 failure. Empty: 0.
  std::function<int(const std::string& file, const std::string& program, Long show)> openDocument;
  // The PDF e-mailer, mode 2 (one recipient). The reports read no answer. Empty: nothing sent.
  std::function<int(int mode, std::string_view pdfFile, std::string_view address, std::string_view name,
                    std::string_view subject, std::string_view text)>
      pdfEmailer;
};

// Process-wide; set once after start-up. The getter answers a copy.
void setReportOutputHooks(ReportOutputHooks hooks);
ReportOutputHooks reportOutputHooks();

}  // namespace crv::ar
