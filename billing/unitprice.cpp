// Unit-price billing's writes: the current figures of a job's phases moved to prior, with or
// without an invoice, and the subcontract payables invoices of the billed quantities.
#include <functional>
#include <optional>

#include "billing/common.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ap/apinvb.h"
#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::billing {

namespace {

bool hasCurrent(const JCPHASE_Rec& p) { return !Decimal(p.CurrentBilled).isZero() || !Decimal(p.CurrentQuantity).isZero(); }

// The job's cost code a phase names (its first 14 characters), when there is one.
std::optional<JCCOST_Rec> phaseCostCode(const JCPHASE_Rec& p) {
  const std::string job = p.JobID.clip();
  std::string code = p.PhaseCostCode.str().substr(0, 14);
  while (!code.empty() && code.back() == ' ') code.pop_back();
  if (code.empty()) return std::nullopt;
  JCCOST_Rec c;
  if (!db::first(c, &JCCOST_Rec::KEYJOBCODETYPE,
                 [&](JCCOST_Rec& k) {
                   k.JobID = job;
                   k.CostCode = code;
                 },
                 [&](const JCCOST_Rec& r) { return r.JobID.clip() == job && r.CostCode.clip() == code; }))
    return std::nullopt;
  return c;
}

std::vector<JCPHASE_Rec> phasesOf(const std::string& jobId) {
  std::vector<JCPHASE_Rec> phases;
  const db::Read r = db::collect(phases, &JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = jobId; },
                                 [&](const JCPHASE_Rec& p) { return p.JobID.clip() == jobId; });
  if (r.failed()) throw Failed{failureText(r, " Reading JCPhase")};
  return phases;
}

// The batch of an unposted unit-price billing of the job, whichever customer it was made for;
// empty when there is none.
std::string unpostedUnitPriceBatch(const std::string& jobId) {
  std::string batch;
  const db::Read r = db::forEach(&ARINVB_Rec::KEYJOBID, [&](ARINVB_Rec& k) { k.JobID = jobId; },
                                 [&](const ARINVB_Rec& i) { return i.JobID.clip() == jobId; },
                                 [&](const ARINVB_Rec& i) {
                                   if (i.UnitPriceBilling != 1) return true;
                                   batch = i.BatchNo.clip();
                                   return false;
                                 });
  if (r.failed()) throw Failed{failureText(r, " Reading ARInvB")};
  return batch;
}

// Current figures to prior, remembered as the last billed figures for an undo.
db::Read moveToPrior(const JCPHASE_Rec& phase) {
  const Long id = phase.RecordID;
  return db::update(&JCPHASE_Rec::KEYRECORDID, [&](JCPHASE_Rec& k) { k.RecordID = id; },
                    [](JCPHASE_Rec& p) {
                      p.PriorBilled = Decimal(p.PriorBilled) + Decimal(p.CurrentBilled);
                      p.PriorQuantity = Decimal(p.PriorQuantity) + Decimal(p.CurrentQuantity);
                      p.LastBilled = p.CurrentBilled;
                      p.LastQuantity = p.CurrentQuantity;
                      p.CurrentBilled = 0;
                      p.CurrentQuantity = 0;
                      return true;
                    });
}

}  // namespace

Decimal currentAmount(const Decimal& quantity, const Decimal& unitPrice) { return (quantity * unitPrice).rounded(2); }

bool unitPriceNeedsPayables(const std::string& jobId) {
  try {
    for (const JCPHASE_Rec& p : phasesOf(jobId))
      if (hasCurrent(p))
        if (auto c = phaseCostCode(p); c && c->SubcontractVendor != 0) return true;
  } catch (const Failed&) {
    return true;
  }
  return false;
}

UnitPriceResult moveUnitPriceToPrior(const std::string& jobId) {
  UnitPriceResult result;
  db::Transaction t({ARINVB, JCPHASE});
  if (!t) {
    result.stop = Stop::Busy;
    result.failure = ERROR();
    return result;
  }
  try {
    // The move overwrites the last billed figures an unposted billing's delete puts back.
    result.existingBatch = unpostedUnitPriceBatch(jobId);
    if (!result.existingBatch.empty()) {
      result.stop = Stop::Exists;
      return result;
    }
    for (const JCPHASE_Rec& p : phasesOf(jobId))
      if (hasCurrent(p)) written(moveToPrior(p), " Writing JCPhase (1)");
  } catch (const Failed& f) {
    t.rollback();
    result.stop = Stop::Failed;
    result.failure = f.text;
    return result;
  }
  if (!t.commit()) {
    result.stop = Stop::Failed;
    result.failure = ERROR() + " Writing JCPhase (1)";
  }
  return result;
}

UnitPriceResult generateUnitPriceBilling(const JCHEADER_Rec& job, const UnitPriceRequest& req,
                                         const std::function<void()>& progress) {
  UnitPriceResult result;
  const std::string jobId = job.JobID.clip();
  db::Transaction t({ARINVB, ARDETB, APINVB, JCPHASE, SYSTEMS});
  if (!t) {
    result.stop = Stop::Busy;
    result.failure = ERROR();
    return result;
  }
  try {
    result.existingBatch = unpostedUnitPriceBatch(jobId);
    if (!result.existingBatch.empty()) {
      result.stop = Stop::Exists;
      return result;
    }
    const std::vector<JCPHASE_Rec> phases = phasesOf(jobId);
    Decimal amount;
    for (const JCPHASE_Rec& p : phases) amount += Decimal(p.CurrentBilled);
    // A billing of nothing writes nothing: no invoice, no lines, no payables, no move.
    if (amount.isZero()) {
      result.stop = Stop::NothingToBill;
      return result;
    }
    SYSTEMS_Rec sys = companyRow();
    if (sys.TMBillingBatchID != req.arBatch) {
      const Long sid = sys.RecordID;
      const UShort batch = req.arBatch;
      written(db::update(&SYSTEMS_Rec::KEYRECORDID, [&](SYSTEMS_Rec& k) { k.RecordID = sid; },
                         [&](SYSTEMS_Rec& s) {
                           s.TMBillingBatchID = batch;
                           return true;
                         }),
              " Saving Systems");
    }
    const Long customerId = job.CustomerID != 0 ? Long(job.CustomerID) : req.customerID;
    ARCUST_Rec cust;
    CLEAR(cust);
    if (const db::Read r = db::find(cust, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = customerId; }); !r)
      throw Failed{failureText(r, " Getting ARCust")};
    ARBATCH_Rec batch;
    CLEAR(batch);
    const UShort batchId = req.arBatch;
    (void)db::find(batch, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = batchId; });

    ARINVB_Rec inv;
    CLEAR(inv);
    inv.BatchNo = std::to_string(req.arBatch);
    inv.CustomerID = customerId;
    inv.Terms = cust.DueTerms;
    inv.Type = req.invoiceType;
    inv.InvoiceNo = std::string("Unit Price Billing").substr(0, 15);
    inv.EnterDate = TODAY();
    inv.InvoiceDate = TODAY();
    inv.DueDate = dueDate(TODAY(), cust.DueType.clip(), static_cast<long>(Decimal(cust.DueDays).toInt64()));
    inv.JobID = jobId;
    inv.CostCode = "0000000000";
    inv.Amount = amount;
    inv.PreTaxAmount = amount;
    if (!Decimal(job.CurrentContract).isZero())
      inv.PercentBilled = (amount + Decimal(job.Billed)).toDouble() / Decimal(job.CurrentContract).toDouble() * 100;
    if (job.DefaultAIARetainage != 0) {
      inv.RetentionRate = job.DefaultAIARetainage;
      // The rate is kept as a real; the money is worked out in exact decimals.
      inv.Retention = amount * Decimal::fromDouble(job.DefaultAIARetainage, 4) / Decimal(100);
    }
    inv.IncomeAccount = job.IncomeControl;
    inv.ARAccount = receivablesAccount(batch, cust, sys);
    inv.Memo = sys.DefaultInvoiceMemo;
    inv.UnitPriceBilling = 1;
    written(db::add(inv), " Inserting ARInvB (3)");
    result.invoiceID = inv.InvoiceID;

    Long seq = 0;
    for (const JCPHASE_Rec& p : phases) {
      if (hasCurrent(p)) {
        if (req.invoiceType == 1) {
          ARDETB_Rec d;
          CLEAR(d);
          d.InvoiceID = inv.InvoiceID;
          d.SequenceNo = ++seq;
          d.ItemID = ("Phase " + std::to_string(p.PhaseNumber)).substr(0, 15);
          d.Description = p.Description.clip();
          d.IncomeAccount = p.IncomeAccount.blank() ? job.IncomeControl.clip() : p.IncomeAccount.clip();
          d.Quantity = p.CurrentQuantity;
          d.UnitName = p.UnitName;
          d.UnitPrice = p.UnitPrice;
          d.Amount = p.CurrentBilled;
          d.TotalAmount = Decimal(p.CurrentBilled).toString(2);
          written(db::add(d), " Inserting ARDetB");
        }
        if (auto code = phaseCostCode(p); code && code->SubcontractVendor != 0) {
          APVENDOR_Rec v;
          CLEAR(v);
          const Long vendorId = code->SubcontractVendor;
          (void)db::find(v, &APVENDOR_Rec::KEYVENDORID, [&](APVENDOR_Rec& k) { k.VendorID = vendorId; });
          const Decimal qty = p.CurrentQuantity;
          Decimal payable;
          if (!Decimal(p.UnitPrice).isZero()) payable = qty * Decimal(p.UnitPrice);
          else if (!Decimal(code->UnitPrice).isZero()) payable = qty * Decimal(code->UnitPrice);
          else payable = p.CurrentBilled;
          payable = payable.rounded(2);
          Decimal retention;
          if (!Decimal(code->RetentionPercent).isZero()) retention = payable * Decimal(code->RetentionPercent) / Decimal(100);
          else if (!Decimal(v.RetentionPercent).isZero()) retention = payable * Decimal(v.RetentionPercent) / Decimal(100);
          APINVB_Rec ap;
          CLEAR(ap);
          ap.BatchNo = std::to_string(req.apBatch);
          ap.VendorID = vendorId;
          ap.EntryDate = TODAY();
          ap.Type = "S";
          ap.VendorInvoiceNo = "Unit Price Billing";
          ap.InvoiceDate = TODAY();
          ap.Status = "O";
          ap.DueDate = dueDate(TODAY(), v.DueType.clip(), v.DueDays);
          ap.JobID = jobId;
          ap.CostCode = p.PhaseCostCode.str().substr(0, 14);
          ap.Quantity = qty;
          ap.Amount = payable;
          ap.RetentionAmount = retention.rounded(2);
          ap.Description = "Invoice created from AR Unit Price Billing";
          ap.BilledAmount = p.CurrentBilled;
          ap.VendorFlag = v.InvoiceFlag;
          ap.ARInvoiceID = inv.InvoiceID;
          ap.Account1 = v.DefaultAccount1.blank() ? sys.DefaultAPAccount1.clip() : v.DefaultAccount1.clip();
          ap.Account2 = v.DefaultAccount2.blank() ? sys.DefaultAPAccount2.clip() : v.DefaultAccount2.clip();
          written(db::add(ap), " Inserting APInvB");
          ++result.payables;
        }
      }
      written(moveToPrior(p), " Writing JCPhase (1)");
      if (progress) progress();
    }
  } catch (const Failed& f) {
    t.rollback();
    result = UnitPriceResult{};
    result.stop = Stop::Failed;
    result.failure = f.text;
    return result;
  }
  if (!t.commit()) {
    result = UnitPriceResult{};
    result.stop = Stop::Failed;
    result.failure = ERROR() + " Inserting ARInvB (3)";
  }
  return result;
}

}  // namespace crv::billing
