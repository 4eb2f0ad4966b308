// The line form's OK: the checks of the line (an inventory line's stock and serial units)
// and the units held for the line, written with it in its transaction.
#include "invoices/updateardetail_form.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/db/file.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"

namespace crv::ar::lineform {

using namespace crv::ui;
using namespace crv::abc;

// OK checks before the frame's pass over every field; Cancel ends a run of new lines.
Level LineForm::ThisWindowClass::TakeAccepted() {
  const int f = ACCEPTED();
  if (f == p.W().feq("?OK")) {
    // A refused OK returns here, so the frame's own pass and the save behind it do not start and
    // the form stays with the clerk.
    if (okChecks() != Level::Benign) return Level::Notify;
  } else if (f == p.W().feq("?Cancel")) {
    INVMOD.AutoNextLine = 0;
  }
  return ProcedureWindow::TakeAccepted();
}

// The OK checks of an inventory line; false stops the OK.
bool LineForm::stockChecks() {
  // With no item found there is no stock to check: the OK goes on, and HoldUnits stays false as
  // okChecks left it.
  if (!findItem()) return true;
  if (INM.NonStock) {
    CHANGE("?ARDB:RelieveInventory", Value(0));
    return true;
  }
  if (!INM.Serialized) return true;
  INI.ItemID = ARDB.ItemID;
  INI.LocationID = ARDB.LocationID;
  INI.BinID = ARDB.BinID;
  // Only a stock record that exists and falls short asks: 3 on hand against a quantity of 5 does,
  // 5 against 5 does not. A missing record goes straight on to the tag count.
  if (Access::get(INITEM).TryFetch(INI.KEYITEMLOCBIN) == Level::Benign &&
      Decimal(INI.QuantityOnHand) < Decimal(ARDB.Quantity)) {
    const int answer = MESSAGE("You have entered a quantity of " + plain(ARDB.Quantity) + ", |" + "but area " +
                                   ARDB.BinID.clip() + " in location " + ARDB.LocationID.clip() + "|" +
                                   " shows an available quantity of " + plain(INI.QuantityOnHand) + ".|" +
                                   "|Are you sure you wish to pick from this location |" + "and area?",
                               "Insufficient Quantity", ICON::Exclamation, "&No|&Yes");
    // The buttons are No then Yes, so 2 is consent; the cost code question in okChecks lists Yes
    // first and tests for 1.
    if (answer != 2) {
      SELECT("?ARDB:BinID");
      return false;
    }
  }
  if (Decimal(taggedCount()) != Decimal(ARDB.Quantity)) {
    BEEP();
    MESSAGE("For serialized inventory, you must tag the |same number of serial numbers as the number |entered "
            "in the Quantity field (in this case, |" +
                plain(ARDB.Quantity) + ").  If there are an insufficient |" +
                "number of serial numbers listed, it is because |" +
                "There are not enough serialized units at this |" + "Location and Area.",
            "Quantity Mismatch", ICON::Information);
    return false;
  }
  // The line carries the serial id of the last tagged unit in purchase order.
  Long last = 0;
  // Units tagged with purchase ids 12, 40 and 31 leave the serial id of 40, whatever order they
  // are read in; with none tagged it stays 0.
  Long lastSerial = 0;
  const db::Read r = forEachUnitOf(ARDB.ItemID.clip(), [&](const INPURCH_Rec& u) {
    bool listed = false;
    if (taggedUnit(u.PurchaseID, listed) && u.PurchaseID >= last) {
      last = u.PurchaseID;
      lastSerial = u.SerialID;
    }
  });
  if (r.failed()) {
    MESSAGE(r.error + " Reading INPurch");
    return false;
  }
  ARDB.SerialID = lastSerial;
  // Set only once the count matches and the units could be read; SaveCompanions writes holds on
  // this flag alone.
  HoldUnits = true;
  return true;
}

// Written with the line, in its transaction: units tagged are held for the line, units
// untagged are freed. A unit another document holds meanwhile is left alone.
Level LineForm::writeHolds(bool inserted) {
  const std::string item = UPPER(ARDB.ItemID.clip());
  std::vector<Long> held;  // the serial ids of the units held for the line now
  const db::Read r = db::updateEach(
      &INPURCH_Rec::KEYITEMID, [](INPURCH_Rec& k) { k.ItemID = ARDB.ItemID; },
      [&](const INPURCH_Rec& u) { return UPPER(u.ItemID.clip()) == item; },
      [&](INPURCH_Rec& u) {
        if (!offered(u)) return false;
        bool listed = false;
        const bool tag = taggedUnit(u.PurchaseID, listed);
        // A unit missing from the tag list keeps its hold as it is; only one that is listed and
        // untagged is freed below.
        if (!listed) return false;
        u.HoldQuantity = tag ? 1 : 0;
        u.HoldKind = tag ? "I" : "";
        u.HoldID = tag ? ARDB.DetailID : 0;
        if (tag) held.push_back(u.SerialID);
        return true;
      });
  if (r.failed()) {
    MESSAGE(r.error + " Saving INPurch");
    return Level::Notify;
  }
  std::string text;
  for (Long serial : held) {
    if (const std::optional<std::string> number = serialNumberOf(serial)) text = text + "  " + *number;
  }
  // Only a new line hands its serial numbers on; for a changed line the text stays blank, as
  // okChecks cleared it. Each number was added behind two spaces, so the leading pair is cut: "
  // A1  B2" becomes "A1  B2".
  if (inserted && INVMOD.SerialTextChoice != 0) {
    const std::size_t a = text.find_first_not_of(' ');
    INVMOD.SerialNumbersText = a == std::string::npos ? std::string() : text.substr(a);
  }
  return Level::Benign;
}

// Runs before anything is written. Notify keeps TakeAccepted from going on; Benign lets the frame
// validate and save. The order matters: the screen is read first, an empty line is dropped before
// the quantity is demanded, and stock comes last.
Level LineForm::ThisWindowClass::okChecks() {
  if (Request == ViewRecord || Request == DeleteRecord) return Level::Benign;
  Update();
  // A quantity alone does not make a line: without item, description and amount it is given up as
  // cancelled, and the run of new lines ends.
  if (!ARDB.TextFlag && ARDB.ItemID.blank() && ARDB.Description.blank() && Decimal(ARDB.Amount).isZero()) {
    INVMOD.LineAbandoned = 1;
    INVMOD.AutoNextLine = 0;
    SetResponse(RequestCancelled);
    return Level::Notify;
  }
  if (ARDB.TextFlag) {
    // CHANGE, not assignment: the pass over every field that follows reads the screen.
    CHANGE("?ARDB:Quantity", Value(0));
    CHANGE("?ARDB:UnitPrice", Value(0));
    CHANGE("?ARDB:Amount", Value(0));
  } else {
    if (Decimal(ARDB.Quantity).isZero()) {
      SELECT("?ARDB:Quantity");
      return Level::Notify;
    }
    if (ARDB.RelieveInventory && jobInvoice() && ARDB.CostCode.blank()) {
      if (MESSAGE("Since you are relieving Inventory and charging this billing to a job, |the cost of goods "
                  "sold for this line item may be charged to a budgeted |cost code.  You have not indicated a "
                  "cost code for this charge.  If you|leave the Cost Code field blank, the system will charge "
                  "the inventory |to the Cost of Goods Sold GL Account. ||Are you sure you want to leave the "
                  "Cost Code field blank and charge |this inventory to Cost of Goods Sold?",
                  "Confirm Blank Cost Code Field", ICON::Exclamation, "&Yes|&No") != 1) {
        SELECT("?ARDB:CostCode");
        return Level::Notify;
      }
    }
    // An untaxed line totals its bare amount, so tax left from an earlier taxable state must go
    // too.
    if (!ARDB.Taxable) {
      ARDB.TaxAmount = 0;
      ARDB.TotalAmount = Decimal(ARDB.Amount).toString(2);
    }
  }
  // Cleared on each OK, since stockChecks fills them only for serialized items; otherwise an
  // attempt refused earlier, or an item since replaced, would leave its serial on the line.
  INVMOD.SerialNumbersText = "";
  ARDB.SerialID = 0;
  p.HoldUnits = false;
  if (ARDB.RelieveInventory && !ARDB.TextFlag && !p.stockChecks()) return Level::Notify;
  INVMOD.LineAbandoned = 0;
  p.LineSaved = true;
  DISPLAY();
  return Level::Benign;
}

// A deleted line leaves no unit held for it.
Level LineForm::ThisWindowClass::Kill() {
  const Long line = ARDB.DetailID;
  if (Request == DeleteRecord && Response == RequestCompleted && line != 0) releaseHolds(line);
  return ProcedureWindow::Kill();
}

// Runs in a transaction of its own, after the deletion has completed. It walks the units by
// purchase id rather than by item, so it finds those held whatever item the line names.
void LineForm::ThisWindowClass::releaseHolds(Long line) {
  db::Transaction t({INPURCH});
  if (!t) return;
  const db::Read released = db::updateEach(
      &INPURCH_Rec::KEYPURCHASEID, [](INPURCH_Rec&) {}, [](const INPURCH_Rec&) { return true; },
      [line](INPURCH_Rec& unit) {
        // The id alone is not enough: the hold must also be of kind "I", the kind writeHolds sets,
        // or a hold of another kind with the same number would be freed.
        if (!(unit.HoldKind == "I") || unit.HoldID != line) return false;
        unit.HoldQuantity = 0;
        unit.HoldKind = "";
        unit.HoldID = 0;
        return true;
      });
  if (released.failed() || !t.commit()) {
    // The error text is taken before the rollback, which could replace it.
    const std::string why = ERROR();
    t.rollback();
    MESSAGE(why + " Saving INPurch");
  }
}

Level LineForm::ThisWindowClass::SaveCompanions(bool inserted) {
  if (!p.HoldUnits) return Level::Benign;
  return p.writeHolds(inserted);
}

// The base call comes first because Response is tested after it. A completed line turns
// AutoNextLine from 1 to 2; after Cancel it is already 0 and stays so.
Level LineForm::ThisWindowClass::TakeCompleted() {
  const Level rv = ProcedureWindow::TakeCompleted();
  if (Response == RequestCompleted && INVMOD.AutoNextLine == 1) INVMOD.AutoNextLine = 2;
  return rv;
}
}  // namespace crv::ar::lineform
