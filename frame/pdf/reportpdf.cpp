/*
 * Carries one report from the user's answers to a written and perhaps e-mailed PDF. The questions
 * settle pdfRequest and the file name, the pdf object is initialised, run and killed, and only
 * then is the e-mail decided.
 */
#include "frame/pdf/reportpdf.h"

#include "frame/pdf/outputhooks.h"
#include "platform/runtime/files.h"

namespace crv::ar {

bool MakeReportPDF(PDFReportClass& pdf, const std::vector<std::string>& pages, Str<260>& pdfFileName,
                   Byte& pdfRequest, Byte emailMe, const ReportPDFRequest& request) {
  // The object's own hooks replace the process-wide set as a whole; a hook left empty there is not
  // filled in from the other.
  const ReportOutputHooks hooks = pdf.hooks ? *pdf.hooks : reportOutputHooks();
  bool view = false;
  if (emailMe == 1) {
    pdfRequest = 1;
  } else if (pdfRequest == 1 && request.askForFile) {
    std::string file = pdfFileName.clip();
    // Without a save dialog hook the request counts as cancelled.
    if (!hooks.chooseFile || !hooks.chooseFile("PDF File Name and Location", file, "PDF Files|*.pdf|All Files|*.*")) {
      pdfRequest = 0;
    } else {
      pdfFileName = file;
      view = request.askToView && hooks.askYesNo &&
             hooks.askYesNo("Do you wish to view the PDF file when it is created?", "View PDF?", false);
    }
  }
  if (pdfRequest != 1 || pages.empty()) return false;

  pdf.InitForReport(request.orientation, 0, "", pdfFileName.clip());
  // Copied between InitForReport, which completes the name, and Kill, which resets it; the removal
  // and the e-mailer both need the completed name.
  const std::string target = pdf.FILENAME.clip();
  if (!target.empty() && EXISTS(target)) REMOVE(target);
  pdf.SetPaper(0, 0, 1, 0, 0, 0);
  pdf.SetDocumentInfo2(1, "");
  pdf.SetDocumentInfo0(1, "");
  pdf.SetDocumentInfo1(1, "");
  pdf.SetDocumentInfo4(1, "");
  pdf.SetDocumentInfo3(1, "");
  pdf.SetViewAfter(0, 1, "");
  if (view) pdf.SetViewAfter(1, 1, "");
  const bool made = pdf.Generate(pages, 1, 0, 0) == 1;
  pdf.Kill();

  bool email = emailMe == 1;
  // The answer replaces emailMe, so No stops even an e-mail requested earlier.
  if (made && request.askToEmail && request.askForFile)
    email = hooks.askYesNo && hooks.askYesNo("Do you want to EMAIL this PDF?", "Email Report PDF?", true);
  if (made && email && hooks.pdfEmailer)
    hooks.pdfEmailer(2, target, request.emailAddress, request.emailName, request.emailSubject, request.emailText);
  return made;
}

}  // namespace crv::ar
