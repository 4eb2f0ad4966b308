/*
 * Writes what one posted receipt applies to its customer's invoices, and can take it all back.
 * record() changes an invoice and the receipt's link row in one transaction, and before the first
 * change to an invoice it keeps a copy of both in touched_. backOut() walks those copies in the
 * order of order_ and writes them back in a single transaction, so the map and the list have to
 * stay in step. The two clean-up passes write row by row outside this bookkeeping, so backOut()
 * does not undo them.
 */
#include "receipts/postedapplication.h"

#include <cstdlib>

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

// Brings a record's numeric field to a plain Decimal by value, so both arms of a conditional have
// one type and the result no longer follows the field when it is overwritten.
Decimal D(const Decimal& d) { return d; }
bool zero(const Decimal& d) { return d.isZero(); }

// The form offers an invoice while at least one currency unit of it is open, by the one rule
// (an overpayment counts as open the other way): a few cents left are not worth a row.
bool worthOffering(const ARINV_Rec& i) {
  // The sign is dropped: -1.00 open is offered, 0.99 is not, unless the retention balance reaches
  // 1.00 by itself.
  const OpenFigures open = openFiguresOf(i);
  return open.amount.abs() >= Decimal(1) || open.retention.abs() >= Decimal(1);
}

void report(const std::string& suffix) { ui::MESSAGE(std::string(CLIP(ERROR())) + suffix); }
// Takes the text from the read's own result, for walks and updates that hand their error back.
void report(const db::Read& r, const std::string& suffix) { ui::MESSAGE(std::string(CLIP(r.error)) + suffix); }

// The fields a recording changes on an invoice.
void copyApplication(ARINV_Rec& to, const ARINV_Rec& from) {
  // These are the nine invoice fields record() writes. backOut() copies only these, so changes
  // made meanwhile to other fields of the invoice survive. A further field written by record() has
  // to be added here too.
  to.PendingPayments = from.PendingPayments;
  to.PendingDiscounts = from.PendingDiscounts;
  to.PendingRetention = from.PendingRetention;
  to.CurrentReceipt = from.CurrentReceipt;
  to.ReceivedThisReceipt = from.ReceivedThisReceipt;
  to.DiscRetThisReceipt = from.DiscRetThisReceipt;
  to.ReceivedThisReceiptOld = from.ReceivedThisReceiptOld;
  to.DiscRetThisReceiptOld = from.DiscRetThisReceiptOld;
  to.WriteOffThisReceipt = from.WriteOffThisReceipt;
}

void copyAmounts(ARINVREC_Rec& to, const ARINVREC_Rec& from) {
  to.AmountReceived = from.AmountReceived;
  to.DiscountTaken = from.DiscountTaken;
  to.RetentionReceived = from.RetentionReceived;
}

}  // namespace

// The work period is fixed here once from today's date; a form left open past midnight goes on
// with the same period.
PostedReceiptApplication::PostedReceiptApplication(const ARRCPT_Rec& r)
    : number_(r.ReceiptNumber), customer_(r.CustomerID), jobBilling_(r.ProgressBillingReceipt != 0),
      arAccount_(r.ARAccount.clip()) {
  std::vector<posting::Period> periods;
  posting::loadPeriods(periods);  // none read: the receipt's own period
  workPeriod_ = posting::periodOfWork(periods, TODAY(), r.FPPosted).number;
}

// Positions first, then each row changed on its own: a write never moves the walk.
db::Read PostedReceiptApplication::customerInvoices(std::vector<std::int64_t>& rows) {
  // The first lambda sets the key value the walk starts at, the second ends it at the first row of
  // another customer.
  return db::positions(rows, &ARINV_Rec::KEYCUSTOMERID, [&](ARINV_Rec& k) { k.CustomerID = customer_; },
                       [&](const ARINV_Rec& i) { return i.CustomerID == customer_; });
}

void PostedReceiptApplication::fillBlankAccounts() {
  // The receipt's own account comes first, then that of the first SYSTEMS row. With both blank
  // there is nothing to fill in and no invoice is read.
  std::string account = arAccount_;
  if (account.empty()) {
    SYSTEMS_Rec s;
    if (db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; }))
      account = s.ARAccount.clip();
  }
  if (account.empty()) return;
  std::vector<std::int64_t> rows;
  if (const db::Read r = customerInvoices(rows); r.failed()) return report(r, " Getting ARInv");
  for (std::int64_t pos : rows) {
    const db::Read r = db::updateAt<ARINV_Rec>(pos, [&](ARINV_Rec& i) {
      // Tested on the row as read for the update, not when the positions were collected, so an
      // account entered in between is kept.
      if (!i.ARAccount.blank()) return false;
      i.ARAccount = account;
      return true;
    });
    // A row that cannot be saved is reported and the loop goes on with the next one.
    if (r.failed() && r.code != 0) report(r, " Saving ARInv Record " + std::to_string(r.code));
  }
}

void PostedReceiptApplication::clearClosedInvoices() {
  std::vector<std::int64_t> rows;
  if (const db::Read r = customerInvoices(rows); r.failed()) return report(r, " Getting ARInv");
  for (std::int64_t pos : rows) {
    const db::Read r = db::updateAt<ARINV_Rec>(pos, [&](ARINV_Rec& i) {
      // Figures of an invoice a receipt holds are that receipt's live application: never
      // stale, so never cleared here. Closed is paid, by the one rule.
      if (i.CurrentReceipt != 0 || !invoicePaid(i)) return false;
      // With both figures already 0 the row is left unwritten.
      if (zero(i.ReceivedThisReceipt) && zero(i.DiscRetThisReceipt)) return false;
      i.ReceivedThisReceipt = 0;
      i.DiscRetThisReceipt = 0;
      i.ReceivedThisReceiptOld = 0;
      i.DiscRetThisReceiptOld = 0;
      return true;
    });
    // A row no longer available since its position was collected is passed over without a message.
    if (r.failed() && r.code != 0 && r.code != Err::RecordNotAvailable)
      report(r, " Saving ARInv Record " + std::to_string(r.code));
  }
}

std::vector<Long> PostedReceiptApplication::openInvoiceIds() {
  std::vector<Long> ids;
  const db::Read r = db::forEach(
      &ARINV_Rec::KEYCUSTOMERID, [&](ARINV_Rec& k) { k.CustomerID = customer_; },
      [&](const ARINV_Rec& i) { return i.CustomerID == customer_; },
      [&](const ARINV_Rec& i) {
        // An invoice held by another receipt is left out, since record() would refuse it anyway.
        if (!i.Posted || (i.CurrentReceipt != 0 && i.CurrentReceipt != number_)) return;
        if (worthOffering(i)) ids.push_back(i.InvoiceID);
      });
  // After a failed walk the caller still gets the ids found up to then.
  if (r.failed()) report(r, " Getting ARInv");
  return ids;
}

// Every way out before the commit returns ok = false with both changes at 0. The order matters:
// the old state is read first, the base amounts are worked out from it, and only then are the
// invoice's fields overwritten.
PostedReceiptApplication::Change PostedReceiptApplication::record(Long invoiceId, const Decimal& received,
                                                                 const Decimal& discRet, bool clearWriteOff) {
  Change out;
  db::OwnRow<ARINV_Rec> invoice;
  db::OwnRow<ARINVREC_Rec> linkRow;
  db::Transaction t({ARINV, ARINVREC});
  if (!t) {
    report(" Saving ARInv");
    return out;
  }
  ARINV_Rec& i = *invoice;
  ARINVREC_Rec& l = *linkRow;
  CLEAR(i);
  i.InvoiceID = invoiceId;
  if (!GET(invoice.file(), i.KEYINVOICEID)) {
    report(" Getting ARInv");
    return out;
  }
  // Another receipt's application is never written over.
  if (i.CurrentReceipt != 0 && i.CurrentReceipt != number_) return out;
  // When this receipt does not hold the invoice, the pending and "Old" figures found there are not
  // its own and count as 0 below.
  const bool held = i.CurrentReceipt == number_;
  // The row the application is made in: the last of this receipt's rows on the invoice, which
  // holds what is pending; once a month before today's has reported it, a row of its own.
  Long last = 0;
  Short lastPeriod = 0;
  const db::Read rows = db::forEach(
      &ARINVREC_Rec::KEYINVOICEID,
      [&](ARINVREC_Rec& k) {
        k.InvoiceID = invoiceId;
        k.ReceiptNumber = number_;
      },
      [&](const ARINVREC_Rec& r) { return r.InvoiceID == invoiceId && r.ReceiptNumber == number_; },
      [&](const ARINVREC_Rec& r) {
        // The highest RecordID marks the last row, whatever order the key delivers the rows in.
        if (r.RecordID > last) {
          last = r.RecordID;
          lastPeriod = r.FiscalPeriod;
        }
      });
  if (rows.failed()) {
    report(rows, " Getting ARInvRec");
    return out;
  }
  bool linked = false;
  // Example with workPeriod_ 5 and an invoice not held: a last row of period 4 is left alone and a
  // new row is added; one of period 5, or of period 0, is used again. While the receipt holds the
  // invoice its last row is used whatever the period, because the pending amounts are in it.
  if (last != 0 && (held || lastPeriod == 0 || lastPeriod >= workPeriod_)) {
    CLEAR(l);
    l.RecordID = last;
    linked = GET(linkRow.file(), l.KEYRECORDID);
    // A row that has gone since the walk only means there is no link to change; any other error
    // ends the recording.
    if (!linked && ERRORCODE() != Err::RecordNotFound && ERRORCODE() != Err::RecordNotAvailable) {
      report(" Getting ARInvRec");
      return out;
    }
  }
  // Only the first touch is kept. A later recording finds figures the form itself wrote, and those
  // must not replace the original.
  if (!touched_.count(invoiceId)) {
    Before b{i, std::nullopt};
    if (linked) b.link = l;
    touched_.emplace(invoiceId, b);
    order_.push_back(invoiceId);
  }
  const Decimal ro = held ? D(i.ReceivedThisReceiptOld) : Decimal(0);
  const Decimal dOld = held ? D(i.DiscRetThisReceiptOld) : Decimal(0);
  // What the link held before this receipt's pending application.
  const Decimal pp = held ? D(i.PendingPayments) : Decimal(0);
  const Decimal pd = held ? D(i.PendingDiscounts) : Decimal(0);
  const Decimal pr = held ? D(i.PendingRetention) : Decimal(0);
  // Example: a link amount of 150 with 100 pending payments and no pending retention leaves a base
  // of 50; recording 80 then makes the link 130. Pending retention is taken off here as well
  // because it is part of the amount received.
  const Decimal baseAmount = linked ? D(l.AmountReceived) - pp - pr : Decimal(0);
  const Decimal baseDiscount = linked ? D(l.DiscountTaken) - pd : Decimal(0);
  const Decimal baseRetention = linked ? D(l.RetentionReceived) - pr : Decimal(0);

  const bool applies = !zero(received) || !zero(discRet);
  i.ReceivedThisReceipt = received;
  i.DiscRetThisReceipt = discRet;
  if (clearWriteOff) i.WriteOffThisReceipt = 0;
  if (applies) {
    i.PendingPayments = received;
    // The one figure discRet is retention for a job billing receipt and discount for an ordinary
    // one; the other pending field is set to 0.
    i.PendingDiscounts = jobBilling_ ? Decimal(0) : discRet;
    i.PendingRetention = jobBilling_ ? discRet : Decimal(0);
    i.CurrentReceipt = number_;
    i.ReceivedThisReceiptOld = received;
    i.DiscRetThisReceiptOld = discRet;
  } else {
    // Withdrawing also frees the invoice: with CurrentReceipt at 0 another receipt can take it.
    i.PendingPayments = 0;
    i.PendingDiscounts = 0;
    i.PendingRetention = 0;
    i.CurrentReceipt = 0;
    i.ReceivedThisReceiptOld = 0;
    i.DiscRetThisReceiptOld = 0;
  }
  // The pending fields already hold the new values here, so after a withdrawal the link falls back
  // to its base amounts.
  const Decimal linkAmount = baseAmount + D(i.PendingPayments) + D(i.PendingRetention);
  const Decimal linkDiscount = baseDiscount + D(i.PendingDiscounts);
  const Decimal linkRetention = baseRetention + D(i.PendingRetention);
  const std::string jobId = i.JobID.clip();
  if (!PUT(invoice.file())) {
    report(" Saving ARInv Record " + std::to_string(ERRORCODE()));
    return out;
  }
  const bool empty = zero(linkAmount) && zero(linkDiscount) && zero(linkRetention);
  Before& before = touched_.at(invoiceId);
  // A link left with three zero amounts is deleted, not kept as an empty row. If it was the row
  // the form added, the note of it goes too, as there is nothing left to remove.
  if (linked && empty) {
    if (!DELETE(linkRow.file())) return report(" Deleting ARInvRec"), out;
    if (before.added == l.RecordID) before.added = 0;
  } else if (linked) {
    l.AmountReceived = linkAmount;
    l.DiscountTaken = linkDiscount;
    l.RetentionReceived = linkRetention;
    if (!PUT(linkRow.file())) return report(" Saving ARInvRec"), out;
  } else if (!empty) {
    // FiscalPeriod is not set, so the row keeps the 0 from CLEAR, which the choice of row above
    // accepts for further recordings.
    CLEAR(l);
    l.ReceiptNumber = number_;
    l.InvoiceID = invoiceId;
    l.CustomerID = customer_;
    l.JobID = jobId;
    l.AmountReceived = linkAmount;
    l.DiscountTaken = linkDiscount;
    l.RetentionReceived = linkRetention;
    if (!ADD(linkRow.file())) return report(" Inserting ARInvRec"), out;
    // Read after the ADD, since the cleared row had no id of its own before.
    before.added = l.RecordID;
  }
  if (!t.commit()) {
    report(" Saving ARInv");
    return out;
  }
  out.ok = true;
  // The difference, not the new figure: 100 recorded earlier and 80 now gives -20, and a
  // withdrawal gives -100.
  out.received = received - ro;
  out.discRet = discRet - dOld;
  return out;
}

bool PostedReceiptApplication::backOut() {
  if (touched_.empty()) return true;
  db::Transaction t({ARINV, ARINVREC});
  if (!t) {
    report(" Saving ARInv");
    return false;
  }
  // Any failure in this loop returns before the commit and keeps touched_ and order_, so the call
  // can be made again.
  for (Long id : order_) {
    const Before& b = touched_.at(id);
    db::Read r = db::update(&ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = id; },
                            [&](ARINV_Rec& i) {
                              copyApplication(i, b.invoice);
                              return true;
                            });
    if (r.failed()) return report(r, " Saving ARInv"), false;
    // The row first touched, or the one the form added, by its own id: a receipt may hold
    // rows of earlier months on the invoice too, which the form never changes.
    if (b.link) {
      r = db::update(&ARINVREC_Rec::KEYRECORDID, [&](ARINVREC_Rec& k) { k.RecordID = b.link->RecordID; },
                     [&](ARINVREC_Rec& l) {
                       copyAmounts(l, *b.link);
                       return true;
                     });
      if (r.failed()) return report(r, " Saving ARInvRec"), false;
      // The row is not there any more, for instance because record() deleted it when its amounts
      // came to 0. The whole saved row is added again, from a copy because the saved one is const
      // here.
      if (!r) {
        ARINVREC_Rec again = *b.link;
        r = db::add(again);
        if (r.failed()) return report(r, " Inserting ARInvRec"), false;
      }
    } else if (b.added != 0) {
      r = db::remove(&ARINVREC_Rec::KEYRECORDID, [&](ARINVREC_Rec& k) { k.RecordID = b.added; });
      if (r.failed()) return report(r, " Deleting ARInvRec"), false;
    }
  }
  if (!t.commit()) {
    report(" Saving ARInv");
    return false;
  }
  // Forgotten only after the commit; from here on touchedAny() is false and the next recording of
  // an invoice takes a fresh copy.
  touched_.clear();
  order_.clear();
  return true;
}

}  // namespace crv::ar
