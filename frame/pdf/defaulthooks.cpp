#include "frame/pdf/defaulthooks.h"

#include <memory>

#include "platform/abc/opendocument.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/preview/printpreview.h"
#include "platform/runtime/files.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvmisc/reportexport.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

namespace crv::ar {
namespace {

using namespace crv::ui;

// The status window of PDF generation. One per thread: Generate runs in the calling thread
// with the status window modal over the report's own window.
class PDFStatus {
 public:
  void show(const PDFStatusWindow& s) {
    if (!s.open || !s.visible) {
      close();
      return;
    }
    if (!window_) {
      window_ = std::make_unique<Window>("P4$STATUSWINDOW", s.caption);
      Window& w = *window_;
      w.at(0, 0, 200, 70).modal().center();
      w.string("?STATUSMESSAGE", s.message).at(8, 6, 184, 10);
      w.progressBar("?PROGRESS1").at(8, 20, 184, 10);
      w.string("?LOC:PCTDONE", s.pageText).at(8, 34, 120, 10);
      w.button("?CANCEL", "Cancel").at(146, 50, 46, 14);
      w.timer(10);
      w.open();
      cancelled_ = false;
    }
    Window& w = *window_;
    w.caption(s.caption);
    w["?STATUSMESSAGE"].text(s.message);
    w["?PROGRESS1"].progress(s.percent);
    w["?LOC:PCTDONE"].text(s.pageText);
  }

  // Lets the window take what the user did since the last page, up to its next timer tick.
  bool cancelPressed() {
    if (!window_) return false;
    Window& w = *window_;
    while (!cancelled_ && w.accept()) {
      const int e = w.event().event;
      if (e == EVENT::Timer) break;
      if (e == EVENT::Accepted && w.event().field == w.feq("?CANCEL")) cancelled_ = true;
      if (e == EVENT::CloseWindow) {
        w.cycle();  // the close box (or Esc) asks to cancel; the window stays until Generate ends
        cancelled_ = true;
      }
    }
    const bool answer = cancelled_;
    cancelled_ = false;  // No to the question goes on; a later press asks again
    return answer;
  }

  void close() {
    if (window_) window_->close();
    window_.reset();
  }

 private:
  std::unique_ptr<Window> window_;
  bool cancelled_ = false;
};

PDFStatus& status() {
  static thread_local PDFStatus s;
  return s;
}

}  // namespace

ReportOutputHooks defaultReportOutputHooks() {
  ReportOutputHooks h;
  h.statusWindow = [](const PDFStatusWindow& s) { status().show(s); };
  h.cancelPressed = [] { return status().cancelPressed(); };
  h.askYesNo = [](std::string_view text, std::string_view caption, bool noIsDefault) {
    return MESSAGE(text, caption, ICON::Question, BUTTON::Yes + BUTTON::No, noIsDefault ? BUTTON::No : BUTTON::Yes) ==
           BUTTON::Yes;
  };
  h.chooseFile = [](std::string_view title, std::string& file, std::string_view filter) {
    if (!FILEDIALOG(title, file, filter, FILEDLG::Save)) return false;
    // Only ever a new file: the PDF never replaces a file that is there.
    const NamedFile chosen = chosenFile(file);
    if (!chosen) MESSAGE(chosen.refusal, "File Name Refused", ICON::Exclamation);
    return static_cast<bool>(chosen);
  };
  h.openDocument = [](const std::string& file, const std::string& /*program*/, Long /*show*/) {
    // Resolved first, so a refusal is answered without the opener's message box.
    const abc::DocumentTarget target = abc::ResolveDocument(file);
    if (target.failure) return target.failure;
    abc::OpenWithAssociatedProgram(topWindowOrNull(), target.document);
    return 33;
  };
  h.pdfEmailer = [](int mode, std::string_view pdfFile, std::string_view address, std::string_view name,
                    std::string_view subject, std::string_view text) {
    return mail::CPCSPDFEmailer(mode, pdfFile, address, name, subject, text);
  };
  return h;
}

void installDefaultReportOutputHooks() { setReportOutputHooks(defaultReportOutputHooks()); }

ReportOutputResult RunReportOutput(const std::vector<std::string>& pages, report::Report& report,
                                   PDFReportClass& pdf, Str<260>& pdfFileName, const ReportOutputRequest& request) {
  ReportOutputResult result;
  Byte exportMe = 0;
  std::vector<std::string> printList = pages;
  bool print = false;
  ReportPDFRequest pdfRequest = request.pdf;
  if (request.silent) {
    if (request.pageOfPages) preview::ASSGNPGOFPG(pages);
    result.pdfRequest = 1;
    pdfRequest.askForFile = false;
  } else if (request.preview) {
    if (request.pageOfPages) preview::ASSGNPGOFPG(pages);
    preview::PreviewOptions o;
    o.zoom = 100;
    o.zoomFlags = preview::previewZoomFlags(request.previewZoom);
    o.iniFile = "CPCSRPTS.INI";
    o.textFile = "~CRVAR.TXT";
    o.pdfButton = {"Generate PDF File", "pdf.ico", &result.pdfRequest};
    o.emailButton = {"Email Report (pdf)", "eml.ico", &result.emailMe};
    if (request.offerExport) o.exportButton = {request.exportCaption, request.exportIcon, &exportMe};
    print = preview::PRINTPREVIEW(pages, report, o) == 1;
  } else if (!pages.empty()) {
    // FlushPreview prints the list once, so the copies always go into the list
    // (SUPPORTED answers 0 for every printer): no printer is left to make them.
    if (request.pageOfPages) preview::ASSGNPGOFPG(pages);
    print = true;
  }
  if (print) {
    preview::HANDLECOPIES(printList, report.copies, report.collate);
    result.printed = preview::FlushPreview(printList, report);
  }
  result.pdfMade =
      MakeReportPDF(pdf, pages, pdfFileName, result.pdfRequest, result.emailMe, pdfRequest);
  if (exportMe == 1 && request.ownExport) {
    result.exported = true;
  } else if (exportMe == 1) {
    if (request.reportParameters) {
      RXQ.Line = "";
      ADD(RXQUEUE);
      RXQ.Line = "Report Parameters:";
      ADD(RXQUEUE);
      for (const std::string& line : *request.reportParameters) {
        RXQ.Line = line;
        ADD(RXQUEUE);
      }
    }
    REPORTEXPORT();
    result.exported = true;
  }
  return result;
}

}  // namespace crv::ar
