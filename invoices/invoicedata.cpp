#include "invoices/invoicedata.h"

#include <algorithm>
#include <set>
#include <span>

#include "invoices/billingmath.h"
#include "platform/db/file.h"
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

// Buffers of this work's own, so the caller's buffers and its open lists stay as they were.
template <class Rec>
Rec& own() {
  static thread_local Rec r;
  return r;
}
template <class Rec>
db::File fileOf() {
  return db::File(own<Rec>());
}

// Opens the files this work needs; those it opened close again with it.
class Files {
 public:
  explicit Files(std::initializer_list<db::File> files) {
    for (const db::File& f : files) {
      if (db::isOpen(f)) continue;
      if (!OPEN(f)) {
        ok_ = false;
        return;
      }
      opened_.push_back(f);
    }
  }
  ~Files() {
    for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) CLOSE(*it);
  }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  bool ok() const { return ok_; }

 private:
  std::vector<db::File> opened_;
  bool ok_ = true;
};

// The company settings; blank when there are none.
SYSTEMS_Rec& settings() {
  SYSTEMS_Rec& s = own<SYSTEMS_Rec>();
  if (!SET(s.KEYRECORDID) || !NEXT(fileOf<SYSTEMS_Rec>())) CLEAR(s);
  clearError();
  return s;
}

std::string trimmedLeft(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

bool digitsOnly(std::string_view s) {
  s = clipView(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// ---- invoice numbers ------------------------------------------------------------------------

std::string proposeInvoiceNumber(ULong& proposed) {
  Files files{fileOf<SYSTEMS_Rec>()};
  const SYSTEMS_Rec& s = settings();
  proposed = 0;
  if (!s.AutoNumberARInvoices) return {};
  proposed = s.NextARInvoice;
  return proposed == 0 ? std::string() : std::to_string(proposed);
}

InvoiceNumberTaken takeInvoiceNumber(std::string_view current, ULong proposed) {
  InvoiceNumberTaken out;
  out.number = std::string(clipView(current));
  Files files{fileOf<SYSTEMS_Rec>()};
  if (!files.ok()) {
    out.ok = false;
    return out;
  }
  if (!LOGOUT(kWaitSeconds, fileOf<SYSTEMS_Rec>())) {
    ROLLBACK();
    out.ok = false;
    return out;
  }
  SYSTEMS_Rec& s = settings();
  const bool kept = digitsOnly(current) && std::stoull(trimmedLeft(out.number)) == proposed;
  if (!s.AutoNumberARInvoices || !kept || proposed == 0) {
    ROLLBACK();
    return out;
  }
  if (s.NextARInvoice != proposed) out.changed = true;
  out.number = std::to_string(s.NextARInvoice);
  s.NextARInvoice = s.NextARInvoice + 1;
  if (!PUT(fileOf<SYSTEMS_Rec>()) || !COMMIT()) {
    ROLLBACK();
    out.ok = false;
    out.changed = false;
    out.number = std::string(clipView(current));
  }
  return out;
}

// ---- finance charges ------------------------------------------------------------------------

namespace {

bool sameMonth(Date a, Date b) { return a.value > 0 && MONTH(a) == MONTH(b) && YEAR(a) == YEAR(b); }

// Whether the customer already has a finance charge dated this month, unposted or posted.
bool financeChargeThisMonth(Long customerId, Date today) {
  ARINVB_Rec& ib = own<ARINVB_Rec>();
  ARDETB_Rec& db = own<ARDETB_Rec>();
  std::vector<Long> ids;
  ib.CustomerID = customerId;
  ib.InvoiceID = 0;
  if (SET(ib.KEYCUSTOMERID, ib.KEYCUSTOMERID)) {
    while (NEXT(fileOf<ARINVB_Rec>()) && ib.CustomerID == customerId) {
      if (sameMonth(ib.InvoiceDate, today)) ids.push_back(ib.InvoiceID);
    }
  }
  for (Long id : ids) {
    db.InvoiceID = id;
    db.SequenceNo = 0;
    db.DetailID = 0;
    if (!SET(db.KEYINVOICEID, db.KEYINVOICEID)) continue;
    while (NEXT(fileOf<ARDETB_Rec>()) && db.InvoiceID == id) {
      if (db.FinanceCharge) return true;
    }
  }
  ids.clear();
  ARINV_Rec& i = own<ARINV_Rec>();
  ARDETAIL_Rec& d = own<ARDETAIL_Rec>();
  i.CustomerID = customerId;
  i.InvoiceID = 0;
  if (SET(i.KEYCUSTOMERID, i.KEYCUSTOMERID)) {
    while (NEXT(fileOf<ARINV_Rec>()) && i.CustomerID == customerId) {
      if (sameMonth(i.InvoiceDate, today)) ids.push_back(i.InvoiceID);
    }
  }
  for (Long id : ids) {
    d.InvoiceID = id;
    d.SequenceNo = 0;
    d.DetailID = 0;
    if (!SET(d.KEYINVOICEID, d.KEYINVOICEID)) continue;
    while (NEXT(fileOf<ARDETAIL_Rec>()) && d.InvoiceID == id) {
      if (d.FinanceCharge) return true;
    }
  }
  clearError();
  return false;
}

}  // namespace

Decimal overdueBalance(Long customerId, Date today) {
  Files files{fileOf<ARINV_Rec>()};
  ARINV_Rec& i = own<ARINV_Rec>();
  Decimal overdue;
  if (!files.ok()) return overdue;
  i.CustomerID = customerId;
  i.InvoiceID = 0;
  if (!SET(i.KEYCUSTOMERID, i.KEYCUSTOMERID)) return overdue;
  while (NEXT(fileOf<ARINV_Rec>()) && i.CustomerID == customerId) {
    if (i.Posted != 1 || i.Voided || i.DueDate >= today.value) continue;
    // The suite's one paid rule; open retention is never charged interest.
    const InvoiceSettlement s = settlementOf(i);
    if (s.paid()) continue;
    overdue += s.openAmount;
  }
  clearError();
  return overdue;
}


std::vector<FinanceChargeCandidate> financeChargeCandidates(const FinanceChargeOptions& o) {
  std::vector<FinanceChargeCandidate> out;
  Files files{fileOf<ARCUST_Rec>(), fileOf<ARINV_Rec>(), fileOf<ARDETAIL_Rec>(), fileOf<ARINVB_Rec>(),
              fileOf<ARDETB_Rec>()};
  if (!files.ok()) return out;
  const Date today = TODAY();
  ARCUST_Rec& c = own<ARCUST_Rec>();
  std::vector<ARCUST_Rec> customers;
  c.CustomerID = o.selectCustomers ? static_cast<Long>(o.from) : 0;
  if (!SET(c.KEYCUSTOMERID, c.KEYCUSTOMERID)) return out;
  while (NEXT(fileOf<ARCUST_Rec>())) {
    if (o.selectCustomers && static_cast<ULong>(c.CustomerID) > o.to) break;
    if (Decimal(c.FinanceCharge).isZero() || Decimal(c.CurrentBalance).isZero()) continue;
    customers.push_back(c);
  }
  clearError();
  for (const ARCUST_Rec& cust : customers) {
    FinanceChargeCandidate cand;
    cand.customerId = cust.CustomerID;
    cand.overdue = overdueBalance(cust.CustomerID, today);
    cand.basis = o.compound ? cand.overdue : cand.overdue - cust.CurrentFinanceCharge;
    if (cand.basis.sign() <= 0) continue;
    cand.charge = billing::monthlyFinanceCharge(cand.basis, cust.FinanceCharge);
    cand.billedThisMonth = financeChargeThisMonth(cust.CustomerID, today);
    out.push_back(cand);
  }
  return out;
}

std::string financeChargeText(const Decimal& basis, const Decimal& annualRate) {
  return "Finance Charge is based on current outstanding balance of " +
         EDITCURRENCY(basis.toDouble(), "Amount", "").clip() + " and an annual percentage " + "rate of " +
         FORMAT(annualRate, "@n6.2") + "%" + ".";
}

FinanceChargeResult writeFinanceCharges(const std::vector<FinanceChargeCandidate>& candidates,
                                        const FinanceChargeOptions& o) {
  FinanceChargeResult out;
  Files files{fileOf<ARCUST_Rec>(), fileOf<ARBATCH_Rec>(), fileOf<SYSTEMS_Rec>(), fileOf<ARINVB_Rec>(),
              fileOf<ARDETB_Rec>(), fileOf<USERLOG_Rec>()};
  if (!files.ok()) {
    out.error = ERROR();
    return out;
  }
  const Date today = TODAY();
  const SYSTEMS_Rec s = settings();
  ARBATCH_Rec& b = own<ARBATCH_Rec>();
  b.BatchID = o.batch;
  const std::string batchAccount = GET(fileOf<ARBATCH_Rec>(), b.KEYBATCHID) ? b.ARAccount.clip() : std::string();
  clearError();
  if (!LOGOUT(kWaitSeconds, fileOf<ARINVB_Rec>(), fileOf<ARDETB_Rec>(), fileOf<USERLOG_Rec>())) {
    out.error = ERROR();
    ROLLBACK();
    return out;
  }
  ARINVB_Rec& ib = own<ARINVB_Rec>();
  ARDETB_Rec& d = own<ARDETB_Rec>();
  ARCUST_Rec& c = own<ARCUST_Rec>();
  int written = 0;
  auto fail = [&](const std::string& what) {
    out.error = ERROR() + what;
    ROLLBACK();
    return out;
  };
  for (const FinanceChargeCandidate& cand : candidates) {
    c.CustomerID = cand.customerId;
    if (!GET(fileOf<ARCUST_Rec>(), c.KEYCUSTOMERID)) return fail(" Reading ARCust");
    CLEAR(ib);
    if (!db::primeAutoInc(fileOf<ARINVB_Rec>())) return fail(" Autoincrementing ARInvB");
    ib.BatchNo = std::to_string(o.batch);
    ib.CustomerID = c.CustomerID;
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
    if (!db::primeAutoInc(fileOf<ARDETB_Rec>())) return fail(" Autoincrementing ARDetB");
    d.InvoiceID = ib.InvoiceID;
    d.ItemID = "FINANCE";
    d.Description = "Finance Charge";
    d.Quantity = 1;
    d.UnitPrice = cand.charge;
    d.Amount = billing::lineAmount(d.Quantity, d.UnitPrice);
    d.IncomeAccount = ib.IncomeAccount;
    d.TotalAmount = Decimal(d.Amount).toString(2);
    d.FinanceCharge = 1;
    d.SequenceNo = 1;
    if (!ADD(fileOf<ARDETB_Rec>())) return fail(" Inserting ARDetB");
    ib.Amount = d.Amount;
    ib.PreTaxAmount = d.Amount;

    CLEAR(d);
    if (!db::primeAutoInc(fileOf<ARDETB_Rec>())) return fail(" Autoincrementing ARDetB");
    d.InvoiceID = ib.InvoiceID;
    d.TextFlag = 1;
    d.SequenceNo = 2;
    d.Text = financeChargeText(cand.basis, c.FinanceCharge);
    if (!ADD(fileOf<ARDETB_Rec>())) return fail(" Inserting ARDetB");
    if (!ADD(fileOf<ARINVB_Rec>())) return fail(" Inserting ARInvB");
    ++written;

    if (GLO.LOGUSERACTIVITY == 2) {
      USERLOG_Rec& l = own<USERLOG_Rec>();
      CLEAR(l);
      l.UserID = USERID;
      l.Date = today;
      l.Time = CLOCK();
      l.Area = "AR Finance Charge Billing";
      const std::string no = ib.InvoiceNo.clip();
      l.Activity = "Created invoice " + (no.empty() ? "(Proof Reference #" + std::to_string(ib.InvoiceID) + ")" : "#" + no) +
                   " for customer (" + std::to_string(ib.CustomerID) + ") " + c.CustomerName.clip() + " for " +
                   trimmedLeft(FORMAT(Decimal(ib.Amount), "@n$-18.2"));
      if (!ADD(fileOf<USERLOG_Rec>())) return fail(" Inserting UserLog");
    }
  }
  if (!COMMIT()) return fail(" Committing");
  out.written = written;
  return out;
}

// ---- date change ----------------------------------------------------------------------------

DateChangeResult changeInvoiceDates(const DateChangeOptions& o, const std::vector<Long>& batches) {
  DateChangeResult out;
  if (o.type == 'C' && o.newDate.value <= 0) {
    out.error = "Please enter the new invoice date.";
    return out;
  }
  Files files{fileOf<ARINVB_Rec>()};
  if (!files.ok() || !LOGOUT(kWaitSeconds, fileOf<ARINVB_Rec>())) {
    out.error = ERROR();
    ROLLBACK();
    return out;
  }
  ARINVB_Rec& ib = own<ARINVB_Rec>();
  auto shift = [](Date d, int days) { return d.value > 0 ? Date{d.value + days} : d; };
  int changed = 0;
  for (Long batch : batches) {
    const std::string batchNo = std::to_string(batch);
    std::vector<std::int64_t> positions;
    ib.BatchNo = batchNo;
    ib.InvoiceID = 0;
    if (SET(ib.KEYBATCHNO, ib.KEYBATCHNO)) {
      while (NEXT(fileOf<ARINVB_Rec>()) && ib.BatchNo.clip() == batchNo) {
        if (o.selectCustomers &&
            (ib.CustomerID < static_cast<Long>(o.firstCustomer) || ib.CustomerID > static_cast<Long>(o.lastCustomer)))
          continue;
        if (o.selectDates && (ib.InvoiceDate < o.firstDate.value || ib.InvoiceDate > o.lastDate.value)) continue;
        positions.push_back(POSITION(fileOf<ARINVB_Rec>()));
      }
    }
    clearError();
    for (std::int64_t pos : positions) {
      if (!GET(fileOf<ARINVB_Rec>(), pos)) continue;
      switch (o.type) {
        case 'M':
          ib.InvoiceDate = billing::addMonths(ib.InvoiceDate, o.count);
          ib.DueDate = billing::addMonths(ib.DueDate, o.count);
          ib.DiscountExpires = billing::addMonths(ib.DiscountExpires, o.count);
          break;
        case 'C': {
          const int by = o.newDate.value - Date(ib.InvoiceDate).value;
          ib.DueDate = shift(ib.DueDate, by);
          ib.DiscountExpires = shift(ib.DiscountExpires, by);
          ib.InvoiceDate = o.newDate;
          break;
        }
        default:
          ib.InvoiceDate = shift(ib.InvoiceDate, o.count);
          ib.DueDate = shift(ib.DueDate, o.count);
          ib.DiscountExpires = shift(ib.DiscountExpires, o.count);
          break;
      }
      if (!PUT(fileOf<ARINVB_Rec>())) {
        out.error = ERROR();
        ROLLBACK();
        return out;
      }
      ++changed;
    }
  }
  if (!COMMIT()) {
    out.error = ERROR();
    ROLLBACK();
    return out;
  }
  out.changed = changed;
  return out;
}

// ---- retention ------------------------------------------------------------------------------

namespace {

// What this billing's saved lines assign to an invoice.
Decimal savedLines(Long invoiceId, Long billingId) {
  ARRETRECB_Rec& r = own<ARRETRECB_Rec>();
  Decimal mine;
  r.InvoiceID = billingId;
  r.RecordID = 0;
  if (billingId == 0 || !SET(r.KEYINVOICEID, r.KEYINVOICEID)) return mine;
  while (NEXT(fileOf<ARRETRECB_Rec>()) && r.InvoiceID == billingId) {
    if (r.AppliedInvoiceID == invoiceId) mine += r.Amount;
  }
  clearError();
  return mine;
}

}  // namespace

bool RetentionAssignment::load(Long billingId, Long customerId, const std::string& jobId, bool fresh) {
  billingId_ = billingId;
  customerId_ = customerId;
  jobId_ = jobId;
  rows_.clear();
  Files files{fileOf<ARINV_Rec>(), fileOf<ARRETRECB_Rec>()};
  if (!files.ok()) return false;
  ARINV_Rec& i = own<ARINV_Rec>();
  i.JobID = jobId;
  i.InvoiceID = 0;
  if (SET(i.KEYJOBID, i.KEYJOBID)) {
    while (NEXT(fileOf<ARINV_Rec>()) && i.JobID.clip() == jobId) {
      if (i.CustomerID != customerId || i.Type >= 3) continue;
      RetentionRow row;
      row.unbilled = Decimal(i.Retention) - i.RetentionReconciled - i.RetentionBillingsApplied;
      if (row.unbilled.isZero()) continue;
      row.invoiceId = i.InvoiceID;
      row.type = i.Type;
      row.invoiceNo = i.InvoiceNo.clip();
      row.invoiceDate = i.InvoiceDate;
      row.description = i.Description.clip();
      row.others = i.RetentionToBePosted;  // this billing's share comes off below
      rows_.push_back(row);
    }
  }
  clearError();
  for (RetentionRow& row : rows_) {
    row.saved = fresh ? Decimal(0) : savedLines(row.invoiceId, billingId);
    row.written = row.saved;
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
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].mine = parts[i];
  return write();
}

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
  Files files{fileOf<ARINV_Rec>()};
  if (!files.ok() || !LOGOUT(kWaitSeconds, fileOf<ARINV_Rec>())) {
    ROLLBACK();
    return false;
  }
  ARINV_Rec& i = own<ARINV_Rec>();
  for (RetentionRow& r : rows_) {
    i.InvoiceID = r.invoiceId;
    if (!GET(fileOf<ARINV_Rec>(), i.KEYINVOICEID)) continue;
    const Decimal delta = r.mine - r.written;
    r.others = Decimal(i.RetentionToBePosted) - r.written;
    if (delta.isZero()) continue;
    i.RetentionToBePosted = Decimal(i.RetentionToBePosted) + delta;
    if (!PUT(fileOf<ARINV_Rec>())) {
      ROLLBACK();
      return false;
    }
  }
  if (!COMMIT()) return false;
  for (RetentionRow& r : rows_) r.written = r.mine;
  return true;
}

bool RetentionAssignment::saveLines(Decimal& total) {
  total = Decimal(0);
  // Inside the save of the billing the lines join its transaction; alone they make their own.
  const bool alone = !db::inTransaction();
  Files files{fileOf<ARRETRECB_Rec>()};
  if (!files.ok()) return false;
  if (alone && !LOGOUT(kWaitSeconds, fileOf<ARRETRECB_Rec>())) {
    ROLLBACK();
    return false;
  }
  auto failed = [alone] {
    if (alone) ROLLBACK();
    return false;
  };
  ARRETRECB_Rec& r = own<ARRETRECB_Rec>();
  r.InvoiceID = billingId_;
  r.RecordID = 0;
  std::vector<std::int64_t> old;
  if (SET(r.KEYINVOICEID, r.KEYINVOICEID)) {
    while (NEXT(fileOf<ARRETRECB_Rec>()) && r.InvoiceID == billingId_) old.push_back(POSITION(fileOf<ARRETRECB_Rec>()));
  }
  clearError();
  for (std::int64_t pos : old) {
    if (!GET(fileOf<ARRETRECB_Rec>(), pos) || !DELETE(fileOf<ARRETRECB_Rec>())) return failed();
  }
  for (RetentionRow& row : rows_) {
    if (row.mine.isZero()) continue;
    CLEAR(r);
    if (!db::primeAutoInc(fileOf<ARRETRECB_Rec>())) return failed();
    r.InvoiceID = billingId_;
    r.AppliedInvoiceID = row.invoiceId;
    r.Amount = row.mine;
    if (!ADD(fileOf<ARRETRECB_Rec>())) return failed();
    total += row.mine;
  }
  if (alone && !COMMIT()) return false;
  for (RetentionRow& row : rows_) row.saved = row.mine;
  return true;
}

}  // namespace crv::ar
