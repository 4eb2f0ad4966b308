/*
 * Voids posted receivables documents, invoices or receipts, by writing a counter document with
 * negated amounts and marking the original as voided, so history keeps both. Both runs share one
 * base class that sorts the ids, finds the fiscal period of the void day, reverses ledger entries
 * and gathers the job changes. Control goes from begin() through the checks, which collect
 * reasons, to reading, writing and finish(), which writes the ledger and job rows and then commits
 * or undoes. Reading comes before writing, and a run with a reason against it returns before it
 * writes. The functions at the end wrap the runs for callers and connect them to the posting
 * menu's tags and globals.
 */
#include "platform/suite/crvmisc/postvoids.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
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
using posting::RowsOut;
using posting::table;

// Cuts to at most n bytes and leaves shorter text as it is. It keeps descriptions and memos within
// the lengths given at the calls.
std::string clipped(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// The rows whose `field` (the leading part of `k`) is one of `ids` (sorted, no repeats), each
// handed to `each`. Ids close together are read in one walk of their range; ids spread thin
// over a large table are read one by one.
template <class Rec, class K, class F, class Each>
db::Read forIds(K Rec::*k, F Rec::*field, const std::vector<Long>& ids, Each each) {
  // An empty list returns before front() and back(), which need at least one id.
  if (ids.empty()) return {};
  const Long first = ids.front(), last = ids.back();
  // Binary search relies on the ids being in ascending order. Callers sort theirs first: begin()
  // does it for the run's ids, and the receipt run's read() for the invoices paid.
  const auto wanted = [&](const Rec& r) { return std::binary_search(ids.begin(), ids.end(), static_cast<Long>(r.*field)); };
  // Chooses one walk when the span is small against the number of ids. Ids 100, 150 and 160 span
  // 60, below 4 * 3 + 64 = 76, so the range is read once and unwanted rows are dropped. Ids 1 and
  // 1000 span 999, above 72, so they are read singly. The 64-bit arithmetic keeps the difference
  // from overflowing.
  if (static_cast<std::int64_t>(last) - first < 4 * static_cast<std::int64_t>(ids.size()) + 64) {
    return db::forEach(
        k, [&](Rec& r) { r.*field = first; }, [&](const Rec& r) { return static_cast<Long>(r.*field) <= last; },
        [&](const Rec& r) {
          // The walk also meets rows whose id lies between two wanted ones, so the filter is
          // needed here. The single reads below stop at the end of their own id and need none.
          if (wanted(r)) each(r);
        });
  }
  db::Read all;
  for (Long id : ids) {
    const db::Read one = db::forEach(
        k, [&](Rec& r) { r.*field = id; }, [&](const Rec& r) { return static_cast<Long>(r.*field) == id; }, each);
    // The first failed read ends the loop and is what the caller sees. Rows handed over before it
    // stay in the caller's containers, so callers must test failed() before trusting those.
    if (one.failed()) return one;
    if (one) all = one;
  }
  return all;
}

// What both runs share: the transaction, the reasons, the period of the void day, the
// reversed ledger entries and the customers whose balances follow.
//
// Both runs read what they void in walks of key ranges, check all of it, and then write the
// new rows and the changed ones many to a statement, and each job once.
class VoidRun : protected posting::PostingRun<VoidPostingResult> {
 public:
  // The reason is clipped here, so one made up of blanks counts as empty and description() falls
  // back to its standard text.
  VoidRun(std::vector<Long> ids, std::string reason, Long copyBatch, Date day)
      : ids_(std::move(ids)), reason_(std::string(clipView(reason))), copyBatch_(copyBatch), day_(day) {}
  virtual ~VoidRun() = default;

 protected:
  // Opens and reserves the files, loads the period of the void day; false when refused.
  bool begin(const std::vector<db::File>& fs, const char* nothing) {
    // Sorting and removing repeats lets forIds search the ids and keeps a document tagged twice
    // from being voided twice in one run. Tags 7, 3, 7 become 3, 7.
    std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
    if (ids_.empty()) {
      refuse(nothing);
      return false;
    }
    if (!reserve(fs)) return false;
    if (!posting::loadPeriods(periods_)) failed("The fiscal periods could not be read");
    // With no fiscal periods on file the void day is not tested and period_ keeps its default
    // values. Otherwise the day must lie in a period whose status is neither "L" nor "C".
    if (!periods_.empty()) {
      const Period* p = posting::periodOf(periods_, day_);
      const std::string when(clipView(FORMAT(static_cast<long>(day_), "@d2")));
      if (!p) refuse("No fiscal period holds the void date " + when + ".");
      else if (p->status == "L") refuse("The void date " + when + " falls in the locked period " + p->label + ".");
      else if (p->status == "C") refuse("The void date " + when + " falls in the closed period " + p->label + ".");
      else period_ = *p;
    }
    // True comes back even when the period was refused above, so the caller goes on to check the
    // documents and the user gets those reasons in the same list. The caller's passed() test then
    // ends the run before writing.
    return true;
  }

  // Writes what is still held back, commits (or undoes all of it) and fills the result.
  VoidPostingResult finish(bool ok) {
    // The order matters: the ledger rows still held back and the summed job changes have to be out
    // before commit. Once ok is false the later writes are skipped, but commit is still called,
    // with false, to undo what was written.
    if (ok && !ledgerOut_.finish()) ok = failed("The reversed ledger entries could not be written");
    if (ok) ok = writeJobs();
    commit(ok, "The void could not be committed");
    return result_;
  }

  // The ledger rows of the journal's entries `numbers` (by entry), each customer's rows read in
  // one walk. False when they could not be read.
  bool readLedger(const char* journal, const std::map<Long, std::set<Long>>& numbersByCustomer) {
    // The ledger is walked by subsidiary code, which holds the customer number as text, and rows
    // of other entries or journals are dropped. A customer with several documents in the run is
    // therefore walked once.
    for (const auto& [customer, numbers] : numbersByCustomer) {
      const std::string who = std::to_string(customer);
      const db::Read read = db::forEach(
          &GLTRANS_Rec::KEYSUBSIDIARYCODE, [&](GLTRANS_Rec& k) { k.SubsidiaryCode = who; },
          [&](const GLTRANS_Rec& g) { return g.SubsidiaryCode.clip() == who; },
          [&](const GLTRANS_Rec& g) {
            if (numbers.count(g.JournalNo) && key(g.JournalID.str()) == journal) ledger_[g.JournalNo].push_back(g);
          });
      if (read.failed()) return false;
    }
    // Puts each entry's rows back in line order, since the walk follows the customer key. Rows
    // with the same line number keep the order they were read in.
    for (auto& [number, rows] : ledger_)
      std::stable_sort(rows.begin(), rows.end(), [](const GLTRANS_Rec& a, const GLTRANS_Rec& b) { return a.LineNo < b.LineNo; });
    return true;
  }

  // The entry `from` read by readLedger, reversed on the void day under the number `to`.
  // False when it could not be written; `found` says whether there were any rows.
  bool reverseLedger(const char* journal, Long from, Long to, const std::string& description, bool& found) {
    // A document without ledger rows is not an error here. The method returns true with found set
    // to false, and the caller then writes a pair with writePair.
    const auto it = ledger_.find(from);
    found = it != ledger_.end();
    if (!found) return true;
    Long line = 0;
    // Each row is copied with its account, amount and job, and its side is swapped. An entry of D
    // 100 to receivables and C 100 to income becomes C 100 to receivables and D 100 to income, so
    // the two entries cancel per account. Lines are renumbered from 1, and date and period are
    // those of the void.
    for (const GLTRANS_Rec& o : it->second) {
      GLTRANS_Rec g = o;
      g.RecordID = 0;
      g.JournalNo = to;
      g.LineNo = ++line;
      g.TransDate = day_;
      g.FiscalPeriod = Decimal(static_cast<long>(period_.number));
      g.FiscalPeriodLabel = period_.label;
      g.DebitCredit = key(o.DebitCredit.str()) == "D" ? "C" : "D";
      g.Description = clipped(description, 60);
      // Receivables entries also carry the invoice they belong to, so the copied id has to be
      // moved from the original invoice to the reversing one.
      if (key(journal) == "AR") g.BillingInvoiceID = to;
      if (!ledgerOut_.add(g)) return false;
      ++result_.ledgerRows;
    }
    return true;
  }

  // A ledger pair written when the original left no entry to reverse.
  bool writePair(const char* journal, Long no, Long customer, const std::string& job, const std::string& debit,
                 const std::string& credit, const Decimal& amount, const std::string& description) {
    Long line = 0;
    // The first account takes the debit and the second the credit. Callers pass them already
    // turned round, with the account the original posting credited in the debit place.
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
      g.Description = clipped(description, 60);
      // Rows hold positive amounts, so a negative amount swaps the sides instead. For -50, the
      // debit account gets C 50 and the credit account D 50.
      g.DebitCredit = amount > Decimal(0) ? side : (std::string_view(side) == "D" ? "C" : "D");
      g.Amount = amount.abs();
      if (key(journal) == "AR") g.BillingInvoiceID = no;
      if (!ledgerOut_.add(g)) return false;
      ++result_.ledgerRows;
    }
    return true;
  }

  // A change to a job, summed over the run and written once a job. A job removed since leaves
  // nothing to take back.
  using JobChange = std::function<void(JCHEADER_Rec&)>;
  void changeJob(const std::string& jobId, JobChange change) {
    // Jobs are grouped by key(jobId), so spellings that give the same key share one entry. The
    // first spelling seen is kept and used for the lookup in writeJobs.
    auto it = jobs_.try_emplace(key(jobId), jobId, std::vector<JobChange>{}).first;
    it->second.second.push_back(std::move(change));
  }
  bool writeJobs() {
    db::Updates<JCHEADER_Rec> jobs;
    for (const auto& [k, job] : jobs_) {
      const db::Read r = jobs.update(&JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& f) { f.JobID = job.first; },
                                     [&](JCHEADER_Rec& j) {
                                       // The changes are applied to the job row as it is read
                                       // here, in the order they were added. Two voids on one job
                                       // that take 100 and 250 off its billings lower it by 350 in
                                       // one update.
                                       for (const JobChange& change : job.second) change(j);
                                       return true;
                                     });
      // Testing failed() lets a job that is not on file pass, while a real read or write error
      // stops the run.
      if (r.failed()) return failed("Job " + job.first + " could not be updated");
    }
    return jobs.finish() || failed("The jobs could not be updated");
  }

  // Sorted and without repeats once begin() has run. forIds and the checking and writing loops
  // work from this order.
  std::vector<Long> ids_;
  std::string reason_;
  // Zero means that no copies are made.
  Long copyBatch_ = 0;
  Date day_ = 0;
  // Set by begin() and stamped on the documents and ledger rows the run writes.
  Period period_;

 private:
  std::map<Long, std::vector<GLTRANS_Rec>> ledger_;  // the entries to reverse, by number
  RowsOut<GLTRANS_Rec> ledgerOut_;
  std::map<std::string, std::pair<std::string, std::vector<JobChange>>> jobs_;  // by job key: its id, the changes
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
    // begin() has to come first: it reserves the files that the checks read and later steps write,
    // so what was checked is what gets changed.
    if (!begin(fs, "No invoice is tagged for voiding.")) return result_;
    loadSettings(false);
    checkBatch();
    // The checks run only when the read succeeded. After a failed read, invoices missing from the
    // map would be reported as not on file. Every id is checked even after a refusal, so one
    // attempt lists the reasons for the whole selection.
    if (forIds(&ARINV_Rec::KEYINVOICEID, &ARINV_Rec::InvoiceID, ids_, [&](const ARINV_Rec& i) { invoices_.emplace(i.InvoiceID, i); })
            .failed())
      failed("The invoices could not be read");
    else
      for (Long id : ids_) check(id);
    if (!passed()) return result_;
    // The ledger and lines are read only after the checks passed. If read() fails, write() is not
    // called and finish() receives false.
    return finish(read() && write());
  }

 private:
  std::string description(const ARINV_Rec& i) const {
    return reason_.empty() ? "Void of A/R Invoice " + i.InvoiceNo.clip() : reason_;
  }

  void checkBatch() {
    if (copyBatch_ == 0) return;
    ARBATCH_Rec batch;
    // An empty text from batchRefusal means the batch can take the copies. Any other text is the
    // reason shown to the user.
    std::string why = batchRefusal(copyBatch_, "Invoice batch " + std::to_string(copyBatch_), batch,
                                   ", which is to receive the copies, is not on file.");
    if (!why.empty()) refuse(std::move(why));
  }

  void check(Long id) {
    const auto found = invoices_.find(id);
    if (found == invoices_.end()) {
      refuse("Invoice #" + std::to_string(id) + " is not on file.");
      // The remaining tests need the row, so a missing invoice gets just this one reason. An
      // invoice that is on file can collect several.
      return;
    }
    const ARINV_Rec& i = found->second;
    const std::string name = "Invoice " + i.InvoiceNo.clip() + " (#" + std::to_string(id) + ")";
    if (!i.Posted) refuse(name + " is not posted.");
    if (i.Voided) refuse(name + " is voided already.");
    if (Decimal(i.Amount).isZero()) refuse(name + " has no amount to void.");
    // voidInvoice sets the reconciled amounts to the full ones. On an invoice that receipts had
    // partly settled, that would overwrite what those receipts put there, and voiding them later
    // would take it off a second time.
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

  // The tax contained in the invoice amount. unbill() takes it out for jobs whose billed total is
  // kept without tax.
  static Decimal taxes(const ARINV_Rec& i) {
    return Decimal(i.Tax1) + Decimal(i.Tax2) + Decimal(i.Tax3) + Decimal(i.Tax4) + Decimal(i.Tax5) +
           Decimal(i.VATaxAmount);
  }

  std::string arOf(const ARINV_Rec& i) const { return arOr(i.ARAccount.clip()); }

  // The lines and ledger entries of the invoices, read before anything is written.
  bool read() {
    if (forIds(&ARDETAIL_Rec::KEYINVOICEID, &ARDETAIL_Rec::InvoiceID, ids_,
               [&](const ARDETAIL_Rec& d) { lines_[d.InvoiceID].push_back(d); })
            .failed())
      return failed("The lines of the invoices could not be read");
    std::map<Long, std::set<Long>> byCustomer;
    // Groups the invoice ids by customer, the shape readLedger needs. The entry number in journal
    // "AR" is the invoice id, not the printed invoice number.
    for (const auto& [id, i] : invoices_) byCustomer[i.CustomerID].insert(id);
    if (!readLedger("AR", byCustomer)) return failed("The ledger entries of the invoices could not be read");
    return true;
  }

  bool write() {
    // A failure leaves at once, and finish() then undoes the invoices already done. The finish()
    // calls after the loop push out the rows that the buffers still hold, so each must succeed
    // before the run may commit.
    for (Long id : ids_) {
      if (!voidInvoice(invoices_.at(id))) return false;
    }
    if (!invoiceOut_.finish() || !lineOut_.finish()) return failed("The reversing invoices could not be written");
    if (!originalOut_.finish()) return failed("The voided invoices could not be written");
    if (!settlementOut_.finish() || !linkOut_.finish()) return failed("The settlements of the invoices could not be written");
    if (!copyOut_.finish() || !copyLineOut_.finish()) return failed("The copies could not be placed in the batch");
    return true;
  }

  bool voidInvoice(const ARINV_Rec& original) {
    const Long id = original.InvoiceID;
    const std::string name = "Invoice " + original.InvoiceNo.clip();
    const std::string why = description(original);

    // The reversing invoice.
    ARINV_Rec r = original;
    // The copied id must be cleared so that the new row gets its own. It is read back from row()
    // after add(), because the lines, settlement links and ledger entry below refer to it.
    r.InvoiceID = 0;
    const std::string no = original.InvoiceNo.clip();
    // The suffix is added when the result fits in 15 characters. "INV-1001" becomes "INV-1001-V",
    // while a number of 14 or 15 characters is reused unchanged.
    if (no.size() + 2 <= 15) r.InvoiceNo = no + "-V";
    r.InvoiceDate = day_;
    r.EnterDate = day_;
    r.DueDate = day_;
    r.FPPosted = period_.number;
    r.FPPostedLabel = period_.label;
    r.Memo = clipped(reason_, 250);
    // Turns the copied amounts round. An invoice of 1,000.00 with 100.00 retention gives a
    // reversing one of -1,000.00 with -100.00 retention, so the two add up to nothing.
    for (auto* f : {&r.Amount, &r.PreTaxAmount, &r.Tax1, &r.Tax2, &r.Tax3, &r.Tax4, &r.Tax5, &r.VATaxAmount,
                    &r.Freight, &r.MiscCharge, &r.Retention, &r.Discount, &r.TaxOnFreight, &r.CommissionableAmount})
      *f = -Decimal(*f);
    // Must follow the negation: the reversing invoice is settled in full with its own negative
    // amounts, here -1,000.00 and -100.00, and has nothing left open. The pay status is worked out
    // after these fields are set.
    r.AmountReconciled = r.Amount;
    r.RetentionReconciled = r.Retention;
    r.DiscountReconciled = 0;
    r.Voided = 1;
    r.PaidDate = day_;
    r.CheckNo = "VOID";
    r.PayStatusFlag = payStatusOf(r);
    if (!invoiceOut_.add(r)) return failed(name + ": its reversing invoice could not be written");
    const ARINV_Rec reversing = invoiceOut_.row();
    result_.reversing.push_back(reversing.InvoiceID);

    if (!reverseLines(id, reversing.InvoiceID)) return failed(name + ": its lines could not be reversed");

    // The original, settled by the void.
    const db::Read settled = originalOut_.update(&ARINV_Rec::KEYINVOICEID, [id](ARINV_Rec& k) { k.InvoiceID = id; },
                                                 [&](ARINV_Rec& o) {
                                                   // The same settlement on the original, with its
                                                   // positive amounts. The check that nothing was
                                                   // reconciled before is what makes it right to assign
                                                   // these instead of adding to them.
                                                   o.AmountReconciled = o.Amount;
                                                   o.RetentionReconciled = o.Retention;
                                                   o.Voided = 1;
                                                   o.PaidDate = day_;
                                                   o.CheckNo = "VOID";
                                                   o.PayStatusFlag = payStatusOf(o);
                                                   return true;
                                                 });
    // The original has to be found again, so the read itself is tested. writeJobs asks only for
    // failed() and lets a missing row pass.
    if (!settled) return failed(name + " could not be written");

    if (!settle(original, reversing)) return failed(name + ": its settlement could not be written");
    unbill(original);

    bool found = false;
    if (!reverseLedger("AR", id, reversing.InvoiceID, why, found))
      return failed(name + ": its ledger entry could not be reversed");
    // Without an entry to reverse, the void is posted from the invoice itself: 500.00 gives D
    // 500.00 to its income account and C 500.00 to its receivables account, the opposite of a
    // sale.
    if (!found && !writePair("AR", reversing.InvoiceID, original.CustomerID, original.JobID.clip(), incomeOf(original),
                             arOf(original), original.Amount, why))
      return failed(name + ": its ledger entry could not be written");

    if (copyBatch_ != 0 && !copyToBatch(original)) return failed(name + ": its copy could not be placed in the batch");
    touched_.insert(original.CustomerID);
    ++result_.voided;
    return true;
  }

  // An invoice without lines yields a shared empty vector. The returned reference stays valid, and
  // lines_ does not gain an entry from the lookup.
  const std::vector<ARDETAIL_Rec>& linesOf(Long invoice) const {
    static const std::vector<ARDETAIL_Rec> none;
    const auto it = lines_.find(invoice);
    return it == lines_.end() ? none : it->second;
  }

  // The lines of `from`, negated, under the reversing invoice `to`.
  bool reverseLines(Long from, Long to) {
    // Fields not named here keep the original's values. A line of quantity 2 and amount 50.00
    // becomes quantity -2 and amount -50.00.
    for (const ARDETAIL_Rec& line : linesOf(from)) {
      ARDETAIL_Rec d = line;
      d.DetailID = 0;
      d.InvoiceID = to;
      for (auto* f : {&d.Amount, &d.TaxAmount, &d.CostOfGoodsSold}) *f = -Decimal(*f);
      d.Quantity = -Decimal(line.Quantity);
      if (!lineOut_.add(d)) return false;
    }
    return true;
  }

  // A receipt of 0.00 on the void day whose links settle the original and the reversing
  // invoice against each other.
  bool settle(const ARINV_Rec& original, const ARINV_Rec& reversing) {
    // This is a reference to the row the buffer will write, which is why it is cleared first and
    // why add() below takes no argument.
    ARRCPT_Rec& s = settlementOut_.row();
    CLEAR(s);
    // It is a voiding document itself, never listed for voiding or reconciling: its void id
    // is its own number, so it takes the number first.
    if (!primeAutoInc(db::File(s))) return false;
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
    // A receipt whose void id is not zero is refused by ReceiptVoidRun::check, so the settlement
    // cannot be voided by itself and reopen the two invoices.
    s.VoidID = s.ReceiptNumber;
    // The number is kept in a local before add() takes the row, because both links need it.
    const Long receipt = s.ReceiptNumber;
    if (!settlementOut_.add()) return false;
    for (const ARINV_Rec* inv : {&original, &reversing}) {
      ARINVREC_Rec l;
      l.ReceiptNumber = receipt;
      l.InvoiceID = inv->InvoiceID;
      l.CustomerID = inv->CustomerID;
      l.JobID = inv->JobID;
      // Cash and retention are stored apart. For 1,000.00 with 100.00 retention the original's
      // link holds 900.00 and 100.00 and the reversing invoice's holds -900.00 and -100.00. The
      // links add up to the receipt's amount of 0.00.
      l.AmountReceived = Decimal(inv->Amount) - Decimal(inv->Retention);
      l.RetentionReceived = inv->Retention;
      l.OrigAmountReceived = l.AmountReceived;
      l.OrigRetentionReceived = l.RetentionReceived;
      l.FiscalPeriod = period_.number;
      if (!linkOut_.add(l)) return false;
    }
    return true;
  }

  // What posting the invoice added to its job, taken back.
  void unbill(const ARINV_Rec& inv) {
    // Invoices without a job, or of a type other than 1 and 2, leave the jobs alone.
    if (inv.JobID.blank() || inv.Type < 1 || inv.Type > 2) return;
    const Decimal amount = inv.Amount, tax = taxes(inv), retention = inv.Retention;
    const bool progress = inv.Type == 2;
    // The change runs later, in writeJobs, so the figures are captured by value. For type 1, an
    // amount of 1,080.00 with 80.00 tax lowers Billed by 1,080.00 if the job includes tax, else by
    // 1,000.00. For type 2 Billed falls by the full amount whatever that setting says, and
    // Retained by the retention.
    changeJob(inv.JobID.str(), [=](JCHEADER_Rec& j) {
      if (!progress) j.Billed -= j.IncludeTaxInBilledToDate ? amount : amount - tax;
      else {
        j.Billed -= amount;
        j.Retained -= retention;
      }
    });
  }

  bool copyToBatch(const ARINV_Rec& original) {
    ARINVB_Rec b;
    // The copy is made from the original, so it has the positive amounts and the old invoice
    // number. The id is cleared to get a new one, and the payment date and check number are
    // emptied because the copy has not been paid.
    db::deepAssign(b, original);
    b.InvoiceID = 0;
    b.BatchNo = std::to_string(copyBatch_);
    b.PaidDate = 0;
    b.CheckNo = "";
    if (!copyOut_.add(b)) return false;
    // The id given to the copy is read back after add(), as its lines must point to it.
    const Long copy = copyOut_.row().InvoiceID;
    result_.copies.push_back(copy);
    for (const ARDETAIL_Rec& line : linesOf(original.InvoiceID)) {
      ARDETB_Rec d;
      db::deepAssign(d, line);
      d.DetailID = 0;
      d.InvoiceID = copy;
      if (!copyLineOut_.add(d)) return false;
    }
    return true;
  }

  std::map<Long, ARINV_Rec> invoices_;
  std::map<Long, std::vector<ARDETAIL_Rec>> lines_;
  RowsOut<ARINV_Rec> invoiceOut_;
  // Holds changes to existing rows, unlike the RowsOut buffers here, which add new ones.
  db::Updates<ARINV_Rec> originalOut_;  // the originals, settled
  RowsOut<ARDETAIL_Rec> lineOut_;
  RowsOut<ARRCPT_Rec> settlementOut_;
  RowsOut<ARINVREC_Rec> linkOut_;
  RowsOut<ARINVB_Rec> copyOut_;
  RowsOut<ARDETB_Rec> copyLineOut_;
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
    // Unlike the invoice run, this one reads the applications and invoices before checking,
    // because check() looks for an invoice that is being reconciled with the receipt. The ledger
    // is left until the checks have passed.
    if (read())
      for (Long n : ids_) check(n);
    if (!passed()) return result_;
    return finish(readLedger() && write());
  }

 private:
  std::string description(Long n) const { return reason_.empty() ? "Void of A/R Receipt " + std::to_string(n) : reason_; }

  void checkBatch() {
    if (copyBatch_ == 0) return;
    ARBATCHR_Rec batch;
    std::string why = batchRefusal(copyBatch_, "Receipt batch " + std::to_string(copyBatch_), batch,
                                   ", which is to receive the copies, is not on file.");
    if (!why.empty()) refuse(std::move(why));
  }

  // The receipts, their applications and the invoices these pay.
  bool read() {
    if (forIds(&ARRCPT_Rec::KEYRECEIPTNUMBER, &ARRCPT_Rec::ReceiptNumber, ids_,
               [&](const ARRCPT_Rec& r) { receipts_.emplace(r.ReceiptNumber, r); })
            .failed())
      return failed("The receipts could not be read");
    if (forIds(&ARINVREC_Rec::KEYRECEIPTNUMBER, &ARINVREC_Rec::ReceiptNumber, ids_,
               [&](const ARINVREC_Rec& l) { links_[l.ReceiptNumber].push_back(l); })
            .failed())
      return failed("The applications of the receipts could not be read");
    std::vector<Long> paid;
    for (const auto& [n, links] : links_)
      for (const ARINVREC_Rec& l : links) paid.push_back(l.InvoiceID);
    // forIds needs sorted ids without repeats, and several receipts may pay the same invoice.
    std::sort(paid.begin(), paid.end());
    paid.erase(std::unique(paid.begin(), paid.end()), paid.end());
    if (forIds(&ARINV_Rec::KEYINVOICEID, &ARINV_Rec::InvoiceID, paid, [&](const ARINV_Rec& i) { invoices_.emplace(i.InvoiceID, i); })
            .failed())
      return failed("The invoices the receipts pay could not be read");
    return true;
  }

  const std::vector<ARINVREC_Rec>& linksOf(Long n) const {
    static const std::vector<ARINVREC_Rec> none;
    const auto it = links_.find(n);
    return it == links_.end() ? none : it->second;
  }

  void check(Long n) {
    const auto found = receipts_.find(n);
    if (found == receipts_.end()) {
      refuse("Receipt #" + std::to_string(n) + " is not on file.");
      return;
    }
    const ARRCPT_Rec& r = found->second;
    const std::string name = "Receipt #" + std::to_string(n);
    if (!r.Posted) refuse(name + " is not posted.");
    // Covers both halves of an earlier void, since voidReceipt sets this field on the original and
    // on the reversing receipt, each naming the other.
    if (r.VoidID != 0) refuse(name + " is voided already.");
    if (!Decimal(r.RefundAmount).isZero()) refuse(name + " was partly refunded by check; void the check first.");
    for (const ARINVREC_Rec& l : linksOf(n)) {
      const auto i = invoices_.find(l.InvoiceID);
      // An invoice that is no longer on file is passed over here, as it is in reopenInvoices.
      if (i != invoices_.end() && i->second.CurrentReceipt == n)
        refuse(name + " is being reconciled with invoice " + i->second.InvoiceNo.clip() + ".");
    }
  }

  bool readLedger() {
    std::map<Long, std::set<Long>> byCustomer;
    for (const auto& [n, r] : receipts_) byCustomer[r.CustomerID].insert(n);
    // The class name is required: this method hides the base method of the same name, which does
    // the reading. Entries in journal "CR" are numbered by receipt.
    if (!VoidRun::readLedger("CR", byCustomer)) return failed("The ledger entries of the receipts could not be read");
    return true;
  }

  bool write() {
    for (Long n : ids_) {
      if (!voidReceipt(receipts_.at(n))) return false;
    }
    if (!receiptOut_.finish()) return failed("The reversing receipts could not be written");
    if (!originalOut_.finish()) return failed("The voided receipts could not be written");
    if (!linkOut_.finish()) return failed("The reversed applications could not be written");
    if (!copyOut_.finish()) return failed("The copies could not be placed in the batch");
    // Has to come after the loop, when taken_ holds the sums of all the receipts in the run. An
    // invoice paid by two of them is then updated once.
    return reopenInvoices();
  }

  bool voidReceipt(const ARRCPT_Rec& original) {
    const Long n = original.ReceiptNumber;
    const std::string name = "Receipt #" + std::to_string(n);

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
    // The two receipts point at each other: the reversing one names the original here, and the
    // original gets the reversing number below, once add() has assigned it.
    r.VoidID = n;
    if (!receiptOut_.add(r)) return failed(name + ": its reversing receipt could not be written");
    const Long reversing = receiptOut_.row().ReceiptNumber;
    result_.reversing.push_back(reversing);

    if (!originalOut_.update(&ARRCPT_Rec::KEYRECEIPTNUMBER, [n](ARRCPT_Rec& k) { k.ReceiptNumber = n; },
                             [reversing](ARRCPT_Rec& o) {
                               o.VoidID = reversing;
                               return true;
                             }))
      return failed(name + " could not be written");

    for (const ARINVREC_Rec& link : linksOf(n)) {
      // The reversed application keeps the invoice, customer and job of the original one. An
      // application of 900.00 gets a counterpart of -900.00 under the reversing receipt, so
      // together they give the invoice nothing.
      ARINVREC_Rec l = link;
      l.RecordID = 0;
      l.ReceiptNumber = reversing;
      for (auto* f : {&l.AmountReceived, &l.DiscountTaken, &l.RetentionReceived, &l.OrigAmountReceived,
                      &l.OrigDiscountTaken, &l.OrigRetentionReceived})
        *f = -Decimal(*f);
      l.FiscalPeriod = period_.number;
      if (!linkOut_.add(l)) return failed(name + ": an application could not be reversed");
      // Sums the original, positive figures by invoice, because reopenInvoices subtracts them.
      Taken& t = taken_[link.InvoiceID];
      t.amount += Decimal(link.AmountReceived);
      t.retention += Decimal(link.RetentionReceived);
      t.discount += Decimal(link.DiscountTaken);
      if (!link.JobID.blank()) addReceived(link.JobID.str(), -Decimal(link.AmountReceived));
    }
    // A miscellaneous receipt names its job on the receipt itself, so the job's received total is
    // lowered from there, by the receipt's whole amount.
    if (original.MiscReceipt && !original.JobID.blank()) addReceived(original.JobID.str(), -Decimal(original.Amount));

    bool found = false;
    if (!reverseLedger("CR", n, reversing, description(n), found))
      return failed(name + ": its ledger entry could not be reversed");
    if (!found) {
      // The side the receipt credited is now debited: the credit account of a miscellaneous
      // receipt, else receivables. Voiding 250.00 without an old entry gives D 250.00 to that
      // account and C 250.00 to the receipt's GLAccount.
      const std::string credit = original.MiscReceipt ? original.CreditAccount.clip() : original.ARAccount.clip();
      if (!writePair("CR", reversing, original.CustomerID, original.JobID.clip(), credit, original.GLAccount.clip(),
                     original.Amount, description(n)))
        return failed(name + ": its ledger entry could not be written");
    }
    if (copyBatch_ != 0 && !copyToBatch(original)) return failed(name + ": its copy could not be placed in the batch");
    // A customer payment goes to withdrawPayment with its original date and amount. Another
    // receipt with a customer marks that customer as touched, and one without a customer does
    // neither.
    if (original.CustomerID && isCustomerPayment(original))
      withdrawPayment(original.CustomerID, original.ReceiptDate, Decimal(original.Amount));
    else if (original.CustomerID)
      touched_.insert(original.CustomerID);
    ++result_.voided;
    return true;
  }

  // What the applications reconciled on each invoice, taken off by the same convention the
  // receipt posting put it on by; the pay status follows the one settled rule. An invoice
  // purged since is passed over.
  bool reopenInvoices() {
    db::Updates<ARINV_Rec> invoices;
    for (const auto& [id, t] : taken_) {
      const db::Read r = invoices.update(&ARINV_Rec::KEYINVOICEID, [id](ARINV_Rec& k) { k.InvoiceID = id; },
                                       [&](ARINV_Rec& i) {
                                         // AmountReconciled includes retention, whereas an
                                         // application stores the two apart. An invoice of
                                         // 1,000.00 settled by 900.00 cash and 100.00 retention
                                         // loses 1,000.00 here and 100.00 from
                                         // RetentionReconciled, which leaves both at zero.
                                         i.AmountReconciled -= t.amount + t.retention;
                                         i.RetentionReconciled -= t.retention;
                                         i.DiscountReconciled -= t.discount;
                                         i.PayStatusFlag = payStatusOf(i);
                                         // The payment date and check number go only when the
                                         // invoice is no longer paid after the subtraction, so
                                         // this test must follow it.
                                         if (!invoicePaid(i)) {
                                           i.PaidDate = 0;
                                           i.CheckNo = "";
                                         }
                                         // Takes the customer from the invoice, who need not be
                                         // the one on the receipt.
                                         touched_.insert(i.CustomerID);
                                         return true;
                                       });
      if (r.failed()) return failed("Invoice #" + std::to_string(id) + " could not be written");
    }
    return invoices.finish() || failed("The invoices the receipts paid could not be written");
  }

  void addReceived(const std::string& jobId, const Decimal& amount) {
    // The amount is signed. Both callers pass a negative one, so voiding 250.00 lowers Received by
    // 250.00.
    changeJob(jobId, [amount](JCHEADER_Rec& j) { j.Received += amount; });
  }

  bool copyToBatch(const ARRCPT_Rec& original) {
    ARRCPTB_Rec b;
    db::deepAssign(b, original);
    // Only the receipt row is copied; its applications to invoices are not. The copy gets its own
    // number, no refund, and the current user as the one who entered it.
    b.ReceiptNumber = 0;
    b.BatchID = static_cast<UShort>(copyBatch_);
    b.RefundAmount = 0;
    b.RefundBatchID = 0;
    b.EnteredBy = USERID.clip();
    if (!copyOut_.add(b)) return false;
    result_.copies.push_back(copyOut_.row().ReceiptNumber);
    return true;
  }

  // What the voided applications had reconciled on an invoice.
  struct Taken {
    // Retention is kept apart from amount because it is taken off two invoice fields, while amount
    // is taken off one.
    Decimal amount, retention, discount;
  };

  std::map<Long, ARRCPT_Rec> receipts_;
  std::map<Long, std::vector<ARINVREC_Rec>> links_;  // by receipt
  std::map<Long, ARINV_Rec> invoices_;               // the invoices they pay
  std::map<Long, Taken> taken_;                      // by invoice
  RowsOut<ARRCPT_Rec> receiptOut_;
  db::Updates<ARRCPT_Rec> originalOut_;  // the originals, marked voided
  RowsOut<ARINVREC_Rec> linkOut_;
  RowsOut<ARRCPTB_Rec> copyOut_;
};

void tellRefusal(const VoidPostingResult& r, const char* what) {
  // Without a user interface driver no message is shown, and the caller learns of the refusal from
  // the result.
  if (r.posted || !ui::currentDriver()) return;
  // MESSAGE starts a new line at each bar. The bar ending this text and the one before the first
  // reason leave a blank line between them.
  std::string text = std::string("The tagged ") + what + " were not voided:|";
  for (const std::string& reason : r.reasons) text += "|" + reason;
  ui::MESSAGE(text, "Posting", ui::ICON::Exclamation);
}

std::vector<Long> taggedIds() {
  std::vector<Long> ids;
  // The order of the tags does not matter, as begin() sorts the ids.
  for (const TagEntry& t : TAGQUE) ids.push_back(t.ID);
  return ids;
}

}  // namespace

// Repeated ids are voided once. A copyBatch of 0 makes no copies, and an empty reason gives the
// standard ledger text. When nothing was posted, the result's reasons say why.
VoidPostingResult postInvoiceVoids(const std::vector<Long>& invoiceIds, const std::string& reason, Long copyBatch,
                                   Date voidDate) {
  InvoiceVoidRun run(invoiceIds, reason, copyBatch, voidDate);
  return run.go();
}

// Takes receipt numbers under the same rules as postInvoiceVoids for order, repeats, reason and
// copy batch.
VoidPostingResult postReceiptVoids(const std::vector<Long>& receiptNumbers, const std::string& reason, Long copyBatch,
                                   Date voidDate) {
  ReceiptVoidRun run(receiptNumbers, reason, copyBatch, voidDate);
  return run.go();
}

void registerVoidPosting() {
  // The run gets its input from globals: the tags in TAGQUE, the reason in GLTRANSDESC and the
  // batch for the copies in DECIMALVARIABLE. These must be set before it starts. The void day is
  // the day it runs, since TODAY() is evaluated inside the lambda.
  registerPostingRun(PostRun::InvoiceVoids, "invoice voids", [] {
    const VoidPostingResult r =
        postInvoiceVoids(taggedIds(), GLTRANSDESC.clip(), static_cast<Long>(Decimal(DECIMALVARIABLE).toInt64()), TODAY());
    tellRefusal(r, "invoices");
    return r.posted;
  });
  // Reads the same globals as the invoice run, but the tags are now taken as receipt numbers and
  // the batch as a receipt batch.
  registerPostingRun(PostRun::ReceiptVoids, "receipt voids", [] {
    const VoidPostingResult r =
        postReceiptVoids(taggedIds(), GLTRANSDESC.clip(), static_cast<Long>(Decimal(DECIMALVARIABLE).toInt64()), TODAY());
    tellRefusal(r, "receipts");
    return r.posted;
  });
}

}  // namespace crv
