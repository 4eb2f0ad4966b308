#include "platform/suite/crvmisc/postvoids.h"

#include <algorithm>
#include <set>
#include <span>
#include <utility>

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/suite/crvmisc/postingrun.h"
#include "platform/ui/dialogs.h"

namespace crv {

namespace {

using posting::batchRefusal;
using posting::key;
using posting::Period;
using posting::table;

// The row of `key` that `fill` names, changed by `change`; a row gone since (purged) is left
// alone. False when it could not be read or written.
template <class Rec, class K, class Fill, class Change>
bool updateIfThere(K Rec::*k, Fill fill, Change change) {
  return !db::update(k, fill, [&](Rec& r) {
            change(r);
            return true;
          }).failed();
}


std::string clipped(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// What both runs share: the transaction, the reasons, the period of the void day, the
// reversed ledger entries and the customers whose balances follow.
class VoidRun : protected posting::PostingRun<VoidPostingResult> {
 public:
  VoidRun(std::vector<Long> ids, std::string reason, Long copyBatch, Date day)
      : ids_(std::move(ids)), reason_(std::string(clipView(reason))), copyBatch_(copyBatch), day_(day) {}

 protected:
  // Opens and reserves the files, loads the period of the void day; false when refused.
  bool begin(const std::vector<db::File>& fs, const char* nothing) {
    std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
    if (ids_.empty()) {
      refuse(nothing);
      return false;
    }
    if (!reserve(fs)) return false;
    if (!posting::loadPeriods(periods_)) failed("The fiscal periods could not be read");
    if (!periods_.empty()) {
      const Period* p = posting::periodOf(periods_, day_);
      const std::string when(clipView(FORMAT(static_cast<long>(day_), "@d2")));
      if (!p) refuse("No fiscal period holds the void date " + when + ".");
      else if (p->status == "L") refuse("The void date " + when + " falls in the locked period " + p->label + ".");
      else if (p->status == "C") refuse("The void date " + when + " falls in the closed period " + p->label + ".");
      else period_ = *p;
    }
    return true;
  }

  // Commits the writes (or undoes all of them) and fills the result.
  VoidPostingResult finish(bool ok) {
    commit(ok, "The void could not be committed");
    return result_;
  }

  // The ledger rows of one journal entry, reversed on the void day under the new entry's
  // number. False when they could not be read or written; `found` says whether there were any.
  bool reverseLedger(const char* journal, Long from, Long to, Long customer, bool& found) {
    const std::string who = std::to_string(customer);
    std::vector<GLTRANS_Rec> original;
    const db::Read read = db::forEach(
        &GLTRANS_Rec::KEYSUBSIDIARYCODE, [&](GLTRANS_Rec& k) { k.SubsidiaryCode = who; },
        [&](const GLTRANS_Rec& g) { return g.SubsidiaryCode.clip() == who; },
        [&](const GLTRANS_Rec& g) {
          if (key(g.JournalID.str()) == journal && g.JournalNo == from) original.push_back(g);
        });
    if (read.failed()) return false;
    std::sort(original.begin(), original.end(), [](const GLTRANS_Rec& a, const GLTRANS_Rec& b) { return a.LineNo < b.LineNo; });
    found = !original.empty();
    Long line = 0;
    for (const GLTRANS_Rec& o : original) {
      GLTRANS_Rec g = o;
      g.RecordID = 0;
      g.JournalNo = to;
      g.LineNo = ++line;
      g.TransDate = day_;
      g.FiscalPeriod = Decimal(static_cast<long>(period_.number));
      g.FiscalPeriodLabel = period_.label;
      g.DebitCredit = key(o.DebitCredit.str()) == "D" ? "C" : "D";
      g.Description = clipped(description(), 60);
      if (key(journal) == "AR") g.BillingInvoiceID = to;
      if (!db::add(g)) return false;
      ++result_.ledgerRows;
    }
    return true;
  }

  // A ledger pair written when the original left no entry to reverse.
  bool writePair(const char* journal, Long no, Long customer, const std::string& job, const std::string& debit,
                 const std::string& credit, const Decimal& amount) {
    Long line = 0;
    for (const auto& [account, side] : {std::pair{debit, "D"}, std::pair{credit, "C"}}) {
      if (amount.isZero() || account.empty()) continue;
      GLTRANS_Rec g;
      g.FiscalPeriod = Decimal(static_cast<long>(period_.number));
      g.FiscalPeriodLabel = period_.label;
      g.JournalID = journal;
      g.JournalNo = no;
      g.LineNo = ++line;
      g.TransDate = day_;
      g.Account = account;
      g.SubsidiaryID = "C";
      g.SubsidiaryCode = std::to_string(customer);
      g.JobID = job;
      g.Description = clipped(description(), 60);
      g.DebitCredit = amount > Decimal(0) ? side : (std::string_view(side) == "D" ? "C" : "D");
      g.Amount = amount.abs();
      if (key(journal) == "AR") g.BillingInvoiceID = no;
      if (!db::add(g)) return false;
      ++result_.ledgerRows;
    }
    return true;
  }

  virtual std::string description() const = 0;

  std::vector<Long> ids_;
  std::string reason_;
  Long copyBatch_ = 0;
  Date day_ = 0;
  Period period_;

 public:
  virtual ~VoidRun() = default;
};

// ---- invoice voids ------------------------------------------------------------------------

class InvoiceVoidRun : public VoidRun {
 public:
  using VoidRun::VoidRun;

  VoidPostingResult go() {
    const std::vector<db::File> fs = {table<ARINV_Rec>(),    table<ARDETAIL_Rec>(), table<ARRCPT_Rec>(),
                                      table<ARINVREC_Rec>(), table<ARINVB_Rec>(),   table<ARDETB_Rec>(),
                                      table<ARBATCH_Rec>(),  table<ARCUST_Rec>(),   table<JCHEADER_Rec>(),
                                      table<GLTRANS_Rec>(),  table<GLFISCAL_Rec>(), table<SYSTEMS_Rec>()};
    if (!begin(fs, "No invoice is tagged for voiding.")) return result_;
    loadSettings(false);
    checkBatch();
    for (Long id : ids_) check(id);
    if (!passed()) return result_;
    bool ok = true;
    for (Long id : ids_) {
      if (!(ok = voidInvoice(id))) break;
    }
    return finish(ok);
  }

 private:
  std::string description() const override {
    return reason_.empty() ? "Void of A/R Invoice " + current_ : reason_;
  }


  void checkBatch() {
    if (copyBatch_ == 0) return;
    ARBATCH_Rec batch;
    std::string why = batchRefusal(copyBatch_, "Invoice batch " + std::to_string(copyBatch_), batch,
                                   ", which is to receive the copies, is not on file.");
    if (!why.empty()) refuse(std::move(why));
  }

  db::Read read(Long id, ARINV_Rec& i) {
    return db::find(i, &ARINV_Rec::KEYINVOICEID, [id](ARINV_Rec& k) { k.InvoiceID = id; });
  }

  void check(Long id) {
    ARINV_Rec i;
    const db::Read r = read(id, i);
    if (r.failed()) {
      failed("Invoice #" + std::to_string(id) + " could not be read");
      return;
    }
    if (!r) {
      refuse("Invoice #" + std::to_string(id) + " is not on file.");
      return;
    }
    const std::string name = "Invoice " + i.InvoiceNo.clip() + " (#" + std::to_string(id) + ")";
    if (!i.Posted) refuse(name + " is not posted.");
    if (i.Voided) refuse(name + " is voided already.");
    if (Decimal(i.Amount).isZero()) refuse(name + " has no amount to void.");
    if (!Decimal(i.AmountReconciled).isZero() || !Decimal(i.DiscountReconciled).isZero() ||
        !Decimal(i.RetentionReconciled).isZero())
      refuse(name + " has been paid or discounted in part; void its receipts first.");
    if (!Decimal(i.PendingPayments).isZero() || !Decimal(i.PendingDiscounts).isZero() ||
        !Decimal(i.PendingRetention).isZero() || i.CurrentReceipt != 0)
      refuse(name + " is being reconciled with a receipt.");
    if (!Decimal(i.RetentionBillingsApplied).isZero()) refuse(name + ": its retention has been billed.");
    // A final retention billing moved retention of other invoices; voiding it is a job for
    // the retention billing itself.
    if (i.Type == 3) refuse(name + " is a final retention billing and cannot be voided here.");
  }

  static Decimal taxes(const ARINV_Rec& i) {
    return Decimal(i.Tax1) + Decimal(i.Tax2) + Decimal(i.Tax3) + Decimal(i.Tax4) + Decimal(i.Tax5) +
           Decimal(i.VATaxAmount);
  }

  std::string arOf(const ARINV_Rec& i) const { return arOr(i.ARAccount.clip()); }

  bool voidInvoice(Long id) {
    ARINV_Rec original;
    if (!read(id, original)) return failed("Invoice #" + std::to_string(id) + " could not be read");
    current_ = original.InvoiceNo.clip();
    const std::string name = "Invoice " + current_;

    // The reversing invoice.
    ARINV_Rec r = original;
    r.InvoiceID = 0;
    const std::string no = original.InvoiceNo.clip();
    if (no.size() + 2 <= 15) r.InvoiceNo = no + "-V";
    r.InvoiceDate = day_;
    r.EnterDate = day_;
    r.DueDate = day_;
    r.FPPosted = period_.number;
    r.FPPostedLabel = period_.label;
    r.Memo = clipped(reason_, 250);
    for (auto* f : {&r.Amount, &r.PreTaxAmount, &r.Tax1, &r.Tax2, &r.Tax3, &r.Tax4, &r.Tax5, &r.VATaxAmount,
                    &r.Freight, &r.MiscCharge, &r.Retention, &r.Discount, &r.TaxOnFreight, &r.CommissionableAmount})
      *f = -Decimal(*f);
    r.AmountReconciled = r.Amount;
    r.RetentionReconciled = r.Retention;
    r.DiscountReconciled = 0;
    r.Voided = 1;
    r.PaidDate = day_;
    r.CheckNo = "VOID";
    r.PayStatusFlag = payStatusOf(r);
    if (!db::add(r)) return failed(name + ": its reversing invoice could not be written");
    const ARINV_Rec reversing = r;
    result_.reversing.push_back(reversing.InvoiceID);

    if (!copyLines(original.InvoiceID, reversing.InvoiceID, true)) return failed(name + ": its lines could not be reversed");

    // The original, settled by the void.
    const db::Read settled = db::update(&ARINV_Rec::KEYINVOICEID, [id](ARINV_Rec& k) { k.InvoiceID = id; },
                                        [&](ARINV_Rec& o) {
                                          o.AmountReconciled = o.Amount;
                                          o.RetentionReconciled = o.Retention;
                                          o.Voided = 1;
                                          o.PaidDate = day_;
                                          o.CheckNo = "VOID";
                                          o.PayStatusFlag = payStatusOf(o);
                                          return true;
                                        });
    if (!settled) return failed(name + " could not be written");

    if (!settle(original, reversing)) return failed(name + ": its settlement could not be written");
    if (!unbill(original)) return failed(name + ": its job could not be updated");

    bool found = false;
    if (!reverseLedger("AR", original.InvoiceID, reversing.InvoiceID, original.CustomerID, found))
      return failed(name + ": its ledger entry could not be reversed");
    if (!found && !writePair("AR", reversing.InvoiceID, original.CustomerID, original.JobID.clip(), incomeOf(original),
                             arOf(original), original.Amount))
      return failed(name + ": its ledger entry could not be written");

    if (copyBatch_ != 0 && !copyToBatch(original)) return failed(name + ": its copy could not be placed in the batch");
    touched_.insert(original.CustomerID);
    ++result_.voided;
    return true;
  }

  // The lines of `from` under `to`: negated for the reversing invoice.
  bool copyLines(Long from, Long to, bool negate) {
    std::vector<ARDETAIL_Rec> lines;
    if (db::collect(lines, &ARDETAIL_Rec::KEYINVOICEID, [from](ARDETAIL_Rec& k) { k.InvoiceID = from; },
                    [from](const ARDETAIL_Rec& d) { return d.InvoiceID == from; })
            .failed())
      return false;
    for (const ARDETAIL_Rec& line : lines) {
      if (negate) {
        ARDETAIL_Rec d = line;
        d.DetailID = 0;
        d.InvoiceID = to;
        for (auto* f : {&d.Amount, &d.TaxAmount, &d.CostOfGoodsSold}) *f = -Decimal(*f);
        d.Quantity = -Decimal(line.Quantity);
        if (!db::add(d)) return false;
      } else {
        ARDETB_Rec b;
        db::deepAssign(b, line);
        b.DetailID = 0;
        b.InvoiceID = to;
        if (!db::add(b)) return false;
      }
    }
    return true;
  }

  // A receipt of 0.00 on the void day whose links settle the original and the reversing
  // invoice against each other.
  bool settle(const ARINV_Rec& original, const ARINV_Rec& reversing) {
    ARRCPT_Rec s;
    s.CustomerID = original.CustomerID;
    s.JobID = original.JobID;
    s.ReceiptDate = day_;
    s.Amount = 0;
    s.CheckNumber = "VOID";
    s.Posted = 1;
    s.FPPosted = period_.number;
    s.FPPostedLabel = period_.label;
    s.ARAccount = original.ARAccount;
    s.Description = clipped("Void of invoice " + original.InvoiceNo.clip() + (reason_.empty() ? "" : ": " + reason_), 50);
    if (!db::add(s)) return false;
    const Long receipt = s.ReceiptNumber;
    // It is a voiding document itself: never listed for voiding or reconciling.
    if (!db::update(&ARRCPT_Rec::KEYRECEIPTNUMBER, [receipt](ARRCPT_Rec& k) { k.ReceiptNumber = receipt; },
                    [receipt](ARRCPT_Rec& r) {
                      r.VoidID = receipt;
                      return true;
                    }))
      return false;
    for (const ARINV_Rec* inv : {&original, &reversing}) {
      ARINVREC_Rec l;
      l.ReceiptNumber = receipt;
      l.InvoiceID = inv->InvoiceID;
      l.CustomerID = inv->CustomerID;
      l.JobID = inv->JobID;
      l.AmountReceived = Decimal(inv->Amount) - Decimal(inv->Retention);
      l.RetentionReceived = inv->Retention;
      l.OrigAmountReceived = l.AmountReceived;
      l.OrigRetentionReceived = l.RetentionReceived;
      l.FiscalPeriod = period_.number;
      if (!db::add(l)) return false;
    }
    return true;
  }

  // What posting the invoice added to its job, taken back.
  bool unbill(const ARINV_Rec& inv) {
    if (inv.JobID.blank() || inv.Type < 1 || inv.Type > 2) return true;
    // A job removed since leaves nothing to take back.
    return updateIfThere(&JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = inv.JobID; },
                         [&](JCHEADER_Rec& j) {
                           const Decimal amount = inv.Amount;
                           if (inv.Type == 1) j.Billed -= j.IncludeTaxInBilledToDate ? amount : amount - taxes(inv);
                           else {
                             j.Billed -= amount;
                             j.Retained -= Decimal(inv.Retention);
                           }
                         });
  }

  bool copyToBatch(const ARINV_Rec& original) {
    ARINVB_Rec b;
    db::deepAssign(b, original);
    b.InvoiceID = 0;
    b.BatchNo = std::to_string(copyBatch_);
    b.PaidDate = 0;
    b.CheckNo = "";
    if (!db::add(b)) return false;
    const Long copy = b.InvoiceID;
    result_.copies.push_back(copy);
    return copyLines(original.InvoiceID, copy, false);
  }

  std::string current_;
};

// ---- receipt voids ------------------------------------------------------------------------

class ReceiptVoidRun : public VoidRun {
 public:
  using VoidRun::VoidRun;

  VoidPostingResult go() {
    const std::vector<db::File> fs = {table<ARRCPT_Rec>(),  table<ARINVREC_Rec>(), table<ARINV_Rec>(),
                                      table<ARRCPTB_Rec>(), table<ARBATCHR_Rec>(), table<ARCUST_Rec>(),
                                      table<JCHEADER_Rec>(), table<GLTRANS_Rec>(), table<GLFISCAL_Rec>()};
    if (!begin(fs, "No receipt is tagged for voiding.")) return result_;
    checkBatch();
    for (Long n : ids_) check(n);
    if (!passed()) return result_;
    bool ok = true;
    for (Long n : ids_) {
      if (!(ok = voidReceipt(n))) break;
    }
    return finish(ok);
  }

 private:
  std::string description() const override {
    return reason_.empty() ? "Void of A/R Receipt " + std::to_string(current_) : reason_;
  }

  void checkBatch() {
    if (copyBatch_ == 0) return;
    ARBATCHR_Rec batch;
    std::string why = batchRefusal(copyBatch_, "Receipt batch " + std::to_string(copyBatch_), batch,
                                   ", which is to receive the copies, is not on file.");
    if (!why.empty()) refuse(std::move(why));
  }

  db::Read read(Long n, ARRCPT_Rec& r) {
    return db::find(r, &ARRCPT_Rec::KEYRECEIPTNUMBER, [n](ARRCPT_Rec& k) { k.ReceiptNumber = n; });
  }

  // The links of a receipt, read into memory.
  bool linksOf(Long n, std::vector<ARINVREC_Rec>& out) {
    return !db::collect(out, &ARINVREC_Rec::KEYRECEIPTNUMBER, [n](ARINVREC_Rec& k) { k.ReceiptNumber = n; },
                        [n](const ARINVREC_Rec& l) { return l.ReceiptNumber == n; })
                .failed();
  }

  void check(Long n) {
    ARRCPT_Rec r;
    const db::Read found = read(n, r);
    if (found.failed()) {
      failed("Receipt #" + std::to_string(n) + " could not be read");
      return;
    }
    if (!found) {
      refuse("Receipt #" + std::to_string(n) + " is not on file.");
      return;
    }
    const std::string name = "Receipt #" + std::to_string(n);
    if (!r.Posted) refuse(name + " is not posted.");
    if (r.VoidID != 0) refuse(name + " is voided already.");
    if (!Decimal(r.RefundAmount).isZero()) refuse(name + " was partly refunded by check; void the check first.");
    std::vector<ARINVREC_Rec> links;
    if (!linksOf(n, links)) {
      failed("The applications of " + name + " could not be read");
      return;
    }
    for (const ARINVREC_Rec& l : links) {
      ARINV_Rec i;
      const db::Read inv = db::find(i, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = l.InvoiceID; });
      if (inv.failed()) failed("Invoice #" + std::to_string(l.InvoiceID) + " could not be read");
      else if (inv && i.CurrentReceipt == n)
        refuse(name + " is being reconciled with invoice " + i.InvoiceNo.clip() + ".");
    }
  }

  bool voidReceipt(Long n) {
    current_ = n;
    const std::string name = "Receipt #" + std::to_string(n);
    ARRCPT_Rec original;
    if (!read(n, original)) return failed(name + " could not be read");

    ARRCPT_Rec r = original;
    r.ReceiptNumber = 0;
    r.ReceiptDate = day_;
    r.FPPosted = period_.number;
    r.FPPostedLabel = period_.label;
    r.Amount = -Decimal(original.Amount);
    r.DiscountTaken = -Decimal(original.DiscountTaken);
    r.RetentionPaid = -Decimal(original.RetentionPaid);
    r.RefundAmount = 0;
    r.RefundBatch = 0;
    r.StatementPrinted = 0;
    r.Description = clipped(reason_.empty() ? "Void of receipt " + std::to_string(n) : reason_, 50);
    r.VoidID = n;
    if (!db::add(r)) return failed(name + ": its reversing receipt could not be written");
    const Long reversing = r.ReceiptNumber;
    result_.reversing.push_back(reversing);

    if (!db::update(&ARRCPT_Rec::KEYRECEIPTNUMBER, [n](ARRCPT_Rec& k) { k.ReceiptNumber = n; },
                    [reversing](ARRCPT_Rec& o) {
                      o.VoidID = reversing;
                      return true;
                    }))
      return failed(name + " could not be written");

    std::vector<ARINVREC_Rec> links;
    if (!linksOf(n, links)) return failed("The applications of " + name + " could not be read");
    for (const ARINVREC_Rec& link : links) {
      ARINVREC_Rec l = link;
      l.RecordID = 0;
      l.ReceiptNumber = reversing;
      for (auto* f : {&l.AmountReceived, &l.DiscountTaken, &l.RetentionReceived, &l.OrigAmountReceived,
                      &l.OrigDiscountTaken, &l.OrigRetentionReceived})
        *f = -Decimal(*f);
      l.FiscalPeriod = period_.number;
      if (!db::add(l)) return failed(name + ": an application could not be reversed");
      if (!reopen(link)) return failed(name + ": invoice #" + std::to_string(link.InvoiceID) + " could not be written");
      if (!link.JobID.blank() && !addReceived(link.JobID.str(), -Decimal(link.AmountReceived)))
        return failed(name + ": its job could not be updated");
    }
    if (original.MiscReceipt && !original.JobID.blank() && !addReceived(original.JobID.str(), -Decimal(original.Amount)))
      return failed(name + ": its job could not be updated");

    bool found = false;
    if (!reverseLedger("CR", n, reversing, original.CustomerID, found))
      return failed(name + ": its ledger entry could not be reversed");
    if (!found) {
      const std::string credit = original.MiscReceipt ? original.CreditAccount.clip() : original.ARAccount.clip();
      if (!writePair("CR", reversing, original.CustomerID, original.JobID.clip(), credit, original.GLAccount.clip(),
                     original.Amount))
        return failed(name + ": its ledger entry could not be written");
    }
    if (copyBatch_ != 0 && !copyToBatch(original)) return failed(name + ": its copy could not be placed in the batch");
    if (original.CustomerID) touched_.insert(original.CustomerID);
    ++result_.voided;
    return true;
  }

  // What the application reconciled on the invoice, taken off by the same convention the
  // receipt posting put it on by; the pay status follows the one settled rule.
  bool reopen(const ARINVREC_Rec& link) {
    // An invoice purged since is passed over.
    return updateIfThere(&ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = link.InvoiceID; },
                         [&](ARINV_Rec& i) {
                           i.AmountReconciled -= Decimal(link.AmountReceived) + Decimal(link.RetentionReceived);
                           i.RetentionReconciled -= Decimal(link.RetentionReceived);
                           i.DiscountReconciled -= Decimal(link.DiscountTaken);
                           i.PayStatusFlag = payStatusOf(i);
                           if (!invoicePaid(i)) {
                             i.PaidDate = 0;
                             i.CheckNo = "";
                           }
                           touched_.insert(i.CustomerID);
                         });
  }

  bool addReceived(const std::string& jobId, const Decimal& amount) {
    return updateIfThere(&JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = jobId; },
                         [&](JCHEADER_Rec& j) { j.Received += amount; });
  }

  bool copyToBatch(const ARRCPT_Rec& original) {
    ARRCPTB_Rec b;
    db::deepAssign(b, original);
    b.ReceiptNumber = 0;
    b.BatchID = static_cast<UShort>(copyBatch_);
    b.RefundAmount = 0;
    b.RefundBatchID = 0;
    b.EnteredBy = USERID.clip();
    if (!db::add(b)) return false;
    result_.copies.push_back(b.ReceiptNumber);
    return true;
  }

  Long current_ = 0;
};

void tellRefusal(const VoidPostingResult& r, const char* what) {
  if (r.posted || !ui::currentDriver()) return;
  std::string text = std::string("The tagged ") + what + " were not voided:|";
  for (const std::string& reason : r.reasons) text += "|" + reason;
  ui::MESSAGE(text, "Posting", ui::ICON::Exclamation);
}

std::vector<Long> taggedIds() {
  std::vector<Long> ids;
  for (const TagEntry& t : TAGQUE) ids.push_back(t.ID);
  return ids;
}

}  // namespace

VoidPostingResult postInvoiceVoids(const std::vector<Long>& invoiceIds, const std::string& reason, Long copyBatch,
                                   Date voidDate) {
  InvoiceVoidRun run(invoiceIds, reason, copyBatch, voidDate);
  return run.go();
}

VoidPostingResult postReceiptVoids(const std::vector<Long>& receiptNumbers, const std::string& reason, Long copyBatch,
                                   Date voidDate) {
  ReceiptVoidRun run(receiptNumbers, reason, copyBatch, voidDate);
  return run.go();
}

void registerVoidPosting() {
  registerPostingRun(PostRun::InvoiceVoids, "invoice voids", [] {
    const VoidPostingResult r =
        postInvoiceVoids(taggedIds(), GLTRANSDESC.clip(), static_cast<Long>(Decimal(DECIMALVARIABLE).toInt64()), TODAY());
    tellRefusal(r, "invoices");
    return r.posted;
  });
  registerPostingRun(PostRun::ReceiptVoids, "receipt voids", [] {
    const VoidPostingResult r =
        postReceiptVoids(taggedIds(), GLTRANSDESC.clip(), static_cast<Long>(Decimal(DECIMALVARIABLE).toInt64()), TODAY());
    tellRefusal(r, "receipts");
    return r.posted;
  });
}

}  // namespace crv
