// Unit-price billing's writes: the current figures of a job's phases moved to prior, with or
// without an invoice, and the subcontract payables invoices of the billed quantities.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "billing/common.h"
#include "platform/db/narrow.h"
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
#include "platform/suite/crvmisc/postingrun.h"

namespace crv::billing {

namespace {

// Either figure is enough: an amount without a quantity is still billed, and a quantity without an
// amount still moves to prior.
bool hasCurrent(const JCPHASE_Rec& p) { return !Decimal(p.CurrentBilled).isZero() || !Decimal(p.CurrentQuantity).isZero(); }

// A phase as the run reads it (only the fields billing uses) and where it lies, so its move to
// prior is written without reading it again.
struct PhaseRow {
  JCPHASE_Rec phase;
  // Handed to FieldWrites::put with the changed phase, so it must stay paired with the phase it
  // was read with.
  db::RowAt at;
};

// The set is built on the first call and shared afterwards. Code that comes to use another JCPHASE
// field of a PhaseRow must add it here, or it works with a value that was not asked for.
const db::FieldSet<JCPHASE_Rec>& phaseFields() {
  static const db::FieldSet<JCPHASE_Rec> f(&JCPHASE_Rec::RecordID, &JCPHASE_Rec::JobID, &JCPHASE_Rec::PhaseNumber,
                                           &JCPHASE_Rec::Description, &JCPHASE_Rec::IncomeAccount,
                                           &JCPHASE_Rec::UnitName, &JCPHASE_Rec::UnitPrice,
                                           &JCPHASE_Rec::PhaseCostCode, &JCPHASE_Rec::CurrentQuantity,
                                           &JCPHASE_Rec::CurrentBilled, &JCPHASE_Rec::PriorQuantity,
                                           &JCPHASE_Rec::PriorBilled, &JCPHASE_Rec::LastQuantity,
                                           &JCPHASE_Rec::LastBilled);
  return f;
}

// The figures the move to prior writes.
const db::FieldSet<JCPHASE_Rec>& moveFields() {
  // Each of these six must also be in phaseFields, because MoveToPrior::add works out the new
  // figures from the ones read there.
  static const db::FieldSet<JCPHASE_Rec> f(&JCPHASE_Rec::PriorBilled, &JCPHASE_Rec::PriorQuantity,
                                           &JCPHASE_Rec::LastBilled, &JCPHASE_Rec::LastQuantity,
                                           &JCPHASE_Rec::CurrentBilled, &JCPHASE_Rec::CurrentQuantity);
  return f;
}

// The job's phases in their sort order, one read.
std::vector<PhaseRow> phasesOf(const std::string& jobId) {
  std::vector<PhaseRow> phases;
  const db::Read r = db::forEachNarrow(phaseFields(), &JCPHASE_Rec::KEYJOBID, 1, [&](JCPHASE_Rec& k) { k.JobID = jobId; },
                                       [&](const JCPHASE_Rec& p, const db::RowAt& at) {
                                         // The stored ID is clipped before the comparison, so
                                         // jobId must come without trailing blanks.
                                         // generateUnitPriceBilling clips its own; the other two
                                         // entry points use theirs as given.
                                         if (p.JobID.clip() == jobId) phases.push_back({p, at});
                                       });
  // A read that breaks off throws, so no caller bills or moves a partial list of phases.
  if (r.failed()) throw Failed{failureText(r, " Reading JCPhase")};
  return phases;
}

// The cost code a phase names: its first 14 characters.
std::string phaseCodeName(const JCPHASE_Rec& p) {
  // The blanks are stripped so that the name equals the clipped CostCode used as the map key: a
  // five-character code padded to 14 comes out as its five characters, whatever follows in the
  // field.
  std::string code = p.PhaseCostCode.str().substr(0, 14);
  while (!code.empty() && code.back() == ' ') code.pop_back();
  return code;
}

// The job's cost codes by name (the first of a name in the key's order), read once for the
// run's phases rather than looked up phase by phase.
class CostCodes {
 public:
  explicit CostCodes(const std::string& jobId) {
    static const db::FieldSet<JCCOST_Rec> fields(&JCCOST_Rec::JobID, &JCCOST_Rec::CostCode, &JCCOST_Rec::CostType,
                                                 &JCCOST_Rec::SubcontractVendor, &JCCOST_Rec::UnitPrice,
                                                 &JCCOST_Rec::RetentionPercent);
    const db::Read r = db::forEachNarrow(fields, &JCCOST_Rec::KEYJOBCODETYPE, 1, [&](JCCOST_Rec& k) { k.JobID = jobId; },
                                         [&](const JCCOST_Rec& c, const db::RowAt&) {
                                           // emplace leaves an existing entry alone, so of several
                                           // cost types under one code the first read stays.
                                           // Assigning through the index would keep the last one
                                           // instead and could change which vendor is paid.
                                           if (c.JobID.clip() == jobId) codes_.emplace(c.CostCode.clip(), c);
                                         });
    if (r.failed()) throw Failed{failureText(r, " Reading JCCost")};
  }
  // The code a phase names, when the job has it.
  const JCCOST_Rec* of(const JCPHASE_Rec& p) const {
    const std::string code = phaseCodeName(p);
    if (code.empty()) return nullptr;
    const auto it = codes_.find(code);
    // The pointer leads into codes_ and is good only as long as this object lives.
    return it == codes_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, JCCOST_Rec> codes_;
};

// Does any phase with current figures name a subcontractor?
bool anyPayable(const std::vector<PhaseRow>& phases, const std::string& jobId) {
  bool named = false;
  // A first pass over the phases already in memory; when none with current figures names a code,
  // JCCOST is not read at all.
  for (const PhaseRow& r : phases) named = named || (hasCurrent(r.phase) && !phaseCodeName(r.phase).empty());
  if (!named) return false;
  const CostCodes codes(jobId);
  for (const PhaseRow& r : phases)
    if (hasCurrent(r.phase))
      if (const JCCOST_Rec* c = codes.of(r.phase); c && c->SubcontractVendor != 0) return true;
  return false;
}

// The batch of an unposted unit-price billing of the job, whichever customer it was made for;
// empty when there is none.
std::string unpostedUnitPriceBatch(const std::string& jobId) {
  std::string batch;
  const db::Read r = db::forEach(&ARINVB_Rec::KEYJOBID, [&](ARINVB_Rec& k) { k.JobID = jobId; },
                                 [&](const ARINVB_Rec& i) { return i.JobID.clip() == jobId; },
                                 [&](const ARINVB_Rec& i) {
                                   // The job's other invoices are passed over; the walk ends at
                                   // the first one with UnitPriceBilling 1, the mark
                                   // generateUnitPriceBilling sets.
                                   if (i.UnitPriceBilling != 1) return true;
                                   batch = i.BatchNo.clip();
                                   return false;
                                 });
  if (r.failed()) throw Failed{failureText(r, " Reading ARInvB")};
  return batch;
}

// Current figures to prior, remembered as the last billed figures for an undo: only the
// figures written, many phases to a statement, each only as the run read it. A phase the move
// leaves as it was is not written.
class MoveToPrior {
 public:
  // Works on a copy, so the phase as read stays available for the comparison below. The current
  // figures must be added to prior and copied to last before they are zeroed: prior 100.00 with
  // current 25.00 becomes prior 125.00, last 25.00, current 0.
  void add(const PhaseRow& r) {
    JCPHASE_Rec p = r.phase;
    p.PriorBilled = Decimal(p.PriorBilled) + Decimal(p.CurrentBilled);
    p.PriorQuantity = Decimal(p.PriorQuantity) + Decimal(p.CurrentQuantity);
    p.LastBilled = p.CurrentBilled;
    p.LastQuantity = p.CurrentQuantity;
    p.CurrentBilled = 0;
    p.CurrentQuantity = 0;
    // Without current figures the move can still change a phase, by setting its last figures to
    // zero. A phase whose last billed amount was 40.00 is therefore written, and one whose last
    // figures are already zero is not.
    if (!hasCurrent(r.phase) && Decimal(p.LastBilled) == Decimal(r.phase.LastBilled) &&
        Decimal(p.LastQuantity) == Decimal(r.phase.LastQuantity))
      return;
    if (!writes_.put(r.at, p)) throw Failed{ERROR() + " Writing JCPhase (1)"};
  }
  void finish() {
    // Must run after the last add and before the commit, since rows taken by put may still be
    // waiting to be written. A failure here counts like one in add.
    if (!writes_.finish()) throw Failed{ERROR() + " Writing JCPhase (1)"};
  }

 private:
  db::FieldWrites<JCPHASE_Rec> writes_{moveFields()};
};

}  // namespace

// Rounded to cents once, after the multiplication: 12.5 units at 3.333 are 41.6625, so 41.66.
Decimal currentAmount(const Decimal& quantity, const Decimal& unitPrice) { return (quantity * unitPrice).rounded(2); }

// Reads only and opens no transaction. When a read fails the answer is true, so a caller treats
// the job as needing payables rather than overlooking them.
bool unitPriceNeedsPayables(const std::string& jobId) {
  try {
    return anyPayable(phasesOf(jobId), jobId);
  } catch (const Failed&) {
    return true;
  }
}

// The move without an invoice. An unposted unit-price billing of the job stops it with
// Stop::Exists and the batch in existingBatch; that return comes before the first write.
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
    MoveToPrior move;
    // Only phases with current figures are passed on, so the others keep their last billed
    // figures. generateUnitPriceBilling passes every phase and so zeroes the last figures of those
    // it does not bill.
    for (const PhaseRow& r : phasesOf(jobId))
      if (hasCurrent(r.phase)) move.add(r);
    move.finish();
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

// Writes the invoice, its lines, the subcontract payables and the move to prior in one
// transaction, so they stand or fall together. Stop::Exists and Stop::NothingToBill are decided
// before the first write; a later failure rolls everything back and returns a fresh result holding
// just the stop and its text.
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
    const std::vector<PhaseRow> phases = phasesOf(jobId);
    Decimal amount;
    // Only amounts are summed. Phases with quantities but no billed amount, or with amounts that
    // cancel each other, leave zero and end the run.
    for (const PhaseRow& r : phases) amount += Decimal(r.phase.CurrentBilled);
    // A billing of nothing writes nothing: no invoice, no lines, no payables, no move.
    if (amount.isZero()) {
      result.stop = Stop::NothingToBill;
      return result;
    }
    SYSTEMS_Rec sys = companyRow();
    // The chosen batch is kept in the company row, written only when it differs. It belongs to the
    // same transaction, so a failed billing does not change it.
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
    // The job's own customer comes first; the one in the request serves only a job that has none.
    const Long customerId = job.CustomerID != 0 ? Long(job.CustomerID) : req.customerID;
    ARCUST_Rec cust;
    CLEAR(cust);
    if (const db::Read r = db::find(cust, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = customerId; }); !r)
      throw Failed{failureText(r, " Getting ARCust")};
    // Cleared before the lookup, so a batch that is not found reaches receivablesAccount as a
    // blank record. A missing customer, by contrast, ends the run above.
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
    // The cut to 15 characters leaves "Unit Price Bill".
    inv.InvoiceNo = std::string("Unit Price Billing").substr(0, 15);
    inv.EnterDate = TODAY();
    inv.InvoiceDate = TODAY();
    inv.DueDate = dueDate(TODAY(), cust.DueType.clip(), static_cast<long>(Decimal(cust.DueDays).toInt64()));
    inv.JobID = jobId;
    inv.CostCode = "0000000000";
    inv.Amount = amount;
    inv.PreTaxAmount = amount;
    // Counts this invoice together with what was billed before: 5,000 now and 20,000 earlier on a
    // contract of 100,000 give 25. A zero contract is skipped to avoid dividing by it.
    if (!Decimal(job.CurrentContract).isZero())
      inv.PercentBilled = (amount + Decimal(job.Billed)).toDouble() / Decimal(job.CurrentContract).toDouble() * 100;
    if (job.DefaultAIARetainage != 0) {
      // The retainage is a percentage, so 7.5 on an invoice of 2,000.00 holds back 150.00.
      inv.RetentionRate = job.DefaultAIARetainage;
      // The rate is kept as a real; the money is worked out in exact decimals.
      inv.Retention = amount * Decimal::fromDouble(job.DefaultAIARetainage, 4) / Decimal(100);
    }
    inv.IncomeAccount = job.IncomeControl;
    inv.ARAccount = receivablesAccount(batch, cust, sys);
    inv.Memo = sys.DefaultInvoiceMemo;
    // unpostedUnitPriceBatch looks for this mark; it is what makes a second run for the job stop
    // at the first invoice.
    inv.UnitPriceBilling = 1;
    written(db::add(inv), " Inserting ARInvB (3)");
    result.invoiceID = inv.InvoiceID;

    // The lines and the payables are written many to a statement; the codes and vendors the
    // phases name are read once each.
    const bool codesNamed = std::any_of(phases.begin(), phases.end(), [](const PhaseRow& r) {
      return hasCurrent(r.phase) && !phaseCodeName(r.phase).empty();
    });
    // Built in place only when a billed phase names a code; otherwise JCCOST is not read and the
    // lookups below give null.
    const std::optional<CostCodes> codes = codesNamed ? std::optional<CostCodes>(std::in_place, jobId) : std::nullopt;
    std::map<Long, APVENDOR_Rec> vendors;
    // Reads a vendor on first use and answers from the map afterwards. The returned reference
    // stays good while more vendors are added, because a std::map does not move its entries. A
    // vendor that cannot be read ends the run.
    const auto vendorOf = [&](Long id) -> const APVENDOR_Rec& {
      if (const auto it = vendors.find(id); it != vendors.end()) return it->second;
      APVENDOR_Rec v;
      CLEAR(v);
      check(db::find(v, &APVENDOR_Rec::KEYVENDORID, [&](APVENDOR_Rec& k) { k.VendorID = id; }), " Reading APVendor");
      return vendors.emplace(id, v).first->second;
    };
    db::OwnRow<ARDETB_Rec> lineRow;
    db::OwnRow<APINVB_Rec> payableRow;
    // The numbers of the lines and the payables, each taken at once.
    std::int64_t lineCount = 0, payableCount = 0;
    for (const PhaseRow& row : phases) {
      if (!hasCurrent(row.phase)) continue;
      // These counts must follow the same conditions as the writing loop below, since the numbers
      // are reserved from them. Five phases with current figures, two of them with a vendor, give
      // 5 lines for invoice type 1 or 0 for another type, and 2 payables either way.
      lineCount += req.invoiceType == 1;
      const JCCOST_Rec* code = codes ? codes->of(row.phase) : nullptr;
      payableCount += code && code->SubcontractVendor != 0;
    }
    if (!db::reserveAutoInc(lineRow.file(), lineCount)) throw Failed{ERROR() + " Inserting ARDetB"};
    if (!db::reserveAutoInc(payableRow.file(), payableCount)) throw Failed{ERROR() + " Inserting APInvB"};
    // The writers take no row as an argument: add sends what lies in lineRow or payableRow at that
    // moment. Each row is therefore cleared and filled again before its add.
    db::BulkWriter lines(lineRow.file()), payables(payableRow.file());
    MoveToPrior move;
    Long seq = 0;
    for (const PhaseRow& row : phases) {
      const JCPHASE_Rec& p = row.phase;
      if (hasCurrent(p)) {
        // Other invoice types get no lines, only the invoice's total. The payables and the move to
        // prior do not depend on the type.
        if (req.invoiceType == 1) {
          ARDETB_Rec& d = *lineRow;
          CLEAR(d);
          d.InvoiceID = inv.InvoiceID;
          // Counts the lines written, not the phases passed, so a skipped phase leaves no gap in
          // the sequence.
          d.SequenceNo = ++seq;
          d.ItemID = ("Phase " + std::to_string(p.PhaseNumber)).substr(0, 15);
          d.Description = p.Description.clip();
          d.IncomeAccount = p.IncomeAccount.blank() ? job.IncomeControl.clip() : p.IncomeAccount.clip();
          d.Quantity = p.CurrentQuantity;
          d.UnitName = p.UnitName;
          d.UnitPrice = p.UnitPrice;
          // The amount is the phase's stored current figure, not quantity times price worked out
          // again, so the lines add up to the invoice's amount.
          d.Amount = p.CurrentBilled;
          d.TotalAmount = Decimal(p.CurrentBilled).toString(2);
          if (!lines.add()) throw Failed{ERROR() + " Inserting ARDetB"};
        }
        if (const JCCOST_Rec* code = codes ? codes->of(p) : nullptr; code && code->SubcontractVendor != 0) {
          const Long vendorId = code->SubcontractVendor;
          const APVENDOR_Rec& v = vendorOf(vendorId);
          const Decimal qty = p.CurrentQuantity;
          Decimal payable;
          // The phase's own price comes first, then the cost code's, and only when both are zero
          // the amount billed to the customer. 12 units with no phase price and a code price of
          // 4.25 are owed as 51.00.
          if (!Decimal(p.UnitPrice).isZero()) payable = qty * Decimal(p.UnitPrice);
          else if (!Decimal(code->UnitPrice).isZero()) payable = qty * Decimal(code->UnitPrice);
          else payable = p.CurrentBilled;
          payable = payable.rounded(2);
          Decimal retention;
          // The cost code's retention percentage overrides the vendor's; with both zero nothing is
          // held. 10 percent of a payable of 51.00 is 5.10.
          if (!Decimal(code->RetentionPercent).isZero()) retention = payable * Decimal(code->RetentionPercent) / Decimal(100);
          else if (!Decimal(v.RetentionPercent).isZero()) retention = payable * Decimal(v.RetentionPercent) / Decimal(100);
          APINVB_Rec& ap = *payableRow;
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
          // Ties the payable to the receivables invoice it came from, which is why that invoice
          // has to be added first.
          ap.ARInvoiceID = inv.InvoiceID;
          // The vendor's default account is used when filled, otherwise the company's; the second
          // account is chosen on its own in the same way.
          ap.Account1 = v.DefaultAccount1.blank() ? sys.DefaultAPAccount1.clip() : v.DefaultAccount1.clip();
          ap.Account2 = v.DefaultAccount2.blank() ? sys.DefaultAPAccount2.clip() : v.DefaultAccount2.clip();
          if (!payables.add()) throw Failed{ERROR() + " Inserting APInvB"};
          ++result.payables;
        }
      }
      // Outside the test for current figures on purpose of the last figures: a phase not billed
      // now gets them zeroed, so they describe this billing alone.
      move.add(row);
      if (progress) progress();
    }
    // Rows accepted by add may still be waiting in the writers, so each is finished and checked
    // before the commit. Leaving one out could lose its last rows.
    if (!lines.finish()) throw Failed{ERROR() + " Inserting ARDetB"};
    if (!payables.finish()) throw Failed{ERROR() + " Inserting APInvB"};
    move.finish();
  } catch (const Failed& f) {
    t.rollback();
    // Drops the invoice ID and the payable count gathered so far, which name rows the rollback has
    // removed.
    result = UnitPriceResult{};
    result.stop = Stop::Failed;
    result.failure = f.text;
    return result;
  }
  // When set, the hook runs after the last write and before the commit.
  if (posting::runWrittenHook) posting::runWrittenHook();
  if (!t.commit()) {
    result = UnitPriceResult{};
    result.stop = Stop::Failed;
    result.failure = ERROR() + " Inserting ARInvB (3)";
  }
  return result;
}

}  // namespace crv::billing
