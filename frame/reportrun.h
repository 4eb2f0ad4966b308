#pragma once
// The module's report run: the shared run of platform/components/preview/reportrun.h with
// what this module adds to every report of every folder:
//   - the texts of "DISPLAY STRINGS 2.0" in "CPCSRPTS.INI", loaded afresh for each run;
//   - the module's PDF request: a request left by the previewer hands the page naming to
//     MakePreviewPageFileName at the first row, and is then cleared with EMAILME;
//   - the output: preview with "Generate PDF File", "Email Report (pdf)" and (when the report
//     exports) "Export This Report"; printing; the PDF under PDFFILENAME (the save dialog,
//     "View PDF?"); the e-mail to MM:TOADDRESS (or the report's own recipient) with the
//     user's signature; the export with "Report Parameters:" and the report's limits;
//   - the silent run of UNIVERSALREPORT: no preview, no print, no message, the PDF straight
//     to PDFFILENAME;
//   - warnings 35 and 36 for a view that fails.
//
// A module report:
//
//   struct ThisReport : ar::ReportFrame {
//     using ReportFrame::ReportFrame;
//     void TakeRecord() override { … Print(detail); }
//   } r("PrintARAging", report);
//   r.SetView(view);  r.countedTable = &ARINV;  r.output.offerExport = true;
//   r.Run();          // GLO:PRINTPREVIEW, GLO:PREVIEWZOOM and UNIVERSALREPORT taken here
//
// installModuleReportRun() (once, at start-up, by the host) puts the module's services in
// place for every run of the process, the suite's prints included.
#include <functional>
#include <string>

#include "platform/components/preview/reportrun.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// Process-wide, as the report hand-off globals: set by the previewer's "Generate PDF File"
// (and by an e-mail request); read and cleared at the first row of the next run.
inline Byte PDFRequestFlag = 0;

// The module's services of the report run.
preview::ReportRunServices moduleReportRunServices();
// setReportRunServices(moduleReportRunServices()) and the output hooks of the windows.
void installModuleReportRun();

// The run options a report takes from the hand-off globals at its start: the preview
// switch, the zoom and the silent run.
void takeReportGlobals(preview::ReportRunFrame& run);

// The preview-or-print question of the prints whose settings call for it: AskPrvwDialogText
// under AskPrvwDialogTitle with the buttons of ButtonYesNoCancel (the display strings,
// loaded afresh). The first button previews, the second prints, the third cancels.
enum class PreviewChoice { Preview = 1, Print = 2, Cancel = 3 };
PreviewChoice AskPreviewOrPrint();

class ReportFrame : public preview::ReportRunFrame {
 public:
  using ReportRunFrame::ReportRunFrame;
  // Ask the preview-or-print question first (GLO:PRINTPREVIEW then takes the answer); a
  // cancel runs nothing and answers RequestCancelled.
  bool askPreview = false;
  // Clears GLOBALREQUEST and GLOBALRESPONSE, takes the hand-off globals, runs, and sets
  // GLOBALRESPONSE to the response (1).
  int Run();
};

// A report that reads its own rows in its body: the run has exactly one row, and the body
// (TakeRecord) runs once on it, whatever ARLIMITS holds -- a receipt or a deposit ticket
// always prints. `hasRow`, when set, decides whether there is that row at all (a format
// report whose format is missing has none: "Nothing to Print...").
class OnceReportFrame : public ReportFrame {
 public:
  using ReportFrame::ReportFrame;
  std::function<bool()> hasRow;

 protected:
  bool OpenView() override;
  bool ReadNext() override;

 private:
  bool read_ = false;
};

}  // namespace crv::ar
