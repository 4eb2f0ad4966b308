#include "platform/suite/crvmisc/postinvoices.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "platform/db/file.h"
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
using posting::fileOf;
using posting::key;
using posting::Ledger;
using posting::LedgerLine;
using posting::own;
using posting::Period;
using posting::rowsFrom;

const char* const kBatchOwner = "ARInvB";
const char* const kPostedOwner = "ARInv";

std::string money(const Decimal& d) { return FORMAT(d, "@n-15.2"); }
std::string trimmed(std::string s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}
std::string quantityText(const Decimal& q) {
  return q == Decimal(q.toInt64()) ? std::to_string(q.toInt64()) : q.toString();
}
bool isCard(std::string_view checkNo) { return key(checkNo) == "CARD"; }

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
      const int j = from.fieldIndex(to.fields[i].name);
      if (j >= 0) pairs_.push_back({&to.fields[i], &from.fields[static_cast<std::size_t>(j)]});
    }
  }
  void operator()(void* to, const void* from) const {
    for (const auto& [t, f] : pairs_) {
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
  std::vector<std::pair<const db::FieldDef*, const db::FieldDef*>> pairs_;
};

class InvoiceRun : public posting::BatchPostingRun<InvoiceRun, InvoicePostingResult> {
  friend BatchPostingRun;

 public:
  explicit InvoiceRun(std::vector<Long> batches) : BatchPostingRun(std::move(batches), "No invoice batch is tagged for posting.") {}

 private:
  // ---- reasons ----------------------------------------------------------------------------
  static std::string invoiceName(const ARINVB_Rec& inv, UShort batch) {
    const std::string no = inv.InvoiceNo.clip();
    return "Invoice " + (no.empty() ? "#" + std::to_string(inv.InvoiceID) : no) + " (batch " + std::to_string(batch) +
           ")";
  }

  // ---- set-up -----------------------------------------------------------------------------
  std::vector<db::File> files() const {
    return {fileOf<ARBATCH_Rec>(),  fileOf<ARINVB_Rec>(),   fileOf<ARDETB_Rec>(),  fileOf<ARINV_Rec>(),
            fileOf<ARDETAIL_Rec>(), fileOf<ARINVC_Rec>(),   fileOf<NOTES_Rec>(),   fileOf<IMAGES_Rec>(),
            fileOf<CSAUTHB_Rec>(),  fileOf<CSAUTH_Rec>(),   fileOf<ARRETRECB_Rec>(), fileOf<ARRETREC_Rec>(),
            fileOf<JCHEADER_Rec>(), fileOf<INITEM_Rec>(),   fileOf<INMASTER_Rec>(), fileOf<INPURCH_Rec>(),
            fileOf<ARRCPT_Rec>(),   fileOf<ARINVREC_Rec>(), fileOf<ARCUST_Rec>(),  fileOf<GLTRANS_Rec>(),
            fileOf<GLMASTER_Rec>(), fileOf<GLFISCAL_Rec>(), fileOf<SYSTEMS_Rec>()};
  }

  // ---- look-ups, each answered once per run --------------------------------------------------

  // The customer's own A/R account, or nothing when the customer is not on file.
  std::optional<std::string> customer(Long id) {
    if (auto it = customers_.find(id); it != customers_.end()) return it->second;
    ARCUST_Rec& c = own<ARCUST_Rec>();
    CLEAR(c);
    c.CustomerID = id;
    std::optional<std::string> found;
    if (GET(fileOf<ARCUST_Rec>(), c.KEYCUSTOMERID)) found = c.ARAccount.clip();
    return customers_[id] = found;
  }

  bool jobKnown(const std::string& job) {
    const std::string k = key(job);
    if (auto it = jobs_.find(k); it != jobs_.end()) return it->second;
    JCHEADER_Rec& j = own<JCHEADER_Rec>();
    CLEAR(j);
    j.JobID = job;
    return jobs_[k] = GET(fileOf<JCHEADER_Rec>(), j.KEYJOBID);
  }

  const Item& item(const std::string& id) {
    const std::string k = key(id);
    if (auto it = items_.find(k); it != items_.end()) return it->second;
    INMASTER_Rec& m = own<INMASTER_Rec>();
    CLEAR(m);
    m.ItemID = id;
    Item i;
    if (!k.empty() && GET(fileOf<INMASTER_Rec>(), m.KEYITEMID)) {
      i.known = true;
      i.nonStock = m.NonStock != 0;
      i.serialised = m.Serialized != 0 && m.SerialExempt == 0 && m.NonStock == 0;
    }
    return items_[k] = i;
  }


  std::string arAccountOf(const ARINVB_Rec& inv, const ARBATCH_Rec& batch) {
    std::string a = inv.ARAccount.clip();
    if (a.empty()) a = batch.ARAccount.clip();
    if (a.empty()) a = customer(inv.CustomerID).value_or("");
    return arOr(a);
  }
  std::string cashAccountOf(const ARINVB_Rec& inv) const { return cashOr(inv.CheckingAccount.clip()); }
  std::string invoiceIncomeOf(const ARINVB_Rec& inv) const { return incomeOf(inv); }
  std::string lineIncomeOf(const ARDETB_Rec& line, const ARINVB_Rec& inv) const {
    std::string a = line.IncomeAccount.clip();
    if (a.empty()) a = inv.IncomeAccount.clip();
    if (a.empty()) a = line.GLAccount.clip();
    if (a.empty()) a = invoiceIncomeOf(inv);
    return a;
  }
  std::string taxAccountOf(const ARINVB_Rec& inv) const {
    std::string a = sys_.SalesTaxAccount.clip();
    return a.empty() ? invoiceIncomeOf(inv) : a;
  }

  static Decimal taxes(const ARINVB_Rec& inv) {
    return Decimal(inv.Tax1) + Decimal(inv.Tax2) + Decimal(inv.Tax3) + Decimal(inv.Tax4) + Decimal(inv.Tax5) +
           Decimal(inv.VATaxAmount);
  }
  // A contract billing kept before its form stored a pre-tax amount holds only its amount: what
  // the amount holds beyond taxes and charges is then its pre-tax amount.
  static Decimal preTaxOf(const ARINVB_Rec& inv) {
    if (isContractBilling(inv.Type) && Decimal(inv.PreTaxAmount).isZero())
      return Decimal(inv.Amount) - taxes(inv) - Decimal(inv.Freight) - Decimal(inv.MiscCharge);
    return inv.PreTaxAmount;
  }

  // Serial units held for an unposted line: positions of the INPURCH rows.
  std::vector<std::int64_t> heldUnits(const std::string& itemId, Long detailId) {
    std::vector<std::int64_t> units, out;
    INPURCH_Rec& u = own<INPURCH_Rec>();
    const db::File uf = fileOf<INPURCH_Rec>();
    CLEAR(u, -1);
    u.ItemID = itemId;
    if (!rowsFrom(u, u.KEYITEMID, [&] { return key(u.ItemID.str()) == key(itemId); }, units)) return out;
    for (std::int64_t pos : units) {
      if (GET(uf, pos) && u.HoldKind == "I" && u.HoldID == detailId && Decimal(u.HoldQuantity) > Decimal(0))
        out.push_back(pos);
    }
    return out;
  }

  // ---- the checks -------------------------------------------------------------------------------
  void checkBatch(Long id) {
    if (std::string why = batchRefusal<ARBATCH_Rec>(id, "Invoice batch " + std::to_string(id)); !why.empty()) {
      refuse(std::move(why));
      return;
    }
    const ARBATCH_Rec batch = own<ARBATCH_Rec>();
    ARINVB_Rec& inv = own<ARINVB_Rec>();
    const db::File invf = fileOf<ARINVB_Rec>();
    CLEAR(inv, -1);
    inv.BatchNo = std::to_string(batch.BatchID);
    if (!SET(inv.KEYBATCHNO, inv.KEYBATCHNO)) {
      failed("The invoices of batch " + std::to_string(id) + " could not be read");
      return;
    }
    const std::string batchNo = inv.BatchNo.clip();
    while (NEXT(invf)) {
      if (inv.BatchNo.clip() != batchNo) break;
      const ARINVB_Rec copy = inv;
      checkInvoice(copy, batch);
    }
    if (ERRORCODE() != 0 && ERRORCODE() != Err::RecordNotAvailable) failed("The invoices of batch " + std::to_string(id) + " could not be read");
    clearError();
  }

  void checkInvoice(const ARINVB_Rec& inv, const ARBATCH_Rec& batch) {
    const std::string name = invoiceName(inv, batch.BatchID);
    const bool repeating = batch.Repeating != 0;
    if (inv.CustomerID == 0) {
      refuse(name + " has no customer.");
    } else if (!customer(inv.CustomerID)) {
      refuse(name + ": customer " + std::to_string(inv.CustomerID) + " is not on file.");
    }
    const std::string ar = arAccountOf(inv, batch);
    if (ar.empty()) refuse(name + " has no A/R account.");
    else if (!accountKnown(ar)) refuse(name + ": the A/R account " + ar + " is not in the ledger.");
    if (inv.Prepaid) {
      const std::string cash = cashAccountOf(inv);
      if (cash.empty()) refuse(name + " is pre-paid but has no cash account.");
      else if (!accountKnown(cash)) refuse(name + ": the cash account " + cash + " is not in the ledger.");
    }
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
    if (!inv.JobID.blank() && (inv.Type == 1 || inv.Type == 2 || inv.Type == 3) && !jobKnown(inv.JobID.str()))
      refuse(name + ": job " + inv.JobID.clip() + " is not on file.");
    if (isCard(inv.CheckNo.str()) && !hasCardAuthorisation(inv.InvoiceID))
      refuse(name + " is paid by card but has no card authorisation.");
    if (repeating && inv.Type == 3) refuse(name + ": a final retention billing cannot post from a repeating batch.");
    if (repeating && inv.Prepaid && isCard(inv.CheckNo.str()))
      refuse(name + ": an invoice paid by card cannot post from a repeating batch.");
    if (inv.Type == 3) checkRetention(inv, name);
    checkLines(inv, name, repeating);
  }

  bool hasCardAuthorisation(Long invoiceId) {
    CSAUTHB_Rec& a = own<CSAUTHB_Rec>();
    CLEAR(a, -1);
    a.InvoiceID = invoiceId;
    const bool found = SET(a.KEYINVOICEID, a.KEYINVOICEID) && NEXT(fileOf<CSAUTHB_Rec>()) && a.InvoiceID == invoiceId;
    clearError();
    return found;
  }

  void checkRetention(const ARINVB_Rec& inv, const std::string& name) {
    ARRETRECB_Rec& r = own<ARRETRECB_Rec>();
    const db::File rf = fileOf<ARRETRECB_Rec>();
    CLEAR(r, -1);
    r.InvoiceID = inv.InvoiceID;
    std::vector<Long> applied;
    if (SET(r.KEYINVOICEID, r.KEYINVOICEID)) {
      while (NEXT(rf) && r.InvoiceID == inv.InvoiceID) applied.push_back(r.AppliedInvoiceID);
    }
    clearError();
    ARINV_Rec& p = own<ARINV_Rec>();
    for (Long id : applied) {
      CLEAR(p);
      p.InvoiceID = id;
      if (!GET(fileOf<ARINV_Rec>(), p.KEYINVOICEID))
        refuse(name + ": the invoice whose retention it bills (#" + std::to_string(id) + ") is not posted.");
    }
  }

  void checkLines(const ARINVB_Rec& inv, const std::string& name, bool repeating) {
    ARDETB_Rec& l = own<ARDETB_Rec>();
    const db::File lf = fileOf<ARDETB_Rec>();
    CLEAR(l, -1);
    l.InvoiceID = inv.InvoiceID;
    Long lines = 0;
    if (!SET(l.KEYINVOICEID, l.KEYINVOICEID)) {
      failed("The lines of " + name + " could not be read");
      return;
    }
    bool noIncome = false;
    Decimal linesTotal;
    while (NEXT(lf) && l.InvoiceID == inv.InvoiceID) {
      ++lines;
      const ARDETB_Rec line = l;
      linesTotal += Decimal(line.Amount);
      if (!Decimal(line.Amount).isZero() && lineIncomeOf(line, inv).empty()) noIncome = true;
      if (line.RelieveInventory && !line.ItemID.blank()) {
        const Item& it = item(line.ItemID.str());
        if (it.serialised) {
          if (repeating) {
            refuse(name + ": serialised item " + line.ItemID.clip() + " cannot post from a repeating batch.");
          } else {
            const std::size_t held = heldUnits(line.ItemID.str(), line.DetailID).size();
            if (Decimal(static_cast<long long>(held)) != Decimal(line.Quantity)) {
              refuse(name + ": the line of serialised item " + line.ItemID.clip() + " needs " +
                     quantityText(line.Quantity) + " serial units and holds " +
                     std::to_string(held) + ".");
            }
          }
        }
      }
    }
    clearError();
    if (lines == 0 && !isContractBilling(inv.Type)) refuse(name + " has no lines.");
    // What the lines do not credit falls to the invoice's own income account.
    const bool needsOwn = !(Decimal(inv.Freight) + Decimal(inv.MiscCharge)).isZero() ||
                          linesTotal != preTaxOf(inv) ||
                          (!taxes(inv).isZero() && sys_.SalesTaxAccount.blank());
    if (noIncome || (needsOwn && invoiceIncomeOf(inv).empty())) refuse(name + " has no income account.");
  }

  // ---- the writes ---------------------------------------------------------------------------------
  // Inside the run's transaction: commits all of it, or rolls all of it back.
  void write() {
    // The posted rows go in several to a statement; side files nobody uses are not searched
    // for each invoice.
    invoicesOut_ = std::make_unique<db::BulkWriter>(fileOf<ARINV_Rec>(), 50);
    linesOut_ = std::make_unique<db::BulkWriter>(fileOf<ARDETAIL_Rec>());
    anyCommissions_ = RECORDS(fileOf<ARINVC_Rec>()) != 0;
    anyNotes_ = RECORDS(fileOf<NOTES_Rec>()) != 0;
    anyAttachments_ = RECORDS(fileOf<IMAGES_Rec>()) != 0;
    anyCards_ = RECORDS(fileOf<CSAUTHB_Rec>()) != 0;
    bool ok = true;
    for (Long id : batches_) {
      if (!(ok = postBatch(static_cast<UShort>(id)))) break;
    }
    if (ok && !(invoicesOut_->finish() && linesOut_->finish())) {
      failed("The posted invoices could not be written");
      ok = false;
    }
    commit(ok);
  }

  bool postBatch(UShort id) {
    ARBATCH_Rec& b = own<ARBATCH_Rec>();
    const db::File bf = fileOf<ARBATCH_Rec>();
    CLEAR(b);
    b.BatchID = id;
    if (!GET(bf, b.KEYBATCHID)) return failed("Invoice batch " + std::to_string(id) + " could not be read"), false;
    const ARBATCH_Rec batch = b;
    ARINVB_Rec& inv = own<ARINVB_Rec>();
    const db::File invf = fileOf<ARINVB_Rec>();
    CLEAR(inv, -1);
    inv.BatchNo = std::to_string(id);
    const std::string batchNo = inv.BatchNo.clip();
    if (!SET(inv.KEYBATCHNO, inv.KEYBATCHNO)) return failed("The invoices of batch " + batchNo + " could not be read"), false;
    while (NEXT(invf)) {
      if (inv.BatchNo.clip() != batchNo) break;
      const ARINVB_Rec copy = inv;
      if (!postInvoice(copy, batch)) return false;
      // The invoice is still the row read last of the run's ARINVB buffer.
      if (!batch.Repeating && !DELETE(invf))
        return failed(invoiceName(copy, id) + " could not be removed from its batch"), false;
    }
    if (ERRORCODE() != 0 && ERRORCODE() != Err::RecordNotAvailable) return failed("The invoices of batch " + batchNo + " could not be read"), false;
    clearError();
    CLEAR(b);
    b.BatchID = id;
    if (!GET(bf, b.KEYBATCHID)) return failed("Invoice batch " + batchNo + " could not be read"), false;
    b.DateLastPosting = TODAY();
    if (!PUT(bf)) return failed("Invoice batch " + batchNo + " could not be written"), false;
    return true;
  }

  bool postInvoice(const ARINVB_Rec& inv, const ARBATCH_Rec& batch) {
    const std::string name = invoiceName(inv, batch.BatchID);
    const bool repeating = batch.Repeating != 0;
    const Period* period = periodOf(inv.InvoiceDate);
    ledger_.clear();

    // Built aside: the steps below read other posted invoices through the run's ARINV buffer.
    ARINV_Rec out;
    CLEAR(out);
    invoiceCopy_(&out, &inv);
    out.InvoiceID = repeating ? 0 : inv.InvoiceID;
    out.Posted = 1;
    out.PayStatusFlag = "O";
    out.FPPosted = period ? period->number : Short(0);
    out.FPPostedLabel = period ? period->label : std::string();
    out.ARAccount = arAccountOf(inv, batch);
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
      CLEAR(own<ARINV_Rec>());
      const auto n = db::primeAutoInc(fileOf<ARINV_Rec>());
      if (!n) return failed(name + " could not be numbered"), false;
      out.InvoiceID = static_cast<Long>(*n);
    }
    const Long postedId = out.InvoiceID;
    const Decimal amount = inv.Amount;

    if (!postLines(inv, postedId, repeating, name)) return false;
    if (anyCommissions_ && !moveCommissions(inv.InvoiceID, postedId, repeating)) return failed(name + ": its commissions could not be posted"), false;
    if (anyNotes_ && !moveNotes(inv.InvoiceID, postedId, repeating)) return failed(name + ": its notes could not be moved"), false;
    if (!repeating && anyAttachments_ && !moveAttachments(inv.InvoiceID, postedId))
      return failed(name + ": its attachments could not be moved"), false;

    Long receipt = 0;
    if (inv.Prepaid) {
      if (!settlePrepaid(inv, out, period, receipt)) return failed(name + ": its payment could not be posted"), false;
    }
    if (!repeating && anyCards_ && !moveCardAuthorisations(inv.InvoiceID, postedId, receipt))
      return failed(name + ": its card authorisations could not be posted"), false;
    creditedByRetention_ = Decimal(0);
    if (inv.Type == 3 && !postRetention(inv.InvoiceID, postedId)) return failed(name + ": its retention could not be posted"), false;
    if (!postJob(inv, amount)) return failed(name + ": its job could not be updated"), false;

    // Everything the lines did not credit of the pre-tax amount goes to the invoice's own
    // income account, so the entry always balances. Retention billed again is no new income:
    // it moves from the receivable of the invoices that held it to this billing's.
    ledger_.add(out.ARAccount.clip(), amount);
    ledger_.add(taxAccountOf(inv), -taxes(inv));
    ledger_.add(invoiceIncomeOf(inv), -(Decimal(inv.Freight) + Decimal(inv.MiscCharge)));
    ledger_.add(invoiceIncomeOf(inv), -(preTaxOf(inv) - creditedByLines_ - creditedByRetention_));
    if (inv.Prepaid) {
      ledger_.add(cashAccountOf(inv), amount);
      ledger_.add(out.ARAccount.clip(), -amount);
    }

    own<ARINV_Rec>() = out;
    if (!invoicesOut_->add()) return failed(name + " could not be posted"), false;
    if (!writeLedger(out, name)) return false;
    touched_.insert(inv.CustomerID);
    ++result_.invoices;
    return true;
  }

  bool postLines(const ARINVB_Rec& inv, Long postedId, bool repeating, const std::string& name) {
    creditedByLines_ = Decimal(0);
    ARDETB_Rec& l = own<ARDETB_Rec>();
    const db::File lf = fileOf<ARDETB_Rec>();
    ARDETAIL_Rec& d = own<ARDETAIL_Rec>();
    const db::File df = fileOf<ARDETAIL_Rec>();
    CLEAR(l, -1);
    l.InvoiceID = inv.InvoiceID;
    if (!SET(l.KEYINVOICEID, l.KEYINVOICEID)) return failed("The lines of " + name + " could not be read"), false;
    while (NEXT(lf) && l.InvoiceID == inv.InvoiceID) {
      const ARDETB_Rec line = l;
      CLEAR(d);
      lineCopy_(&d, &line);
      d.InvoiceID = postedId;
      if (repeating) {
        d.DetailID = 0;
        if (!db::primeAutoInc(df)) return failed("A line of " + name + " could not be numbered"), false;
      }
      if (!linesOut_->add()) return failed("A line of " + name + " could not be posted"), false;
      const Long postedLine = d.DetailID;
      const Decimal lineAmount = line.Amount;
      if (!lineAmount.isZero()) {
        ledger_.add(lineIncomeOf(line, inv), -lineAmount);
        creditedByLines_ += lineAmount;
      }
      if (line.RelieveInventory && !line.ItemID.blank() && !relieve(line, postedLine, repeating))
        return failed("The stock of a line of " + name + " could not be relieved"), false;
      if (!repeating && !DELETE(lf)) return failed("A line of " + name + " could not be removed"), false;
      ++result_.lines;
    }
    if (ERRORCODE() != 0 && ERRORCODE() != Err::RecordNotAvailable)
      return failed("The lines of " + name + " could not be read"), false;
    clearError();
    return true;
  }

  // On hand goes down by the line; the quantity the unposted line held goes with it, except
  // in a repeating batch, whose line stays and keeps holding it for the next posting.
  bool relieve(const ARDETB_Rec& line, Long postedLine, bool repeating) {
    const Item& it = item(line.ItemID.str());
    if (!it.known || it.nonStock) return true;
    const Decimal q = line.Quantity;
    INITEM_Rec& s = own<INITEM_Rec>();
    const db::File sf = fileOf<INITEM_Rec>();
    CLEAR(s);
    s.ItemID = line.ItemID;
    s.LocationID = line.LocationID;
    s.BinID = line.BinID;
    if (GET(sf, s.KEYITEMLOCBIN)) {
      s.QuantityOnHand -= q;
      if (!repeating) s.QuantityCommitted -= q;
      if (!PUT(sf)) return false;
    }
    INMASTER_Rec& m = own<INMASTER_Rec>();
    const db::File mf = fileOf<INMASTER_Rec>();
    CLEAR(m);
    m.ItemID = line.ItemID;
    if (GET(mf, m.KEYITEMID)) {
      m.QuantityOnHand -= q;
      if (!repeating) m.QuantityCommitted -= q;
      if (!PUT(mf)) return false;
    }
    clearError();
    if (!it.serialised) return true;
    INPURCH_Rec& u = own<INPURCH_Rec>();
    const db::File uf = fileOf<INPURCH_Rec>();
    for (std::int64_t pos : heldUnits(line.ItemID.str(), line.DetailID)) {
      if (!GET(uf, pos)) return false;
      u.HoldQuantity = 0;
      u.HoldKind = "";
      u.HoldID = 0;
      u.QuantitySold = 1;
      u.QuantityUsed = 1;
      u.Status = "I";
      u.SaleLink = postedLine;
      if (!PUT(uf)) return false;
    }
    return true;
  }

  bool moveCommissions(Long batchId, Long postedId, bool repeating) {
    ARINVC_Rec& c = own<ARINVC_Rec>();
    const db::File cf = fileOf<ARINVC_Rec>();
    std::vector<std::int64_t> rows;
    CLEAR(c, -1);
    c.InvoiceID = batchId;
    if (!rowsFrom(c, c.KEYINVOICEID, [&] { return c.InvoiceID == batchId; }, rows)) return false;
    for (std::int64_t p : rows) {
      if (!GET(cf, p)) return false;
      if (repeating) {
        c.CommissionID = 0;
        c.InvoiceID = postedId;
        c.InvoicePosted = 1;
        if (!ADD(cf)) return false;
      } else {
        c.InvoicePosted = 1;
        if (!PUT(cf)) return false;
      }
    }
    return true;
  }

  bool moveNotes(Long batchId, Long postedId, bool repeating) {
    NOTES_Rec& n = own<NOTES_Rec>();
    const db::File nf = fileOf<NOTES_Rec>();
    const std::string id = std::to_string(batchId);
    std::vector<std::int64_t> rows;
    CLEAR(n, -1);
    n.FileName = kBatchOwner;
    n.EntityID = id;
    if (!rowsFrom(n, n.KEYENTITYID, [&] { return key(n.FileName.str()) == key(kBatchOwner) && n.EntityID.clip() == id; },
                  rows))
      return false;
    for (std::int64_t p : rows) {
      if (!GET(nf, p)) return false;
      n.FileName = kPostedOwner;
      n.EntityID = std::to_string(postedId);
      if (repeating) {
        n.RecordID = 0;
        if (!ADD(nf)) return false;
      } else if (!PUT(nf)) {
        return false;
      }
    }
    return true;
  }

  // The stored files stay where they are (they are kept by the attachment's own id); only
  // the owner changes.
  bool moveAttachments(Long batchId, Long postedId) {
    IMAGES_Rec& i = own<IMAGES_Rec>();
    const db::File f = fileOf<IMAGES_Rec>();
    std::vector<std::int64_t> rows;
    CLEAR(i, -1);
    i.Type = kBatchOwner;
    i.NumericID = batchId;
    if (!rowsFrom(i, i.KEYTYPENUMERICID, [&] { return key(i.Type.str()) == key(kBatchOwner) && i.NumericID == batchId; },
                  rows))
      return false;
    for (std::int64_t p : rows) {
      if (!GET(f, p)) return false;
      i.Type = kPostedOwner;
      i.NumericID = postedId;
      if (!PUT(f)) return false;
    }
    return true;
  }

  bool moveCardAuthorisations(Long batchId, Long postedId, Long receipt) {
    CSAUTHB_Rec& a = own<CSAUTHB_Rec>();
    const db::File af = fileOf<CSAUTHB_Rec>();
    CSAUTH_Rec& p = own<CSAUTH_Rec>();
    const db::File pf = fileOf<CSAUTH_Rec>();
    std::vector<std::int64_t> rows;
    CLEAR(a, -1);
    a.InvoiceID = batchId;
    if (!rowsFrom(a, a.KEYINVOICEID, [&] { return a.InvoiceID == batchId; }, rows)) return false;
    for (std::int64_t pos : rows) {
      if (!GET(af, pos)) return false;
      CLEAR(p);
      db::deepAssign(p, a);
      p.RecordID = 0;
      p.InvoiceID = postedId;
      if (receipt) p.PostedReceiptID = receipt;
      if (!ADD(pf) || !DELETE(af)) return false;
    }
    return true;
  }

  bool postRetention(Long batchId, Long postedId) {
    ARRETRECB_Rec& r = own<ARRETRECB_Rec>();
    const db::File rf = fileOf<ARRETRECB_Rec>();
    ARRETREC_Rec& p = own<ARRETREC_Rec>();
    const db::File pf = fileOf<ARRETREC_Rec>();
    ARINV_Rec& applied = own<ARINV_Rec>();
    const db::File af = fileOf<ARINV_Rec>();
    std::vector<std::int64_t> rows;
    CLEAR(r, -1);
    r.InvoiceID = batchId;
    if (!rowsFrom(r, r.KEYINVOICEID, [&] { return r.InvoiceID == batchId; }, rows)) return false;
    for (std::int64_t pos : rows) {
      if (!GET(rf, pos)) return false;
      CLEAR(p);
      db::deepAssign(p, r);
      p.RecordID = 0;
      p.InvoiceID = postedId;
      const Decimal amount = r.Amount;
      if (!ADD(pf) || !DELETE(rf)) return false;
      CLEAR(applied);
      applied.InvoiceID = p.AppliedInvoiceID;
      if (!GET(af, applied.KEYINVOICEID)) return false;
      applied.RetentionBillingsApplied += amount;
      applied.RetentionToBePosted = 0;
      applied.PayStatusFlag = payStatusOf(applied);
      touched_.insert(applied.CustomerID);
      ledger_.add(arOr(applied.ARAccount.clip()), -amount);
      creditedByRetention_ += amount;
      if (!PUT(af)) return false;
    }
    return true;
  }

  bool postJob(const ARINVB_Rec& inv, const Decimal& amount) {
    if (inv.JobID.blank() || inv.Type < 1 || inv.Type > 3) return true;
    JCHEADER_Rec& j = own<JCHEADER_Rec>();
    const db::File jf = fileOf<JCHEADER_Rec>();
    CLEAR(j);
    j.JobID = inv.JobID;
    if (!GET(jf, j.KEYJOBID)) return false;
    switch (inv.Type) {
      case 1: j.Billed += j.IncludeTaxInBilledToDate ? amount : amount - taxes(inv); break;
      case 2:
        j.Billed += amount;
        j.Retained += Decimal(inv.Retention);
        break;
      case 3: j.RetentionReconciled += amount; break;
      default: break;
    }
    return PUT(jf);
  }

  // A posted receipt for the whole invoice, linked to it; the invoice comes out paid.
  bool settlePrepaid(const ARINVB_Rec& inv, ARINV_Rec& out, const Period* period, Long& receipt) {
    const Decimal amount = inv.Amount;
    const Decimal retention = inv.Retention;
    const Date paid = inv.PaidDate ? inv.PaidDate : inv.InvoiceDate;
    ARRCPT_Rec& r = own<ARRCPT_Rec>();
    CLEAR(r);
    r.CustomerID = inv.CustomerID;
    r.JobID = inv.JobID;
    r.ReceiptDate = paid;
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
    if (!ADD(fileOf<ARRCPT_Rec>())) return false;
    receipt = r.ReceiptNumber;
    ARINVREC_Rec& l = own<ARINVREC_Rec>();
    CLEAR(l);
    l.ReceiptNumber = receipt;
    l.InvoiceID = out.InvoiceID;
    l.CustomerID = inv.CustomerID;
    l.JobID = inv.JobID;
    l.AmountReceived = amount - retention;
    l.RetentionReceived = retention;
    l.OrigAmountReceived = amount - retention;
    l.OrigRetentionReceived = retention;
    l.FiscalPeriod = period ? period->number : Short(0);
    if (!ADD(fileOf<ARINVREC_Rec>())) return false;
    out.AmountReconciled = amount;
    out.RetentionReconciled = retention;
    out.PaidDate = paid;
    out.CheckNo = inv.CheckNo;
    out.PrePaid = 1;
    out.PayStatusFlag = payStatusOf(out);
    return true;
  }

  bool writeLedger(const ARINV_Rec& inv, const std::string& name) {
    GLTRANS_Rec& g = own<GLTRANS_Rec>();
    const db::File gf = fileOf<GLTRANS_Rec>();
    Long lineNo = 0;
    const std::string description = ("A/R Invoice " + inv.InvoiceNo.clip()).substr(0, 60);
    for (const LedgerLine& l : ledger_.lines()) {
      if (l.amount.isZero()) continue;
      CLEAR(g);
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
      g.DebitCredit = l.amount > Decimal(0) ? "D" : "C";
      g.Amount = l.amount.abs();
      g.BillingInvoiceID = inv.InvoiceID;
      if (!ADD(gf)) return failed("The ledger entry of " + name + " could not be written"), false;
      ++result_.ledgerRows;
    }
    return true;
  }

  std::map<Long, std::optional<std::string>> customers_;
  std::map<std::string, bool> jobs_;
  std::map<std::string, Item> items_;
  Ledger ledger_;
  Decimal creditedByLines_, creditedByRetention_;
  std::unique_ptr<db::BulkWriter> invoicesOut_, linesOut_;
  const FieldCopy invoiceCopy_{ARINV_Rec::def(), ARINVB_Rec::def()};
  const FieldCopy lineCopy_{ARDETAIL_Rec::def(), ARDETB_Rec::def()};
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
    for (const TagEntry& t : TAGQUE) batches.push_back(t.ID);
    const InvoicePostingResult r = postInvoiceBatches(batches);
    if (!r.posted && ui::currentDriver()) {
      std::string text = "The tagged invoice batches were not posted:|";
      for (const std::string& reason : r.reasons) text += "|" + reason;
      ui::MESSAGE(text, "Posting", ui::ICON::Exclamation);
    }
    return r.posted;
  });
}

}  // namespace crv
