/*
 * Reads customers, posted invoices and posted receipts through three streaming queries and merges
 * them by customer id into lines of signed amounts. The customer cursor drives: for each customer,
 * the invoice cursor and then the receipt cursor are drained while their customer id matches, so
 * all three queries must sort customers alike. Both document queries return one row per link
 * between an invoice and a receipt, and those rows are summed into one line before the amounts are
 * worked out. Invoices normally count positive and receipts negative, so adding the lines nets one
 * against the other. Receipts that belong to no customer come from a separate single query, run on
 * its own.
 */
#include "reports/analysis/historyentries.h"

#include <optional>
#include <string>
#include <string_view>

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
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcmanager.h"
#include "reports/analysis/agingentries.h"

namespace crv::ar::analysis {

namespace {

using db::Param;

// The sort key shared by the three queries. The merge only compares ids for equality, so a query
// sorted otherwise would leave its cursor waiting on a customer already passed. In name order the
// id breaks ties, which keeps two customers of the same name from mixing their documents; that
// order also needs the customer file joined under the alias c.
std::string custKey(const ARLIMITS_Rec& f, const std::string& doc) {
  return f.PrintOrder.clip() == "I" ? doc + ".\"CustomerID\""
                                    : "upper(c.\"CustomerName\"), " + doc + ".\"CustomerID\"";
}

// Flags which of the two parts is present and adds them: 50 and 100 give B and 150, 50 and 0 give
// D and 50, and two zeros give an empty flag and 0. The flag follows the parts and not the sum, so
// 5 and -5 still give B with a value of 0.
void discountRetention(const Decimal& d, const Decimal& r, Decimal& value, std::string& flag) {
  const bool hd = !d.isZero(), hr = !r.isZero();
  const char mark = hd && hr ? 'B' : hd ? 'D' : hr ? 'R' : '\0';
  flag = mark ? std::string(1, mark) : std::string();
  value = hd && hr ? d + r : hd ? d : hr ? r : Decimal(0);
}

}  // namespace

// Returns false when a file, the connection or a query fails. A cursor can also fail midway, after
// customers were already passed to the callback, so on false the caller must treat what it
// received as incomplete.
bool forEachHistoryCustomer(const HistorySelection& sel, const std::function<void(HistoryCustomer&)>& each) {
  for (const db::File& f : {ARINV, ARRCPT, ARINVREC, ARCUST, JCHEADER, JCMANAGER, LIMLIST})
    if (!db::isOpen(f)) {
      // Files already open are left alone. The others are opened and closed at once, since the
      // queries below read through the connection and not through these files.
      if (!OPEN(f)) return false;
      CLOSE(f);
    }
  db::Connection* c = db::connection();
  if (!c) return false;
  const db::Engine engine = c->engine();
  const ARLIMITS_Rec& f = sel.format;
  const FormatPicks picks = readPicks(f.LimitID);

  Sql cq;
  cq.text = "SELECT c.\"CustomerID\", c.\"CustomerName\", c.\"Phone\", c.\"Fax\" FROM \"ARCUST\" c";
  // The same customer conditions and id range go into all three queries, so the document cursors
  // cover the same customers as the cursor that drives them.
  customerConditions(cq, f, "c", picks, sel.chunk);
  cq.text += " ORDER BY " + custKey(f, "c");

  // In customer id order with no test on the customer's own columns, the documents need not
  // join the customer file: the customer cursor drives and documents of customers not on
  // file are stepped over below. That saves a key search per document row.
  const bool customerColumns = limitsReadCustomerColumns(f, picks);
  auto customerJoin = [&](const char* doc) {
    return customerColumns ? " JOIN \"ARCUST\" c ON c.\"CustomerID\" = " + std::string(doc) + ".\"CustomerID\""
                           : std::string();
  };

  // Every application looks its receipt up for whether it is posted and its check. Asking
  // for a posted receipt in the join itself (an unposted one then joins as none, which every
  // column below already reads as nothing received) lets either engine's planner answer it
  // from the receipt key that covers both, one index seek and no row read, by itself.
  Sql iq;
  // The columns are read by position further down (0 the customer, 1 the invoice, 17 to 20 the
  // link's cash, discount, check and receipt number), so a column added in the middle shifts every
  // later read. The left joins keep an invoice without receipts as a single row with nothing
  // received.
  iq.text =
      "SELECT i.\"CustomerID\", i.\"InvoiceID\", i.\"InvoiceNo\", i.\"InvoiceDate\", i.\"DueDate\", i.\"FPPosted\","
      " i.\"FPPostedLabel\", i.\"JobID\", i.\"SalesRep\", i.\"Type\", i.\"Amount\", i.\"Discount\", i.\"Retention\","
      " i.\"DiscountReconciled\", i.\"RetentionBillingsApplied\", i.\"CheckNo\", i.\"ARAccount\","
      " " + linkAmount("CASE WHEN p.\"Posted\" = 1 THEN r.\"AmountReceived\" ELSE 0 END") + ", " +
      linkAmount("CASE WHEN p.\"Posted\" = 1 THEN r.\"DiscountTaken\" ELSE 0 END") + ", " +
      // A paid invoice without a check number shows that of its first posted receipt with
      // one: every link row offers its receipt's, the lowest receipt number wins.
      "CASE WHEN i.\"PayStatusFlag\" = 'P' AND i.\"CheckNo\" = '' AND p.\"Posted\" = 1 THEN p.\"CheckNumber\" ELSE ''"
      " END, COALESCE(r.\"ReceiptNumber\", 0)"
      " FROM \"ARINV\" i" + customerJoin("i") +
      " LEFT JOIN \"ARINVREC\" r ON r.\"InvoiceID\" = i.\"InvoiceID\""
      " LEFT JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" = r.\"ReceiptNumber\" AND p.\"Posted\" = 1";
  iq.where("i.\"Posted\" = 1");
  const Byte wanted[4] = {f.TradeInvoices, f.TMBillings, f.ProgressBillings, f.SelectedInvoices};
  // Each unwanted type is excluded by itself: with only the first one chosen, types 1, 2 and 3 are
  // ruled out. A type outside 0 to 3 therefore passes and is shown as "--" below.
  for (int t = 0; t < 4; ++t)
    if (!wanted[t]) iq.where("i.\"Type\" <> " + std::to_string(t));
  // Here this field switches on an invoice number range, whose ends are held in CustomerList and
  // NameTo.
  if (f.RetentionInApprovedAmount == 1)
    iq.where("i.\"InvoiceNo\" BETWEEN ? AND ?", {Param(f.CustomerList.clip()), Param(f.NameTo.clip())});
  jobConditions(iq, f, sel.restriction, "i", picks, 2, true);
  if (f.SelectedFP == 1)
    iq.where("i.\"FPPosted\" BETWEEN ? AND ?", {static_cast<std::int64_t>(Decimal(f.FPFrom).toDouble()),
                                               static_cast<std::int64_t>(Decimal(f.FPTo).toDouble())});
  invoiceDateLimits(iq, sel.format, sel.today);
  customerConditions(iq, f, "i", picks, sel.chunk);
  // The invoice id comes last so that the link rows of one invoice stay together even when several
  // invoices share a date; the summing below depends on that.
  iq.text += " ORDER BY " + custKey(f, "i") + ", i.\"InvoiceDate\", i.\"InvoiceID\"";

  // A receipt's applications count only on the chosen jobs.
  Sql rq;
  // Without a job choice every link passes. With one, the test is unknown for a receipt that has
  // no link row, and its CASE falls to 0.
  std::string linkPasses = "1 = 1";
  std::vector<Param> linkParams;
  if (f.SelectedJobs == 1) {
    linkPasses = "r.\"JobID\" BETWEEN ? AND ?";
    linkParams = {Param(f.JobFrom.clip()), Param(f.JobTo.clip())};
  } else if (f.SelectedJobs == 2) {
    linkPasses = "r.\"JobID\" IN (SELECT \"StringValue\" FROM \"LIMLIST\" WHERE \"Owner\" = 'ARLimits' AND \"LimitID\" = ?"
                 " AND \"FieldName\" = 'JobID')";
    linkParams = {static_cast<std::int64_t>(f.LimitID)};
  }
  // The test on RecordID keeps the empty row of a receipt without applications from counting as a
  // link, which "1 = 1" alone would let through. Column 14 counts all links and column 15 those on
  // the chosen jobs.
  rq.text =
      "SELECT p.\"CustomerID\", p.\"ReceiptNumber\", p.\"ReceiptDate\", p.\"FPPosted\", p.\"FPPostedLabel\", p.\"JobID\","
      " p.\"CheckNumber\", p.\"DepositRef\", p.\"Amount\", p.\"DiscountTaken\", p.\"RetentionPaid\", " +
      refundedAmount("p") + ", p.\"MiscReceipt\", p.\"ProgressBillingReceipt\", " +
      linkAmount("CASE WHEN r.\"RecordID\" IS NOT NULL THEN 1 ELSE 0 END") + ", " +
      linkAmount("CASE WHEN r.\"RecordID\" IS NOT NULL AND " + linkPasses + " THEN 1 ELSE 0 END") + ", " +
      linkAmount("CASE WHEN " + linkPasses + " THEN r.\"AmountReceived\" ELSE 0 END") + ", " +
      linkAmount("CASE WHEN " + linkPasses + " THEN r.\"DiscountTaken\" ELSE 0 END") +
      " FROM \"ARRCPT\" p" + customerJoin("p") +
      " LEFT JOIN \"ARINVREC\" r ON r.\"ReceiptNumber\" = p.\"ReceiptNumber\"";
  // The link test stands three times in the select list, so its values are bound three times,
  // ahead of those of the WHERE clause: jobs A to C bind A, C, A, C, A, C. Another use of the test
  // in the list needs another round here.
  for (int k = 0; k < 3; ++k) rq.params.insert(rq.params.end(), linkParams.begin(), linkParams.end());
  rq.where("p.\"Posted\" = 1");
  std::string kinds;
  auto kind = [&](const char* k) {
    kinds += kinds.empty() ? "(" : " OR ";
    kinds += k;
  };
  if (f.InvoiceReceipts) kind("(p.\"ProgressBillingReceipt\" = 0 AND p.\"MiscReceipt\" = 0)");
  if (f.ProgressBillingReceipts) kind("p.\"ProgressBillingReceipt\" = 1");
  if (f.IncludeReconciledItems) kind("(p.\"ProgressBillingReceipt\" <> 1 AND p.\"MiscReceipt\" = 1)");
  // With no kind of receipt chosen the condition is made false, so no receipt is read; leaving it
  // out would select them all.
  rq.where(kinds.empty() ? std::string("(1 = 0)") : kinds + ")");
  jobConditions(rq, f, sel.restriction, "p", picks, 2, false);
  if (f.SelectedFP == 1)
    rq.where("p.\"FPPosted\" BETWEEN ? AND ?", {static_cast<std::int64_t>(Decimal(f.FPFrom).toDouble()),
                                               static_cast<std::int64_t>(Decimal(f.FPTo).toDouble())});
  if (f.SelectedDates == 1)
    rq.where("p.\"ReceiptDate\" BETWEEN ? AND ?",
             {static_cast<std::int64_t>(f.DateFrom.value), static_cast<std::int64_t>(f.DateTo.value)});
  customerConditions(rq, f, "p", picks, sel.chunk);
  rq.text += " ORDER BY " + custKey(f, "p") + ", p.\"ReceiptNumber\"";

  Cursor cust;
  cust.open(*c, cq);
  DocumentCursor inv, rec;
  // Column 1 is the invoice id in one query and the receipt number in the other, which is what
  // tells the link rows of one document from those of the next.
  if (cust.failed || !inv.open(*c, iq, 1) || !rec.open(*c, rq, 1)) return false;
  const bool jobsChosen = f.SelectedJobs == 1 || f.SelectedJobs == 2;

  HistoryCustomer cur;
  // `each` may take the lines away: the next customer's start with room for as many as the
  // last one had, rather than growing (and moving every line) from nothing.
  std::size_t room = 0;
  while (cust.has) {
    const Row cr{*cust.st, engine};
    cur.customerId = static_cast<Long>(cr.num(0));
    cur.name = cr.text(1);
    cur.phone = cr.text(2);
    cur.fax = cr.text(3);
    cur.lines.clear();
    cur.lines.reserve(room);
    // Without the join, documents of customers not on file still arrive and would block the merge.
    // With customers 10 and 30 and an invoice of customer 20, that invoice is dropped on reaching
    // 30. Comparing with "less than" is right only because this case runs in id order.
    if (!customerColumns) {
      while (inv.has && inv.st->int64(0) < cur.customerId) inv.next();
      while (rec.has && rec.st->int64(0) < cur.customerId) rec.next();
    }
    while (inv.has && inv.st->int64(0) == cur.customerId) {
      // The row reads whatever the statement stands on, so after nextLink the same r gives the
      // next link's values. Invoice columns must be taken before that loop.
      const Row r{*inv.st, engine};
      // Texts are read as views of the row and copied once, into the line.
      if (accountInRange(f, r.view(16))) {
        HistoryLine l;
        l.recordNo = static_cast<Long>(r.num(1));
        const std::string_view no = r.view(2);
        l.text = no.empty() ? std::string("Invoice") : std::string("Inv. ").append(no);
        l.date = static_cast<Long>(r.num(3));
        l.dueDate = static_cast<Long>(r.num(4));
        const std::string_view label = r.view(6);
        l.period = label.empty() ? std::to_string(r.num(5)) : std::string(label);
        l.jobId = r.view(7);
        l.salesRep = salesRepInitials(r.view(8));
        const int type = static_cast<int>(r.num(9));
        const Decimal amount = r.money(10), discount = r.money(11), retention = r.money(12),
                      discRec = r.money(13), retBilled = r.money(14);
        l.check = r.view(15);
        Decimal received = r.money(17), discSum = r.money(18);
        std::int64_t firstReceipt = r.num(20);
        // Copied into a string because a view would not outlast the step to the next link row.
        std::string firstCheck(r.view(19));
        while (inv.nextLink()) {
          received += r.money(17);
          discSum += r.money(18);
          const std::int64_t receipt = r.num(20);
          const std::string_view check = r.view(19);
          // A check replaces the one held when its receipt number is lower, or when none is held
          // yet: receipt 5 without a check followed by receipt 12 with one gives the check of 12.
          if (!check.empty() && (firstCheck.empty() || receipt < firstReceipt)) {
            firstCheck = check;
            firstReceipt = receipt;
          }
        }
        if (l.check.empty()) l.check = firstCheck;
        discountRetention(discount, retention, l.discRetn, l.dr);
        l.addDiscRetn = l.discRetn;
        // Type 3 adds nothing to the gross; its amount goes negative into the discount/retention
        // column instead. For 1000 with 400 received, the gross is 0, the column -1000, the
        // remainder 600 and the balance added -400.
        if (type == 3) {
          l.gross = Decimal(0);
          l.remaining = amount - received;
          l.addRemaining = l.remaining;
          l.discRetn = Decimal(0) - amount;
          l.addDiscRetn = l.addDiscRetn - amount;
        } else {
          l.gross = amount;
          // The line takes off the discount stored on the invoice, the total the discounts its
          // posted receipts took. With 1000, 700 received, 100 of retention billed, 20 stored and
          // 15 taken, the line shows 180 and the total gets 185.
          l.remaining = amount - received - discRec - retBilled;
          l.addRemaining = amount - received - discSum - retBilled;
        }
        l.received = received;
        l.addReceived = received;
        l.addGross = l.gross;
        l.addBalance = l.gross - received;
        static const char* const codes[] = {"TI", "TM", "PB", "RI"};
        l.type = type >= 0 && type <= 3 ? codes[type] : "--";
        // A line that does not print is still added, so its amounts can reach the totals.
        l.printable = !l.discRetn.isZero() || !l.gross.isZero();
        cur.lines.push_back(std::move(l));
      }
      inv.next();
    }
    while (rec.has && rec.st->int64(0) == cur.customerId) {
      const Row r{*rec.st, engine};
      const bool misc = r.num(12) == 1;
      HistoryLine l;
      l.receipt = true;
      l.recordNo = static_cast<Long>(r.num(1));
      l.date = static_cast<Long>(r.num(2));
      const std::string_view label = r.view(4);
      l.period = label.empty() ? std::to_string(r.num(3)) : std::string(label);
      l.jobId = r.view(5);
      l.check = r.view(6);
      l.text = receiptText(l.check, r.view(7), l.recordNo);
      const Decimal amount = r.money(8), discTaken = r.money(9), retPaid = r.money(10), refund = r.money(11);
      l.type = r.num(13) == 1 ? "PR" : misc ? "MR" : "TR";
      std::int64_t links = r.num(14), counted = r.num(15);
      Decimal linkReceived = r.money(16), linkDiscount = r.money(17);
      while (rec.nextLink()) {
        links += r.num(14);
        counted += r.num(15);
        linkReceived += r.money(16);
        linkDiscount += r.money(17);
      }
      // With jobs chosen, a receipt whose applications all lie on other jobs is left out: 3 links,
      // 0 counted. Miscellaneous receipts and those without any application stay, and one with
      // some links on the chosen jobs shows only the cash of those.
      if (!(jobsChosen && !misc && links > 0 && counted == 0)) {
        // A miscellaneous receipt counts as received in full, any other by what its links applied.
        // A refund is added as money used: a receipt of 1000 with 900 applied and 100 refunded
        // leaves 0, without the refund -100.
        Decimal received = misc ? amount : linkReceived;
        const Decimal discSum = misc ? Decimal(0) : linkDiscount;
        received = received + refund;
        // What the receipt's applications took as a discount, as its gross counts it: what a
        // write-off took above the header's discount, and an overpayment added to an invoice
        // (a discount below 0), show beside the cash, so the line adds up to its gross.
        const Decimal shownDiscount = !misc && links > 0 ? discSum : discTaken;
        Decimal dr;
        discountRetention(shownDiscount, retPaid, dr, l.dr);
        l.discRetn = Decimal(0) - dr;
        l.addDiscRetn = l.discRetn;
        received = Decimal(0) - received;
        l.received = received;
        l.remaining = Decimal(0) - amount - received;
        l.addRemaining = l.remaining;
        l.addReceived = received;
        // The gross is the cash plus the discount its links took, negated: 980 with a discount of
        // 20 gives -1000. Fully applied, that receipt has -980 received and adds -20 to the
        // balance, the same gross less received as for an invoice.
        l.gross = Decimal(0) - amount - discSum;
        l.addGross = l.gross;
        l.addBalance = Decimal(0) - amount - received - discSum;
        l.printable = !l.discRetn.isZero() || !l.gross.isZero();
        cur.lines.push_back(std::move(l));
      }
      rec.next();
    }
    // Taken before the callback, which may move the lines away and leave the vector empty.
    room = cur.lines.size();
    // Customers without a single line are handed over too, so the callback must cope with an empty
    // list.
    each(cur);
    cust.next();
  }
  return !(cust.failed || inv.failed() || rec.failed());
}

bool forEachNonCustomerReceipt(const HistorySelection& sel,
                               const std::function<void(const HistoryLine&, const std::string&)>& each) {
  const ARLIMITS_Rec& f = sel.format;
  // These receipts have no customer and are listed only when no jobs or customers are chosen.
  // Having nothing to list counts as success, so the callback is simply not called.
  if (!(f.IncludeReconciledItems == 1 && f.SelectedJobs == 0 && f.SelectedCustomers == 0)) return true;
  if (!db::isOpen(ARRCPT)) {
    if (!OPEN(ARRCPT)) return false;
    CLOSE(ARRCPT);
  }
  db::Connection* c = db::connection();
  if (!c) return false;
  Sql q;
  q.text =
      "SELECT p.\"ReceiptNumber\", p.\"ReceiptDate\", p.\"FPPostedLabel\", p.\"CheckNumber\", p.\"DepositRef\","
      " p.\"Amount\", p.\"MiscSource\" FROM \"ARRCPT\" p";
  q.where("p.\"CustomerID\" = 0 AND p.\"MiscReceipt\" = 1");
  if (f.SelectedFP == 1)
    q.where("p.\"FPPosted\" BETWEEN ? AND ?", {static_cast<std::int64_t>(Decimal(f.FPFrom).toDouble()),
                                              static_cast<std::int64_t>(Decimal(f.FPTo).toDouble())});
  if (f.SelectedDates == 1)
    q.where("p.\"ReceiptDate\" BETWEEN ? AND ?",
            {static_cast<std::int64_t>(f.DateFrom.value), static_cast<std::int64_t>(f.DateTo.value)});
  q.text += " ORDER BY p.\"crv_rowid\"";
  db::Statement st = c->prepare(q.text);
  if (!st) return false;
  st.streamRows().bind(q.params);
  return st.forEach([&](const db::Statement& s) {
    const Row r{s, c->engine()};
    HistoryLine l;
    l.receipt = true;
    l.recordNo = static_cast<Long>(r.num(0));
    l.date = static_cast<Long>(r.num(1));
    l.period = r.text(2);  // as stored, a blank one stays blank
    l.check = r.text(3);
    l.text = receiptText(r.text(3), r.text(4), l.recordNo);
    // Only the gross is filled, as a negative amount; received, remaining and balance stay 0.
    // Unlike a customer's lines, this one is marked to print even when its amount is 0.
    l.gross = Decimal(0) - r.money(5);
    l.addGross = l.gross;
    l.type = "MR";
    l.printable = true;
    // The source goes along separately because the line has no field for it. Both arguments live
    // only for the duration of the call, so a callback that keeps them must copy.
    each(l, r.text(6));
  });
}

}  // namespace crv::ar::analysis
