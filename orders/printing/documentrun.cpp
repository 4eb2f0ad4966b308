/*
 * Runs a print of several documents and sends its pages out. Run puts an output function of its
 * own into the shared report services and starts the frame, whose body calls PrintDocuments; there
 * Begin and End note which pages belong to which document. The finished page files then reach
 * Finish, which previews, prints, writes a PDF or e-mails them, and sets `output_` when something
 * went out. Run reads that flag last, to call `counted` and set GLOBALRESPONSE.
 */
#include "orders/printing/documentrun.h"

#include <algorithm>

#include "frame/pdf/outputhooks.h"
#include "frame/pdf/pdfreport.h"
#include "frame/pdf/reportpdf.h"
#include "frame/userfiles.h"
#include "orders/printing/workfiles.h"
#include "platform/components/mail/pdfemailer.h"
#include "platform/components/preview/printpreview.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/userfile.h"

namespace crv::ar::orderprint {

std::string dataFile(const std::string& name) { return userOutputFile(name); }

std::string DocumentNames::one(const std::string& number) const {
  return dataFile(kind + " " + number + " from " + COMPANYNAME.clip() + ".pdf");
}

std::string DocumentNames::pdfOf(const std::vector<std::string>& numbers) const {
  return numbers.size() == 1 ? one(numbers.front()) : dataFile(many);
}

std::string salesOrderTitle(const SYSTEMS_Rec& s) {
  return s.SalesOrderName.blank() ? "Sales Order" : s.SalesOrderName.clip();
}

DocumentNames salesOrderNames() {
  const std::string t = salesOrderTitle(companySettings());
  return {t, t + ".pdf"};
}
DocumentNames priceQuoteNames() { return {"Price Quote", "Price Quotes.pdf"}; }
DocumentNames pickTicketNames() { return {"Pick Ticket", "Pick Tickets.pdf"}; }
DocumentNames packingSlipNames() { return {"Packing Slip", "Packing Slips.pdf"}; }

// The function keeps its own copy of `names`, so a temporary such as pickTicketNames() may be
// passed.
void DocumentRun::named(const DocumentNames& names) {
  pdfOfOne = [names](const Document& d) { return names.one(d.number); };
  pdfOfMany = names.many;
}

namespace {
PagesWatch& pagesWatch() {
  static thread_local PagesWatch w;
  return w;
}
}  // namespace

void watchDocumentPages(PagesWatch watch) { pagesWatch() = std::move(watch); }

DocumentRun::DocumentRun(std::string procedure, report::Report& rpt) : OnceReportFrame(std::move(procedure), rpt) {}

// `firstPage` and `endPage` are used as a half-open range of zero-based indexes into the page
// files. A first document of two pages gets 0 and 2, the next one of a single page 2 and 3. The
// open page must be ended before the count is read, or the range would start in the wrong place.
void DocumentRun::Begin(Document d) {
  page().ENDPAGE();
  page().setPageNumber(1);
  d.firstPage = page().pageCount();
  docs_.push_back(std::move(d));
}

// Needs a Begin before it, since back() of an empty list is undefined. The group is closed before
// the count is taken.
void DocumentRun::End() {
  page().closePageGroup();
  docs_.back().endPage = page().pageCount();
}

namespace {

// Writes one customer's pages without asking for a file name. The e-mail hook is emptied in this
// PDF's hooks because Finish does the mailing itself.
bool writePdf(const std::vector<std::string>& pages, Str<260>& file, report::Orientation o) {
  PDFReportClass pdf;
  ReportOutputHooks hooks = reportOutputHooks();
  hooks.pdfEmailer = nullptr;
  pdf.hooks = hooks;
  Byte request = 1;
  ReportPDFRequest r;
  r.orientation = o;
  r.askForFile = false;
  return MakeReportPDF(pdf, pages, file, request, 1, r);
}

}  // namespace

void DocumentRun::Finish(const std::vector<std::string>& pages) {
  if (pagesWatch()) pagesWatch()(procedureName(), pages);
  // A single document without `pdfOfOne`, or a run without documents, leaves PDFFILENAME as it
  // was.
  if (docs_.size() == 1 && pdfOfOne) PDFFILENAME = pdfOfOne(docs_.front());
  else if (docs_.size() > 1) PDFFILENAME = dataFile(pdfOfMany);
  // The preview's buttons set these two through the pointers given below, so printing can be
  // combined with a PDF or an e-mail.
  Byte pdfRequest = 0, emailMe = 0;
  bool print = false;
  if (silent) {
    pdfRequest = 1;
  } else if (preview) {
    preview::PreviewOptions o;
    o.zoom = 100;
    o.zoomFlags = preview::previewZoomFlags(output.previewZoom);
    o.iniFile = "CPCSRPTS.INI";
    o.textFile = "~CRVAR.TXT";
    o.pdfButton = {"Generate PDF File", "pdf.ico", &pdfRequest};
    o.emailButton = {"Email Report (pdf)", "eml.ico", &emailMe};
    print = preview::PRINTPREVIEW(pages, report(), o) == 1;
  } else {
    print = true;
  }
  if (print) {
    // Copies are laid out in a second list, because the documents' page ranges index `pages` as it
    // came.
    std::vector<std::string> list = pages;
    preview::HANDLECOPIES(list, report().copies, report().collate);
    if (preview::FlushPreview(list, report())) output_ = true;
  }
  EMAILME = emailMe;
  if (emailMe == 1) {
    // Each customer gets its own documents only, in a file of their own.
    std::vector<Long> customers;
    for (const Document& d : docs_)
      if (std::find(customers.begin(), customers.end(), d.customer) == customers.end()) customers.push_back(d.customer);
    for (Long customer : customers) {
      std::vector<std::string> own;
      const Document* last = nullptr;
      int count = 0;
      for (const Document& d : docs_) {
        if (d.customer != customer) continue;
        // The second test keeps the range inside the page files that really arrived.
        for (int i = d.firstPage; i < d.endPage && i < static_cast<int>(pages.size()); ++i) own.push_back(pages[i]);
        last = &d;
        ++count;
      }
      if (last == nullptr || own.empty()) continue;
      Str<260> file = PDFFILENAME;
      // With one customer the run's own name serves. Otherwise "Pick Tickets.pdf" becomes "Pick
      // Tickets of customer 7.pdf", unless customer 7 has a single document and `pdfOfOne` can
      // name it.
      if (customers.size() > 1)
        file = count == 1 && pdfOfOne ? pdfOfOne(*last)
                                      : dataFile(pdfOfMany.substr(0, pdfOfMany.rfind('.')) + " of customer " +
                                                 std::to_string(customer) + ".pdf");
      // A PDF that fails skips this customer only; the others still get theirs.
      if (!writePdf(own, file, report().orientation())) continue;
      pdfRequest = 1;
      output_ = true;
      if (customers.size() == 1) PDFFILENAME = file;
      mail::CPCSPDFEmailer(2, file.clip(), last->emailAddress, last->emailName, emailSubject, USR.Signature.clip());
      sentOutputDone(file.clip());
    }
  } else if (pdfRequest == 1) {
    PDFReportClass pdf;
    ReportPDFRequest r;
    r.orientation = report().orientation();
    r.askForFile = !silent;
    if (MakeReportPDF(pdf, pages, PDFFILENAME, pdfRequest, 0, r)) output_ = true;
  }
  PDFRequestFlag = pdfRequest;
}

int DocumentRun::Run() {
  const preview::ReportRunServices saved = preview::reportRunServices();
  // Services without texts are replaced by the module's own before the output function is set.
  preview::ReportRunServices mine = saved.texts ? saved : moduleReportRunServices();
  // The cast requires every run that reports through these services to be a DocumentRun.
  mine.output = [](preview::ReportRunFrame& run, const std::vector<std::string>& pages) {
    static_cast<DocumentRun&>(run).Finish(pages);
  };
  preview::setReportRunServices(mine);
  docs_.clear();
  output_ = false;
  ReportFrame::Run();
  // The earlier services are back in place before `counted` is called, so a report started from
  // there does not end in this run's Finish.
  preview::setReportRunServices(saved);
  if (output_ && counted) counted();
  GLOBALRESPONSE = output_ ? RequestCompleted : RequestCancelled;
  return static_cast<int>(GLOBALRESPONSE);
}

}  // namespace crv::ar::orderprint
