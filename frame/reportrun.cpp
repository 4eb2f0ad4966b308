/*
 * Gives the shared report run this module's texts, page names, output step and warnings, as a set
 * of callbacks installed at start-up. ReportFrame::Run settles the preview question, copies the
 * hand-off globals into the run and leaves the rest to the shared run. The output step turns the
 * run's options into one request and stores the outcome in globals. PDFRequestFlag ties two runs
 * together: the output of one sets it, and the page naming of the next uses it up.
 */
#include "frame/reportrun.h"

#include "frame/pdf/defaulthooks.h"
#include "frame/pdf/displaystrings.h"
#include "frame/pdf/pdfreport.h"
#include "frame/pdf/previewpages.h"
#include "frame/warnings.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/dialogs.h"

namespace crv::ar {

namespace {

preview::ReportRunTexts loadTexts() {
  LoadReportDisplayStrings(ReportDisplayStringsFile, "", ReportPreviewCaption, ReportPreviewQuestion);
  preview::ReportRunTexts t;
  t.titlePreview = ProgWinTitlePrvw.clip();
  t.titlePrint = ProgWinTitlePrnt.clip();
  t.percentText = ProgWinPctText.clip();
  t.recordsText = ProgWinRecText.clip();
  t.userText = ProgWinUsrText.clip();
  t.cancelTitle = CancelAreYouSureTitle.clip();
  t.cancelText = CancelAreYouSureText.clip();
  t.partialTitle = CancelPrvwPartialTitle.clip();
  t.partialText = CancelPrvwPartialText.clip();
  t.nothingToPrintTitle = NothingToPrntTitle.clip();
  t.nothingToPrintText = NothingToPrntText.clip();
  t.buttonYesNo = ButtonYesNo.clip();
  t.buttonYesNoIgnore = ButtonYesNoIgnore.clip();
  t.buttonOk = ButtonOk.clip();
  return t;
}

std::string orGlobal(const std::string& own, std::string global) { return own.empty() ? global : own; }

void moduleOutput(preview::ReportRunFrame& run, const std::vector<std::string>& pages) {
  const preview::ReportRunOutputOptions& o = run.output;
  if (!o.pdfFile.empty()) PDFFILENAME = o.pdfFile;
  ReportOutputRequest r;
  r.preview = run.preview;
  r.silent = run.silent;
  r.pageOfPages = o.pageOfPages;
  r.previewZoom = o.previewZoom;
  r.offerExport = o.offerExport;
  if (!o.exportCaption.empty()) r.exportCaption = o.exportCaption;
  if (!o.exportIcon.empty()) r.exportIcon = o.exportIcon;
  r.ownExport = o.ownExport;
  r.pdf.orientation = run.report().orientation();
  r.pdf.askToView = o.askToView;
  r.pdf.askToEmail = o.askToEmail;
  // With ownEmail the four fields go out exactly as the report set them, empty ones included;
  // otherwise each empty one falls back to the mail globals or the user's signature.
  if (o.ownEmail) {
    r.pdf.emailAddress = o.emailAddress;
    r.pdf.emailName = o.emailName;
    r.pdf.emailSubject = o.emailSubject;
    r.pdf.emailText = o.emailText;
  } else {
    r.pdf.emailAddress = orGlobal(o.emailAddress, MM.TOADDRESS.clip());
    r.pdf.emailName = orGlobal(o.emailName, MM.TONAME.clip());
    r.pdf.emailSubject = orGlobal(o.emailSubject, MM.SUBJECT.clip());
    r.pdf.emailText = orGlobal(o.emailText, USR.Signature.clip());
  }
  std::vector<std::string> parameters;
  // The limit counts lines before blank ones are dropped: of eleven lines with the second blank,
  // the first nine are looked at and eight are passed on.
  for (std::size_t i = 0; i < o.parameterLines.size() && i < 9; ++i) {
    std::string line = CLIP(o.parameterLines[i]);
    if (!line.empty()) parameters.push_back(std::move(line));
  }
  r.reportParameters = std::move(parameters);
  PDFReportClass pdf;
  const ReportOutputResult result = RunReportOutput(pages, run.report(), pdf, PDFFILENAME, r);
  PDFRequestFlag = result.pdfRequest;
  EMAILME = result.emailMe;
  EXPORTME = result.exported ? 1 : 0;
}

}  // namespace

preview::ReportRunServices moduleReportRunServices() {
  preview::ReportRunServices s;
  s.texts = loadTexts;
  s.pageNamer = []() -> report::ReportRun::PageNamer {
    // An empty namer means this module names no pages for the run. A request is cleared as soon as
    // it is taken, so it serves a single run.
    if (PDFRequestFlag != 1) return {};
    PDFRequestFlag = 0;
    EMAILME = 0;
    return [](int page) { return MakePreviewPageFileName(page); };
  };
  s.output = moduleOutput;
  s.nothingToPreview = [](std::string_view caption, std::string_view text) {
    NothingToPrvwTitle = caption;
    NothingToPrvwText = text;
  };
  s.viewOpenError = [] { WarnFileErrorPlain(36); };
  s.readError = [](std::string_view table) { WarnFileErrorText(35, table); };
  return s;
}

void installModuleReportRun() {
  preview::setReportRunServices(moduleReportRunServices());
  installDefaultReportOutputHooks();
}

void takeReportGlobals(preview::ReportRunFrame& run) {
  run.preview = GLO.PRINTPREVIEW != 0;
  run.output.previewZoom = GLO.PREVIEWZOOM;
  run.silent = UNIVERSALREPORT == 1;
}

PreviewChoice AskPreviewOrPrint() {
  LoadReportDisplayStrings(ReportDisplayStringsFile, "", ReportPreviewCaption, ReportPreviewQuestion);
  switch (ui::MESSAGE(AskPrvwDialogText.clip(), AskPrvwDialogTitle.clip(), ui::ICON::Question,
                      std::string(ButtonYesNoCancel.clip()))) {
    case 1:
      return PreviewChoice::Preview;
    case 2:
      return PreviewChoice::Print;
    // The third button and any unexpected answer both count as a cancel.
    default:
      return PreviewChoice::Cancel;
  }
}

bool OnceReportFrame::OpenView() {
  // Lets the same object run again: without the reset a second run would find its row already
  // used.
  read_ = false;
  return true;
}

bool OnceReportFrame::ReadNext() {
  // hasRow is asked only before the row has been given, and an unset hasRow counts as a row. The
  // call after the row fails with the same error as a missing row.
  if (read_ || (hasRow && !hasRow())) {
    setError(Err::RecordNotAvailable);
    return false;
  }
  read_ = true;
  return true;
}

int ReportFrame::Run() {
  GLOBALREQUEST = 0;
  GLOBALRESPONSE = 0;
  if (askPreview) {
    const PreviewChoice choice = AskPreviewOrPrint();
    if (choice == PreviewChoice::Cancel) {
      GLOBALRESPONSE = RequestCancelled;
      return GLOBALRESPONSE;
    }
    // Must come before takeReportGlobals, which copies this switch into the run; the other way
    // round the run would use the previous setting.
    GLO.PRINTPREVIEW = choice == PreviewChoice::Preview ? 1 : 0;
  }
  takeReportGlobals(*this);
  GLOBALRESPONSE = ReportRunFrame::Run();
  return GLOBALRESPONSE;
}

}  // namespace crv::ar
