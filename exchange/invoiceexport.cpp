/*
 * Turns one batch into import text: exportBatch collects the batch's invoice headers first, then
 * goes through them, writing each header line and reading that invoice's detail rows to append
 * beneath it. Two line builders fix the column order. A failed read ends the run with its reason
 * in failure, while text and counts gathered so far stay in the result, so failure has to be
 * checked before text is used.
 */
#include "exchange/invoiceexport.h"

#include "exchange/importformat.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"

namespace crv::exchange {

namespace {

// Types 0 and 1 share "T"; a value without a case of its own, 2 for instance, becomes "P".
std::string typeLetter(Byte type) {
  switch (type) {
    case 0:
    case 1: return "T";
    case 3: return "R";
    case 4: return "F";
    default: return "P";
  }
}

std::string number(const Decimal& d) { return d.toString(); }

std::string headerLine(const ARINVB_Rec& i) {
  // The file has one tax column, so the five amounts travel as their sum: 6 and 1 are written as
  // 7.
  const Decimal tax = Decimal(i.Tax1) + Decimal(i.Tax2) + Decimal(i.Tax3) + Decimal(i.Tax4) + Decimal(i.Tax5);
  return "H," + std::to_string(i.CustomerID) + "," + quoted(i.InvoiceNo.str()) + "," + exportDate(i.InvoiceDate) + "," +
         exportDate(i.DueDate) + "," + typeLetter(i.Type) + "," + quoted(i.Description.str()) + "," +
         quoted(i.JobID.str()) + "," + number(tax) + "," + number(i.Discount) + "," + exportDate(i.DiscountExpires) +
         "," + number(i.Retention) + "," + quoted(i.WorkOrder.str()) + "," + number(i.Amount);
}

std::string detailLine(const ARDETB_Rec& l) {
  return "D," + quoted(l.ItemID.str()) + "," + quoted(l.Description.str()) + "," + number(l.Quantity) + "," +
         number(l.UnitPrice) + "," + number(l.Amount) + "," + quoted(l.IncomeAccount.str()) + "," +
         quoted(l.RelieveInventory ? "1" : "0") + "," + quoted(l.LocationID.str()) + "," + quoted(l.BinID.str()) + "," +
         quoted(l.TextFlag == 1 ? "1" : "0") + "," + quoted(l.TextFlag == 1 ? std::string(l.Text.str()) : std::string());
}

}  // namespace

ExportedBatch exportBatch(Long batchId) {
  ExportedBatch out;
  const std::string batchNo = std::to_string(batchId);
  std::vector<ARINVB_Rec> invoices;
  // BatchNo is text, so the id is compared as digits after the field's padding is clipped.
  db::Read r = db::forEach(&ARINVB_Rec::KEYBATCHNO, [&](ARINVB_Rec& k) { k.BatchNo = batchNo; },
                           [&](const ARINVB_Rec& i) { return i.BatchNo.clip() == batchNo; },
                           [&](const ARINVB_Rec& i) { invoices.push_back(i); });
  if (r.failed()) {
    out.failure = r.error;
    return out;
  }
  for (const ARINVB_Rec& inv : invoices) {
    // Skipping before the header line is written keeps the invoice's detail lines out too.
    if (inv.Prepaid == 1) {
      ++out.skipped;
      continue;
    }
    out.text += headerLine(inv) + "\r\n";
    ++out.invoices;
    db::Read d = db::forEach(&ARDETB_Rec::KEYINVOICEID, [&](ARDETB_Rec& k) { k.InvoiceID = inv.InvoiceID; },
                             [&](const ARDETB_Rec& l) { return l.InvoiceID == inv.InvoiceID; },
                             [&](const ARDETB_Rec& l) { out.text += detailLine(l) + "\r\n"; });
    // By now text already holds this invoice's header, and invoices counts it.
    if (d.failed()) {
      out.failure = d.error;
      return out;
    }
  }
  return out;
}

}  // namespace crv::exchange
