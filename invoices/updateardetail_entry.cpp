// What typing in the line form does: the fills from an item, a cost code or a piece of
// equipment, the look-ups behind the fields, and the serial units offered for the line. Each
// control's rule is its own handler (wireEntry).
#include "invoices/updateardetail_form.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "invoices/billingmath.h"
#include "invoices/updateardetail.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinvb.h"
#include "platform/suite/crvdata/eq/eqheader.h"
#include "platform/suite/crvdata/gl/glmaster.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inasmbly.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inprice.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/suite/crvdata/jc/jccost.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/editors.h"

namespace crv::ar::lineform {

using namespace crv::ui;
using namespace crv::abc;

// Fills and checks an invoice line while it is being typed. wireEntry ties the controls' events to
// handlers, which look a typed key up, open a list when a needed key is not on file, and then call
// the fill that copies the found record into ARDB. Handlers and fills share the record buffers
// (INM, JCC, EQH, GLM), so the fetch or list choice has to come right before the fill that reads
// them. Handlers answer Level::Notify when an entry is refused or a bundle takes the line away,
// otherwise Level::Benign. The serial units live in the SerialUnits queue, where a tag is just a
// mark until the line is saved.
bool numeric(std::string_view s) {
  s = clipView(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  // The empty test is needed because all_of is true for an empty range, which would make a blank
  // id count as a bar code.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "12.50" becomes "12.5" and "3.00" becomes "3".
std::string plain(const Decimal& v) {
  std::string s = v.toString();
  // Zeros are stripped only behind a decimal point: without this test "100" would shrink to "1".
  // The point also ends the loop before the string can run empty.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// The key is primed with the id as typed, while rows are matched with both ids in upper case, so
// "ab-1" also finds the units of "AB-1".
db::Read forEachUnitOf(const std::string& item, const std::function<void(const INPURCH_Rec&)>& each) {
  const std::string wanted = UPPER(item);
  return db::forEach(
      &INPURCH_Rec::KEYITEMID, [&](INPURCH_Rec& k) { k.ItemID = item; },
      [&](const INPURCH_Rec& u) { return UPPER(u.ItemID.clip()) == wanted; }, each);
}

// A failed read is reported here and then answered like a missing row, so callers need no error
// handling of their own.
std::optional<std::string> serialNumberOf(Long id) {
  INSERIAL_Rec s;
  const db::Read r = db::find(s, &INSERIAL_Rec::KEYSERIALID, [id](INSERIAL_Rec& k) { k.SerialID = id; });
  if (r.failed()) MESSAGE(r.error + " Reading INSerial");
  if (!r) return std::nullopt;
  return s.SerialNumber.clip();
}

// Resets what belongs to the previous item, cost code or equipment when the kind of line changes.
// The switches, accounts and stock place stay as they are. Quantity restarts at 1 and the price at
// 0, so the zero amounts agree with them.
void LineForm::clearLine() {
  ARDB.ItemID = "";
  ARDB.Description = "";
  ARDB.Quantity = 1;
  ARDB.UnitName = "";
  ARDB.UnitPrice = 0;
  ARDB.Amount = 0;
  ARDB.TaxAmount = 0;
  ARDB.TotalAmount = "0";
  SerialUnits.FREE();
}

// Overwrites the amount, even a typed one. The reverse way, from a typed amount back to the price,
// is the handler of "?ARDB:Amount".
void LineForm::amountRule() { ARDB.Amount = billing::lineAmount(ARDB.Quantity, ARDB.UnitPrice); }

// Callers go on to read INM after this call, so it replaces whatever item record was in that
// buffer.
bool LineForm::findItem() {
  INM.ItemID = ARDB.ItemID;
  return Access::get(INMASTER).TryFetch(INM.KEYITEMID) == Level::Benign;
}

// Loads INM as a side effect through findItem. A blank or unknown item counts as not serialized.
bool LineForm::serialized() {
  if (ARDB.ItemID.blank() || !findItem()) return false;
  return INM.Serialized != 0;
}

// A typed number that is an item's bar code becomes that item's id.
void LineForm::barCode() {
  if (!numeric(ARDB.ItemID.str())) return;
  // The code is compared as a number, so leading zeros do not matter: "00123" matches a UPC of
  // 123.
  const Decimal code = Decimal::fromText(ARDB.ItemID.clip());
  INMASTER_Rec item;
  const db::Read r = db::first(item, &INMASTER_Rec::KEYUPC, [&](INMASTER_Rec& k) { k.UPC = code; },
                               [&](const INMASTER_Rec& i) { return Decimal(i.UPC) == code; });
  if (r.failed()) MESSAGE(r.error + " Reading INMaster");
  // The bar code is tried before the id itself, so an all-digit item id that equals some item's
  // UPC gives way to that item.
  if (r) ARDB.ItemID = item.ItemID;
}

// Answers false when a bundle took the line away (the form is closing).
bool LineForm::itemFill() {
  // An unknown item is no error here: the line keeps what it has. That lets a plain line carry an
  // id that is not on file, while invItemAccepted insists on a known one before it calls this.
  if (!findItem()) return true;
  // A bundle is settled before any field is filled, because its own description and price must not
  // land on the line. When the bundle is declined, the answer is true and the item id has been
  // emptied.
  if (INM.ItemType == "B") {
    const bool taken = bundle();
    amountRule();
    return !taken;
  }
  ARDB.Description = INM.Description;
  ARDB.UnitName = INM.UnitName;
  ARDB.LocationID = INM.DefaultLocation;
  ARDB.BinID = INM.DefaultBin;
  ARDB.Taxable = INM.Taxable;
  INP.ItemID = INM.ItemID;
  // A customer without a price level gets level 1: level 0 reads the level 1 price, level 3 reads
  // level 3. If the item has no price row for that level, the unit price on the line is kept.
  INP.Level = ARC.PriceLevel ? ARC.PriceLevel : Byte{1};
  if (Access::get(INPRICE).TryFetch(INP.KEYITEMLEVEL) == Level::Benign) ARDB.UnitPrice = INP.Price;
  // An item without an income account leaves the line's account alone instead of blanking it.
  if (!INM.IncomeAccount.blank()) ARDB.IncomeAccount = INM.IncomeAccount;
  if (ARDB.RelieveInventory) {
    ARDB.GLAccount = INM.InventoryAccount;
    accountDescription();
    const bool serial = INM.Serialized != 0;
    showSerials(serial);
    // Runs after the default location and bin were set above, since fillSerials offers units of
    // the line's own place.
    if (serial) fillSerials();
  }
  // Has to follow the price fill, or the amount would still belong to the former price.
  amountRule();
  DISPLAY();
  SELECT("?ARDB:Quantity");
  return true;
}

// Lists the components, asks through GetPartsMessageAR, and answers true when the user takes the
// bundle. The form then closes as cancelled, so the bundle item itself is not written as a line.
bool LineForm::bundle() {
  const std::string bundleId = INM.ItemID.clip();
  // The answer and the component queue are shared through INVMOD, so both are cleared first.
  // Otherwise an earlier bundle's "yes" or its components could carry over.
  INVMOD.BundleAnswer = 0;
  INVMOD.BundleComponents->FREE();
  std::vector<INASMBLY_Rec> found;
  const db::Read parts = db::collect(found, &INASMBLY_Rec::KEYITEMID, [&](INASMBLY_Rec& k) { k.ItemID = bundleId; },
                                     [&](const INASMBLY_Rec& a) { return UPPER(a.ItemID.clip()) == UPPER(bundleId); });
  if (parts.failed()) MESSAGE(parts.error + " Reading INAsmbly");
  for (const INASMBLY_Rec& row : found) {
    BundleComponentEntry& e = INVMOD.BundleComponents->buffer();
    // A local record is used so that reading the components leaves the bundle's own record in INM.
    INMASTER_Rec component;
    const db::Read known =
        db::find(component, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = row.PartID; });
    if (known.failed()) MESSAGE(known.error + " Reading INMaster");
    e.ItemID = row.PartID;
    // A component that is not on file is still listed with its id and quantity, with description
    // and unit left empty.
    e.Description = known ? component.Description.clip().substr(0, 50) : std::string();
    e.Quantity = Decimal(row.Quantity);
    e.UnitName = known ? component.UnitName.str() : std::string();
    INVMOD.BundleComponents->ADD();
  }
  GetPartsMessageAR();
  if (INVMOD.BundleAnswer == 1) {
    ThisWindow.SetResponse(RequestCancelled);
    return true;
  }
  // A declined bundle must not stay on the line as if it were an ordinary item.
  ARDB.ItemID = "";
  DISPLAY();
  return false;
}

// On a cost-code billing line ItemID holds the cost code followed by its cost type, and the entry
// is found by job plus that text. If it is not found, description, unit and price stay and the
// amount alone is worked out again.
void LineForm::costCodeFill() {
  JCC.RecordID = billing::costCodeEntryKey(ARIB.JobID.clip(), ARDB.ItemID.clip(), COSTCODELEN);
  if (Access::get(JCCOST).TryFetch(JCC.KEYRECORDID) == Level::Benign) {
    ARDB.Description = JCC.Description;
    ARDB.UnitName = JCC.UnitName;
    ARDB.UnitPrice = Decimal(JCC.UnitPrice);
    SELECT("?ARDB:Quantity");
  }
  amountRule();
  DISPLAY();
}

// Reads EQH, so the line's equipment record must already be loaded; equipmentAccepted sees to
// that. "Backhoe" gives the description "Backhoe Rental".
void LineForm::rentalFill() {
  ARDB.IncomeAccount = EQH.RevenueAccount;
  ARDB.UnitPrice = Decimal(EQH.RentalRate);
  ARDB.UnitName = EQH.RateUnit;
  ARDB.Description = EQH.Description.clip() + " Rental";
  amountRule();
  DISPLAY();
}

void LineForm::accountDescription() {
  // Cleared first, so a blank or unknown account shows no description rather than the previous
  // account's.
  AccountDesc = "";
  if (!ARDB.IncomeAccount.blank()) {
    GLM.Account = ARDB.IncomeAccount;
    if (Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign) AccountDesc = GLM.Description;
  }
  DISPLAY("?AccountDesc");
}

// A hold belongs to this line when its kind is "I" and its id is the line's DetailID; both are
// needed, as the same number under another kind is a different hold.
bool LineForm::heldHere(const INPURCH_Rec& u) const { return u.HoldKind == "I" && u.HoldID == ARDB.DetailID; }

// A unit can be picked when it has a serial, none of it is sold, and it is either free or held for
// this very line. The last case keeps a saved line's own units in its list, where they can be
// untagged.
bool LineForm::offered(const INPURCH_Rec& u) const {
  return u.SerialID != 0 && Decimal(u.QuantitySold).isZero() &&
         (Decimal(u.HoldQuantity).isZero() || heldHere(u));
}

// Rebuilds the list from the stock rows: units of the line's item, location and bin, all compared
// without regard to case. Marks come from the holds on file, so calling this again replaces tags
// made in the window since.
void LineForm::fillSerials() {
  SerialUnits.FREE();
  std::vector<INPURCH_Rec> units;
  const db::Read r = forEachUnitOf(ARDB.ItemID.clip(), [&](const INPURCH_Rec& u) {
    if (offered(u) && UPPER(u.LocationID.clip()) == UPPER(ARDB.LocationID.clip()) &&
        UPPER(u.BinID.clip()) == UPPER(ARDB.BinID.clip()))
      units.push_back(u);
  });
  if (r.failed()) MESSAGE(r.error + " Reading INPurch");
  for (const INPURCH_Rec& u : units) {
    SerialUnit& e = SerialUnits.buffer();
    const bool mine = heldHere(u);
    e.Mark = mine ? "*" : "";
    e.Icon = mine ? 2 : 1;
    e.Serial = serialNumberOf(u.SerialID).value_or("");
    e.PurchaseID = u.PurchaseID;
    // Adding by Serial keeps the list in serial number order, not in the order the rows were read.
    SerialUnits.ADD(&SerialUnit::Serial);
  }
}

void LineForm::toggleSerial() {
  const int row = CHOICE("?SerialList");
  // The choice can lie outside the queue, as when the list is empty; GET and PUT must then not run
  // on a stale buffer.
  if (row < 1 || row > SerialUnits.RECORDS()) return;
  SerialUnits.GET(row);
  const bool tagged = SerialUnits.buffer().Mark == "*";
  // Mark and Icon describe the same state and must change together: Mark is what taggedUnit and
  // taggedCount test, Icon picks the check box picture.
  SerialUnits.buffer().Mark = tagged ? "" : "*";
  SerialUnits.buffer().Icon = tagged ? 1 : 2;
  SerialUnits.PUT();
  W()["?SerialList"].setSelected(row);
  DISPLAY("?SerialList");
}

// The two results tell three cases apart: tagged, listed but untagged, and not listed at all. In
// the last case the false answer says nothing about the user's wish, so callers have to look at
// `listed`.
bool LineForm::taggedUnit(Long purchaseId, bool& listed) const {
  for (int i = 1; i <= SerialUnits.RECORDS(); ++i) {
    const SerialUnit& e = SerialUnits.entry(i);
    if (e.PurchaseID != purchaseId) continue;
    listed = true;
    return e.Mark == "*";
  }
  listed = false;
  return false;
}

int LineForm::taggedCount() const {
  int n = 0;
  for (int i = 1; i <= SerialUnits.RECORDS(); ++i) n += SerialUnits.entry(i).Mark == "*" ? 1 : 0;
  return n;
}

// The chosen row comes back in its table's record buffer, from which the caller copies the key:
// EQH after list 2, INM after 3, GLM after 4, JCC after 1 and 5, INL after 6, INBN after 7.
bool LineForm::ThisWindowClass::choose(int n) { return Run(n, SelectRecord) == RequestCompleted; }

// The rules of the controls, each its own: F2 on a field presses its look-up button, a field
// typed in fills or looks up, a switch lays the form out again.
void LineForm::ThisWindowClass::wireEntry() {
  // A field paired here also needs its F2 alert in SetAlerts, or the key does not reach the
  // handler below.
  static const std::pair<const char*, const char*> lookups[] = {
      {"?ARDB:Text", "?LookupText"},           {"?ARDB:ItemID", "?LookupItem"},
      {"?InvItemID", "?LookupInvItem"},        {"?ARDB:EquipmentID", "?LookupEquipment"},
      {"?ARDB:Date", "?Calendar"},             {"?ARDB:IncomeAccount", "?LookupIncome"},
      {"?ARDB:CostCode", "?LookupCostCode"},   {"?ARDB:LocationID", "?LookupLocation"},
      {"?ARDB:BinID", "?LookupArea"},          {"?ARDB:GLAccount", "?LookupInvAcct"}};
  for (const auto& [field, button] : lookups) {
    on(EVENT::AlertKey, field, [this, button = button] {
      if (p.W().event().key != KEY::F2) return Level::Benign;
      // Pressing the button by event means F2 and a click run the same handler.
      POST(EVENT::Accepted, button);
      return Level::Notify;
    });
  }
  on(EVENT::AlertKey, "?SerialList", [this] {
    if (p.W().event().key != KEY::Space) return Level::Benign;
    p.toggleSerial();
    return Level::Notify;
  });

  // Leaving the item for the description fills the line from an item typed but not accepted.
  onSelected("?ARDB:Description", [this] {
    // LastItemID holds the id as it was when the item field was selected or last filled. With "A1"
    // remembered and "B2" now in the line, the ids differ and the visible item field is accepted;
    // equal ids leave a hand-edited description alone.
    if (!ARDB.EquipmentRental && UPPER(ARDB.ItemID.clip()) != UPPER(p.LastItemID.clip()))
      POST(EVENT::Accepted, ARDB.RelieveInventory ? "?InvItemID" : "?ARDB:ItemID");
  });
  onSelected("?ARDB:ItemID", [this] { p.LastItemID = ARDB.ItemID; });
  onSelected("?InvItemID", [this] { p.LastItemID = ARDB.ItemID; });

  onEntered("?ARDB:TextFlag", [this] {
    p.layoutText(ARDB.TextFlag != 0);
    if (!ARDB.TextFlag) p.W()["?ARDB:RelieveInventory"].unhide();
  });
  onEntered("?LookupText", [] {
    ReportFilter = "ARDetB";
    GLOBALREQUEST = SelectRecord;
    openProcedure("BROWSETEXT");
    if (GLOBALRESPONSE == RequestCompleted) ARDB.Text = NOTE.Note;
    DISPLAY("?ARDB:Text");
  });
  onEntered("?ARDB:ItemID", [this] { return itemAccepted(); });
  onEntered("?LookupItem", [this] { return lookupItem(); });
  onEntered("?InvItemID", [this] { return invItemAccepted(false); });
  onEntered("?LookupInvItem", [this] { return invItemAccepted(true); });
  onEntered("?ARDB:EquipmentRental", [this] { rentalSwitched(); });
  onEntered("?ARDB:EquipmentID", [this] { return equipmentAccepted(false); });
  onEntered("?LookupEquipment", [this] { return equipmentAccepted(true); });
  onEntered("?ARDB:RelieveInventory", [this] { inventorySwitched(); });
  // ItemID changes its meaning between item id and cost code with this switch, so the line is
  // cleared rather than have the old entry read the wrong way.
  onEntered("?ARDB:CostCodeBilling", [this] {
    p.itemPrompt();
    p.showCostCode(jobInvoice() && ARDB.CostCodeBilling);
    p.clearLine();
    DISPLAY();
    SELECT("?ARDB:ItemID");
  });
  for (const char* amountPart : {"?ARDB:Quantity", "?ARDB:UnitPrice"}) {
    onEntered(amountPart, [this] {
      p.amountRule();
      DISPLAY();
    });
  }
  onEntered("?ARDB:Amount", [] {
    // priceFromAmount works on the two local Decimals, and both are then copied back to the
    // record.
    Decimal q = ARDB.Quantity, price = ARDB.UnitPrice;
    billing::priceFromAmount(ARDB.Amount, q, price);
    ARDB.Quantity = q;
    ARDB.UnitPrice = price;
    DISPLAY();
  });
  onEntered("?ARDB:IncomeAccount", [this] { return accountAccepted(true, false); });
  onEntered("?LookupIncome", [this] { return accountAccepted(true, true); });
  onEntered("?ARDB:GLAccount", [this] { return accountAccepted(false, false); });
  onEntered("?LookupInvAcct", [this] { return accountAccepted(false, true); });
  onEntered("?ARDB:CostCode", [this] { return costCodeAccepted(false); });
  onEntered("?LookupCostCode", [this] { return costCodeAccepted(true); });
  onEntered("?Calendar", [] {
    CalendarClass cal;
    if (cal.Ask("Select a Date", ARDB.Date) == RequestCompleted) ARDB.Date = cal.SelectedDate;
    DISPLAY("?ARDB:Date");
  });
  onEntered("?ARDB:LocationID", [this] { return locationAccepted(false); });
  onEntered("?LookupLocation", [this] { return locationAccepted(true); });
  onEntered("?ARDB:BinID", [this] { return areaAccepted(false); });
  onEntered("?LookupArea", [this] { return areaAccepted(true); });
  onEntered("?TagSerial", [this] { p.toggleSerial(); });
  // Accepting a list row, the Tag button and the Space key all end in the same toggle, so a second
  // press undoes the first.
  onEntered("?SerialList", [this] { p.toggleSerial(); });
  onEntered("?ManualCOGS", [this] {
    // Unticking drops the typed cost at once. Opened derives the tick from a non-zero cost, so a
    // leftover value would bring it back.
    if (!p.ManualCostOfGoodsSold) ARDB.CostOfGoodsSold = 0;
    p.W()["?ARDB:CostOfGoodsSold"].disable(!p.ManualCostOfGoodsSold);
    DISPLAY();
  });
  onEntered("?Help", [] { PRESSKEY(KEY::F1); });
}

Level LineForm::ThisWindowClass::itemAccepted() {
  if (ARDB.CostCodeBilling) {
    if (!ARDB.ItemID.blank()) {
      JCC.RecordID = billing::costCodeEntryKey(ARIB.JobID.clip(), ARDB.ItemID.clip(), COSTCODELEN);
      if (Access::get(JCCOST).TryFetch(JCC.KEYRECORDID) != Level::Benign) {
        // An unknown cost code opens the list, and leaving the list without a choice sends the
        // user back to the field. A blank one skips the check.
        if (!choose(1)) {
          SELECT("?ARDB:ItemID");
          return Level::Notify;
        }
        ARDB.ItemID = JCC.CostCode.clip() + JCC.CostType.clip();
      }
    }
    p.costCodeFill();
  } else {
    p.barCode();
    // True means the line is still here. False means a bundle is closing the form, so nothing more
    // may be done with the line.
    if (!p.itemFill()) return Level::Notify;
  }
  p.LastItemID = ARDB.ItemID;
  return Level::Benign;
}

Level LineForm::ThisWindowClass::lookupItem() {
  // Update comes before the item id is used as the list's starting key, so that it reflects what
  // is on the screen.
  Update();
  if (ARDB.CostCodeBilling) {
    // JOBFIELD is set again because areaAccepted puts a location id in the same global.
    JOBFIELD = ARIB.JobID;
    choose(1);
    ARDB.ItemID = JCC.CostCode.clip() + JCC.CostType.clip();
    p.costCodeFill();
  } else {
    INM.ItemID = ARDB.ItemID;
    if (choose(3)) ARDB.ItemID = INM.ItemID;
    if (!p.itemFill()) return Level::Notify;
  }
  p.LastItemID = ARDB.ItemID;
  DISPLAY();
  return Level::Benign;
}

Level LineForm::ThisWindowClass::invItemAccepted(bool button) {
  if (button) {
    Update();
    INM.ItemID = ARDB.ItemID;
    if (choose(3)) ARDB.ItemID = INM.ItemID;
  }
  // Has to precede the look-up below: a scanned code is not an item id and would otherwise open
  // the item list.
  p.barCode();
  if (!ARDB.ItemID.blank() && !p.findItem()) {
    INM.ItemID = ARDB.ItemID;
    if (!choose(3)) {
      SELECT("?InvItemID");
      return Level::Notify;
    }
    ARDB.ItemID = INM.ItemID;
  }
  // A non-stock item cannot relieve inventory, so the line turns into a plain one. This must
  // happen before itemFill, which fills the inventory account and serial units while
  // RelieveInventory is on.
  if (!ARDB.ItemID.blank() && p.findItem() && INM.NonStock && ARDB.RelieveInventory) {
    ARDB.RelieveInventory = 0;
    ARDB.LocationID = "";
    ARDB.BinID = "";
    ARDB.InventoryType = "";
    ARDB.SerialID = 0;
    p.layoutPlain();
  }
  if (!p.itemFill()) return Level::Notify;
  p.LastItemID = ARDB.ItemID;
  ReportFilter = ARDB.ItemID;
  DISPLAY();
  return Level::Benign;
}

void LineForm::ThisWindowClass::rentalSwitched() {
  Window& w = p.W();
  if (ARDB.EquipmentRental) {
    p.layoutRental();
    p.clearLine();
    SELECT("?ARDB:EquipmentID");
  } else {
    p.showEquipment(false);
    p.showPlainItem(true);
    p.showInvAccount(false);
    p.show({"?ItemPrompt"}, true);
    w["?AccountDesc"].unhide();
    if (SYS.BillCostCodes && jobInvoice() && !ARDB.RelieveInventory) {
      ARDB.CostCodeBilling = 1;
      p.show({"?ARDB:CostCodeBilling"}, true);
      p.showCostCode(true);
    }
    // The prompt depends on CostCodeBilling, so it is set after the branch that may switch that
    // on.
    p.itemPrompt();
    p.clearLine();
    SELECT("?ARDB:ItemID");
  }
  DISPLAY();
}

Level LineForm::ThisWindowClass::equipmentAccepted(bool button) {
  if (button) {
    Update();
    EQH.EquipmentID = ARDB.EquipmentID;
    if (choose(2)) ARDB.EquipmentID = EQH.EquipmentID;
  }
  if (!ARDB.EquipmentID.blank()) {
    EQH.EquipmentID = ARDB.EquipmentID;
    // Either the fetch or the list choice leaves the equipment record in EQH, which the Active
    // test and rentalFill then read.
    if (Access::get(EQHEADER).TryFetch(EQH.KEYEQUIPMENTID) != Level::Benign) {
      if (!choose(2)) {
        SELECT("?ARDB:EquipmentID");
        return Level::Notify;
      }
      ARDB.EquipmentID = EQH.EquipmentID;
    }
    if (!EQH.Active) {
      BEEP(SOUND::SystemExclamation);
      // "Yes" is the first button here, so any answer but 1 empties the field and returns to it.
      if (MESSAGE("Equipment " + ARDB.EquipmentID.clip() + " has been marked |" +
                      "'Inactive', are you sure you want to assign this |" + "line item to this piece of equipment",
                  "Assign to Inactive Equipment?", ICON::Exclamation, "&Yes|&No") != 1) {
        ARDB.EquipmentID = "";
        DISPLAY();
        SELECT("?ARDB:EquipmentID");
        return Level::Notify;
      }
    }
    p.rentalFill();
  }
  DISPLAY();
  return Level::Benign;
}

void LineForm::ThisWindowClass::inventorySwitched() {
  if (ARDB.RelieveInventory) {
    p.layoutInventory();
    // layoutInventory decided on the serial list by the old item, which clearLine is about to
    // remove; with no item there are no units to show.
    p.showSerials(false);
    SELECT("?InvItemID");
  } else {
    p.showCogs(false);
    p.showInvAccount(false);
    ARDB.LocationID = "";
    ARDB.BinID = "";
    ARDB.InventoryType = "";
    ARDB.SerialID = 0;
    p.layoutPlain();
    // layoutPlain does not touch the income account, which layoutInventory hides on job invoices,
    // so it is brought back here unless this job invoice hides it anyway.
    if (!jobInvoiceHidesIncome()) p.showIncome(true);
    SELECT("?ARDB:ItemID");
  }
  p.clearLine();
  DISPLAY();
}

// The income account (or, for an inventory line, the inventory account) typed or looked up.
Level LineForm::ThisWindowClass::accountAccepted(bool income, bool button) {
  // A reference, so the same steps serve both accounts and write the result to the right field.
  auto& account = income ? ARDB.IncomeAccount : ARDB.GLAccount;
  if (button) Update();
  if (!button) account = EDITACCOUNTNUM(account.clip());
  GLM.Account = account;
  // The button opens the list in any case; a typed account opens it only when it is not on file.
  // Cancelling keeps the old account after the button but returns to the field after typing.
  if (button || (!account.blank() && Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) != Level::Benign)) {
    if (choose(4)) {
      account = GLM.Account;
    } else if (!button) {
      SELECT(income ? "?ARDB:IncomeAccount" : "?ARDB:GLAccount");
      return Level::Notify;
    }
  }
  p.accountDescription();
  DISPLAY();
  return Level::Benign;
}

Level LineForm::ThisWindowClass::costCodeAccepted(bool button) {
  if (button) Update();
  JCC.RecordID = billing::costCodeEntryKey(ARIB.JobID.clip(), ARDB.CostCode.clip(), COSTCODELEN);
  if (button || (!ARDB.CostCode.blank() && Access::get(JCCOST).TryFetch(JCC.KEYRECORDID) != Level::Benign)) {
    JOBFIELD = ARIB.JobID;
    if (choose(5)) {
      // The line keeps code and type joined in one field, the same form that is used above to
      // build the look-up key.
      ARDB.CostCode = JCC.CostCode.clip() + JCC.CostType.clip();
    } else if (!button) {
      SELECT("?ARDB:CostCode");
      return Level::Notify;
    }
  }
  DISPLAY();
  return Level::Benign;
}

Level LineForm::ThisWindowClass::locationAccepted(bool button) {
  if (button) Update();
  INL.LocationID = ARDB.LocationID;
  // A blank location passes without a look-up, so the field can be left empty; an unknown one has
  // to be replaced from the list.
  if (button || (!ARDB.LocationID.blank() && Access::get(INLOC).TryFetch(INL.KEYLOCATIONID) != Level::Benign)) {
    if (choose(6)) {
      ARDB.LocationID = INL.LocationID;
    } else if (!button) {
      SELECT("?ARDB:LocationID");
      return Level::Notify;
    }
  }
  DISPLAY();
  return Level::Benign;
}
Level LineForm::ThisWindowClass::areaAccepted(bool button) {
  if (button) {
    Update();
    // JOBFIELD carries the location to the area list here, not a job. lookupItem and
    // costCodeAccepted put the job id back before they open theirs.
    JOBFIELD = ARDB.LocationID;
  }
  INBN.LocationID = ARDB.LocationID;
  INBN.BinID = ARDB.BinID;
  if (button || (!ARDB.BinID.blank() && Access::get(INBIN).TryFetch(INBN.KEYLOCBIN) != Level::Benign)) {
    if (choose(7)) {
      ARDB.BinID = INBN.BinID;
    } else if (!button) {
      SELECT("?ARDB:BinID");
      return Level::Notify;
    }
  }
  DISPLAY();
  INI.ItemID = ARDB.ItemID;
  INI.LocationID = ARDB.LocationID;
  INI.BinID = ARDB.BinID;
  Decimal available;
  if (Access::get(INITEM).TryFetch(INI.KEYITEMLOCBIN) == Level::Benign)
    available = Decimal(INI.QuantityOnHand) - Decimal(INI.QuantityCommitted);
  // Available is on hand less committed: 5 on hand with 2 committed gives 3, so a quantity of 3
  // passes and 4 asks. Without a stock row for this item and place it stays at zero, and any
  // positive quantity asks.
  if (available < Decimal(ARDB.Quantity)) {
    BEEP(SOUND::SystemExclamation);
    const int answer =
        MESSAGE("You have entered a quantity of " + plain(ARDB.Quantity) + ", but area |" + ARDB.BinID.clip() +
                    " in location " + ARDB.LocationID.clip() + " shows an |" + "available quantity of " +
                    plain(available) + ".  Picking from |" +
                    "this area will result in a NEGATIVE QUANTITY at this area!|" +
                    "|Are you CERTAIN you wish to pick from this location and area?.",
                "Confirm Selection", ICON::Exclamation, "&No|&Yes");
    // "No" comes first in this message, so 2 is the confirming answer, unlike the inactive
    // equipment question.
    if (answer != 2) {
      SELECT("?ARDB:BinID");
      return Level::Notify;
    }
  }
  // The units offered are those of the line's location and bin, so a new area needs a new list.
  if (p.serialized()) {
    p.fillSerials();
    DISPLAY("?SerialList");
  }
  return Level::Benign;
}
}  // namespace crv::ar::lineform
