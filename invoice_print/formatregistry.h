#pragma once
// The invoice formats the print server can run, by the company's invoice-format code
// (SYS:InvoiceFormat). A format prints the printing user's work rows (ARINVPRT with their
// ARDETPRT lines, built just before it runs) through the report shell and answers whether
// it printed.
//
// A folder registers its formats from its procedures.cpp, so the registration is linked
// into every program:
//
//   const ar::InvoiceFormatRegistration form9050{{
//       .code = "9050",
//       .trade = ar::formatProcedure(ART9050),
//       .progress = ar::formatProcedure(ARP9050),
//       .asksPrintType = true}};
//
// A code matches exactly: case counts, trailing blanks are ignored ("9040" matches
// "9040      ", "9040A" and "9040a" match nothing). A code without a registered format
// stops the print before anything is numbered, flagged or built.
//
// "Custom" names one pair of customer-specific formats chosen per installation: the pair is
// registered under its own name with registerCustomInvoiceFormat, and the installation's
// choice is the "CustomInvoiceFormat" key of the suite's settings ("QYSetup.ini").
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/decimal.h"

namespace crv::ar {

// One pass of a print run, as the server hands it to a format.
struct InvoicePrintRequest {
  std::string user;        // USERID: the work rows are this user's
  std::string company;     // COMPANYID
  char pass = 'T';         // 'T' trade invoices, 'P' progress billings (MOD:PrintPass)
  std::string formatCode;  // the company's format code, clipped
  Decimal mode;            // DECIMALVARIABLE of the run: 0 tagged batches, 90909.09 reprint …
  bool taggedBatches = false;   // the tagged-batch print: no recipient choice for e-mail
  bool sample = false;          // the alignment print's sample invoice
  bool previewForEmail = false; // MOD:PreviewForEmail: the form drawn for e-mail or PDF
  std::string pdfFile;          // PDFFILENAME: where a PDF of this print goes
};

enum class InvoicePrintOutcome {
  Printed,     // previewed, printed, made into a PDF or e-mailed: the invoices count as printed
  NotPrinted,  // refused or given up before any output: nothing is numbered or flagged
};

using InvoiceFormatProc = std::function<InvoicePrintOutcome(const InvoicePrintRequest&)>;

struct InvoiceFormat {
  std::string code;             // "13006C", "9050", "Blank Page", "ZazaDivov" …
  InvoiceFormatProc trade;      // the trade pass
  InvoiceFormatProc progress;   // the progress pass
  bool asksPrintType = false;   // "Select Print Type" (form or preview) before it runs
  // Asked before a pass builds anything: whether the format can print that pass (its form
  // file is there and of the right kind …). False with a message already shown stops the run.
  std::function<bool(const InvoicePrintRequest&)> ready;
};

// A format run by a procedure that leaves its answer in GLOBALRESPONSE: RequestCompleted
// is Printed, anything else (a closed preview, a cancelled PDF …) NotPrinted.
InvoiceFormatProc formatProcedure(std::function<void()> procedure);

// How every format previews a pass that numbers its invoices (PassNumbers): the preview shows
// each invoice under the number it keeps, so a preview closed without output shows no number
// the invoice will not keep; pages that go out are made again under the numbers the pass gives.
// `run(held)` makes the pages once and answers whether the clerk chose to send them somewhere:
// held true, it shows the preview and leaves the chosen output undone; then, when an output was
// chosen, the rows hold the given numbers and `run(false)` sends the pages out as chosen,
// without the preview again. Without a preview, or with nothing numbered: `run(false)` alone.
void previewUnderKeptNumbers(bool previewing, const std::function<bool(bool held)>& run);

// A file of the printing user in the data folder, DATAPATH/<user>/<name> (the folder made):
// the PDFs of invoice prints are per user, so two clerks never print over or e-mail each
// other's file.
std::string userInvoiceFile(std::string_view name);

// Adds or replaces the format of a code.
void registerInvoiceFormat(InvoiceFormat format);
void unregisterInvoiceFormat(std::string_view code);
// The format of a code as the company settings hold it (trailing blanks ignored).
std::optional<InvoiceFormat> findInvoiceFormat(std::string_view code);
std::vector<std::string> invoiceFormatCodes();

// Customer-specific pairs for the code "Custom", by the pair's name ("Ravlin", "Telk" …).
void registerCustomInvoiceFormat(std::string pairName, InvoiceFormat format);
// The installation's pair: the setting's name, then the registered pair; nullopt when none.
std::optional<InvoiceFormat> customInvoiceFormat();

// Registers at program start (a namespace-scope object of a procedure table).
struct InvoiceFormatRegistration {
  explicit InvoiceFormatRegistration(InvoiceFormat format) { registerInvoiceFormat(std::move(format)); }
};
struct CustomInvoiceFormatRegistration {
  CustomInvoiceFormatRegistration(std::string pairName, InvoiceFormat format) {
    registerCustomInvoiceFormat(std::move(pairName), std::move(format));
  }
};

}  // namespace crv::ar
