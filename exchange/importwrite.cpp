// The Import: every accepted invoice and line of a run written into the batch at once.
//
// Records of one customer, invoice number and job are one invoice, in the file as on the books:
// they are gathered first, then each gathered invoice is either added to the batch or merged
// into an unposted invoice of the same customer, number and job in a batch this user may work
// in. The tax of an invoice is spread over its lines by their amounts, the last taxable line
// taking what is left, so the line taxes always add up to the invoice's tax. Invoices without a
// number take the company's next numbers inside the same transaction.
#include <map>
#include <optional>
#include <tuple>

#include "exchange/importrun.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/artcode.h"
#include "platform/suite/crvdata/ar/artitem.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/pr/prstate.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/postingkit.h"

namespace crv::exchange {

namespace {

std::string upperClip(std::string_view s) { return UPPER(clipView(s)); }

using InvoiceKey = std::tuple<Long, std::string, std::string>;  // customer, number, job

// The number is cut to 15 bytes just as fillNew stores it, so a long number in the file meets its
// stored form. An empty number is a key like any other: unnumbered records of one customer and job
// gather into one invoice.
InvoiceKey keyOf(Long customer, std::string_view number, std::string_view job) {
  return {customer, upperClip(utf8Prefix(number, 15)), upperClip(job)};
}

// The taxes a tax code gives on a pre-tax amount: the state's sales tax and the four locals.
struct CodeTaxes {
  bool found = false;
  double stateRate = 0;
  double localRates[4] = {0, 0, 0, 0};
};

// The rate is a percentage: 7.5 on 200.00 gives 15.00.
Decimal taxAt(const Decimal& base, double rate) { return (base * Decimal::fromDouble(rate) / Decimal(100)).rounded(2); }

// The invoice's tax figures as they stand.
Decimal taxesOf(const ARINVB_Rec& i) {
  return Decimal(i.Tax1) + Decimal(i.Tax2) + Decimal(i.Tax3) + Decimal(i.Tax4) + Decimal(i.Tax5);
}

// An id of 0 means there is no invoice to merge into.
struct Existing {
  Long id = 0;
  Long batch = 0;
};

// Releases the claim on the batch when the import took it.
class BatchClaim {
 public:
  explicit BatchClaim(Long batch) : batch_(batch) {}
  ~BatchClaim() {
    // A batch this user already held before the import is left held.
    if (!taken_) return;
    db::update(&ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = static_cast<UShort>(batch_); },
               [](ARBATCH_Rec& r) {
                 // The holder is checked again, so a claim that has meanwhile passed to another
                 // user is not wiped.
                 if (r.InUseBy.clip() != USERID.clip()) return false;
                 r.InUseBy = "";
                 return true;
               });
  }
  BatchClaim(const BatchClaim&) = delete;
  BatchClaim& operator=(const BatchClaim&) = delete;
  // Marks the batch as in use by this user unless it already is; the refusal when another
  // user holds it.
  std::string take() {
    const std::string name = "Invoice batch " + std::to_string(batch_);
    ARBATCH_Rec batch;
    std::string refusal = posting::batchRefusal(batch_, name, batch);
    if (!refusal.empty()) return refusal;
    // No refusal and a filled InUseBy means this user already holds the batch. taken_ stays false,
    // so the destructor will not release it.
    if (!batch.InUseBy.blank()) return {};
    db::Read r = db::update(&ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = static_cast<UShort>(batch_); },
                            [](ARBATCH_Rec& b) {
                              // Tested again inside the update, because another user may have
                              // taken the batch since it was read above. Returning false leaves
                              // the row as it is.
                              if (!b.InUseBy.blank()) return false;
                              b.InUseBy = USERID;
                              return true;
                            });
    if (!r) return name + " was taken by another user.";
    taken_ = true;
    return {};
  }

 private:
  Long batch_;
  bool taken_ = false;
};

}  // namespace

// Carries one write of a run: it holds the rows, remembered lookups and bulk writers that the
// steps share. write() leads through them, and the first step to fail ends the import with its
// reason in out_.failure.
class ImportWriter {
 public:
  ImportWriter(ImportRun& run, WriteResult& out) : run_(run), out_(out), type_(run.source_.fileType) {}

  bool write();

 private:
  // The header records that form one invoice, as indexes into the run's headers in file order,
  // with their amounts and taxes summed.
  struct Group {
    std::vector<std::size_t> headers;
    Decimal amount, tax;
    Existing existing;
  };
  struct Line {
    const DetailRecord* detail = nullptr;  // a line of the detail part
    const HeaderEntry* record = nullptr;   // the line item of a one-record file
    bool textOnly = false;                 // the text line of a one-record file
    Decimal amount;
    Decimal tax;
  };

  // Returns false in every case, so a step can report and leave in one statement. The text of
  // ERROR() is added when there is one, so call this before anything else can change it.
  bool failed(const std::string& what) {
    out_.failure = what + (ERROR().empty() ? std::string() : ": " + ERROR());
    return false;
  }
  bool loadExisting();
  const CodeTaxes& codeTaxes(const std::string& code);
  void applyCodeTaxes(ARINVB_Rec& inv, const CodeTaxes& c);
  void fillNew(ARINVB_Rec& inv, const Group& g);
  bool writeLines(const Group& g, Long invoiceId, const Decimal& tax, const Decimal& divisor, Long firstSequence);
  std::string jobIncome(const std::string& job);
  std::string jobPurchaseOrder(const std::string& job);

  ImportRun& run_;
  WriteResult& out_;
  FileType type_;
  ARBATCH_Rec batch_;
  // The settings row stays loaded for the whole write: it supplies defaults, counts up the next
  // invoice number and is saved once near the end.
  db::OwnRow<SYSTEMS_Rec> sys_;
  std::map<InvoiceKey, Existing> existing_;
  std::map<std::string, CodeTaxes> codes_;
  // For each job its income account and default purchase order, in that order; both are empty for
  // a job not on file.
  std::map<std::string, std::pair<std::string, std::string>> jobs_;
  // The detail lines by the index of their header. The pointers lead into the run's details_,
  // which must not change while the writer works.
  std::map<std::size_t, std::vector<const DetailEntry*>> detailsOf_;
  std::optional<db::OwnRow<ARINVB_Rec>> invRow_;
  std::optional<db::OwnRow<ARDETB_Rec>> lineRow_;
  // Declared after the rows whose files they write, so they are destroyed before them.
  std::optional<db::BulkWriter> invoicesOut_, linesOut_;
};

WriteResult ImportRun::write() {
  WriteResult out;
  // Having nothing to write counts as success, and the batch is not even claimed.
  if (headers_.empty()) {
    out.written = true;
    return out;
  }
  if (blocked()) {
    out.failure = "The import file has errors: nothing was imported.";
    return out;
  }
  // The claim outlives the transaction inside ImportWriter::write, so the batch is released only
  // after that has ended, whether the import succeeded or not.
  BatchClaim claim(batchId_);
  out.failure = claim.take();
  if (!out.failure.empty()) return out;
  ImportWriter w(*this, out);
  out.written = w.write();
  if (!out.written) {
    // The counts grow while rows are written, so after a failure they would tell of invoices that
    // were not kept.
    out.invoicesAdded = out.invoicesMerged = 0;
    out.lines = 0;
  }
  return out;
}

bool ImportWriter::loadExisting() {
  // The batches this user may add to: the target batch, and the user's own batches that no
  // other user holds. Another user's batch is never changed by an import.
  std::map<Long, bool> allowed;
  db::Read b = db::forAll(&ARBATCH_Rec::KEYBATCHID, [&](const ARBATCH_Rec& r) {
    // A batch held by someone else is out even when it belongs to this user, unless it is the
    // target batch, whose claim ImportRun::write has already settled.
    const bool held = !r.InUseBy.blank() && r.InUseBy.clip() != USERID.clip();
    allowed[r.BatchID] = r.BatchID == batch_.BatchID || (!held && r.UserID.clip() == USERID.clip());
  });
  if (b.failed()) return failed("The invoice batches cannot be read");
  db::Read r = db::forAll(&ARINVB_Rec::KEYINVOICEID, [&](const ARINVB_Rec& i) {
    // The invoice row keeps its batch number as text. An invoice whose batch is not on file is
    // passed over.
    const Long batch = std::atol(i.BatchNo.clip().c_str());
    auto a = allowed.find(batch);
    if (a == allowed.end() || !a->second) return;
    const InvoiceKey k = keyOf(i.CustomerID, i.InvoiceNo.str(), i.JobID.str());
    // If a key is first met in batch 7 and then in target batch 9, the one in 9 replaces it. A
    // further match in 9 changes nothing, because the remembered one already lies in the target.
    auto it = existing_.find(k);
    // The batch being imported into is preferred, then the invoice entered first.
    if (it == existing_.end() || (it->second.batch != batch_.BatchID && batch == batch_.BatchID))
      existing_[k] = Existing{i.InvoiceID, batch};
  });
  if (r.failed()) return failed("The unposted invoices cannot be read");
  return true;
}

// Reads a tax code once and remembers it, including a code that is not on file. The reference
// stays good while more codes are added, because a std::map does not move its entries.
const CodeTaxes& ImportWriter::codeTaxes(const std::string& code) {
  const std::string k = upperClip(code);
  auto it = codes_.find(k);
  if (it != codes_.end()) return it->second;
  CodeTaxes c;
  ARTCODE_Rec row;
  if (db::find(row, &ARTCODE_Rec::KEYTAXCODE, [&](ARTCODE_Rec& t) { t.TaxCode = k; })) {
    c.found = true;
    PRSTATE_Rec st;
    if (db::find(st, &PRSTATE_Rec::KEYSTATEID, [&](PRSTATE_Rec& s) { s.StateID = row.StateID; }))
      c.stateRate = st.SalesTaxRate;
    const std::string locals[4] = {row.Local1.clip(), row.Local2.clip(), row.Local3.clip(), row.Local4.clip()};
    for (int i = 0; i < 4; ++i) {
      // A local left blank, or one that is not on file, keeps rate 0 and adds no tax.
      if (locals[i].empty()) continue;
      ARTITEM_Rec item;
      if (db::find(item, &ARTITEM_Rec::KEYLOCALID, [&](ARTITEM_Rec& t) { t.LocalID = locals[i]; }))
        c.localRates[i] = item.Rate;
    }
  }
  return codes_.emplace(k, c).first->second;
}

void ImportWriter::applyCodeTaxes(ARINVB_Rec& inv, const CodeTaxes& c) {
  const Decimal base = inv.PreTaxAmount;
  inv.Tax1 = taxAt(base, c.stateRate);
  inv.TaxRate1 = c.stateRate;
  inv.Tax2 = taxAt(base, c.localRates[0]);
  inv.Tax3 = taxAt(base, c.localRates[1]);
  inv.Tax4 = taxAt(base, c.localRates[2]);
  inv.Tax5 = taxAt(base, c.localRates[3]);
  inv.TaxRate2 = c.localRates[0];
  inv.TaxRate3 = c.localRates[1];
  inv.Amount = base + taxesOf(inv);
}

std::string ImportWriter::jobIncome(const std::string& job) {
  auto it = jobs_.find(job);
  if (it == jobs_.end()) {
    JCHEADER_Rec j;
    std::pair<std::string, std::string> v;
    if (db::find(j, &JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = job; }))
      v = {j.IncomeControl.clip(), j.DefaultPONumber.clip()};
    it = jobs_.emplace(job, v).first;
  }
  return it->second.first;
}

std::string ImportWriter::jobPurchaseOrder(const std::string& job) {
  // Called for its side effect: it makes sure the job's entry is in jobs_ before the purchase
  // order is taken from it.
  jobIncome(job);
  return jobs_[job].second;
}

// Builds a new invoice from the group's first header record; only the amount and the tax are sums
// over the whole group. Texts and dates of later records in the group are not used.
void ImportWriter::fillNew(ARINVB_Rec& inv, const Group& g) {
  const HeaderEntry& first = run_.headers_[g.headers.front()];
  const HeaderRecord& h = first.rec;
  // The same row buffer serves one new invoice after another, so values left from the previous one
  // must go.
  CLEAR(inv);
  inv.BatchNo = std::to_string(batch_.BatchID);
  inv.EnterDate = TODAY();
  inv.CustomerID = first.customerId;
  ARCUST_Rec cust;
  db::find(cust, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = first.customerId; });
  // The batch's receivable account comes first, then the customer's, then the company default.
  inv.ARAccount = !batch_.ARAccount.blank() ? batch_.ARAccount.clip()
                  : !cust.ARAccount.blank() ? cust.ARAccount.clip()
                                            : sys_->DefaultARAccount.clip();
  inv.Memo = sys_->DefaultInvoiceMemo;
  inv.JobID = h.jobId;
  // The job's default purchase order wins over the one in the file.
  if (!h.jobId.empty() && !jobPurchaseOrder(h.jobId).empty()) inv.PurchaseOrderID = jobPurchaseOrder(h.jobId);
  else inv.PurchaseOrderID = h.purchaseOrder;
  // Type T becomes 0 without a job and 1 with one. checkHeader has let only P, T, R and F through,
  // so the last branch means T.
  inv.Type = h.type == "P" ? 2 : h.type == "R" ? 3 : h.type == "F" ? 4 : h.jobId.empty() ? 0 : 1;
  inv.InvoiceNo = std::string(utf8Prefix(h.invoiceNo, 15));
  inv.InvoiceDate = h.invoiceDate;
  inv.DueDate = h.dueDate;
  // Either a paid date or a check number is enough to mark the invoice as prepaid.
  if (h.paidDate != 0 || !h.checkNo.empty()) {
    inv.Prepaid = 1;
    inv.PaidDate = h.paidDate;
    inv.CheckNo = std::string(utf8Prefix(h.checkNo, 10));
    inv.CheckingAccount = sys_->BankAccount;
  }
  inv.Terms = cust.DueTerms;
  inv.Discount = h.discount;
  inv.Retention = h.retention;
  inv.DiscountExpires = h.discountExpires;
  inv.Freight = h.freight;
  inv.MiscCharge = h.misc;
  inv.Description = h.description;
  inv.WorkOrder = h.workOrder;
  inv.IncomeAccount = h.incomeAccount;

  const Decimal amt = g.amount, tax = g.tax;
  const std::string code = h.taxCode;
  inv.TaxCode = code;
  // A tax given in the file wins over the tax code. Amounts of one-record files come before tax,
  // those of the other types include it: 100.00 with 7.00 tax gives an Amount of 107.00 in the
  // first case, and an Amount of 100.00 with 93.00 before tax in the second.
  if (code.empty() || !tax.isZero()) {
    inv.Tax1 = tax;
    if (type_ == FileType::OneRecord) {
      inv.PreTaxAmount = amt;
      inv.Amount = amt + tax;
    } else {
      inv.Amount = amt;
      inv.PreTaxAmount = amt - tax;
    }
    return;
  }
  const CodeTaxes& c = codeTaxes(code);
  // With a code and no tax figure, the amount is taken as the pre-tax amount for all file types:
  // 100.00 at 6 percent gives an Amount of 106.00.
  if (c.found) {
    inv.PreTaxAmount = amt;
    applyCodeTaxes(inv, c);
  } else {
    inv.Tax1 = 0;
    inv.Amount = amt;
    inv.PreTaxAmount = amt;
  }
}

bool ImportWriter::writeLines(const Group& g, Long invoiceId, const Decimal& tax, const Decimal& divisor,
                              Long sequence) {
  // Works in three passes: gather the group's lines in record order, spread the tax over them,
  // then write them. The tax has to be spread before writing starts, because the last taxable line
  // takes the remainder.
  std::vector<Line> lines;
  for (std::size_t hi : g.headers) {
    const HeaderEntry& h = run_.headers_[hi];
    if (type_ == FileType::OneRecord) {
      Line l;
      l.record = &h;
      l.amount = h.rec.lineAmount;
      lines.push_back(l);
      // The text of a one-record file becomes a line of its own, directly after the item it
      // belongs to.
      if (!h.rec.textLine.empty()) {
        Line t;
        t.record = &h;
        t.textOnly = true;
        lines.push_back(t);
      }
    }
    auto d = detailsOf_.find(hi);
    if (d == detailsOf_.end()) continue;
    for (const DetailEntry* e : d->second) {
      Line l;
      l.detail = &e->rec;
      l.amount = e->rec.amount;
      lines.push_back(l);
    }
  }
  // Text lines carry no amount, so they get no share and must not be counted, or the remainder
  // could fall on one of them.
  auto taxable = [](const Line& l) {
    return !l.textOnly && !(l.detail && (l.detail->textFlag || !l.detail->text.empty()));
  };
  if (!tax.isZero()) {
    Decimal left = tax;
    int count = static_cast<int>(std::count_if(lines.begin(), lines.end(), taxable));
    for (Line& l : lines) {
      if (!taxable(l)) continue;
      // With tax 7.00, divisor 100.00 and lines of 60.00 and 40.00, the first line gets 4.20 and
      // the last takes the 2.80 left. With a divisor of 0 no shares can be worked out, so the last
      // taxable line takes the whole tax and the others none.
      if (count == 1 || divisor.isZero()) {
        l.tax = count == 1 ? left : Decimal(0);
      } else {
        l.tax = (tax * l.amount / divisor).rounded(2);
        left -= l.tax;
      }
      --count;
    }
  }

  // This is the buffer linesOut_ writes from, so each line is filled into it in turn and cleared
  // before the next.
  ARDETB_Rec& row = **lineRow_;
  for (const Line& l : lines) {
    CLEAR(row);
    row.InvoiceID = invoiceId;
    row.SequenceNo = sequence++;
    if (l.textOnly) {
      row.TextFlag = 1;
      row.Text = l.record->rec.textLine;
    } else if (l.record) {
      const HeaderRecord& h = l.record->rec;
      row.ItemID = std::string(utf8Prefix(h.itemId, 15));
      row.Quantity = h.quantity;
      row.UnitPrice = h.unitPrice;
      row.Amount = l.amount;
      row.TaxAmount = l.tax;
      row.TotalAmount = (l.amount + l.tax).toString(2);
      row.Taxable = l.tax.isZero() ? 0 : 1;
      const std::string income = h.jobId.empty() ? std::string() : jobIncome(h.jobId);
      // The job's income account comes first, then the record's own, then the company default.
      row.IncomeAccount = !income.empty() ? income : !h.incomeAccount.empty() ? h.incomeAccount
                                                                               : sys_->DefaultIncomeAccount.clip();
      std::string description = h.itemDescription.empty() ? std::string("Invoice Detail") : h.itemDescription;
      if (!h.itemId.empty()) {
        INMASTER_Rec item;
        if (db::find(item, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = h.itemId; })) {
          description = description != "Invoice Detail" ? description + " - " + item.Description.clip()
                                                        : item.Description.clip();
          row.UnitName = item.UnitName;
        }
      }
      row.Description = description;
    } else {
      const DetailRecord& d = *l.detail;
      if (d.textFlag || !d.text.empty()) {
        row.TextFlag = d.textFlag ? 1 : 0;
        row.Text = d.text;
      } else {
        row.Quantity = d.quantity;
        row.UnitPrice = d.unitPrice;
        row.Amount = d.amount;
        row.TaxAmount = l.tax;
        row.TotalAmount = (d.amount + l.tax).toString(2);
        row.Taxable = 1;
        row.RelieveInventory = d.relieveInventory ? 1 : 0;
        row.IncomeAccount = std::string(utf8Prefix(d.glAccount, 10));
        row.ItemID = std::string(utf8Prefix(d.itemId, 15));
        // Only lines that relieve inventory name an inventory account, a location and a bin;
        // checkDetail has already found the item, the location and the area on file.
        if (d.relieveInventory) {
          INMASTER_Rec item;
          if (db::find(item, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = d.itemId; }))
            row.GLAccount = item.InventoryAccount;
          row.LocationID = d.location;
          row.BinID = d.area;
        }
        row.Description = d.description;
      }
    }
    // The automatic number has to be set before add(), while the filled row is still in the
    // buffer.
    if (!db::primeAutoInc(lineRow_->file())) return failed("Unable to PrimeAutoInc ARDetB.");
    if (!linesOut_->add()) return failed("Unable to Insert ARDetB.");
    ++out_.lines;
  }
  return true;
}

// Reads the batch, opens the transaction, gathers the records into groups, then adds or merges
// group by group. A failed step returns before commit(), which is the last step, so a partly
// written import is not committed.
bool ImportWriter::write() {
  CLEAR(batch_);
  if (!db::find(batch_, &ARBATCH_Rec::KEYBATCHID, [&](ARBATCH_Rec& k) { k.BatchID = static_cast<UShort>(run_.batchId_); }))
    return failed("The invoice batch cannot be read");

  db::Transaction t({ARINVB, ARDETB, SYSTEMS, ARBATCH});
  if (!t) {
    out_.failure = "The invoices cannot be imported now: another user is writing invoices. Nothing was imported.";
    return false;
  }
  // The company's settings read inside the transaction: the next invoice number is taken here.
  if (!SET(sys_->KEYRECORDID) || !db::NEXT(sys_.file())) return failed("The company settings cannot be read");
  // Looked up inside the transaction, so the invoices to merge into are read under the same
  // transaction that changes them.
  if (!loadExisting()) return false;

  for (const DetailEntry& d : run_.details_) detailsOf_[d.header].push_back(&d);

  // Records of one customer, number and job are one invoice.
  std::map<InvoiceKey, std::size_t> groupOf;
  std::vector<Group> groups;
  for (std::size_t i = 0; i < run_.headers_.size(); ++i) {
    const HeaderEntry& h = run_.headers_[i];
    const InvoiceKey k = keyOf(h.customerId, h.rec.invoiceNo, h.rec.jobId);
    // A new key gets the index of the group about to be added, so groups stand in the order their
    // first record has in the file, and numbers are handed out in that order.
    auto [it, added] = groupOf.emplace(k, groups.size());
    if (added) groups.emplace_back();
    Group& g = groups[it->second];
    g.headers.push_back(i);
    g.amount += h.amount(type_);
    g.tax += h.rec.tax;
    // One lookup per group is enough, since all its records share the key.
    if (added) {
      auto e = existing_.find(k);
      if (e != existing_.end()) g.existing = e->second;
    }
  }

  invRow_.emplace();
  lineRow_.emplace();
  invoicesOut_.emplace(invRow_->file(), 50);
  linesOut_.emplace(lineRow_->file());
  for (Group& g : groups) {
    if (g.existing.id == 0) {
      ARINVB_Rec& inv = **invRow_;
      fillNew(inv, g);
      // With a next number of 1050 the invoice becomes "1050" and the counter 1051. A counter of 0
      // leaves the number blank. Invoices that are merged take no number.
      if (inv.InvoiceNo.blank() && sys_->NextARInvoice != 0) {
        inv.InvoiceNo = std::to_string(sys_->NextARInvoice);
        sys_->NextARInvoice = sys_->NextARInvoice + 1;
      }
      if (!db::primeAutoInc(invRow_->file())) return failed("Unable to PrimeAutoInc ARInvB.");
      // The id, which the lines refer to, and the totals are copied before add() is given the row.
      const Long id = inv.InvoiceID;
      const Decimal tax = taxesOf(inv), total = inv.Amount;
      if (!invoicesOut_->add()) return failed("Unable to Insert ARInvB.");
      ++out_.invoicesAdded;
      if (!writeLines(g, id, tax, total, 1)) return false;
      continue;
    }
    const HeaderRecord& h = run_.headers_[g.headers.front()].rec;
    Decimal addedTax, addedAmount;
    db::Read r = db::update(&ARINVB_Rec::KEYINVOICEID, [&](ARINVB_Rec& k) { k.InvoiceID = g.existing.id; },
                            [&](ARINVB_Rec& inv) {
                              // The figures before the change are kept so that only the growth is
                              // spread over the new lines; the lines already on the invoice are
                              // not rewritten.
                              const Decimal taxBefore = taxesOf(inv), amountBefore = inv.Amount;
                              inv.TaxCode = h.taxCode;
                              // The same rule as in fillNew: a tax in the file, or no code at all,
                              // means the code's rates are not used.
                              const CodeTaxes* c = h.taxCode.empty() || !g.tax.isZero() ? nullptr : &codeTaxes(h.taxCode);
                              if (!c) {
                                inv.Tax1 = Decimal(inv.Tax1) + g.tax;
                                if (type_ == FileType::OneRecord) {
                                  inv.PreTaxAmount = Decimal(inv.PreTaxAmount) + g.amount;
                                  inv.Amount = Decimal(inv.Amount) + g.amount + g.tax;
                                } else {
                                  inv.Amount = Decimal(inv.Amount) + g.amount;
                                  // Amount and Tax1 must already hold their new values here,
                                  // because the pre-tax amount is worked out backwards from them.
                                  inv.PreTaxAmount = Decimal(inv.Amount) - taxesOf(inv);
                                }
                              } else if (c->found) {
                                // The taxes are worked out again on the whole invoice. At 6
                                // percent, 100.00 before tax with 50.00 added becomes 150.00 with
                                // 9.00 tax and an Amount of 159.00, so 3.00 tax and 53.00 amount
                                // count as added.
                                inv.PreTaxAmount = Decimal(inv.PreTaxAmount) + g.amount;
                                applyCodeTaxes(inv, *c);
                              } else {
                                inv.Amount = Decimal(inv.Amount) + g.amount;
                                inv.PreTaxAmount = Decimal(inv.Amount) - taxesOf(inv);
                              }
                              addedTax = taxesOf(inv) - taxBefore;
                              addedAmount = Decimal(inv.Amount) - amountBefore;
                              return true;
                            });
    if (!r) return failed("Unable to Update ARInvB.");
    ++out_.invoicesMerged;
    // The new lines go on after the highest sequence number in use, so they follow the lines
    // already there and repeat none of their numbers.
    Long sequence = 0;
    db::Read s = db::forEach(&ARDETB_Rec::KEYINVOICEID, [&](ARDETB_Rec& k) { k.InvoiceID = g.existing.id; },
                             [&](const ARDETB_Rec& l) { return l.InvoiceID == g.existing.id; },
                             [&](const ARDETB_Rec& l) { sequence = std::max<Long>(sequence, l.SequenceNo); });
    if (s.failed()) return failed("The invoice's lines cannot be read");
    if (!writeLines(g, g.existing.id, addedTax, addedAmount, sequence + 1)) return false;
  }
  // Both writers must finish before the commit, and their results are checked because a row taken
  // by add() may still fail here.
  if (!invoicesOut_->finish()) return failed("Unable to Insert ARInvB.");
  if (!linesOut_->finish()) return failed("Unable to Insert ARDetB.");
  // Saves the counter moved on by the new invoices, inside the transaction, so numbers and
  // invoices are kept together.
  if (!PUT(sys_.file())) return failed("Saving Systems");
  if (!t.commit()) return failed("The import could not be committed");
  return true;
}

}  // namespace crv::exchange
