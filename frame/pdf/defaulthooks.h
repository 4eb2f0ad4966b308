#pragma once
// The report output joined to the real windows and services: the output hooks filled with
// the message box, the save dialog, the document opener, the PDF e-mailer and a status
// window with Cancel; and the one order in which every report hands its pages on after
// its last page:
//
//   pages → ASSGNPGOFPG → PRINTPREVIEW → print (HANDLECOPIES + FlushPreview)
//                                      → PDF (MakeReportPDF: dialog, Generate, e-mail)
//                                      → export (REPORTEXPORT)
//
//   installDefaultReportOutputHooks();                        // once, at start-up
//   ReportOutputRequest r;  r.pdf.emailAddress = …;
//   RunReportOutput(pageFiles.Pages(), report, pdf, PDFFILENAME, r);
#include <optional>
#include <string>
#include <vector>

#include "frame/pdf/outputhooks.h"
#include "frame/pdf/pdfreport.h"
#include "frame/pdf/reportpdf.h"
#include "platform/report/report.h"
#include "platform/runtime/str.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// The hooks as the module uses them with a person in front of it:
// - statusWindow: a small modal window "Please Wait..." (?STATUSMESSAGE, ?PROGRESS1,
//   ?LOC:PCTDONE, ?CANCEL "Cancel") with a timer of 10 hundredths; not opened when the
//   state says it is not to be shown;
// - cancelPressed: lets the status window take its events until its next timer tick;
//   true when Cancel was pressed (or the window was asked to close) meanwhile;
// - askYesNo: MESSAGE with the question icon and Yes / No;
// - chooseFile: FILEDIALOG as a save dialog;
// - openDocument: OpenWithAssociatedProgram for a file that resolves to a document that
//   may be opened; a failure is answered, never shown (the PDF output does not report it),
//   and no program is ever started here, so `program` and `show` are not used;
// - pdfEmailer: CPCSPDFEmailer.
ReportOutputHooks defaultReportOutputHooks();
// setReportOutputHooks(defaultReportOutputHooks()).
void installDefaultReportOutputHooks();

// What a report asks of its output after the last page.
struct ReportOutputRequest {
  bool preview = true;       // GLO:PRINTPREVIEW: show the previewer; false prints at once
  bool pageOfPages = true;   // the report shows "page x of y": ASSGNPGOFPG first
  int previewZoom = 0;       // GLO:PREVIEWZOOM: 1 page width, 2 whole page
  bool offerExport = false;  // the report queues export lines: "Export This Report"
  // The export button of a report whose export is its own (a workbook it filled): its
  // caption and icon, and REPORTEXPORT left out -- the report reads EXPORTME itself.
  std::string exportCaption = "Export This Report", exportIcon = "export.ico";
  bool ownExport = false;
  // A silent run: no preview and no printing; the PDF is made under the file name as it
  // stands (no dialog, no view question).
  bool silent = false;
  // When the export was asked for, the export ends with an empty line, "Report Parameters:"
  // and these lines (the report's limits).
  std::optional<std::vector<std::string>> reportParameters;
  ReportPDFRequest pdf;      // orientation, the view question, the e-mail
};

struct ReportOutputResult {
  bool printed = false;   // the pages were handed to the printer
  bool pdfMade = false;   // the PDF was written (and, when asked, handed to the e-mailer)
  bool exported = false;  // the export was asked for (REPORTEXPORT ran)
  Byte pdfRequest = 0;    // the module's PDF request flag as the run left it
  Byte emailMe = 0;       // EMAILME as the previewer left it
};

// Runs the output of a finished report over its page files in the order above. `pdfFileName`
// is PDFFILENAME: the file an e-mailed PDF is written to, and the start of the save dialog.
ReportOutputResult RunReportOutput(const std::vector<std::string>& pages, report::Report& report,
                                   PDFReportClass& pdf, Str<260>& pdfFileName, const ReportOutputRequest& request);

}  // namespace crv::ar
