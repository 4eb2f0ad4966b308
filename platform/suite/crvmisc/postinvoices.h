#pragma once
// The posting run of invoice batches (POSTTYPE 2): the batches' unposted invoices become
// posted invoices with their ledger entries.
//
// Everything is checked first; only when nothing stands in the way is anything written, all of
// it in the one transaction the checks ran in. A run that is refused or fails writes nothing and lists
// why, one reason a line.
//
// What posting an invoice writes:
// - ARINV takes every same-named field of ARINVB under the same id (ARDETAIL likewise from
//   ARDETB), posted, open ('O'), in the fiscal period of the invoice date; its A/R account is
//   the one the invoice posted to. A repeating batch keeps its rows: the posted copy takes
//   fresh ids from the shared sequences.
// - commissions are marked posted, notes and attachments move from the batch invoice to the
//   posted one, card authorisations move to the posted file;
// - a final retention billing (type 3) moves its retention lines to ARRETREC and adds them to
//   the billed invoices' `RetentionBillingsApplied`;
// - the job's billed, retained or retention-reconciled figures;
// - stock relieved by relieving stock lines, their held serial units sold;
// - a pre-paid invoice comes out settled: a posted receipt, its link, the invoice paid;
// - balanced ledger rows: the A/R account debited with the amount, the lines' income
//   accounts, the sales-tax account and the invoice's income account (freight and
//   miscellaneous charges) credited; a pre-paid invoice also debits cash and credits A/R;
// - a contract billing (progress or final retention, isContractBilling) has no lines: its
//   amount is its pre-tax amount, credited to its income account; a final retention billing
//   credits instead the A/R accounts of the invoices whose retention it bills (that retention
//   was income when they posted); only what its retention lines do not cover is income;
// - the customers' balances and finance charges, and the batches' last posting date.
#include <string>
#include <vector>

#include "platform/runtime/types.h"

namespace crv {

struct InvoicePostingResult {
  bool posted = false;
  std::vector<std::string> reasons;  // why nothing was posted
  Long invoices = 0;
  Long lines = 0;
  Long ledgerRows = 0;
};

// Posts the invoice batches with these ids (in this order).
InvoicePostingResult postInvoiceBatches(const std::vector<Long>& batchIds);

// Registers the run for POSTTYPE 2: it posts the batches in TAGQUE and, when they cannot be
// posted, tells the user why ("Posting", exclamation icon).
void registerInvoiceBatchPosting();

}  // namespace crv
