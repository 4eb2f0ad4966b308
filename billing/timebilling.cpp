// The time billing run: each tagged customer's unbilled payroll time into one unposted trade
// invoice, every customer in one transaction.
#include <algorithm>

#include "billing/common.h"
#include "billing/pricing.h"
#include "frame/useractivity.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/pr/prdetail.h"
#include "platform/suite/crvdata/pr/premp.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userlog.h"

namespace crv::billing {

// Sets ARCUST.Aging5 to 1 for a customer with at least one PRDETAIL row whose Billed is 0, and to
// 0 otherwise. It runs in its own transaction over the customer file; runTimeBilling bills time
// without updating Aging5, so the flags are only as fresh as the last call of this.
bool refreshUnbilledTimeFlags(std::string& failure) {
  db::Transaction t({ARCUST});
  if (!t) {
    failure = ERROR();
    return false;
  }
  const db::Read r = db::updateEach(&ARCUST_Rec::KEYCUSTOMERID, [](ARCUST_Rec&) {}, [](const ARCUST_Rec&) { return true; },
                                    [](ARCUST_Rec& c) {
                                      const Long id = c.CustomerID;
                                      Byte any = 0;
                                      (void)db::forEach(&PRDETAIL_Rec::KEYCUSTOMERBILLED,
                                                        [&](PRDETAIL_Rec& k) {
                                                          k.CustomerID = id;
                                                          k.Billed = 0;
                                                        },
                                                        [&](const PRDETAIL_Rec& d) { return d.CustomerID == id && d.Billed == 0; },
                                                        [&](const PRDETAIL_Rec&) {
                                                          // One unbilled row settles the answer, so returning
                                                          // false ends the walk there instead of reading the
                                                          // rest of the customer's time.
                                                          any = 1;
                                                          return false;
                                                        });
                                      // A customer whose flag already matches is left unwritten;
                                      // the pass writes only the flags that change.
                                      if (c.Aging5 == any) return false;
                                      c.Aging5 = any;
                                      return true;
                                    });
  // The commit is tried only when the whole pass succeeded.
  if (r.failed() || !t.commit()) {
    failure = failureText(r, " Saving ARCust");
    return false;
  }
  return true;
}

// Runs all or nothing: check and written throw Failed on an error, and the catch rolls back every
// customer's invoice, not just the failing one. Stop::Busy means the transaction could not be
// opened and nothing was read or written.
TimeBillingResult runTimeBilling(const TimeBillingRequest& req, const std::function<void()>& progress) {
  TimeBillingResult result;
  db::Transaction t({ARINVB, ARDETB, PRDETAIL, SYSTEMS, USERLOG});
  if (!t) {
    result.stop = Stop::Busy;
    result.failure = ERROR();
    return result;
  }
  const SYSTEMS_Rec sys = companyRow();
  Lookups rows;
  try {
    ARBATCH_Rec batch;
    CLEAR(batch);
    const UShort batchId = req.batch;
    check(db::find(batch, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = batchId; }), " Getting ARBatch");
    // Customers are taken from the last to the first, so with automatic numbering the last one in
    // the request gets the first invoice number. result.created follows the same reversed order.
    for (auto it = req.customers.rbegin(); it != req.customers.rend(); ++it) {
      const Long customerId = *it;
      if (progress) progress();
      ARCUST_Rec cust;
      CLEAR(cust);
      check(db::find(cust, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = customerId; }), " Getting ARCust");
      // Every line unbilled when the customer's turn starts, read before any is marked.
      std::vector<PRDETAIL_Rec> time;
      check(db::collect(time, &PRDETAIL_Rec::KEYCUSTOMERBILLED,
                        [&](PRDETAIL_Rec& k) {
                          k.CustomerID = customerId;
                          k.Billed = 0;
                        },
                        [&](const PRDETAIL_Rec& d) { return d.CustomerID == customerId && d.Billed == 0; }),
            " Reading PRDetail");
      ARINVB_Rec inv;
      CLEAR(inv);
      inv.BatchNo = std::to_string(req.batch);
      inv.CustomerID = customerId;
      inv.ARAccount = receivablesAccount(batch, cust, sys);
      inv.Memo = sys.DefaultInvoiceMemo;
      inv.Terms = cust.DueTerms;
      inv.EnterDate = TODAY();
      inv.Type = 0;
      inv.InvoiceDate = TODAY();
      inv.DueDate = dueDate(TODAY(), cust.DueType.clip(), static_cast<long>(Decimal(cust.DueDays).toInt64()));
      inv.IncomeAccount = sys.DefaultIncomeAccount;
      std::vector<ARDETB_Rec> lines;
      std::vector<std::pair<Long, Decimal>> billed;
      Decimal total;
      Long lowest = 0;
      for (const PRDETAIL_Rec& d : time) {
        // Both ends of the date range count as inside it. A line outside it stays unbilled and has
        // no part in lowest either.
        if (req.byDates && (d.TimesheetDate < req.from || d.TimesheetDate > req.to)) continue;
        const PREMP_Rec* e = rows.employee(d.EmployeeID);
        const Decimal hours = Decimal(d.RegularHours) + Decimal(d.OvertimeHours) + Decimal(d.PremiumHours);
        Decimal amount;
        // An employee with a regular rate is billed for all hours at that rate, overtime and
        // premium hours included: 8 regular and 2 overtime hours at 25.00 give 250.00. Without a
        // rate the pay itself is billed, and OtherPay only when the other three pays sum to zero.
        if (e && !Decimal(e->RegularRate).isZero()) amount = hours * Decimal(e->RegularRate);
        else {
          amount = Decimal(d.RegularPay) + Decimal(d.OvertimePay) + Decimal(d.PremiumPay);
          if (amount.isZero()) amount = d.OtherPay;
        }
        amount = amount.rounded(2);
        // Zero means no line seen yet. This stands before the zero-amount test, so a line that
        // bills nothing can still supply the invoice's TimeBillPosition.
        if (lowest == 0 || d.DetailID < lowest) lowest = d.DetailID;
        if (amount.isZero()) continue;
        ARDETB_Rec line;
        CLEAR(line);
        line.ItemID = "Time Bill";
        if (e) {
          std::string first = e->FirstName.clip();
          // A blank first name makes find_first_not_of return npos; min turns that into the
          // string's size, so the erase empties the string and the initial comes out empty.
          first.erase(0, std::min(first.size(), first.find_first_not_of(' ')));
          line.Description = shortDate(d.TimesheetDate) + "; " + first.substr(0, 1) + ". " + e->LastName.clip();
        } else {
          line.Description = "Work Performed " + shortDate(d.TimesheetDate);
        }
        line.Quantity = hours;
        line.UnitName = "Hours";
        // The price is worked back from the rounded amount, so 300.00 for 8 hours shows 37.50.
        // With zero hours the division is skipped and the cleared price stays.
        if (!hours.isZero()) line.UnitPrice = amount / hours;
        line.Amount = amount;
        line.TotalAmount = amount.toString(2);
        line.Taxable = 1;
        line.IncomeAccount = sys.DefaultIncomeAccount;
        lines.push_back(line);
        billed.emplace_back(d.DetailID, amount);
        total += amount;
      }
      // Lines that cancel out, such as 100.00 and -100.00, end here too. Nothing has been written
      // for the customer yet, so the time stays unbilled.
      if (total.isZero()) continue;
      inv.TimeBillPosition = lowest;
      inv.Amount = total;
      inv.PreTaxAmount = total;
      std::string number = req.invoiceNumber;
      // Numbers are taken after the zero test, so a customer without an invoice uses none up. With
      // any other numbering each invoice of the run carries req.invoiceNumber.
      if (req.numbering == 1) written(takeInvoiceNumber(number), " Saving Systems");
      inv.InvoiceNo = number;
      // The invoice goes in first because the lines and the payroll rows below need its InvoiceID.
      written(db::add(inv), " Inserting ARInvB");
      Long seq = 0;
      for (ARDETB_Rec& l : lines) {
        l.InvoiceID = inv.InvoiceID;
        l.SequenceNo = ++seq;
        written(db::add(l), " Inserting ARDetB");
      }
      for (const auto& [id, amount] : billed) {
        // Plain copies, since a lambda cannot capture structured bindings before C++20.
        const Long detail = id, invoice = inv.InvoiceID;
        const Decimal a = amount;
        written(db::update(&PRDETAIL_Rec::KEYDETAILID, [&](PRDETAIL_Rec& k) { k.DetailID = detail; },
                           [&](PRDETAIL_Rec& p) {
                             p.Billed = 1;
                             p.BilledAmount = a;
                             p.InvoiceID = invoice;
                             return true;
                           }),
                " Saving PRDetail");
      }
      result.created.push_back(TimeBilled{customerId, cust.CustomerName.clip(), total});
      written(ar::logUserActivity("AR Time Billing", "Created time billing #" + inv.InvoiceNo.clip() + " for customer (" +
                                                 std::to_string(customerId) + ") " + cust.CustomerName.clip() + " for " +
                                                 money(total)),
              " Inserting UserLog");
    }
  } catch (const Failed& f) {
    t.rollback();
    result.stop = Stop::Failed;
    result.failure = f.text;
    // The list may already name customers whose invoices the rollback has just undone.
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

}  // namespace crv::billing
