#pragma once
// The posting runs that void posted documents: invoice voids (POSTTYPE 12) and receipt voids
// (POSTTYPE 16).
//
// A void never changes or removes what was posted; it posts a reversing document dated the
// day of the void, so every report as of an earlier day still sees the original as it was.
//
// Voiding an invoice (one that nothing has been received, discounted or held against):
// - a reversing invoice: the original's fields and lines with every amount negated, its
//   number followed by "-V" where it fits, dated the void day, the reason as its memo;
// - both invoices marked voided and fully reconciled, and the reconciliation is in the
//   links: a settlement receipt of 0.00 on the void day links the original with its amount
//   (retention as retention) and the reversing invoice with the negated amount, so a report
//   that reads an invoice's payments from its links finds it open before the void day and
//   settled from then on;
// - the ledger entry of the original reversed (debits become credits) on the void day, the
//   job's billed figures taken back, the customer's balance refreshed.
//
// Voiding a receipt:
// - a reversing receipt: the original with its amounts negated, on the void day, the reason
//   as its description; the original's void id names the reversing receipt and the
//   reversing receipt's names the original, so the two never carry the same void id;
// - each application of the original is reversed by a link of the reversing receipt with
//   the negated amounts; the invoices it paid lose what it reconciled and reopen by the one
//   settled rule;
// - the receipt's ledger entry reversed on the void day, the jobs' received figures taken
//   back, the customers' balances refreshed.
//
// With a copy batch (not 0) an unposted copy of each voided document is placed in that
// invoice or receipt batch, to be corrected and posted again; the batch must exist.
//
// Everything is checked first; only when nothing stands in the way is anything written, in
// the one transaction the checks ran in. A refused or failed run writes nothing and lists
// why, one reason a line.
#include <string>
#include <vector>

#include "platform/runtime/datetime.h"
#include "platform/runtime/types.h"

namespace crv {

struct VoidPostingResult {
  bool posted = false;
  std::vector<std::string> reasons;  // why nothing was posted
  Long voided = 0;
  std::vector<Long> reversing;  // the reversing invoice ids or receipt numbers, in order
  std::vector<Long> copies;     // the unposted copies, in order
  Long ledgerRows = 0;
};

// `reason` is kept on the reversing documents (up to 30 characters); `copyBatch` 0 = no copy.
VoidPostingResult postInvoiceVoids(const std::vector<Long>& invoiceIds, const std::string& reason, Long copyBatch,
                                   Date voidDate);
VoidPostingResult postReceiptVoids(const std::vector<Long>& receiptNumbers, const std::string& reason, Long copyBatch,
                                   Date voidDate);

// Registers the runs for POSTTYPE 12 and 16: they void the ids in TAGQUE today with the reason
// in GLTRANSDESC and the copy batch in DECIMALVARIABLE and, when they cannot, tell the user
// why ("Posting", exclamation icon).
void registerVoidPosting();

}  // namespace crv
