/*
 * Derives the figures of a draw from a job's billing phases: for one phase, summed over a job, and
 * as the status text of the job list. jobPhases reads the rows and drawTotals adds them up, taking
 * billed to date, balance and retainage from phaseFigures so that line and total agree. drawTotals
 * and drawStatus assign their result only once the reads have succeeded. The stored-material
 * helpers work on a single queue row and touch no database.
 */
#include "draws/drawfigures.h"

#include <cstdlib>

#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"

namespace crv::draws {

DrawModule DRAW;
Queue<StoredMaterialRow> StoredMaterialsQueue;

namespace {
double quotient(const Decimal& a, const Decimal& b) { return b.isZero() ? 0.0 : a.toDouble() / b.toDouble(); }
}  // namespace

PhaseFigures phaseFigures(const JCPHASE_Rec& p) {
  PhaseFigures f;
  const Decimal prior = p.PriorBilled, current = p.CurrentBilled, stored = p.CurrentStoredMaterial,
                contract = p.ContractAmount;
  f.storedToDate = Decimal(p.PriorStoredMaterial) + stored;
  f.billedToDate = prior + current + stored;
  // With a contract of 1000, prior 300, current 200 and stored 100, billed to date is 600, which
  // is 60 percent and leaves a balance of 400.
  f.completedPercent = quotient(f.billedToDate, contract) * 100;
  f.balance = contract - f.billedToDate;
  f.retainage = Decimal(p.PriorRetainage) + Decimal(p.CurrentRetainage);
  f.retainagePercent = Decimal::fromDouble(quotient(f.retainage, f.billedToDate) * 100, 2);
  const Decimal work = prior + current;
  // Equality is tested before zero, so a phase with no contract amount and nothing billed gets 2.
  if (work == contract) f.status = 2;
  else if (work.isZero()) f.status = 0;
  else f.status = 1;
  return f;
}

std::string phaseDescription(const JCPHASE_Rec& p) {
  if (p.TextFlag != 0) return p.Text.clip().substr(0, 30);
  return p.Description.clip();
}

Decimal amountDue(const JCPHASE_Rec& p) {
  return (Decimal(p.PriorBilled) + Decimal(p.CurrentBilled) + Decimal(p.CurrentStoredMaterial)) -
         (Decimal(p.PriorRetainage) + Decimal(p.CurrentRetainage)) - Decimal(p.PriorAmountDue);
}

// job has to be clipped already, because it is compared with the clipped field.
db::Read jobPhases(const std::string& job, std::vector<JCPHASE_Rec>& out) {
  out.clear();
  return db::collect(out, &JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = job; },
                     [&](const JCPHASE_Rec& p) { return p.JobID.clip() == job; });
}

db::Read drawTotals(const std::string& job, DrawTotals& out) {
  std::vector<JCPHASE_Rec> phases;
  const db::Read r = jobPhases(job, phases);
  if (r.failed()) return r;  // the totals keep what they were
  DrawTotals t;
  for (const JCPHASE_Rec& p : phases) {
    const PhaseFigures f = phaseFigures(p);
    t.originalContract += p.OriginalContractAmount;
    t.changeOrders += p.ChangeOrderAmount;
    t.contractAmount += p.ContractAmount;
    t.priorBilled += p.PriorBilled;
    t.currentBilled += p.CurrentBilled;
    t.storedMaterial += p.CurrentStoredMaterial;
    t.billedToDate += f.billedToDate;
    t.balance += f.balance;
    t.retainage += f.retainage;
  }
  out = t;
  return r;
}

long appNumber(const JCHEADER_Rec& j) { return std::atol(j.AppNo.clip().c_str()); }

db::Read drawStatus(const JCHEADER_Rec& j, std::string& out) {
  const std::string job = j.JobID.clip();
  ARINVB_Rec billing;
  bool inBatch = false;
  // A billing row with AIADraw 1 outranks the phases; the scan stops at the first one.
  db::Read r = db::forEach(&ARINVB_Rec::KEYJOBID, [&](ARINVB_Rec& k) { k.JobID = job; },
                  [&](const ARINVB_Rec& i) { return i.JobID.clip() == job; },
                  [&](const ARINVB_Rec& i) {
                    if (i.AIADraw == 1) {
                      billing = i;
                      inBatch = true;
                      return false;
                    }
                    return true;
                  });
  if (r.failed()) return r;
  if (inBatch) {
    out = "Billing in Batch " + billing.BatchNo.clip();
    return r;
  }
  bool current = false;
  r = db::forEach(&JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = job; },
                  [&](const JCPHASE_Rec& p) { return p.JobID.clip() == job; },
                  [&](const JCPHASE_Rec& p) {
                    // Stopping at the first phase with current work keeps a later phase from
                    // setting this back to false.
                    current = !Decimal(p.CurrentBilled).isZero();
                    return !current;
                  });
  if (r.failed()) return r;
  if (current) out = "Draw #" + j.AppNo.clip() + " In Progress";
  else if (appNumber(j) != 0) out = "Awaiting Draw #" + j.AppNo.clip();
  else out = "Awaiting First Draw";
  return r;
}

void markStoredRow(StoredMaterialRow& r) {
  const Decimal chosen = r.SMQSelected;
  // 500 chosen of 500 gives mark 2 and icon 3, 200 gives 1 and 2, 0 gives 0 and 1.
  if (chosen == Decimal(r.SMQAvailable)) r.SMQMark = 2;
  else if (chosen.isZero()) r.SMQMark = 0;
  else r.SMQMark = 1;
  r.SMQIcon = r.SMQMark + 1;
}

bool transferAllowed(const StoredMaterialRow& r) {
  const Decimal chosen = r.SMQSelected, stored = r.SMQAvailable;
  // With 300 stored, 0 to 300 may be chosen; with -300 stored, -300 to 0.
  if (stored.sign() >= 0) return chosen.sign() >= 0 && chosen <= stored;
  // Stored material taken back (a negative amount): the transfer keeps its sign and size.
  return chosen.sign() <= 0 && chosen >= stored;
}

}  // namespace crv::draws
