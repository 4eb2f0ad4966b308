/*
 * Reads a company's receivables from four sides (ledger lines, aging report, open invoices,
 * customer balances) and tells in words where they differ. readBooks makes one pass over each
 * source and adds it up both in total and per customer; booksDisagreement takes a fresh reading
 * and compares its sides, measuring ledger and aging from an earlier reading if one is given.
 * Months named in that earlier reading are read again through monthAsReported and compared name by
 * name. A source that cannot be read leaves a text or a marker entry instead of stopping the
 * reading.
 */
#include "reports/testing/books.h"

#include <charconv>
#include <set>
#include <sstream>

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "reports/analysis/agingentries.h"
#include "reports/analysis/asofentries.h"

namespace crvtest {

using crv::Decimal;
using crv::Long;

namespace {

// The customer a ledger line names (0: none).
Long customerOf(const crv::GLTRANS_Rec& g) {
  // Only subsidiary "C" lines name a customer. from_chars leaves id at 0 when the code is empty,
  // does not start with a number or is too large for a Long, so such lines are counted under
  // customer 0.
  if (g.SubsidiaryID.clip() != "C") return 0;
  const std::string code = g.SubsidiaryCode.clip();
  Long id = 0;
  std::from_chars(code.data(), code.data() + code.size(), id);
  return id;
}

// Two decimals for the text only; the comparisons below use the Decimals themselves.
std::string money(const Decimal& d) { return d.toString(2); }

}  // namespace

crv::ar::analysis::AgingSelection wholeAging() {
  crv::ar::analysis::AgingSelection sel;
  crv::ARLIMITS_Rec& f = sel.format;
  // CLEAR comes first so that limits not set here (customer range, dates) stay off.
  // IncludeReconciledItems stays 0 too, which keeps miscellaneous receipts out of the walk.
  CLEAR(f);
  f.ReportType = "A";
  f.ReportFormat = "D";
  f.PrintOrder = "I";
  f.SortDetailByJob = 1;
  f.TradeInvoices = f.TMBillings = f.ProgressBillings = f.SelectedInvoices = 1;
  f.InvoiceReceipts = f.ProgressBillingReceipts = 1;
  sel.days = crv::ar::analysis::companyAgingDays();
  return sel;
}

crv::ar::analysis::AsOfSelection wholeAsOf(crv::Short period, crv::Date date) {
  crv::ar::analysis::AsOfSelection sel;
  CLEAR(sel.format);
  sel.format.ReportFormat = "D";
  sel.format.PrintOrder = "I";
  // The period goes into both the format and the selection; the two must name the same one.
  sel.format.HistoricalFP = period;
  sel.format.TradeInvoices = sel.format.TMBillings = sel.format.ProgressBillings = 1;
  sel.format.InvoiceReceipts = sel.format.ProgressBillingReceipts = 1;
  sel.period = period;
  sel.date = date.value;
  sel.days = crv::ar::analysis::companyAgingDays();
  return sel;
}

std::map<std::string, Decimal> monthAsReported(crv::Short period) {
  std::map<std::string, Decimal> out;
  crv::GLFISCAL_Rec f;
  if (!crv::db::find(f, &crv::GLFISCAL_Rec::KEYFISCALPERIOD, [&](crv::GLFISCAL_Rec& k) { k.FiscalPeriod = period; })) {
    // Failures are entered as lines of the map, so a reading that failed differs from one that
    // succeeded and the comparison shows it by name.
    out["no such period"] = Decimal(period);
    return out;
  }
  if (!crv::ar::analysis::forEachAsOfCustomer(wholeAsOf(period, f.EndDate), [&](crv::ar::analysis::AsOfCustomer& c) {
        // The customer's number is part of the key, and lines of one customer with the same text
        // add up.
        for (const crv::ar::analysis::AsOfLine& l : c.lines)
          out[std::to_string(c.customerId) + " " + l.text] += l.open;
      }))
    out["the as-of aging could not be read"] = Decimal(1);
  if (crv::db::forAll(&crv::GLTRANS_Rec::KEYRECORDID, [&](const crv::GLTRANS_Rec& g) {
        // Earlier periods are kept, so the figure is a running balance and not the month's
        // movement: for period 6, a debit of 500 in period 2 and a credit of 200 in period 6 give
        // 300.
        if (Decimal(g.FiscalPeriod) > Decimal(period) || g.Account.blank()) return;
        out["ledger " + g.Account.clip()] += g.DebitCredit.clip() == "D" ? Decimal(g.Amount) : -Decimal(g.Amount);
      }).failed())
    out["the ledger could not be read"] = Decimal(1);
  return out;
}

Books readBooks(const std::vector<crv::Short>& reportedMonths) {
  Books b;
  for (crv::Short p : reportedMonths) b.reported[p] = monthAsReported(p);
  // A ledger line carries only its account, so the receivable accounts must be collected before
  // the ledger is walked.
  std::set<std::string> receivable;
  if (crv::db::forAll(&crv::GLMASTER_Rec::KEYACCOUNT, [&](const crv::GLMASTER_Rec& m) {
        if (crv::accountKindOf(m.AccountType.clip()) == crv::AccountKind::Receivable) receivable.insert(m.Account.clip());
      }).failed())
    b.error += "the ledger's accounts could not be read; ";
  if (crv::db::forAll(&crv::GLTRANS_Rec::KEYRECORDID, [&](const crv::GLTRANS_Rec& g) {
        if (!receivable.count(g.Account.clip())) return;
        const Decimal amount = g.DebitCredit.clip() == "D" ? Decimal(g.Amount) : -Decimal(g.Amount);
        b.ledger += amount;
        b.customers[customerOf(g)].ledger += amount;
      }).failed())
    b.error += "the ledger could not be read; ";

  if (!crv::ar::analysis::forEachAgingEntry(wholeAging(), [&](crv::ar::analysis::AgingEntry& e, bool) {
        // Retention has a column of its own outside the age columns: an invoice of 500 with 450
        // paid and 50 retained shows 0 in its ages and 50 here. Leaving it out would lose that 50.
        const Decimal owed = e.current + e.past1 + e.past2 + e.past3 + e.past4 + e.retention;
        CustomerBooks& c = b.customers[e.customerId];
        // Receipts arrive already negative, so they are added like the rest: 500 received with 200
        // applied comes in as -300.
        if (e.type == "Receipt") {
          b.agingCredits += owed;
          c.agingCredits += owed;
        } else {
          b.agingInvoices += owed;
          c.agingInvoices += owed;
        }
      }))
    b.error += "the aging could not be read; ";

  if (crv::db::forAll(&crv::ARINV_Rec::KEYINVOICEID, [&](const crv::ARINV_Rec& i) {
        const Decimal open = crv::openFiguresOf(i).total();
        // Skipping zeros keeps customers who owe nothing out of the map, and so out of the
        // comparison per customer.
        if (open.isZero()) return;
        b.openItems += open;
        b.customers[i.CustomerID].openItems += open;
      }).failed())
    b.error += "the invoices could not be read; ";
  if (crv::db::forAll(&crv::ARCUST_Rec::KEYCUSTOMERID, [&](const crv::ARCUST_Rec& c) {
        const Decimal balance = c.CurrentBalance;
        if (balance.isZero()) return;
        b.balances += balance;
        b.customers[c.CustomerID].balance += balance;
      }).failed())
    b.error += "the customers could not be read; ";
  return b;
}

std::string booksDisagreement(const Books* since) {
  const Books now = readBooks();
  // With a first reading, the ledger is held to what the aging moved since, not to the aging.
  const auto before = [&](Long customer) {
    // A customer absent from the first reading starts from zeros, so everything on it counts as
    // moved.
    return since && since->customers.count(customer) ? since->customers.at(customer) : CustomerBooks{};
  };
  // If the ledger stood at 0 and the aging at 5000, a new invoice of 100 makes them 100 and 5100;
  // both moved by 100 and agree.
  const Decimal ledger = since ? now.ledger - since->ledger : now.ledger;
  const Decimal aging = since ? now.aging() - since->aging() : now.aging();
  const bool whole = now.error.empty() && ledger == aging && now.agingInvoices == now.openItems &&
                     now.openItems == now.balances;
  // Per customer, the ledger only where its lines name customers at all.
  bool ledgerNamesCustomers = false;
  // When no receivable line names a customer, comparing ledgers per customer would report everyone
  // with an aging, so that part is then left out.
  for (const auto& [id, c] : now.customers) ledgerNamesCustomers = ledgerNamesCustomers || (id != 0 && !c.ledger.isZero());
  std::ostringstream parts;
  for (const auto& [id, c] : now.customers) {
    const CustomerBooks was = before(id);
    const Decimal l = c.ledger - was.ledger, a = since ? c.aging() - was.aging() : c.aging();
    const bool ledgerParts = ledgerNamesCustomers && id != 0 && l != a;
    if (!ledgerParts && c.agingInvoices == c.openItems && c.openItems == c.balance) continue;
    parts << "  customer " << id << ": ledger " << money(l) << ", aging " << money(a) << (since ? " (both moved)" : "")
          << "; aging's invoices " << money(c.agingInvoices) << ", unapplied receipts " << money(c.agingCredits)
          << ", open items " << money(c.openItems) << ", current balance " << money(c.balance) << "\n";
  }
  // The months reported when `since` was read, as they read now.
  std::ostringstream months;
  if (since)
    for (const auto& [period, then] : since->reported) {
      // This `now` is the month's map and hides the outer reading of the same name within the
      // loop.
      const std::map<std::string, Decimal> now = monthAsReported(period);
      // Names from both readings are joined so that a line that vanished or appeared is compared
      // too, its missing side taken as 0.
      std::set<std::string> names;
      for (const auto& [name, v] : then) names.insert(name);
      for (const auto& [name, v] : now) names.insert(name);
      for (const std::string& name : names) {
        const auto was = then.find(name), is = now.find(name);
        const Decimal a = was == then.end() ? Decimal() : was->second, n = is == now.end() ? Decimal() : is->second;
        if (a != n)
          months << "  period " << period << ", " << name << ": reported " << money(a) << ", now " << money(n) << "\n";
      }
    }
  // Totals alone are not enough: 100 too much on one customer and 100 too little on another cancel
  // out in them but still show in the parts.
  if (whole && parts.str().empty() && months.str().empty()) return {};
  std::ostringstream out;
  out << "The books do not agree" << (now.error.empty() ? "" : " (" + now.error + ")") << ":\n"
      << "  ledger's receivable accounts " << money(ledger) << ", aging " << money(aging)
      << (since ? " (both as moved since the first reading)" : "") << "\n"
      << "  aging's invoices " << money(now.agingInvoices) << ", unapplied receipts " << money(now.agingCredits) << "\n"
      << "  open items " << money(now.openItems) << "\n"
      << "  customers' current balances " << money(now.balances) << "\n"
      << (parts.str().empty() ? "" : "where they part:\n" + parts.str())
      << (months.str().empty() ? "" : "a month reported has moved since:\n" + months.str());
  return out.str();
}

}  // namespace crvtest
