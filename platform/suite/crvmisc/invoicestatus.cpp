/*
 * Works out what a posted invoice still has open and carries the result into pay flags and
 * customer balances. The paid test, the flag repair and the customer sums all rest on
 * openFiguresOf, so a change to its arithmetic reaches them together. refreshBalance recomputes
 * the sums and then writes the customer row through the writer it is handed, so a direct and a
 * queued update share one path. Invoices flagged paid are not read for a balance, so flags must be
 * set before it is refreshed.
 */
#include "platform/suite/crvmisc/invoicestatus.h"

#include <algorithm>
#include <vector>

#include "platform/db/file.h"
#include "platform/db/narrow.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv {

// The two parts net here but not in paid(): 50.00 open and 50.00 of retention received in excess
// give a balance of 0.00, yet the invoice is not paid.
Decimal InvoiceSettlement::balance() const { return openAmount + openRetention; }

// Retention is taken out of both the billed and the received side. With amount 1000, retention
// 100, and cash of 950 of which 50 is retention, received is 900, so the open amount is 1000 - 100
// - 900 = 0 and the open retention 100 - 50 = 50.
OpenFigures openFiguresOf(const ARINV_Rec& invoice, bool withPending) {
  const Decimal amount = invoice.Amount;
  const Decimal retention = invoice.Retention;
  Decimal received = Decimal(invoice.AmountReconciled) - Decimal(invoice.RetentionReconciled);
  Decimal discount = invoice.DiscountReconciled;
  Decimal retentionIn = Decimal(invoice.RetentionReconciled) + Decimal(invoice.RetentionBillingsApplied);
  if (withPending) {
    // PendingPayments leaves retention out, so it is added whole, whereas AmountReconciled
    // includes retention and had it subtracted above.
    received = received + Decimal(invoice.PendingPayments);
    discount = discount + Decimal(invoice.PendingDiscounts);
    retentionIn = retentionIn + Decimal(invoice.PendingRetention);
  }
  return OpenFigures{amount - retention - received - discount, retention - retentionIn};
}

InvoiceSettlement settlementOf(const ARINV_Rec& invoice, bool withPending) {
  const OpenFigures open = openFiguresOf(invoice, withPending);
  InvoiceSettlement s;
  s.openAmount = open.amount;
  s.openRetention = open.retention;
  return s;
}

// Flags and edition share one transaction, and each early nullopt after it opens leaves before the
// commit, so the edition is not recorded without the corrected flags.
std::optional<std::int64_t> bringPayStatusUpToRule() {
  SYSTEMS_Rec company;
  const auto readCompany = [&company] {
    return db::first(company, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  };
  // Read first: a company up to date, as every start after the first finds it, takes no lock.
  if (const db::Read found = readCompany(); found.failed()) return std::nullopt;
  else if (!found || company.PayStatusRule >= kPayStatusRule) return 0;
  db::Transaction t({SYSTEMS, ARINV}, 30);
  if (!t) return std::nullopt;
  // Again under the lock: another server may have brought it up to date meanwhile.
  const db::Read found = readCompany();
  if (found.failed()) return std::nullopt;
  if (!found || company.PayStatusRule >= kPayStatusRule) return 0;
  // Only a flag the rule no longer gives is written: an invoice it calls open stays open.
  std::vector<Long> reopened;
  const db::Read walked = db::forEach(
      &ARINV_Rec::KEYPAYSTATUSFLAG, [](ARINV_Rec& k) { k.PayStatusFlag = "P"; },
      [](const ARINV_Rec& i) { return i.PayStatusFlag.clip() == "P"; },
      [&](const ARINV_Rec& i) {
        // Only the ids are collected here: writing the flag during the walk would change the very
        // key the walk runs on.
        if (!invoicePaid(i)) reopened.push_back(i.InvoiceID);
      });
  if (walked.failed()) return std::nullopt;
  for (const Long id : reopened) {
    const db::Read put = db::update(&ARINV_Rec::KEYINVOICEID, [id](ARINV_Rec& k) { k.InvoiceID = id; },
                                    [](ARINV_Rec& row) {
                                      row.PayStatusFlag = payStatusOf(row);
                                      return true;
                                    });
    if (put.failed()) return std::nullopt;
  }
  const Long record = company.RecordID;
  const db::Read marked = db::update(&SYSTEMS_Rec::KEYRECORDID, [record](SYSTEMS_Rec& k) { k.RecordID = record; },
                                     [](SYSTEMS_Rec& row) {
                                       row.PayStatusRule = kPayStatusRule;
                                       return true;
                                     });
  if (marked.failed() || !t.commit()) return std::nullopt;
  return static_cast<std::int64_t>(reopened.size());
}

// Contract billings are tested first and refused even with no retention held, which otherwise only
// lengthens the reason. On other invoices any retention figure but 0 refuses, one below 0
// included.
std::string increaseRefusal(const ARINV_Rec& invoice) {
  const Decimal held = openFiguresOf(invoice, true).retention;
  const std::string retention =
      CLIP(LEFT(FORMAT(held, "@n-19.2"))) + " of retention, which a retention billing bills in full";
  const std::string named = "Invoice " + invoice.InvoiceNo.clip();
  if (isContractBilling(invoice.Type)) {
    const std::string job = invoice.JobID.clip();
    std::string why = named + " is a " + (invoice.Type == 2 ? "progress" : "retention") + " billing" +
                      (job.empty() ? std::string() : " of job " + job) + ": its amount is part of the job's contract";
    if (!held.isZero()) why += ", and it holds " + retention;
    return why + ". An amount added to it would bill the customer past the contract.";
  }
  if (!held.isZero()) return named + " holds " + retention + ". An amount added to it would be billed a second time.";
  return {};
}

void applyPendingToReconciled(ARINV_Rec& i) {
  // Retention goes into both totals: pending payments of 200 and pending retention of 20 raise
  // AmountReconciled by 220 and RetentionReconciled by 20, so cash outside retention rises by 200.
  // The pending fields may be cleared only after they are added.
  i.AmountReconciled += Decimal(i.PendingPayments) + Decimal(i.PendingRetention);
  i.DiscountReconciled += Decimal(i.PendingDiscounts);
  i.RetentionReconciled += Decimal(i.PendingRetention);
  i.PendingPayments = 0;
  i.PendingDiscounts = 0;
  i.PendingRetention = 0;
  i.CurrentReceipt = 0;
  i.ReceivedThisReceipt = 0;
  i.DiscRetThisReceipt = 0;
  i.ReceivedThisReceiptOld = 0;
  i.DiscRetThisReceiptOld = 0;
}

bool customerBalance(Long customerId, CustomerBalance& out) {
  out = CustomerBalance{};
  // Every posting that changes what an invoice has received sets its pay status by the rule
  // (payStatusOf), so the invoices marked paid hold nothing: only the others are read, and only
  // the fields the rule reads, so a customer's years of paid invoices cost a posting nothing.
  static const db::FieldSet<ARINV_Rec> fields(&ARINV_Rec::Voided, &ARINV_Rec::Type, &ARINV_Rec::Amount,
                                              &ARINV_Rec::Retention, &ARINV_Rec::AmountReconciled,
                                              &ARINV_Rec::RetentionReconciled, &ARINV_Rec::DiscountReconciled,
                                              &ARINV_Rec::RetentionBillingsApplied);
  auto add = [&](const ARINV_Rec& i, const db::RowAt&) {
    if (i.Voided) return;
    // Settled without pending amounts, which are not in the field list above; a field newly read
    // here must be added to that list.
    const InvoiceSettlement s = settlementOf(i);
    if (s.paid()) return;
    ++out.openInvoices;
    out.balance = out.balance + s.balance();
    if (i.Type == 4) out.financeCharge = out.financeCharge + s.balance();
  };
  // The open mark, and a blank one (an invoice no posting has marked yet).
  for (const char* status : {"O", ""}) {
    const db::Read r = db::forEachNarrow(fields, &ARINV_Rec::KEYCUSTOMEROPEN, 2,
                                         [&](ARINV_Rec& k) {
                                           k.CustomerID = customerId;
                                           k.PayStatusFlag = status;
                                         },
                                         add);
    // Sums from rows already read stay in `out`, so its figures are incomplete after false.
    if (r.failed()) return false;
  }
  return true;
}

namespace {

// `write` is db::update or the update of a run's queue.
template <class Write>
bool refreshBalance(Long customerId, Write write, const CustomerPayment* payment = nullptr,
                    std::span<const CustomerPayment> withdrawn = {}) {
  CustomerBalance b;
  if (!customerBalance(customerId, b)) return false;
  std::optional<CustomerPayment> standing;
  // The customer's receipts are walked only when payments were withdrawn, and before the write, so
  // a failed read leaves the row untouched.
  if (!withdrawn.empty() && !lastStandingPayment(customerId, standing)) return false;
  bool same = false;  // the row holds these figures already
  // The functions passed capture locals by reference, and `same` is read right afterwards, so a
  // writer must call them before it returns, even if it queues the statement.
  const db::Read r = write(
      &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = customerId; },
      [&](ARCUST_Rec& c) {
        const Decimal wasBalance = c.CurrentBalance, wasCharge = c.CurrentFinanceCharge, wasAmount = c.AmountLastPayment;
        const Date wasDate = c.DateLastPayment;
        c.CurrentBalance = b.balance;
        c.CurrentFinanceCharge = b.financeCharge;
        const Date lastDate = c.DateLastPayment;
        const Decimal lastAmount = Decimal(c.AmountLastPayment);
        const auto onFile = [&](const CustomerPayment& p) { return p.date.value == lastDate.value && p.amount == lastAmount; };
        // A withdrawn payment is recognised by date and amount together. If 200 of 5 March is on
        // file and withdrawn, and 150 of 10 February still stands, the latter is put back; a new
        // payment of 1 March then wins, because it is compared with the restored date.
        if (std::any_of(withdrawn.begin(), withdrawn.end(), onFile)) {
          c.DateLastPayment = standing ? standing->date : Date(0);
          c.AmountLastPayment = standing ? standing->amount : Decimal(0);
        }
        // The latest date wins; of one day's payments, the one posted last.
        if (const Date stored = c.DateLastPayment; payment && payment->date.value >= stored.value) {
          c.DateLastPayment = payment->date;
          c.AmountLastPayment = payment->amount;
        }
        // Nothing to write: the row, its version and its search's upkeep are left alone.
        same = wasBalance == Decimal(c.CurrentBalance) && wasCharge == Decimal(c.CurrentFinanceCharge) &&
               wasAmount == Decimal(c.AmountLastPayment) && wasDate.value == Date(c.DateLastPayment).value;
        return !same;
      });
  // An unchanged row is a success whatever the declined write reports, so this comes before `r` is
  // judged; after it, a result neither found nor failed means a missing customer.
  if (same) return true;
  if (!r && !r.failed()) setError(Err::RecordNotFound, "The customer is not on file", "ARCUST");
  return bool(r);
}

}  // namespace

bool lastStandingPayment(Long customerId, std::optional<CustomerPayment>& out) {
  out.reset();
  // In date order, of one day's in the order posted: the last that stands is the last payment.
  const db::Read r = db::forEach(
      &ARRCPT_Rec::KEYCUSTOMERDATE, [&](ARRCPT_Rec& k) { k.CustomerID = customerId; },
      [&](const ARRCPT_Rec& p) { return p.CustomerID == customerId; },
      [&](const ARRCPT_Rec& p) {
        // Each payment that stands overwrites the one before it, so the walk must run to the
        // customer's end.
        if (isCustomerPayment(p)) out = CustomerPayment{p.ReceiptDate, Decimal(p.Amount)};
      });
  // Finding no payment is still true, with `out` left empty.
  return !r.failed();
}

// With no payment and none withdrawn, the last payment's date and amount stay as they are.
bool refreshCustomerBalance(Long customerId) {
  return refreshBalance(customerId, [](auto key, auto fill, auto change) { return db::update(key, fill, change); });
}

bool refreshCustomerBalance(Long customerId, db::Updates<ARCUST_Rec>& balances, const CustomerPayment* payment,
                            std::span<const CustomerPayment> withdrawn) {
  return refreshBalance(
      customerId, [&](auto key, auto fill, auto change) { return balances.update(key, fill, change); }, payment,
      withdrawn);
}

}  // namespace crv
