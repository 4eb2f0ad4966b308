#pragma once
// When a posted invoice is paid, and what a customer owes: one rule for every place that asks
// (the posting runs, receipt entry, reconciliation, the pay-status fill, the customer form); and
// the date an invoice is aged from, for every place that ages one.
//
// An invoice's amount holds its retention. What is received against it is kept in three
// figures: `AmountReconciled` (cash received, retention received included),
// `DiscountReconciled` (discount taken) and `RetentionReconciled` (the retention part of the
// cash). Retention billed later on a final retention billing is `RetentionBillingsApplied`;
// that billing is an invoice of its own and carries the amount from then on.
//
// The rule: the invoice is paid when nothing of it is open: the cash received outside retention
// plus the discount taken is its amount outside retention, and the retention received plus the
// retention billed is its retention. Retention is held aside as its own figure: cash never pays
// retention by spilling over from the rest, nor the reverse. What is received beyond an amount
// leaves it open below 0, a credit of the customer's (a receipt may apply more than is open),
// so an over-paid invoice stays on the aging, the statements and the customer's balance, where
// the ledger's receivable keeps it, until a refund or another invoice takes the credit.
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arrcpt.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace crv {

struct InvoiceSettlement {
  Decimal openAmount;     // of the amount outside retention; below 0 a credit (a credit invoice, an over-payment)
  Decimal openRetention;  // of the retention; below 0 retention received beyond it
  bool paid() const { return openAmount.isZero() && openRetention.isZero(); }
  // What the customer still owes on the invoice, a credit below 0.
  Decimal balance() const;
};

// From the reconciled figures; `withPending` adds what the holding receipt applies.
InvoiceSettlement settlementOf(const ARINV_Rec& invoice, bool withPending = false);

// The same two figures with what the holding receipt applies counted or not, for the places
// that show or net what is open (the receipt forms' remaining columns and distributions, the
// customer form's "Open Amount" and its totals, the posted-invoice view).
struct OpenFigures {
  Decimal amount;     // of the amount outside retention
  Decimal retention;  // of the retention
  Decimal total() const { return amount + retention; }
};
OpenFigures openFiguresOf(const ARINV_Rec& invoice, bool withPending = false);
inline bool invoicePaid(const ARINV_Rec& invoice) { return settlementOf(invoice).paid(); }
// An overpayment a receipt adds to an invoice it pays ("increase") is written off the other
// way: a dated entry of the receipt's application (a discount taken below 0), never a change
// of the invoice's amount, so what the invoice billed, and every as-of reading before the
// receipt, stay as they were. It is refused on a contract billing, whose amount is part of its
// job's contract (an increase would bill the customer past the contract), and on an invoice
// that holds retention not yet received or billed, what the holding receipt receives counted
// (a retention billing bills that retention in full, so the excess would be billed a second
// time). Empty when the increase may go on the invoice, else why not, the invoice named.
std::string increaseRefusal(const ARINV_Rec& invoice);

// 'P' or 'O' by the rule.
inline const char* payStatusOf(const ARINV_Rec& invoice) { return invoicePaid(invoice) ? "P" : "O"; }

// The edition of the rule the stored pay status flags follow, kept in the company record
// (`PayStatusRule`): raised whenever the rule changes which invoices it calls paid. A company
// made under an older edition keeps flags the rule no longer gives (an over-paid invoice marked
// paid, off the aging) until they are set again.
inline constexpr Byte kPayStatusRule = 2;
// Sets again, by the rule, the flag of every invoice marked paid that it no longer calls paid,
// and records the edition, all in one transaction, when the company record names an older one.
// The number of invoices set again (0 when the company is up to date or has no record yet);
// nullopt when it could not be done (ERROR() says why), and then nothing was written.
std::optional<std::int64_t> bringPayStatusUpToRule();

// The date an invoice is aged from: its due date, or, for one saved without a due date (its
// customer has no terms, as every customer of a new company has until a clerk sets them), its
// own date, as what is billed without terms is due the day it is billed. An invoice billed today
// is current, never aged from day 0. Its days past due, the aging columns and aging ranges of the
// statements, their work file and the aging reports, the reports' past-due choices and the
// finance charges' overdue test all count from it. An invoice with neither date has none (0).
inline Date agingDate(Date dueDate, Date invoiceDate) { return dueDate.value != 0 ? dueDate : invoiceDate; }
inline Date agingDate(const ARINV_Rec& invoice) { return agingDate(Date(invoice.DueDate), Date(invoice.InvoiceDate)); }
// The same date in SQL, of the invoice row (`ARINV`) under `alias`, for the reports that select
// and age their invoices in their queries.
inline std::string agingDateSql(std::string_view alias) {
  const std::string a(alias);
  return "CASE WHEN " + a + ".\"DueDate\" <> 0 THEN " + a + ".\"DueDate\" ELSE " + a + ".\"InvoiceDate\" END";
}

// A contract billing — a progress billing (type 2: a share of the job's contract, its retention
// held inside the amount) or a final retention billing (type 3: retention held on the job's
// earlier invoices, billed again) — is one amount with no lines of its own and no sales tax:
// its pre-tax amount is its amount, and its income is the billing's own income account. The
// billing form, the draw run and the posting run all read a billing so.
inline bool isContractBilling(Byte type) { return type == 2 || type == 3; }

// Makes what the holding receipt applies reconciled, when a receipt is posted or reconciled:
// pending payments and pending retention become cash received (the retention also retention
// received), pending discounts discount taken; the invoice is then free of the receipt (its
// holder, pending amounts and the receipt's figures P, S, P0, S0 at 0). The pay status, the
// paid date and anything the caller adds (a write-off, an overpayment) are the caller's.
void applyPendingToReconciled(ARINV_Rec& invoice);

struct CustomerBalance {
  Decimal balance;        // what the open posted invoices still hold
  Decimal financeCharge;  // of it, on finance-charge invoices (type 4)
  Long openInvoices = 0;
};

// Sums the customer's posted invoices that are open and not voided. False when they could not
// be read (the error state says why).
bool customerBalance(Long customerId, CustomerBalance& out);
// A payment received from a customer: a posted receipt's date and amount.
struct CustomerPayment {
  Date date = 0;
  Decimal amount;
};

// Whether a receipt is a payment of its customer's, which becomes the customer's last payment
// (`ARC:DateLastPayment`, `ARC:AmountLastPayment`) when posted: money taken (more than nothing)
// on the customer's account, not a miscellaneous receipt. Of a customer's payments the last is
// the latest; of one day's, the one posted last.
inline bool isCustomerPayment(bool miscReceipt, const Decimal& amount) { return !miscReceipt && amount > Decimal(0); }
// The same of a posted receipt, which counts only while it stands: a voided receipt (and the
// reversal that voids it) is no payment.
inline bool isCustomerPayment(const ARRCPT_Rec& posted) {
  return posted.VoidID == 0 && isCustomerPayment(posted.MiscReceipt != 0, Decimal(posted.Amount));
}
// The customer's last payment among its posted receipts that stand (nullopt when none). False
// when they could not be read.
bool lastStandingPayment(Long customerId, std::optional<CustomerPayment>& out);

// Writes `ARC:CurrentBalance` and `ARC:CurrentFinanceCharge` of the customer from its posted
// invoices (inside the caller's transaction when one is open), through buffers of its own.
// The balance is what the customer's open invoices still hold: cash received and not yet
// applied to an invoice is not netted into it (it is the receipt's until reconciliation applies
// it, when the balance is written again, or a refund pays it back), so the finance charges
// levied on the balance and the credit-limit questions that read it see the invoices owed.
// False when the customer is missing or a read or write failed.
bool refreshCustomerBalance(Long customerId);
// The same with the write queued on `balances`, which sends many customers to a statement
// (a run's; finish() it inside the run's transaction). With `payment`, the customer's last
// payment (`ARC:DateLastPayment`, `ARC:AmountLastPayment`) becomes it, unless a later one is
// on file. `withdrawn` are payments voided: when the last payment on file is one of them, the
// last payment that still stands (or none) takes its place first.
bool refreshCustomerBalance(Long customerId, db::Updates<ARCUST_Rec>& balances,
                            const CustomerPayment* payment = nullptr,
                            std::span<const CustomerPayment> withdrawn = {});

}  // namespace crv
