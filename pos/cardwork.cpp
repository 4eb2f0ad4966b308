/*
 * Sends reversals of card payments and gift card lines, stores gift lines, and clears up sales
 * that are given up. The two reverse functions load shared globals (GLO, CARDMOD, DECIMALVARIABLE,
 * ReportFilter) and then call sendCardRequest, so one request must be loaded and sent before the
 * next is begun. giveUpSale sends nothing: it moves rows that need a reversal under a holder
 * header and deletes the rest. clearAbandonedSales finds the sales and stray rows to pass to it.
 * addGiftLine writes the fixed columns that reverseGiftLine reads back.
 */
#include "pos/cardwork.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frame/cardqueue.h"
#include "frame/cardrequest.h"
#include "platform/abc/exports.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csauthb.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/cs/csheadb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/cardkeys.h"
#include "platform/suite/crvmisc/giftlinekeys.h"
#include "platform/suite/crvmisc/sessionmarks.h"
#include "platform/ui/dialogs.h"
#include "pos/salework.h"

namespace crv::pos {

namespace {

using ar::CARDMOD;

// Positions count from 1 and trailing blanks are cut: part("ABCDEF", 3, 2) gives "CD". A text too
// short to reach the start gives an empty string, where substr alone could throw.
std::string part(const std::string& text, std::size_t from, std::size_t count) {
  if (text.size() < from) return {};
  return CLIP(text.substr(from - 1, count));
}

}  // namespace


// Takes the request from the line's text by column: reference from 17, authorisation from 33,
// invoice from 49, acquirer data from 81. These must match the widths addGiftLine pads to.
bool reverseGiftLine(const CSDETB_Rec& line, bool quiet) {
  const std::string item = line.ItemID.clip();
  const std::string text = line.Text.str();
  std::string number = giftLineCardNumber(text);
  GLO.CARDNUMBER = number;
  wipeCardText(number);
  GLO.REFNO = part(text, 17, 16);
  GLO.AUTHCODE = part(text, 33, 16);
  CARDMOD.CardInvoiceNo = part(text, 49, 16);
  GLO.AcqRefData = part(text, 81, 40);
  DECIMALVARIABLE = Decimal(line.Amount);
  ReportFilter = "Gift Card";
  // A marker that is neither reload nor issue falls through to VoidSale.
  CARDMOD.CardTranCode = item == kGiftReload ? "VoidReload" : item == kGiftIssue ? "VoidIssue" : "VoidSale";
  // To the processor that took it: a refund is the first processor's, whatever the company's.
  return sendCardRequest(quiet, false, giftLineProcessor(item));
}

bool reverseCardPayment(const CSAUTHB_Rec& r, bool quiet) {
  // The row's own Date and Time go into deciphering the number and expiry, so they must stay as
  // they were when the row was written.
  GLO.CARDNUMBER = CLIP(decipherCardNumber(r.Date, r.Time, r.CardNumber.str()));
  GLO.REFNO = r.RefNo.str();
  GLO.AUTHCODE = r.AuthCode.str();
  GLO.AcqRefData = r.AcqRefData.str();
  CARDMOD.CardInvoiceNo = r.InvoiceNo.str();
  DECIMALVARIABLE = Decimal(r.Amount);
  const std::string type = r.TranType.clip();
  if (type == "Debit") {
    ReportFilter = "Debit Card";
  } else if (type == "PrePaid") {
    ReportFilter = "Gift Card";
  } else {
    const CardExpiry e = decipherCardExpiry(r.Date, r.Time, r.ExpDate.str());
    CARDMOD.CardExpYear = e.year;
    CARDMOD.CardExpMonth = e.month;
    ReportFilter = "Credit Card";
  }
  // The sign picks the kind of void: -25.00 was a return and gives VoidReturn, 25.00 gives
  // VoidSale.
  CARDMOD.CardTranCode = Decimal(r.Amount) < Decimal(0) ? "VoidReturn" : "VoidSale";
  return sendCardRequest(quiet);
}

// Finds the header that queued reversals hang on, or adds it; 0 means neither worked. A failed
// read must not go on to the add, or a second holder could appear.
Long reversalHolder() {
  CSHEADB_Rec h;
  const db::Read found = db::first(
      h, &CSHEADB_Rec::KEYBATCHID, [](CSHEADB_Rec& k) { k.BatchID = kReversalBatch; },
      [](const CSHEADB_Rec& x) { return x.BatchID == kReversalBatch; });
  if (found) return h.RecordID;
  if (found.failed()) return 0;
  CLEAR(h);
  h.BatchID = kReversalBatch;
  h.Date = TODAY();
  h.Time = CLOCK();
  if (!db::add(h)) return 0;
  return h.RecordID;
}

// True also covers having nothing to do. On false the function leaves without committing, and
// queued then counts moves that were not committed.
bool giveUpSale(Long saleId, GiveUp how, int& queued, const std::string& mark) {
  queued = 0;
  if (saleId == 0) return true;
  db::Transaction t({CSHEADB, CSDETB, CSAUTHB, INPURCH});
  if (!t) return false;
  // Read again inside the transaction: a sale saved or taken up meanwhile keeps its rows.
  CSHEADB_Rec sale;
  const db::Read header = db::find(sale, &CSHEADB_Rec::KEYRECORDID, [saleId](CSHEADB_Rec& k) { k.RecordID = saleId; });
  if (header.failed()) return false;
  // An orphan whose header now exists is left alone, as is an abandoned sale whose header is gone
  // or whose mark has changed, which means another session has it.
  if (how == GiveUp::Orphaned && header) return true;
  if (how == GiveUp::Abandoned && (!header || sale.EnteredBy.clip() != CLIP(mark))) return true;
  const auto under = [saleId](const auto& r) { return r.HeaderID == saleId; };
  std::vector<CSDETB_Rec> lines;
  std::vector<CSAUTHB_Rec> cards;
  // Both sets are read in full before any write, because the writes change HeaderID, the very key
  // being read.
  if (db::collect(lines, &CSDETB_Rec::KEYHEADERID, [saleId](CSDETB_Rec& k) { k.HeaderID = saleId; }, under).failed() ||
      db::collect(cards, &CSAUTHB_Rec::KEYHEADERID, [saleId](CSAUTHB_Rec& k) { k.HeaderID = saleId; }, under).failed())
    return false;
  Long holder = 0;
  // The holder is looked up at the first row that needs it and then reused, so a sale with nothing
  // to reverse creates none.
  const auto queue = [&](auto& row) {
    if (holder == 0) holder = reversalHolder();
    if (holder == 0) return false;
    row.HeaderID = holder;
    ++queued;
    return true;
  };
  for (const CSDETB_Rec& l : lines) {
    const auto at = [&](CSDETB_Rec& k) { k.DetailID = l.DetailID; };
    if (isGiftLine(l.ItemID.clip())) {
      if (!db::update(&CSDETB_Rec::KEYDETAILID, at, queue)) return false;
      continue;
    }
    // The serial units are tied to the line's DetailID, so they are freed before the line goes.
    if (l.StockLine && !l.ItemID.blank() && !freeSerialUnits(l.ItemID.clip(), l.DetailID)) return false;
    if (db::remove(&CSDETB_Rec::KEYDETAILID, at).failed()) return false;
  }
  for (const CSAUTHB_Rec& c : cards) {
    const auto at = [&](CSAUTHB_Rec& k) { k.RecordID = c.RecordID; };
    // A voice authorisation was never sent: nothing was charged.
    if (c.TranCode.clip() == "<VoiceAuth>") {
      if (db::remove(&CSAUTHB_Rec::KEYRECORDID, at).failed()) return false;
    } else if (!db::update(&CSAUTHB_Rec::KEYRECORDID, at, queue)) {
      return false;
    }
  }
  // The header goes last, after its rows have been moved or deleted. Orphans have none.
  if (how != GiveUp::Orphaned && header &&
      db::remove(&CSHEADB_Rec::KEYRECORDID, [saleId](CSHEADB_Rec& k) { k.RecordID = saleId; }).failed())
    return false;
  return t.commit();
}

// Lists every header first, then looks for detail and card rows whose header is not among them.
// Stopping on a failed read matters: with an incomplete list, rows of live sales would look like
// orphans.
void clearAbandonedSales() {
  std::set<Long> sales;
  std::vector<std::pair<Long, std::string>> abandoned;
  std::set<Long> orphans;
  const db::Read read = db::forEach(
      &CSHEADB_Rec::KEYRECORDID, [](CSHEADB_Rec&) {}, [](const CSHEADB_Rec&) { return true; },
      [&](const CSHEADB_Rec& h) {
        sales.insert(h.RecordID);
        if (isOpenSale(h) && sessionGone(h.EnteredBy.str())) abandoned.emplace_back(h.RecordID, h.EnteredBy.clip());
      });
  if (read.failed()) {
    ui::MESSAGE(std::string(CLIP(read.error)) + " Getting CSHeadB");
    return;
  }
  const auto unheld = [&](Long id) {
    // The set keeps an id once, so three lines under a missing header 57 lead to one call. Rows
    // under the reversal holder are not caught, as its header is in the list too.
    if (id != 0 && !sales.contains(id)) orphans.insert(id);
  };
  // Card rows under no sale (HeaderID 0) belong to receipts and invoices: not here.
  const db::Read lines = db::forEach(&CSDETB_Rec::KEYDETAILID, [](CSDETB_Rec&) {}, [](const CSDETB_Rec&) { return true; },
                                     [&](const CSDETB_Rec& d) { unheld(d.HeaderID); });
  const db::Read cards = db::forEach(&CSAUTHB_Rec::KEYRECORDID, [](CSAUTHB_Rec&) {}, [](const CSAUTHB_Rec&) { return true; },
                                     [&](const CSAUTHB_Rec& a) { unheld(a.HeaderID); });
  if (lines.failed() || cards.failed()) {
    ui::MESSAGE(std::string(CLIP(ERROR())) + " Getting CSDetB");
    return;
  }
  bool failed = false;
  int queued = 0;
  // One failure does not stop the rest; it is remembered for the message. The mark goes along so
  // giveUpSale can see whether the sale has changed hands.
  for (const auto& [id, mark] : abandoned) failed |= !giveUpSale(id, GiveUp::Abandoned, queued, mark);
  for (Long id : orphans) failed |= !giveUpSale(id, GiveUp::Orphaned, queued);
  if (failed) ui::MESSAGE(std::string(CLIP(ERROR())) + " Deleting CSDetB");
}

bool addGiftLine(Long saleId, const char* marker, const std::string& description, const Decimal& amount) {
  const bool refund = std::string(marker) == kGiftRefund;
  const std::string stamp = giftLineStamp(TODAY(), CLOCK());
  // Pads or cuts to the exact width: "123" at 16 gets 13 spaces. A field of another length would
  // shift the columns after it.
  const auto pad = [](std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
  };
  std::string text = stamp + pad(GLO.REFNO.clip(), 16) + pad(GLO.AUTHCODE.clip(), 16) + pad(CARDMOD.CardInvoiceNo.clip(), 16) +
                     pad(encipherGiftLineCard(stamp, GLO.CARDNUMBER.clip()), 16);
  if (!refund) text += GLO.AcqRefData.clip();
  const std::string number = GLO.CARDNUMBER.clip();
  CSDETB_Rec d;
  CLEAR(d);
  d.HeaderID = saleId;
  d.ItemID = marker;
  // Shows the last four digits, or the whole number when it is shorter.
  d.Description = description + (number.size() >= 4 ? number.substr(number.size() - 4) : number);
  // A refund of 20.00 is stored as quantity -1, unit price 20.00 and amount -20.00, whichever sign
  // was passed in.
  d.Quantity = refund ? -1 : 1;
  d.Unit = "Each";
  d.UnitPrice = static_cast<double>(amount.abs().toDouble());
  d.Amount = refund ? -amount.abs() : amount;
  d.Text = text;
  // Cleared before the add, so the number does not stay in the global whether the add succeeds or
  // fails.
  GLO.CARDNUMBER = "";
  if (!db::add(d)) {
    ui::MESSAGE(std::string(CLIP(ERROR())) + " Inserting CSDetB");
    return false;
  }
  return true;
}

}  // namespace crv::pos
