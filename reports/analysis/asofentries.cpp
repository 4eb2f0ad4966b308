/*
 * Rebuilds what each customer owed, and the credit left on each receipt, as of a fiscal period,
 * counting only documents, links and releases that had reached that period. One cursor walks the
 * customers while an invoice and a receipt cursor follow in the same customer order, so the three
 * merge with one customer's lines held at a time. The rows of a document are summed over its
 * links, its open amount goes into one aging column, and a line with nothing left is dropped. The
 * three statements must keep matching limits and order, or the merge loses step. The totals, when
 * asked for, are read before the first customer is handed out.
 */
#include "reports/analysis/asofentries.h"

#include <optional>

#include "frame/formats/analysiskit.h"
#include "frame/formats/selectionsql.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arretrec.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/gl/gltgrpp.h"
#include "platform/suite/crvdata/gl/gltransgroup.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvmisc/invoicestatus.h"

namespace crv::ar::analysis {

namespace {

using db::Param;

// A link counts in the later of its receipt's period and its own (its own when the receipt is
// gone): an application made or undone in a later month is dated in that month, and the months
// before read what they read then. A receipt's link counts when its invoice was posted by the
// period (or is gone) and the link's own period is reached (the period twice).
const std::string kLinkPeriod =
    "CASE WHEN p.\"FPPosted\" > r.\"FiscalPeriod\" THEN p.\"FPPosted\" ELSE r.\"FiscalPeriod\" END";
// Takes the period once. An invoice without links has null link columns, so the test is not true
// and the CASE around it gives 0. A link of period 4 whose receipt was posted in period 5 is left
// out of a run for 4 and counted in a run for 5.
const std::string kInvoiceLinkPosted = kLinkPeriod + " <= ?";
const std::string kReceiptLinkPosted =
    "((li.\"InvoiceID\" IS NULL OR li.\"FPPosted\" <= ?) AND COALESCE(r.\"FiscalPeriod\", 0) <= ?)";

// The name order refers to the alias "c", so a statement ordered that way must also join ARCUST
// under it. The customer id follows the name to keep customers of the same name apart, and the
// document's key comes last to keep the rows of one document together.
std::string customerOrder(const ARLIMITS_Rec& f, const std::string& doc, const std::string& then) {
  return f.PrintOrder.clip() == "I" ? " ORDER BY " + doc + ".\"CustomerID\", " + then
                                    : " ORDER BY upper(c.\"CustomerName\"), " + doc + ".\"CustomerID\", " + then;
}

}  // namespace

bool asOfTotals(const AsOfSelection& sel, AsOfResult& result) {
  db::Connection* c = db::connection();
  if (!c) return false;
  const ARLIMITS_Rec& f = sel.format;
  const FormatPicks picks = readPicks(f.LimitID);
  // Each group of identical releases adds its surplus rows: three alike count as 2. The format's
  // limits do not apply here, and a failed query reads as 0 rather than ending the run.
  const std::optional<std::int64_t> dup = c->queryInt(
      "SELECT COALESCE(SUM(n - 1), 0) FROM (SELECT COUNT(*) AS n FROM \"ARRETREC\" GROUP BY \"AppliedInvoiceID\","
      " \"InvoiceID\", \"Amount\" HAVING COUNT(*) > 1) d");
  result.duplicateReleases = dup ? static_cast<long>(*dup) : 0;
  Sql count;
  count.text = "SELECT COUNT(*) FROM \"ARCUST\" c";
  customerConditions(count, f, "c", picks, sel.chunk);
  db::Statement st = c->prepare(count.text);
  if (!st) return false;
  st.bind(count.params);
  if (st.step() != db::Step::Row) return false;
  result.customers = st.int64(0);
  return true;
}

bool forEachAsOfCustomer(const AsOfSelection& sel, const std::function<void(AsOfCustomer&)>& each,
                         AsOfResult* result) {
  // The statements below read these tables directly, so a file that cannot be opened ends the run
  // before any query. One opened here is closed again at once.
  for (const db::File& f : {ARINV, ARRCPT, ARINVREC, ARRETREC, ARCUST, GLTGRPP, GLTRANSGROUP, JCHEADER, LIMLIST})
    if (!db::isOpen(f)) {
      if (!OPEN(f)) return false;
      CLOSE(f);
    }
  db::Connection* c = db::connection();
  if (!c) return false;
  const ARLIMITS_Rec& f = sel.format;
  const FormatPicks picks = readPicks(f.LimitID);
  const auto P = static_cast<std::int64_t>(sel.period);
  const bool byName = f.PrintOrder.clip() != "I";

  if (result && !asOfTotals(sel, *result)) return false;
  Sql cq;
  cq.text = "SELECT c.\"CustomerID\", c.\"CustomerName\", c.\"Phone\", c.\"Fax\", c.\"Contact\" FROM \"ARCUST\" c";
  customerConditions(cq, f, "c", picks, sel.chunk);
  cq.text += byName ? " ORDER BY upper(c.\"CustomerName\"), c.\"CustomerID\"" : " ORDER BY c.\"CustomerID\"";

  // Without customer columns to read the customer cursor drives, and documents of customers
  // not on file are stepped over below.
  const bool customerColumns = limitsReadCustomerColumns(f, picks);
  // The inner join drops documents whose customer is not on file. Without it they stay in the
  // stream, and the merge has to pass over them by id.
  auto customerJoin = [&](const char* doc) {
    return customerColumns ? " JOIN \"ARCUST\" c ON c.\"CustomerID\" = " + std::string(doc) + ".\"CustomerID\""
                           : std::string();
  };

  Sql iq;
  // One row comes back per link, with the invoice's own columns and its released total repeated on
  // each. Releases are taken DISTINCT, so a repeated row counts once, and only when the invoice
  // that bills them was posted by the period.
  iq.text =
      "SELECT i.\"CustomerID\", i.\"InvoiceID\", i.\"InvoiceNo\", i.\"FPPosted\", i.\"FPPostedLabel\", i.\"JobID\","
      " i.\"DueDate\", i.\"Amount\", i.\"Retention\", i.\"Discount\", i.\"PayStatusFlag\", i.\"ARAccount\","
      " " + linkAmount("CASE WHEN " + kInvoiceLinkPosted + " THEN r.\"AmountReceived\" + r.\"DiscountTaken\" ELSE 0 END") +
      ", " + linkAmount("CASE WHEN " + kInvoiceLinkPosted + " THEN r.\"DiscountTaken\" ELSE 0 END") + ", " +
      linkAmount("CASE WHEN " + kInvoiceLinkPosted + " THEN r.\"RetentionReceived\" ELSE 0 END") +
      ", COALESCE(b.rel, 0), i.\"InvoiceDate\""
      " FROM \"ARINV\" i" + customerJoin("i") +
      // The releases carry their invoice's customer, so that they join in the invoices' own
      // order (customer, invoice) and the rows stream without a sort of the whole result.
      " LEFT JOIN (SELECT hi.\"CustomerID\" AS cust, d.held AS inv, SUM(d.amt) AS rel FROM (SELECT DISTINCT"
      " x.\"AppliedInvoiceID\" AS held, x.\"InvoiceID\" AS billing, x.\"Amount\" AS amt FROM \"ARRETREC\" x"
      " JOIN \"ARINV\" bi ON bi.\"InvoiceID\" = x.\"InvoiceID\" WHERE bi.\"FPPosted\" <= ?) d"
      " JOIN \"ARINV\" hi ON hi.\"InvoiceID\" = d.held GROUP BY hi.\"CustomerID\", d.held) b"
      " ON b.cust = i.\"CustomerID\" AND b.inv = i.\"InvoiceID\""
      " LEFT JOIN \"ARINVREC\" r ON r.\"InvoiceID\" = i.\"InvoiceID\""
      " LEFT JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" = r.\"ReceiptNumber\"";
  // In the order of the placeholders: three for the link sums, one for the releases. Conditions
  // added later append their own, so a new placeholder in the text above needs its value here at
  // the same position.
  iq.params = {P, P, P, P};
  iq.where("i.\"Posted\" <> 0 AND i.\"FPPosted\" <= ?", {P});
  // The position in this array is the invoice's Type number: 0 trade, 1 T&M, 2 progress billing.
  const Byte wanted[3] = {f.TradeInvoices, f.TMBillings, f.ProgressBillings};
  for (int t = 0; t < 3; ++t)
    if (!wanted[t]) iq.where("i.\"Type\" <> " + std::to_string(t));
  jobConditions(iq, f, 0, "i", picks, false, true);
  customerConditions(iq, f, "i", picks, sel.chunk);
  iq.text += customerOrder(f, "i", "i.\"InvoiceID\"");

  Sql rq;
  rq.text =
      "SELECT p.\"CustomerID\", p.\"ReceiptNumber\", p.\"JobID\", p.\"ReceiptDate\", p.\"FPPosted\", p.\"FPPostedLabel\","
      " p.\"CheckNumber\", p.\"DepositRef\", p.\"Amount\", p.\"DiscountTaken\", p.\"RetentionPaid\", p.\"ARAccount\","
      " " + linkAmount("CASE WHEN " + kReceiptLinkPosted + " THEN r.\"AmountReceived\" ELSE 0 END") + ", " +
      linkAmount("CASE WHEN " + kReceiptLinkPosted + " THEN r.\"DiscountTaken\" ELSE 0 END") + ", " +
      linkAmount("CASE WHEN " + kReceiptLinkPosted + " THEN r.\"RetentionReceived\" ELSE 0 END") + ","
      " " + refundedAmountBy("p") +  // in the period of its check
      " FROM \"ARRCPT\" p" + customerJoin("p") +
      " LEFT JOIN \"ARINVREC\" r ON r.\"ReceiptNumber\" = p.\"ReceiptNumber\""
      " LEFT JOIN \"ARINV\" li ON li.\"InvoiceID\" = r.\"InvoiceID\"";
  // Two for each of the three link sums and one for the refund, which makes seven.
  rq.params = {P, P, P, P, P, P, P};
  // Every unapplied credit posted up to the period counts, however old; a receipt voided
  // after the period still stood then (its void, a receipt of its own, is dated later).
  rq.where("p.\"MiscReceipt\" <> 1 AND p.\"Posted\" <> 0 AND p.\"FPPosted\" <= ? AND (p.\"VoidID\" = 0 OR EXISTS"
           " (SELECT 1 FROM \"ARRCPT\" v WHERE v.\"ReceiptNumber\" = p.\"VoidID\" AND v.\"VoidID\" = p.\"ReceiptNumber\""
           " AND v.\"ReceiptNumber\" <> p.\"ReceiptNumber\" AND v.\"FPPosted\" > ?))",
           {P, P});
  // With both choices off the two conditions exclude each other and no receipt is selected.
  if (!f.ProgressBillingReceipts) rq.where("p.\"ProgressBillingReceipt\" <> 1");
  if (!f.InvoiceReceipts) rq.where("p.\"ProgressBillingReceipt\" = 1");
  jobConditions(rq, f, 0, "p", picks, false, false);
  customerConditions(rq, f, "p", picks, sel.chunk);
  rq.text += customerOrder(f, "p", "p.\"ReceiptNumber\"");

  Cursor cust;
  cust.open(*c, cq);
  DocumentCursor inv, rec;
  if (cust.failed || !inv.open(*c, iq, 1) || !rec.open(*c, rq, 1)) return false;
  const db::Engine engine = c->engine();

  // Ages by the as-of date instead of the day count's own today, on a copy so that the selection
  // stays as given. The whole open amount goes into a single column.
  auto put = [&](AsOfLine& l) {
    AgingDays d = sel.days;
    d.today = sel.date;
    l.age[static_cast<std::size_t>(d.column(l.agingDate))] = l.open;
  };
  // A document settled in full can still print for the retention or discount left in its column.
  // It reads the aging columns, so it must run after put.
  auto printable = [](const AsOfLine& l) {
    if (!l.column.isZero()) return true;
    for (const Decimal& a : l.age)
      if (!a.isZero()) return true;
    return false;
  };

  // Reused for every customer, so the callback must take what it wants to keep before it returns.
  AsOfCustomer cur;
  while (cust.has) {
    const Row cr{*cust.st, engine};
    cur.customerId = static_cast<Long>(cr.num(0));
    cur.name = cr.text(1);
    cur.phone = cr.text(2);
    cur.fax = cr.text(3);
    cur.contact = cr.text(4);
    cur.lines.clear();
    // Documents come in the same customer order; those of customers not selected are
    // already left out by the same limits, so the streams meet customer by customer.
    if (!customerColumns) {
      while (inv.has && inv.st->int64(0) < cur.customerId) inv.next();
      while (rec.has && rec.st->int64(0) < cur.customerId) rec.next();
    }
    // An invoice whose account is out of range is passed over without a line.
    while (inv.has && inv.st->int64(0) == cur.customerId) {
      const Row r{*inv.st, engine};
      if (accountInRange(f, r.text(11))) {
        AsOfLine l;
        l.recordNo = static_cast<Long>(r.num(1));
        std::string no = r.text(2);
        if (sel.markPaidFlags && r.text(10) == "P") {
          // The mark takes two characters and the result is cut to 15, so a number of 15
          // characters loses its last two.
          no = ("* " + no).substr(0, 15);
          l.paidFlagWarning = true;
        }
        l.text = no.empty() ? "Invoice" : "Inv. " + no;
        l.period = r.text(4).empty() ? std::to_string(r.num(3)) : r.text(4);
        l.jobId = r.text(5);
        l.date = static_cast<Long>(r.num(6));
        // Aged from the due date, or from the invoice date when there is none, while the line
        // still shows the due date as stored.
        l.agingDate = agingDate(Date(l.date), Date(static_cast<std::int32_t>(r.num(16))));
        const Decimal amount = r.money(7), retention = r.money(8), discount = r.money(9);
        const Decimal released = r.money(15);  // the document's, on each of its rows
        // The release goes into both R and V, so it cancels out of the open amount and lowers only
        // the retention still held. It is added once, outside the loop, because each row repeats
        // it.
        Decimal R = r.money(12) + released, U = r.money(13), V = r.money(14) + released;
        // The row object reads whichever row the cursor is on, so the invoice's own columns are
        // taken before this loop moves it.
        while (inv.nextLink()) {
          R += r.money(12);
          U += r.money(13);
          V += r.money(14);
        }
        // R includes the retention received, which V takes out again. With amount 1000, retention
        // 100 and one link of 540 that includes 40 of retention, 900 - (540 - 40) leaves 400 open
        // and 60 retained.
        l.open = (amount - retention) - (R - V);
        // A discount is offered only while something is open; once the invoice is settled, what
        // was not taken no longer matters.
        if (!discount.isZero() && !l.open.isZero()) {
          l.discount = discount - U;
          l.column = l.discount;
          l.flag = 'D';
        }
        // Retention replaces a discount in the shared column, and 'B' marks an invoice that
        // carries both.
        if (!retention.isZero()) {
          l.retention = retention - V;
          l.column = l.retention;
          l.flag = discount.isZero() ? 'R' : 'B';
        }
        put(l);
        if (printable(l)) cur.lines.push_back(std::move(l));
      }
      inv.next();
    }
    while (rec.has && rec.st->int64(0) == cur.customerId) {
      const Row r{*rec.st, engine};
      if (accountInRange(f, r.text(11))) {
        AsOfLine l;
        l.receipt = true;
        l.recordNo = static_cast<Long>(r.num(1));
        l.jobId = r.text(2);
        l.date = l.agingDate = static_cast<Long>(r.num(3));
        l.period = r.text(5).empty() ? std::to_string(r.num(4)) : r.text(5);
        l.text = receiptText(r.text(6), r.text(7), l.recordNo);
        const Decimal amount = r.money(8), discTaken = r.money(9), retPaid = r.money(10);
        // Unlike the invoice side, R here leaves out the discount taken, since it is set against
        // the receipt's own amount.
        Decimal R = r.money(12) + r.money(15), U = r.money(13), V = r.money(14);  // the refund once
        while (rec.nextLink()) {
          R += r.money(12);
          U += r.money(13);
          V += r.money(14);
        }
        if (!discTaken.isZero()) {
          // Credits carry a minus sign: 20 of discount on the receipt with 15 applied gives -5.
          l.discount = U - discTaken;
          l.column = l.discount;
          l.flag = 'D';
        }
        if (!retPaid.isZero()) {
          l.retention = V - retPaid;
          l.column = l.retention;
          l.flag = 'R';
        }
        // What was received less what was applied or refunded, turned negative as a credit. A
        // receipt of 500 with 50 retention, linked for 300 including that 50, gives -(450 - 250),
        // or -200.
        l.open = Decimal(0) - ((amount - retPaid) - (R - V));
        put(l);
        if (printable(l)) cur.lines.push_back(std::move(l));
      }
      rec.next();
    }
    // Called for each selected customer, even one without lines, so the caller decides whether to
    // print it.
    each(cur);
    cust.next();
  }
  // The loops end the same way at the last row and on a failed read, so only these flags tell a
  // complete walk from a broken one. Customers already handed out are not taken back.
  return !(cust.failed || inv.failed() || rec.failed());
}

}  // namespace crv::ar::analysis
