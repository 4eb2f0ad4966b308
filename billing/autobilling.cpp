// The automatic billing run: every tagged job's unbilled job-cost transactions priced by its
// billing phases into one unposted T&M invoice, all jobs in one transaction.
//
// A job's transactions are read once, by one range read of the job that reads only the fields
// the billing looks at, and grouped by cost code in memory; its marks, cost-code figures and
// lines are written after the job is priced, the marks a few fields of many rows to a
// statement, each row only as it was read. Nothing is written for a job whose billing comes to 0.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "billing/common.h"
#include "billing/pricing.h"
#include "frame/useractivity.h"
#include "platform/db/narrow.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/jc/jcbillcode.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvmisc/editors.h"

namespace crv::billing {

namespace {

// The dashes over a phase subtotal of the one-line-a-transaction layout.
constexpr std::size_t kSubtotalRule = 40;

std::string textOf(const Decimal& d) { return d.toString(2); }

// The new state planned for one transaction, held in memory until writeMarks. A billed value of 2
// means it sits on an unposted billing and 1 means plainly billed; invoice stays 0 until the
// billing row has been added and has its ID.
struct Mark {
  Byte billed = 0;
  Long invoice = 0;
  Decimal amount;
  bool clearAmount = false;
};

// What the run reads of a job's transactions: all the pricing, the line wording and the
// marks look at.
const db::FieldSet<GLTRANS_Rec>& transactionFields() {
  // The narrow read in bill() is handed this list, so a transaction field that takes(), the
  // sorting or the pricing starts to use has to be added here as well.
  static const db::FieldSet<GLTRANS_Rec> f(
      &GLTRANS_Rec::RecordID, &GLTRANS_Rec::FiscalPeriod, &GLTRANS_Rec::JournalID, &GLTRANS_Rec::TransDate,
      &GLTRANS_Rec::SubsidiaryID, &GLTRANS_Rec::SubsidiaryCode, &GLTRANS_Rec::JobID, &GLTRANS_Rec::CostCode,
      &GLTRANS_Rec::CostType, &GLTRANS_Rec::Quantity, &GLTRANS_Rec::Description, &GLTRANS_Rec::DebitCredit,
      &GLTRANS_Rec::Amount, &GLTRANS_Rec::Billed, &GLTRANS_Rec::VendorID, &GLTRANS_Rec::EmployeeID,
      &GLTRANS_Rec::APInvoiceID, &GLTRANS_Rec::APDetailID, &GLTRANS_Rec::ItemID, &GLTRANS_Rec::BillingAmount,
      &GLTRANS_Rec::BillingInvoiceID);
  return f;
}

// The billed mark: its state, the billing it belongs to and what it billed.
const db::FieldSet<GLTRANS_Rec>& markFields() {
  static const db::FieldSet<GLTRANS_Rec> f(&GLTRANS_Rec::Billed, &GLTRANS_Rec::BillingInvoiceID,
                                           &GLTRANS_Rec::BillingAmount);
  return f;
}

// One object serves the whole run. The lines, marks, cost-code sums and row positions start afresh
// with each job, while the answers in unposted_ carry over from job to job. The constructor
// arguments are kept by reference and must outlive the object.
class JobRun {
 public:
  JobRun(const AutoBillingSettings& s, const AutoBillingLimits& l, const SYSTEMS_Rec& sys, ChargeRateFlags& flags,
         Lookups& rows, const std::function<void()>& progress)
      : s_(s), l_(l), sys_(sys), flags_(flags), rows_(rows), progress_(progress) {}

  // Bills one job; the billing it created, if any.
  std::optional<CreatedBilling> bill(const JCHEADER_Rec& job, Long customerId) {
    const std::string jobId = job.JobID.clip();
    // A cost-code length that cannot read the job's billing codes would bill nothing and say
    // only that there was nothing to bill.
    if (auto misfit = billingCodeMisfit(jobId)) throw Failed{*misfit};
    // Zeroing CurrentBilling first lets the later update add to a clean 0. It happens before any
    // pricing, so a job that ends without a billing is also left with CurrentBilling at 0. Rows
    // already at 0 return false and are not changed.
    check(db::updateEach(&JCCOST_Rec::KEYJOBID, [&](JCCOST_Rec& k) { k.JobID = jobId; },
                         [&](const JCCOST_Rec& c) { return c.JobID.clip() == jobId; },
                         [](JCCOST_Rec& c) {
                           if (Decimal(c.CurrentBilling).isZero()) return false;
                           c.CurrentBilling = 0;
                           return true;
                         }),
          " Saving JCCost");
    ARCUST_Rec cust;
    CLEAR(cust);
    check(db::find(cust, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = customerId; }), " Getting ARCust");
    ARBATCH_Rec batch;
    CLEAR(batch);
    const UShort batchId = s_.batch;
    check(db::find(batch, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = batchId; }), " Getting ARBatch");

    ARINVB_Rec inv;
    CLEAR(inv);
    inv.BatchNo = std::to_string(s_.batch);
    inv.CustomerID = customerId;
    inv.Terms = cust.DueTerms;
    inv.EnterDate = TODAY();
    inv.Type = 1;
    inv.InvoiceDate = TODAY();
    inv.DueDate = dueDate(TODAY(), cust.DueType.clip(), static_cast<long>(Decimal(cust.DueDays).toInt64()));
    inv.JobID = jobId;
    // saveBilledMarks treats this same all-zero code like a blank one and passes over such
    // transactions.
    inv.CostCode = "0000000000";
    inv.IncomeAccount = job.IncomeControl;
    inv.ARAccount = receivablesAccount(batch, cust, sys_);
    inv.Memo = sys_.DefaultInvoiceMemo;

    lines_.clear();
    marks_.clear();
    costBilled_.clear();
    // total adds up the rounded amounts put on the lines, so the invoice agrees with its detail.
    // markup gathers unrounded shares and is rounded once, after the last phase.
    Decimal total, markup;
    // With both limits set the text names the date, then "and", then the period. The line is built
    // before anything is priced, but it is stored only if the job's total is not 0.
    if (l_.byDate || l_.byPeriod) {
      std::string text = "Billing for costs incurred through";
      if (l_.byDate) text += " " + shortDate(l_.toDate);
      if (l_.byDate && l_.byPeriod) text += " and";
      if (l_.byPeriod) text += " Fiscal Period " + l_.toPeriodText;
      ARDETB_Rec& t = newLine();
      t.TextFlag = 1;
      t.Text = text;
      t.Description = text.substr(0, 150);
    }

    // The job's transactions, read once, by cost code.
    std::map<std::string, std::vector<GLTRANS_Rec>> byCode;
    positions_.clear();
    // Grouping is by the clipped SubsidiaryCode alone; whether a row may be billed is decided
    // later by takes(). The vectors do not change after this read, which keeps the pointers
    // collected from them below valid.
    check(db::forEachNarrow(transactionFields(), &GLTRANS_Rec::KEYJOBID, 1, [&](GLTRANS_Rec& k) { k.JobID = jobId; },
                            [&](const GLTRANS_Rec& g, const db::RowAt& at) {
                              byCode[g.SubsidiaryCode.clip()].push_back(g);
                              // Where the row lies and as which version, so its mark is written
                              // without reading it again.
                              positions_[g.RecordID] = at;
                            }),
          " Reading GLTrans");

    std::vector<JCPHASE_Rec> phases;
    // The phases are collected in full before the loop, so the updates to JCPHASE inside it do not
    // run in the middle of this read.
    check(db::collect(phases, &JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = jobId; },
                      [&](const JCPHASE_Rec& p) { return p.JobID.clip() == jobId; }),
          " Reading JCPhase");
    // 0 stands for none yet. The final value is stored as the invoice's AutoBillPosition, and
    // repairBillingLinks takes a non-zero position there as the sign of an automatic billing.
    Long lowest = 0;
    for (JCPHASE_Rec& phase : phases) {
      // The corrected methods are used for pricing at once and also saved. The update finds the
      // row again by RecordID and copies just the six flags, leaving its other fields as the table
      // has them. This is saved even when the job then bills nothing.
      if (resetInvalidMethods(phase)) {
        const Long id = phase.RecordID;
        const JCPHASE_Rec fixed = phase;
        written(db::update(&JCPHASE_Rec::KEYRECORDID, [&](JCPHASE_Rec& k) { k.RecordID = id; },
                           [&](JCPHASE_Rec& p) {
                             p.LaborFlag = fixed.LaborFlag;
                             p.MaterialFlag = fixed.MaterialFlag;
                             p.SubcontractFlag = fixed.SubcontractFlag;
                             p.EquipmentFlag = fixed.EquipmentFlag;
                             p.GeneralFlag = fixed.GeneralFlag;
                             p.BurdenFlag = fixed.BurdenFlag;
                             return true;
                           }),
                " Writing JCPhase");
      }
      Decimal phaseAmount, phaseQuantity;
      // A phase without any billing method skips its codes, so its amount stays 0 and it adds no
      // line.
      if (anyMethod(phase)) {
        std::vector<JCBILLCODE_Rec> codes;
        const Long phaseId = phase.RecordID;
        check(db::collect(codes, &JCBILLCODE_Rec::KEYJCPRECORD, [&](JCBILLCODE_Rec& k) { k.JCPRecordID = phaseId; },
                          [&](const JCBILLCODE_Rec& b) { return b.JCPRecordID == phaseId; }),
              " Reading JCBillCode");
        for (const JCBILLCODE_Rec& code : codes) {
          const std::string code14 = code.CostCode.clip();
          // The keys of byCode are clipped, so trailing blanks must come off here too or the
          // lookup would miss the group.
          std::string sub = subsidiaryCode(jobId, code14);
          while (!sub.empty() && sub.back() == ' ') sub.pop_back();
          auto found = byCode.find(sub);
          if (found == byCode.end()) continue;
          std::vector<const GLTRANS_Rec*> taken;
          // takes() does more than test: it also notes stale billing links in staleLinks_. It
          // therefore has to be called for the whole group, not just until some row is found.
          for (const GLTRANS_Rec& g : found->second)
            if (takes(g)) taken.push_back(&g);
          // Oldest first, with RecordID settling equal dates, so the lines of the transaction
          // layout come out in a fixed order.
          std::stable_sort(taken.begin(), taken.end(), [](const GLTRANS_Rec* a, const GLTRANS_Rec* b) {
            return a->TransDate != b->TransDate ? a->TransDate < b->TransDate : a->RecordID < b->RecordID;
          });
          for (const GLTRANS_Rec* g : taken) {
            // IDs are compared as unsigned numbers. A transaction that is then priced at 0 still
            // counts here, because the test for 0 comes after.
            if (lowest == 0 || static_cast<ULong>(g->RecordID) < static_cast<ULong>(lowest)) lowest = g->RecordID;
            const Decimal billing = priceTransaction(*g, phase, code14, cust.PriceLevel, rows_, flags_);
            // Priced at 0, the transaction gets no mark and stays unbilled, so a later run can
            // pick it up again.
            if (billing.isZero()) continue;
            const std::string type = g->CostType.clip();
            const char letter = type.empty() ? ' ' : type[0];
            // If a billing of 120 is split into 100 for the line and 20 markup, phaseAmount grows
            // by 100 and markup by 20, while the mark and the cost-code figure below take the full
            // 120.
            const Split split =
                splitAmount(s_.separateMarkup, letter, phaseMethod(phase, costTypeIndex(letter)), billing, signedCost(*g));
            markup += split.markup;
            phaseAmount += split.line;
            phaseQuantity += signedQuantity(*g);
            // The invoice is still unknown, so 0 holds its place until the billing has been
            // inserted.
            marks_[g->RecordID] = Mark{2, 0, billing};
            costBilled_[g->SubsidiaryCode.clip()] += billing;
            if (s_.layout == 'T') {
              // In this layout the line itself is rounded and added to total. A share such as
              // 0.004 rounds to 0 and gets no line, though its mark and cost-code sum above
              // remain.
              const Decimal line = Decimal(split.line).rounded(2);
              if (line.isZero()) continue;
              JCCOST_Rec costRow;
              const std::string key = g->SubsidiaryCode.clip();
              // The cost row supplies wording and the unit name only; without it the line is still
              // billed.
              const bool haveCost =
                  static_cast<bool>(db::find(costRow, &JCCOST_Rec::KEYRECORDID, [&](JCCOST_Rec& k) { k.RecordID = key; }));
              ARDETB_Rec& d = newLine();
              d.Description = lineDescription(*g, haveCost ? &costRow : nullptr, s_.apFormat, s_.timeFormat, rows_);
              const Decimal qty = signedQuantity(*g);
              // A quantity of 0 becomes 1, which keeps the division below possible: a line of 50
              // without a quantity shows as 1 at 50.
              d.Quantity = qty.isZero() ? Decimal(1) : qty;
              if (haveCost) d.UnitName = costRow.UnitName;
              // The price of what the line bills: with the markup split off, the line is at
              // cost and the markup line carries the rest.
              d.UnitPrice = line / Decimal(d.Quantity);
              d.Amount = line;
              d.TotalAmount = textOf(line);
              // The phase's own income account goes first, and the job's income control account
              // fills in when that is blank.
              d.IncomeAccount = phase.IncomeAccount.blank() ? job.IncomeControl.clip() : phase.IncomeAccount.clip();
              total += line;
            }
          }
        }
      }
      // Rounding comes before the tests for 0, so a phase whose amount is below half a cent gets
      // neither a line nor a subtotal.
      phaseAmount = phaseAmount.rounded(2);
      // Layout P bills the phase as a single line that adds to total. Otherwise the phase gets a
      // text subtotal, which must not add to total because its transactions were already counted
      // one by one.
      if (s_.layout == 'P') {
        if (!phaseAmount.isZero()) {
          ARDETB_Rec& d = newLine();
          d.ItemID = "Auto-Bill";
          d.Description = phase.Description.clip();
          if (s_.quantities) d.Quantity = phaseQuantity;
          // A price needs a quantity to divide by: 150 over a quantity of 3 gives 50, while a
          // phase with quantity 0 shows no unit price.
          if (s_.unitPrices && !phaseQuantity.isZero()) d.UnitPrice = phaseAmount / phaseQuantity;
          d.Amount = phaseAmount;
          d.TotalAmount = textOf(phaseAmount);
          d.IncomeAccount = phase.IncomeAccount.blank() ? job.IncomeControl.clip() : phase.IncomeAccount.clip();
          total += phaseAmount;
        }
      } else if (!phaseAmount.isZero()) {
        std::string formatted = EDITCURRENCY(phaseAmount, "Amount", "").clip();
        // Removes leading blanks of the edited amount so that it follows "Total: " directly; if it
        // were all blanks, npos makes this erase the whole string.
        formatted.erase(0, formatted.find_first_not_of(' '));
        ARDETB_Rec& d = newLine();
        d.TextFlag = 1;
        // The rule keeps to one line in the narrowest description column of the invoice formats.
        const std::string text = std::string(kSubtotalRule, '-') + "\r\n" + phase.Description.clip() + " Total: " +
                                 formatted + "\r\n";
        d.Text = text;
        d.Description = (phase.Description.clip() + " Total: " + formatted).substr(0, 150);
      }
      // Reports one step for each phase, including phases that billed nothing; an empty function
      // is allowed.
      if (progress_) progress_();
    }
    // Rounding the sum once avoids piling up rounding differences: three shares of 0.333 give
    // 0.999 and so 1.00, not 0.99.
    markup = markup.rounded(2);
    if (!markup.isZero()) {
      ARDETB_Rec& d = newLine();
      d.ItemID = "MARKUP";
      d.Description = flags_.labor && flags_.equipment
                          ? "Billing Markup (excludes Labor and Equipment billed at set Charge Rates)"
                          : flags_.labor     ? "Billing Markup (excludes Labor billed at set Charge Rates)"
                          : flags_.equipment ? "Billing Markup (excludes Equipment billed at set Charge Rates)"
                                             : "Billing Markup";
      d.Quantity = 1;
      d.UnitPrice = markup;
      d.Amount = markup;
      d.TotalAmount = textOf(markup);
      d.IncomeAccount = job.IncomeControl;
      total += markup;
    }

    // Transactions whose billing has left the unposted batch become plainly billed, whatever
    // this job's billing comes to.
    for (const auto& [id, m] : staleLinks_) marks_[id] = m;
    std::optional<CreatedBilling> created;
    // The test is for 0, not for a positive amount, so a job whose credits outweigh its costs also
    // gets a billing, with a negative total.
    if (!total.isZero()) {
      inv.AutoBillPosition = lowest;
      inv.Amount = total;
      inv.PreTaxAmount = total;
      std::string number = s_.invoiceNumber;
      // The number is taken only once the job is sure to have a billing, so jobs that come to 0
      // use none up. With other numbering settings the invoice number from the settings is used as
      // it stands.
      if (s_.numbering == 1) written(takeInvoiceNumber(number), " Saving Systems");
      inv.InvoiceNo = number;
      // The header has to go in before the lines and marks, since both take the InvoiceID it has
      // after the insert.
      written(db::add(inv), " Inserting ARInvB");
      Long seq = 0;
      for (ARDETB_Rec& d : lines_) {
        d.InvoiceID = inv.InvoiceID;
        d.SequenceNo = ++seq;
        written(db::add(d), " Inserting ARDetB");
      }
      // Marks with billed 1 come from stale links and keep invoice 0, which takes them off the
      // billing they once belonged to.
      for (auto& [id, m] : marks_)
        if (m.billed == 2) m.invoice = inv.InvoiceID;
      // CurrentBilling was set to 0 at the start and so ends as this billing's amount, while
      // BilledToDate accumulates: with 500 billed before and 120 now, they become 120 and 620.
      for (const auto& [key, amount] : costBilled_)
        check(db::update(&JCCOST_Rec::KEYRECORDID, [&](JCCOST_Rec& k) { k.RecordID = key; },
                         [&](JCCOST_Rec& c) {
                           c.CurrentBilling = Decimal(c.CurrentBilling) + amount;
                           c.BilledToDate = Decimal(c.BilledToDate) + amount;
                           return true;
                         }),
              " Saving JCCost");
      created = CreatedBilling{jobId, job.JobName.clip(), total, inv.InvoiceID};
      std::string log = "Created billing #" + inv.InvoiceNo.padded() + " for job " + jobId + ", customer (" +
                        std::to_string(customerId) + ") " + cust.CustomerName.clip() + " for " + money(total);
      written(ar::logUserActivity("AR Automatic Job Billing", log), " Inserting UserLog");
    } else {
      // Without an invoice the new marks are dropped and those transactions stay unbilled, for
      // example a cost and its reversal that cancel out. The marks for stale links are kept and
      // still written.
      std::erase_if(marks_, [](const auto& e) { return e.second.billed == 2; });
    }
    writeMarks(jobId);
    // Cleared here, after the marks are written, so the next job does not pick up this job's stale
    // links.
    staleLinks_.clear();
    return created;
  }

 private:
  const AutoBillingSettings& s_;
  const AutoBillingLimits& l_;
  const SYSTEMS_Rec& sys_;
  ChargeRateFlags& flags_;
  Lookups& rows_;
  const std::function<void()>& progress_;
  std::vector<ARDETB_Rec> lines_;
  std::map<Long, Mark> marks_;
  // Filled by takes() while a job is being priced and merged into marks_ afterwards, so that these
  // corrections survive a total of 0.
  std::map<Long, Mark> staleLinks_;
  std::map<std::string, Decimal> costBilled_;
  // Remembers for each invoice ID whether it is in the unposted batch file, so many transactions
  // of one billing cost a single lookup.
  std::map<Long, bool> unposted_;
  std::unordered_map<Long, db::RowAt> positions_;

  // The reference holds only until the next call, because growing the vector may move the lines.
  // Fill in one line completely before asking for another.
  ARDETB_Rec& newLine() {
    lines_.emplace_back();
    CLEAR(lines_.back());
    return lines_.back();
  }

  bool unpostedInvoice(Long id) {
    auto it = unposted_.find(id);
    if (it == unposted_.end()) {
      const db::Read r = db::exists(&ARINVB_Rec::KEYINVOICEID, [&](ARINVB_Rec& k) { k.InvoiceID = id; });
      // The read is checked before its answer is stored, so a failed read is not remembered as an
      // invoice that has left the batch.
      check(r, " Reading ARInvB");
      it = unposted_.emplace(id, static_cast<bool>(r)).first;
    }
    return it->second;
  }

  // Decides whether a transaction can go on this billing, judging by the row as it was read. The
  // stale-link test stands before the period and date limits, so such links are noted even for
  // transactions outside them.
  bool takes(const GLTRANS_Rec& g) {
    if (g.SubsidiaryID.clip() != "J") return false;
    if (g.Billed == 2 && !unpostedInvoice(g.BillingInvoiceID)) {
      // The invoice is no longer unposted, so the transaction becomes plainly billed with no link,
      // keeps the amount it was billed at, and is not billed again.
      staleLinks_[g.RecordID] = Mark{1, 0, Decimal(g.BillingAmount)};
      return false;
    }
    if (g.Billed != 0) return false;
    if (l_.byPeriod) {
      const long fp = static_cast<long>(Decimal(g.FiscalPeriod).toInt64());
      // Both ends count as inside: limits of 3 to 5 take periods 3, 4 and 5. The date limits below
      // work the same way.
      if (fp < l_.fromPeriod || fp > l_.toPeriod) return false;
    }
    if (l_.byDate && (g.TransDate < l_.fromDate || g.TransDate > l_.toDate)) return false;
    return true;
  }

  // Every mark the job's billing set, written where its row lies (found by the job's one read)
  // and only as that read found it. A mark that leaves the billing keeps the amount it billed.
  void writeMarks(const std::string&) {
    db::FieldWrites<GLTRANS_Rec> writes(markFields());
    GLTRANS_Rec g;
    CLEAR(g);
    for (const auto& [id, m] : marks_) {
      const auto at = positions_.find(id);
      if (at == positions_.end()) continue;
      // One record is reused for all the marks. That works because the three fields of
      // markFields() are set anew each time and no others are handed to the write.
      g.Billed = m.billed;
      g.BillingInvoiceID = m.invoice;
      g.BillingAmount = m.amount;
      if (!writes.put(at->second, g)) throw Failed{ERROR() + " Saving GLTrans Record"};
    }
    // put() may hold rows back to write them together, so finish() is needed to send the rest and
    // to learn whether that succeeded. Either failure throws and ends the whole run.
    if (!writes.finish()) throw Failed{ERROR() + " Saving GLTrans Record"};
  }
};

}  // namespace

// Lists the cost codes of the open jobs given that no billing code of the same job covers, and
// counts those jobs' phases. Missing and closed jobs are passed over.
UnassignedCodes unassignedCodes(const std::vector<Long>& jobRecordIds) {
  UnassignedCodes out;
  for (auto it = jobRecordIds.rbegin(); it != jobRecordIds.rend(); ++it) {
    JCHEADER_Rec job;
    const Long rid = *it;
    if (!db::find(job, &JCHEADER_Rec::KEYRECORDID, [&](JCHEADER_Rec& k) { k.RecordID = rid; }) || job.Closed == 1) continue;
    const std::string jobId = job.JobID.clip();
    // Built from the job's billing codes before its cost rows are walked, since each cost row is
    // tested against it.
    std::set<std::string> assigned;
    (void)db::forEach(&JCBILLCODE_Rec::KEYJOBCODE, [&](JCBILLCODE_Rec& k) { k.JobID = jobId; },
                      [&](const JCBILLCODE_Rec& b) { return b.JobID.clip() == jobId; },
                      [&](const JCBILLCODE_Rec& b) { assigned.insert(b.CostCode.clip()); });
    (void)db::forEach(&JCCOST_Rec::KEYJOBID, [&](JCCOST_Rec& k) { k.JobID = jobId; },
                      [&](const JCCOST_Rec& c) { return c.JobID.clip() == jobId; },
                      [&](const JCCOST_Rec& c) {
                        if (!assigned.contains(c.CostCode.clip())) out.codes.emplace_back(jobId, c.CostCode.clip());
                      });
    (void)db::forEach(&JCPHASE_Rec::KEYJOBID, [&](JCPHASE_Rec& k) { k.JobID = jobId; },
                      [&](const JCPHASE_Rec& p) { return p.JobID.clip() == jobId; }, [&](const JCPHASE_Rec&) { ++out.phases; });
  }
  // Sorts by job and then by code, whatever order the jobs were given in.
  std::sort(out.codes.begin(), out.codes.end());
  return out;
}

// Bills the jobs in the order given, inside one transaction: if one fails, the billings of the
// jobs before it are undone too, and created comes back empty.
AutoBillingResult runAutoBilling(const std::vector<JobToBill>& jobs, const AutoBillingSettings& settings,
                                 const AutoBillingLimits& limits, const std::function<void()>& progress) {
  AutoBillingResult result;
  // These are the tables the run writes, from the invoice and its lines to the next invoice number
  // and the user log. A step that writes to another table needs it added here.
  db::Transaction t({ARINVB, ARDETB, JCCOST, GLTRANS, JCPHASE, SYSTEMS, USERLOG});
  if (!t) {
    result.stop = Stop::Busy;
    result.failure = ERROR();
    return result;
  }
  const SYSTEMS_Rec sys = companyRow();
  // The flags and the lookups are shared by all jobs of the run.
  ChargeRateFlags flags;
  Lookups rows;
  JobRun run(settings, limits, sys, flags, rows, progress);
  try {
    for (const JobToBill& j : jobs) {
      JCHEADER_Rec job;
      const Long rid = j.recordID;
      const db::Read r = db::find(job, &JCHEADER_Rec::KEYRECORDID, [&](JCHEADER_Rec& k) { k.RecordID = rid; });
      // A failed read stops the run, whereas a job that is merely missing or closed is skipped on
      // the next line.
      check(r, " Reading JCHeader");
      if (!r || job.Closed == 1) continue;
      if (auto created = run.bill(job, j.customerID)) result.created.push_back(*created);
    }
  } catch (const Failed& f) {
    t.rollback();
    result.stop = Stop::Failed;
    // The text goes back to the caller in the result; a Failed does not leave this function.
    result.failure = f.text;
    result.created.clear();
    return result;
  }
  if (!t.commit()) {
    result.stop = Stop::Failed;
    result.failure = ERROR() + " Committing the billing";
    result.created.clear();
  }
  return result;
}

// Clears the billing link of transactions whose invoice cannot be confirmed as an automatic
// billing of the same job. Returns how many were cleared, or -1 with the reason in failure.
long repairBillingLinks(std::string& failure) {
  db::Transaction t({GLTRANS});
  if (!t) {
    failure = ERROR();
    return -1;
  }
  long cleared = 0;
  // A link holds if the unposted or the posted invoice of that ID has a non-zero AutoBillPosition
  // and the same job. A transaction of job A that points to an invoice of job B loses its link.
  const auto keeps = [](const GLTRANS_Rec& g) {
    const Long id = g.BillingInvoiceID;
    const std::string job = g.JobID.clip();
    ARINVB_Rec b;
    if (db::find(b, &ARINVB_Rec::KEYINVOICEID, [&](ARINVB_Rec& k) { k.InvoiceID = id; }) && b.AutoBillPosition != 0 &&
        b.JobID.clip() == job)
      return true;
    ARINV_Rec p;
    return db::find(p, &ARINV_Rec::KEYINVOICEID, [&](ARINV_Rec& k) { k.InvoiceID = id; }) && p.AutoBillPosition != 0 &&
           p.JobID.clip() == job;
  };
  // The empty key setter and the condition that is always true make this walk the whole table
  // rather than one job.
  const db::Read r = db::updateEach(&GLTRANS_Rec::KEYJOBID, [](GLTRANS_Rec&) {},
                                    [](const GLTRANS_Rec&) { return true; },
                                    [&](GLTRANS_Rec& g) {
                                      // The cheap tests come first, so invoices are looked up only
                                      // for rows that have both a job and a link. Just the link is
                                      // cleared; the billed state and the amount stay as they are.
                                      if (g.JobID.blank() || g.BillingInvoiceID == 0 || keeps(g)) return false;
                                      g.BillingInvoiceID = 0;
                                      ++cleared;
                                      return true;
                                    });
  if (r.failed() || !t.commit()) {
    failure = failureText(r, " Saving GLTrans");
    return -1;
  }
  return cleared;
}

// Makes the job's billed marks match the given list. The list must be complete, because a
// transaction left out of it is unmarked. Rows that may not be unmarked are counted in refused,
// and that alone does not make the call fail.
bool saveBilledMarks(const std::string& jobId, const std::vector<Long>& marked, long& refused, std::string& failure) {
  refused = 0;
  const std::set<Long> tagged(marked.begin(), marked.end());
  db::Transaction t({GLTRANS});
  if (!t) {
    failure = ERROR();
    return false;
  }
  const db::Read r = db::updateEach(
      &GLTRANS_Rec::KEYJOBID, [&](GLTRANS_Rec& k) { k.JobID = jobId; },
      [&](const GLTRANS_Rec& g) { return g.JobID.clip() == jobId; },
      [&](GLTRANS_Rec& g) {
        const std::string code = g.CostCode.clip();
        // Transactions without a real cost code are left alone, whether they are in the list or
        // not.
        if (code.empty() || code == "0000000000") return false;
        bool changed = false;
        // State 2 without an invoice belongs to no billing, so it goes back to unbilled first. The
        // tests below then see 0: a row in the list becomes 1, and one outside it stays at 0.
        if (g.Billed == 2 && g.BillingInvoiceID == 0) {
          g.Billed = 0;
          g.BillingAmount = 0;
          changed = true;
        }
        const bool isMarked = tagged.contains(g.RecordID);
        if (isMarked && g.Billed == 0) {
          g.Billed = 1;
          changed = true;
        } else if (!isMarked && g.Billed == 1) {
          g.Billed = 0;
          g.BillingInvoiceID = 0;
          changed = true;
        } else if (!isMarked && g.Billed == 2) {
          const Long id = g.BillingInvoiceID;
          // While its billing is still unposted the transaction keeps its mark and counts as
          // refused. Once that invoice is gone from the unposted file, the mark and the link can
          // be cleared.
          if (db::exists(&ARINVB_Rec::KEYINVOICEID, [&](ARINVB_Rec& k) { k.InvoiceID = id; })) {
            ++refused;
          } else {
            g.Billed = 0;
            g.BillingInvoiceID = 0;
            changed = true;
          }
        }
        return changed;
      });
  if (r.failed()) {
    failure = failureText(r, " Saving GLTrans");
    return false;
  }
  if (!t.commit()) {
    failure = ERROR() + " Saving GLTrans";
    return false;
  }
  return true;
}

}  // namespace crv::billing
