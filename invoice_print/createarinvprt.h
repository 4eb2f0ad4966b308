#pragma once
// The invoice print work file's builder (CreateARInvPrt) and the parts of it the print
// server drives one at a time.
//
// CreateARInvPrt reads DECIMALVARIABLE, PRINTMOD.PrintPass and the print-limit choices
// (printfields.h), replaces the user's work rows with the new build, and writes back to
// the invoices it built the invoice number, the printed flag and a progress billing's
// purchase order taken from its job.
//
// The server splits that in three so that a pass that does not print changes nothing:
// which invoices a pass takes (no writes), the build of the work rows (the write-backs
// kept aside), and the write-backs once the format has printed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "invoice_print/printfields.h"
#include "platform/db/dictionary.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"

namespace crv::ar {

// A key of a buffer, made from the key member's place rather than by calling it: what a
// walk or a fetch of the work file's tables takes.
template <class K>
db::Key keyOf(const K& key) {
  // Keys are the record's first members, one byte each: key I sits I bytes into the buffer.
  return db::Key{&K::table, K::index, const_cast<char*>(reinterpret_cast<const char*>(&key)) - K::index};
}

// Exported: builds the work rows and writes the invoices back at once.
void CreateARInvPrt();

// What a printed invoice gets written back: only these fields, on the row as it is now.
struct InvoiceWriteBack {
  bool posted = false;
  Long invoiceId = 0;
  std::optional<std::string> invoiceNo;      // the number given by the print
  bool markPrinted = false;                  // set the printed flag
  std::optional<std::string> purchaseOrder;  // a progress billing's PO from its job
};

struct WorkFileBuild {
  int invoices = 0;  // invoices built
  int rows = 0;      // header rows written (copies included)
  std::vector<InvoiceWriteBack> writeBacks;
  std::vector<WorkRowNumber> rowNumbers;  // the rows whose invoices this pass numbers
  ULong numberBefore = 0;  // InvoiceNumber before the build (put back when nothing prints)
  bool ok = true;          // false: the work rows could not be written (nothing kept)
};

// The invoices a pass of this mode takes, in build order (ids of ARINVB for the tagged
// batches and unposted ones, of ARINV otherwise); empty for the sample modes.
std::vector<Long> invoicesOfPass(const Decimal& mode, char pass);

// Builds the user's work rows for the mode and pass; nothing is written to the invoices.
WorkFileBuild buildInvoiceWorkFile(const Decimal& mode, char pass);

// Writes the build's write-backs in one transaction, each on the invoice re-read first.
// False (nothing written, the message shown) when the transaction could not be had.
bool applyInvoiceWriteBacks(const WorkFileBuild& build);

// The user's work rows: how many headers, and removing them with their lines.
std::int64_t userWorkRows();
void deleteUserWorkRows();

// The number a numbering print gives next: InvoiceNumber, or the company's next number
// when another user's print has taken numbers past it since the print-limits window read
// it (InvoiceNumberRead).
inline ULong InvoiceNumberRead = 0;

}  // namespace crv::ar
