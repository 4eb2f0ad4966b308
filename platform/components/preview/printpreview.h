#pragma once
// The report previewer every report calls after its last page, and its companions:
//
//   ASSGNPGOFPG(group);                           // "?PP?" of one document's pages
//   Byte printIt = PRINTPREVIEW(pages, report, options);
//   if (printIt == 1) {                           // report.copies now holds the chosen count
//     std::vector<std::string> list = pages;
//     HANDLECOPIES(list, report.copies, report.collate);
//     FlushPreview(list, report);               // the pages go to the printer
//   }
//
// The previewer never prints by itself: it answers 1 and the report prints, so a report
// that prints without preview goes through exactly the same HANDLECOPIES/FlushPreview path.
// Its extra buttons set their flag to 1 and close it, leaving the PDF, the e-mail and the
// export to the report.
#include <string>
#include <vector>

#include "platform/report/report.h"
#include "platform/runtime/types.h"

namespace crv::preview {

// Start-zoom option bits: the page as wide as the window, or the whole page in it.
inline constexpr int ZoomPageWidth = 0x10;
inline constexpr int ZoomWholePage = 0x08;
// The option bits for the user's zoom choice (GLO:PREVIEWZOOM): 1 page width, 2 whole page,
// anything else none.
int previewZoomFlags(int previewZoom);

// An extra button: shown when it has a caption and a flag.
struct PreviewButton {
  std::string caption;   // "Generate PDF File"
  std::string icon;      // "pdf.ico"
  Byte* flag = nullptr;  // set to 1 when the button is pressed
};

struct PreviewOptions {
  int zoom = 100;     // start zoom in percent, used when no zoom bit is set
  int zoomFlags = 0;  // ZoomPageWidth or ZoomWholePage
  // The reports' settings file ("CPCSRPTS.INI") and text file ("~CRVAR.TXT"); accepted so
  // every call can say what the reports pass, unused: the previewer's texts are its own.
  std::string iniFile;
  std::string textFile;
  PreviewButton exportButton;  // "Export This Report" → EXPORTME
  PreviewButton pdfButton;     // "Generate PDF File" → the report's PDF request
  PreviewButton emailButton;   // "Email Report (pdf)" → EMAILME
};

// The window "Print Preview" over the page files. Answers 1 when the user chose to print
// (a printer was chosen and is there; report.copies then holds the copies asked for), 0
// otherwise: closed, or one of the extra buttons pressed. No pages: 0 without a window.
Byte PRINTPREVIEW(const std::vector<std::string>& pages, report::Report& report, const PreviewOptions& options);

// Numbers the pages of one document: "?PP?" on each of these page files becomes the number
// of files in the list; pages already numbered keep their count. Answers how many files
// changed, -1 when one could not be read or written.
Long ASSGNPGOFPG(const std::vector<std::string>& pages);

// Printer properties a report may ask about.
namespace PROPPRINT {
inline constexpr int Copies = 1;
inline constexpr int Collate = 2;
}  // namespace PROPPRINT

// 1 when the printer driver handles the property itself. Copies and collation are always
// made by HANDLECOPIES in the page list, so every printer gets the same result: 0.
Byte SUPPORTED(int printerProperty);

// Readies the page list for that many copies, in place: collated (1 2 3 1 2 3) or not
// (1 1 2 2 3 3). Fewer than one copy counts as one.
void HANDLECOPIES(std::vector<std::string>& pages, int copies, bool collate = true);

// Sends the page list (copies already in it) to the printer chosen last (PRINTERDIALOG;
// none chosen: the default), one copy, as a job named after the report; to "this browser"
// (kBrowserPrinter) as a PDF the browser opens for its own print dialog. A failure is shown
// to the user ("Print", exclamation icon). Answers whether the pages were handed over.
bool FlushPreview(const std::vector<std::string>& pages, const report::Report& report);

}  // namespace crv::preview
