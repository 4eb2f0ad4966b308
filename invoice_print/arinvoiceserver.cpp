#include "invoice_print/arinvoiceserver.h"

#include <exception>

#include "invoice_print/createarinvprt.h"
#include "invoice_print/formatregistry.h"
#include "invoice_print/printfields.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys.h"
#include "platform/ui/dialogs.h"

namespace crv::ar {
namespace {

const Decimal kReprint = Decimal::fromText("90909.09");
const Decimal kAlignment(999998888);
const Decimal kSampleTrade(999999999);
const Decimal kSampleProgress(888888888);

class TableUse {
 public:
  TableUse(const db::File& f, std::string_view failText) : f_(f) {
    if (!db::isOpen(f_)) {
      opened_ = OPEN(f_);
      if (!opened_) ui::MESSAGE(ERROR() + std::string(failText));
    }
  }
  ~TableUse() {
    if (opened_) CLOSE(f_);
  }
  TableUse(const TableUse&) = delete;
  TableUse& operator=(const TableUse&) = delete;

 private:
  const db::File& f_;
  bool opened_ = false;
};

bool readSystems() {
  SET(SYSTEMS);
  if (NEXT(SYSTEMS)) return true;
  CLEAR(SYS);
  return false;
}

void prepareEmailTexts() {
  std::string subject = SYS.InvoiceEmailSubject.clip();
  if (auto p = UPPER(subject).find("[COMPANY]"); p != std::string::npos) {
    subject = subject.substr(0, p) + SYS.CompanyName.clip() + subject.substr(p + 9);
  }
  INVMOD.EmailSubject = subject;
  INVMOD.EmailBody = SYS.InvoiceEmailBody.view();
  CLEAR(USR);
  USR.UserID = USERID.view();
  if (GET(USERFILE, keyOf(USR.KEYUSERID)) && !clipView(USR.Signature.view()).empty()) {
    INVMOD.EmailBody = SYS.InvoiceEmailBody.clip() + "\r" + USR.Signature.clip();
  }
}

enum class PassResult { Done, Stop };

std::optional<InvoiceFormat> chooseFormat() {
  readSystems();
  const std::string code = SYS.InvoiceFormat.clip();
  std::optional<InvoiceFormat> f = code == "Custom" ? customInvoiceFormat() : findInvoiceFormat(code);
  if (f && (!f->trade || !f->progress)) f.reset();
  return f;
}

PassResult runPass(const Decimal& mode, char pass, bool alwaysRun) {
  const bool sample = mode == kSampleTrade || mode == kSampleProgress;
  if (!sample && !alwaysRun && invoicesOfPass(mode, pass).empty()) return PassResult::Done;

  std::optional<InvoiceFormat> format = chooseFormat();
  if (!format) {
    ui::MESSAGE("Invalid Invoice Format", "NOTE...", ui::ICON::Exclamation);
    return PassResult::Stop;
  }
  InvoicePrintRequest req;
  req.user = USERID.clip();
  req.company = COMPANYID.clip();
  req.pass = pass;
  req.formatCode = SYS.InvoiceFormat.clip();
  req.mode = Decimal(DECIMALVARIABLE);
  req.taggedBatches = mode.isZero();
  req.sample = sample;
  req.pdfFile = PDFFILENAME.clip();
  INVMOD.PrintPass = static_cast<Byte>(pass);
  if (format->ready && !format->ready(req)) return PassResult::Stop;

  WorkFileBuild build = buildInvoiceWorkFile(mode, pass);
  if (!build.ok) return PassResult::Stop;

  if (format->asksPrintType) {
    const int answer = ui::MESSAGE("Print on pre-printed form or preview for email/pdf?", "Select Print Type",
                                   ui::ICON::Question, "&Form|&Preview");
    if (answer == 1) INVMOD.PreviewForEmail = 0;
    if (answer == 2) INVMOD.PreviewForEmail = 1;
  }
  req.previewForEmail = INVMOD.PreviewForEmail != 0;
  INVMOD.PrintPass = static_cast<Byte>(pass);
  InvoicePrintOutcome outcome = InvoicePrintOutcome::NotPrinted;
  try {
    outcome = pass == 'P' ? format->progress(req) : format->trade(req);
  } catch (const std::exception& e) {
    ui::MESSAGE(std::string("The invoices could not be printed:|") + e.what(), "Invoice Printing", ui::ICON::Exclamation);
  }
  if (outcome == InvoicePrintOutcome::Printed) {
    applyInvoiceWriteBacks(build);
  } else {
    InvoiceNumber = build.numberBefore;
  }
  deleteUserWorkRows();
  return PassResult::Done;
}

}  // namespace

std::string invoicePdfFileName() {
  std::string user = safeFileName(USERID.clip());
  if (user.empty()) user = "user";
  const std::string folder = DATAPATH.clip() + "\\" + user;
  makeFolders(mapPath(folder));
  return folder + "\\Invoice.pdf";
}

void ARInvoiceServer() {
  PDFFILENAME = invoicePdfFileName();
  EMAILME = 0;
  INVMOD.MakePDF = 0;
  INVMOD.PagesNumbered = 0;
  INVMOD.PageIndex = 0;

  TableUse t1(SYSTEMS, " Accessing Systems File"), t2(ARINVPRT, " Accessing ARInvPrt File"),
      t3(ARDETPRT, " Accessing ARDetPrt File"), t4(USERFILE, " Accessing UserFile File");
  readSystems();
  prepareEmailTexts();

  const Decimal mode = Decimal(DECIMALVARIABLE);
  if (mode == kAlignment) {
    if (runPass(kSampleTrade, 'T', true) == PassResult::Stop) return;
    runPass(kSampleProgress, 'P', true);
    return;
  }
  if (mode.isZero() || mode == kReprint) {
    if (runPass(mode, 'T', false) == PassResult::Stop) return;
    runPass(mode, 'P', false);
    return;
  }
  // One invoice: its type chooses the pass (a finance charge printed alone is a trade print).
  const bool posted = INT(mode) == mode;
  const Long id = static_cast<Long>(INT(mode).toInt64());
  Byte type = 0;
  bool found = false;
  if (posted) {
    TableUse t(ARINV, " Accessing ARInv File");
    CLEAR(ARI);
    ARI.InvoiceID = id;
    found = GET(ARINV, keyOf(ARI.KEYINVOICEID));
    type = ARI.Type;
  } else {
    TableUse t(ARINVB, " Accessing ARInvB File");
    CLEAR(ARIB);
    ARIB.InvoiceID = id;
    found = GET(ARINVB, keyOf(ARIB.KEYINVOICEID));
    type = ARIB.Type;
  }
  if (!found) {
    ui::MESSAGE("The invoice to print was not found; it may have been posted or deleted.", "Invoice Printing",
                ui::ICON::Exclamation);
    return;
  }
  const Decimal single = posted ? Decimal(id) : Decimal(id) + Decimal::fromText("0.9");
  runPass(single, (type < 2 || type == 4) ? 'T' : 'P', true);
}

}  // namespace crv::ar
