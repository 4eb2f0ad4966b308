/*
 * Posts the tagged batches of unposted invoices into the posted invoice files and the general
 * ledger. The inherited go() reserves the files in one transaction, runs checkBatch over each
 * batch to gather reasons, and calls write() only if there are none. postInvoice then moves one
 * invoice with its lines and side records, or copies it when the batch repeats, while the steps
 * add to ledger_ and to two running credit totals that settle what is left for the invoice's own
 * income account. Look-ups cached by the checks serve the writes too, and a failure at any step
 * leaves commit() to roll everything back.
 */
#include "platform/suite/crvmisc/postinvoices.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/ar/arinvrec.h"
#include "platform/suite/crvdata/ar/arrcpt.h"
#include "platform/suite/crvdata/ar/arretrec.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/cs/csauth.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/invoicestatus.h"
#include "platform/suite/crvmisc/posting.h"
#include "platform/suite/crvmisc/postingkit.h"
#include "platform/suite/crvmisc/postingrun.h"
#include "platform/ui/dialogs.h"

namespace crv {

namespace {

using posting::batchRefusal;
using posting::key;
using posting::Ledger;
using posting::LedgerLine;
using posting::Period;
using posting::table;

// The owner names under which notes and attachments are filed, before and after posting. moveNotes
// and moveAttachments search by the first and rewrite to the second.
const char* const kBatchOwner = "ARInvB";
const char* const kPostedOwner = "ARInv";

std::string money(const Decimal& d) { return FORMAT(d, "@n-15.2"); }
// Drops the leading blanks that a fixed-width picture puts before a short value, so amounts and
// dates read properly inside a sentence. Text of blanks alone becomes empty.
std::string trimmed(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}
std::string quantityText(const Decimal& q) {
  // A whole quantity prints without decimals: 3.00 gives "3", while 2.5 differs from its integer
  // part and prints in full.
  return q == Decimal(q.toInt64()) ? std::to_string(q.toInt64()) : q.toString();
}
bool isCard(std::string_view checkNo) { return key(checkNo) == "CARD"; }

// What the checks and the stock relief need to know of an item. An item not on file keeps all
// three flags false, which makes relieve pass over it.
struct Item {
  bool known = false;
  bool nonStock = false;
  bool serialised = false;
};

// The runtime's deep assignment (every field from its namesake), with the pairs of fields
// found once per run instead of once per row.
class FieldCopy {
 public:
  FieldCopy(const db::TableDef& to, const db::TableDef& from) {
    for (std::size_t i = 0; i < to.fields.size(); ++i) {
      // Fields are matched by name. A target field without a namesake gets no pair and keeps what
      // it held, so the caller clears the record first.
      const int j = from.fieldIndex(to.fields[i].name);
      if (j >= 0) pairs_.push_back({&to.fields[i], &from.fields[static_cast<std::size_t>(j)]});
    }
  }
  void operator()(void* to, const void* from) const {
    for (const auto& [t, f] : pairs_) {
      // Array fields are copied element by element up to the shorter of the two dimensions; the
      // rest of a longer target stays as it was.
      const int n = std::min(t->dim, f->dim);
      for (int e = 0; e < n; ++e) copy(*t, t->element(to, e), *f, f->element(from, e));
    }
  }

 private:
  static bool integer(db::FieldType k) {
    using T = db::FieldType;
    return k == T::Byte || k == T::Short || k == T::UShort || k == T::Long || k == T::ULong || k == T::Date ||
           k == T::Time;
  }
  static void copy(const db::FieldDef& t, void* dst, const db::FieldDef& f, const void* src) {
    // The order of these tests decides the conversion. Text or a blob on either side goes through
    // text; next, a decimal on either side goes through Decimal, so that amounts do not pass
    // through floating point; two integer kinds go as integers, and only what remains goes as a
    // real.
    if (t.isText() || f.isText() || t.type == db::FieldType::Blob || f.type == db::FieldType::Blob) {
      t.io->setText(dst, f.io->getText(src));
    } else if (t.type == db::FieldType::Decimal || f.type == db::FieldType::Decimal) {
      t.io->setDecimal(dst, f.io->getDecimal(src));
    } else if (integer(t.type) && integer(f.type)) {
      t.io->setInt(dst, f.io->getInt(src));
    } else {
      t.io->setReal(dst, f.io->getReal(src));
    }
  }
  // These point into the two table definitions, which must therefore outlive this object.
  std::vector<std::pair<const db::FieldDef*, const db::FieldDef*>> pairs_;
};

class InvoiceRun : public posting::BatchPostingRun<InvoiceRun, InvoicePostingResult> {
  // go() in the base calls files, checkBatch and write on this class, and they are private here.
  friend BatchPostingRun;

 public:
  explicit InvoiceRun(std::vector<Long> batches) : BatchPostingRun(std::move(batches), "No invoice batch is tagged for posting.") {}

 private:
  // ---- reasons ----------------------------------------------------------------------------
  static std::string invoiceName(const ARINVB_Rec& inv, UShort batch) {
    const std::string no = inv.InvoiceNo.clip();
    std::string name = "Invoice ";
    // An invoice without a number is named by its id, as in "Invoice #57 (batch 3)", so the user
    // can still find it.
    name += no.empty() ? '#' + std::to_string(inv.InvoiceID) : no;
    name += " (batch ";
    name += std::to_string(batch);
    name += ')';
    return name;
  }

  // ---- set-up -----------------------------------------------------------------------------
  std::vector<db::File> files() const {
    // Tables that are only read, such as the settings, periods and ledger accounts, are reserved
    // along with those written, because the writes rely on what the checks saw in them. A table
    // that a new step uses belongs in this list.
    return {table<ARBATCH_Rec>(),  table<ARINVB_Rec>(),   table<ARDETB_Rec>(),  table<ARINV_Rec>(),
            table<ARDETAIL_Rec>(), table<ARINVC_Rec>(),   table<NOTES_Rec>(),   table<IMAGES_Rec>(),
            table<CSAUTHB_Rec>(),  table<CSAUTH_Rec>(),   table<ARRETRECB_Rec>(), table<ARRETREC_Rec>(),
            table<JCHEADER_Rec>(), table<INITEM_Rec>(),   table<INMASTER_Rec>(), table<INPURCH_Rec>(),
            table<ARRCPT_Rec>(),   table<ARINVREC_Rec>(), table<ARCUST_Rec>(),  table<GLTRANS_Rec>(),
            table<GLMASTER_Rec>(), table<GLFISCAL_Rec>(), table<SYSTEMS_Rec>()};
  }

  // ---- look-ups, each answered once per run --------------------------------------------------
  // A look-up that could not be read gives its reason and answers as found, so the run is
  // refused for the failure and not also for a missing row; the failure is not kept.

  // The customer's own A/R account, or nothing when the customer is not on file.
  std::optional<std::string> customer(Long id) {
    // A customer found missing is cached too, as an empty optional, so several invoices for the
    // same missing customer cost one read.
    if (auto it = customers_.find(id); it != customers_.end()) return it->second;
    ARCUST_Rec c;
    const db::Read r = db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [id](ARCUST_Rec& k) { k.CustomerID = id; });
    if (r.failed()) {
      failed("Customer " + std::to_string(id) + " could not be read");
      // An empty string means "on file, without an account of its own". The caller thus adds no
      // second reason for the customer, and the reason already given stops the run.
      return std::string();
    }
    std::optional<std::string> found;
    if (r) found = c.ARAccount.clip();
    return customers_[id] = found;
  }

  bool jobKnown(const std::string& job) {
    const std::string k = key(job);
    if (auto it = jobs_.find(k); it != jobs_.end()) return it->second;
    const db::Read r = db::exists(&JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& j) { j.JobID = job; });
    // failed() always returns false, so its negation makes an unreadable job count as known.
    if (r.failed()) return !failed("Job " + job + " could not be read");
    return jobs_[k] = static_cast<bool>(r);
  }

  // Returns a reference into items_. Entries of a std::map stay in place when others are added, so
  // the caller may keep it across later look-ups; the static `unread` serves the same purpose for
  // a failed read.
  const Item& item(const std::string& id) {
    const std::string k = key(id);
    if (auto it = items_.find(k); it != items_.end()) return it->second;
    static const Item unread;
    Item i;
    if (!k.empty()) {
      INMASTER_Rec m;
      const db::Read r = db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& f) { f.ItemID = id; });
      if (r.failed()) {
        failed("Item " + id + " could not be read");
        return unread;
      }
      if (r) {
        i.known = true;
        i.nonStock = m.NonStock != 0;
        // An item needs serial units only when it is marked serialised, is not exempt and is kept
        // in stock.
        i.serialised = m.Serialized != 0 && m.SerialExempt == 0 && m.NonStock == 0;
      }
    }
    return items_[k] = i;
  }


  // The first account that is set wins: the invoice's, the batch's, the customer's, then the
  // company's through arOr. The checks and the posting both use this method, so the account that
  // was checked is the one that is written.
  std::string arAccountOf(const ARINVB_Rec& inv, const ARBATCH_Rec& batch) {
    std::string a = inv.ARAccount.clip();
    if (a.empty()) a = batch.ARAccount.clip();
    if (a.empty()) a = customer(inv.CustomerID).value_or("");
    return arOr(a);
  }
  std::string cashAccountOf(const ARINVB_Rec& inv) const { return cashOr(inv.CheckingAccount.clip()); }
  std::string invoiceIncomeOf(const ARINVB_Rec& inv) const { return incomeOf(inv); }
  // The invoice's income account comes before the line's ledger account; only when both are blank
  // along with the line's own income account does the invoice's ledger account, then the company
  // default, apply. An empty result means no account was found, which checkLines refuses for a
  // line with an amount.
  std::string lineIncomeOf(const ARDETB_Rec& line, const ARINVB_Rec& inv) const {
    std::string a = line.IncomeAccount.clip();
    if (a.empty()) a = inv.IncomeAccount.clip();
    if (a.empty()) a = line.GLAccount.clip();
    if (a.empty()) a = invoiceIncomeOf(inv);
    return a;
  }
  // Sales tax is owed to the taxing authority, never earned: it has the company's one account
  // and no other (an invoice whose tax has nowhere to go is refused, as a register's sale is).
  std::string taxAccount() const { return sys_.SalesTaxAccount.clip(); }

  static Decimal taxes(const ARINVB_Rec& inv) {
    return Decimal(inv.Tax1) + Decimal(inv.Tax2) + Decimal(inv.Tax3) + Decimal(inv.Tax4) + Decimal(inv.Tax5) +
           Decimal(inv.VATaxAmount);
  }
  // A contract billing kept before its form stored a pre-tax amount holds only its amount: what
  // the amount holds beyond taxes and charges is then its pre-tax amount.
  static Decimal preTaxOf(const ARINVB_Rec& inv) {
    // An amount of 113 with taxes of 8 and freight of 5 gives a pre-tax amount of 100. A stored
    // amount other than zero is used as it is.
    if (isContractBilling(inv.Type) && Decimal(inv.PreTaxAmount).isZero())
      return Decimal(inv.Amount) - taxes(inv) - Decimal(inv.Freight) - Decimal(inv.MiscCharge);
    return inv.PreTaxAmount;
  }

  // Serial units held for an unposted line: positions of the INPURCH rows.
  db::Read heldUnits(const std::string& itemId, Long detailId, std::vector<std::int64_t>& out) {
    const std::string wanted = key(itemId);
    return db::forEach(
        &INPURCH_Rec::KEYITEMID, [&](INPURCH_Rec& k) { k.ItemID = itemId; },
        [&](const INPURCH_Rec& u) { return key(u.ItemID.str()) == wanted; },
        [&](const INPURCH_Rec& u) {
          // A unit counts only if it is held for this very line: kind "I", the line's id and a
          // quantity above zero. Positions are collected instead of records, so relieve can update
          // the units after the walk has ended.
          if (u.HoldKind == "I" && u.HoldID == detailId && Decimal(u.HoldQuantity) > Decimal(0))
            out.push_back(POSITION(db::File(const_cast<INPURCH_Rec&>(u))));
        });
  }

  // ---- the checks -------------------------------------------------------------------------------
  void checkBatch(Long id) {
    ARBATCH_Rec batch;
    if (std::string why = batchRefusal(id, "Invoice batch " + std::to_string(id), batch); !why.empty()) {
      refuse(std::move(why));
      return;
    }
    // The invoices carry their batch number as text, so the numeric id is converted once for both
    // the key and the comparison.
    const std::string batchNo = std::to_string(batch.BatchID);
    const db::Read r = db::forEach(
        &ARINVB_Rec::KEYBATCHNO, [&](ARINVB_Rec& k) { k.BatchNo = batchNo; },
        [&](const ARINVB_Rec& inv) { return inv.BatchNo.clip() == batchNo; },
        [&](const ARINVB_Rec& inv) { checkInvoice(inv, batch); });
    if (r.failed()) failed("The invoices of batch " + std::to_string(id) + " could not be read");
  }

  // Adds a reason for each rule the invoice breaks and carries on, so one attempt shows the user
  // as many problems as the list holds. Nothing is written here, and the posting steps rely on
  // these rules without testing them again.
  void checkInvoice(const ARINVB_Rec& inv, const ARBATCH_Rec& batch) {
    const std::string name = invoiceName(inv, batch.BatchID);
    const bool repeating = batch.Repeating != 0;
    if (inv.CustomerID == 0) {
      refuse(name + " has no customer.");
    } else if (!customer(inv.CustomerID)) {
      refuse(name + ": customer " + std::to_string(inv.CustomerID) + " is not on file.");
    }
    checkReceivableAccount(name, arAccountOf(inv, batch));
    if (inv.Prepaid) {
      const std::string cash = cashAccountOf(inv);
      if (cash.empty()) refuse(name + " is pre-paid but has no cash account.");
      else if (!accountKnown(cash)) refuse(name + ": the cash account " + cash + " is not in the ledger.");
    }
    // Only an invoice whose taxes add up to something needs the tax account, since a zero amount
    // never reaches the ledger.
    if (!taxes(inv).isZero()) checkSalesTaxAccount(name);
    // Pre-tax 100, taxes 8, freight 5 and charges 2 require an amount of exactly 115. The ledger
    // entry is built from the same parts, so it can balance only if this holds. A contract billing
    // whose pre-tax amount was derived from its amount passes by construction.
    const Decimal parts = preTaxOf(inv) + taxes(inv) + Decimal(inv.Freight) + Decimal(inv.MiscCharge);
    if (parts != Decimal(inv.Amount)) {
      refuse(name + " is out of balance: its amount " + trimmed(money(inv.Amount)) +
             " is not its pre-tax amount, taxes, freight and charges (" + trimmed(money(parts)) + ").");
    }
    if (!periods_.empty()) {
      const Period* p = periodOf(inv.InvoiceDate);
      if (!p) refuse(name + ": no fiscal period holds its date " + trimmed(FORMAT(static_cast<long>(inv.InvoiceDate), "@d2")) + ".");
      else if (p->status == "L") refuse(name + ": its date falls in the locked period " + p->label + ".");
      else if (p->status == "C") refuse(name + ": its date falls in the closed period " + p->label + ".");
    }
    // These are the types whose job postJob updates. A job missing there would stop the run in the
    // middle of its writes, so it is refused here by name.
    if (!inv.JobID.blank() && (inv.Type == 1 || inv.Type == 2 || inv.Type == 3) && !jobKnown(inv.JobID.str()))
      refuse(name + ": job " + inv.JobID.clip() + " is not on file.");
    if (isCard(inv.CheckNo.str()) && !hasCardAuthorisation(inv.InvoiceID))
      refuse(name + " is paid by card but has no card authorisation.");
    // postRetention takes the retention rows out of the unposted file in any kind of batch, so a
    // repeating invoice would find none at its next posting.
    if (repeating && inv.Type == 3) refuse(name + ": a final retention billing cannot post from a repeating batch.");
    // Card authorisations are moved only for batches that do not repeat, so a repeating posting
    // would leave its payment without one.
    if (repeating && inv.Prepaid && isCard(inv.CheckNo.str()))
      refuse(name + ": an invoice paid by card cannot post from a repeating batch.");
    if (inv.Type == 3) checkRetention(inv, name);
    checkLines(inv, name, repeating);
  }

  bool hasCardAuthorisation(Long invoiceId) {
    // One row is enough, so the callback answers false to end the walk at the first match. A read
    // failure counts as found, because its reason has been given.
    const db::Read r = db::forEach(
        &CSAUTHB_Rec::KEYINVOICEID, [invoiceId](CSAUTHB_Rec& k) { k.InvoiceID = invoiceId; },
        [invoiceId](const CSAUTHB_Rec& a) { return a.InvoiceID == invoiceId; }, [](const CSAUTHB_Rec&) { return false; });
    if (r.failed()) return !failed("The card authorisations could not be read");
    return static_cast<bool>(r);
  }

  void checkRetention(const ARINVB_Rec& inv, const std::string& name) {
    const Long invoice = inv.InvoiceID;
    std::vector<Long> applied;
    const db::Read r = db::forEach(
        &ARRETRECB_Rec::KEYINVOICEID, [invoice](ARRETRECB_Rec& k) { k.InvoiceID = invoice; },
        [invoice](const ARRETRECB_Rec& a) { return a.InvoiceID == invoice; },
        [&](const ARRETRECB_Rec& a) { applied.push_back(a.AppliedInvoiceID); });
    if (r.failed()) {
      failed("The retention billed by " + name + " could not be read");
      return;
    }
    // postRetention updates each of these invoices in the posted file and fails if one is absent.
    // The checks finish before the first write, so an invoice that waits in a batch of this same
    // run does not count as posted.
    for (Long id : applied) {
      const db::Read posted = db::exists(&ARINV_Rec::KEYINVOICEID, [id](ARINV_Rec& k) { k.InvoiceID = id; });
      if (posted.failed()) failed("Invoice #" + std::to_string(id) + " could not be read");
      else if (!posted)
        refuse(name + ": the invoice whose retention it bills (#" + std::to_string(id) + ") is not posted.");
    }
  }

  void checkLines(const ARINVB_Rec& inv, const std::string& name, bool repeating) {
    const Long invoice = inv.InvoiceID;
    Long lines = 0;
    bool noIncome = false;
    Decimal linesTotal;
    const db::Read walked = db::forEach(
        &ARDETB_Rec::KEYINVOICEID, [invoice](ARDETB_Rec& k) { k.InvoiceID = invoice; },
        [invoice](const ARDETB_Rec& l) { return l.InvoiceID == invoice; }, [&](const ARDETB_Rec& line) {
      ++lines;
      linesTotal += Decimal(line.Amount);
      // A line with a zero amount adds nothing to the ledger and may lack an account. The flag
      // gives one reason for the invoice, however many lines are affected.
      if (!Decimal(line.Amount).isZero() && lineIncomeOf(line, inv).empty()) noIncome = true;
      if (line.RelieveInventory && !line.ItemID.blank()) {
        const Item& it = item(line.ItemID.str());
        if (it.serialised) {
          // Posting marks the held units as sold to one posted line and ends their hold, so a line
          // that stays for the next posting would have no units left.
          if (repeating) {
            refuse(name + ": serialised item " + line.ItemID.clip() + " cannot post from a repeating batch.");
          } else {
            std::vector<std::int64_t> units;
            if (heldUnits(line.ItemID.str(), line.DetailID, units).failed()) {
              failed("The serial units of item " + line.ItemID.clip() + " could not be read");
              return;
            }
            const std::size_t held = units.size();
            // A quantity of 3 with two units held is refused. A fractional quantity can never
            // match, because units are counted whole.
            if (Decimal(static_cast<long long>(held)) != Decimal(line.Quantity)) {
              refuse(name + ": the line of serialised item " + line.ItemID.clip() + " needs " +
                     quantityText(line.Quantity) + " serial units and holds " +
                     std::to_string(held) + ".");
            }
          }
        }
      }
    });
    if (walked.failed()) {
      failed("The lines of " + name + " could not be read");
      return;
    }
    // A contract billing may come without lines; its whole pre-tax amount then falls to the
    // account tested below.
    if (lines == 0 && !isContractBilling(inv.Type)) refuse(name + " has no lines.");
    // What the lines do not credit falls to the invoice's own income account.
    const bool needsOwn = !(Decimal(inv.Freight) + Decimal(inv.MiscCharge)).isZero() ||
                          linesTotal != preTaxOf(inv);
    if (noIncome || (needsOwn && invoiceIncomeOf(inv).empty())) refuse(name + " has no income account.");
  }

  // ---- the writes ---------------------------------------------------------------------------------
  // Inside the run's transaction: commits all of it, or rolls all of it back.
  void write() {
    // The posted rows go in several to a statement; side files nobody uses are not searched
    // for each invoice.
    // The writers take their rows from buffers of their own, held for the whole write.
    db::OwnRow<ARINV_Rec> invoiceOut;
    db::OwnRow<ARDETAIL_Rec> lineOut;
    // postLines and postInvoice fill these buffers, and each add() on a writer takes the row its
    // buffer holds at that moment.
    invoiceRow_ = &*invoiceOut;
    lineRow_ = &*lineOut;
    invoicesOut_ = std::make_unique<db::BulkWriter>(invoiceOut.file(), 50);
    linesOut_ = std::make_unique<db::BulkWriter>(lineOut.file());
    // Counted once for the run. The steps only move or copy rows already in these files, so a file
    // that is empty now stays empty and its search can be skipped for each invoice.
    anyCommissions_ = RECORDS(table<ARINVC_Rec>()) != 0;
    anyNotes_ = RECORDS(table<NOTES_Rec>()) != 0;
    anyAttachments_ = RECORDS(table<IMAGES_Rec>()) != 0;
    anyCards_ = RECORDS(table<CSAUTHB_Rec>()) != 0;
    bool ok = true;
    for (Long id : batches_) {
      // The id fits a UShort, as batchRefusal has turned away anything outside 1 to 65535.
      if (!(ok = postBatch(static_cast<UShort>(id)))) break;
    }
    // Sends the rows still waiting in the writers. This must come before the commit, or the last
    // invoices and lines would be missing from it.
    if (ok && !(invoicesOut_->finish() && linesOut_->finish())) {
      failed("The posted invoices could not be written");
      ok = false;
    }
    // Called after a failure too: commit(false) rolls the transaction back and reduces the result
    // to its reasons.
    commit(ok);
  }

  bool postBatch(UShort id) {
    const std::string batchNo = std::to_string(id);
    ARBATCH_Rec batch;
    if (!db::find(batch, &ARBATCH_Rec::KEYBATCHID, [id](ARBATCH_Rec& k) { k.BatchID = id; }))
      return failed("Invoice batch " + batchNo + " could not be read");
    // The batch is read whole before its rows leave it.
    std::vector<std::pair<ARINVB_Rec, std::int64_t>> invoices;
    if (db::collect(invoices, &ARINVB_Rec::KEYBATCHNO, [&](ARINVB_Rec& k) { k.BatchNo = batchNo; },
                    [&](const ARINVB_Rec& inv) { return inv.BatchNo.clip() == batchNo; })
            .failed())
      return failed("The invoices of batch " + batchNo + " could not be read");
    for (const auto& [inv, at] : invoices) {
      // The invoice leaves the batch only after all its posting steps succeeded. A repeating batch
      // keeps its invoices, so it can be posted again.
      if (!postInvoice(inv, batch)) return false;
      if (!batch.Repeating && !db::removeAt<ARINVB_Rec>(at))
        return failed(invoiceName(inv, id) + " could not be removed from its batch");
    }
    const db::Read r = db::update(&ARBATCH_Rec::KEYBATCHID, [id](ARBATCH_Rec& k) { k.BatchID = id; },
                                  [](ARBATCH_Rec& b) {
                                    b.DateLastPosting = TODAY();
                                    return true;
                                  });
    // A false answer without a failure means the batch row was not there to update, hence the two
    // wordings.
    if (!r) return failed("Invoice batch " + batchNo + (r.failed() ? " could not be written" : " could not be read"));
    return true;
  }

  bool postInvoice(const ARINVB_Rec& inv, const ARBATCH_Rec& batch) {
    const std::string name = invoiceName(inv, batch.BatchID);
    const bool repeating = batch.Repeating != 0;
    const Period* period = periodOf(inv.InvoiceDate);
    // Each invoice gets an entry of its own; amounts left from the previous one would be written
    // again under this invoice's number.
    ledger_.clear();

    // Built aside: the steps below read other posted invoices through the run's ARINV buffer.
    ARINV_Rec out;
    CLEAR(out);
    invoiceCopy_(&out, &inv);
    // A moved invoice keeps its id, so records that point to it by id stay right. A repeating one
    // leaves its original behind and needs a new number.
    out.InvoiceID = repeating ? 0 : inv.InvoiceID;
    out.Posted = 1;
    out.PayStatusFlag = "O";
    out.FPPosted = period ? period->number : Short(0);
    out.FPPostedLabel = period ? period->label : std::string();
    out.ARAccount = arAccountOf(inv, batch);
    // Stores the derived amount, so a contract billing that held none has one once posted.
    out.PreTaxAmount = preTaxOf(inv);
    // The posted row starts with nothing received, pending or billed against it.
    out.PendingPayments = 0;
    out.PendingDiscounts = 0;
    out.PendingRetention = 0;
    out.AmountReconciled = 0;
    out.DiscountReconciled = 0;
    out.RetentionReconciled = 0;
    out.RetentionBillingsApplied = 0;
    out.RetentionToBePosted = 0;
    out.CurrentReceipt = 0;
    out.ReceivedThisReceipt = 0;
    out.DiscRetThisReceipt = 0;
    out.ReceivedThisReceiptOld = 0;
    out.DiscRetThisReceiptOld = 0;
    out.WriteOffThisReceipt = 0;
    if (repeating) {
      // The number is drawn before the row is written, because lines, commissions, notes and
      // ledger rows all carry it. The buffer serves only to obtain it here; the finished `out`
      // replaces its whole contents later.
      CLEAR(*invoiceRow_);
      const auto n = db::primeAutoInc(db::File(*invoiceRow_));
      if (!n) return failed(name + " could not be numbered"), false;
      out.InvoiceID = static_cast<Long>(*n);
    }
    const Long postedId = out.InvoiceID;
    const Decimal amount = inv.Amount;

    // Runs before the ledger amounts are worked out below, since it credits the lines' accounts
    // and sets creditedByLines_.
    if (!postLines(inv, postedId, repeating, name)) return false;
    if (anyCommissions_ && !moveCommissions(inv.InvoiceID, postedId, repeating)) return failed(name + ": its commissions could not be posted"), false;
    if (anyNotes_ && !moveNotes(inv.InvoiceID, postedId, repeating)) return failed(name + ": its notes could not be moved"), false;
    if (!repeating && anyAttachments_ && !moveAttachments(inv.InvoiceID, postedId))
      return failed(name + ": its attachments could not be moved"), false;

    Long receipt = 0;
    if (inv.Prepaid) {
      // Changes the paid fields of `out` and returns the receipt's number. So it has to come after
      // the invoice is numbered, before `out` is handed to the writer, and before the card
      // authorisations, which record that receipt.
      if (!settlePrepaid(inv, out, period, receipt)) return failed(name + ": its payment could not be posted"), false;
    }
    if (!repeating && anyCards_ && !moveCardAuthorisations(inv.InvoiceID, postedId, receipt))
      return failed(name + ": its card authorisations could not be posted"), false;
    // Reset here because postRetention runs for type 3 only; otherwise the total of an earlier
    // invoice would reduce this one's income.
    creditedByRetention_ = Decimal(0);
    if (inv.Type == 3 && !postRetention(inv.InvoiceID, postedId)) return failed(name + ": its retention could not be posted"), false;
    if (!postJob(inv, amount)) return failed(name + ": its job could not be updated"), false;

    // Everything the lines did not credit of the pre-tax amount goes to the invoice's own
    // income account, so the entry always balances. Retention billed again is no new income:
    // it moves from the receivable of the invoices that held it to this billing's.
    ledger_.add(out.ARAccount.clip(), amount);
    // Debits are positive and credits negative. For pre-tax 100, tax 8, freight 5 and lines of 90,
    // the receivable takes 113, against credits of 8 here, 90 from postLines, 5 for the freight
    // and 100 - 90 = 10 for the rest, which sums to zero.
    ledger_.add(taxAccount(), -taxes(inv));
    ledger_.add(invoiceIncomeOf(inv), -(Decimal(inv.Freight) + Decimal(inv.MiscCharge)));
    ledger_.add(invoiceIncomeOf(inv), -(preTaxOf(inv) - creditedByLines_ - creditedByRetention_));
    // The payment debits cash and takes the receivable back out. Ledger sums by account, so the
    // two receivable amounts cancel and writeLedger leaves that account out of the entry.
    if (inv.Prepaid) {
      ledger_.add(cashAccountOf(inv), amount);
      ledger_.add(out.ARAccount.clip(), -amount);
    }

    *invoiceRow_ = out;
    // Handed over only now, when the payment step has finished with `out`. The writer may keep the
    // row until finish(), so later code in the run cannot count on finding it in the file.
    if (!invoicesOut_->add()) return failed(name + " could not be posted"), false;
    if (!writeLedger(out, name)) return false;
    // commit() refreshes the balance of each customer noted here.
    touched_.insert(inv.CustomerID);
    ++result_.invoices;
    return true;
  }

  bool postLines(const ARINVB_Rec& inv, Long postedId, bool repeating, const std::string& name) {
    creditedByLines_ = Decimal(0);
    // `d` is the writer's own buffer, so whatever it holds when add() is called becomes the posted
    // line.
    ARDETAIL_Rec& d = *lineRow_;
    const db::File df(d);
    const Long invoice = inv.InvoiceID;
    std::vector<std::pair<ARDETB_Rec, std::int64_t>> lines;
    if (db::collect(lines, &ARDETB_Rec::KEYINVOICEID, [invoice](ARDETB_Rec& k) { k.InvoiceID = invoice; },
                    [invoice](const ARDETB_Rec& l) { return l.InvoiceID == invoice; })
            .failed())
      return failed("The lines of " + name + " could not be read");
    for (const auto& [line, at] : lines) {
      CLEAR(d);
      lineCopy_(&d, &line);
      d.InvoiceID = postedId;
      // A copied line needs a number of its own, as the original stays in the batch. A moved line
      // keeps the id copied from the unposted row.
      if (repeating) {
        d.DetailID = 0;
        if (!db::primeAutoInc(df)) return failed("A line of " + name + " could not be numbered"), false;
      }
      if (!linesOut_->add()) return failed("A line of " + name + " could not be posted"), false;
      const Long postedLine = d.DetailID;
      const Decimal lineAmount = line.Amount;
      if (!lineAmount.isZero()) {
        // Lines that share an income account are summed into one ledger line. The running total
        // lets postInvoice work out what no line has credited.
        ledger_.add(lineIncomeOf(line, inv), -lineAmount);
        creditedByLines_ += lineAmount;
      }
      // Stock follows the posted line's id, which links sold serial units to it, so this comes
      // after the line has its number.
      if (line.RelieveInventory && !line.ItemID.blank() && !relieve(line, postedLine, repeating))
        return failed("The stock of a line of " + name + " could not be relieved"), false;
      if (!repeating && !db::removeAt<ARDETB_Rec>(at)) return failed("A line of " + name + " could not be removed");
      ++result_.lines;
    }
    return true;
  }

  // On hand goes down by the line; the quantity the unposted line held goes with it, except
  // in a repeating batch, whose line stays and keeps holding it for the next posting.
  bool relieve(const ARDETB_Rec& line, Long postedLine, bool repeating) {
    const Item& it = item(line.ItemID.str());
    if (!it.known || it.nonStock) return true;
    const Decimal q = line.Quantity;
    // A shelf or item no longer on file has nothing to relieve.
    const db::Read shelf = db::update(&INITEM_Rec::KEYITEMLOCBIN,
                                      [&](INITEM_Rec& k) {
                                        k.ItemID = line.ItemID;
                                        k.LocationID = line.LocationID;
                                        k.BinID = line.BinID;
                                      },
                                      [&](INITEM_Rec& s) {
                                        // With 10 on hand and 4 committed, a line of 3 leaves 7
                                        // and 1. From a repeating batch it leaves 7 and 4.
                                        s.QuantityOnHand -= q;
                                        if (!repeating) s.QuantityCommitted -= q;
                                        return true;
                                      });
    if (shelf.failed()) return false;
    // The item's totals change by the same amounts as the shelf's, so both must move together. A
    // row that is not found is passed over; only a failed access stops the run.
    const db::Read master = db::update(&INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = line.ItemID; },
                                       [&](INMASTER_Rec& m) {
                                         m.QuantityOnHand -= q;
                                         if (!repeating) m.QuantityCommitted -= q;
                                         return true;
                                       });
    if (master.failed()) return false;
    if (!it.serialised) return true;
    std::vector<std::int64_t> units;
    if (heldUnits(line.ItemID.str(), line.DetailID, units).failed()) return false;
    for (std::int64_t pos : units) {
      // checkLines matched the number of held units to the quantity, so each unit here is one
      // piece sold. Its hold is cleared, so heldUnits no longer returns it, and SaleLink records
      // the posted line. A unit that cannot be updated fails the run.
      const db::Read sold = db::updateAt<INPURCH_Rec>(pos, [&](INPURCH_Rec& u) {
        u.HoldQuantity = 0;
        u.HoldKind = "";
        u.HoldID = 0;
        u.QuantitySold = 1;
        u.QuantityUsed = 1;
        u.Status = "I";
        u.SaleLink = postedLine;
        return true;
      });
      if (!sold) return false;
    }
    return true;
  }

  bool moveCommissions(Long batchId, Long postedId, bool repeating) {
    auto fill = [batchId](ARINVC_Rec& k) { k.InvoiceID = batchId; };
    auto same = [batchId](const ARINVC_Rec& c) { return c.InvoiceID == batchId; };
    // The invoice keeps its id in this case, so the commissions already point to it and only their
    // flag changes.
    if (!repeating) {
      return !db::updateEach(&ARINVC_Rec::KEYINVOICEID, fill, same, [](ARINVC_Rec& c) {
                c.InvoicePosted = 1;
                return true;
              }).failed();
    }
    // A repeating batch keeps its rows and posts copies of them.
    std::vector<ARINVC_Rec> rows;
    if (db::collect(rows, &ARINVC_Rec::KEYINVOICEID, fill, same).failed()) return false;
    for (ARINVC_Rec& c : rows) {
      // Cleared so that the copy is not added under the number of the row it came from.
      c.CommissionID = 0;
      c.InvoiceID = postedId;
      c.InvoicePosted = 1;
      if (!db::add(c)) return false;
    }
    return true;
  }

  bool moveNotes(Long batchId, Long postedId, bool repeating) {
    // Notes hold their owner's id as text, so both ids are converted before they are compared or
    // stored.
    const std::string id = std::to_string(batchId), posted = std::to_string(postedId);
    auto fill = [&](NOTES_Rec& k) {
      k.FileName = kBatchOwner;
      k.EntityID = id;
    };
    auto same = [&](const NOTES_Rec& n) { return key(n.FileName.str()) == key(kBatchOwner) && n.EntityID.clip() == id; };
    auto moved = [&](NOTES_Rec& n) {
      n.FileName = kPostedOwner;
      n.EntityID = posted;
      return true;
    };
    if (!repeating) return !db::updateEach(&NOTES_Rec::KEYENTITYID, fill, same, moved).failed();
    // A repeating batch keeps its notes and posts copies of them.
    std::vector<NOTES_Rec> rows;
    if (db::collect(rows, &NOTES_Rec::KEYENTITYID, fill, same).failed()) return false;
    for (NOTES_Rec& n : rows) {
      // The copies get the same new owner as moved notes would; the original rows are not touched.
      moved(n);
      n.RecordID = 0;
      if (!db::add(n)) return false;
    }
    return true;
  }

  // The stored files stay where they are (they are kept by the attachment's own id); only
  // the owner changes.
  bool moveAttachments(Long batchId, Long postedId) {
    return !db::updateEach(
                &IMAGES_Rec::KEYTYPENUMERICID,
                [&](IMAGES_Rec& k) {
                  k.Type = kBatchOwner;
                  k.NumericID = batchId;
                },
                [&](const IMAGES_Rec& i) { return key(i.Type.str()) == key(kBatchOwner) && i.NumericID == batchId; },
                [&](IMAGES_Rec& i) {
                  // Used only for batches that do not repeat; a repeating invoice keeps its
                  // attachments, and its posted copies get none.
                  i.Type = kPostedOwner;
                  i.NumericID = postedId;
                  return true;
                })
                .failed();
  }

  bool moveCardAuthorisations(Long batchId, Long postedId, Long receipt) {
    std::vector<std::pair<CSAUTHB_Rec, std::int64_t>> rows;
    if (db::collect(rows, &CSAUTHB_Rec::KEYINVOICEID, [batchId](CSAUTHB_Rec& k) { k.InvoiceID = batchId; },
                    [batchId](const CSAUTHB_Rec& a) { return a.InvoiceID == batchId; })
            .failed())
      return false;
    for (const auto& [a, at] : rows) {
      CSAUTH_Rec p;
      db::deepAssign(p, a);
      p.RecordID = 0;
      p.InvoiceID = postedId;
      // The receipt is zero unless the invoice was pre-paid; the field then keeps what was copied
      // from the unposted row.
      if (receipt) p.PostedReceiptID = receipt;
      // The unposted row is removed only once its posted copy has been added. The two acts stand
      // or fall together in the run's transaction.
      if (!db::add(p) || !db::removeAt<CSAUTHB_Rec>(at)) return false;
    }
    return true;
  }

  // Moves the retention rows of a final billing to the posted file and marks each billed amount on
  // the earlier invoice that held it. If 500 is billed with no lines, this billing's receivable is
  // debited 500, the earlier receivables are credited 500, and 500 - 0 - 500 leaves no income.
  bool postRetention(Long batchId, Long postedId) {
    std::vector<std::pair<ARRETRECB_Rec, std::int64_t>> rows;
    if (db::collect(rows, &ARRETRECB_Rec::KEYINVOICEID, [batchId](ARRETRECB_Rec& k) { k.InvoiceID = batchId; },
                    [batchId](const ARRETRECB_Rec& r) { return r.InvoiceID == batchId; })
            .failed())
      return false;
    for (const auto& [r, at] : rows) {
      ARRETREC_Rec p;
      db::deepAssign(p, r);
      p.RecordID = 0;
      p.InvoiceID = postedId;
      const Decimal amount = r.Amount;
      if (!db::add(p) || !db::removeAt<ARRETRECB_Rec>(at)) return false;
      const Long appliedId = p.AppliedInvoiceID;
      const db::Read billed = db::update(&ARINV_Rec::KEYINVOICEID, [appliedId](ARINV_Rec& k) { k.InvoiceID = appliedId; },
                                         [&](ARINV_Rec& applied) {
                                           applied.RetentionBillingsApplied += amount;
                                           applied.RetentionToBePosted = 0;
                                           // Worked out after the billed retention is added,
                                           // because the status is computed from the record as it
                                           // now stands.
                                           applied.PayStatusFlag = payStatusOf(applied);
                                           // The earlier invoice's own customer is noted, so its
                                           // balance is refreshed even if it is not the customer
                                           // of this billing.
                                           touched_.insert(applied.CustomerID);
                                           ledger_.add(arOr(applied.ARAccount.clip()), -amount);
                                           creditedByRetention_ += amount;
                                           return true;
                                         });
      // An earlier invoice that is not found fails here as well, which checkRetention should have
      // ruled out beforehand.
      if (!billed) return false;
    }
    return true;
  }

  bool postJob(const ARINVB_Rec& inv, const Decimal& amount) {
    // Without a job, or with any other type, there is nothing to update, and that counts as
    // success. From here on, a missing job makes the method fail.
    if (inv.JobID.blank() || inv.Type < 1 || inv.Type > 3) return true;
    return static_cast<bool>(db::update(&JCHEADER_Rec::KEYJOBID, [&](JCHEADER_Rec& k) { k.JobID = inv.JobID; },
                                        [&](JCHEADER_Rec& j) {
                                          switch (inv.Type) {
                                            // An amount of 108 with 8 of tax raises Billed by 108
                                            // when the job includes tax, else by 100. Type 2 adds
                                            // the full amount and also its retention to Retained;
                                            // type 3 leaves Billed alone and counts as retention
                                            // settled.
                                            case 1: j.Billed += j.IncludeTaxInBilledToDate ? amount : amount - taxes(inv); break;
                                            case 2:
                                              j.Billed += amount;
                                              j.Retained += Decimal(inv.Retention);
                                              break;
                                            case 3: j.RetentionReconciled += amount; break;
                                            default: break;
                                          }
                                          return true;
                                        }));
  }

  // A posted receipt for the whole invoice, linked to it; the invoice comes out paid.
  bool settlePrepaid(const ARINVB_Rec& inv, ARINV_Rec& out, const Period* period, Long& receipt) {
    const Decimal amount = inv.Amount;
    const Decimal retention = inv.Retention;
    // The receipt is dated by the payment, or by the invoice when no paid date was entered. Its
    // fiscal period is the invoice's in both cases.
    const Date paid = inv.PaidDate ? inv.PaidDate : inv.InvoiceDate;
    ARRCPT_Rec r;
    r.CustomerID = inv.CustomerID;
    r.JobID = inv.JobID;
    r.ReceiptDate = paid;
    // An invoice of 1000 with 100 retained gives a receipt of 900 plus 100 of retention paid, so
    // the two together settle the whole invoice.
    r.Amount = amount - retention;
    r.RetentionPaid = retention;
    r.CheckNumber = inv.CheckNo.str();
    r.DepositRef = inv.DepositRef.str();
    r.GLAccount = cashAccountOf(inv);
    r.ARAccount = out.ARAccount.str();
    r.CostCode = inv.CostCode.str();
    r.Description = "Pre-paid invoice " + inv.InvoiceNo.clip();
    r.Posted = 1;
    r.FPPosted = period ? period->number : Short(0);
    r.FPPostedLabel = period ? period->label : std::string();
    if (!db::add(r)) return false;
    // The number exists only after the receipt is added; the row that links it to the invoice and
    // the card authorisations both need it.
    receipt = r.ReceiptNumber;
    ARINVREC_Rec l;
    l.ReceiptNumber = receipt;
    l.InvoiceID = out.InvoiceID;
    l.CustomerID = inv.CustomerID;
    l.JobID = inv.JobID;
    l.AmountReceived = amount - retention;
    l.RetentionReceived = retention;
    l.OrigAmountReceived = amount - retention;
    l.OrigRetentionReceived = retention;
    l.FiscalPeriod = period ? period->number : Short(0);
    if (!db::add(l)) return false;
    out.AmountReconciled = amount;
    out.RetentionReconciled = retention;
    out.PaidDate = paid;
    out.CheckNo = inv.CheckNo;
    out.PrePaid = 1;
    // Must follow the reconciled amounts set above, from which the status is worked out.
    out.PayStatusFlag = payStatusOf(out);
    return true;
  }

  bool writeLedger(const ARINV_Rec& inv, const std::string& name) {
    Long lineNo = 0;
    const std::string description = ("A/R Invoice " + inv.InvoiceNo.clip()).substr(0, 60);
    for (const LedgerLine& l : ledger_.lines()) {
      // An account whose amounts cancelled gets no row, and the line number is raised only for
      // rows written, so the numbering has no gaps.
      if (l.amount.isZero()) continue;
      GLTRANS_Rec g;
      // Period, date and customer come from the posted record, so the ledger rows agree with the
      // invoice they belong to.
      g.FiscalPeriod = Decimal(static_cast<long>(inv.FPPosted));
      g.FiscalPeriodLabel = inv.FPPostedLabel;
      g.JournalID = "AR";
      g.JournalNo = inv.InvoiceID;
      g.LineNo = ++lineNo;
      g.TransDate = inv.InvoiceDate;
      g.Account = l.account;
      g.SubsidiaryID = "C";
      g.SubsidiaryCode = std::to_string(inv.CustomerID);
      g.JobID = inv.JobID;
      g.CostCode = inv.CostCode;
      g.Description = description;
      // The sign becomes the letter and the amount is stored positive: -90 is written as "C" with
      // 90.
      g.DebitCredit = l.amount > Decimal(0) ? "D" : "C";
      g.Amount = l.amount.abs();
      g.BillingInvoiceID = inv.InvoiceID;
      if (!db::add(g)) return failed("The ledger entry of " + name + " could not be written");
      ++result_.ledgerRows;
    }
    return true;
  }

  // Filled during the checks and used again by the writes. The answers hold for the whole run
  // because the tables stay reserved in its transaction.
  std::map<Long, std::optional<std::string>> customers_;
  std::map<std::string, bool> jobs_;
  std::map<std::string, Item> items_;
  Ledger ledger_;
  // Totals for the invoice being posted, set back to zero for each one: the first in postLines,
  // the second just before the retention step.
  Decimal creditedByLines_, creditedByRetention_;
  std::unique_ptr<db::BulkWriter> invoicesOut_, linesOut_;
  ARINV_Rec* invoiceRow_ = nullptr;     // the row invoicesOut_ takes
  ARDETAIL_Rec* lineRow_ = nullptr;     // the row linesOut_ takes
  const FieldCopy invoiceCopy_{ARINV_Rec::def(), ARINVB_Rec::def()};
  const FieldCopy lineCopy_{ARDETAIL_Rec::def(), ARDETB_Rec::def()};
  // True until write() has counted the files, so no step is skipped by default.
  bool anyCommissions_ = true, anyNotes_ = true, anyAttachments_ = true, anyCards_ = true;
};

}  // namespace

InvoicePostingResult postInvoiceBatches(const std::vector<Long>& batchIds) {
  InvoiceRun run(batchIds);
  return run.go();
}

void registerInvoiceBatchPosting() {
  registerPostingRun(PostRun::InvoiceBatches, "invoice batches", [] {
    std::vector<Long> batches;
    // The ids are copied out before the run starts, so posting does not depend on the queue
    // staying unchanged.
    for (const TagEntry& t : TAGQUE) batches.push_back(t.ID);
    const InvoicePostingResult r = postInvoiceBatches(batches);
    // The reasons are shown here because POSTINGCONTROL speaks only of a run that threw or left
    // its transaction open. The returned flag decides whether it sets POSTTYPE to Posted.
    if (!r.posted && ui::currentDriver()) {
      std::string text = "The tagged invoice batches were not posted:|";
      for (const std::string& reason : r.reasons) text += "|" + reason;
      ui::MESSAGE(text, "Posting", ui::ICON::Exclamation);
    }
    return r.posted;
  });
}

}  // namespace crv
