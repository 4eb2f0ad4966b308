// The trade invoice form's line list: the lines as the form opened them, their order, a line
// added to the list (bundles, serial numbers on a text line) and the lines put back when a
// change is cancelled.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "invoices/invoicedata.h"
#include "invoices/invoicelines.h"
#include "invoices/updatearinv_form.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"

namespace crv::ar::invoiceform {

db::Read readLines(Long invoice, LineSnapshot& lines) {
  lines.clear();
  return db::collect(
      lines, &ARDETB_Rec::KEYINVOICEID, [invoice](ARDETB_Rec& k) { k.InvoiceID = invoice; },
      [invoice](const ARDETB_Rec& l) { return l.InvoiceID == invoice; });
}

// For what is only shown or asked: lines that cannot be read are none.
LineSnapshot readLines(Long invoice) {
  LineSnapshot lines;
  readLines(invoice, lines);
  return lines;
}

// The invoice has a line (one key read, not the whole invoice).
bool hasLines(Long invoice) {
  ARDETB_Rec first;
  return static_cast<bool>(db::first(
      first, &ARDETB_Rec::KEYINVOICEID, [invoice](ARDETB_Rec& k) { k.InvoiceID = invoice; },
      [invoice](const ARDETB_Rec& l) { return l.InvoiceID == invoice; }));
}

bool sameLines(const LineSnapshot& a, const LineSnapshot& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(ARDETB_Rec)) != 0) return false;
  return true;
}

// ---- the order of the lines: the invoice keeps its set of sequence numbers, only their
// assignment to its lines changes (how: 1 up, 2 top, 3 down, 4 bottom)
void InvoiceForm::moveLine(int how) {
  if (Handed) return;
  if (BRW1.Records() == 0 || BRW1.CurrentChoice() == 0 || BRW1.UpdateViewRecord() != Level::Benign) return;
  const Long moving = ARDB.DetailID;
  LineSnapshot lines = readLines(ARIB.InvoiceID);
  std::vector<Long> ids;
  std::vector<Long> numbers;
  for (const ARDETB_Rec& l : lines) {
    ids.push_back(l.DetailID);
    numbers.push_back(l.SequenceNo);
  }
  const auto at = std::find(ids.begin(), ids.end(), moving);
  if (at == ids.end()) return;
  const std::size_t i = static_cast<std::size_t>(at - ids.begin());
  std::vector<Long> order = ids;
  const bool up = how == 1 || how == 2;
  if (up ? i == 0 : i + 1 == ids.size()) return;
  if (how == 1) std::swap(order[i], order[i - 1]);
  else if (how == 3) std::swap(order[i], order[i + 1]);
  else if (how == 2) std::rotate(order.begin(), order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(i) + 1);
  else std::rotate(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(i) + 1, order.end());
  db::Transaction t({ARDETB}, 1);
  if (!t) return;
  // Parked above the file's highest number first, so no two lines ever share one.
  Long park = 0;
  bool ok = !db::forAll(&ARDETB_Rec::KEYDETAILID, [&](const ARDETB_Rec& l) {
               park = std::max<Long>(park, l.SequenceNo);
             }).failed();
  const auto renumber = [&](std::size_t k, Long number) {
    return static_cast<bool>(db::update(
        &ARDETB_Rec::KEYDETAILID, [&](ARDETB_Rec& key) { key.DetailID = order[k]; },
        [number](ARDETB_Rec& l) {
          l.SequenceNo = number;
          return true;
        }));
  };
  for (std::size_t k = 0; k < order.size() && ok; ++k) ok = renumber(k, park + 1 + static_cast<Long>(k));
  for (std::size_t k = 0; k < order.size() && ok; ++k) ok = renumber(k, numbers[k]);
  if (ok) ok = t.commit();
  if (!ok) {
    const std::string why = ERROR();
    t.rollback();
    MESSAGE(why + " Saving ARDetB");
    return;
  }
  // The list follows the line that moved.
  CLEAR(ARDB);
  ARDB.DetailID = moving;
  if (Access::get(ARDETB).TryFetch(ARDB.KEYDETAILID) == Level::Benign) BRW1.ResetQueue(ResetMode::Buffer);
  else BRW1.ResetQueue(ResetMode::Current);
}

// Lines are written as they are entered, so the invoice's own fields may be as shown while
// its lines are not: a new invoice holds changes with any line, one opened with the lines it
// had then.
bool InvoiceForm::linesChanged() const {
  if (Handed) return false;
  if (ThisWindow.Request == InsertRecord) return hasLines(ARIB.InvoiceID);
  return !sameLines(readLines(Snapshot.invoice), Snapshot.lines);
}

// ---- cancelling a change: the lines go back to what they were
void InvoiceForm::restoreLines() {
  LineSnapshot now;
  if (readLines(Snapshot.invoice, now).failed()) {
    MESSAGE(ERROR() + " Reading ARDetB");
    return;
  }
  if (sameLines(now, Snapshot.lines)) return;
  db::Transaction t({ARDETB});
  if (!t) return;
  for (const ARDETB_Rec& l : now)
    if (db::remove(&ARDETB_Rec::KEYDETAILID, [&](ARDETB_Rec& k) { k.DetailID = l.DetailID; }).failed()) return;
  for (ARDETB_Rec l : Snapshot.lines)
    if (db::add(l).failed()) return;
  t.commit();
}

void InvoiceForm::LineBrowse::TakePageLoaded() {
  BrowseClass::TakePageLoaded();
  p.LineRows.stripe();
}
Level InvoiceForm::LineBrowse::Ask(Long request) {
  Level rv = Level::Benign;
  INVMOD.AutoNextLine = request == InsertRecord && ARB.ReInsert == 1 ? 1 : 0;
  if (request == DeleteRecord) autoBillingReminder();
  Long after = request == InsertRecord ? highlightedSequence() : 0;
  for (;;) {
    // A new line goes right after the highlighted one (the one just added, in a chain).
    if (request == InsertRecord) INVMOD.NextSequenceNo = placeLineAfter(after);
    const Long placed = INVMOD.NextSequenceNo;
    rv = BrowseClass::Ask(request);
    after = placed;
    if (request == InsertRecord && INVMOD.BundleAnswer == 1) after = addBundleLines(placed);
    else addSerialTextLine(placed);
    // The line form asked for the next line of a batch that enters them one after another.
    if (request != InsertRecord || INVMOD.AutoNextLine != 2) break;
    INVMOD.AutoNextLine = 1;
  }
  INVMOD.LineAbandoned = 0;
  p.recompute();
  return rv;
}

// The number of the highlighted line; -1 when the invoice has no lines yet. A line left
// behind without an id goes first.
Long InvoiceForm::LineBrowse::highlightedSequence() {
  const db::Read r = db::remove(&ARDETB_Rec::KEYDETAILID, [](ARDETB_Rec& k) { k.DetailID = 0; });
  if (r.failed()) MESSAGE(r.error + " Deleting ARDetB");
  if (Records() == 0 || CurrentChoice() == 0 || UpdateViewRecord() != Level::Benign) return -1;
  return ARDB.SequenceNo;
}

void InvoiceForm::LineBrowse::autoBillingReminder() {
  if (ARIB.AutoBillPosition == 0) return;
  MESSAGE("This is an invoice generated from an Auto Job Billing.|Deleting this line item will NOT reset the "
          "source|transaction(s) to an unbilled state.  This can only be|done by deleting the entire invoice "
          "from the batch.",
          "Auto Job Billing Reminder", ICON::Information);
}

// The line form handed over a bundle: one line per component from the place the bundle's
// line would have taken, then the notice naming serialised parts. Answers the number of
// the last line written (the place, when none was).
Long InvoiceForm::LineBrowse::addBundleLines(Long placed) {
  INVMOD.BundleAnswer = 0;
  Long last = 0;
  const std::vector<std::string> serialised =
      addBundleComponentLines(ARIB.InvoiceID, placed, p.readCustomer(ARIB.CustomerID) ? ARC.PriceLevel : 0, last);
  ResetQueue(ResetMode::Current);
  p.recompute();
  if (!serialised.empty())
    MESSAGE(serialNumberNotice(serialised), "Serial Number Notice", ICON::Information);
  return last != 0 ? last : placed;
}

// The serial numbers the line form sold go on a text line of their own when the clerk
// wants them printed; "All" and "None" answer for the rest of this invoice.
void InvoiceForm::LineBrowse::addSerialTextLine(Long after) {
  const std::string serials = INVMOD.SerialNumbersText.clip();
  if (serials.empty()) return;
  bool add = INVMOD.SerialTextChoice == 2;
  if (!add && INVMOD.SerialTextChoice != 0) {
    switch (MESSAGE("Do you wish to assign a text line item |containing the serial number?", "Add Serial Number?",
                    ICON::Question, "&Yes|&No|&All|Non&e")) {
      case 1: add = true; break;
      case 3:
        INVMOD.SerialTextChoice = 2;
        add = true;
        break;
      case 4: INVMOD.SerialTextChoice = 0; break;
      default: break;
    }
  }
  INVMOD.SerialNumbersText = "";
  if (!add) return;
  INVMOD.NextSequenceNo = placeLineAfter(after);
  const std::string text =
      (serials.find("  ") != std::string::npos ? "Serial Numbers: " : "Serial Number: ") + serials;
  CLEAR(ARDB);
  ARDB.InvoiceID = ARIB.InvoiceID;
  ARDB.SequenceNo = INVMOD.NextSequenceNo;
  ARDB.TextFlag = 1;
  ARDB.Text = text.substr(0, 1000);
  if (!ADD(ARDETB)) MESSAGE(ERROR() + " Inserting ARDetB");
  ResetQueue(ResetMode::Current);
}

}  // namespace crv::ar::invoiceform
