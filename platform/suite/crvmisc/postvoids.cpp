#include "platform/suite/crvmisc/postvoids.h"

#include <algorithm>
#include <set>
#include <span>
#include <utility>

#include "platform/db/file.h"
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
using posting::fileOf;
using posting::key;
using posting::own;
using posting::Period;
using posting::rowsFrom;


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
    clearError();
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
    GLTRANS_Rec& g = own<GLTRANS_Rec>();
    const db::File gf = fileOf<GLTRANS_Rec>();
    const std::string who = std::to_string(customer);
    std::vector<std::int64_t> rows;
    CLEAR(g, -1);
    g.SubsidiaryCode = who;
    if (!rowsFrom(g, g.KEYSUBSIDIARYCODE, [&] { return g.SubsidiaryCode.clip() == who; }, rows)) return false;
    std::vector<GLTRANS_Rec> original;
    for (std::int64_t pos : rows) {
      if (!GET(gf, pos)) return false;
      if (key(g.JournalID.str()) == journal && g.JournalNo == from) original.push_back(g);
    }
    std::sort(original.begin(), original.end(), [](const GLTRANS_Rec& a, const GLTRANS_Rec& b) { return a.LineNo < b.LineNo; });
    found = !original.empty();
    Long line = 0;
    for (const GLTRANS_Rec& o : original) {
      CLEAR(g);
      g = o;
      g.RecordID = 0;
      g.JournalNo = to;
      g.LineNo = ++line;
      g.TransDate = day_;
      g.FiscalPeriod = Decimal(static_cast<long>(period_.number));
      g.FiscalPeriodLabel = period_.label;
      g.DebitCredit = key(o.DebitCredit.str()) == "D" ? "C" : "D";
      g.Description = clipped(description(), 60);
      if (key(journal) == "AR") g.BillingInvoiceID = to;
      if (!ADD(gf)) return false;
      ++result_.ledgerRows;
    }
    return true;
  }

  // A ledger pair written when the original left no entry to reverse.
  bool writePair(const char* journal, Long no, Long customer, const std::string& job, const std::string& debit,
                 const std::string& credit, const Decimal& amount) {
    GLTRANS_Rec& g = own<GLTRANS_Rec>();
    Long line = 0;
    for (const auto& [account, side] : {std::pair{debit, "D"}, std::pair{credit, "C"}}) {
      if (amount.isZero() || account.empty()) continue;
      CLEAR(g);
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
      if (!ADD(fileOf<GLTRANS_Rec>())) return false;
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
    const std::vector<db::File> fs = {fileOf<ARINV_Rec>(),    fileOf<ARDETAIL_Rec>(), fileOf<ARRCPT_Rec>(),
                                      fileOf<ARINVREC_Rec>(), fileOf<ARINVB_Rec>(),   fileOf<ARDETB_Rec>(),
                                      fileOf<ARBATCH_Rec>(),  fileOf<ARCUST_Rec>(),   fileOf<JCHEADER_Rec>(),
                                      fileOf<GLTRANS_Rec>(),  fileOf<GLFISCAL_Rec>(), fileOf<SYSTEMS_Rec>()};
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
    std::string why = batchRefusal<ARBATCH_Rec>(copyBatch_, "Invoice batch " + std::to_string(copyBatch_),
                                              ", which is to receive the copies, is not on file.");
    if (!why.empty()) refuse(std::move(why));
    clearError();
  }

  bool read(Long id) {
    ARINV_Rec& i = own<ARINV_Rec>();
    CLEAR(i);
    i.InvoiceID = id;
    return GET(fileOf<ARINV_Rec>(), i.KEYINVOICEID);
  }

  void check(Long id) {
    if (!read(id)) {
      refuse("Invoice #" + std::to_string(id) + " is not on file.");
      return;
    }
    const ARINV_Rec& i = own<ARINV_Rec>();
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
    if (!read(id)) return failed("Invoice #" + std::to_string(id) + " could not be read");
    const ARINV_Rec original = own<ARINV_Rec>();
    current_ = original.InvoiceNo.clip();
    const std::string name = "Invoice " + current_;

    // The reversing invoice.
    ARINV_Rec& r = own<ARINV_Rec>();
    r = original;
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
    if (!ADD(fileOf<ARINV_Rec>())) return failed(name + ": its reversing invoice could not be written");
    const ARINV_Rec reversing = r;
    result_.reversing.push_back(reversing.InvoiceID);

    if (!copyLines(original.InvoiceID, reversing.InvoiceID, true)) return failed(name + ": its lines could not be reversed");

    // The original, settled by the void.
    if (!read(id)) return failed(name + " could not be read");
    ARINV_Rec& o = own<ARINV_Rec>();
    o.AmountReconciled = o.Amount;
    o.RetentionReconciled = o.Retention;
    o.Voided = 1;
    o.PaidDate = day_;
    o.CheckNo = "VOID";
    o.PayStatusFlag = payStatusOf(o);
    if (!PUT(fileOf<ARINV_Rec>())) return failed(name + " could not be written");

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
    ARDETAIL_Rec& d = own<ARDETAIL_Rec>();
    const db::File df = fileOf<ARDETAIL_Rec>();
    std::vector<std::int64_t> rows;
    CLEAR(d, -1);
    d.InvoiceID = from;
    if (!rowsFrom(d, d.KEYINVOICEID, [&] { return d.InvoiceID == from; }, rows)) return false;
    std::vector<ARDETAIL_Rec> lines;
    for (std::int64_t pos : rows) {
      if (!GET(df, pos)) return false;
      lines.push_back(d);
    }
    for (const ARDETAIL_Rec& line : lines) {
      if (negate) {
        d = line;
        d.DetailID = 0;
        d.InvoiceID = to;
        for (auto* f : {&d.Amount, &d.TaxAmount, &d.CostOfGoodsSold}) *f = -Decimal(*f);
        d.Quantity = -Decimal(line.Quantity);
        if (!ADD(df)) return false;
      } else {
        ARDETB_Rec& b = own<ARDETB_Rec>();
        CLEAR(b);
        db::deepAssign(b, line);
        b.DetailID = 0;
        b.InvoiceID = to;
        if (!ADD(fileOf<ARDETB_Rec>())) return false;
      }
    }
    return true;
  }

  // A receipt of 0.00 on the void day whose links settle the original and the reversing
  // invoice against each other.
  bool settle(const ARINV_Rec& original, const ARINV_Rec& reversing) {
    ARRCPT_Rec& s = own<ARRCPT_Rec>();
    CLEAR(s);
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
    if (!ADD(fileOf<ARRCPT_Rec>())) return false;
    // It is a voiding document itself: never listed for voiding or reconciling.
    s.VoidID = s.ReceiptNumber;
    if (!PUT(fileOf<ARRCPT_Rec>())) return false;
    const Long receipt = s.ReceiptNumber;
    for (const ARINV_Rec* inv : {&original, &reversing}) {
      ARINVREC_Rec& l = own<ARINVREC_Rec>();
      CLEAR(l);
      l.ReceiptNumber = receipt;
      l.InvoiceID = inv->InvoiceID;
      l.CustomerID = inv->CustomerID;
      l.JobID = inv->JobID;
      l.AmountReceived = Decimal(inv->Amount) - Decimal(inv->Retention);
      l.RetentionReceived = inv->Retention;
      l.OrigAmountReceived = l.AmountReceived;
      l.OrigRetentionReceived = l.RetentionReceived;
      l.FiscalPeriod = period_.number;
      if (!ADD(fileOf<ARINVREC_Rec>())) return false;
    }
    return true;
  }

  // What posting the invoice added to its job, taken back.
  bool unbill(const ARINV_Rec& inv) {
    if (inv.JobID.blank() || inv.Type < 1 || inv.Type > 2) return true;
    JCHEADER_Rec& j = own<JCHEADER_Rec>();
    const db::File jf = fileOf<JCHEADER_Rec>();
    CLEAR(j);
    j.JobID = inv.JobID;
    if (!GET(jf, j.KEYJOBID)) {
      clearError();
      return true;  // a job removed since leaves nothing to take back
    }
    const Decimal amount = inv.Amount;
    if (inv.Type == 1) j.Billed -= j.IncludeTaxInBilledToDate ? amount : amount - taxes(inv);
    else {
      j.Billed -= amount;
      j.Retained -= Decimal(inv.Retention);
    }
    return PUT(jf);
  }

  bool copyToBatch(const ARINV_Rec& original) {
    ARINVB_Rec& b = own<ARINVB_Rec>();
    CLEAR(b);
    db::deepAssign(b, original);
    b.InvoiceID = 0;
    b.BatchNo = std::to_string(copyBatch_);
    b.PaidDate = 0;
    b.CheckNo = "";
    if (!ADD(fileOf<ARINVB_Rec>())) return false;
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
    const std::vector<db::File> fs = {fileOf<ARRCPT_Rec>(),  fileOf<ARINVREC_Rec>(), fileOf<ARINV_Rec>(),
                                      fileOf<ARRCPTB_Rec>(), fileOf<ARBATCHR_Rec>(), fileOf<ARCUST_Rec>(),
                                      fileOf<JCHEADER_Rec>(), fileOf<GLTRANS_Rec>(), fileOf<GLFISCAL_Rec>()};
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
    std::string why = batchRefusal<ARBATCHR_Rec>(copyBatch_, "Receipt batch " + std::to_string(copyBatch_),
                                              ", which is to receive the copies, is not on file.");
    if (!why.empty()) refuse(std::move(why));
    clearError();
  }

  bool read(Long n) {
    ARRCPT_Rec& r = own<ARRCPT_Rec>();
    CLEAR(r);
    r.ReceiptNumber = n;
    return GET(fileOf<ARRCPT_Rec>(), r.KEYRECEIPTNUMBER);
  }

  // The links of a receipt, read into memory (the writes move the buffer).
  bool linksOf(Long n, std::vector<ARINVREC_Rec>& out) {
    ARINVREC_Rec& l = own<ARINVREC_Rec>();
    std::vector<std::int64_t> rows;
    CLEAR(l, -1);
    l.ReceiptNumber = n;
    if (!rowsFrom(l, l.KEYRECEIPTNUMBER, [&] { return l.ReceiptNumber == n; }, rows)) return false;
    for (std::int64_t pos : rows) {
      if (!GET(fileOf<ARINVREC_Rec>(), pos)) return false;
      out.push_back(l);
    }
    return true;
  }

  void check(Long n) {
    if (!read(n)) {
      refuse("Receipt #" + std::to_string(n) + " is not on file.");
      return;
    }
    const ARRCPT_Rec r = own<ARRCPT_Rec>();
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
      ARINV_Rec& i = own<ARINV_Rec>();
      CLEAR(i);
      i.InvoiceID = l.InvoiceID;
      if (GET(fileOf<ARINV_Rec>(), i.KEYINVOICEID) && i.CurrentReceipt == n)
        refuse(name + " is being reconciled with invoice " + i.InvoiceNo.clip() + ".");
      clearError();
    }
  }

  bool voidReceipt(Long n) {
    current_ = n;
    const std::string name = "Receipt #" + std::to_string(n);
    if (!read(n)) return failed(name + " could not be read");
    const ARRCPT_Rec original = own<ARRCPT_Rec>();

    ARRCPT_Rec& r = own<ARRCPT_Rec>();
    r = original;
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
    if (!ADD(fileOf<ARRCPT_Rec>())) return failed(name + ": its reversing receipt could not be written");
    const Long reversing = r.ReceiptNumber;
    result_.reversing.push_back(reversing);

    if (!read(n)) return failed(name + " could not be read");
    own<ARRCPT_Rec>().VoidID = reversing;
    if (!PUT(fileOf<ARRCPT_Rec>())) return failed(name + " could not be written");

    std::vector<ARINVREC_Rec> links;
    if (!linksOf(n, links)) return failed("The applications of " + name + " could not be read");
    for (const ARINVREC_Rec& link : links) {
      ARINVREC_Rec& l = own<ARINVREC_Rec>();
      l = link;
      l.RecordID = 0;
      l.ReceiptNumber = reversing;
      for (auto* f : {&l.AmountReceived, &l.DiscountTaken, &l.RetentionReceived, &l.OrigAmountReceived,
                      &l.OrigDiscountTaken, &l.OrigRetentionReceived})
        *f = -Decimal(*f);
      l.FiscalPeriod = period_.number;
      if (!ADD(fileOf<ARINVREC_Rec>())) return failed(name + ": an application could not be reversed");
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
    ARINV_Rec& i = own<ARINV_Rec>();
    const db::File f = fileOf<ARINV_Rec>();
    CLEAR(i);
    i.InvoiceID = link.InvoiceID;
    if (!GET(f, i.KEYINVOICEID)) {
      clearError();
      return true;  // an invoice purged since
    }
    i.AmountReconciled -= Decimal(link.AmountReceived) + Decimal(link.RetentionReceived);
    i.RetentionReconciled -= Decimal(link.RetentionReceived);
    i.DiscountReconciled -= Decimal(link.DiscountTaken);
    i.PayStatusFlag = payStatusOf(i);
    if (!invoicePaid(i)) {
      i.PaidDate = 0;
      i.CheckNo = "";
    }
    touched_.insert(i.CustomerID);
    return PUT(f);
  }

  bool addReceived(const std::string& jobId, const Decimal& amount) {
    JCHEADER_Rec& j = own<JCHEADER_Rec>();
    const db::File jf = fileOf<JCHEADER_Rec>();
    CLEAR(j);
    j.JobID = jobId;
    if (!GET(jf, j.KEYJOBID)) {
      clearError();
      return true;
    }
    j.Received += amount;
    return PUT(jf);
  }

  bool copyToBatch(const ARRCPT_Rec& original) {
    ARRCPTB_Rec& b = own<ARRCPTB_Rec>();
    CLEAR(b);
    db::deepAssign(b, original);
    b.ReceiptNumber = 0;
    b.BatchID = static_cast<UShort>(copyBatch_);
    b.RefundAmount = 0;
    b.RefundBatchID = 0;
    b.EnteredBy = USERID.clip();
    if (!ADD(fileOf<ARRCPTB_Rec>())) return false;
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
