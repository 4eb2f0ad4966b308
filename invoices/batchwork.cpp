// The batch list's work on rows: the customer names, the batches' order, moving and copying
// invoices between batches, deleting invoices with their stock and billing sources, and the
// repairs made when the list opens.
#include <algorithm>
#include <string>
#include <vector>

#include "frame/module.h"
#include "frame/cardrequest.h"
#include "invoices/invoicecard.h"
#include "invoices/billingundo.h"
#include "invoices/invoicemodule.h"
#include "invoices/invoicestate.h"
#include "frame/useractivity.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/abc/relationupkeep.h"
#include "platform/db/engine.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/db/view.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ap/apinvb.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/ar/arinvc.h"
#include "platform/suite/crvdata/ar/arretrecb.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/gl/gltrans.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/jc/jcbillhd.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/jc/jcphase.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/pr/prdetail.h"
#include "platform/suite/crvdata/sys/images.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvdata/sys/userfile.h"
#include "platform/suite/crvdata/sys/userlog.h"
#include "platform/suite/crvdata/globals.h"
#include "frame/cardqueue.h"
#include "platform/suite/crvmisc/attachments.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/giftlinekeys.h"
#include "platform/ui/ui.h"

namespace crv::ar {

using namespace crv::ui;
using namespace crv::abc;

namespace {

bool ensureOpen(const db::File& f) { return db::isOpen(f) || OPEN(f); }

void report(const std::string& action) { MESSAGE(ERROR() + action); }

std::string money(const Decimal& d) { return LEFT(FORMAT(Value(d), "@n$-18.2")); }

// The answer to the last draw-billing delete: keep the draw figures started meanwhile.
thread_local bool drawKeepCurrent = false;

}  // namespace

bool logInvoiceActivity(const std::string& text) {
  return !logUserActivity("AR Invoices", text).failed();
}

namespace {

// The ids of the invoice's lines.
db::Read linesOf(Long invoice, std::vector<Long>& ids) {
  return db::forEach(
      &ARDETB_Rec::KEYINVOICEID, [&](ARDETB_Rec& k) { k.InvoiceID = invoice; },
      [&](const ARDETB_Rec& l) { return l.InvoiceID == invoice; }, [&](const ARDETB_Rec& l) { ids.push_back(l.DetailID); });
}

}  // namespace

// ---- the batches' order: how 1 up one, 2 down one, 3 to the top, 4 to the bottom
bool moveBatch(Long batch, int how) {
  struct Row {
    Long id;
    ULong sort;
  };
  std::vector<Row> rows;
  if (!ensureOpen(ARBATCH)) return false;
  {
    db::View v(ARBATCH);
    v.setOrder(ARB.KEYSORTID);
    if (!v.open()) return false;
    while (v.next()) rows.push_back({ARB.BatchID, ARB.SortID});
  }
  const auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == batch; });
  if (at == rows.end()) return false;
  const std::size_t i = static_cast<std::size_t>(at - rows.begin());
  std::vector<Long> order;
  for (const Row& r : rows) order.push_back(r.id);
  switch (how) {
    case 1:
      if (i == 0) return false;
      std::swap(order[i], order[i - 1]);
      break;
    case 2:
      if (i + 1 == rows.size()) return false;
      std::swap(order[i], order[i + 1]);
      break;
    case 3:
      if (i == 0) return false;
      std::rotate(order.begin(), order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(i) + 1);
      break;
    default:
      if (i + 1 == rows.size()) return false;
      std::rotate(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(i) + 1, order.end());
      break;
  }
  // The same values, given out in the new order; the rows that change are parked above the
  // highest first, so the unique order key never sees two rows on one value.
  const ULong park = rows.back().sort + 1;
  db::Transaction t({ARBATCH}, 1);
  if (!t) {
    report(" Saving ARBatch");
    return false;
  }
  bool ok = true;
  std::vector<std::size_t> changed;
  for (std::size_t k = 0; k < rows.size(); ++k)
    if (order[k] != rows[k].id) changed.push_back(k);
  for (std::size_t n = 0; n < changed.size() && ok; ++n) {
    CLEAR(ARB);
    ARB.BatchID = static_cast<UShort>(order[changed[n]]);
    ok = GET(ARBATCH, ARB.KEYBATCHID);
    ARB.SortID = park + static_cast<ULong>(n);
    ok = ok && PUT(ARBATCH);
  }
  for (std::size_t n = 0; n < changed.size() && ok; ++n) {
    CLEAR(ARB);
    ARB.BatchID = static_cast<UShort>(order[changed[n]]);
    ok = GET(ARBATCH, ARB.KEYBATCHID);
    ARB.SortID = rows[changed[n]].sort;
    ok = ok && PUT(ARBATCH);
  }
  if (!ok) {
    const std::string why = ERROR();
    t.rollback();
    MESSAGE("Record swap error: \r" + why + "\rARBatch, ARB:KeySortID\rKey Field ARB:SortID = " +
                std::to_string(ARB.SortID) + "\r",
            "Error!");
    return false;
  }
  if (!t.commit()) {
    report(" Saving ARBatch");
    return false;
  }
  return true;
}

// ---- moving and copying invoices between batches (all or nothing)
void pasteInvoices(const std::string& mode, const std::vector<Long>& ids, Long target) {
  const std::string batch = std::to_string(target);
  for (const db::File& f : {db::File(ARINVB), db::File(ARDETB), db::File(ARINVC), db::File(NOTES), db::File(IMAGES)})
    if (!ensureOpen(f)) return;
  db::Transaction t({ARINVB, ARDETB, ARINVC, NOTES, IMAGES});
  if (!t) {
    MESSAGE("The invoices cannot be " + std::string(mode == "Copy" ? "copied" : "moved") +
            " now: another user is writing them.|Nothing was changed.",
            "Invoices In Use", ICON::Exclamation);
    return;
  }
  std::string failure;
  std::vector<std::pair<Long, Long>> attachmentCopies;  // source row, new row
  for (Long id : ids) {
    CLEAR(ARIB);
    ARIB.InvoiceID = id;
    if (!GET(ARINVB, ARIB.KEYINVOICEID)) continue;
    if (mode == "Move") {
      ARIB.BatchNo = batch;
      if (!PUT(ARINVB)) failure = " Saving ARInvB";
    } else {
      std::vector<Long> lines, commissions, notes, images;
      const std::string entity = std::to_string(id);
      if (linesOf(id, lines).failed()) failure = " Reading ARDetB";
      else if (db::forEach(
                   &ARINVC_Rec::KEYINVOICEID, [&](ARINVC_Rec& k) { k.InvoiceID = id; },
                   [&](const ARINVC_Rec& c) { return c.InvoiceID == id; },
                   [&](const ARINVC_Rec& c) { commissions.push_back(c.CommissionID); })
                   .failed())
        failure = " Reading ARInvC";
      else if (db::forEach(
                   &NOTES_Rec::KEYENTITYID,
                   [&](NOTES_Rec& k) {
                     k.FileName = "ARInvB";
                     k.EntityID = entity;
                   },
                   [&](const NOTES_Rec& n) { return n.FileName.clip() == "ARInvB" && n.EntityID.clip() == entity; },
                   [&](const NOTES_Rec& n) { notes.push_back(n.RecordID); })
                   .failed())
        failure = " Reading Notes";
      else if (db::forEach(
                   &IMAGES_Rec::KEYTYPENUMERICID,
                   [&](IMAGES_Rec& k) {
                     k.Type = "ARInvB";
                     k.NumericID = id;
                   },
                   [&](const IMAGES_Rec& i) { return i.Type.clip() == "ARInvB" && i.NumericID == id; },
                   [&](const IMAGES_Rec& i) { images.push_back(i.RecordID); })
                   .failed())
        failure = " Reading Images";
      if (!failure.empty()) break;

      CLEAR(ARIB);
      ARIB.InvoiceID = id;
      GET(ARINVB, ARIB.KEYINVOICEID);
      ARIB.InvoiceID = 0;
      ARIB.BatchNo = batch;
      // A copy is a new invoice of its own: a card payment and a billing source stay with the
      // invoice that has them, or the copy would be paid, or billed, twice.
      if (ARIB.CheckNo.clip() == "Card") {
        ARIB.Prepaid = 0;
        ARIB.CheckNo = "";
        ARIB.PaidDate = 0;
      }
      ARIB.AutoBillPosition = 0;
      ARIB.TimeBillPosition = 0;
      ARIB.UnitPriceBilling = 0;
      ARIB.ORHID = 0;
      ARIB.AIADraw = 0;
      if (!ADD(ARINVB)) {
        failure = " Inserting ARInvB";
        break;
      }
      const Long copy = ARIB.InvoiceID;
      for (Long l : lines) {
        CLEAR(ARDB);
        ARDB.DetailID = l;
        if (!GET(ARDETB, ARDB.KEYDETAILID)) continue;
        ARDB.DetailID = 0;
        ARDB.InvoiceID = copy;
        ARDB.ORDID = 0;
        ARDB.SerialID = 0;
        if (!ADD(ARDETB)) failure = " Inserting ARDetB";
      }
      for (Long c : commissions) {
        CLEAR(ARIC);
        ARIC.CommissionID = c;
        if (!GET(ARINVC, ARIC.KEYCOMMISSIONID)) continue;
        ARIC.CommissionID = 0;
        ARIC.InvoiceID = copy;
        if (!ADD(ARINVC)) failure = " Inserting ARInvC";
      }
      for (Long n : notes) {
        CLEAR(NOTE);
        NOTE.RecordID = n;
        if (!GET(NOTES, NOTE.KEYRECORDID)) continue;
        NOTE.RecordID = 0;
        NOTE.EntityID = std::to_string(copy);
        if (!ADD(NOTES)) failure = " Inserting Notes";
      }
      for (Long im : images) {
        CLEAR(IMG);
        IMG.RecordID = im;
        if (!GET(IMAGES, IMG.KEYRECORDID)) continue;
        if (!EXTRACTIMAGEFILE()) continue;
        IMG.RecordID = 0;
        IMG.NumericID = copy;
        IMG.FileName = PDFFILENAME.clip();
        if (!ADD(IMAGES) || !STOREIMAGEFILE()) failure = " Inserting Images";
      }
    }
    if (!failure.empty()) break;
  }
  if (failure.empty() && !t.commit()) failure = " Committing";
  if (!failure.empty()) {
    const std::string why = ERROR();
    t.rollback();
    MESSAGE(why + failure + "||Nothing was " + (mode == "Copy" ? "copied." : "moved."));
  }
}

// ---- deleting invoices
namespace {

// Frees what the invoice's lines hold: committed stock and held serial units.
bool releaseLineStock(Long invoice) {
  for (const db::File& f : {db::File(INITEM), db::File(INMASTER), db::File(INPURCH)})
    if (!ensureOpen(f)) return false;
  std::vector<Long> lines;
  if (linesOf(invoice, lines).failed()) {
    report(" Reading ARDetB");
    return false;
  }
  for (Long l : lines) {
    CLEAR(ARDB);
    ARDB.DetailID = l;
    if (!GET(ARDETB, ARDB.KEYDETAILID)) continue;
    if (ARDB.RelieveInventory != 0 && !ARDB.ItemID.blank()) {
      CLEAR(INI);
      INI.ItemID = ARDB.ItemID;
      INI.LocationID = ARDB.LocationID;
      INI.BinID = ARDB.BinID;
      if (GET(INITEM, INI.KEYITEMLOCBIN)) {
        INI.QuantityCommitted = Decimal(INI.QuantityCommitted) - Decimal(ARDB.Quantity);
        if (!PUT(INITEM)) {
          report(" Saving INItem");
          return false;
        }
      }
      CLEAR(INM);
      INM.ItemID = ARDB.ItemID;
      if (GET(INMASTER, INM.KEYITEMID)) {
        INM.QuantityCommitted = Decimal(INM.QuantityCommitted) - Decimal(ARDB.Quantity);
        if (!PUT(INMASTER)) {
          report(" Saving INMaster");
          return false;
        }
      }
    }
    // Serial units held for the line go back to stock (or to the order line they came from).
    std::vector<Long> held;
    const std::string item = ARDB.ItemID.clip();
    if (db::forEach(
            &INPURCH_Rec::KEYITEMID, [&](INPURCH_Rec& k) { k.ItemID = item; },
            [&](const INPURCH_Rec& u) { return u.ItemID.clip() == item; },
            [&](const INPURCH_Rec& u) {
              if (u.HoldKind.clip() == "I" && u.HoldID == l) held.push_back(u.PurchaseID);
            })
            .failed()) {
      report(" Reading INPurch");
      return false;
    }
    for (Long p : held) {
      CLEAR(INPU);
      INPU.PurchaseID = p;
      if (!GET(INPURCH, INPU.KEYPURCHASEID)) continue;
      if (ARDB.ORDID != 0) {
        INPU.HoldKind = "S";
        INPU.HoldID = ARDB.ORDID;
      } else {
        INPU.HoldKind = "";
        INPU.HoldID = 0;
        INPU.HoldQuantity = 0;
      }
      if (!PUT(INPURCH)) {
        report(" Saving INPurch");
        return false;
      }
    }
  }
  return true;
}

// Puts back what billed the invoice, as its source asks.
bool undoBillingSource() {
  switch (invoiceSourceOf(false)) {
    case InvoiceSource::Draw: return undoDrawBilling(drawKeepCurrent);
    case InvoiceSource::AutoBilling: return undoAutoBilling();
    case InvoiceSource::TimeBilling: return undoTimeBilling();
    case InvoiceSource::UnitPrice: return undoUnitPriceBilling();
    case InvoiceSource::FinalRetention: return giveBackRetentionShares();
    case InvoiceSource::SalesOrder: return undoSalesOrderBilling();
    default: return true;
  }
}

// The activity line of the invoice in the buffer; false when its customer could not be read.
bool deletedLogText(std::string& text) {
  text = "Deleted invoice";
  if (!ARIB.InvoiceNo.blank()) text += " #" + ARIB.InvoiceNo.clip();
  ARCUST_Rec cust;
  const Long customer = ARIB.CustomerID;
  const db::Read r = db::find(cust, &ARCUST_Rec::KEYCUSTOMERID, [&](ARCUST_Rec& k) { k.CustomerID = customer; });
  if (r.failed()) return false;
  const std::string name = r ? cust.CustomerName.clip() : std::string();
  text += " for customer (" + std::to_string(customer) + ") " + name + " for " + money(Decimal(ARIB.Amount));
  return true;
}

// The invoice in the buffer with all that hangs off it, inside the caller's transaction.
bool removeInvoice() {
  const Long id = ARIB.InvoiceID;
  if (!undoBillingSource()) return false;
  if (!releaseLineStock(id)) return false;
  CLEAR(ARIB);
  ARIB.InvoiceID = id;
  if (!GET(ARINVB, ARIB.KEYINVOICEID)) return false;
  std::string log;
  if (!deletedLogText(log)) return report(" Reading ARCust"), false;
  // The invoice's lines, commissions, retention lines, notes and attachments go with it.
  if (Relate::get(ARINVB).Delete(false) != Level::Benign) return false;
  if (!logInvoiceActivity(log)) return report(" Inserting UserLog"), false;
  return true;
}

}  // namespace

// What stops the delete of an invoice the user asked about (the question asked by kind).
bool invoiceDeleteRefused(Long id) {
  CLEAR(ARIB);
  ARIB.InvoiceID = id;
  if (!GET(ARINVB, ARIB.KEYINVOICEID)) return true;
  INVMOD.InvoiceType = ARIB.Type;
  CSAUTHB_Rec auth;
  const db::Read card = db::first(
      auth, &CSAUTHB_Rec::KEYINVOICEID, [&](CSAUTHB_Rec& k) { k.InvoiceID = id; },
      [&](const CSAUTHB_Rec& a) { return a.InvoiceID == id; });
  if (card.failed()) {
    report(" Reading CSAuthB");
    return true;
  }
  struct Ask {
    const char* caption;
    const char* text;
  };
  Ask ask{"Confirm Delete", "Are you sure you want to delete the highlighted record?"};
  if (card) {
    ask = {"Confirm Delete",
           "A card transaction has already been authorized|for this invoice. If you delete the invoice, the "
           "|transaction will be reversed.||Are you sure you want to delete this invoice?"};
  } else if (ARIB.AIADraw == 1) {
    return !askDrawBillingDelete(drawKeepCurrent);
  } else if (ARIB.AutoBillPosition != 0) {
    ask = {"Confirm Auto Job Billing Delete",
           "This will delete the highlighted Automatic Job Billing |invoice.  It will also restore the associated "
           "G/L |Transactions to their unbilled status.||Are you sure you want to delete the highlighted record?"};
  } else if (ARIB.TimeBillPosition != 0) {
    ask = {"Confirm Time Billing Delete",
           "This will delete the highlighted Time Billing invoice|It will also restore the associated Timesheets to "
           "|their unbilled status.||Are you sure you want to delete the highlighted record?"};
  } else if (ARIB.UnitPriceBilling != 0) {
    ask = {"Confirm Unit Price Billing Delete",
           "This will delete the highlighted Unit Price Billing|It Will also delete any associated unposted Accounts "
           "|Payable Subcontract Invoices and restore the billed-|to-date figures for this job to their settings prior "
           "|to generating this billing.||Are you sure you want to delete the highlighted record?"};
  } else if (ARIB.Type == 3) {
    // the plain question
  } else if (ARIB.ORHID != 0) {
    ask = {"Confirm Delete",
           "This will delete the highlighted Invoice.  It will |also reset the associated Sales Order line items to "
           "an|unbilled status.||Are you sure you want to delete the |highlighted record?"};
  }
  return MESSAGE(ask.text, ask.caption, ICON::Question, "&Yes|&No") != 1;
}

// The card payments of an invoice about to be deleted are reversed first. A telephone
// authorisation not yet sent is simply dropped and the invoice stays (answers false). A
// reversal that is not approved now (or cannot be sent) is kept under the card-retry batch
// for the next opening of a batch list.
bool reverseCardPayments(Long id) {
  if (!ensureOpen(CSAUTHB) || !ensureOpen(CSHEADB)) return true;
  std::vector<Long> rows;
  if (db::forEach(
          &CSAUTHB_Rec::KEYINVOICEID, [&](CSAUTHB_Rec& k) { k.InvoiceID = id; },
          [&](const CSAUTHB_Rec& a) { return a.InvoiceID == id; }, [&](const CSAUTHB_Rec& a) { rows.push_back(a.RecordID); })
          .failed()) {
    report(" Reading CSAuthB");
    return false;
  }
  bool keptForLater = false;
  for (Long r : rows) {
    CLEAR(CSAB);
    CSAB.RecordID = r;
    if (!GET(CSAUTHB, CSAB.KEYRECORDID)) continue;
    if (CSAB.TranCode.clip() == "<VoiceAuth>") {
      if (!DELETE(CSAUTHB)) MESSAGE("CSAuthB Delete Error" + std::to_string(ERRORCODE()) + "||" + ERROR());
      return false;
    }
    switch (sendCardReversal(false)) {
      case CardReversal::Approved:
        if (!DELETE(CSAUTHB)) MESSAGE("CSAuthB Delete Error" + std::to_string(ERRORCODE()) + "||" + ERROR());
        break;
      case CardReversal::NotApproved:
        if (queueCardForRetry(r)) keptForLater = true;
        break;
      case CardReversal::Gone: break;
    }
  }
  if (keptForLater)
    MESSAGE("A card transaction was not successful and|will be processed automatically at a later time.");
  return true;
}

namespace {

// What a delete of invoices writes to: the invoices with all that hangs off them and all
// that billed them.
db::Transaction deleteTransaction() {
  return db::Transaction({ARINVB, ARDETB, ARINVC, ARRETRECB, NOTES, IMAGES, INITEM, INMASTER, INPURCH, GLTRANS,
                          JCCOST, PRDETAIL, ARINV, USERLOG, JCPHASE, JCHEADER, JCBILLHD, APINVB, ORDETAIL, ORASHD,
                          ORHEADER});
}

}  // namespace

bool deleteOneInvoice(Long id) {
  db::Transaction t = deleteTransaction();
  if (!t) {
    MESSAGE("The invoice cannot be deleted now: another user is writing it.|Nothing was deleted.",
            "Invoice In Use", ICON::Exclamation);
    return false;
  }
  CLEAR(ARIB);
  ARIB.InvoiceID = id;
  if (!GET(ARINVB, ARIB.KEYINVOICEID) || !removeInvoice()) return false;
  if (!t.commit()) {
    report("||Nothing was deleted.");
    return false;
  }
  invoiceEntry::reloadBatches = 1;
  return true;
}

bool deleteBatchInvoices(const std::vector<Long>& ids) {
  db::Transaction t = deleteTransaction();
  if (!t) {
    MESSAGE("The invoices cannot be deleted now: another user is writing them.|Nothing was deleted.",
            "Invoices In Use", ICON::Exclamation);
    return false;
  }
  for (Long id : ids) {
    CLEAR(ARIB);
    ARIB.InvoiceID = id;
    if (!GET(ARINVB, ARIB.KEYINVOICEID)) continue;
    if (!removeInvoice()) return false;
  }
  if (!t.commit()) {
    report("||Nothing was deleted.");
    return false;
  }
  return true;
}

// ---- repairs when the list opens
void batchListOpeningRepairs() {
  if (!ensureOpen(ARDETB) || !ensureOpen(ARINVB) || !ensureOpen(ARBATCH)) return;
  std::vector<Long> orphans;
  bool unread = false;
  const auto invoiceOf = [](Long id) {
    return db::exists(&ARINVB_Rec::KEYINVOICEID, [id](ARINVB_Rec& k) { k.InvoiceID = id; });
  };
  const db::Read walked = db::forAll(&ARDETB_Rec::KEYDETAILID, [&](const ARDETB_Rec& line) {
    if (std::find(orphans.begin(), orphans.end(), line.InvoiceID) != orphans.end()) return true;
    const db::Read header = invoiceOf(line.InvoiceID);
    if (header.failed()) {
      unread = true;
      return false;
    }
    if (!header) orphans.push_back(line.InvoiceID);
    return true;
  });
  if (walked.failed()) return report(" Reading ARDetB");
  const db::Read zero = invoiceOf(0);
  if (unread || zero.failed()) return report(" Reading ARInvB");
  const bool zeroRow = static_cast<bool>(zero);
  if (zeroRow && orphans.size() == 1 && orphans.front() != 0) {
    // The one header that lost its number gets it back: its lines find it again.
    db::Connection* c = db::connection();
    const db::Dialect& d = c->dialect();
    db::Statement st = c->prepare("UPDATE " + d.quote("ARINVB") + " SET " + d.quote("InvoiceID") + " = ? WHERE " +
                                  d.quote("InvoiceID") + " = 0");
    st.bind({db::Param(static_cast<std::int64_t>(orphans.front()))});
    st.run();
    return;
  }
  if (zeroRow) {
    CLEAR(ARIB);
    ARIB.InvoiceID = 0;
    if (GET(ARINVB, ARIB.KEYINVOICEID)) DELETE(ARINVB);
  }
  // Lines (and notes, attachments, commission and retention rows) left under the number of an
  // invoice that was never saved, by a session that is gone, go; those of an invoice another
  // session is entering now stay. No header is ever made up for them: a line without its
  // invoice is not an invoice.
  if (abc::ClearOrphans(ARINVB) < 0) report(" Deleting ARDetB");
}

namespace {

// The batch made for invoices found in no batch.
constexpr const char* kBatchForStrays = "Found Without a Batch";
// "Hide from other users": who could not see a stray's batch must not see it now.
constexpr Byte kHidden = 2;

// The unposted invoices whose batch number names no batch as the lists write it, and what a new
// batch takes: the next free number and the end of the users' order. A number that names a batch
// on file once its blanks and leading zeros are set aside ("07") sends its invoice home.
struct Strays {
  struct Stray {
    Long invoice = 0;
    std::string number;  // as stored
    Decimal amount;
    UShort home = 0;  // the batch the number names; 0 none
  };
  std::vector<Stray> invoices;
  UShort freeBatch = 0;
  ULong nextSort = 1;
  std::size_t homeless() const {
    return static_cast<std::size_t>(std::count_if(invoices.begin(), invoices.end(), [](const Stray& s) { return s.home == 0; }));
  }
};

UShort batchNamed(const std::string& number, const std::vector<bool>& taken) {
  const std::string t = LEFT(CLIP(number));
  if (t.empty() || t.size() > 10 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  const unsigned long n = std::stoul(t);
  return n >= 1 && n <= 65535 && taken[n] ? static_cast<UShort>(n) : 0;
}

// The invoices' batch numbers are asked of the database each once, so a list over a large batch
// opens as fast as before; the invoices themselves are read only when a number names no batch.
std::string findStrays(Strays& out) {
  std::vector<std::string> batches;
  std::vector<bool> taken(65536, false);
  db::Read r = db::forAll(&ARBATCH_Rec::KEYBATCHID, [&](const ARBATCH_Rec& b) {
    batches.push_back(std::to_string(b.BatchID));
    taken[b.BatchID] = true;
    out.nextSort = std::max<ULong>(out.nextSort, b.SortID + 1);
  });
  if (r.failed()) return r.error + " Reading ARBatch";
  for (UShort id = 1; id != 0 && out.freeBatch == 0; ++id)
    if (!taken[id]) out.freeBatch = id;
  db::Connection* c = db::connection();
  if (!c) return {};
  const db::Dialect& d = c->dialect();
  db::Statement st = c->prepare("SELECT DISTINCT " + d.quote("BatchNo") + " FROM " + d.quote("ARINVB"));
  std::vector<std::string> lost;
  const bool read = st && st.forEach([&](const db::Statement& row) {
    const std::string number = CLIP(std::string(row.text(0)));
    if (std::find(batches.begin(), batches.end(), number) == batches.end()) lost.push_back(number);
  });
  if (!read) return c->lastError().text + " Reading ARInvB";
  for (const std::string& number : lost) {
    const UShort home = batchNamed(number, taken);
    r = db::forEach(
        &ARINVB_Rec::KEYBATCHNO, [&](ARINVB_Rec& k) { k.BatchNo = number; },
        [&](const ARINVB_Rec& i) { return i.BatchNo.clip() == number; },
        [&](const ARINVB_Rec& i) { out.invoices.push_back({i.InvoiceID, number, Decimal(i.Amount), home}); });
    if (r.failed()) return r.error + " Reading ARInvB";
  }
  return {};
}

// Who keeps the invoices no batch holds: nothing on an invoice names the clerk who entered it,
// so the administrator does, the first user on file who may post invoices (init makes the
// administrator first), never whoever happens to open the list. Blank when nobody may.
std::string strayKeeper(std::string& failure) {
  std::string keeper;
  const db::Read r = db::forAll(&USERFILE_Rec::KEYRECORDID, [&](const USERFILE_Rec& u) {
    if (u.PostARInvoices == 0) return true;
    keeper = u.UserID.clip();
    return false;
  });
  if (r.failed()) failure = r.error + " Reading UserFile";
  return keeper;
}

std::string logRepair(const std::string& activity) {
  if (const db::Read r = writeUserLogLine("AR Invoices", activity); r.failed()) return r.error + " Inserting UserLog";
  return {};
}

// The keeper hears of every stray moved into a batch of theirs once, as they next open the list,
// whoever's list moved it: each move is a line of the user log ("... moved to batch 1 of ABC"),
// and a line of the keeper's own marks where the telling stopped. Moves whose invoice has left
// that batch since are not told.
constexpr const char* kToldOfStrays = "Told of the invoices found in no batch";

void tellKeeperOfStrays() {
  const std::string me = USERID.clip();
  if (me.empty()) return;
  // Most users keep no such batch: the user log is not read for them.
  bool keeps = false;
  if (db::forAll(&ARBATCH_Rec::KEYBATCHID, [&](const ARBATCH_Rec& b) {
        keeps = b.Description.clip() == kBatchForStrays && b.UserID.clip() == me;
        return !keeps;
      }).failed() || !keeps)
    return;
  db::Connection* c = db::connection();
  if (!c) return;
  const db::Dialect& d = c->dialect();
  const std::string log = d.quote("USERLOG"), id = d.quote("RecordID"), area = d.quote("Area"),
                    activity = d.quote("Activity"), user = d.quote("UserID");
  std::int64_t toldUpTo = 0;
  db::Statement last = c->prepare("SELECT MAX(" + id + ") FROM " + log + " WHERE " + user + " = ? AND " + area +
                                  " = ? AND " + activity + " = ?");
  last.bind({db::Param(me), db::Param("AR Invoices"), db::Param(kToldOfStrays)});
  if (!last || !last.forEach([&](const db::Statement& row) { toldUpTo = row.int64(0); })) return;
  const std::string ofMe = " of " + me;
  db::Statement moves = c->prepare("SELECT " + id + ", " + activity + " FROM " + log + " WHERE " + id + " > ? AND " +
                                   area + " = ? AND " + activity + " LIKE ? ORDER BY " + id);
  moves.bind({db::Param(toldUpTo), db::Param("AR Invoices"), db::Param("% moved to batch %" + ofMe)});
  std::vector<std::pair<Long, UShort>> moved;  // (invoice, batch)
  const bool read = moves && moves.forEach([&](const db::Statement& row) {
    const std::string a = CLIP(std::string(row.text(1)));
    const std::size_t ref = a.find("#"), to = a.rfind(" moved to batch ");
    if (ref == std::string::npos || to == std::string::npos || a.size() < ofMe.size() ||
        a.compare(a.size() - ofMe.size(), ofMe.size(), ofMe) != 0)
      return true;
    const std::string invoice = a.substr(ref + 1, a.find(')', ref) - ref - 1);
    const std::string number = a.substr(to + 16, a.size() - ofMe.size() - to - 16);
    if (invoice.empty() || number.empty() || invoice.size() > 9 || number.size() > 5 ||
        !std::all_of(invoice.begin(), invoice.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) ||
        !std::all_of(number.begin(), number.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      return true;
    moved.emplace_back(static_cast<Long>(std::stol(invoice)), static_cast<UShort>(std::stoul(number)));
    return true;
  });
  if (!read || moved.empty()) return;
  std::vector<UShort> batches;
  std::size_t n = 0;
  for (const auto& [invoice, to] : moved) {
    ARINVB_Rec i;
    const db::Read r = db::find(i, &ARINVB_Rec::KEYINVOICEID, [&](ARINVB_Rec& k) { k.InvoiceID = invoice; });
    if (r.failed()) return;
    if (!r || i.BatchNo.clip() != std::to_string(to)) continue;
    ++n;
    if (std::find(batches.begin(), batches.end(), to) == batches.end()) batches.push_back(to);
  }
  if (const db::Read r = writeUserLogLine("AR Invoices", kToldOfStrays); r.failed()) return;
  if (n == 0) return;
  std::string where = batches.size() == 1 ? "batch " : "batches ";
  for (std::size_t b = 0; b < batches.size(); ++b)
    where += (b == 0 ? "" : b + 1 == batches.size() ? " and " : ", ") + std::to_string(batches[b]);
  const bool one = n == 1;
  MESSAGE((one ? std::string("An unposted invoice was") : std::to_string(n) + " unposted invoices were") +
              " found in no batch: no batch list showed, printed or posted " + (one ? "it" : "them") + ".|" +
              (one ? "It is" : "They are") + " now in " + where + " (" + kBatchForStrays +
              "), hidden from other users; please check " +
              (one ? "it and move it to its" : "them and move them to their") + " own batch.",
          "Invoices Without a Batch", ICON::Information);
}

}  // namespace

// An unposted invoice whose batch is blank or gone is in no list: never shown, printed or posted.
// It is never deleted here. A number that names its batch but for blanks or leading zeros goes
// back to that batch, which keeps its owner and access. The others go into a batch made for them
// that belongs to the administrator and is hidden from other users: nothing says whose batch they
// came from, so nobody gains sight or hold of an invoice through the repair, whoever opens the
// list. Each move is written in the user log; the keeper is told, now or when they next open it.
void placeInvoicesWithoutBatch() {
  if (!ensureOpen(ARBATCH) || !ensureOpen(ARINVB) || !ensureOpen(USERFILE) || !ensureOpen(USERLOG)) return;
  Strays seen;
  if (const std::string failed = findStrays(seen); !failed.empty()) {
    MESSAGE(failed);
    return;
  }
  if (seen.invoices.empty()) return tellKeeperOfStrays();
  std::string failure;
  Strays strays;
  ARBATCH_Rec batch;
  CLEAR(batch);
  {
    // Read again once the tables are held: another user's list may have placed them meanwhile.
    db::Transaction t({ARBATCH, ARINVB, USERLOG});
    if (!t) return report(" Saving ARBatch");
    const auto place = [&]() -> std::string {
      if (std::string failed = findStrays(strays); !failed.empty()) return failed;
      if (strays.invoices.empty()) return {};
      if (strays.homeless() > 0) {
        std::string failed;
        const std::string keeper = strayKeeper(failed);
        if (!failed.empty()) return failed;
        if (keeper.empty() || strays.freeBatch == 0) {
          // Left where they are: the next opening tries again once there is a keeper.
          std::erase_if(strays.invoices, [](const Strays::Stray& s) { return s.home == 0; });
        } else {
          batch.BatchID = strays.freeBatch;
          batch.Description = kBatchForStrays;
          batch.UserID = keeper;
          batch.Secure = kHidden;
          batch.DefaultInvoiceType = "T";
          batch.WarnPrepaid = 1;
          batch.SortID = strays.nextSort;
          if (const db::Read r = db::add(batch); r.failed()) return r.error + " Inserting ARBatch";
        }
      }
      for (const Strays::Stray& s : strays.invoices) {
        const UShort to = s.home ? s.home : batch.BatchID;
        const std::string number = std::to_string(to);
        const db::Read r = db::update(&ARINVB_Rec::KEYINVOICEID, [&s](ARINVB_Rec& k) { k.InvoiceID = s.invoice; },
                                      [&number](ARINVB_Rec& row) {
                                        row.BatchNo = number;
                                        return true;
                                      });
        if (r.failed()) return r.error + " Saving ARInvB";
        const std::string from = s.number.empty() ? "no batch number" : "batch number \"" + s.number + "\"";
        std::string activity = "Invoice (Proof Reference #" + std::to_string(s.invoice) + ") for " +
                               CLIP(money(s.amount)) + " under " + from + " moved to batch " +
                               number;
        if (!s.home) activity += " of " + batch.UserID.clip();
        if (std::string failed = logRepair(activity); !failed.empty()) return failed;
      }
      if (!t.commit()) return ERROR() + " Saving ARInvB";
      return {};
    };
    failure = place();
  }
  if (!failure.empty()) {
    MESSAGE(failure);
    return;
  }
  tellKeeperOfStrays();
}

void renumberUnpostedLines() {
  db::Transaction t({ARDETB});
  if (!t) return;
  std::vector<std::pair<Long, Long>> lines;  // (sequence, id)
  if (db::forAll(&ARDETB_Rec::KEYDETAILID, [&](const ARDETB_Rec& l) { lines.push_back({l.SequenceNo, l.DetailID}); })
          .failed())
    return report(" Reading ARDetB");
  std::sort(lines.begin(), lines.end());
  Long n = 0;
  for (const auto& [seq, id] : lines) {
    ++n;
    if (seq == n) continue;
    const Long number = n;
    if (db::update(&ARDETB_Rec::KEYDETAILID, [id](ARDETB_Rec& k) { k.DetailID = id; },
                   [number](ARDETB_Rec& l) {
                     l.SequenceNo = number;
                     return true;
                   })
            .failed())
      return report(" Saving ARDetB");
  }
  if (!t.commit()) report(" Saving ARDetB");
}

// The company record is read as a check, and card-sale lines left without a sale go.
void batchListOpeningChecks() {
  const db::Read settings =
      db::first(SYS, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  if (settings.failed()) MESSAGE("Systems Read Error" + std::to_string(settings.code) + "||" + CLIP(settings.error));
  std::vector<Long> strays;
  const db::Read walked = db::forEach(
      &CSDETB_Rec::KEYHEADERID, [](CSDETB_Rec& k) { k.HeaderID = 0; }, [](const CSDETB_Rec& d) { return d.HeaderID == 0; },
      [&](const CSDETB_Rec& d) { strays.push_back(d.DetailID); });
  if (walked.failed()) return report(" Reading CSDetB");
  for (Long d : strays) {
    if (db::remove(&CSDETB_Rec::KEYDETAILID, [d](CSDETB_Rec& k) { k.DetailID = d; }).failed())
      MESSAGE("CSDetB Record Deletion01 Error" + std::to_string(ERRORCODE()) + "||" + ERROR());
  }
}

namespace {

// The card sales from batch `from` on while `within(batch)` holds.
template <class Within>
db::Read salesOf(ULong from, Within within, std::vector<Long>& headers) {
  return db::forEach(
      &CSHEADB_Rec::KEYBATCHID, [from](CSHEADB_Rec& k) { k.BatchID = from; },
      [&](const CSHEADB_Rec& s) { return within(static_cast<ULong>(s.BatchID)); },
      [&](const CSHEADB_Rec& s) { headers.push_back(s.RecordID); });
}

std::string cardFailure(const std::string& what) { return what + std::to_string(ERRORCODE()) + "||" + ERROR(); }

// A card row left for later is claimed, in a transaction that reads it again, before it is
// sent: two users opening their lists at once never send the same row twice. A row another
// user claimed stays theirs. Answers the value the claim replaced ("" when not claimed).
std::string claimCardRow(Long record, const std::string& claim, bool voiceOnly) {
  db::Transaction t({CSAUTHB});
  if (!t) return {};
  CLEAR(CSAB);
  CSAB.RecordID = record;
  std::string code;
  bool mine = GET(CSAUTHB, CSAB.KEYRECORDID);
  if (mine) {
    code = CSAB.TranCode.clip();
    mine = !code.starts_with("<Sending") && (!voiceOnly || code == "<VoiceAuth>");
  }
  if (mine) {
    CSAB.TranCode = claim;
    mine = PUT(CSAUTHB);
  }
  mine = t.commit() && mine;
  clearError();
  return mine ? (code.empty() ? std::string(" ") : code) : std::string();
}

std::string claimGiftLine(Long line, const std::string& claim) {
  db::Transaction t({CSDETB});
  if (!t) return {};
  CLEAR(CSDB);
  CSDB.DetailID = line;
  std::string item;
  bool mine = GET(CSDETB, CSDB.KEYDETAILID);
  if (mine) {
    item = CSDB.ItemID.clip();
    mine = item == "**GCReload**" || item == "**GCIssue**";
  }
  if (mine) {
    CSDB.ItemID = claim;
    mine = PUT(CSDETB);
  }
  mine = t.commit() && mine;
  clearError();
  return mine ? item : std::string();
}

// A text's characters from position `from` (counted from 1), `count` of them.
std::string part(const std::string& text, std::size_t from, std::size_t count) {
  if (text.size() < from) return {};
  return text.substr(from - 1, count);
}

// The reversal of a gift-card line of a sale whose reversal failed; the line's text holds
// the stamp that keys its card number, the reference, code and invoice reference, and the
// enciphered number. True when approved.
bool reverseGiftLine(const std::string& item) {
  const std::string text = CSDB.Text.str();
  std::string number = giftLineCardNumber(text);
  GLO.CARDNUMBER = number;
  wipeCardText(number);
  GLO.REFNO = CLIP(part(text, 17, 16));
  GLO.AUTHCODE = CLIP(part(text, 33, 16));
  CARDMOD.CardInvoiceNo = CLIP(part(text, 49, 16));
  GLO.AcqRefData = CLIP(part(text, 81, 40));
  CARDMOD.CardExpMonth = "";
  CARDMOD.CardExpYear = "";
  DECIMALVARIABLE = CSDB.Amount;
  ReportFilter = "Gift Card";
  CARDMOD.CardTranCode = item == "**GCReload**" ? "VoidReload" : "VoidIssue";
  const bool approved = sendCardRequest(true);
  wipeCardRequest();
  return approved;
}

// Failed reversals kept under the card-retry batch: the sale's gift-card lines and its
// authorisations are reversed again, silently; the sale goes once nothing of it is left.
void retryFailedReversals(const std::string& claim) {
  std::vector<Long> headers;
  if (salesOf(CardRetryBatch, [](ULong b) { return b == CardRetryBatch; }, headers).failed())
    return report(" Reading CSHeadB");
  for (Long h : headers) {
    bool allApproved = true;
    std::vector<Long> lines;
    if (db::forEach(
            &CSDETB_Rec::KEYHEADERID, [h](CSDETB_Rec& k) { k.HeaderID = h; }, [h](const CSDETB_Rec& d) { return d.HeaderID == h; },
            [&](const CSDETB_Rec& d) {
              const std::string item = d.ItemID.clip();
              if (item == "**GCReload**" || item == "**GCIssue**") lines.push_back(d.DetailID);
              else if (item.starts_with("<Sending")) allApproved = false;
            })
            .failed())
      return report(" Reading CSDetB");
    for (Long line : lines) {
      const std::string item = claimGiftLine(line, claim);
      if (item.empty()) {
        allApproved = false;
        continue;
      }
      const bool approved = reverseGiftLine(item);
      CLEAR(CSDB);
      CSDB.DetailID = line;
      if (!GET(CSDETB, CSDB.KEYDETAILID)) continue;
      if (approved) {
        if (!DELETE(CSDETB)) MESSAGE(cardFailure("CSDetB Record Deletion02 Error"));
      } else {
        allApproved = false;
        CSDB.ItemID = item;  // the claim is given back for the next opening
        PUT(CSDETB);
      }
    }
    std::vector<Long> rows;
    if (db::forEach(
            &CSAUTHB_Rec::KEYHEADERID, [h](CSAUTHB_Rec& k) { k.HeaderID = h; },
            [h](const CSAUTHB_Rec& a) { return a.HeaderID == h; }, [&](const CSAUTHB_Rec& a) { rows.push_back(a.RecordID); })
            .failed())
      return report(" Reading CSAuthB");
    for (Long r : rows) {
      const std::string code = claimCardRow(r, claim, false);
      if (code.empty()) {
        allApproved = false;
        continue;
      }
      const CardReversal sent = sendCardReversal(true);
      if (sent == CardReversal::Gone) continue;
      if (sent == CardReversal::Approved) {
        if (!DELETE(CSAUTHB)) MESSAGE(cardFailure("CSAuthB Record Deletion Error"));
      } else {
        allApproved = false;
        CSAB.TranCode = code;  // the claim is given back for the next opening
        PUT(CSAUTHB);
      }
    }
    if (allApproved) {
      CLEAR(CSHB);
      CSHB.RecordID = h;
      if (GET(CSHEADB, CSHB.KEYRECORDID) && !DELETE(CSHEADB)) MESSAGE(cardFailure("CSHeadB Record Deletion01 Error"));
    }
  }
  clearError();
}

// Register sales paid by a card authorised by telephone (batch register + 100): each
// authorisation goes to the processor; a sale all of whose authorisations were received
// goes back to its register's batch.
void sendTelephoneAuthorisations(const std::string& claim) {
  std::vector<Long> headers;
  if (salesOf(CardRetryBatch + 1, [](ULong b) { return b > CardRetryBatch; }, headers).failed())
    return report(" Reading CSHeadB");
  for (Long h : headers) {
    bool allApproved = true;
    std::vector<Long> rows;
    if (db::forEach(
            &CSAUTHB_Rec::KEYHEADERID, [h](CSAUTHB_Rec& k) { k.HeaderID = h; },
            [h](const CSAUTHB_Rec& a) { return a.HeaderID == h; },
            [&](const CSAUTHB_Rec& a) {
              const std::string code = a.TranCode.clip();
              if (code == "<VoiceAuth>") rows.push_back(a.RecordID);
              else if (code.starts_with("<Sending")) allApproved = false;
            })
            .failed())
      return report(" Reading CSAuthB");
    for (Long r : rows) {
      if (claimCardRow(r, claim, true).empty()) {
        allApproved = false;
        continue;
      }
      loadCardRequest(CSAB, true);
      ReportFilter = "Credit Card";
      CARDMOD.CardTranCode = "VoiceAuth";
      const bool approved = sendCardRequest(false);
      const CSAUTHB_Rec answer = [] {
        CSAUTHB_Rec a{};
        a.RefNo = GLO.REFNO;
        a.AuthCode = GLO.AUTHCODE;
        a.AVSResult = GLO.AVSRESULT;
        a.CVVResult = GLO.CVVRESULT;
        a.AcqRefData = GLO.AcqRefData.str().substr(0, 40);
        return a;
      }();
      wipeCardRequest();
      CLEAR(CSAB);
      CSAB.RecordID = r;
      if (!GET(CSAUTHB, CSAB.KEYRECORDID)) {
        clearError();
        continue;
      }
      if (approved) {
        CSAB.TranCode = "VoiceAuth";
        CSAB.RefNo = answer.RefNo;
        CSAB.AuthCode = answer.AuthCode;
        CSAB.AVSResult = answer.AVSResult;
        CSAB.CVVResult = answer.CVVResult;
        CSAB.AcqRefData = answer.AcqRefData;
        if (!PUT(CSAUTHB)) MESSAGE(cardFailure("CSAuthB Write Error"));
      } else {
        allApproved = false;
        CSAB.TranCode = "<VoiceAuth>";
        PUT(CSAUTHB);
      }
    }
    if (allApproved) {
      CLEAR(CSHB);
      CSHB.RecordID = h;
      if (GET(CSHEADB, CSHB.KEYRECORDID) && CSHB.BatchID > CardRetryBatch) {
        CSHB.BatchID = CSHB.BatchID - CardRetryBatch;
        if (!PUT(CSHEADB)) MESSAGE(cardFailure("CSHeadB Record Deletion02 Error"));
      }
    }
  }
  clearError();
}

}  // namespace

// Card reversals that failed earlier and telephone authorisations not yet sent, finished
// when a batch list opens. Rows not approved stay for a later opening.
void batchListLeftoverCardWork() {
  // The second processor voids a transaction by its own reference, stored with each queued
  // row: the shared queue sends exactly that (and never through the first processor).
  if (cardSystem() == 2) {
    queueUnownedCardApprovals();
    resendQueuedCardWork();
    return;
  }
  if (!findProcedure("ProcessCardTransaction") || !ensureOpen(CSAUTHB) || !ensureOpen(CSHEADB) ||
      !ensureOpen(CSDETB))
    return;
  // Approvals whose receipt was given up by a session that is gone join the queue first.
  queueUnownedCardApprovals();
  const std::string claim = "<Sending " + USERID.clip() + ">";
  retryFailedReversals(claim);
  sendTelephoneAuthorisations(claim);
}

}  // namespace crv::ar
