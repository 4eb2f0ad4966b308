#include "reports/analysis/agingentries.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "frame/formats/analysiskit.h"
#include "frame/formats/selectionsql.h"
#include "frame/warnings.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/limlist.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcmanager.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/invoicestatus.h"

namespace crv::ar::analysis {

int AgingDays::column(long d) const {
  if (d >= today) return 0;
  if (d >= today - n1) return 1;
  if (d >= today - n2) return 2;
  if (d >= today - n3) return 3;
  return 4;
}

void AgingDays::put(AgingEntry& e, const Decimal& open) const {
  Decimal* cols[] = {&e.current, &e.past1, &e.past2, &e.past3, &e.past4};
  *cols[column(e.agingDate)] = open;
}

AgingDays companyAgingDays() {
  AgingDays d;
  d.today = TODAY().value;
  // A buffer of our own: the caller's SYSTEMS buffer keeps its row.
  SYSTEMS_Rec sys;
  const db::Read r = db::first(sys, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  if (r.failed()) WarnFileErrorText(35, "Systems");
  if (r) {
    if (sys.AgingDays1 > 0) d.n1 = sys.AgingDays1;
    if (sys.AgingDays2 > 0) d.n2 = sys.AgingDays2;
    if (sys.AgingDays3 > 0) d.n3 = sys.AgingDays3;
  }
  return d;
}

std::string receiptText(std::string_view check, std::string_view ref, Long number) {
  return !check.empty() ? std::string("Rcpt. Ck# ").append(check)
         : !ref.empty() ? std::string("Rcpt. Ref# ").append(ref)
                        : "Receipt " + std::to_string(number);
}

std::string salesRepInitials(std::string_view name) {
  const std::string clipped = CLIP(name);
  if (clipped.empty()) return {};
  if (clipped.size() < 4) return clipped;
  const std::string s = CLIP(LEFT(clipped));
  std::string out(1, s[0]);
  for (std::size_t i = 1; i < s.size() && out.size() < 3; ++i)
    if (s[i - 1] == ' ' && s[i] != ' ') out += s[i];
  return out;
}

void invoiceDateLimits(Sql& q, const ARLIMITS_Rec& f, long today) {
  if (f.SelectedDates != 1) return;
  if (f.DateLimitType.clip() == "I") {
    q.where("i.\"InvoiceDate\" BETWEEN ? AND ?",
            {static_cast<std::int64_t>(f.DateFrom.value), static_cast<std::int64_t>(f.DateTo.value)});
    return;
  }
  const std::string aged = agingDateSql("i");
  const std::string choice = f.LabelFormat.clip();
  long a = 0, b = 0;
  if (choice == "User") {
    q.where(aged + " BETWEEN ? AND ?",
            {static_cast<std::int64_t>(f.DateFrom.value), static_cast<std::int64_t>(f.DateTo.value)});
  } else if (parsePeriodChoice(choice, a, b)) {
    // The period texts the format form builds from the company's aging days ("1-30",
    // "31-45", "121+" …): d = today - the aging date, a <= d (<= b).
    q.where(aged + " <= ?", {static_cast<std::int64_t>(today - a)});
    if (b >= 0) q.where(aged + " >= ?", {static_cast<std::int64_t>(today - b)});
  }
}

bool parsePeriodChoice(const std::string& text, long& from, long& to) {
  const std::string t = CLIP(LEFT(text));
  std::size_t i = 0;
  auto number = [&](long& v) {
    const std::size_t start = i;
    v = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) v = v * 10 + (t[i++] - '0');
    return i > start;
  };
  if (!number(from)) return false;
  if (i < t.size() && t[i] == '+' && i + 1 == t.size()) {
    to = -1;
    return true;
  }
  if (i >= t.size() || t[i] != '-') return false;
  ++i;
  return number(to) && i == t.size() && to >= from;
}

namespace {

using db::Param;

const char* kCustomerColumns =
    "c.\"CustomerID\" IS NOT NULL, COALESCE(c.\"CustomerName\", ''), COALESCE(c.\"Type\", ''), "
    "COALESCE(c.\"Phone\", ''), COALESCE(c.\"Fax\", ''), COALESCE(c.\"Contact\", '')";

std::shared_ptr<const AgingCustomer> readCustomer(const Row& r, int at) {
  auto c = std::make_shared<AgingCustomer>();
  c->found = r.num(at) != 0;
  c->name = r.view(at + 1);
  c->upperName = upper(c->name);
  c->type = r.view(at + 2);
  c->phone = r.view(at + 3);
  c->fax = r.view(at + 4);
  c->contact = r.view(at + 5);
  return c;
}

// Whether the documents' queries join the customer file for the customer's columns: when
// the limits or the order read them, or the documents are grouped by job first (their
// customers then do not come in id order). Otherwise each customer's columns are read once,
// from a cursor over the customer file beside the documents (limitsReadCustomerColumns).
bool joinsCustomers(const ARLIMITS_Rec& f, const FormatPicks& picks) {
  return f.SortDetailByJob == 2 || limitsReadCustomerColumns(f, picks);
}

// The customers the format selects in the walk's part, in the printed order: their columns,
// then their id.
Sql customerQuery(const AgingSelection& sel, const FormatPicks& picks) {
  Sql q;
  q.text = "SELECT " + std::string(kCustomerColumns) + ", c.\"CustomerID\" FROM \"ARCUST\" c";
  customerConditions(q, sel.format, "c", picks, sel.chunk);
  q.text += sel.format.PrintOrder.clip() != "I" ? " ORDER BY upper(c.\"CustomerName\"), c.\"CustomerID\""
                                                : " ORDER BY c.\"CustomerID\"";
  return q;
}

const std::string& upperName(const AgingEntry& e) {
  static const std::string none;
  return e.customer ? e.customer->upperName : none;
}

void setDr(AgingEntry& e) {
  const bool d = !e.discount.isZero(), r = !e.retention.isZero();
  e.dr = d && r ? "B" : d ? "D" : r ? "R" : "";
}

// One stream of entries from one query: the next entry that the report lists.
class Stream {
 public:
  virtual ~Stream() = default;
  // Reads ahead to the next listed entry; false at the end or on an error.
  virtual bool advance() = 0;
  bool has() const { return has_; }
  AgingEntry& head() { return head_; }

 protected:
  bool has_ = false;
  AgingEntry head_;
};

// The entries of one document query (see DocumentRows): `read` turns a document's first row
// and its further link rows into the head entry, false when the document is not listed.
class DocumentStream : public Stream {
 public:
  bool ok() const { return static_cast<bool>(*st_) && !customers_.failed; }
  bool failed() const { return failed_; }
  bool advance() override {
    has_ = false;
    while (rows_->nextDocument())
      if (read(Row{*st_, c_.engine()})) {
        has_ = true;
        return true;
      }
    failed_ = failed_ || rows_->failed();
    return false;
  }

 protected:
  DocumentStream(db::Connection& c, const AgingSelection& sel, const FormatPicks& picks)
      : c_(c), sel_(sel), joined_(joinsCustomers(sel.format, picks)) {}
  // The customer columns (and their join) of the document query, when it joins them.
  std::string customerColumns() const { return joined_ ? ", " + std::string(kCustomerColumns) : std::string(); }
  std::string customerJoin(const std::string& doc) const {
    return joined_ ? " LEFT JOIN \"ARCUST\" c ON c.\"CustomerID\" = " + doc + ".\"CustomerID\"" : std::string();
  }
  // Adds the customer limits and the printed order to `q`, the document id (`doc`.`id`)
  // last: a document's rows follow each other, and SQLite walks the customer key in order
  // instead of sorting the whole result. Then prepares and streams it.
  void prepare(Sql& q, const FormatPicks& picks, const std::string& doc, const std::string& id) {
    customerConditions(q, sel_.format, doc, picks, sel_.chunk);
    q.text += groupOrder(sel_.format, doc) + ", " + doc + ".\"" + id + "\"";
    st_.emplace(c_.prepare(q.text));
    if (*st_) st_->streamRows().bind(q.params);
    rows_.emplace(*st_, 0);
    // The customers the documents are limited to, in the same order (by id: a join is
    // made for any other).
    if (!joined_) customers_.open(c_, customerQuery(sel_, picks));
  }
  virtual bool read(const Row& r) = 0;
  // The customer columns of the head entry from `r` at `at`: read (and upper-cased) once per
  // customer, as a customer's documents follow each other, and shared by its entries.
  void readCustomerOnce(const Row& r, int at) {
    if (!customer_ || customerId_ != head_.customerId) {
      customer_ = joined_ ? readCustomer(r, at) : nextCustomer(head_.customerId);
      customerId_ = head_.customerId;
    }
    head_.customer = customer_;
  }
  // The customer `id` from the customer cursor, which the documents' customers follow in
  // order; one not on file reads as the join reads it (not found, every column blank).
  std::shared_ptr<const AgingCustomer> nextCustomer(Long id) {
    while (customers_.has && customers_.st->int64(6) < id) customers_.next();
    if (customers_.failed) failed_ = true;
    if (customers_.has && customers_.st->int64(6) == id) return readCustomer(Row{*customers_.st, c_.engine()}, 0);
    return std::make_shared<AgingCustomer>();
  }
  // Starts the head entry from a document's row (its id and customer first): false when its
  // receivables account is outside the format's range.
  bool startEntry(const Row& r, int accountColumn, const char* type) {
    if (!accountInRange(sel_.format, r.view(accountColumn))) return false;
    head_ = AgingEntry{};
    head_.recordNo = static_cast<Long>(r.num(0));
    head_.customerId = static_cast<Long>(r.num(1));
    head_.type = type;
    return true;
  }

  db::Connection& c_;
  const AgingSelection& sel_;
  std::optional<db::Statement> st_;
  std::optional<DocumentRows> rows_;
  bool failed_ = false;
  const bool joined_;  // the customer columns come with the documents' rows
  Cursor customers_;   // or else from here
  std::shared_ptr<const AgingCustomer> customer_;  // the last customer read
  Long customerId_ = 0;
};

class InvoiceStream : public DocumentStream {
 public:
  InvoiceStream(db::Connection& c, const AgingSelection& sel, const FormatPicks& picks) : DocumentStream(c, sel, picks) {
    const ARLIMITS_Rec& f = sel.format;
    Sql q;
    q.text =
        "SELECT i.\"InvoiceID\", i.\"CustomerID\", i.\"Type\", i.\"JobID\", i.\"InvoiceNo\", i.\"InvoiceDate\", "
        "i.\"DueDate\", i.\"FPPostedLabel\", i.\"SalesRep\", i.\"Amount\", i.\"Retention\", i.\"Discount\", "
        "i.\"DiscountReconciled\", i.\"RetentionBillingsApplied\","
        " " + linkAmount("CASE WHEN p.\"Posted\" = 1 THEN r.\"AmountReceived\" + r.\"DiscountTaken\" ELSE 0 END") +
        ", " + linkAmount("CASE WHEN p.\"Posted\" = 1 THEN r.\"RetentionReceived\" ELSE 0 END") +
        ", i.\"ARAccount\"" + customerColumns() +
        // Each application asks only whether its receipt is posted (posting sets the flag to
        // 1). Asked in the join itself, both engines answer it from the receipt key that
        // holds the number and the flag, one index seek and no read of the receipt's row; an
        // unposted receipt joins as none, which the columns above read as nothing applied.
        " FROM \"ARINV\" i LEFT JOIN \"ARINVREC\" r ON r.\"InvoiceID\" = i.\"InvoiceID\""
        " LEFT JOIN \"ARRCPT\" p ON p.\"ReceiptNumber\" = r.\"ReceiptNumber\" AND p.\"Posted\" = 1" + customerJoin("i");
    q.where("i.\"PayStatusFlag\" <> 'P'");
    const Byte wanted[4] = {f.TradeInvoices, f.TMBillings, f.ProgressBillings, f.SelectedInvoices};
    for (int t = 0; t < 4; ++t)
      if (!wanted[t]) q.where("i.\"Type\" <> " + std::to_string(t));
    jobConditions(q, sel.format, sel.restriction, "i", picks, true, true);
    if (f.RetentionInApprovedAmount == 1)
      q.where("i.\"InvoiceNo\" BETWEEN ? AND ?", {Param(f.CustomerList.clip()), Param(f.NameTo.clip())});
    if (f.SelectedFP != 0)
      q.where("i.\"FPPosted\" BETWEEN ? AND ?", {static_cast<std::int64_t>(Decimal(f.FPFrom).toDouble()),
                                                static_cast<std::int64_t>(Decimal(f.FPTo).toDouble())});
    invoiceDateLimits(q, f, sel.days.today);
    prepare(q, picks, "i", "InvoiceID");
  }

 private:
  bool read(const Row& r) override {
    if (!startEntry(r, 16, "Invoice")) return false;
    AgingEntry& e = head_;
    // Texts are read as views of the row and copied once, into the entry.
    e.jobId = r.view(3);
    const std::string_view no = r.view(4);
    e.invRecStr = no.empty() ? std::string("Invoice") : std::string("Inv. ").append(no);
    e.invoiceDate = static_cast<Long>(r.num(5));
    e.dueDate = static_cast<Long>(r.num(6));
    e.agingDate = agingDate(Date(e.dueDate), Date(e.invoiceDate));
    e.fpLabel = r.view(7);
    e.salesRep = salesRepInitials(r.view(8));
    const Decimal amount = r.money(9), retention = r.money(10), discount = r.money(11), discRec = r.money(12),
                  retBilled = r.money(13);
    Decimal applied = r.money(14), retained = r.money(15);
    readCustomerOnce(r, 17);
    while (rows_->nextLink()) {
      applied += r.money(14);
      retained += r.money(15);
    }
    const Decimal open = (amount - retention) - (applied - retained);
    e.discount = open.isZero() ? Decimal(0) : discount - discRec;
    e.retention = retention - retBilled - retained;
    setDr(e);
    sel_.days.put(e, open);
    return !(open.isZero() && e.discount.isZero() && e.retention.isZero());
  }
};

class ReceiptStream : public DocumentStream {
 public:
  ReceiptStream(db::Connection& c, const AgingSelection& sel, const FormatPicks& picks) : DocumentStream(c, sel, picks) {
    const ARLIMITS_Rec& f = sel.format;
    Sql q;
    q.text =
        "SELECT p.\"ReceiptNumber\", p.\"CustomerID\", p.\"JobID\", p.\"ReceiptDate\", p.\"FPPostedLabel\", "
        "p.\"CheckNumber\", p.\"DepositRef\", p.\"Amount\", p.\"DiscountTaken\", p.\"RetentionPaid\", " +
        refundedAmount("p") + ", " + linkAmount("r.\"AmountReceived\"") + ", " +
        linkAmount("r.\"DiscountTaken\"") + ", " + linkAmount("r.\"RetentionReceived\"") +
        ", p.\"ARAccount\"" + customerColumns() +
        " FROM \"ARRCPT\" p LEFT JOIN \"ARINVREC\" r ON r.\"ReceiptNumber\" = p.\"ReceiptNumber\"" +
        customerJoin("p");
    q.where("p.\"Posted\" <> 0 AND p.\"VoidID\" = 0");
    // The kinds the format asks for; a customer's miscellaneous receipts when its
    // "Miscellaneous Receipts" option is on, as its limit texts say.
    std::string kinds;
    auto kind = [&](const char* k) { kinds += (kinds.empty() ? "" : " OR ") + std::string(k); };
    if (f.InvoiceReceipts) kind("(p.\"MiscReceipt\" = 0 AND p.\"ProgressBillingReceipt\" = 0)");
    if (f.ProgressBillingReceipts) kind("(p.\"MiscReceipt\" = 0 AND p.\"ProgressBillingReceipt\" <> 0)");
    if (f.IncludeReconciledItems) kind("(p.\"MiscReceipt\" <> 0 AND p.\"CustomerID\" <> 0)");
    q.where("(" + (kinds.empty() ? std::string("1 = 0") : kinds) + ")");
    jobConditions(q, sel.format, sel.restriction, "p", picks, true, false);
    if (f.SelectedFP != 0)
      q.where("p.\"FPPosted\" BETWEEN ? AND ?", {static_cast<std::int64_t>(Decimal(f.FPFrom).toDouble()),
                                                static_cast<std::int64_t>(Decimal(f.FPTo).toDouble())});
    if (f.SelectedDates == 1)
      q.where("p.\"ReceiptDate\" BETWEEN ? AND ?",
              {static_cast<std::int64_t>(f.DateFrom.value), static_cast<std::int64_t>(f.DateTo.value)});
    prepare(q, picks, "p", "ReceiptNumber");
  }

 private:
  bool read(const Row& r) override {
    if (!startEntry(r, 14, "Receipt")) return false;
    AgingEntry& e = head_;
    e.jobId = r.view(2);
    e.dueDate = e.agingDate = static_cast<Long>(r.num(3));
    e.fpLabel = r.view(4);
    e.invRecStr = receiptText(r.view(5), r.view(6), e.recordNo);
    const Decimal amount = r.money(7), discTaken = r.money(8), retPaid = r.money(9), refund = r.money(10);
    Decimal applied = r.money(11), discApplied = r.money(12), retained = r.money(13);
    readCustomerOnce(r, 15);
    while (rows_->nextLink()) {
      applied += r.money(11);
      discApplied += r.money(12);
      retained += r.money(13);
    }
    applied = applied + refund;
    e.discount = discApplied - discTaken;
    e.retention = retained - retPaid;
    setDr(e);
    const Decimal open = Decimal(0) - ((amount - retPaid) - (applied - retained));
    sel_.days.put(e, open);
    return !(open.isZero() && e.retention.isZero());
  }
};

// Customers that pass the customer test, as "None" entries (whether they get one is decided
// by the merge).
class CustomerStream : public Stream {
 public:
  CustomerStream(db::Connection& c, const AgingSelection& sel, const FormatPicks& picks) : c_(c) {
    const Sql q = customerQuery(sel, picks);
    st_.emplace(c.prepare(q.text));
    if (*st_) st_->streamRows().bind(q.params);
  }
  bool ok() const { return static_cast<bool>(*st_); }
  bool failed() const { return failed_; }
  bool advance() override {
    has_ = false;
    const db::Step s = st_->step();
    if (s != db::Step::Row) {
      failed_ = s == db::Step::Failed;
      return false;
    }
    const Row r{*st_, c_.engine()};
    head_ = AgingEntry{};
    head_.customer = readCustomer(r, 0);
    head_.customerId = static_cast<Long>(r.num(6));
    head_.type = "None";
    has_ = true;
    return true;
  }

 private:
  db::Connection& c_;
  std::optional<db::Statement> st_;
  bool failed_ = false;
};

// The printed order of groups and of entries within a group.
struct Order {
  bool byName = true;
  int sort = 1;
  // Customer key: name then id, or id alone.
  int customerCmp(const AgingEntry& a, const AgingEntry& b) const {
    if (byName) {
      if (int c = upperName(a).compare(upperName(b))) return c < 0 ? -1 : 1;
    }
    return a.customerId < b.customerId ? -1 : a.customerId > b.customerId ? 1 : 0;
  }
  int groupCmp(const AgingEntry& a, const AgingEntry& b) const {
    const int job = a.jobId.compare(b.jobId);
    const int cust = customerCmp(a, b);
    if (sort == 2) return job != 0 ? (job < 0 ? -1 : 1) : cust;
    if (sort == 3) return cust != 0 ? cust : (job < 0 ? -1 : job > 0 ? 1 : 0);
    return cust;
  }
  bool within(const AgingEntry& a, const AgingEntry& b) const {
    if (int c = a.type.compare(b.type)) return c < 0;
    if (a.agingDate != b.agingDate) return a.agingDate < b.agingDate;
    return a.invRecStr < b.invRecStr;
  }
};

}  // namespace

bool forEachAgingEntry(const AgingSelection& sel, const std::function<void(AgingEntry&, bool)>& each) {
  for (const db::File& f : {ARINV, ARRCPT, ARINVREC, ARCUST, ARDETAIL, JCMANAGER, JCHEADER, LIMLIST})
    if (!db::isOpen(f)) {
      if (!OPEN(f)) return false;
      CLOSE(f);
    }
  db::Connection* c = db::connection();
  if (!c) return false;
  const ARLIMITS_Rec& f = sel.format;
  const FormatPicks picks = readPicks(f.LimitID);
  Order order;
  order.byName = f.PrintOrder.clip() != "I";
  order.sort = f.SortDetailByJob;
  // Finance charges pass every type choice, so the invoices are read whenever any invoice
  // type is chosen, retention invoices alone included.
  const bool withInvoices = f.TradeInvoices || f.TMBillings || f.ProgressBillings || f.SelectedInvoices;
  const bool withReceipts = f.InvoiceReceipts || f.ProgressBillingReceipts || f.IncludeReconciledItems;
  const bool withNone = f.CustomersWithNoInvoices && f.ReportFormat.clip() != "T";

  std::optional<InvoiceStream> inv;
  std::optional<ReceiptStream> rec;
  std::optional<CustomerStream> cus;
  auto start = [&] {
    inv.reset();
    rec.reset();
    if (withInvoices) {
      inv.emplace(*c, sel, picks);
      if (!inv->ok()) return false;
      inv->advance();
    }
    if (withReceipts) {
      rec.emplace(*c, sel, picks);
      if (!rec->ok()) return false;
      rec->advance();
    }
    return true;
  };
  auto failed = [&] { return (inv && inv->failed()) || (rec && rec->failed()) || (cus && cus->failed()); };
  if (!start()) return false;

  // Grouped by job first, a customer's "None" entry belongs before its jobs; which customers
  // have entries is learnt by a first pass over the documents (one id each, no entries kept).
  std::unordered_set<Long> listed;
  if (withNone && order.sort == 2) {
    for (Stream* s : {static_cast<Stream*>(inv ? &*inv : nullptr), static_cast<Stream*>(rec ? &*rec : nullptr)})
      if (s)
        while (s->has()) {
          listed.insert(s->head().customerId);
          s->advance();
        }
    if (failed()) return false;
    if (!start()) return false;
  }
  if (withNone) {
    cus.emplace(*c, sel, picks);
    if (!cus->ok()) return false;
    cus->advance();
  }

  std::vector<AgingEntry> group;
  bool pending = false;
  AgingEntry held;  // one entry behind, so the last one is known
  auto give = [&](AgingEntry&& e) {
    if (pending) each(held, false);
    held = std::move(e);
    pending = true;
  };
  // A group mostly comes in its printed order already; otherwise its entries' places are
  // sorted, not the entries themselves (each moved through a buffer of their own).
  std::vector<std::size_t> places;
  auto flushGroup = [&] {
    const auto within = [&](const AgingEntry& a, const AgingEntry& b) { return order.within(a, b); };
    if (std::is_sorted(group.begin(), group.end(), within)) {
      for (AgingEntry& e : group) give(std::move(e));
    } else {
      places.resize(group.size());
      for (std::size_t i = 0; i < places.size(); ++i) places[i] = i;
      std::stable_sort(places.begin(), places.end(), [&](std::size_t a, std::size_t b) { return within(group[a], group[b]); });
      for (std::size_t i : places) give(std::move(group[i]));
    }
    group.clear();
  };
  // A customer of the customer stream that had no document entries gets its "None" entry.
  auto customerHasEntries = [&](const AgingEntry& cust, const AgingEntry* doc) {
    if (order.sort == 2) return listed.count(cust.customerId) > 0;
    return doc && order.customerCmp(cust, *doc) == 0;
  };
  AgingEntry lastDoc;
  bool anyDoc = false;
  for (;;) {
    Stream* next = nullptr;
    for (Stream* s : {static_cast<Stream*>(inv ? &*inv : nullptr), static_cast<Stream*>(rec ? &*rec : nullptr)})
      if (s && s->has() && (!next || order.groupCmp(s->head(), next->head()) < 0)) next = s;
    // The customers before the next document group (all of them at the end).
    while (cus && cus->has()) {
      const AgingEntry& ch = cus->head();
      AgingEntry none = ch;  // a "None" entry sorts with a blank job
      bool before;
      if (!next) {
        before = true;
      } else if (order.sort == 2) {
        before = order.groupCmp(none, next->head()) <= 0;
      } else {
        before = order.customerCmp(ch, next->head()) <= 0;
      }
      if (!before) break;
      const bool had = customerHasEntries(ch, next ? &next->head() : nullptr) ||
                       (order.sort != 2 && anyDoc && order.customerCmp(ch, lastDoc) == 0);
      if (!had) {
        if (order.sort == 2 && next && order.groupCmp(none, next->head()) == 0) {
          group.push_back(std::move(none));  // joins the blank-job group of the customer
        } else {
          group.push_back(std::move(none));
          flushGroup();
        }
      }
      cus->advance();
    }
    if (!next) break;
    // The group's key alone (the customer and the job), not a copy of the whole entry.
    AgingEntry key;
    key.customerId = next->head().customerId;
    key.customer = next->head().customer;
    key.jobId = next->head().jobId;
    for (Stream* s : {static_cast<Stream*>(inv ? &*inv : nullptr), static_cast<Stream*>(rec ? &*rec : nullptr)})
      while (s && s->has() && order.groupCmp(s->head(), key) == 0) {
        group.push_back(std::move(s->head()));
        s->advance();
      }
    lastDoc = std::move(key);
    anyDoc = true;
    flushGroup();
  }
  flushGroup();
  if (pending) each(held, true);
  return !failed();
}

}  // namespace crv::ar::analysis
