#include "receipts/reconcile.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/gl/gltransb.h"
#include "platform/suite/crvdata/gl/gltransgroup.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/suite/crvmisc/postingrun.h"
#include "platform/suite/crvmisc/postreceipts.h"

namespace crv::ar {

namespace {

struct Link {
  std::int64_t position = 0;
  ARINVREC_Rec row;
};

// The receipt's links, with where each lies; false with the error state when they could not
// be read.
bool linksOf(Long receipt, std::vector<Link>& out) {
  // One walk gives each row and where it lies.
  std::vector<std::pair<ARINVREC_Rec, std::int64_t>> rows;
  if (db::collect(rows, &ARINVREC_Rec::KEYRECEIPTNUMBER, [&](ARINVREC_Rec& k) { k.ReceiptNumber = receipt; },
                  [&](const ARINVREC_Rec& l) { return l.ReceiptNumber == receipt; })
          .failed())
    return false;
  for (auto& [row, at] : rows) out.push_back({at, std::move(row)});
  return true;
}

// The invoice of a link, into `out`: Found when the receipt holds it.
db::Read heldInvoice(Long invoiceId, Long receipt, ARINV_Rec& out) {
  db::Read r = db::find(out, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = invoiceId; });
  if (r && out.CurrentReceipt != receipt) r.outcome = db::Read::Outcome::None;
  return r;
}

// What reconciliation clears beyond the receipt's own figures: retention set aside for a
// final retention billing is counted afresh.
void freeInvoice(ARINV_Rec& i) {
  i.PendingPayments = 0;
  i.PendingDiscounts = 0;
  i.PendingRetention = 0;
  i.CurrentReceipt = 0;
  i.ReceivedThisReceipt = 0;
  i.DiscRetThisReceipt = 0;
  i.ReceivedThisReceiptOld = 0;
  i.DiscRetThisReceiptOld = 0;
  i.RetentionToBePosted = 0;
}

// The files every step of reconciliation writes in its one transaction.
db::Transaction reconciling() { return db::Transaction({ARINV, ARINVREC, ARRCPT, ARCUST}); }

// What the customers' invoices hold changed: their stored balances follow, in the same
// transaction (a customer no longer on file has none to keep). False with the error state
// when one could not be written.
bool refreshBalances(const std::set<Long>& customers) {
  for (Long c : customers)
    if (c != 0 && !refreshCustomerBalance(c) && ERRORCODE() != Err::RecordNotFound) return false;
  return true;
}

// The row at a link's position through `change`; false with the error state when it failed.
template <class Rec, class Change>
bool changeAt(std::int64_t pos, Change change) {
  const db::Read r = db::updateAt<Rec>(pos, change);
  if (!r && !r.failed()) setError(Err::RecordNotFound);
  return bool(r);
}

// The rows of one receipt's application to one invoice: the row an application is made in
// is the pair's last (an application made or undone in a later month starts a row of its own,
// dated in that month, and leaves the earlier months' rows as they were reported).
const Link* lastOfPair(const std::vector<Link>& links, Long invoiceId) {
  const Link* last = nullptr;
  for (const Link& l : links)
    if (l.row.InvoiceID == invoiceId && (!last || l.row.RecordID > last->row.RecordID)) last = &l;
  return last;
}

// What a day's work on posted applications reads once: the periods (an application made or
// undone counts in the period of the day it is done) and the company's accounts (for the
// ledger lines of an application undone).
struct DaysWork {
  std::vector<posting::Period> periods;
  RefundLedger ledger;
  bool read() {
    bool found = false;
    return posting::loadPeriods(periods) && readRefundLedger(ledger, found);
  }
  Short periodFor(Short receiptPeriod) const { return posting::periodOfWork(periods, TODAY(), receiptPeriod).number; }
};

// Takes back all of one receipt's application to one invoice (`rows`, the pair's rows), as of
// `period`: rows of that period or later (or of none yet) go; rows counted in an earlier
// period stay as that period reported them, and one row dated `period` takes them back.
// `net` gets what the pair held (its amounts and originals). False with the error state when
// a row could not be written.
void addAmounts(ARINVREC_Rec& to, const ARINVREC_Rec& from) {
  to.AmountReceived += Decimal(from.AmountReceived);
  to.DiscountTaken += Decimal(from.DiscountTaken);
  to.RetentionReceived += Decimal(from.RetentionReceived);
  to.OrigAmountReceived += Decimal(from.OrigAmountReceived);
  to.OrigDiscountTaken += Decimal(from.OrigDiscountTaken);
  to.OrigRetentionReceived += Decimal(from.OrigRetentionReceived);
}

bool takeBackPair(const std::vector<Link>& rows, Short period, ARINVREC_Rec& net) {
  CLEAR(net);
  ARINVREC_Rec back;  // what earlier periods hold, taken back
  CLEAR(back);
  bool anyEarlier = false;
  for (const Link& l : rows) {
    const ARINVREC_Rec& r = l.row;
    addAmounts(net, r);
    if (r.FiscalPeriod != 0 && r.FiscalPeriod < period) {
      if (!anyEarlier) {
        back.ReceiptNumber = r.ReceiptNumber;
        back.InvoiceID = r.InvoiceID;
        back.CustomerID = r.CustomerID;
        back.JobID = r.JobID;
      }
      anyEarlier = true;
      ARINVREC_Rec negated;
      CLEAR(negated);
      addAmounts(negated, r);
      for (auto* f : {&negated.AmountReceived, &negated.DiscountTaken, &negated.RetentionReceived,
                      &negated.OrigAmountReceived, &negated.OrigDiscountTaken, &negated.OrigRetentionReceived})
        *f = -Decimal(*f);
      addAmounts(back, negated);
    } else if (!db::removeAt<ARINVREC_Rec>(l.position)) {
      return false;
    }
  }
  const bool nothing = Decimal(back.AmountReceived).isZero() && Decimal(back.DiscountTaken).isZero() &&
                       Decimal(back.RetentionReceived).isZero() && Decimal(back.OrigDiscountTaken).isZero();
  if (!anyEarlier || nothing) return true;
  back.FiscalPeriod = period;
  return bool(db::add(back));
}

// The rows of each pair in `links`, by the pair's other side (`side` of a row).
template <class Side>
std::map<Long, std::vector<Link>> pairsOf(std::vector<Link> links, Side side) {
  std::map<Long, std::vector<Link>> out;
  for (Link& l : links) out[side(l.row)].push_back(std::move(l));
  return out;
}

// What of the receipt is open (into `row`'s receipt number and figures), by the one rule the
// list and the refund share: its amounts less every link, the applications it holds pending
// counted as open (`held`), less the refund checks already written for it (`refundedChecks`).
// Failed, with `what` read, when a row could not be read.
db::Read openOf(const ARRCPT_Rec& rc, const Decimal& refundedChecks, ReconcileRow& row, bool& held, const char*& what) {
  row.receiptNumber = rc.ReceiptNumber;
  row.amount = rc.Amount;
  row.retention = rc.RetentionPaid;
  row.discount = rc.DiscountTaken;
  held = false;
  std::vector<Link> links;
  if (!linksOf(rc.ReceiptNumber, links)) {
    what = " Getting ARInvRec";
    return db::Read{db::Read::Outcome::Failed, ERRORCODE(), ERROR()};
  }
  std::set<Long> seen;
  for (const Link& l : links) {
    row.amount -= Decimal(l.row.AmountReceived);
    row.retention -= Decimal(l.row.RetentionReceived);
    row.discount -= Decimal(l.row.DiscountTaken);
    if (!seen.insert(l.row.InvoiceID).second) continue;  // an invoice's pending counts once
    ARINV_Rec i;
    const db::Read read = heldInvoice(l.row.InvoiceID, rc.ReceiptNumber, i);
    if (read.failed()) {
      what = " Getting ARInv";
      return read;
    }
    if (read) {
      // What is pending is in the link and not yet applied: it counts as open.
      held = true;
      row.amount += Decimal(i.PendingPayments) + Decimal(i.PendingRetention);
      row.retention += Decimal(i.PendingRetention);
      row.discount += Decimal(i.PendingDiscounts);
    }
  }
  row.amount -= refundedChecks;
  db::Read found;
  found.outcome = db::Read::Outcome::Found;
  return found;
}

}  // namespace

bool holdsPending(Long receipt) {
  std::vector<Link> links;
  linksOf(receipt, links);
  ARINV_Rec i;
  for (const Link& l : links)
    if (heldInvoice(l.row.InvoiceID, receipt, i)) return true;
  return false;
}

std::vector<ReconcileRow> loadReconcileRows(std::string* error) {
  std::vector<ReconcileRow> rows;
  const auto failed = [&](const db::Read& r, const char* what) {
    if (error) *error = std::string(CLIP(r.error)) + what;
    return std::vector<ReconcileRow>{};
  };
  std::vector<ARRCPT_Rec> receipts;
  db::Read read = db::forAll(&ARRCPT_Rec::KEYRECEIPTNUMBER, [&](const ARRCPT_Rec& r) {
    if (!r.Posted || r.MiscReceipt == 1 || r.VoidID != 0 || !Decimal(r.RefundAmount).isZero()) return;
    receipts.push_back(r);
  });
  if (read.failed()) return failed(read, " Getting ARRcpt");
  // Refund checks already written, by receipt: the groups of the ledger that name a receipt,
  // not every group it holds.
  std::map<Long, Decimal> refunded;
  read = db::forEach(
      &GLTRANSGROUP_Rec::KEYRECEIPTNUMBER, [](GLTRANSGROUP_Rec& k) { k.ReceiptNumber = 1; },
      [](const GLTRANSGROUP_Rec&) { return true; },
      [&](const GLTRANSGROUP_Rec& g) { refunded[g.ReceiptNumber] += Decimal(g.CheckAmount); });
  if (read.failed()) return failed(read, " Getting GLTransGroup");
  for (const ARRCPT_Rec& rc : receipts) {
    ReconcileRow row;
    bool held = false;
    const auto it = refunded.find(rc.ReceiptNumber);
    const char* what = nullptr;
    read = openOf(rc, it == refunded.end() ? Decimal() : it->second, row, held, what);
    if (read.failed()) return failed(read, what);
    if (row.amount.isZero() && row.retention.isZero() && !held) continue;
    row.tag = held ? 1 : 0;
    row.customerId = rc.CustomerID;
    row.jobId = rc.JobID.clip();
    row.receiptDate = rc.ReceiptDate;
    ARCUST_Rec c;
    read = db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = rc.CustomerID; });
    if (read.failed()) return failed(read, " Getting ARCust");
    if (read) row.name = std::string(c.CustomerName.clip()).substr(0, 40);
    rows.push_back(std::move(row));
  }
  std::sort(rows.begin(), rows.end(), [](const ReconcileRow& a, const ReconcileRow& b) { return a.receiptNumber < b.receiptNumber; });
  return rows;
}

bool backOutPending(Long receipt) {
  db::Transaction t = reconciling();
  if (!t) return false;
  std::vector<Link> all;
  if (!linksOf(receipt, all)) return false;
  std::vector<Link> links;  // the last row of each invoice's pair, which holds what is pending
  for (const Link& l : all)
    if (lastOfPair(all, l.row.InvoiceID) == &l) links.push_back(l);
  for (const Link& l : links) {
    ARINV_Rec held;
    const db::Read r = heldInvoice(l.row.InvoiceID, receipt, held);
    if (r.failed()) return false;
    if (!r) continue;
    const Decimal payments = held.PendingPayments, discounts = held.PendingDiscounts, retention = held.PendingRetention;
    const db::Read freed = db::update(&ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = l.row.InvoiceID; },
                                      [](ARINV_Rec& i) {
                                        freeInvoice(i);
                                        return true;
                                      });
    if (!freed) return false;
    ARINVREC_Rec k = l.row;
    k.AmountReceived -= payments + retention;
    k.DiscountTaken -= discounts;
    k.RetentionReceived -= retention;
    const bool empty =
        Decimal(k.AmountReceived).isZero() && Decimal(k.DiscountTaken).isZero() && Decimal(k.RetentionReceived).isZero();
    if (empty ? !db::removeAt<ARINVREC_Rec>(l.position)
              : !changeAt<ARINVREC_Rec>(l.position, [&](ARINVREC_Rec& link) {
                  link.AmountReceived = k.AmountReceived;
                  link.DiscountTaken = k.DiscountTaken;
                  link.RetentionReceived = k.RetentionReceived;
                  return true;
                }))
      return false;
  }
  return t.commit();
}

ReconcilePosting postReconciliation(Long receipt) {
  ReconcilePosting out;
  ARRCPT_Rec rc;
  if (!db::find(rc, &ARRCPT_Rec::KEYRECEIPTNUMBER, [&](ARRCPT_Rec& k) { k.ReceiptNumber = receipt; })) return out;
  db::Transaction t = reconciling();
  if (!t) return out;
  out.openAmount = rc.Amount;
  out.openRetention = rc.RetentionPaid;
  out.openDiscount = rc.DiscountTaken;
  std::vector<Link> links;
  if (!linksOf(receipt, links)) return out;
  std::vector<posting::Period> periods;
  if (!posting::loadPeriods(periods)) return out;
  // What is reconciled now counts from today's period (the receipt's own when that is later
  // or no period holds today): within the receipt's own month that is the receipt's period,
  // and a month reported before today keeps what it showed.
  const Short today = posting::periodOfWork(periods, TODAY(), rc.FPPosted).number;
  std::set<Long> customers{rc.CustomerID};
  std::set<Long> heldNow;  // the invoices whose pending application becomes reconciled
  for (const Link& l : links) {
    out.openAmount -= Decimal(l.row.AmountReceived);
    out.openRetention -= Decimal(l.row.RetentionReceived);
    out.openDiscount -= Decimal(l.row.DiscountTaken);
    const db::Read r = db::update(&ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = l.row.InvoiceID; },
                                  [&](ARINV_Rec& i) {
                                    if (i.CurrentReceipt != receipt) return false;
                                    heldNow.insert(i.InvoiceID);
                                    applyPendingToReconciled(i);
                                    freeInvoice(i);
                                    i.PayStatusFlag = payStatusOf(i);
                                    i.PaidDate = rc.ReceiptDate;
                                    i.CheckNo = std::string(rc.CheckNumber.clip()).substr(0, 10);
                                    customers.insert(i.CustomerID);
                                    return true;
                                  });
    if (r.failed() && r.code != 0) return out;
    // The row that held the application is dated now; a row without a period yet takes the
    // receipt's; every other row stays in the period it was reported in.
    const bool holder = heldNow.count(l.row.InvoiceID) && lastOfPair(links, l.row.InvoiceID) == &l;
    if (!holder && l.row.FiscalPeriod != 0) continue;
    if (!changeAt<ARINVREC_Rec>(l.position, [&](ARINVREC_Rec& k) {
          k.FiscalPeriod = holder ? today : rc.FPPosted;
          return true;
        }))
      return out;
  }
  if (!refreshBalances(customers)) return out;
  out.ok = t.commit();
  return out;
}

namespace {

// The transaction of an unreconcile: the links, the invoices, the customers' balances and the
// ledger lines of what is taken back.
db::Transaction unreconciling() { return db::Transaction({ARINV, ARINVREC, ARRCPT, ARCUST, GLTRANS}); }

// One receipt's application to one invoice (`rows`) taken back as of today (takeBackPair), and
// what the receipt's posting took to income on it given back in the ledger. `net` gets what
// the pair held. False with the error state when a row could not be read or written.
bool unreconcilePair(DaysWork& work, Long receiptNumber, const std::vector<Link>& rows, const ARINV_Rec& invoice,
                     ARINVREC_Rec& net) {
  ARRCPT_Rec rc;
  const db::Read read = db::find(rc, &ARRCPT_Rec::KEYRECEIPTNUMBER, [&](ARRCPT_Rec& k) { k.ReceiptNumber = receiptNumber; });
  if (read.failed()) return false;
  if (!read) CLEAR(rc);  // a receipt purged since: today's period, no receipt entry to add to
  const Short period = work.periodFor(rc.FPPosted);
  if (!takeBackPair(rows, period, net)) return false;
  if (!read || Decimal(net.OrigDiscountTaken).isZero()) return true;
  ApplicationUndone undone;
  undone.receipt = receiptNumber;
  undone.customer = rc.CustomerID;
  undone.receiptDate = rc.ReceiptDate;
  undone.receiptAr = rc.ARAccount.clip();
  undone.invoice = invoice;
  undone.taken = net.OrigDiscountTaken;
  undone.period = period;
  return writeApplicationUndone(undone, work.ledger);
}

}  // namespace

bool unreconcileInvoices(const std::vector<Long>& invoiceIds, const UnreconcileStep& step) {
  db::Transaction t = unreconciling();
  if (!t) return false;
  DaysWork work;
  if (!work.read()) return false;
  std::set<Long> customers;
  std::size_t done = 0;
  for (Long id : invoiceIds) {
    if (step) step(done++, invoiceIds.size());
    ARINV_Rec invoice;
    const db::Read there = db::find(invoice, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = id; });
    if (there.failed()) return false;
    if (!there) continue;  // gone since it was tagged
    std::vector<std::pair<ARINVREC_Rec, std::int64_t>> found;
    if (db::collect(found, &ARINVREC_Rec::KEYINVOICEID, [&](ARINVREC_Rec& k) { k.InvoiceID = id; },
                    [&](const ARINVREC_Rec& l) { return l.InvoiceID == id; })
            .failed())
      return false;
    std::vector<Link> links;
    for (auto& [row, at] : found) links.push_back({at, std::move(row)});
    for (const auto& [receipt, rows] : pairsOf(std::move(links), [](const ARINVREC_Rec& l) { return l.ReceiptNumber; })) {
      ARINVREC_Rec net;
      if (!unreconcilePair(work, receipt, rows, invoice, net)) return false;
    }
    const db::Read reset = db::update(&ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = id; }, [&](ARINV_Rec& i) {
      i.AmountReconciled = i.RetentionBillingsApplied;
      i.DiscountReconciled = 0;
      i.RetentionReconciled = 0;
      i.PaidDate = 0;
      i.PrePaid = 0;
      i.PayStatusFlag = "O";
      freeInvoice(i);
      i.WriteOffThisReceipt = 0;
      customers.insert(i.CustomerID);
      return true;
    });
    if (!reset) return false;
  }
  if (!refreshBalances(customers)) return false;
  return t.commit();
}

bool unreconcileReceipts(const std::vector<Long>& receiptNumbers, const UnreconcileStep& step) {
  db::Transaction t = unreconciling();
  if (!t) return false;
  DaysWork work;
  if (!work.read()) return false;
  std::set<Long> customers;
  std::size_t done = 0;
  for (Long n : receiptNumbers) {
    if (step) step(done++, receiptNumbers.size());
    std::vector<Link> links;
    if (!linksOf(n, links)) return false;
    for (const auto& [invoiceId, rows] : pairsOf(std::move(links), [](const ARINVREC_Rec& l) { return l.InvoiceID; })) {
      ARINV_Rec invoice;
      const db::Read there = db::find(invoice, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = invoiceId; });
      if (there.failed()) return false;
      if (!there) CLEAR(invoice);
      ARINVREC_Rec net;
      if (!unreconcilePair(work, n, rows, invoice, net)) return false;
      if (!there) continue;  // the link of an invoice purged since goes all the same
      const db::Read r = db::update(&ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = invoiceId; },
                                    [&](ARINV_Rec& i) {
                                      if (i.CurrentReceipt == n) {
                                        // What is pending is part of the link that goes: it goes with it.
                                        applyPendingToReconciled(i);
                                        freeInvoice(i);
                                      }
                                      i.AmountReconciled -= Decimal(net.AmountReceived);
                                      i.DiscountReconciled -= Decimal(net.DiscountTaken);
                                      i.RetentionReconciled -= Decimal(net.RetentionReceived);
                                      i.PayStatusFlag = payStatusOf(i);
                                      if (!invoicePaid(i)) i.PrePaid = 0;
                                      if (Decimal(i.AmountReconciled).isZero() && Decimal(i.DiscountReconciled).isZero() &&
                                          Decimal(i.RetentionReconciled).isZero())
                                        i.PaidDate = 0;
                                      customers.insert(i.CustomerID);
                                      return true;
                                    });
      if (r.failed()) return false;
    }
  }
  if (!refreshBalances(customers)) return false;
  return t.commit();
}

struct RefundRun::Shared {
  bool read = false;      // the company row and the periods have been read
  bool company = false;   // there is one
  RefundLedger ledger;
  std::vector<posting::Period> periods;
  std::set<Long> batches;  // batches found on file
};

RefundRun::RefundRun() : shared_(std::make_unique<Shared>()) {}
RefundRun::~RefundRun() = default;

bool postRefund(Long receipt, const Decimal& amount, Long glBatch, std::string& error) {
  RefundRun run;
  return run.post(receipt, amount, glBatch, error);
}

bool RefundRun::post(Long receipt, const Decimal& amount, Long glBatch, std::string& error, Decimal* openNow) {
  if (amount <= Decimal(0)) {
    error = "Receipt " + std::to_string(receipt) + " has nothing open to refund.";
    return false;
  }
  Shared& run = *shared_;
  if (!run.read) {
    if (!readRefundLedger(run.ledger, run.company) || !posting::loadPeriods(run.periods)) {
      error = std::string(CLIP(ERROR()));
      return false;
    }
    run.read = true;
  }
  if (!run.company || run.ledger.payable.empty()) {
    error = "No Refunds Payable account is set up.";
    return false;
  }
  if (!run.batches.count(glBatch)) {
    const db::Read batch = glBatch <= 0 || glBatch > 65535
                               ? db::Read{}
                               : db::exists(&GLBATCH_Rec::KEYBATCHID,
                                            [&](GLBATCH_Rec& k) { k.BatchID = static_cast<UShort>(glBatch); });
    if (batch.failed()) {
      error = std::string(CLIP(batch.error));
      return false;
    }
    if (!batch) {
      error = "General ledger batch " + std::to_string(glBatch) + " is not on file.";
      return false;
    }
    run.batches.insert(glBatch);
  }
  // The applications are read again inside the transaction that writes the check: another
  // user may have applied the receipt, or refunded it, since the list was loaded.
  db::Transaction t({ARRCPT, ARINVREC, ARINV, GLTRANSGROUP, GLTRANSB, GLTRANS, ARCUST});
  if (!t) {
    error = std::string(CLIP(ERROR()));
    return false;
  }
  // The receipt is read once, for the change that marks it: what is open is worked out from
  // it, its links and its earlier checks before it is written.
  std::optional<CreditRefund> refund;
  std::string refused;  // why it cannot be refunded now, when that is what stopped it
  db::Read readFailed;  // a read under the change that failed
  const char* what = "";
  const db::Read marked = db::update(
      &ARRCPT_Rec::KEYRECEIPTNUMBER, [&](ARRCPT_Rec& k) { k.ReceiptNumber = receipt; },
      [&](ARRCPT_Rec& r) {
        Decimal checks;
        db::Read read = db::forEach(
            &GLTRANSGROUP_Rec::KEYRECEIPTNUMBER, [&](GLTRANSGROUP_Rec& k) { k.ReceiptNumber = receipt; },
            [&](const GLTRANSGROUP_Rec& g) { return g.ReceiptNumber == receipt; },
            [&](const GLTRANSGROUP_Rec& g) { checks += Decimal(g.CheckAmount); });
        if (read.failed()) {
          readFailed = read;
          what = " Getting GLTransGroup";
          return false;
        }
        ReconcileRow now;
        bool held = false;
        read = openOf(r, checks, now, held, what);
        if (read.failed()) {
          readFailed = read;
          return false;
        }
        if (now.amount < amount) {
          if (openNow) *openNow = now.amount;
          if (now.amount <= Decimal(0)) {
            refused = "another user changed it since the list was loaded; nothing is open to refund now.";
            return false;
          }
          std::string shown = FORMAT(now.amount, "@n-15.2");
          shown.erase(0, shown.find_first_not_of(' '));
          refused = "another user changed it since the list was loaded; " + shown +
                    " is open now and nothing was refunded. Post it again to refund what is open.";
          return false;
        }
        if (r.VoidID != 0 || !Decimal(r.RefundAmount).isZero()) return false;
        r.RefundAmount = amount;
        r.RefundBatch = glBatch;
        // The money leaves today: the check and its entry count in today's period, and a month
        // reported before it keeps the credit it showed.
        const Short period = posting::periodOfWork(run.periods, TODAY(), r.FPPosted).number;
        refund = CreditRefund{
            {receipt, r.CustomerID, glBatch, period, amount}, r.ARAccount.clip(), r.JobID.clip(), r.ReceiptDate};
        return true;
      });
  if (readFailed.failed()) {
    error = std::string(CLIP(readFailed.error)) + what;
    return false;
  }
  if (!refused.empty()) {
    error = refused;
    return false;
  }
  if (!marked && !marked.failed()) {
    error = "Receipt " + std::to_string(receipt) + " is no longer on file.";
    return false;
  }
  if (marked.failed() && marked.code && !refund) {
    error = std::string(CLIP(marked.error)) + " Getting ARRcpt";
    return false;
  }
  if (!marked || !writeCreditRefund(*refund, run.ledger)) {
    error = marked.failed() && marked.code ? std::string(CLIP(marked.error))
            : marked && ERRORCODE()        ? std::string(CLIP(ERROR()))
                                           : "Receipt " + std::to_string(receipt) + " cannot be refunded.";
    return false;
  }
  // The refund pays back cash no invoice holds; the balance is written afresh all the same,
  // so what the customer's record says is what its invoices say after every reconciling step.
  if (!refreshBalances({refund->check.customerId})) {
    error = std::string(CLIP(ERROR()));
    return false;
  }
  if (posting::runWrittenHook) posting::runWrittenHook();
  if (!t.commit()) {
    error = std::string(CLIP(ERROR()));
    return false;
  }
  return true;
}

}  // namespace crv::ar
