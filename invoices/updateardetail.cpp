#include "invoices/updateardetail.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "frame/procedurewindow.h"
#include "invoices/billingmath.h"
#include "invoices/invoicemodule.h"
#include "platform/abc/abc.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/abc/filemanager.h"
#include "platform/abc/relation.h"
#include "platform/db/file.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/picture.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arbatch.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/ardetail.h"
#include "platform/suite/crvdata/ar/ardetb.h"
#include "platform/suite/crvdata/ar/arinv.h"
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
#include "platform/suite/crvdata/jc/jcheader.h"
#include "platform/suite/crvdata/sys/notes.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/suite/crvmisc/editors.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

// One serial-numbered unit offered for the line.
struct SerialUnit {
  Str<1> Mark;        // "*" tagged for this line
  Long Icon = 1;      // 1 untagged, 2 tagged
  Str<20> Serial;
  Long PurchaseID = 0;
};

bool numeric(std::string_view s) {
  s = clipView(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string plain(const Decimal& v) {
  std::string s = v.toString();
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

class LineForm {
 public:
  LineForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 372, 262);
    w.check("?ARDB:TextFlag", "&Text Line Item", ARDB.TextFlag).at(8, 4);
    w.prompt("?ARDB:Text:Prompt", "Text").at(8, 20);
    w.textBox("?ARDB:Text", ARDB.Text).at(48, 20, 300, 80).tip("Text to be Displayed on Invoice");
    w.button("?LookupText", "...").at(352, 20, 12, 12);
    Control& g = w.group("?Group:Line").at(4, 16, 364, 220);
    w.within(g, [&] {
      w.prompt("?ItemPrompt", "Item ID").at(8, 20);
      w.entry("?ARDB:ItemID", ARDB.ItemID, "@s15").at(70, 20, 70, 10).upr();
      w.button("?LookupItem", "...").at(142, 20, 12, 10);
      w.entry("?InvItemID", ARDB.ItemID, "@s15").at(70, 20, 70, 10).upr();
      w.button("?LookupInvItem", "...").at(142, 20, 12, 10);
      w.prompt("?EquipPrompt", "Equipment ID").at(8, 34);
      w.entry("?ARDB:EquipmentID", ARDB.EquipmentID, "@s10").at(70, 34, 60, 10).upr().tip("Equipment ID Number");
      w.button("?LookupEquipment", "...").at(132, 34, 12, 10);
      w.check("?ARDB:EquipmentRental", "&Equipment Rental", ARDB.EquipmentRental).at(180, 20);
      w.check("?ARDB:RelieveInventory", "&Relieve Inventory", ARDB.RelieveInventory).at(260, 20);
      w.prompt("?Description:Prompt", "Description").at(8, 48);
      w.entry("?ARDB:Description", ARDB.Description, "@s150").at(70, 48, 280, 10);
      w.prompt("?Quantity:Prompt", "Quantity").at(8, 62);
      w.entry("?ARDB:Quantity", ARDB.Quantity, "@n-13.2").at(70, 62, 60, 10).right();
      w.prompt("?UnitName:Prompt", "Unit Name").at(140, 62);
      w.entry("?ARDB:UnitName", ARDB.UnitName, "@s8").at(190, 62, 40, 10);
      w.prompt("?UnitPrice:Prompt", "Unit Price").at(8, 76);
      w.entry("?ARDB:UnitPrice", ARDB.UnitPrice, "@n-19.4").at(70, 76, 70, 10).right();
      w.prompt("?Amount:Prompt", "Total Amount").at(8, 90);
      w.entry("?ARDB:Amount", ARDB.Amount, "@n-15.2").at(70, 90, 70, 10).right();
      w.prompt("?Date:Prompt", "Date").at(180, 76);
      w.entry("?ARDB:Date", ARDB.Date, "@d2b").at(220, 76, 50, 10);
      w.button("?Calendar", "...").at(272, 76, 12, 10);
      w.prompt("?Ticket:Prompt", "Ticket").at(180, 90);
      w.entry("?ARDB:TicketNumber", ARDB.TicketNumber, "@s10").at(220, 90, 50, 10);
      w.prompt("?JobLocation:Prompt", "Location").at(180, 104);
      w.entry("?ARDB:JobLocation", ARDB.JobLocation, "@s20").at(220, 104, 90, 10);
      w.check("?ARDB:Taxable", "Taxable", ARDB.Taxable).at(8, 106);
      w.check("?ARDB:CostCodeBilling", "Bill Cost Code", ARDB.CostCodeBilling).at(70, 106);
      w.prompt("?Income:Prompt", "Income Acct.").at(8, 120);
      w.entry("?ARDB:IncomeAccount", ARDB.IncomeAccount, "@s12").at(70, 120, 60, 10);
      w.button("?LookupIncome", "...").at(132, 120, 12, 10);
      w.string("?AccountDesc", AccountDesc, "@s30").at(150, 121, 91, 10);
      w.prompt("?CostCode:Prompt", "Cost Code").at(8, 134);
      w.entry("?ARDB:CostCode", ARDB.CostCode, "@s14").at(70, 134, 70, 10).upr();
      w.button("?LookupCostCode", "...").at(142, 134, 12, 10);
      Control& inv = w.group("?Group:Inventory", "Inventory").at(8, 148, 350, 60);
      w.within(inv, [&] {
        w.prompt("?Location:Prompt", "Location").at(12, 158);
        w.entry("?ARDB:LocationID", ARDB.LocationID, "@s10").at(52, 158, 50, 10).upr();
        w.button("?LookupLocation", "...").at(104, 158, 12, 10);
        w.prompt("?Area:Prompt", "Area").at(12, 172);
        w.entry("?ARDB:BinID", ARDB.BinID, "@s10").at(52, 172, 50, 10).upr();
        w.button("?LookupArea", "...").at(104, 172, 12, 10);
        w.list("?SerialList").at(250, 156, 100, 48).from(SerialSource).columns({
            Col("", 10).center().withIcon(),
            Col("Serial Number", 80),
        });
        w.button("?TagSerial", "Tag / Untag").at(190, 190, 55, 12);
      });
      w.check("?ManualCOGS", "Specify Cost of Goods Sold:", ManualCostOfGoodsSold).at(8, 212);
      w.entry("?ARDB:CostOfGoodsSold", ARDB.CostOfGoodsSold, "@n-15.2").at(120, 212, 60, 10).right();
      w.prompt("?InvAcct:Prompt", "Inventory Acct.").at(190, 212);
      w.entry("?ARDB:GLAccount", ARDB.GLAccount, "@s12").at(250, 212, 60, 10);
      w.button("?LookupInvAcct", "...").at(312, 212, 12, 10);
      w.check("?ARDB:SuppressPrint", "Suppress Print", ARDB.SuppressPrint).at(8, 224);
    });
    w.button("?OK", "&OK").at(214, 242, 45, 14).def();
    w.button("?Cancel", "Cancel").at(264, 242, 45, 14);
    w.button("?Help", "Help").at(314, 242, 45, 14);
  }

  void operator()() {
    GLOBALRESPONSE = ThisWindow.Run();
    if (!LineSaved) INVMOD.SerialNumbersText = "";
  }

 private:
  Window& W() { return QuickWindow; }
  bool jobInvoice() const { return !ARIB.JobID.blank(); }

  // ---- layouts -------------------------------------------------------------------------
  void show(std::initializer_list<std::string_view> ids, bool on) {
    for (std::string_view id : ids) W()[id].hide(!on);
  }
  void layoutText(bool text) {
    show({"?ARDB:Text:Prompt", "?ARDB:Text", "?LookupText"}, text);
    show({"?Group:Line"}, !text);
  }
  void showIncome(bool on) { show({"?Income:Prompt", "?ARDB:IncomeAccount", "?LookupIncome", "?AccountDesc"}, on); }
  void showCostCode(bool on) { show({"?CostCode:Prompt", "?ARDB:CostCode", "?LookupCostCode"}, on); }
  void showCogs(bool on) { show({"?ManualCOGS", "?ARDB:CostOfGoodsSold"}, on); }
  void showInvAccount(bool on) { show({"?InvAcct:Prompt", "?ARDB:GLAccount", "?LookupInvAcct"}, on); }
  void showPlainItem(bool on) { show({"?ARDB:ItemID", "?LookupItem"}, on); }
  void showInvItem(bool on) { show({"?InvItemID", "?LookupInvItem", "?Group:Inventory"}, on); }
  void showEquipment(bool on) { show({"?EquipPrompt", "?ARDB:EquipmentID", "?LookupEquipment"}, on); }
  void showSerials(bool on) {
    show({"?SerialList", "?TagSerial"}, on);
    W()["?AccountDesc"][PROP::Width] = on ? 0 : 91;
  }
  void itemPrompt() { W()["?ItemPrompt"].text(ARDB.CostCodeBilling ? "Cost Code" : "Item ID"); }
  bool offersCostCodeBilling() const {
    return SYS.BillCostCodes && jobInvoice() && !ARDB.RelieveInventory && !ARDB.EquipmentRental;
  }

  void layoutRental() {
    ARDB.RelieveInventory = 0;
    ARDB.CostOfGoodsSold = 0;
    showEquipment(true);
    show({"?ItemPrompt"}, false);
    showPlainItem(false);
    showInvItem(false);
    showInvAccount(false);
    W()["?AccountDesc"].hide();
    showCogs(false);
    show({"?ARDB:CostCodeBilling"}, false);
    showCostCode(false);
    ARDB.CostCodeBilling = 0;
  }
  void layoutInventory() {
    showInvAccount(true);
    showCogs(SYS.ManualCostOfGoodsSold != 0);
    show({"?ARDB:CostCodeBilling"}, false);
    ARDB.CostCodeBilling = 0;
    itemPrompt();
    showCostCode(jobInvoice());
    showIncome(!jobInvoice());
    ARDB.EquipmentRental = 0;
    showInvItem(true);
    showPlainItem(false);
    showEquipment(false);
    show({"?ItemPrompt"}, true);
    showSerials(serialized());
  }
  void layoutPlain() {
    showCogs(false);
    showInvAccount(false);
    showCostCode(jobInvoice() && ARDB.CostCodeBilling);
    show({"?ARDB:CostCodeBilling"}, offersCostCodeBilling());
    showInvItem(false);
    showSerials(false);
    showPlainItem(true);
    show({"?ItemPrompt"}, true);
    showEquipment(false);
    itemPrompt();
  }

  // ---- fills -------------------------------------------------------------------------
  void clearLine() {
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
  void amountRule() { ARDB.Amount = billing::lineAmount(ARDB.Quantity, ARDB.UnitPrice); }

  bool findItem() {
    INM.ItemID = ARDB.ItemID;
    return Access::get(INMASTER).TryFetch(INM.KEYITEMID) == Level::Benign;
  }
  bool serialized() {
    if (ARDB.ItemID.blank() || !findItem()) return false;
    return INM.Serialized != 0;
  }
  // A typed number that is an item's bar code becomes that item's id.
  void barCode() {
    if (!numeric(ARDB.ItemID.str())) return;
    const Decimal code = Decimal::fromText(ARDB.ItemID.clip());
    INM.UPC = code;
    INM.ItemID = "";
    if (SET(INM.KEYUPC, INM.KEYUPC) && NEXT(INMASTER) && Decimal(INM.UPC) == code) ARDB.ItemID = INM.ItemID;
    clearError();
  }
  // Answers false when a bundle took the line away (the form is closing).
  bool itemFill() {
    if (!findItem()) return true;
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
    INP.Level = ARC.PriceLevel ? ARC.PriceLevel : Byte{1};
    if (Access::get(INPRICE).TryFetch(INP.KEYITEMLEVEL) == Level::Benign) ARDB.UnitPrice = INP.Price;
    if (!INM.IncomeAccount.blank()) ARDB.IncomeAccount = INM.IncomeAccount;
    if (ARDB.RelieveInventory) {
      ARDB.GLAccount = INM.InventoryAccount;
      accountDescription();
      const bool serial = INM.Serialized != 0;
      showSerials(serial);
      if (serial) fillSerials();
    }
    amountRule();
    DISPLAY();
    SELECT("?ARDB:Quantity");
    return true;
  }
  bool bundle() {
    const std::string bundleId = INM.ItemID.clip();
    INVMOD.BundleAnswer = 0;
    INVMOD.BundleComponents->FREE();
    // The components are read through buffers of this form's own.
    static thread_local INASMBLY_Rec part;
    static thread_local INMASTER_Rec component;
    const db::File parts(part), items(component);
    const bool partsOpen = OPEN(parts), itemsOpen = OPEN(items);
    std::vector<INASMBLY_Rec> found;
    part.ItemID = bundleId;
    part.PartID = "";
    part.RecordID = 0;
    if (partsOpen && SET(part.KEYITEMID, part.KEYITEMID)) {
      while (NEXT(parts) && UPPER(part.ItemID.clip()) == UPPER(bundleId)) found.push_back(part);
    }
    clearError();
    for (const INASMBLY_Rec& row : found) {
      BundleComponentEntry& e = INVMOD.BundleComponents->buffer();
      component.ItemID = row.PartID;
      const bool known = itemsOpen && GET(items, component.KEYITEMID);
      e.ItemID = row.PartID;
      e.Description = known ? component.Description.clip().substr(0, 50) : std::string();
      e.Quantity = Decimal(row.Quantity);
      e.UnitName = known ? component.UnitName.str() : std::string();
      INVMOD.BundleComponents->ADD();
    }
    clearError();
    if (itemsOpen) CLOSE(items);
    if (partsOpen) CLOSE(parts);
    GetPartsMessageAR();
    if (INVMOD.BundleAnswer == 1) {
      ThisWindow.SetResponse(RequestCancelled);
      return true;
    }
    ARDB.ItemID = "";
    DISPLAY();
    return false;
  }
  void costCodeFill() {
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
  void rentalFill() {
    ARDB.IncomeAccount = EQH.RevenueAccount;
    ARDB.UnitPrice = Decimal(EQH.RentalRate);
    ARDB.UnitName = EQH.RateUnit;
    ARDB.Description = EQH.Description.clip() + " Rental";
    amountRule();
    DISPLAY();
  }
  void accountDescription() {
    AccountDesc = "";
    if (!ARDB.IncomeAccount.blank()) {
      GLM.Account = ARDB.IncomeAccount;
      if (Access::get(GLMASTER).TryFetch(GLM.KEYACCOUNT) == Level::Benign) AccountDesc = GLM.Description;
    }
    DISPLAY("?AccountDesc");
  }

  // ---- serial units ------------------------------------------------------------------
  bool heldHere(const INPURCH_Rec& u) const { return u.HoldKind == "I" && u.HoldID == ARDB.DetailID; }
  bool offered(const INPURCH_Rec& u) const {
    return u.SerialID != 0 && Decimal(u.QuantitySold).isZero() &&
           (Decimal(u.HoldQuantity).isZero() || heldHere(u));
  }
  void fillSerials() {
    SerialUnits.FREE();
    const std::string item = UPPER(ARDB.ItemID.clip());
    INPU.ItemID = ARDB.ItemID;
    INPU.PurchaseID = 0;
    std::vector<INPURCH_Rec> units;
    if (SET(INPU.KEYITEMID, INPU.KEYITEMID)) {
      while (NEXT(INPURCH) && UPPER(INPU.ItemID.clip()) == item) {
        if (!offered(INPU)) continue;
        if (UPPER(INPU.LocationID.clip()) != UPPER(ARDB.LocationID.clip()) ||
            UPPER(INPU.BinID.clip()) != UPPER(ARDB.BinID.clip()))
          continue;
        units.push_back(INPU);
      }
    }
    clearError();
    for (const INPURCH_Rec& u : units) {
      SerialUnit& e = SerialUnits.buffer();
      const bool mine = heldHere(u);
      e.Mark = mine ? "*" : "";
      e.Icon = mine ? 2 : 1;
      INS.SerialID = u.SerialID;
      e.Serial = Access::get(INSERIAL).TryFetch(INS.KEYSERIALID) == Level::Benign ? INS.SerialNumber.str() : std::string();
      e.PurchaseID = u.PurchaseID;
      SerialUnits.ADD(&SerialUnit::Serial);
    }
  }
  void toggleSerial() {
    const int row = CHOICE("?SerialList");
    if (row < 1 || row > SerialUnits.RECORDS()) return;
    SerialUnits.GET(row);
    const bool tagged = SerialUnits.buffer().Mark == "*";
    SerialUnits.buffer().Mark = tagged ? "" : "*";
    SerialUnits.buffer().Icon = tagged ? 1 : 2;
    SerialUnits.PUT();
    W()["?SerialList"].setSelected(row);
    DISPLAY("?SerialList");
  }
  bool taggedUnit(Long purchaseId, bool& listed) const {
    for (int i = 1; i <= SerialUnits.RECORDS(); ++i) {
      const SerialUnit& e = SerialUnits.entry(i);
      if (e.PurchaseID != purchaseId) continue;
      listed = true;
      return e.Mark == "*";
    }
    listed = false;
    return false;
  }
  int taggedCount() const {
    int n = 0;
    for (int i = 1; i <= SerialUnits.RECORDS(); ++i) n += SerialUnits.entry(i).Mark == "*" ? 1 : 0;
    return n;
  }

  // The OK checks of an inventory line; false stops the OK.
  bool stockChecks() {
    if (!findItem()) return true;
    if (INM.NonStock) {
      CHANGE("?ARDB:RelieveInventory", Value(0));
      return true;
    }
    if (!INM.Serialized) return true;
    INI.ItemID = ARDB.ItemID;
    INI.LocationID = ARDB.LocationID;
    INI.BinID = ARDB.BinID;
    if (Access::get(INITEM).TryFetch(INI.KEYITEMLOCBIN) == Level::Benign &&
        Decimal(INI.QuantityOnHand) < Decimal(ARDB.Quantity)) {
      const int answer = MESSAGE("You have entered a quantity of " + plain(ARDB.Quantity) + ", |" + "but area " +
                                     ARDB.BinID.clip() + " in location " + ARDB.LocationID.clip() + "|" +
                                     " shows an available quantity of " + plain(INI.QuantityOnHand) + ".|" +
                                     "|Are you sure you wish to pick from this location |" + "and area?",
                                 "Insufficient Quantity", ICON::Exclamation, "&No|&Yes");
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
    Long lastSerial = 0;
    INPU.ItemID = ARDB.ItemID;
    INPU.PurchaseID = 0;
    const std::string item = UPPER(ARDB.ItemID.clip());
    if (SET(INPU.KEYITEMID, INPU.KEYITEMID)) {
      while (NEXT(INPURCH) && UPPER(INPU.ItemID.clip()) == item) {
        bool listed = false;
        if (taggedUnit(INPU.PurchaseID, listed) && INPU.PurchaseID >= last) {
          last = INPU.PurchaseID;
          lastSerial = INPU.SerialID;
        }
      }
    }
    clearError();
    ARDB.SerialID = lastSerial;
    HoldUnits = true;
    return true;
  }

  // Written with the line, in its transaction: units tagged are held for the line, units
  // untagged are freed. A unit another document holds meanwhile is left alone.
  Level writeHolds(bool inserted) {
    const std::string item = UPPER(ARDB.ItemID.clip());
    std::vector<std::int64_t> positions;
    INPU.ItemID = ARDB.ItemID;
    INPU.PurchaseID = 0;
    if (SET(INPU.KEYITEMID, INPU.KEYITEMID)) {
      while (NEXT(INPURCH) && UPPER(INPU.ItemID.clip()) == item) positions.push_back(POSITION(INPURCH));
    }
    clearError();
    std::string text;
    for (std::int64_t pos : positions) {
      if (!GET(INPURCH, pos)) continue;
      if (!offered(INPU)) continue;
      bool listed = false;
      const bool tag = taggedUnit(INPU.PurchaseID, listed);
      if (!listed) continue;
      INPU.HoldQuantity = tag ? 1 : 0;
      INPU.HoldKind = tag ? "I" : "";
      INPU.HoldID = tag ? ARDB.DetailID : 0;
      if (!PUT(INPURCH)) {
        MESSAGE(ERROR() + " Saving INPurch");
        return Level::Notify;
      }
      if (tag) {
        INS.SerialID = INPU.SerialID;
        if (Access::get(INSERIAL).TryFetch(INS.KEYSERIALID) == Level::Benign) {
          text = text + "  " + INS.SerialNumber.clip();
        }
      }
    }
    if (inserted && INVMOD.SerialTextChoice != 0) {
      const std::size_t a = text.find_first_not_of(' ');
      INVMOD.SerialNumbersText = a == std::string::npos ? std::string() : text.substr(a);
    }
    return Level::Benign;
  }

  Queue<SerialUnit> SerialUnits;
  QueueSource<SerialUnit> SerialSource = [this] {
    QueueSource<SerialUnit> src(SerialUnits);
    src.field(&SerialUnit::Mark).icon([](const SerialUnit& e) {
      return std::string(e.Icon == 2 ? "~Checkon.ico" : "~Checkoff.ico");
    });
    src.field(&SerialUnit::Serial);
    return src;
  }();
  Byte ManualCostOfGoodsSold = 0;
  Str<30> AccountDesc;
  Str<15> LastItemID;
  bool LineSaved = false;
  bool HoldUnits = false;
  static inline thread_local FieldHistory<ARDETB_Rec> History;

  Window QuickWindow{"P808$QUICKWINDOW", "Update the ARDetail File"};

  struct ThisWindowClass : ProcedureWindow {
    LineForm& p;
    explicit ThisWindowClass(LineForm& proc) : ProcedureWindow(proc.QuickWindow, "UpdateARDetail"), p(proc) {
      relates({ARBATCH, ARCUST, ARDETB, ARDETAIL, GLMASTER, INBIN, INMASTERALIAS, INPURCH, INSERIAL, SYSTEMS});
      accesses({EQHEADER, JCHEADER, INMASTER, INPRICE, INLOC, ARINV, JCCOST, INITEM, ARINVB, NOTES, INASMBLY});
      helpTopic("html/AR_Invoices.htm#ar_ti_lidtab_insert_or_change_a_line_item_detail_screen");
      autoEntry({"?ARDB:BinID", "?ARDB:CostCode", "?ARDB:Description", "?ARDB:EquipmentID", "?ARDB:GLAccount",
                 "?ARDB:IncomeAccount", "?ARDB:ItemID", "?InvItemID", "?ARDB:JobLocation", "?ARDB:LocationID",
                 "?ARDB:TicketNumber", "?ARDB:UnitName"});
      spellWindow(808);
      fieldNavigation({"?OK"});
    }

    Level SetUp() override {
      SET(SYS.KEYRECORDID);
      if (!NEXT(SYSTEMS)) CLEAR(SYS);
      clearError();
      AddUpdateFile(Relate::get(ARDETB));
      AddHistoryFile(ARDB, History);
      for (const char* id : {"?ARDB:TextFlag", "?ARDB:Text", "?ARDB:ItemID", "?ARDB:EquipmentID", "?ARDB:EquipmentRental",
                             "?ARDB:RelieveInventory", "?ARDB:Description", "?ARDB:Quantity", "?ARDB:UnitName",
                             "?ARDB:UnitPrice", "?ARDB:Amount", "?ARDB:Date", "?ARDB:TicketNumber",
                             "?ARDB:JobLocation", "?ARDB:Taxable", "?ARDB:CostCodeBilling", "?ARDB:IncomeAccount",
                             "?ARDB:CostCode", "?ARDB:LocationID", "?ARDB:BinID", "?ARDB:GLAccount",
                             "?ARDB:SuppressPrint"})
        AddHistoryField(id);
      AddCompanionFile(INPURCH);
      OKControl = p.W().feq("?OK");
      CancelControl = p.W().feq("?Cancel");
      InsertMessage = "Adding a Line Item";
      ChangeMessage = "Changing a Line Item";
      ViewMessage = "View Record";
      DeleteMessage = "Update the ARDetail File";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      return Level::Benign;
    }

    void PrimeFields() override {
      ARDB.Quantity = 1;
      INVMOD.LineAbandoned = 1;
      ARDB.IncomeAccount = ARIB.IncomeAccount;
      ARDB.SequenceNo = INVMOD.NextSequenceNo;
      ARDB.Taxable = INVMOD.InvoiceTaxRate != 0 ? 1 : 0;
      ARDB.RelieveInventory = ARB.RelieveInventory;
      ARDB.InvoiceID = ARIB.InvoiceID;
      ProcedureWindow::PrimeFields();
    }

    void Opened() override {
      Window& w = p.W();
      JOBFIELD = ARIB.JobID;
      p.LineSaved = false;
      const bool adding = Request == InsertRecord;
      if (adding) ARDB.Date = TODAY();
      if (adding && p.offersCostCodeBilling()) ARDB.CostCodeBilling = 1;
      p.layoutText(ARDB.TextFlag != 0);
      if (ARDB.EquipmentRental) {
        p.layoutRental();
        w["?ARDB:RelieveInventory"].disable(Request == ChangeRecord);
      } else if (ARDB.RelieveInventory) {
        p.layoutInventory();
        if (p.serialized()) p.fillSerials();
      } else {
        p.layoutPlain();
      }
      if (jobInvoiceHidesIncome()) p.showIncome(false);
      if (jobInvoice()) p.show({"?EquipPrompt", "?ARDB:EquipmentID", "?LookupEquipment", "?ARDB:EquipmentRental"}, false);
      if (ARDB.FinanceCharge) {
        for (const char* id : {"?ARDB:TextFlag", "?ARDB:RelieveInventory", "?ARDB:EquipmentRental"}) w[id].disable();
      }
      p.ManualCostOfGoodsSold = Decimal(ARDB.CostOfGoodsSold).isZero() ? 0 : 1;
      w["?ARDB:CostOfGoodsSold"].disable(!p.ManualCostOfGoodsSold);
      if (!jobInvoice() || MOD_income()) p.accountDescription();
      p.LastItemID = ARDB.ItemID;
      if (ARDB.EquipmentRental) {
        FirstField = w.feq("?ARDB:EquipmentID");
      } else if (ARDB.RelieveInventory) {
        FirstField = w.feq("?InvItemID");
      } else if (ARDB.TextFlag) {
        FirstField = w.feq("?ARDB:Text");
      } else {
        FirstField = w.feq("?ARDB:ItemID");
      }
      DISPLAY();
    }
    bool jobInvoice() const { return p.jobInvoice(); }
    static bool MOD_income() { return INVMOD.IncomeAcctOnJobs != 0; }
    bool jobInvoiceHidesIncome() const { return p.jobInvoice() && (!MOD_income() || ARDB.RelieveInventory); }

    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      Window& w = p.W();
      for (const char* id : {"?ARDB:Text", "?ARDB:ItemID", "?InvItemID", "?ARDB:EquipmentID", "?ARDB:Date",
                             "?ARDB:IncomeAccount", "?ARDB:CostCode", "?ARDB:LocationID", "?ARDB:BinID",
                             "?ARDB:GLAccount"})
        w[id].alert(KEY::F2);
      w["?SerialList"].alert(KEY::Space);
    }

    Level TakeFieldEvent() override {
      const EventInfo& ev = p.W().event();
      Window& w = p.W();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::F2) {
        static const std::pair<const char*, const char*> buttons[] = {
            {"?ARDB:Text", "?LookupText"},           {"?ARDB:ItemID", "?LookupItem"},
            {"?InvItemID", "?LookupInvItem"},        {"?ARDB:EquipmentID", "?LookupEquipment"},
            {"?ARDB:Date", "?Calendar"},             {"?ARDB:IncomeAccount", "?LookupIncome"},
            {"?ARDB:CostCode", "?LookupCostCode"},   {"?ARDB:LocationID", "?LookupLocation"},
            {"?ARDB:BinID", "?LookupArea"},          {"?ARDB:GLAccount", "?LookupInvAcct"}};
        for (const auto& [field, button] : buttons) {
          if (ev.field == w.feq(field)) {
            POST(EVENT::Accepted, button);
            return Level::Notify;
          }
        }
      }
      if (ev.event == EVENT::AlertKey && ev.key == KEY::Space && ev.field == w.feq("?SerialList")) {
        p.toggleSerial();
        return Level::Notify;
      }
      return ProcedureWindow::TakeFieldEvent();
    }

    Level TakeSelected() override {
      Window& w = p.W();
      const int f = SELECTED();
      if (f == w.feq("?ARDB:Description") && !ARDB.EquipmentRental &&
          UPPER(ARDB.ItemID.clip()) != UPPER(p.LastItemID.clip())) {
        POST(EVENT::Accepted, ARDB.RelieveInventory ? "?InvItemID" : "?ARDB:ItemID");
      } else if (f == w.feq("?ARDB:ItemID") || f == w.feq("?InvItemID")) {
        p.LastItemID = ARDB.ItemID;
      }
      return ProcedureWindow::TakeSelected();
    }

    // Opens list `n` for a choice; true when a row was chosen.
    bool choose(int n) { return Run(n, SelectRecord) == RequestCompleted; }

    Level TakeAccepted() override {
      Window& w = p.W();
      const int f = ACCEPTED();
      const bool all = AcceptingAll();
      if (f == w.feq("?OK")) {
        if (okChecks() != Level::Benign) return Level::Notify;
      } else if (f == w.feq("?Cancel")) {
        INVMOD.AutoNextLine = 0;
      } else if (all) {
        // the accept-all pass of OK: no fills, no look-ups
      } else if (f == w.feq("?ARDB:TextFlag")) {
        p.layoutText(ARDB.TextFlag != 0);
        if (!ARDB.TextFlag) w["?ARDB:RelieveInventory"].unhide();
      } else if (f == w.feq("?LookupText")) {
        ReportFilter = "ARDetB";
        GLOBALREQUEST = SelectRecord;
        openProcedure("BROWSETEXT");
        if (GLOBALRESPONSE == RequestCompleted) ARDB.Text = NOTE.Note;
        DISPLAY("?ARDB:Text");
      } else if (f == w.feq("?ARDB:ItemID")) {
        if (ARDB.CostCodeBilling) {
          if (!ARDB.ItemID.blank()) {
            JCC.RecordID = billing::costCodeEntryKey(ARIB.JobID.clip(), ARDB.ItemID.clip(), COSTCODELEN);
            if (Access::get(JCCOST).TryFetch(JCC.KEYRECORDID) != Level::Benign) {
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
          if (!p.itemFill()) return Level::Notify;
        }
        p.LastItemID = ARDB.ItemID;
      } else if (f == w.feq("?LookupItem")) {
        Update();
        if (ARDB.CostCodeBilling) {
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
      } else if (f == w.feq("?InvItemID") || f == w.feq("?LookupInvItem")) {
        if (f == w.feq("?LookupInvItem")) {
          Update();
          INM.ItemID = ARDB.ItemID;
          if (choose(3)) ARDB.ItemID = INM.ItemID;
        }
        p.barCode();
        if (!ARDB.ItemID.blank() && !p.findItem()) {
          INM.ItemID = ARDB.ItemID;
          if (!choose(3)) {
            SELECT("?InvItemID");
            return Level::Notify;
          }
          ARDB.ItemID = INM.ItemID;
        }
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
      } else if (f == w.feq("?ARDB:EquipmentRental")) {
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
          p.itemPrompt();
          p.clearLine();
          SELECT("?ARDB:ItemID");
        }
        DISPLAY();
      } else if (f == w.feq("?ARDB:EquipmentID") || f == w.feq("?LookupEquipment")) {
        if (f == w.feq("?LookupEquipment")) {
          Update();
          EQH.EquipmentID = ARDB.EquipmentID;
          if (choose(2)) ARDB.EquipmentID = EQH.EquipmentID;
        }
        if (!ARDB.EquipmentID.blank()) {
          EQH.EquipmentID = ARDB.EquipmentID;
          if (Access::get(EQHEADER).TryFetch(EQH.KEYEQUIPMENTID) != Level::Benign) {
            if (!choose(2)) {
              SELECT("?ARDB:EquipmentID");
              return Level::Notify;
            }
            ARDB.EquipmentID = EQH.EquipmentID;
          }
          if (!EQH.Active) {
            BEEP(SOUND::SystemExclamation);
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
      } else if (f == w.feq("?ARDB:RelieveInventory")) {
        if (ARDB.RelieveInventory) {
          p.layoutInventory();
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
          if (!jobInvoiceHidesIncome()) p.showIncome(true);
          SELECT("?ARDB:ItemID");
        }
        p.clearLine();
        DISPLAY();
      } else if (f == w.feq("?ARDB:CostCodeBilling")) {
        p.itemPrompt();
        p.showCostCode(jobInvoice() && ARDB.CostCodeBilling);
        p.clearLine();
        DISPLAY();
        SELECT("?ARDB:ItemID");
      } else if (f == w.feq("?ARDB:Quantity") || f == w.feq("?ARDB:UnitPrice")) {
        p.amountRule();
        DISPLAY();
      } else if (f == w.feq("?ARDB:Amount")) {
        Decimal q = ARDB.Quantity, price = ARDB.UnitPrice;
        billing::priceFromAmount(ARDB.Amount, q, price);
        ARDB.Quantity = q;
        ARDB.UnitPrice = price;
        DISPLAY();
      } else if (f == w.feq("?ARDB:IncomeAccount") || f == w.feq("?LookupIncome") || f == w.feq("?ARDB:GLAccount") ||
                 f == w.feq("?LookupInvAcct")) {
        const bool income = f == w.feq("?ARDB:IncomeAccount") || f == w.feq("?LookupIncome");
        auto& account = income ? ARDB.IncomeAccount : ARDB.GLAccount;
        const bool button = f == w.feq("?LookupIncome") || f == w.feq("?LookupInvAcct");
        if (button) Update();
        if (!button) account = EDITACCOUNTNUM(account.clip());
        GLM.Account = account;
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
      } else if (f == w.feq("?ARDB:CostCode") || f == w.feq("?LookupCostCode")) {
        const bool button = f == w.feq("?LookupCostCode");
        if (button) Update();
        JCC.RecordID = billing::costCodeEntryKey(ARIB.JobID.clip(), ARDB.CostCode.clip(), COSTCODELEN);
        if (button || (!ARDB.CostCode.blank() && Access::get(JCCOST).TryFetch(JCC.KEYRECORDID) != Level::Benign)) {
          JOBFIELD = ARIB.JobID;
          if (choose(5)) {
            ARDB.CostCode = JCC.CostCode.clip() + JCC.CostType.clip();
          } else if (!button) {
            SELECT("?ARDB:CostCode");
            return Level::Notify;
          }
        }
        DISPLAY();
      } else if (f == w.feq("?Calendar")) {
        CalendarClass cal;
        if (cal.Ask("Select a Date", ARDB.Date) == RequestCompleted) ARDB.Date = cal.SelectedDate;
        DISPLAY("?ARDB:Date");
      } else if (f == w.feq("?ARDB:LocationID") || f == w.feq("?LookupLocation")) {
        const bool button = f == w.feq("?LookupLocation");
        if (button) Update();
        INL.LocationID = ARDB.LocationID;
        if (button || (!ARDB.LocationID.blank() && Access::get(INLOC).TryFetch(INL.KEYLOCATIONID) != Level::Benign)) {
          if (choose(6)) {
            ARDB.LocationID = INL.LocationID;
          } else if (!button) {
            SELECT("?ARDB:LocationID");
            return Level::Notify;
          }
        }
        DISPLAY();
      } else if (f == w.feq("?ARDB:BinID") || f == w.feq("?LookupArea")) {
        if (areaAccepted(f == w.feq("?LookupArea")) != Level::Benign) return Level::Notify;
      } else if (f == w.feq("?TagSerial") || f == w.feq("?SerialList")) {
        p.toggleSerial();
      } else if (f == w.feq("?ManualCOGS")) {
        if (!p.ManualCostOfGoodsSold) ARDB.CostOfGoodsSold = 0;
        w["?ARDB:CostOfGoodsSold"].disable(!p.ManualCostOfGoodsSold);
        DISPLAY();
      } else if (f == w.feq("?Help")) {
        PRESSKEY(KEY::F1);
      }
      return ProcedureWindow::TakeAccepted();
    }

    Level areaAccepted(bool button) {
      if (button) {
        Update();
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
      if (available < Decimal(ARDB.Quantity)) {
        BEEP(SOUND::SystemExclamation);
        const int answer =
            MESSAGE("You have entered a quantity of " + plain(ARDB.Quantity) + ", but area |" + ARDB.BinID.clip() +
                        " in location " + ARDB.LocationID.clip() + " shows an |" + "available quantity of " +
                        plain(available) + ".  Picking from |" +
                        "this area will result in a NEGATIVE QUANTITY at this area!|" +
                        "|Are you CERTAIN you wish to pick from this location and area?.",
                    "Confirm Selection", ICON::Exclamation, "&No|&Yes");
        if (answer != 2) {
          SELECT("?ARDB:BinID");
          return Level::Notify;
        }
      }
      if (p.serialized()) {
        p.fillSerials();
        DISPLAY("?SerialList");
      }
      return Level::Benign;
    }

    Level okChecks() {
      if (Request == ViewRecord || Request == DeleteRecord) return Level::Benign;
      Update();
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
        if (!ARDB.Taxable) {
          ARDB.TaxAmount = 0;
          ARDB.TotalAmount = Decimal(ARDB.Amount).toString(2);
        }
      }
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
    Level Kill() override {
      const Long line = ARDB.DetailID;
      if (Request == DeleteRecord && Response == RequestCompleted && line != 0) releaseHolds(line);
      return ProcedureWindow::Kill();
    }
    static void releaseHolds(Long line) {
      db::Transaction t({INPURCH});
      if (!t) return;
      const db::Read released = db::updateEach(
          &INPURCH_Rec::KEYPURCHASEID, [](INPURCH_Rec&) {}, [](const INPURCH_Rec&) { return true; },
          [line](INPURCH_Rec& unit) {
            if (!(unit.HoldKind == "I") || unit.HoldID != line) return false;
            unit.HoldQuantity = 0;
            unit.HoldKind = "";
            unit.HoldID = 0;
            return true;
          });
      if (released.failed() || !t.commit()) {
        const std::string why = ERROR();
        t.rollback();
        MESSAGE(why + " Saving INPurch");
      }
    }

    Level SaveCompanions(bool inserted) override {
      if (!p.HoldUnits) return Level::Benign;
      return p.writeHolds(inserted);
    }

    Level TakeCompleted() override {
      const Level rv = ProcedureWindow::TakeCompleted();
      if (Response == RequestCompleted && INVMOD.AutoNextLine == 1) INVMOD.AutoNextLine = 2;
      return rv;
    }

    void CallProcedure(int number, Long) override {
      switch (number) {
        case 1:
        case 5: openProcedure("BROWSEJCCOST"); break;
        case 2: openProcedure("BROWSEEQHEADER"); break;
        case 3: openProcedure("BROWSEINMASTER"); break;
        case 4:
        case 8: openProcedure("BROWSEGLMASTER"); break;
        case 6: openProcedure("BROWSEINLOC"); break;
        case 7: openProcedure("BROWSEINBINQ"); break;
        default: break;
      }
    }
  } ThisWindow{*this};
};

// ---- the bundle window ------------------------------------------------------------------

class BundleWindow {
 public:
  BundleWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 300, 170);
    w.string("?Intro",
             "You have selected a Bundled Item. If you proceed, the system will create one invoice line item for "
             "each of the bundle components listed below.")
        .at(8, 4, 284, 20);
    w.list("?List").at(8, 26, 284, 80).from(Source).columns({
        Col("Item ID", 60).pic("@s15"),
        Col("Description", 133).pic("@s50"),
        Col("Quantity", 60).right().pic("@n-15.2"),
    });
    w.string("?CountPrompt", CountPrompt, "@s80").at(8, 110, 200, 10);
    w.entry("?Count", INVMOD.BundleCount, "@n-15.2b").at(210, 110, 60, 10).right();
    w.string("?Question", "Would you like to create these line items now?").at(8, 128, 284, 10);
    w.button("?Yes", "&Yes").at(190, 148, 45, 14).def();
    w.button("?No", "&No").at(240, 148, 45, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  QueueSource<BundleComponentEntry> Source = [] {
    QueueSource<BundleComponentEntry> src(*INVMOD.BundleComponents);
    src.field(&BundleComponentEntry::ItemID)
        .field(&BundleComponentEntry::Description)
        .field(&BundleComponentEntry::Quantity);
    return src;
  }();
  Str<80> CountPrompt;
  Window QuickWindow{"P928$WINDOW", "Insert All Component Items?"};

  struct ThisWindowClass : ProcedureWindow {
    BundleWindow& p;
    explicit ThisWindowClass(BundleWindow& proc) : ProcedureWindow(proc.QuickWindow, "GetPartsMessageAR"), p(proc) {
      accesses({INMASTER});
      fieldNavigation({"?Yes"});
    }
    void Opened() override {
      p.CountPrompt = "Indicate how many Item " + INM.ItemID.clip() + " bundles are to be invoiced.";
      INVMOD.BundleCount = 1;
      DISPLAY();
    }
    Level TakeAccepted() override {
      const int f = ACCEPTED();
      if (f == p.QuickWindow.feq("?Yes")) {
        Update();
        INVMOD.BundleAnswer = 1;
        SetResponse(RequestCompleted);
        return Level::Notify;
      }
      if (f == p.QuickWindow.feq("?No")) {
        Update();
        SetResponse(RequestCancelled);
        return Level::Notify;
      }
      return ProcedureWindow::TakeAccepted();
    }
  } ThisWindow{*this};
};

}  // namespace

void UpdateARDetail() {
  LineForm form;
  form();
}

void GetPartsMessageAR() {
  const std::string bundleId = INM.ItemID.clip();
  BundleWindow window;
  INM.ItemID = bundleId;
  window();
}

}  // namespace crv::ar
