/*
 * Runs one print of invoices, from the code in DECIMALVARIABLE to the removal of the work rows.
 * ARInvoiceServer turns the code into one or two passes, 'T' for trade and 'P' for progress. Each
 * pass chooses the company's format, builds the work rows, calls the format, and saves numbers and
 * print flags to the invoices only if the format answers Printed. The steps share globals such as
 * SYS, PRINTMOD, PassNumbers and InvoiceNumber, so settings must be read before the format is
 * chosen and the rows built before it runs.
 */
#include "invoice_print/arinvoiceserver.h"

#include <exception>

#include "invoice_print/createarinvprt.h"
#include "invoice_print/formatregistry.h"
#include "invoice_print/printfields.h"
#include "invoice_print/printtables.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/ardetprt.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvprt.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/ui/dialogs.h"

namespace crv::ar {
namespace {

// Made from text so that comparing with the caller's code is exact; 90909.09 has no exact binary
// floating-point value.
const Decimal kReprint = Decimal::fromText("90909.09");
const Decimal kAlignment(999998888);
const Decimal kSampleTrade(999999999);
const Decimal kSampleProgress(888888888);

// Reads SYS and USERFILE, so the company settings must be loaded and the table open before the
// call.
void prepareEmailTexts() {
  std::string subject = SYS.InvoiceEmailSubject.clip();
  // The marker is looked for in a capitals copy but cut from the original, so any case matches. In
  // "Invoice from [company]" it starts at 13 and its 9 characters give way to the company name.
  // Only the first marker is replaced.
  if (auto p = UPPER(subject).find("[COMPANY]"); p != std::string::npos) {
    subject = subject.substr(0, p) + SYS.CompanyName.clip() + subject.substr(p + 9);
  }
  PRINTMOD.EmailSubject = subject;
  PRINTMOD.EmailBody = SYS.InvoiceEmailBody.view();
  CLEAR(USR);
  USR.UserID = USERID.view();
  // Without a user row or a signature the plain company body set above stays.
  if (GET(USERFILE, keyOf(USR.KEYUSERID)) && !clipView(USR.Signature.view()).empty()) {
    PRINTMOD.EmailBody = SYS.InvoiceEmailBody.clip() + "\r" + USR.Signature.clip();
  }
}

// Empty: the pass had no invoice to print (and asked nothing).
enum class PassResult { Done, Stop, Empty };

// The standard formats by code: a format that is exported as a procedure and not registered
// runs by its name.
struct StandardFormat {
  const char* code;
  const char* progress;
  const char* trade;
  // Whether runPass() asks between the pre-printed form and the preview before it prints.
  bool asks;
};
const StandardFormat kStandardFormats[] = {
    {"13006", "ARP13006", "ART13006", true},
    {"13006PF", "ARP13006Formatted", "ART13006Formatted", false},
    {"13405", "ARP13405", "ART13405", true},
    {"Blank Page", "ARP66L", "ART66L", false},
    {"9040", "ARP9040", "ART9040", true},
    {"9050", "ARP9050", "ART9050", true},
    {"13006C", "ARP13006C", "ART13006C", false},
};

// Needs both procedures to be exported; with only one of them the code counts as having no format.
std::optional<InvoiceFormat> exportedFormat(const std::string& code) {
  for (const auto& f : kStandardFormats) {
    if (code != f.code) continue;
    if (!abc::findProcedure(f.progress) || !abc::findProcedure(f.trade)) return std::nullopt;
    auto byName = [](std::string name) { return formatProcedure([name] { abc::callProcedure(name); }); };
    // InvoiceFormat takes trade before progress, the reverse of the table's columns.
    return InvoiceFormat{f.code, byName(f.trade), byName(f.progress), f.asks, {}};
  }
  return std::nullopt;
}

std::optional<InvoiceFormat> chooseFormat() {
  readCompanySettings();
  const std::string code = SYS.InvoiceFormat.clip();
  std::optional<InvoiceFormat> f = code == "Custom" ? customInvoiceFormat() : findInvoiceFormat(code);
  if (!f && code != "Custom") f = exportedFormat(code);
  // A format lacking either half is refused even when only the other half would run.
  if (f && (!f->trade || !f->progress)) f.reset();
  return f;
}

// With alwaysRun the test for an empty selection is skipped, as for a single invoice or the
// samples. Stop tells the caller not to start the next pass; Done is also returned when the format
// ran without printing.
PassResult runPass(const Decimal& mode, char pass, bool alwaysRun) {
  const bool sample = mode == kSampleTrade || mode == kSampleProgress;
  if (!sample && !alwaysRun && invoicesOfPass(mode, pass).empty()) return PassResult::Empty;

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
  // Taken from the global, not from the parameter: in an alignment run the format sees 999998888
  // while this pass works with the sample's own code.
  req.mode = Decimal(DECIMALVARIABLE);
  req.taggedBatches = mode.isZero();
  req.sample = sample;
  req.pdfFile = PDFFILENAME.clip();
  PRINTMOD.PrintPass = static_cast<Byte>(pass);
  // Asked before the build, so a format that is not ready costs no invoice numbers and leaves no
  // rows.
  if (format->ready && !format->ready(req)) return PassResult::Stop;

  WorkFileBuild build = buildInvoiceWorkFile(mode, pass);
  if (!build.ok) return PassResult::Stop;

  if (format->asksPrintType) {
    // An answer other than 1 or 2 leaves PreviewForEmail as it was, and the pass goes on.
    const int answer = ui::MESSAGE("Print on pre-printed form or preview for email/pdf?", "Select Print Type",
                                   ui::ICON::Question, "&Form|&Preview", 0, ui::EscapeLeaves);
    if (answer == 1) PRINTMOD.PreviewForEmail = 0;
    if (answer == 2) PRINTMOD.PreviewForEmail = 1;
  }
  req.previewForEmail = PRINTMOD.PreviewForEmail != 0;
  PRINTMOD.PrintPass = static_cast<Byte>(pass);
  // Starting from NotPrinted sends a format that throws down the same path as one that declines.
  InvoicePrintOutcome outcome = InvoicePrintOutcome::NotPrinted;
  // Filled only while the format runs, and cleared right after it.
  PassNumbers = build.rowNumbers;
  try {
    outcome = pass == 'P' ? format->progress(req) : format->trade(req);
  } catch (const std::exception& e) {
    ui::MESSAGE(std::string("The invoices could not be printed:|") + e.what(), "Invoice Printing", ui::ICON::Exclamation);
  }
  PassNumbers.clear();
  if (outcome == InvoicePrintOutcome::Printed) {
    applyInvoiceWriteBacks(build);
  } else {
    // Gives back the numbers the build handed out: if it went from 1001 to 1004, the next print
    // starts at 1001 again.
    InvoiceNumber = build.numberBefore;
  }
  deleteUserWorkRows();
  return PassResult::Done;
}

}  // namespace

std::string invoicePdfFileName() { return userInvoiceFile("Invoice.pdf"); }

void ARInvoiceServer() {
  PDFFILENAME = invoicePdfFileName();
  EMAILME = 0;
  PRINTMOD.MakePDF = 0;
  PRINTMOD.PagesNumbered = 0;
  PRINTMOD.PageIndex = 0;

  TableUse t1(SYSTEMS, " Accessing Systems File", true), t2(ARINVPRT, " Accessing ARInvPrt File", true),
      t3(ARDETPRT, " Accessing ARDetPrt File", true), t4(USERFILE, " Accessing UserFile File", true);
  readCompanySettings();
  prepareEmailTexts();

  const Decimal mode = Decimal(DECIMALVARIABLE);
  if (mode == kAlignment) {
    // A Stop here, for instance for want of a valid format, also cancels the progress sample.
    if (runPass(kSampleTrade, 'T', true) == PassResult::Stop) return;
    runPass(kSampleProgress, 'P', true);
    return;
  }
  if (mode.isZero() || mode == kReprint) {
    // The print limits' choice of invoice types: trade invoices, progress billings or both.
    const bool trade = !mode.isZero() || InvoiceTypes != 'P';
    // The choice of types limits only the tagged batches: 'T' skips progress, 'P' skips trade, and
    // another value runs both. A reprint tries both passes.
    const bool progress = !mode.isZero() || InvoiceTypes != 'T';
    const PassResult tradePass = trade ? runPass(mode, 'T', false) : PassResult::Empty;
    if (tradePass == PassResult::Stop) return;
    const PassResult progressPass = progress ? runPass(mode, 'P', false) : PassResult::Empty;
    // A run that finds nothing says so, rather than ending as if it had printed.
    if (tradePass == PassResult::Empty && progressPass == PassResult::Empty) {
      ui::MESSAGE(mode.isZero() ? "No invoice in the tagged batches meets the printing limits.|Nothing was printed."
                                : "No posted invoice meets the reprint limits.|Nothing was printed.",
                  "Invoice Printing", ui::ICON::Exclamation);
    }
    return;
  }
  // One invoice: its type chooses the pass (a finance charge printed alone is a trade print).
  const bool posted = INT(mode) == mode;
  const Long id = static_cast<Long>(INT(mode).toInt64());
  Byte type = 0;
  bool found = false;
  if (posted) {
    TableUse t(ARINV, " Accessing ARInv File", true);
    CLEAR(ARI);
    ARI.InvoiceID = id;
    found = GET(ARINV, keyOf(ARI.KEYINVOICEID));
    type = ARI.Type;
  } else {
    TableUse t(ARINVB, " Accessing ARInvB File", true);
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
  // The build does not filter a single invoice by type, so the letter chosen here alone decides
  // which half of the format prints it.
  runPass(single, (type < 2 || type == 4) ? 'T' : 'P', true);
}

}  // namespace crv::ar
