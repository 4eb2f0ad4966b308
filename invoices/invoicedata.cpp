/*
 * Does the data work behind invoice forms and batches: assigns automatic invoice numbers, works
 * out and writes finance charges, shifts the dates of unposted invoices and spreads retention over
 * a job's invoices. Routines that write open a transaction, and leaving one without commit()
 * undoes its work. A number is first proposed by a plain read and taken from the settings' counter
 * only at the save. Finance charges run in two steps, candidates first and writing second.
 * RetentionAssignment must be loaded before its rows can change; it then keeps each invoice's
 * retention-to-be-posted in step with them.
 */
#include "invoices/invoicedata.h"

#include <algorithm>
#include <map>
#include <set>
#include <span>

#include "invoices/billingmath.h"
#include "frame/useractivity.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/suite/crvmisc/invoicestatus.h"

namespace crv::ar {

namespace {

constexpr int kWaitSeconds = 5;

// The company settings; blank when there are none.
db::Read companySettings(SYSTEMS_Rec& s) {
  CLEAR(s);
  // No key value is set and every row is accepted, so the first record in RecordID order serves as
  // the settings.
  return db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
}

std::string trimmedLeft(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

// Blanks around the number are allowed, but a sign, letter or dash is not: " 1042" passes, while
// "A-7" and an empty text do not.
bool digitsOnly(std::string_view s) {
  s = clipView(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// ---- invoice numbers ------------------------------------------------------------------------

std::string proposeInvoiceNumber(ULong& proposed) {
  SYSTEMS_Rec s;
  // Zero means nothing was proposed; takeInvoiceNumber and invoiceNumberAhead then leave the
  // form's number alone.
  proposed = 0;
  if (!companySettings(s) || !s.AutoNumberARInvoices) return {};
  // The counter is read but not advanced, so two open forms can show the same number until one of
  // them is saved.
  proposed = s.NextARInvoice;
  return proposed == 0 ? std::string() : std::to_string(proposed);
}

// Takes the next number only if the form still shows the proposed one. With 1042 proposed and the
// counter meanwhile at 1043, the invoice gets 1043, the counter goes to 1044 and changed is set. A
// typed "A-7" comes back as it is and the counter stays.
InvoiceNumberTaken takeInvoiceNumber(std::string_view current, ULong proposed) {
  InvoiceNumberTaken out;
  out.number = std::string(clipView(current));
  // A failure answers with the number as it stood on the form, so the caller has nothing to put
  // back.
  const auto failed = [&] {
    out.ok = false;
    out.changed = false;
    out.number = std::string(clipView(current));
    return out;
  };
  // Inside a save's transaction the number is taken as part of it.
  db::Transaction t({SYSTEMS}, kWaitSeconds);
  if (!t) return failed();
  SYSTEMS_Rec s;
  const db::Read found = companySettings(s);
  if (found.failed()) return failed();
  // digitsOnly has to come first, as stoull throws on text without digits. The comparison is by
  // value, so "01042" still counts as the proposed 1042.
  const bool kept = digitsOnly(current) && std::stoull(trimmedLeft(out.number)) == proposed;
  if (!found || !s.AutoNumberARInvoices || !kept || proposed == 0) {
    t.commit();  // nothing written
    return out;
  }
  ULong taken = 0;
  const db::Read written = db::update(
      &SYSTEMS_Rec::KEYRECORDID, [&](SYSTEMS_Rec& k) { k.RecordID = s.RecordID; },
      [&](SYSTEMS_Rec& row) {
        // Taken from the row being updated and not from the earlier read, so the number given out
        // and the counter written belong together.
        taken = row.NextARInvoice;
        row.NextARInvoice = taken + 1;
        return true;
      });
  // The number is handed out only after the commit; before that the counter's step could still be
  // undone.
  if (!written || !t.commit()) return failed();
  out.changed = taken != proposed;
  out.number = std::to_string(taken);
  return out;
}

// Looks without writing whether the counter has moved since the proposal. With 1042 proposed and
// the counter at 1045 it answers moved with "1045"; the number is still free for others until
// takeInvoiceNumber takes it. A typed number, or settings that cannot be read, answer not moved.
InvoiceNumberAhead invoiceNumberAhead(std::string_view current, ULong proposed) {
  InvoiceNumberAhead out;
  out.number = std::string(clipView(current));
  out.proposed = proposed;
  SYSTEMS_Rec s;
  if (proposed == 0 || !digitsOnly(current) || std::stoull(trimmedLeft(out.number)) != proposed) return out;
  if (!companySettings(s) || !s.AutoNumberARInvoices || s.NextARInvoice == proposed) return out;
  out.moved = true;
  out.proposed = s.NextARInvoice;
  out.number = std::to_string(s.NextARInvoice);
  return out;
}

std::string invoiceNumberChangeText(std::string_view from, std::string_view to) {
  return "The automatically assigned Invoice Number will be changed |from " + std::string(clipView(from)) + " to " +
         std::string(clipView(to)) + ".";
}

db::Read postedInvoiceNumberHolder(std::string_view number, InvoiceNumberHolder& out) {
  // Both sides are compared in capitals, so "ab12" is held by a stored "AB12".
  const std::string wanted = UPPER(std::string(clipView(number)));
  ARINV_Rec i;
  const db::Read r = db::first(
      i, &ARINV_Rec::KEYINVOICENO, [&](ARINV_Rec& k) { k.InvoiceNo = std::string(number); },
      [&](const ARINV_Rec& row) { return UPPER(row.InvoiceNo.clip()) == wanted; });
  // The batch stays empty for a posted invoice; the unposted lookup fills it. Without a match, out
  // is left untouched.
  if (r) out = InvoiceNumberHolder{i.InvoiceNo.clip(), i.CustomerID, {}, i.InvoiceDate};
  return r;
}

// Walks all rows with the number instead of stopping at the first, because the first may be the
// invoice being saved.
db::Read unpostedInvoiceNumberHolder(std::string_view number, Long self, InvoiceNumberHolder& out) {
  const std::string wanted = UPPER(std::string(clipView(number)));
  bool found = false;
  const db::Read r = db::forEach(
      &ARINVB_Rec::KEYINVOICENO, [&](ARINVB_Rec& k) { k.InvoiceNo = std::string(number); },
      [&](const ARINVB_Rec& row) { return UPPER(row.InvoiceNo.clip()) == wanted; },
      [&](const ARINVB_Rec& row) {
        // Returning true goes on to the next row; the invoice's own record is no duplicate.
        if (row.InvoiceID == self) return true;
        out = InvoiceNumberHolder{row.InvoiceNo.clip(), row.CustomerID, row.BatchNo.clip(), row.InvoiceDate};
        found = true;
        return false;
      });
  if (r.failed()) return r;
  // The answer is built from found, since a walk that met only the invoice itself must report
  // None.
  return db::Read{found ? db::Read::Outcome::Found : db::Read::Outcome::None, 0, {}};
}

// Checks for duplicates only when taking the number changed it: the new number was not on the
// form, so no earlier check of the form's number covers it.
InvoiceNumberAtSave takeInvoiceNumberAtSave(std::string_view current, ULong proposed, bool checkDuplicates,
                                            Long self) {
  InvoiceNumberAtSave out;
  out.taken = takeInvoiceNumber(current, proposed);
  if (!out.taken.ok || !out.taken.changed || !checkDuplicates) return out;
  InvoiceNumberHolder holder;
  const db::Read posted = postedInvoiceNumberHolder(out.taken.number, holder);
  // The unposted invoices are searched only when the posted search ran and found nothing;
  // otherwise its result is carried over and holder keeps the posted invoice.
  const db::Read unposted =
      posted || posted.failed() ? posted : unpostedInvoiceNumberHolder(out.taken.number, self, holder);
  // A lookup that failed proves nothing about the number, so the whole result is reported as not
  // ok.
  if (posted.failed() || unposted.failed()) out.taken.ok = false;
  out.duplicate = static_cast<bool>(posted) || static_cast<bool>(unposted);
  return out;
}

// ---- finance charges ------------------------------------------------------------------------

namespace {

// A blank date matches no month, and comparing the year keeps last March apart from this March.
bool sameMonth(Date a, Date b) { return a.value > 0 && MONTH(a) == MONTH(b) && YEAR(a) == YEAR(b); }

// Whether one of the customer's invoices (of `Inv`) dated in today's month has a finance
// charge line (of `Line`).
template <class Inv, class Line>
db::Read financeChargeIn(Long customerId, Date today) {
  // The ids are gathered first and the lines read afterwards, so no line walk runs inside the
  // invoice walk.
  std::vector<Long> ids;
  const db::Read r = db::forEach(
      &Inv::KEYCUSTOMERID, [&](Inv& k) { k.CustomerID = customerId; },
      [&](const Inv& i) { return i.CustomerID == customerId; },
      [&](const Inv& i) {
        if (sameMonth(i.InvoiceDate, today)) ids.push_back(i.InvoiceID);
      });
  if (r.failed()) return r;
  for (Long id : ids) {
    bool charged = false;
    const db::Read l = db::forEach(
        &Line::KEYINVOICEID, [id](Line& k) { k.InvoiceID = id; }, [id](const Line& d) { return d.InvoiceID == id; },
        [&](const Line& d) {
          charged = d.FinanceCharge != 0;
          // False ends the walk, so the first finance charge line settles the question.
          return !charged;
        });
    if (l.failed()) return l;
    if (charged) return db::Read{db::Read::Outcome::Found, 0, {}};
  }
  return db::Read{};
}

// Whether the customer already has a finance charge dated this month, unposted or posted.
db::Read financeChargeThisMonth(Long customerId, Date today) {
  // A hit or an error among the unposted invoices is returned at once; the posted ones are read
  // only when neither occurred.
  const db::Read unposted = financeChargeIn<ARINVB_Rec, ARDETB_Rec>(customerId, today);
  if (unposted || unposted.failed()) return unposted;
  return financeChargeIn<ARINV_Rec, ARDETAIL_Rec>(customerId, today);
}

}  // namespace

// Adds up the open amounts of the customer's overdue invoices. After a failed walk the sum may
// cover only part of them, so the returned Read has to be checked before it is used.
db::Read overdueOf(Long customerId, Date today, Decimal& overdue) {
  overdue = Decimal(0);
  return db::forEach(
      &ARINV_Rec::KEYCUSTOMERID, [&](ARINV_Rec& k) { k.CustomerID = customerId; },
      [&](const ARINV_Rec& i) { return i.CustomerID == customerId; },
      [&](const ARINV_Rec& i) {
        // Only posted, unvoided invoices count, and one whose aging date is today is not overdue
        // yet.
        if (i.Posted != 1 || i.Voided || agingDate(i) >= today) return;
        // The suite's one paid rule; open retention is never charged interest.
        const InvoiceSettlement s = settlementOf(i);
        if (!s.paid()) overdue += s.openAmount;
      });
}

Decimal overdueBalance(Long customerId, Date today) {
  Decimal overdue;
  overdueOf(customerId, today, overdue);
  return overdue;
}

// Works in two passes: customers are collected first, then each one's invoices are read. Nothing
// is written; the result is a list for writeFinanceCharges.
std::vector<FinanceChargeCandidate> financeChargeCandidates(const FinanceChargeOptions& o) {
  std::vector<FinanceChargeCandidate> out;
  const Date today = TODAY();
  std::vector<ARCUST_Rec> customers;
  // Without a selection the walk starts at id 0 and has no upper end; with one it runs from o.from
  // to o.to, both included.
  const Long from = o.selectCustomers ? static_cast<Long>(o.from) : 0;
  const db::Read walked = db::forEach(
      &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = from; },
      [&](const ARCUST_Rec& c) { return !o.selectCustomers || static_cast<ULong>(c.CustomerID) <= o.to; },
      [&](const ARCUST_Rec& c) {
        // Customers without a rate or without a balance are dropped here, before the costlier
        // reading of their invoices.
        if (!Decimal(c.FinanceCharge).isZero() && !Decimal(c.CurrentBalance).isZero()) customers.push_back(c);
      });
  if (walked.failed()) return out;
  for (const ARCUST_Rec& cust : customers) {
    FinanceChargeCandidate cand;
    cand.customerId = cust.CustomerID;
    // A read error gives up the whole list, as a partial one would look complete to the caller.
    if (overdueOf(cust.CustomerID, today, cand.overdue).failed()) return {};
    // With 500.00 overdue and 20.00 of current finance charges, the basis is 500.00 when
    // compounding and 480.00 when not.
    cand.basis = o.compound ? cand.overdue : cand.overdue - cust.CurrentFinanceCharge;
    // The subtraction can bring the basis to zero or below, and then there is nothing to charge.
    if (cand.basis.sign() <= 0) continue;
    cand.charge = billing::monthlyFinanceCharge(cand.basis, cust.FinanceCharge);
    const db::Read billed = financeChargeThisMonth(cust.CustomerID, today);
    if (billed.failed()) return {};
    // Only marked, not dropped: the candidate stays in the list and the caller decides whether to
    // bill it again.
    cand.billedThisMonth = static_cast<bool>(billed);
    out.push_back(cand);
  }
  return out;
}

std::string financeChargeText(const Decimal& basis, const Decimal& annualRate) {
  return "Finance Charge is based on current outstanding balance of " +
         EDITCURRENCY(basis.toDouble(), "Amount", "").clip() + " and an annual percentage " + "rate of " +
         FORMAT(annualRate, "@n6.2") + "%" + ".";
}

// Writes one invoice with two lines for each candidate, all in a single transaction, so an error
// at any customer leaves none of them billed. Every candidate passed in is billed; billedThisMonth
// is not looked at here, so unwanted ones must be taken out beforehand.
FinanceChargeResult writeFinanceCharges(const std::vector<FinanceChargeCandidate>& candidates,
                                        const FinanceChargeOptions& o) {
  FinanceChargeResult out;
  const Date today = TODAY();
  SYSTEMS_Rec s;
  ARBATCH_Rec b;
  // Only a failed read stops the run. Missing settings leave a blank record, and a missing batch
  // leaves its account empty, so the choices below fall through to the next source.
  if (companySettings(s).failed()) {
    out.error = ERROR() + " Reading Systems";
    return out;
  }
  const db::Read batch = db::find(b, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = o.batch; });
  if (batch.failed()) {
    out.error = ERROR() + " Reading ARBatch";
    return out;
  }
  const std::string batchAccount = batch ? b.ARAccount.clip() : std::string();
  db::Transaction t({ARINVB, ARDETB, USERLOG}, kWaitSeconds);
  if (!t) {
    out.error = ERROR();
    return out;
  }
  // The invoice and its lines on buffers of this work's own: the invoice's number is known
  // before its lines are written, and it is written last, with their total.
  db::OwnRow<ARINVB_Rec> invoice;
  db::OwnRow<ARDETB_Rec> line;
  ARINVB_Rec& ib = *invoice;
  ARDETB_Rec& d = *line;
  ARCUST_Rec c;
  int written = 0;
  auto fail = [&](const std::string& what) {
    // ERROR() tells of the last operation, so fail has to follow directly on the call that went
    // wrong.
    out.error = ERROR() + what;
    return out;  // leaving without commit() rolls everything back
  };
  for (const FinanceChargeCandidate& cand : candidates) {
    // A candidate carries only the customer's id and the amounts, so terms, accounts and name are
    // read here. A customer deleted in the meantime ends the run too.
    if (!db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = cand.customerId; }))
      return fail(" Reading ARCust");
    // Clearing has to come before primeAutoInc, as it would otherwise wipe the id just assigned.
    CLEAR(ib);
    if (!db::primeAutoInc(invoice.file())) return fail(" Autoincrementing ARInvB");
    ib.BatchNo = std::to_string(o.batch);
    ib.CustomerID = c.CustomerID;
    // The batch's account wins, then the customer's own, then the settings' default.
    ib.ARAccount = !batchAccount.empty()      ? batchAccount
                   : !c.ARAccount.blank()    ? c.ARAccount.clip()
                                             : s.DefaultARAccount.clip();
    ib.Memo = s.DefaultInvoiceMemo;
    ib.Type = 0;
    ib.InvoiceDate = today;
    ib.DiscountExpires = today;
    ib.DueDate = billing::dueDate(today, c.DueType.clip(), static_cast<int>(Decimal(c.DueDays).toInt64()));
    // The same account the batch list's finance charges take, so both print and post alike.
    ib.IncomeAccount = !s.FinanceChargeAccount.blank() ? s.FinanceChargeAccount.clip()
                       : !s.MiscIncomeAccount.blank()  ? s.MiscIncomeAccount.clip()
                                                       : s.DefaultIncomeAccount.clip();

    CLEAR(d);
    if (!db::primeAutoInc(line.file())) return fail(" Autoincrementing ARDetB");
    d.InvoiceID = ib.InvoiceID;
    d.ItemID = "FINANCE";
    d.Description = "Finance Charge";
    d.Quantity = 1;
    d.UnitPrice = cand.charge;
    d.Amount = billing::lineAmount(d.Quantity, d.UnitPrice);
    d.IncomeAccount = ib.IncomeAccount;
    d.TotalAmount = Decimal(d.Amount).toString(2);
    // This mark is what financeChargeIn looks for; without it the customer would not count as
    // billed this month.
    d.FinanceCharge = 1;
    d.SequenceNo = 1;
    if (!ADD(line.file())) return fail(" Inserting ARDetB");
    // The charge is the invoice's only amount, so its line total becomes both the total and the
    // pre-tax amount.
    ib.Amount = d.Amount;
    ib.PreTaxAmount = d.Amount;

    CLEAR(d);
    if (!db::primeAutoInc(line.file())) return fail(" Autoincrementing ARDetB");
    d.InvoiceID = ib.InvoiceID;
    // The second line holds only text, the explanation of basis and rate, and adds nothing to the
    // invoice's total.
    d.TextFlag = 1;
    d.SequenceNo = 2;
    d.Text = financeChargeText(cand.basis, c.FinanceCharge);
    if (!ADD(line.file())) return fail(" Inserting ARDetB");
    if (!ADD(invoice.file())) return fail(" Inserting ARInvB");
    ++written;

    // An invoice without a number is logged by its id, as "(Proof Reference #57)" for id 57.
    const std::string no = ib.InvoiceNo.clip();
    if (logUserActivity("AR Finance Charge Billing",
                        "Created invoice " + (no.empty() ? "(Proof Reference #" + std::to_string(ib.InvoiceID) + ")" : "#" + no) +
                            " for customer (" + std::to_string(ib.CustomerID) + ") " + c.CustomerName.clip() + " for " +
                            trimmedLeft(FORMAT(Decimal(ib.Amount), "@n$-18.2")))
            .failed())
      return fail(" Inserting UserLog");
  }
  if (!t.commit()) return fail(" Committing");
  // Filled in only after the commit, so every failure above reports zero written.
  out.written = written;
  return out;
}

// ---- date change ----------------------------------------------------------------------------

DateChangeResult changeInvoiceDates(const DateChangeOptions& o, const std::vector<Long>& batches) {
  // All batches change within one transaction: an error in the last one also undoes the first, and
  // changed stays unset.
  DateChangeResult out;
  // Type C sets a fixed date and therefore needs one; the other types work from o.count.
  if (o.type == 'C' && o.newDate.value <= 0) {
    out.error = "Please enter the new invoice date.";
    return out;
  }
  db::Transaction t({ARINVB}, kWaitSeconds);
  if (!t) {
    out.error = ERROR();
    return out;
  }
  // A blank date stays blank; adding days to its zero would turn it into a real date.
  auto shift = [](Date d, int days) { return d.value > 0 ? Date{d.value + days} : d; };
  int changed = 0;
  for (Long batch : batches) {
    const std::string batchNo = std::to_string(batch);
    // The batch number is stored as text and compared whole, so batch 12 does not take in the
    // invoices of batch 120.
    const db::Read r = db::updateEach(
        &ARINVB_Rec::KEYBATCHNO, [&](ARINVB_Rec& k) { k.BatchNo = batchNo; },
        [&](const ARINVB_Rec& ib) { return ib.BatchNo.clip() == batchNo; },
        [&](ARINVB_Rec& ib) {
          // Returning false leaves the invoice unwritten and uncounted. Both ends of the customer
          // range, and of the date range below, are included.
          if (o.selectCustomers && (ib.CustomerID < static_cast<Long>(o.firstCustomer) ||
                                    ib.CustomerID > static_cast<Long>(o.lastCustomer)))
            return false;
          if (o.selectDates && (ib.InvoiceDate < o.firstDate.value || ib.InvoiceDate > o.lastDate.value)) return false;
          switch (o.type) {
            case 'M':
              // Each of the three dates moves by calendar months on its own, not by a common
              // number of days.
              ib.InvoiceDate = billing::addMonths(ib.InvoiceDate, o.count);
              ib.DueDate = billing::addMonths(ib.DueDate, o.count);
              ib.DiscountExpires = billing::addMonths(ib.DiscountExpires, o.count);
              break;
            case 'C': {
              // The distance is worked out before InvoiceDate is overwritten and keeps the terms
              // intact: moving an invoice from March 1 to April 10 is 40 days, so a due date of
              // March 31 becomes May 10.
              const int by = o.newDate.value - Date(ib.InvoiceDate).value;
              ib.DueDate = shift(ib.DueDate, by);
              ib.DiscountExpires = shift(ib.DiscountExpires, by);
              ib.InvoiceDate = o.newDate;
              break;
            }
            // Any other type moves the dates by o.count days, backwards when it is negative.
            default:
              ib.InvoiceDate = shift(ib.InvoiceDate, o.count);
              ib.DueDate = shift(ib.DueDate, o.count);
              ib.DiscountExpires = shift(ib.DiscountExpires, o.count);
              break;
          }
          ++changed;
          return true;
        });
    if (r.failed()) {
      out.error = ERROR();
      return out;
    }
  }
  if (!t.commit()) {
    out.error = ERROR();
    return out;
  }
  out.changed = changed;
  return out;
}

// ---- retention ------------------------------------------------------------------------------

namespace {

// What this billing's saved lines assign to each invoice.
db::Read savedLines(Long billingId, std::map<Long, Decimal>& mine) {
  // A billing without an id has no saved lines; this answers as nothing found, not as a failure.
  if (billingId == 0) return db::Read{};
  // Amounts are added up per invoice, so several lines for the same one count together.
  return db::forEach(
      &ARRETRECB_Rec::KEYINVOICEID, [&](ARRETRECB_Rec& k) { k.InvoiceID = billingId; },
      [&](const ARRETRECB_Rec& r) { return r.InvoiceID == billingId; },
      [&](const ARRETRECB_Rec& r) { mine[r.AppliedInvoiceID] += r.Amount; });
}

}  // namespace

// Rebuilds the rows from the job's invoices. A fresh billing is given everything available and
// writes that to the invoices at once; an existing one starts from its saved lines and writes
// nothing.
bool RetentionAssignment::load(Long billingId, Long customerId, const std::string& jobId, bool fresh) {
  billingId_ = billingId;
  customerId_ = customerId;
  jobId_ = jobId;
  rows_.clear();
  const db::Read walked = db::forEach(
      &ARINV_Rec::KEYJOBID, [&](ARINV_Rec& k) { k.JobID = jobId; }, [&](const ARINV_Rec& i) { return i.JobID.clip() == jobId; },
      [&](const ARINV_Rec& i) {
        // A job can hold invoices of other customers, which must not be offered here; types from 3
        // up are left out as well.
        if (i.CustomerID != customerId || i.Type >= 3) return;
        RetentionRow row;
        // Retention of 800.00 with 200.00 reconciled and 100.00 already applied by billings leaves
        // 500.00 unbilled. Rows that come to zero are not shown.
        row.unbilled = Decimal(i.Retention) - i.RetentionReconciled - i.RetentionBillingsApplied;
        if (row.unbilled.isZero()) return;
        row.invoiceId = i.InvoiceID;
        row.type = i.Type;
        row.invoiceNo = i.InvoiceNo.clip();
        row.invoiceDate = i.InvoiceDate;
        row.description = i.Description.clip();
        row.others = i.RetentionToBePosted;  // this billing's share comes off below
        rows_.push_back(row);
      });
  std::map<Long, Decimal> saved;
  // Saved lines are not read for a fresh billing. After an error the rows are emptied, so a
  // half-loaded list can never be written back.
  if (walked.failed() || (!fresh && savedLines(billingId, saved).failed())) {
    rows_.clear();
    return false;
  }
  for (RetentionRow& row : rows_) {
    // An invoice without a saved line gets zero from the map.
    row.saved = fresh ? Decimal(0) : saved[row.invoiceId];
    // Three amounts are tracked per row: saved is in the billing's lines, written is already
    // counted in the invoice, and mine is the current assignment.
    row.written = row.saved;
    // With 150.00 to be posted on the invoice and 50.00 saved by this billing, other billings hold
    // 100.00. This must come before available() is asked for below.
    row.others -= row.saved;
    row.mine = fresh ? row.available() : row.saved;
  }
  return fresh ? write() : true;
}

Decimal RetentionAssignment::available() const {
  Decimal t;
  for (const RetentionRow& r : rows_) t += r.available();
  return t;
}

Decimal RetentionAssignment::assigned() const {
  Decimal t;
  for (const RetentionRow& r : rows_) t += r.mine;
  return t;
}

bool RetentionAssignment::setRow(std::size_t i, const Decimal& amount) {
  if (i >= rows_.size()) return false;
  // The entry is fitted to what the row has available and written to the invoice at once, so other
  // billings see it before this one is saved.
  rows_[i].mine = billing::clampToUnbilled(amount, rows_[i].available());
  return write();
}

bool RetentionAssignment::assignAll() {
  for (RetentionRow& r : rows_) r.mine = r.available();
  return write();
}

bool RetentionAssignment::clearAll() {
  for (RetentionRow& r : rows_) r.mine = Decimal(0);
  return write();
}

bool RetentionAssignment::split(const Decimal& billed) {
  std::vector<Decimal> avail;
  for (const RetentionRow& r : rows_) avail.push_back(r.available());
  const std::vector<Decimal> parts = billing::splitRetention(avail, billed);
  // Parts are matched to rows by position, so splitRetention has to return one part for each row,
  // in the same order.
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].mine = parts[i];
  return write();
}

// Gives back what was assigned but never saved. With 50.00 saved and 120.00 written, the invoice's
// amount drops by 70.00; after a successful saveLines both are equal and nothing moves. The rows
// are dropped even when the write fails.
bool RetentionAssignment::release() {
  if (!loaded()) return true;
  for (RetentionRow& r : rows_) r.mine = r.saved;
  const bool ok = write();
  rows_.clear();
  jobId_.clear();
  return ok;
}

// Each invoice's retention-to-be-posted moves by the change of this billing's share only, read
// afresh inside the transaction, so what other billings hold there is never touched.
bool RetentionAssignment::write() {
  if (rows_.empty()) return true;
  db::Transaction t({ARINV}, kWaitSeconds);
  if (!t) return false;
  for (RetentionRow& r : rows_) {
    const auto ofRow = [&](ARINV_Rec& k) { k.InvoiceID = r.invoiceId; };
    // With 50.00 written and 80.00 wanted the change is 30.00: an invoice holding 150.00 goes to
    // 180.00, and the 100.00 of other billings stays as it was.
    const Decimal delta = r.mine - r.written;
    if (delta.isZero()) {
      // An unchanged row is not written, but its share of other billings is still read again, so
      // the amounts shown stay current.
      ARINV_Rec i;
      const db::Read read = db::find(i, &ARINV_Rec::KEYINVOICEID, ofRow);
      if (read.failed()) return false;
      if (read) r.others = Decimal(i.RetentionToBePosted) - r.written;
      continue;
    }
    const db::Read written = db::update(&ARINV_Rec::KEYINVOICEID, ofRow, [&](ARINV_Rec& i) {
      r.others = Decimal(i.RetentionToBePosted) - r.written;
      i.RetentionToBePosted = Decimal(i.RetentionToBePosted) + delta;
      return true;
    });
    if (written.failed()) return false;
  }
  if (!t.commit()) return false;
  // Moves on only after the commit; after a failure the next write works out the same change
  // again.
  for (RetentionRow& r : rows_) r.written = r.mine;
  return true;
}

// Replaces the billing's lines as a whole: the old ones are removed and one is added per row with
// an amount. The total is complete only when true is returned.
bool RetentionAssignment::saveLines(Decimal& total) {
  total = Decimal(0);
  // Inside the save of the billing the lines join its transaction; alone they make their own.
  db::Transaction t({ARRETRECB}, kWaitSeconds);
  if (!t) return false;
  // The ids are collected first, so no line is deleted while the walk over the same key is still
  // running.
  std::vector<Long> old;
  if (db::forEach(
          &ARRETRECB_Rec::KEYINVOICEID, [&](ARRETRECB_Rec& k) { k.InvoiceID = billingId_; },
          [&](const ARRETRECB_Rec& r) { return r.InvoiceID == billingId_; },
          [&](const ARRETRECB_Rec& r) { old.push_back(r.RecordID); })
          .failed())
    return false;
  for (Long id : old)
    if (db::remove(&ARRETRECB_Rec::KEYRECORDID, [id](ARRETRECB_Rec& k) { k.RecordID = id; }).failed()) return false;
  for (RetentionRow& row : rows_) {
    // No line is stored for a zero amount; load reads a missing line as zero.
    if (row.mine.isZero()) continue;
    ARRETRECB_Rec r;
    CLEAR(r);
    r.InvoiceID = billingId_;
    r.AppliedInvoiceID = row.invoiceId;
    r.Amount = row.mine;
    if (db::add(r).failed()) return false;
    total += row.mine;
  }
  if (!t.commit()) return false;
  // From here on release() treats these amounts as saved and leaves them on the invoices.
  for (RetentionRow& row : rows_) row.saved = row.mine;
  return true;
}

}  // namespace crv::ar
