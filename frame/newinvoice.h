#pragma once
// A new trade invoice handed to the invoice form by the procedure that worked it out (a sales
// order's conversion): its header, its lines held in memory, and the rows the caller writes
// with it. The form shows and totals the held lines as its line list; its save writes the
// header, the lines and the caller's rows in one transaction, and a cancel writes nothing, so
// no transaction stays open while the clerk edits the invoice.
//
//   NewInvoice handed{header, lines};
//   handed.tables = {ORDETAIL, ORHEADER};
//   handed.writeWith = [&](ARINVB_Rec& invoice, const std::vector<ARDETB_Rec>& written) { … };
//   handedInvoice = &handed;
//   GLOBALREQUEST = InsertRecord;
//   openProcedure("UpdateARInv");   // handed.saved tells what became of it
#include <functional>
#include <string>
#include <vector>

#include "platform/db/file.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"

namespace crv::ar {

struct NewInvoice {
  // The header as the caller filled it; the form keeps its own id and proposed number.
  ARINVB_Rec header;
  // The lines in their order. The save gives each its invoice, id and sequence number; the
  // form shows them as they are and does not change them (their quantities are what the
  // caller marks as billed).
  std::vector<ARDETB_Rec> lines;
  // Shown as the customer while header.CustomerID is 0: the customer writeWith makes.
  std::string customerToMake;
  // The tables writeWith writes, taken with the invoice's own in the save's transaction.
  std::vector<const db::File*> tables;
  // Inside the save's transaction, after the header and the lines (`written`, with their ids)
  // are written: the caller's rows. It may set the invoice's customer (the form writes the
  // header again). False refuses the save: everything goes back, and the form, once the
  // transaction has ended, shows `refusal` (with `refusalCaption`) when writeWith set it.
  // writeWith asks the user nothing: other users wait on its tables.
  std::function<bool(ARINVB_Rec& invoice, const std::vector<ARDETB_Rec>& written)> writeWith;
  std::string refusal, refusalCaption;
  // After the form closed: the invoice was saved, and its id.
  bool saved = false;
  Long invoiceId = 0;
};

// The invoice the next trade invoice form opened to add takes (the form clears it).
inline thread_local NewInvoice* handedInvoice = nullptr;

}  // namespace crv::ar
