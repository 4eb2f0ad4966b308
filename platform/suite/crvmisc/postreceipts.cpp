/*
 * Checks and posts tagged batches of customer receipts, and writes the ledger side of refund
 * checks and of applications undone after posting. For a run, each receipt is first checked and
 * every objection collected as a reason; the write pass then turns receipts and their invoice
 * applications into posted rows, updates invoices and jobs, and builds a balanced ledger entry per
 * receipt. Rows leave the batches only after the walk over them has ended, by positions gathered
 * on the way. The functions after the run share its account rules and row layout, so a later
 * refund or undo adds lines to the same "CR" entry the posting made.
 */
#include "platform/suite/crvmisc/postreceipts.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>

#include "platform/db/file.h"
#include "platform/db/narrow.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatchr.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvreb.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arrcptb.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/gl/glbatch.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/gl/gltransb.h"
#include "platform/suite/crvdata/gl/gltransgroup.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/companysettings.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/suite/crvmisc/postingrun.h"
#include "platform/ui/dialogs.h"

namespace crv {

namespace {

using posting::batchRefusal;
using posting::receiptName;
using posting::table;
using posting::key;
using posting::Ledger;
using posting::Period;

// These two names mark the owner of a note (FileName) or an attachment (Type). Posting keeps the
// receipt's number, so changing the owner name is enough to move them along.
const char* const kEntryOwner = "ARRcptB";
const char* const kPostedOwner = "ARRcpt";

// What every ledger row of a receipt's entry ("CR", under the receipt's number) carries: its
// posting's rows and those of a refund of its credit later alike.
struct ReceiptEntry {
  // Doubles as the journal number, which is how later lines find the entry they belong to.
  Long receipt = 0;
  // 0 for a miscellaneous receipt without a customer; the ledger row then gets no subsidiary, and
  // `who` is not written.
  Long customer = 0;
  std::string who;  // the customer's id, or the source of a miscellaneous receipt
  Date date = 0;
  Short period = 0;
  std::string periodLabel;
  std::string jobId, costCode, description;
};

// Turns a signed ledger line into a row: 75.00 becomes "D" 75.00 and -75.00 becomes "C" 75.00. A
// zero amount would come out as a credit of 0, so callers keep zero lines away. The cost code is
// cut to 10 characters and the description to 60.
void fillReceiptRow(GLTRANS_Rec& g, const ReceiptEntry& e, Long lineNo, const posting::LedgerLine& line) {
  CLEAR(g);
  g.FiscalPeriod = Decimal(static_cast<long>(e.period));
  g.FiscalPeriodLabel = e.periodLabel;
  g.JournalID = "CR";
  g.JournalNo = e.receipt;
  g.LineNo = lineNo;
  g.TransDate = e.date;
  g.Account = line.account;
  g.SubsidiaryID = e.customer ? "C" : "";
  g.SubsidiaryCode = e.customer ? e.who : std::string();
  g.JobID = e.jobId;
  g.CostCode = e.costCode.substr(0, 10);
  g.Description = e.description.substr(0, 60);
  g.DebitCredit = line.amount > Decimal(0) ? "D" : "C";
  g.Amount = line.amount.abs();
}

// The base class drives the run and is a friend so that it can reach the private steps here.
// Checks and writes share members: `links_` is refilled for each receipt, `ledger_` is cleared for
// each receipt, and the look-up caches live as long as the run.
class ReceiptRun : public posting::BatchPostingRun<ReceiptRun, ReceiptPostingResult> {
  friend BatchPostingRun;

 public:
  explicit ReceiptRun(std::vector<Long> batches) : BatchPostingRun(std::move(batches), "No receipt batch is tagged for posting.") {}

 private:
  // Why a receipt's invoice is not its own, and what the clerk does about it. Another receipt
  // that holds it keeps it off this receipt's list: it is named, for the clerk to take it off
  // there first. One paid since is settled: this receipt, opened and saved, lets it go.
  static std::string notHeldAdvice(const ARINV_Rec& inv) {
    // The order of the tests matters: an invoice can be paid and also held by another receipt, and
    // then the holder has to be named, because the clerk must release it there first.
    if (inv.CurrentReceipt != 0)
      return " is held by " + posting::unpostedReceiptName(inv.CurrentReceipt) +
             "; take it off that receipt, then open this one and apply it again.";
    if (invoicePaid(inv)) return " has been paid by another receipt; open this receipt and save it without it.";
    return " is not held by it; open the receipt and apply it again.";
  }

  std::vector<db::File> files() const {
    // Covers the tables the checks read as well as those the writes change, the refund check's
    // included. A table newly used by the run belongs here too.
    return {table<ARBATCHR_Rec>(), table<ARRCPTB_Rec>(), table<ARINVREB_Rec>(), table<ARRCPT_Rec>(),
            table<ARINVREC_Rec>(), table<ARINV_Rec>(),   table<ARCUST_Rec>(),   table<JCHEADER_Rec>(),
            table<CSAUTHB_Rec>(),  table<CSAUTH_Rec>(),  table<NOTES_Rec>(),    table<IMAGES_Rec>(),
            table<GLTRANS_Rec>(),  table<GLMASTER_Rec>(), table<GLFISCAL_Rec>(), table<GLBATCH_Rec>(),
            table<GLTRANSGROUP_Rec>(), table<GLTRANSB_Rec>(), table<SYSTEMS_Rec>()};
  }

  // A look-up that could not be read gives its reason and answers as found, so the run is
  // refused for the failure and not also for a missing row.
  bool customerKnown(Long id) {
    // Both answers are cached, so many receipts of one customer cost one read. A failed read is
    // not cached; `failed` records the reason and returns false, so its negation answers "known".
    if (auto it = customers_.find(id); it != customers_.end()) return it->second;
    const db::Read r = db::exists(&ARCUST_Rec::KEYCUSTOMERID, [id](ARCUST_Rec& k) { k.CustomerID = id; });
    if (r.failed()) return !failed("Customer " + std::to_string(id) + " could not be read");
    return customers_[id] = static_cast<bool>(r);
  }
  // The job's income control account, or nothing when the job is not on file.
  std::optional<std::string> job(const std::string& id) {
    // Three answers come from here: no value when the job is not on file, an empty string when it
    // has no income control account or could not be read, otherwise the account. Callers that test
    // only for presence therefore do not report an unreadable job as missing.
    const std::string k = key(id);
    if (auto it = jobs_.find(k); it != jobs_.end()) return it->second;
    JCHEADER_Rec j;
    const db::Read r = db::find(j, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& f) { f.JobID = id; });
    if (r.failed()) {
      failed("Job " + id + " could not be read");
      return std::string();
    }
    std::optional<std::string> found;
    if (r) found = j.IncomeControl.clip();
    return jobs_[k] = found;
  }
  bool glBatchKnown(Long id) {
    // The ledger batch key is 16 bits wide. Without this test the cast below would wrap, and 65537
    // would be looked up as batch 1.
    if (id <= 0 || id > 65535) return false;
    const db::Read r = db::exists(&GLBATCH_Rec::KEYBATCHID, [id](GLBATCH_Rec& k) { k.BatchID = static_cast<UShort>(id); });
    if (r.failed()) return !failed("Ledger batch " + std::to_string(id) + " could not be read");
    return static_cast<bool>(r);
  }


  std::string cashAccountOf(const ARRCPTB_Rec& r) const { return cashOr(r.GLAccount.clip()); }
  std::string arAccountOf(const ARRCPTB_Rec& r) const { return arOr(r.ARAccount.clip()); }
  // The invoice's own A/R account comes first, so the credit lands where the invoice was debited;
  // the receipt's account serves only when the invoice names none.
  std::string invoiceArOf(const ARINV_Rec& inv, const ARRCPTB_Rec& r) const {
    std::string a = inv.ARAccount.clip();
    return a.empty() ? arAccountOf(r) : a;
  }
  std::string invoiceIncomeOf(const ARINV_Rec& inv) const { return incomeOf(inv); }
  // Tries the receipt's credit account, then the income control account of its job, then the
  // company's miscellaneous income account. The check and the posting both call this, so the
  // account checked is the account credited. The result is empty when none of the three is set.
  std::string miscCreditOf(const ARRCPTB_Rec& r) {
    std::string a = r.CreditAccount.clip();
    if (a.empty() && !r.JobID.blank()) a = job(r.JobID.str()).value_or("");
    if (a.empty()) a = sys_.MiscIncomeAccount.clip();
    return a;
  }
  std::string bankAccountOf(const ARRCPTB_Rec& r) const {
    std::string a = sys_.BankAccount.clip();
    return a.empty() ? cashAccountOf(r) : a;
  }

  // ---- the checks ----------------------------------------------------------------------------
  void checkBatch(Long id) {
    ARBATCHR_Rec batch;
    // A batch that is itself refused ends here; its receipts are not looked at, so the list shows
    // one reason for it instead of one for each receipt.
    if (std::string why = batchRefusal(id, "Receipt batch " + std::to_string(id), batch); !why.empty()) {
      refuse(std::move(why));
      return;
    }
    const db::Read read = forEachReceipt(id, [&](const ARRCPTB_Rec& r, std::int64_t) { checkReceipt(r); });
    if (read.failed()) failed("The receipts of batch " + std::to_string(id) + " could not be read");
  }

  // The receipts of the batch that post now, with their positions. A receipt whose form is
  // still open (it holds the reserved row) is counted as skipped, once, and posts another time.
  template <class Each>
  db::Read forEachReceipt(Long batch, Each each) {
    // Both passes walk through here, so the receipts checked and the receipts posted are picked by
    // the same rule.
    return db::forEach(
        &ARRCPTB_Rec::KEYBATCHID, [&](ARRCPTB_Rec& k) { k.BatchID = static_cast<UShort>(batch); },
        [&](const ARRCPTB_Rec& r) { return r.BatchID == batch; },
        [&](const ARRCPTB_Rec& r) -> bool {
          if (!r.EnteredBy.blank()) {
            // The batch is walked twice, once to check and once to write. Counting only in the
            // first walk reports one open receipt as 1 skipped, not 2.
            if (!writing_) ++result_.skipped;
            return true;
          }
          const std::int64_t pos = POSITION(db::File(const_cast<ARRCPTB_Rec&>(r)));
          // A callback that returns bool can stop the walk by returning false, as the write pass
          // does on a failure. One that returns nothing, as in the check pass, sees every receipt.
          if constexpr (std::is_same_v<decltype(each(r, pos)), bool>) {
            return each(r, pos);
          } else {
            each(r, pos);
            return true;
          }
        });
  }

  // The receipt's unposted applications, in their key's order (and their positions).
  db::Read linksOf(Long receipt, std::vector<ARINVREB_Rec>& out, std::vector<std::int64_t>* positions = nullptr) {
    // Only `out` is emptied. `positions` keeps growing from call to call, which lets the write
    // pass gather the links of all its receipts for one removal at the end.
    out.clear();
    return db::forEach(
        &ARINVREB_Rec::KEYRECEIPTNUMBER, [&](ARINVREB_Rec& k) { k.ReceiptNumber = receipt; },
        [&](const ARINVREB_Rec& l) { return l.ReceiptNumber == receipt; },
        [&](const ARINVREB_Rec& l) {
          out.push_back(l);
          if (positions) positions->push_back(POSITION(db::File(const_cast<ARINVREB_Rec&>(l))));
        });
  }

  // Goes on after an objection so that the clerk sees all of a receipt's faults in one run. Only
  // an unreadable list of applications or its end stops it, since the invoice checks depend on
  // that list.
  void checkReceipt(const ARRCPTB_Rec& r) {
    const std::string name = receiptName(r.ReceiptNumber, r.BatchID);
    const bool misc = r.MiscReceipt != 0;
    if (r.CustomerID == 0 && !misc) refuse(name + " has no customer.");
    else if (r.CustomerID != 0 && !customerKnown(r.CustomerID))
      refuse(name + ": customer " + std::to_string(r.CustomerID) + " is not on file.");
    const std::string cash = cashAccountOf(r);
    if (cash.empty()) refuse(name + " has no checking account.");
    else if (!accountKnown(cash)) refuse(name + ": the checking account " + cash + " is not in the ledger.");
    // A miscellaneous receipt credits one account directly, so it needs that account and no
    // receivable. Any other receipt needs its A/R account even when it pays no invoice, because
    // whatever is left over is credited there.
    if (misc) {
      const std::string credit = miscCreditOf(r);
      if (credit.empty()) refuse(name + " has no credit account.");
      else if (!accountKnown(credit)) refuse(name + ": the credit account " + credit + " is not in the ledger.");
      if (!r.JobID.blank() && !job(r.JobID.str())) refuse(name + ": job " + r.JobID.clip() + " is not on file.");
    } else {
      checkReceivableAccount(name, arAccountOf(r));
    }
    // With no periods loaded the date is not tested, and the receipt posts under period 0 with a
    // blank label.
    if (!periods_.empty()) {
      const Period* p = periodOf(r.ReceiptDate);
      if (!p) refuse(name + ": no fiscal period holds its date " + FORMAT(static_cast<long>(r.ReceiptDate), "@d2") + ".");
      else if (p->status == "L") refuse(name + ": its date falls in the locked period " + p->label + ".");
      else if (p->status == "C") refuse(name + ": its date falls in the closed period " + p->label + ".");
    }
    // A refund needs two things the rest of the receipt does not: a ledger batch to hold the check
    // and a payable account that carries the debt until the check clears it.
    if (Decimal(r.RefundAmount) > Decimal(0)) {
      if (!glBatchKnown(r.RefundBatchID))
        refuse(name + ": the ledger batch " + std::to_string(r.RefundBatchID) + " of its refund check is not on file.");
      if (sys_.RefundsPayable.blank()) refuse(name + " refunds an overpayment, but no refunds payable account is set up.");
      else if (!accountKnown(sys_.RefundsPayable.clip()))
        refuse(name + ": the refunds payable account " + sys_.RefundsPayable.clip() + " is not in the ledger.");
    }
    // Each link's invoice must be posted and held by this receipt: the pending amounts that
    // become reconciled are the ones it put there.
    if (linksOf(r.ReceiptNumber, links_).failed()) {
      failed("The applications of " + name + " could not be read");
      return;
    }
    // Posting a miscellaneous receipt never reads its links. One that had any would leave them
    // behind and its invoices unpaid.
    if (misc && !links_.empty()) refuse(name + " is a miscellaneous receipt but is applied to invoices.");
    // A link that fails one of the first tests is passed over with `continue`: the later ones need
    // an invoice that was found and is held by this receipt.
    for (const ARINVREB_Rec& l : links_) {
      ARINV_Rec inv;
      const db::Read found = db::find(inv, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = l.InvoiceID; });
      if (found.failed()) {
        failed(name + ": invoice #" + std::to_string(l.InvoiceID) + " could not be read");
        continue;
      }
      if (!found) {
        refuse(name + ": the invoice it pays (#" + std::to_string(l.InvoiceID) + ") is not posted.");
        continue;
      }
      if (inv.CurrentReceipt != r.ReceiptNumber) {
        refuse(name + ": invoice " + inv.InvoiceNo.clip() + notHeldAdvice(inv));
        continue;
      }
      checkReceivableAccount(name, invoiceArOf(inv, r), " of invoice " + inv.InvoiceNo.clip());
      // The sign carries the meaning: above 0 it is a write-off, below 0 an overpayment added to
      // the invoice. 20.00 writes off 20.00, while -20.00 raises what the invoice takes by 20.00.
      // Either one moves income, hence the income account test.
      const Decimal adjusted = inv.WriteOffThisReceipt;
      if (!adjusted.isZero() && invoiceIncomeOf(inv).empty())
        refuse(name + ": invoice " + inv.InvoiceNo.clip() + " has no income account for its write-off.");
      if (adjusted < Decimal(0)) {
        if (std::string why = increaseRefusal(inv); !why.empty())
          refuse(name + ": " + why + " Open the receipt and treat its overpayment another way.");
      }
      if (!l.JobID.blank() && !job(l.JobID.str())) refuse(name + ": job " + l.JobID.clip() + " is not on file.");
    }
  }

  // ---- the writes ------------------------------------------------------------------------------
  // The posted rows go out many to a statement and the posted entry rows are deleted together
  // at the end: thousands of receipts pay a round trip for some hundred rows, not one a row,
  // and the batch is not walked while its rows leave it.
  void write() {
    // Must be set before the first walk below, or the receipts still being entered would be
    // counted a second time.
    writing_ = true;
    // An empty table has nothing to move for any receipt, so these three counts spare a look-up
    // per receipt.
    anyCards_ = RECORDS(table<CSAUTHB_Rec>()) != 0;
    anyNotes_ = RECORDS(table<NOTES_Rec>()) != 0;
    anyAttachments_ = RECORDS(table<IMAGES_Rec>()) != 0;
    // The writers take their rows from buffers of their own, held for the whole write.
    db::OwnRow<ARRCPT_Rec> receiptOut;
    db::OwnRow<ARINVREC_Rec> linkOut;
    db::OwnRow<GLTRANS_Rec> ledgerOut;
    db::BulkWriter receipts(receiptOut.file()), links(linkOut.file()), ledger(ledgerOut.file());
    // The invoices paid are changed many to a statement as well, each still only if it is as
    // it was read.
    db::Updates<ARINV_Rec> invoices;
    // The members point at locals of this function so that postReceipt, postLinks and writeLedger
    // can reach the writers. They are valid only until write() returns.
    invoices_ = &invoices;
    receipts_ = &receipts;
    links_out_ = &links;
    ledger_out_ = &ledger;
    receiptRow_ = &*receiptOut;
    linkRow_ = &*linkOut;
    ledgerRow_ = &*ledgerOut;
    bool ok = true;
    for (Long id : batches_) {
      // The assignment inside the return keeps the outcome and ends the walk at the first receipt
      // that fails.
      const db::Read read = forEachReceipt(id, [&](const ARRCPTB_Rec& r, std::int64_t pos) { return ok = postReceipt(r, pos); });
      // Read failure is reported only when posting went well; otherwise the receipt has already
      // given its own reason.
      if (ok && read.failed()) ok = failed("The receipts of batch " + std::to_string(id) + " could not be read");
      if (!ok) break;
    }
    // The bulk writers may still hold rows, so each has to be finished before the run can count as
    // written. Once `ok` is false the remaining steps are skipped and only the first failure is
    // listed.
    if (ok && !receipts.finish()) ok = failed("The posted receipts could not be written");
    if (ok && !links.finish()) ok = failed("The posted applications could not be written");
    if (ok && !ledger.finish()) ok = failed("The ledger entries of the receipts could not be written");
    if (ok && !invoices.finish()) ok = failed("The invoices the receipts pay could not be written");
    if (ok) ok = writeJobs();
    // The applications and then the receipts leave the batches only here, after every walk is
    // over. Both lists hold only what the write pass posted, so a receipt that was skipped keeps
    // its rows.
    if (ok && !db::removePositions(table<ARINVREB_Rec>(), postedLinks_))
      ok = failed("The posted applications could not be removed from their batches");
    if (ok && !db::removePositions(table<ARRCPTB_Rec>(), postedReceipts_))
      ok = failed("The posted receipts could not be removed from their batches");
    if (ok) {
      db::Updates<ARBATCHR_Rec> batches;
      for (Long id : batches_) {
        const db::Read r =
            batches.update(&ARBATCHR_Rec::KEYBATCHID, [id](ARBATCHR_Rec& k) { k.BatchID = static_cast<UShort>(id); },
                           [](ARBATCHR_Rec& b) {
                             b.DateLastPosting = TODAY();
                             return true;
                           });
        if (r.failed()) {
          ok = failed("Receipt batch " + std::to_string(id) + " could not be written");
          break;
        }
      }
      if (ok && !batches.finish()) ok = failed("The receipt batches could not be written");
    }
    // Called on success and failure alike; `ok` decides the outcome of everything above.
    commit(ok);
  }

  // Posts one receipt. Its entry starts with a debit to cash and ends up summing to zero. With
  // 500.00 received, 450.00 applied and a 10.00 discount: cash +500, A/R -460, income +10, and the
  // 50.00 left over goes to A/R as -50. Returns false, with the reason recorded, at the first step
  // that fails.
  bool postReceipt(const ARRCPTB_Rec& r, std::int64_t pos) {
    const std::string name = receiptName(r.ReceiptNumber, r.BatchID);
    const Period* period = periodOf(r.ReceiptDate);
    const Short fp = period ? period->number : Short(0);
    // The ledger is shared by the whole run; without this the previous receipt's lines would be
    // written again under this one.
    ledger_.clear();
    const Decimal amount = r.Amount;
    const Decimal refund = Decimal(r.RefundAmount) > Decimal(0) ? Decimal(r.RefundAmount) : Decimal(0);
    ledger_.add(cashAccountOf(r), amount);

    ARRCPT_Rec& out = *receiptRow_;
    CLEAR(out);
    deepAssign(out, r);
    // These assignments come after the copy because they must win over whatever the entry row
    // held.
    out.ReceiptNumber = r.ReceiptNumber;
    out.Posted = 1;
    out.FPPosted = fp;
    out.FPPostedLabel = period ? period->label : std::string();
    out.VoidID = 0;
    out.StatementPrinted = 0;
    out.RefundAmount = refund;
    // The ledger batch is kept only with a refund, so a batch number left on the entry without an
    // amount does not reach the posted receipt.
    out.RefundBatch = refund.isZero() ? 0 : r.RefundBatchID;
    if (!receipts_->add()) return failed(name + " could not be posted");

    if (r.MiscReceipt) {
      // The full amount is credited at once, which balances the cash line: there are no links and
      // no remainder to place.
      ledger_.add(miscCreditOf(r), -amount);
      if (!r.JobID.blank()) addReceived(r.JobID.str(), amount);
    } else {
      // Filled by postLinks and compared with the receipt's amount afterwards. If 300.00 came in
      // and the links took 260.00, the remainder is 40.00.
      Decimal applied;  // cash the links take, an increase included
      if (!postLinks(r, fp, applied, name)) return false;
      // What the invoices did not take stays with the customer as a credit on A/R, or is
      // owed in refunds payable when an instant check pays it back.
      addOverpayment(ledger_, arAccountOf(r), sys_.RefundsPayable.clip(), amount - applied, refund);
      // The refund lines have to be in `ledger_` by now: the check debits the payable account that
      // the receipt's own entry credits for the same amount.
      if (!refund.isZero() && !writeRefundCheck({r.ReceiptNumber, r.CustomerID, r.RefundBatchID, fp, refund}))
        return failed(name + ": its refund check could not be written");
    }
    if (r.CustomerID) {
      // Money the customer paid is its last payment; a receipt that takes no money (a
      // discount or a write-off alone) or is not the customer's payment on account is not.
      if (isCustomerPayment(r.MiscReceipt != 0, amount)) notePayment(r.CustomerID, r.ReceiptDate, amount);
      else touched_.insert(r.CustomerID);
    }
    // From here on the steps move what hangs on the receipt. A table that was empty when the write
    // began is left out.
    if (anyCards_ && !moveCardAuthorisations(r.ReceiptNumber)) return failed(name + ": its card authorisations could not be posted");
    if (anyNotes_ && !moveNotes(r.ReceiptNumber)) return failed(name + ": its notes could not be moved");
    if (anyAttachments_ && !moveAttachments(r.ReceiptNumber)) return failed(name + ": its attachments could not be moved");
    // Comes after all lines have been added to `ledger_`, since it writes them as they stand.
    if (!writeLedger(r, period, name)) return false;
    // Recorded last, so a receipt that failed half-way is never listed for removal.
    postedReceipts_.push_back(pos);
    ++result_.receipts;
    return true;
  }

  // Posts the receipt's applications one by one: the invoice is updated first, because the
  // adjustment and the accounts it yields are needed for the posted link and the ledger lines.
  // `applied` grows by the cash each link takes; discounts and write-offs are not in it.
  bool postLinks(const ARRCPTB_Rec& r, Short fp, Decimal& applied, const std::string& name) {
    if (linksOf(r.ReceiptNumber, links_, &postedLinks_).failed()) return failed("The applications of " + name + " could not be read");
    for (const ARINVREB_Rec& link : links_) {
      Decimal writeOff, increase;
      std::string ar, income, invoiceNo;
      const db::Read written = invoices_->update(
          &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = link.InvoiceID; },
          [&](ARINV_Rec& inv) {
            // Has to be read before the field is cleared below. At most one of `writeOff` and
            // `increase` is above 0: an adjustment of -25.00 gives an increase of 25.00 and no
            // write-off.
            const Decimal adjust = inv.WriteOffThisReceipt;
            writeOff = adjust > Decimal(0) ? adjust : Decimal(0);
            increase = adjust < Decimal(0) ? -adjust : Decimal(0);
            ar = invoiceArOf(inv, r);
            income = invoiceIncomeOf(inv);
            invoiceNo = inv.InvoiceNo.clip();

            // The pending amounts are moved first and the adjustment is laid on top of them. An
            // increase of 25.00 adds 25.00 to what was received and takes 25.00 from the discount,
            // so their sum stays as it was.
            applyPendingToReconciled(inv);
            // An overpayment added to the invoice is received with it and taken as a discount
            // below 0, as a write-off is taken above 0: the invoice's amount is what it billed,
            // and the adjustment is dated with this receipt's application.
            inv.AmountReconciled += increase;
            inv.DiscountReconciled += writeOff - increase;
            inv.WriteOffThisReceipt = 0;
            inv.RetentionToBePosted = 0;
            inv.PaidDate = r.ReceiptDate;
            inv.CheckNo = r.CheckNumber.clip().substr(0, 10);
            // Worked out after the amounts above are in place, because it judges the invoice as it
            // now stands.
            inv.PayStatusFlag = payStatusOf(inv);
            touched_.insert(inv.CustomerID);
            return true;
          });
      if (!written) {
        // `invoiceNo` is filled only inside the update's callback. If it is still empty, the
        // invoice was not reached and only its id can be named.
        if (invoiceNo.empty()) return failed(name + ": invoice #" + std::to_string(link.InvoiceID) + " could not be read");
        return failed(name + ": invoice " + invoiceNo + " could not be written");
      }

      ARINVREC_Rec& posted = *linkRow_;
      CLEAR(posted);
      posted.ReceiptNumber = r.ReceiptNumber;
      posted.InvoiceID = link.InvoiceID;
      // A link without a customer of its own takes the receipt's.
      posted.CustomerID = link.CustomerID ? link.CustomerID : r.CustomerID;
      posted.JobID = link.JobID;
      // Link and invoice must tell the same story. A link of 100.00 with an increase of 25.00 is
      // posted as 125.00 received and a discount of -25.00, matching what was added to the
      // invoice.
      posted.AmountReceived = Decimal(link.Amount) + increase;
      posted.DiscountTaken = Decimal(link.Discount) + writeOff - increase;
      posted.RetentionReceived = link.Retention;
      // At posting the original amounts equal the current ones, so they are copied after the
      // adjustment has been worked in.
      posted.OrigAmountReceived = posted.AmountReceived;
      posted.OrigDiscountTaken = posted.DiscountTaken;
      posted.OrigRetentionReceived = posted.RetentionReceived;
      posted.FiscalPeriod = fp;
      if (!links_out_->add()) return failed(name + ": its application to invoice " + invoiceNo + " could not be posted");
      ++result_.links;

      // With a link of 100.00 and an increase of 25.00, `cash` is 125.00. The lines below give A/R
      // +25 and -125 and income -25, a sum of -125 that answers the 125.00 debited to the cash
      // account.
      const Decimal cash = Decimal(link.Amount) + increase;
      applied += cash;
      // The increase is income received at once; the discount and the write-off are taken
      // off income.
      ledger_.add(ar, increase);
      ledger_.add(income, -increase);
      ledger_.add(ar, -(cash + Decimal(link.Discount) + writeOff));
      ledger_.add(income, Decimal(link.Discount) + writeOff);
      if (!link.JobID.blank()) addReceived(link.JobID.str(), cash);
    }
    return true;
  }

  // What the jobs received, summed over the run and written once a job.
  void addReceived(const std::string& jobId, const Decimal& amount) {
    // The sum is kept under the normalised key, so two spellings of one job share an entry; the id
    // as first seen is stored beside it for the look-up later.
    auto it = received_.try_emplace(key(jobId), jobId, Decimal(0)).first;
    it->second.second += amount;
  }
  bool writeJobs() {
    db::Updates<JCHEADER_Rec> jobs;
    for (const auto& [k, job] : received_) {
      // Set once the callback has the row, so the reason can tell a job that was not reached from
      // one that was read but could not be written.
      bool read = false;
      const db::Read r = jobs.update(&JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& f) { f.JobID = job.first; },
                                     [&](JCHEADER_Rec& j) {
                                       read = true;
                                       j.Received += job.second;
                                       return true;
                                     });
      if (!r) return failed("Job " + job.first + (read ? " could not be written" : " could not be read for what it received"));
    }
    return jobs.finish() || failed("The jobs the receipts pay could not be written");
  }

  bool moveCardAuthorisations(Long receipt) {
    // The rows are collected before any is moved, because the loop deletes from the very key range
    // it would otherwise be walking.
    std::vector<CSAUTHB_Rec> cards;
    if (db::collect(cards, &CSAUTHB_Rec::KEYRECEIPTID, [receipt](CSAUTHB_Rec& k) { k.ReceiptID = receipt; },
                    [receipt](const CSAUTHB_Rec& a) { return a.ReceiptID == receipt; })
            .failed())
      return false;
    for (const CSAUTHB_Rec& a : cards) {
      CSAUTH_Rec p;
      deepAssign(p, a);
      // The copy must not carry the entry row's id into the posted file. The original is removed
      // under that id only once the copy has been added.
      p.RecordID = 0;
      p.PostedReceiptID = receipt;
      if (!db::add(p) || !db::remove(&CSAUTHB_Rec::KEYRECORDID, [&](CSAUTHB_Rec& k) { k.RecordID = a.RecordID; }))
        return false;
    }
    return true;
  }

  bool moveNotes(Long receipt) {
    // Notes hold their owner's number as text, so the comparison is made on the text form.
    const std::string id = std::to_string(receipt);
    return !db::updateEach(
                &NOTES_Rec::KEYENTITYID,
                [&](NOTES_Rec& k) {
                  k.FileName = kEntryOwner;
                  k.EntityID = id;
                },
                [&](const NOTES_Rec& n) { return key(n.FileName.str()) == key(kEntryOwner) && n.EntityID.clip() == id; },
                [](NOTES_Rec& n) {
                  n.FileName = kPostedOwner;
                  return true;
                })
                .failed();
  }

  bool moveAttachments(Long receipt) {
    return !db::updateEach(
                &IMAGES_Rec::KEYTYPENUMERICID,
                [&](IMAGES_Rec& k) {
                  k.Type = kEntryOwner;
                  k.NumericID = receipt;
                },
                [&](const IMAGES_Rec& i) { return key(i.Type.str()) == key(kEntryOwner) && i.NumericID == receipt; },
                [](IMAGES_Rec& i) {
                  i.Type = kPostedOwner;
                  return true;
                })
                .failed();
  }

  // Writes the lines collected for this receipt. They all share one header, and a miscellaneous
  // receipt without a customer puts its source in `who`.
  bool writeLedger(const ARRCPTB_Rec& r, const Period* period, const std::string& name) {
    Long lineNo = 0;
    ReceiptEntry e;
    e.receipt = r.ReceiptNumber;
    e.customer = r.CustomerID;
    e.who = r.CustomerID ? std::to_string(r.CustomerID) : r.MiscSource.clip();
    e.date = r.ReceiptDate;
    e.period = period ? period->number : Short(0);
    e.periodLabel = period ? period->label : std::string();
    e.jobId = r.JobID.clip();
    e.costCode = r.CostCode.clip();
    e.description = "A/R Receipt " + std::to_string(r.ReceiptNumber) + " " + r.CheckNumber.clip();
    for (const posting::LedgerLine& line : ledger_.lines()) {
      if (line.amount.isZero()) continue;
      fillReceiptRow(*ledgerRow_, e, ++lineNo, line);
      if (!ledger_out_->add()) return failed("The ledger entry of " + name + " could not be written"), false;
      ++result_.ledgerRows;
    }
    return true;
  }

  bool writing_ = false;
  // Working list of the receipt in hand, used in both passes; it holds nothing that outlasts a
  // receipt.
  std::vector<ARINVREB_Rec> links_;
  // Row positions of what was posted, gathered over all batches and used for the removals at the
  // end of the write.
  std::vector<std::int64_t> postedReceipts_, postedLinks_;
  std::map<std::string, std::pair<std::string, Decimal>> received_;  // by job key: its id, the sum
  db::Updates<ARINV_Rec>* invoices_ = nullptr;
  db::BulkWriter* receipts_ = nullptr;
  db::BulkWriter* links_out_ = nullptr;
  db::BulkWriter* ledger_out_ = nullptr;
  // The rows the writers above take.
  ARRCPT_Rec* receiptRow_ = nullptr;
  ARINVREC_Rec* linkRow_ = nullptr;
  GLTRANS_Rec* ledgerRow_ = nullptr;
  std::map<Long, bool> customers_;
  std::map<std::string, std::optional<std::string>> jobs_;
  Ledger ledger_;
  bool anyCards_ = true, anyNotes_ = true, anyAttachments_ = true;
};

// Gives "Springfield, IL  62701", or just "IL  62701" when the city is blank, so that no line
// starts with a comma.
std::string cityLine(const ARCUST_Rec& c) {
  const std::string tail = c.State.clip() + "  " + c.Zip.clip();
  return c.City.blank() ? tail : c.City.clip() + ", " + tail;
}

}  // namespace

ReceiptPostingResult postReceiptBatches(const std::vector<Long>& batchIds) {
  ReceiptRun run(batchIds);
  return run.go();
}

void addOverpayment(posting::Ledger& ledger, const std::string& ar, const std::string& payable, const Decimal& rest,
                    const Decimal& refund) {
  // The two lines always sum to -rest. With 50.00 left over and 30.00 refunded, the payable
  // account gets -30 and A/R -20; with no refund the whole -50 goes to A/R. A rest of 0 describes
  // a credit already on A/R: refunding 30.00 gives payable -30 and A/R +30.
  ledger.add(payable, -refund);
  ledger.add(ar, refund - rest);
}

// The return value tells only whether the read worked. A settings row that does not exist still
// returns true and is shown by `found` alone, so callers that need the row must look at both.
bool readRefundLedger(RefundLedger& out, bool& found) {
  SYSTEMS_Rec& s = out.company;
  const db::Read r = ar::readCompanySettings(s);
  if (r.failed()) return false;
  found = bool(r);
  out.bank = s.BankAccount.clip();
  out.payable = s.RefundsPayable.clip();
  return true;
}

bool writeRefundCheck(const RefundCheck& check) {
  // Serves a single check. A run of refunds passes its own RefundLedger to the other overload, so
  // the settings and period labels are read once.
  RefundLedger ledger;
  bool found = false;
  return readRefundLedger(ledger, found) && writeRefundCheck(check, ledger);
}

namespace {

// The label of fiscal period `fp`, read once for a run of refunds; null when it could not be
// read (the error state says why).
const std::string* periodLabel(Short fp, RefundLedger& ledger) {
  auto known = ledger.periodLabels.find(fp);
  if (known == ledger.periodLabels.end()) {
    GLFISCAL_Rec f;
    const db::Read period = db::find(f, &GLFISCAL_Rec::KEYFISCALPERIOD, [&](GLFISCAL_Rec& k) { k.FiscalPeriod = fp; });
    if (period.failed()) return nullptr;
    // A period that is not on file is cached with an empty label and is no failure. The pointer
    // returned leads into the ledger's cache, so it must not be used after the ledger is gone.
    known = ledger.periodLabels.emplace(fp, period ? f.PeriodLabel.clip() : std::string()).first;
  }
  return &known->second;
}

}  // namespace

// Adds a check to a ledger batch: one group row with the payee, then two lines that credit the
// bank and debit refunds payable. It does not touch the receipt's own entry; crediting the payable
// account there is the caller's part. A false return can leave the group row added, so the caller
// has to undo the work.
bool writeRefundCheck(const RefundCheck& check, RefundLedger& ledger) {
  const std::string& bank = ledger.bank;
  const std::string& payable = ledger.payable;
  // Read before anything is added, so an unreadable period fails with nothing written.
  const std::string* known = periodLabel(check.fiscalPeriod, ledger);
  if (!known) return false;
  const std::string& label = *known;

  GLTRANSGROUP_Rec g;
  CLEAR(g);
  g.BatchID = std::to_string(check.glBatch);
  g.FiscalPeriod = check.fiscalPeriod;
  g.PeriodLabel = label;
  g.Date = TODAY();
  g.Type = "G/J";
  g.Total1 = check.amount;
  g.Total2 = check.amount;
  g.Flag1 = 1;
  g.Flag2 = 1;
  g.Reference = "Unassigned";
  g.CheckAmount = check.amount;
  g.BankAccount = bank;
  if (check.customerId > 0) {
    ARCUST_Rec c;
    const db::Read payee =
        db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = check.customerId; });
    if (payee.failed()) return false;
    // A customer that is not on file leaves the payee lines blank but does not stop the check; the
    // customer's id is still put on the group.
    if (payee) {
      g.PayeeName = c.CustomerName;
      g.PayeeAddress1 = c.Address;
      // The city line moves up when there is no second address line, so the printed address has no
      // hole in it.
      if (!c.Address2.blank()) {
        g.PayeeAddress2 = c.Address2;
        g.PayeeAddress3 = cityLine(c);
      } else {
        g.PayeeAddress2 = cityLine(c);
      }
    }
    g.CustomerID = check.customerId;
  }
  g.ReceiptNumber = check.receiptNumber;
  g.Memo = "Refund of over-paid amount";
  if (!db::add(g)) return false;
  // Read after the add, since the group's number is what ties the two lines below to it.
  const UShort group = g.GroupNo;

  // The check's two lines: their numbers taken together, written in one statement.
  db::OwnRow<GLTRANSB_Rec> row;
  // The count reserved must match the number of lines the loop writes.
  if (!db::reserveAutoInc(row.file(), 2)) return false;
  db::BulkWriter lines(row.file());
  for (int line = 1; line <= 2; ++line) {
    const bool credit = line == 1;
    GLTRANSB_Rec& t = *row;
    CLEAR(t);
    t.GroupNo = group;
    t.Account = credit ? bank : payable;
    t.FiscalPeriod = Decimal(static_cast<long>(check.fiscalPeriod));
    t.PeriodLabel = label;
    t.Type = "G/J";
    t.LineNo = Decimal(static_cast<long>(line));
    t.Date = TODAY();
    t.Reference = credit ? "Unassigned" : "";
    t.Flag1 = 'N';
    t.AccountType = "G/L Account";
    t.Flag2 = 'N';
    t.Code = credit ? "" : "0000000000";
    t.Description = "Instant Check";
    t.Kind = credit ? 'C' : 'D';
    t.Amount = check.amount;
    t.CustomerID = credit ? check.customerId : 0;
    t.UserID = credit ? USERID.str() : std::string();
    if (!lines.add()) return false;
  }
  // The check is complete only when the writer has finished; a failure can still show up here
  // after both adds succeeded.
  return lines.finish();
}

void registerReceiptBatchPosting() {
  registerPostingRun(PostRun::ReceiptBatches, "receipt batches", [] {
    std::vector<Long> batches;
    // The tagged ids are copied in queue order before the run starts, and the run works on that
    // copy.
    for (const TagEntry& t : TAGQUE) batches.push_back(t.ID);
    const ReceiptPostingResult r = postReceiptBatches(batches);
    // Without a user interface no message is shown, and the outcome is passed on by the return
    // value alone. In the text each "|" starts a new line.
    if (ui::currentDriver()) {
      if (!r.posted) {
        std::string text = "The tagged receipt batches were not posted:|";
        for (const std::string& reason : r.reasons) text += "|" + reason;
        ui::MESSAGE(text, "Posting", ui::ICON::Exclamation);
      } else if (r.skipped) {
        ui::MESSAGE(std::to_string(r.skipped) + " receipt(s) still being entered were left in their batches|and will post another time.",
                    "Posting", ui::ICON::Information);
      }
    }
    return r.posted;
  });
}

namespace {

// The last line number of the receipt's own entry ("CR" under its number), which is dated the
// receipt's day: the customer's rows from that day on, only what tells the entry's lines.
bool lastLineOfReceiptEntry(const ReceiptEntry& e, Date receiptDate, Long& lineNo) {
  // Stays 0 when the entry has no rows, so numbering then starts at 1.
  lineNo = 0;
  // Only these three fields are asked for; a test that needs another field of the row must add it
  // here.
  static const db::FieldSet<GLTRANS_Rec> entryLine(&GLTRANS_Rec::JournalID, &GLTRANS_Rec::JournalNo, &GLTRANS_Rec::LineNo);
  return !db::forEachNarrowFrom(
              entryLine, &GLTRANS_Rec::KEYSUBSIDIARYCODE, 1,
              [&](GLTRANS_Rec& k) {
                k.SubsidiaryCode = e.customer ? e.who : std::string();
                k.TransDate = receiptDate;
              },
              [&](const GLTRANS_Rec& g, const db::RowAt&) {
                // The customer's rows also include other receipts and other journals, which may
                // use the same number, so both parts are compared. The rows come by date rather
                // than by line, hence the maximum instead of the last one seen.
                if (g.JournalNo == e.receipt && key(g.JournalID.str()) == "CR") lineNo = std::max<Long>(lineNo, g.LineNo);
              })
              .failed();
}

// Lines added to the receipt's own entry, dated today in `period`, after its last line.
bool addToReceiptEntry(ReceiptEntry& e, Date receiptDate, Short period, RefundLedger& ledger, const Ledger& lines) {
  // Must be set before the search for the last line, which looks rows up by this code.
  e.who = std::to_string(e.customer);
  // The new lines carry today's date, while the search starts at the receipt's date, because the
  // original lines lie there.
  e.date = TODAY();
  e.period = period;
  const std::string* label = periodLabel(period, ledger);
  if (!label) return false;
  e.periodLabel = *label;
  Long lineNo = 0;
  if (!lastLineOfReceiptEntry(e, receiptDate, lineNo)) return false;
  for (const posting::LedgerLine& line : lines.lines()) {
    GLTRANS_Rec g;
    fillReceiptRow(g, e, ++lineNo, line);
    if (!db::add(g)) return false;
  }
  return true;
}

}  // namespace

// Refunds a credit that an already posted receipt left on A/R. The check and the lines on the
// receipt's entry belong together; if the second part fails, the first has already been added and
// the caller must undo it.
bool writeCreditRefund(const CreditRefund& refund, RefundLedger& ledger) {
  const RefundCheck& check = refund.check;
  if (!writeRefundCheck(check, ledger)) return false;
  ReceiptEntry e;
  e.receipt = check.receiptNumber;
  e.customer = check.customerId;
  e.jobId = refund.jobId;
  e.description = "A/R Receipt " + std::to_string(check.receiptNumber) + " refunded by check";
  Ledger entry;
  // The rest is 0 because the credit was booked when the receipt posted. Refunding 40.00 debits
  // A/R by 40.00 and credits refunds payable, which the check's second line debits again.
  addOverpayment(entry, ar::arAccountOr(refund.arAccount, ledger.company), ledger.payable, Decimal(0), check.amount);
  return addToReceiptEntry(e, refund.receiptDate, check.fiscalPeriod, ledger, entry);
}

// Reverses only what the application took off income. The cash part needs no line, as it simply
// stays on A/R as the customer's credit.
bool writeApplicationUndone(const ApplicationUndone& undone, RefundLedger& ledger) {
  if (undone.taken.isZero()) return true;
  const ARINV_Rec& inv = undone.invoice;
  // Both accounts are looked for from the invoice outwards: A/R on the invoice, then the receipt,
  // then the company; income in the invoice's two account fields, then the company default.
  std::string ar = inv.ARAccount.clip();
  if (ar.empty()) ar = ar::arAccountOr(undone.receiptAr, ledger.company);
  std::string income = inv.IncomeAccount.clip();
  if (income.empty()) income = inv.GLAccount.clip();
  if (income.empty()) income = ledger.company.DefaultIncomeAccount.clip();
  ReceiptEntry e;
  e.receipt = undone.receipt;
  e.customer = undone.customer;
  e.jobId = inv.JobID.clip();
  e.description = "A/R Receipt " + std::to_string(undone.receipt) + " unreconciled from invoice " + inv.InvoiceNo.clip();
  // The posting took `taken` to income and off A/R; both go back.
  Ledger entry;
  // If posting took a 15.00 discount, it debited income and credited A/R by 15.00; these lines
  // debit A/R and credit income by the same 15.00.
  entry.add(ar, undone.taken);
  entry.add(income, -undone.taken);
  return addToReceiptEntry(e, undone.receiptDate, undone.period, ledger, entry);
}

}  // namespace crv
