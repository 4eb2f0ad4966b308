// The progress billing of a draw: the draw is posted and its invoice written into an unposted
// invoice batch in one transaction, or nothing is.
#include <algorithm>

#include "draws/drawwork.h"
#include "frame/useractivity.h"
#include "platform/db/narrow.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/postingrun.h"

namespace crv::draws {

namespace {

struct Run {
  JCHEADER_Rec& job;
  const BillingRequest& req;
  BillingResult result;
  SYSTEMS_Rec sys;
  ARCUST_Rec cust;
  ARBATCH_Rec batch;

  BillingResult fail(const db::Read& r, const std::string& action) {
    result.stop = BillingResult::Stop::Failed;
    result.failure = (r.error.empty() ? ERROR() : r.error) + action;
    return result;
  }

  // The invoice fields every draw invoice shares: customer, batch, accounts, terms, dates.
  void common(ARINVB_Rec& inv) {
    inv.CustomerID = job.CustomerID;
    inv.BatchNo = std::to_string(req.batchID);
    if (!batch.ARAccount.blank()) inv.ARAccount = batch.ARAccount;
    else if (!cust.ARAccount.blank()) inv.ARAccount = cust.ARAccount;
    else inv.ARAccount = sys.ARAccount;
    inv.Memo = sys.DefaultInvoiceMemo;
    inv.Prepaid = 0;
    inv.JobID = job.JobID;
    inv.CostCode = "0000000000";
    inv.InvoiceDate = req.billingDate;
    inv.IncomeAccount = job.IncomeControl;
    inv.AIADraw = 1;
    inv.Terms = cust.DueTerms;
    inv.DueDate = dueDate(req.billingDate, cust.DueType.clip(), static_cast<long>(Decimal(cust.DueDays).toInt64()));
  }
};

double quotient(const Decimal& a, const Decimal& b) { return b.isZero() ? 0.0 : a.toDouble() / b.toDouble(); }

bool sameSign(const Decimal& a, const Decimal& b) { return (a.sign() >= 0 && b.sign() >= 0) || (a.sign() < 0 && b.sign() < 0); }

// The figures a billing moves forward on each line: only they are written.
const db::FieldSet<JCPHASE_Rec>& movedFields() {
  static const db::FieldSet<JCPHASE_Rec> f(
      &JCPHASE_Rec::PriorBilled, &JCPHASE_Rec::PriorStoredMaterial, &JCPHASE_Rec::LastStoredTransfer,
      &JCPHASE_Rec::CurrentStoredMaterial, &JCPHASE_Rec::StoredMaterialToBill, &JCPHASE_Rec::PriorQuantity,
      &JCPHASE_Rec::PriorAmountDue, &JCPHASE_Rec::LastBilled, &JCPHASE_Rec::LastQuantity, &JCPHASE_Rec::LastAmountDue,
      &JCPHASE_Rec::CurrentBilled, &JCPHASE_Rec::CurrentQuantity, &JCPHASE_Rec::CurrentAmountDue,
      &JCPHASE_Rec::PriorRetainage, &JCPHASE_Rec::LastRetainage, &JCPHASE_Rec::CurrentRetainage);
  return f;
}

// A line of the draw as the billing reads it (its moved figures and what the invoice line
// takes) and where it lies, so it is written without being read again.
struct Line {
  JCPHASE_Rec phase;
  db::RowAt at;
};

db::Read drawLines(const std::string& job, std::vector<Line>& out) {
  static const db::FieldSet<JCPHASE_Rec> read(
      &JCPHASE_Rec::RecordID, &JCPHASE_Rec::JobID, &JCPHASE_Rec::PhaseNumber, &JCPHASE_Rec::Description,
      &JCPHASE_Rec::IncomeAccount, &JCPHASE_Rec::ContractAmount, &JCPHASE_Rec::PriorBilled,
      &JCPHASE_Rec::PriorStoredMaterial, &JCPHASE_Rec::LastStoredTransfer, &JCPHASE_Rec::CurrentStoredMaterial,
      &JCPHASE_Rec::StoredMaterialToBill, &JCPHASE_Rec::PriorQuantity, &JCPHASE_Rec::PriorAmountDue,
      &JCPHASE_Rec::LastBilled, &JCPHASE_Rec::LastQuantity, &JCPHASE_Rec::LastAmountDue, &JCPHASE_Rec::CurrentBilled,
      &JCPHASE_Rec::CurrentQuantity, &JCPHASE_Rec::CurrentAmountDue, &JCPHASE_Rec::PriorRetainage,
      &JCPHASE_Rec::LastRetainage, &JCPHASE_Rec::CurrentRetainage);
  out.clear();
  return db::forEachNarrow(read, &JCPHASE_Rec::KEYJOBID, 1, [&](JCPHASE_Rec& k) { k.JobID = job; },
                           [&](const JCPHASE_Rec& p, const db::RowAt& at) {
                             if (p.JobID.clip() == job) out.push_back({p, at});
                           });
}

void logCreated(const JCHEADER_Rec& job, const BillingResult& r, Long customer) {
  std::string amount = FORMAT(r.amount, "n$-18.2");
  amount.erase(0, amount.find_first_not_of(' '));
  const std::string text = "Created draw #" + std::to_string(appNumber(job) - 1) + " for job " + job.JobID.clip() +
                           ", customer (" + std::to_string(customer) + ") " + r.customerName + " for " + amount;
  (void)ar::logUserActivity("AR Contractor Draw Request", text);
}

// The run itself: `keep` commits it; otherwise it is worked out in full and rolled back, so the
// user can be told what it makes with no transaction open. `asked` is the trial the user
// answered: the run kept must come to the same.
BillingResult billingRun(JCHEADER_Rec& job, const BillingRequest& req, bool keep, const BillingResult* asked) {
  Run run{job, req, {}, {}, {}, {}};
  BillingResult& result = run.result;
  const JCHEADER_Rec before = job;
  const std::string id = job.JobID.clip();
  db::Transaction t({SYSTEMS, JCPHASE, JCHEADER, ARINV, ARINVB, ARDETB, ARRETRECB, JCBILLHD});
  if (!t) {
    result.stop = BillingResult::Stop::Busy;
    return result;
  }
  auto undo = [&] {
    t.rollback();
    job = before;
  };

  // An unposted draw billing of this job, in whatever batch and for whichever customer.
  bool exists = false;
  if (const db::Read r = db::forEach(&ARINVB_Rec::KEYJOBID, [&](ARINVB_Rec& k) { k.JobID = id; },
                                     [&](const ARINVB_Rec& i) { return i.JobID.clip() == id; },
                                     [&](const ARINVB_Rec& i) {
                                       if (i.AIADraw != 1) return true;
                                       exists = true;
                                       result.existingBatch = i.BatchNo.clip();
                                       return false;
                                     });
      r.failed())
    return undo(), run.fail(r, " Reading ARInvB");
  if (exists) {
    undo();
    result.stop = BillingResult::Stop::Exists;
    return result;
  }

  const db::Read sysRead =
      db::first(run.sys, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  if (sysRead.failed()) return undo(), run.fail(sysRead, " Reading Systems");
  bool saveSystems = sysRead && (run.sys.DrawBatchID != req.batchID || run.sys.DrawBillingType != req.billType);
  run.sys.DrawBatchID = req.batchID;
  run.sys.DrawBillingType = req.billType;

  std::vector<Line> lines;
  if (const db::Read r = drawLines(id, lines); r.failed()) return undo(), run.fail(r, " Reading JCPhase");
  // The application's history row, found before the job moves on to the next number.
  Long history = 0;
  if (const db::Read r = historyRow(job, req.billingID, history); r.failed())
    return undo(), run.fail(r, " Reading JCBillHd");
  const bool billStored = std::any_of(lines.begin(), lines.end(),
                                      [](const Line& l) { return !Decimal(l.phase.CurrentStoredMaterial).isZero(); });

  if (const db::Read r = advanceJob(job, req.applicationDate, req.customerChosen ? req.customerID : 0); !r)
    return undo(), run.fail(r, " Write JCHeader Record (1)");
  const Long customer = job.CustomerID;
  if (const db::Read r = db::find(run.cust, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = customer; });
      r.failed())
    return undo(), run.fail(r, " Read ARCust (2)");
  const UShort batchID = req.batchID;
  if (const db::Read r = db::find(run.batch, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = batchID; });
      r.failed())
    return undo(), run.fail(r, " Read ARBatch");
  result.customerName = run.cust.CustomerName.clip();

  // What the run bills: work and stored material on the invoice, retainage held on it, and
  // retainage billed back. A run that bills nothing but retainage back is a release: only then
  // does the released retainage leave the phases, so none is ever moved without its invoice.
  Decimal amount, retention, release;
  for (const Line& l : lines) {
    const JCPHASE_Rec& p = l.phase;
    const Decimal ret = p.CurrentRetainage, contract = p.ContractAmount;
    amount += Decimal(p.CurrentBilled) + (billStored ? Decimal(p.CurrentStoredMaterial) : Decimal(0));
    if (sameSign(ret, contract)) retention += ret;
    else release += -ret;
  }
  const bool pureRelease = amount.isZero() && !release.isZero();
  const bool lineItems = req.billType == 1;

  ARINVB_Rec inv;
  CLEAR(inv);
  run.common(inv);
  inv.Amount = amount;
  inv.Retention = retention;
  inv.Type = lineItems ? 1 : 2;
  inv.PercentBilled = quotient(amount + Decimal(job.Billed), job.CurrentContract) * 100;
  inv.RetentionRate = quotient(retention, amount) * 100;
  inv.PreTaxAmount = amount;
  if (job.AIAEndDate != 0) inv.Description = "Work completed thru " + FORMAT(static_cast<long>(job.AIAEndDate), "d02");
  if (req.drawNumbering) {
    inv.InvoiceNo = drawInvoiceNumber(req.prefix, req.drawNumber);
  } else {
    inv.InvoiceNo = std::to_string(run.sys.NextARInvoice);
    run.sys.NextARInvoice = run.sys.NextARInvoice + 1;
    saveSystems = static_cast<bool>(sysRead);
  }
  if (saveSystems) {
    const SYSTEMS_Rec settings = run.sys;
    if (const db::Read r = db::update(&SYSTEMS_Rec::KEYRECORDID, [&](SYSTEMS_Rec& k) { k.RecordID = settings.RecordID; },
                                      [&](SYSTEMS_Rec& s) {
                                        s.DrawBatchID = settings.DrawBatchID;
                                        s.DrawBillingType = settings.DrawBillingType;
                                        s.NextARInvoice = settings.NextARInvoice;
                                        return true;
                                      });
        !r)
      return undo(), run.fail(r, " Saving Systems");
  }
  // An invoice of nothing is not written at all, nor its lines.
  if (!amount.isZero()) {
    if (const db::Read r = db::add(inv); r.failed()) return undo(), run.fail(r, " Inserting ARInvB (3)");
    result.invoiceID = inv.InvoiceID;
    result.amount = amount;
  }

  // The invoice's lines: their numbers taken at once, written many to a statement; each
  // phase's figures written where the read found it. The trial the user is asked about writes
  // neither: they change nothing it tells, and the run that is kept writes them all.
  const auto billed = [&](const JCPHASE_Rec& p) {
    return !Decimal(p.CurrentBilled).isZero() || !Decimal(p.CurrentRetainage).isZero() ||
           (billStored && !Decimal(p.CurrentStoredMaterial).isZero());
  };
  const bool writeLines = keep && lineItems && result.invoiceID != 0;
  db::OwnRow<ARDETB_Rec> lineRow;
  if (writeLines) {
    const auto count = std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return billed(l.phase); });
    if (!db::reserveAutoInc(lineRow.file(), count)) return undo(), run.fail(db::Read{}, " Inserting ARDetB");
  }
  db::BulkWriter invoiceLines(lineRow.file());
  db::FieldWrites<JCPHASE_Rec> moved(movedFields());
  Long sequence = 0;
  for (Line& l : lines) {
    JCPHASE_Rec& p = l.phase;
    const Decimal current = p.CurrentBilled, ret = p.CurrentRetainage, contract = p.ContractAmount;
    // Retainage held, or billed back by a release run; retainage billed back during a run of
    // new work stays on the phase for a release of its own.
    const bool moveRetainage = sameSign(ret, contract) || (!ret.isZero() && pureRelease);
    // The amount due as the figures stand now (whatever the last command left stored), less
    // a release that waits.
    p.CurrentAmountDue = amountDue(p) + (moveRetainage ? Decimal(0) : ret);
    const Decimal stored = billStored ? Decimal(p.CurrentStoredMaterial) : Decimal(0);
    if (writeLines && billed(p)) {
      ARDETB_Rec& line = *lineRow;
      CLEAR(line);
      line.InvoiceID = result.invoiceID;
      line.SequenceNo = ++sequence;
      line.ItemID = "Phase " + std::to_string(p.PhaseNumber);
      line.Description = p.Description.clip();
      const std::string income = p.IncomeAccount.clip();
      line.IncomeAccount = (income.empty() || income == "0") ? inv.IncomeAccount.clip() : income;
      line.Quantity = 1;
      line.UnitPrice = current + stored;
      line.Amount = current + stored;
      line.TotalAmount = (current + stored).toString(2);
      line.Taxable = 1;
      if (!invoiceLines.add()) return undo(), run.fail(db::Read{}, " Inserting ARDetB");
    }
    if (billStored) {
      p.PriorBilled = Decimal(p.PriorBilled) + stored;
      p.PriorStoredMaterial = Decimal(p.PriorStoredMaterial) + stored;
      p.LastStoredTransfer = stored;
      p.CurrentStoredMaterial = 0;
    } else {
      p.LastStoredTransfer = 0;
    }
    p.StoredMaterialToBill = 0;
    p.PriorBilled = Decimal(p.PriorBilled) + current;
    p.PriorQuantity = Decimal(p.PriorQuantity) + Decimal(p.CurrentQuantity);
    p.PriorAmountDue = Decimal(p.PriorAmountDue) + Decimal(p.CurrentAmountDue);
    p.LastBilled = current + stored;
    p.LastQuantity = p.CurrentQuantity;
    p.LastAmountDue = p.CurrentAmountDue;
    p.CurrentBilled = 0;
    p.CurrentQuantity = 0;
    p.CurrentAmountDue = 0;
    if (moveRetainage) {
      p.PriorRetainage = Decimal(p.PriorRetainage) + ret;
      p.LastRetainage = ret;
      p.CurrentRetainage = 0;
    } else {
      // Retainage billed back waits for a billing of its own: this run moved none of it, and
      // an undo of this run must not take an earlier run's figure back out of the phase.
      p.LastRetainage = 0;
    }
    if (keep && !moved.put(l.at, p)) return undo(), run.fail(db::Read{}, " Writing JCPhase (1)");
  }
  if (!invoiceLines.finish()) return undo(), run.fail(db::Read{}, " Inserting ARDetB");
  if (!moved.finish()) return undo(), run.fail(db::Read{}, " Writing JCPhase (1)");

  if (pureRelease) {
    ARINVB_Rec rel;
    CLEAR(rel);
    run.common(rel);
    rel.Amount = release;
    rel.Type = 3;
    rel.InvoiceNo = "Draw-Ret";
    if (const db::Read r = db::add(rel); r.failed()) return undo(), run.fail(r, " Inserting ARInvB (3)");
    result.invoiceID = rel.InvoiceID;
    result.amount = release;
    Decimal wanted = release, available;
    std::vector<ARINV_Rec> posted;
    if (const db::Read r = db::collect(posted, &ARINV_Rec::KEYCUSTOMERID, [&](ARINV_Rec& k) { k.CustomerID = customer; },
                                       [&](const ARINV_Rec& i) { return i.CustomerID == customer; });
        r.failed())
      return undo(), run.fail(r, " Reading ARInv");
    for (const ARINV_Rec& i : posted) {
      if (wanted.isZero()) break;
      if (i.JobID.clip() != id) continue;
      const Decimal held = Decimal(i.Retention) - Decimal(i.RetentionReconciled) - Decimal(i.RetentionBillingsApplied);
      if (held.isZero()) continue;
      available += held;
      const Decimal take = wanted >= held ? held : wanted;
      wanted -= take;
      const Long invoice = i.InvoiceID;
      if (const db::Read r = db::update(&ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = invoice; },
                                        [&](ARINV_Rec& row) {
                                          row.RetentionToBePosted = take;
                                          return true;
                                        });
          !r)
        return undo(), run.fail(r, " Saving ARInv");
      ARRETRECB_Rec share;
      CLEAR(share);
      share.InvoiceID = rel.InvoiceID;
      share.Amount = take;
      share.AppliedInvoiceID = invoice;
      if (const db::Read r = db::add(share); r.failed()) return undo(), run.fail(r, " Inserting ARRetRecB");
    }
    if (!wanted.isZero()) {
      undo();
      result.stop = BillingResult::Stop::NotEnoughRetention;
      result.requested = release;
      result.available = available;
      return result;
    }
  }

  // The history row of the application carries the invoice kept (the release invoice after a
  // release).
  if (history != 0) {
    const Long billing = history, invoice = result.invoiceID;
    if (const db::Read r = db::update(&JCBILLHD_Rec::KEYBILLINGID, [&](JCBILLHD_Rec& k) { k.BillingID = billing; },
                                      [&](JCBILLHD_Rec& h) {
                                        h.Posted = 1;
                                        h.UndoExempt = 0;
                                        h.InvoiceID = invoice;
                                        return true;
                                      });
        r.failed())
      return undo(), run.fail(r, " Saving JCBillHd");
  }

  if (!keep) {
    undo();
    return result;
  }
  if (asked && (result.amount != asked->amount || (result.invoiceID == 0) != (asked->invoiceID == 0))) {
    undo();
    result.stop = BillingResult::Stop::Failed;
    result.failure = "The draw of job " + id + " was changed by another user while the billing waited for your "
                     "answer; nothing was written. Please look at the draw and try again.";
    return result;
  }
  if (posting::runWrittenHook) posting::runWrittenHook();
  if (!t.commit()) {
    job = before;
    result.stop = BillingResult::Stop::Failed;
    result.failure = ERROR() + " Committing";
    return result;
  }
  result.kept = true;
  logCreated(job, result, customer);
  return result;
}

}  // namespace

BillingResult generateBilling(JCHEADER_Rec& job, const BillingRequest& req,
                              const std::function<bool(const Decimal&, const std::string&)>& finish) {
  if (!finish) return billingRun(job, req, true, nullptr);
  // Tried first and rolled back: the question is asked with nothing held, then the run is
  // written whole in a transaction of its own.
  const BillingResult trial = billingRun(job, req, false, nullptr);
  if (trial.stop != BillingResult::Stop::None) return trial;
  if (!finish(trial.amount, std::to_string(req.batchID))) return trial;
  return billingRun(job, req, true, &trial);
}

}  // namespace crv::draws
