/*
 * Records what was shipped for one order line and keeps stock in step with it. LineFulfilment
 * lists the line's ORSHIP records and opens ShipmentForm to add or change one; it deletes records
 * itself. Both windows work on the global ORD for the line and ORS for the shipment, so ORD must
 * hold the line before either starts. The form checks availability, quantity and serial tags on
 * OK, then SaveCompanions moves the serial marks and the stock difference along with the shipment.
 * The line's totals are worked out again from its shipments after each action and once more on
 * completion.
 */
#include <string>
#include <utility>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "orders/lookupfields.h"
#include "orders/orderdata.h"
#include "orders/orderprocs.h"
#include "orders/orderwork.h"
#include "platform/abc/abc.h"
#include "platform/abc/calendar.h"
#include "platform/abc/exports.h"
#include "platform/abc/relation.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orship.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;
using namespace crv::abc;

std::string plain(double v) { return plainNumber(v); }

// ---- one shipment

// A serial-numbered unit the shipment may take: tagged ("*") when it goes with this line.
struct SerialRow {
  Str<1> Tag;
  Str<20> SerialNumber;
  // Ties the row back to its INPURCH record when markSerials() saves the tags.
  Long PurchaseID = 0;
};

// The form for one shipment. Its entries are bound to ORS and its read-only texts to ORD, and the
// serial tags live in a queue of their own until the shipment is saved.
class ShipmentForm {
 public:
  ShipmentForm() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 236).icon("so.ico");
    w.check("?ORS:RelieveInventory", "Relieve Inventory", ORS.RelieveInventory).at(8, 6);
    w.prompt("?ORD:ItemID:Prompt", "Item ID").at(8, 20);
    w.string("?ORD:ItemID", ORD.ItemID, "@s15").at(80, 20, 70, 10);
    w.prompt("?ORD:Description:Prompt", "Description").at(8, 32);
    w.string("?ORD:Description", ORD.Description, "@s60").at(80, 32, 170, 10);
    w.prompt("?ORD:ExtQuantity:Prompt", "Ordered Quantity").at(8, 44);
    w.string("?ORD:ExtQuantity", ORD.ExtQuantity, "@n-14.2").at(80, 44, 50, 10);
    w.prompt("?ORS:Date:Prompt", "Date").at(8, 58);
    w.entry("?ORS:Date", ORS.Date, "@d1").at(80, 58, 50, 10).alert(KEY::F2);
    w.button("?CalendarDate", "...").at(132, 58, 12, 10).tip("Select a Date");
    w.prompt("?ORS:QuantityShipped:Prompt", "Quantity Filled").at(8, 72);
    w.entry("?ORS:QuantityShipped", ORS.QuantityShipped, "@n-14.2").at(80, 72, 50, 10).right();
    Control& g = w.group("?Place").at(4, 86, 252, 34);
    w.within(g, [&] {
      w.prompt("?ORS:LocationID:Prompt", "Location").at(8, 90);
      w.entry("?ORS:LocationID", ORS.LocationID, "@s10").at(80, 90, 50, 10).upr().alert(KEY::F2);
      w.button("?LookupLocation", "...").at(132, 90, 12, 10);
      w.prompt("?ORS:BinID:Prompt", "Area").at(8, 104);
      w.entry("?ORS:BinID", ORS.BinID, "@s10").at(80, 104, 50, 10).upr().alert(KEY::F2);
      w.button("?LookupArea", "...").at(132, 104, 12, 10);
    });
    Control& sg = w.group("?Serials", "Serial Number(s)").at(4, 122, 252, 90);
    w.within(sg, [&] {
      w.list("?SerialList").at(8, 132, 190, 74).from(SerialList.source()).columns(SerialList.formats());
      w.button("?TagSerial", "Tag/Untag").at(204, 132, 45, 12);
    });
    w.button("?OK", "&OK").at(160, 216, 40, 14).def();
    w.button("?Cancel", "&Cancel").at(204, 216, 40, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // The place is shown while the shipment's relieve box is ticked; the serial list also needs a
  // serialised item. Runs when the window opens and again when the box changes.
  void showPlace() {
    if (ORS.RelieveInventory) QuickWindow["?Place"].unhide();
    else QuickWindow["?Place"].hide();
    if (ORS.RelieveInventory && Serialised) QuickWindow["?Serials"].unhide();
    else QuickWindow["?Serials"].hide();
  }
  // The item's serialised units at the shipment's location and area that are still free, or
  // already go with this line (tagged).
  void loadSerials() {
    // The tags are built again from the stored marks, so tags the user has set but not yet saved
    // are lost on each reload, for example after choosing another area.
    Serials.FREE();
    if (Serialised) {
      // Location and area are taken clipped because the records are compared with clipped values
      // below.
      const std::string item = ORD.ItemID.clip();
      const std::string location = ORS.LocationID.clip(), area = ORS.BinID.clip();
      const Long line = ORD.DetailID;
      db::forEach(
          &INPURCH_Rec::KEYITEMID, [&](INPURCH_Rec& k) { k.ItemID = item; },
          [&](const INPURCH_Rec& u) { return u.ItemID.clip() == item; },
          [&](const INPURCH_Rec& u) {
            // Passes over purchases without a serial number, units lying elsewhere and units
            // already used.
            if (u.SerialID == 0 || u.LocationID.clip() != location || u.BinID.clip() != area ||
                !Decimal(u.QuantityUsed).isZero())
              return;
            const bool ours = soldToLine(u, line);
            // A unit sold to another line is not offered. One sold to this line stays in the list
            // so that it can be untagged.
            if (!ours && !Decimal(u.QuantitySold).isZero()) return;
            INSERIAL_Rec serial;
            db::find(serial, &INSERIAL_Rec::KEYSERIALID, [&](INSERIAL_Rec& k) { k.SerialID = u.SerialID; });
            SerialRow& r = Serials.buffer();
            r = SerialRow{};
            r.Tag = ours ? "*" : "";
            r.SerialNumber = serial.SerialNumber.clip().substr(0, 20);
            r.PurchaseID = u.PurchaseID;
            Serials.ADD();
          });
      Serials.SORT(&SerialRow::SerialNumber);
    }
    DISPLAY("?SerialList");
  }
  // A unit belongs to the line when its status is "S" and its SaleLink is the line's DetailID;
  // both must match.
  static bool soldToLine(const INPURCH_Rec& u, Long line) { return u.Status.clip() == "S" && u.SaleLink == line; }
  // Flips the tag in the queue alone. INPURCH stays unchanged until markSerials() runs during the
  // save.
  void toggleSerial() {
    const int i = QuickWindow["?SerialList"].prop(PROP::Selected).toInt();
    if (i < 1 || i > Serials.RECORDS()) return;
    SerialRow& r = Serials.entry(i);
    r.Tag = r.Tag.clip() == "*" ? "" : "*";
    DISPLAY("?SerialList");
  }
  int taggedSerials() {
    int n = 0;
    // The comparison adds 1 for a tagged row and 0 for the others.
    for (int i = 1; i <= Serials.RECORDS(); ++i) n += Serials.entry(i).Tag.clip() == "*";
    return n;
  }
  // Stock and serial marks move only for a stock item on a line that relieves inventory.
  bool movesStock() const { return ORD.RelieveInventory && StockItem && ORS.QuantityShipped != 0; }
  // The units of the list go with this line when tagged and are free again when not.
  bool markSerials(std::string& error) {
    const std::string item = ORD.ItemID.clip();
    const Long line = ORD.DetailID;
    // Finds the list row for a purchase, or null if the unit was not offered at the current place.
    auto listed = [this](Long purchase) -> const SerialRow* {
      for (int i = 1; i <= Serials.RECORDS(); ++i)
        if (Serials.entry(i).PurchaseID == purchase) return &Serials.entry(i);
      return nullptr;
    };
    // Walks the item's INPURCH records; a record is written when the last function returns true
    // and left as it is on false.
    const db::Read r = db::updateEach(
        &INPURCH_Rec::KEYITEMID, [&](INPURCH_Rec& k) { k.ItemID = item; },
        [&](const INPURCH_Rec& u) { return u.ItemID.clip() == item; },
        [&](INPURCH_Rec& u) {
          if (u.SerialID == 0 || Decimal(u.QuantityUsed) > Decimal(0)) return false;
          // Checked again at save time, because another line may have taken the unit since the
          // list was loaded. Such a unit stays with that line even when it is tagged here.
          if (Decimal(u.QuantitySold) == Decimal(1) && !soldToLine(u, line)) return false;
          const SerialRow* row = listed(u.PurchaseID);
          // Units outside the list, such as those in another area, keep their marks.
          if (row == nullptr) return false;
          const bool tagged = row->Tag.clip() == "*";
          // Quantity, status and link change together, since soldToLine() and loadSerials() read
          // them together. Untagging resets all three and so frees the unit.
          u.QuantitySold = tagged ? 1 : 0;
          u.Status = tagged ? "S" : "";
          u.SaleLink = tagged ? line : 0;
          return true;
        });
    // The comma expression stores the message and then returns false.
    if (r.failed()) return (error = r.error + " Saving INPurch", false);
    return true;
  }
  // Picking more than the area holds is the user's call.
  bool availabilityAgreed() {
    INITEM_Rec i;
    // Stays 0 when the item has no record for this location and area, so picking from an unknown
    // place also leads to the question below.
    double available = 0;
    if (db::find(i, &INITEM_Rec::KEYITEMLOCBIN, [](INITEM_Rec& k) {
          k.ItemID = ORD.ItemID;
          k.LocationID = ORS.LocationID;
          k.BinID = ORS.BinID;
        }))
      available = (Decimal(i.QuantityIn) - Decimal(i.QuantityOut)).toDouble();
    // This shipment's own earlier quantity is still counted out of the area.
    available += OldQuantity;
    // With 10 in, 4 out and 3 already taken by this shipment, 9 are available: entering 9 passes
    // and entering 10 asks.
    if (ORS.QuantityShipped <= available) return true;
    BEEP();
    // "No" is the first button, so agreement is answer 2 here, unlike the Yes/No questions
    // elsewhere.
    if (MESSAGE("You have entered a quantity of " + plain(ORS.QuantityShipped) + ", but area |" + ORS.BinID.clip() +
                    " in location " + ORS.LocationID.clip() + " shows an available |quantity of " + plain(available) +
                    ".  Picking from this area will result |in a NEGATIVE QUANTITY at this area!||Are you CERTAIN you "
                    "wish to pick from this location and area?.",
                "Confirm Selection", ICON::Question, "&No|&Yes") == 2)
      return true;
    // A refusal empties the area and puts the cursor there. Callers must stop when they get false,
    // since the place is no longer complete.
    ORS.BinID = "";
    SELECT("?ORS:BinID");
    return false;
  }

  // The lookup is described anew at each use, so it works on the current ORS fields.
  static LookupField locationField() { return locationLookup("?ORS:LocationID", 1, ORS.LocationID); }
  static LookupField areaField() { return areaLookup("?ORS:BinID", 2, ORS.LocationID, ORS.BinID); }

  double OldQuantity = 0;  // what the stored shipment had taken out of stock
  CalendarClass Calendar;
  // Both stay false when the item is not on file, so the serial list is hidden and movesStock() is
  // false.
  bool Serialised = false, StockItem = false;
  // Must be declared before SerialList, which is built on it, and QuickWindow before ThisWindow,
  // whose base class takes it.
  Queue<SerialRow> Serials;
  QueueList<SerialRow> SerialList{Serials,
                                  {
                                      TagColumn(&SerialRow::Tag),
                                      Column(&SerialRow::SerialNumber, "Serial Number", 100),
                                  }};
  Window QuickWindow{"P114$QUICKWINDOW", "Update the ORShip File"};

  struct ThisWindowClass : ProcedureWindow {
    ShipmentForm& p;
    explicit ThisWindowClass(ShipmentForm& proc) : ProcedureWindow(proc.QuickWindow, "FulfillOrderShipDetail"), p(proc) {
      relates({ORSHIP, INMASTER, INITEM, INPURCH, INSERIAL, INLOC, INBIN});
    }
    Level SetUp() override {
      AddUpdateFile(Relate::get(ORSHIP));
      // These are the files written along with the shipment: markSerials() updates INPURCH, and
      // relieveStock() needs INMASTER and INITEM, as the transaction in LineFulfilment::remove()
      // also shows.
      AddCompanionFile(INMASTER);
      AddCompanionFile(INITEM);
      AddCompanionFile(INPURCH);
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      InsertMessage = "Adding a Shipment";
      ChangeMessage = "Changing a Shipment";
      ViewMessage = "View Record";
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      // The stored quantity stays relieved while the form is open; a save moves the difference.
      p.OldQuantity = OriginalRequest == InsertRecord ? 0 : ORS.QuantityShipped;
      INMASTER_Rec item;
      if (db::find(item, &INMASTER_Rec::KEYITEMID, [](INMASTER_Rec& k) { k.ItemID = ORD.ItemID; })) {
        p.StockItem = !item.NonStock;
        p.Serialised = item.Serialized != 0;
      }
      onAccepted("?ORS:RelieveInventory", [this] { p.showPlace(); });
      // Another place offers other units; an area short of the quantity is the user's call.
      onAccepted("?ORS:LocationID", [this] {
        // When all fields are accepted together on OK, the lookup and the reload are skipped;
        // TakeAccepted() makes its own availability check.
        if (AcceptingAll()) return Level::Benign;
        if (acceptLookupField(*this, locationField()) != Level::Benign) return Level::Notify;
        p.loadSerials();
        return Level::Benign;
      });
      onAccepted("?ORS:BinID", [this] {
        if (AcceptingAll()) return Level::Benign;
        JOBFIELD = ORS.LocationID;
        if (ORD.RelieveInventory && ORS.QuantityShipped != 0 && !p.availabilityAgreed()) return Level::Notify;
        // Loaded after the availability question, because a refusal empties the area and the list
        // would be built for a place the user has just given up.
        p.loadSerials();
        return acceptLookupField(*this, areaField());
      });
      onAccepted("?LookupLocation", [this] {
        // A button press that brings no new location leaves the list and the user's tags alone.
        if (pressLookupButton(*this, locationField())) p.loadSerials();
      });
      onAccepted("?LookupArea", [this] {
        if (!pressLookupButton(*this, areaField())) return;
        if (ORD.RelieveInventory && ORS.QuantityShipped != 0 && !p.availabilityAgreed()) return;
        p.loadSerials();
      });
      onAccepted("?CalendarDate", [this] {
        // Takes over what has been typed so far, which the DISPLAY below would otherwise overwrite
        // with the old values.
        Update();
        if (p.Calendar.Ask("Select a Date", ORS.Date) == RequestCompleted) ORS.Date = p.Calendar.SelectedDate;
        DISPLAY();
      });
      onAccepted("?TagSerial", [this] { p.toggleSerial(); });
      onAccepted("?SerialList", [this] { p.toggleSerial(); });
      return Level::Benign;
    }
    // A new shipment starts with the line's relieve flag, location and area and today's date. ORD
    // must therefore hold the line before the form is opened for an insert.
    void PrimeFields() override {
      ORS.DetailID = ORD.DetailID;
      ORS.OrderID = ORD.OrderID;
      ORS.Date = TODAY();
      ORS.RelieveInventory = ORD.RelieveInventory;
      ORS.LocationID = ORD.LocationID;
      ORS.BinID = ORD.BinID;
      ProcedureWindow::PrimeFields();
    }
    void CallProcedure(int number, Long) override { openLookupList(number); }
    // F2 in the date, location or area presses its "..." button.
    Level TakeFieldEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey && ev.key == KEY::F2) {
        Window& w = p.QuickWindow;
        // Maps the field that has the cursor to its button. For other fields the result is null
        // and the key goes on to the base class.
        const char* button = ev.field == w.feq("?ORS:Date")         ? "?CalendarDate"
                             : ev.field == w.feq("?ORS:LocationID") ? "?LookupLocation"
                             : ev.field == w.feq("?ORS:BinID")      ? "?LookupArea"
                                                                    : nullptr;
        if (button) {
          // Posting the button's own event runs the same handler as a click. Notify then ends the
          // handling of the key.
          w.post(EVENT::Accepted, w.feq(button));
          return Level::Notify;
        }
      }
      return ProcedureWindow::TakeFieldEvent();
    }
    void Opened() override {
      if (OriginalRequest == ViewRecord)
        for (const char* id : {"?TagSerial", "?LookupLocation", "?LookupArea", "?CalendarDate"}) p.QuickWindow[id].disable();
      // Both calls rely on Serialised, which SetUp() has set by now.
      p.showPlace();
      p.loadSerials();
    }
    Level TakeAccepted() override {
      // The checks apply to OK on an insert or a change. A view or a delete has no new entries to
      // check and goes straight to the base class.
      if (ACCEPTED() == p.QuickWindow.feq("?OK") && !AcceptingAll() && OriginalRequest != ViewRecord &&
          OriginalRequest != DeleteRecord) {
        // The checks below read ORS, so the entry being typed must be taken over first.
        Update();
        if (ORS.RelieveInventory && !p.availabilityAgreed()) return Level::Notify;
        if (ORS.QuantityShipped > ORD.ExtQuantity) {
          MESSAGE("Filled quantity cannot be greater than ordered quantity.", "Incorrect Quantity Filled Value",
                  ICON::Information);
          // With 10 ordered and 12 entered, the field is set to 10 and the form stays open, so the
          // user sees the new value and has to confirm it with OK.
          ORS.QuantityShipped = ORD.ExtQuantity;
          DISPLAY();
          SELECT("?ORS:QuantityShipped");
          return Level::Notify;
        }
        // A quantity of 3 needs exactly 3 tags. Since tags are whole units, a quantity such as 2.5
        // cannot be saved for a serialised item that moves stock.
        if (p.Serialised && p.movesStock() && p.taggedSerials() != ORS.QuantityShipped) {
          BEEP();
          MESSAGE("For serialized inventory, you must tag the same number |of serial numbers as the number entered in "
                  "the Quantity |field (in this case, " +
                      plain(ORS.QuantityShipped) +
                      "). If there are an |insufficient number of serial numbers listed, it is because |There are not "
                      "enough serialized units at this Location and Area.",
                  "Quantity Mismatch", ICON::Exclamation);
          return Level::Notify;
        }
      }
      return ProcedureWindow::TakeAccepted();
    }
    // Stock follows the line's relieve flag, at the line's location and area, in the
    // shipment's own transaction: a delete gives back what the shipment had taken.
    // Why it was refused is told once the transaction has ended: no user waits on the stock
    // tables while this one reads it.
    Level SaveCompanions(bool) override {
      // A line that does not relieve inventory saves its shipment without touching stock or serial
      // marks.
      if (!ORD.RelieveInventory) return Level::Benign;
      std::string why;
      // Comes before the test for an unchanged quantity, so exchanging one serial number for
      // another is saved even when the stock figure stays the same.
      if (p.Serialised && p.movesStock() && !p.markSerials(why)) return RefuseSave(why);
      // A positive difference takes stock out and a negative one gives it back. Raising a stored 3
      // to 5 moves 2, lowering 5 to 3 moves -2, and a new shipment of 4 moves 4.
      const double delta = ORS.QuantityShipped - p.OldQuantity;
      if (delta == 0) return Level::Benign;
      // A refusal here ends the save with the reason in why, so the shipment is not stored without
      // its stock movement.
      if (!relieveStock(ORD.ItemID.clip(), ORD.LocationID.clip(), ORD.BinID.clip(), delta, false, why))
        return RefuseSave(why);
      return Level::Benign;
    }
  } ThisWindow{*this};
};

// ---- the shipments of one line

struct ShipRow {
  Long Date = 0;
  Dec<15, 4> Quantity;
  // Lets readCurrent() fetch the full record, as the row holds just the date and quantity.
  Long RecordID = 0;
  ui::CellColors Shade;
};

// The window over one line: its shipments with their totals. Inserts and changes go through
// ShipmentForm, deletes through remove(), and each of them ends in load().
class LineFulfilment {
 public:
  LineFulfilment() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 260, 200).icon("so.ico");
    w.prompt("?ORD:ItemID:Prompt", "Item:").at(8, 6);
    w.string("?ORD:ItemID", ORD.ItemID, "@s15").at(80, 6, 70, 10);
    w.prompt("?ORD:Description:Prompt", "Description:").at(8, 18);
    w.string("?ORD:Description", ORD.Description, "@s60").at(80, 18, 170, 10);
    w.prompt("?ORD:ExtQuantity:Prompt", "Quantity Ordered:").at(8, 30);
    w.string("?ORD:ExtQuantity", ORD.ExtQuantity, "@n-14.2").at(80, 30, 50, 10);
    Shipments.shade(&ShipRow::Shade);
    w.list("?Browse:1").at(8, 44, 244, 90).from(Shipments.source()).columns(Shipments.formats());
    w.prompt("?ORD:QuantityShipped:Prompt", "Total Shipped:").at(8, 140);
    w.string("?ORD:QuantityShipped", ORD.QuantityShipped, "@n-14.2").at(80, 140, 50, 10);
    w.prompt("?ORD:QuantityBackordered:Prompt", "Backordered:").at(8, 152);
    w.string("?ORD:QuantityBackordered", ORD.QuantityBackordered, "@n-14.2").at(80, 152, 50, 10);
    w.button("?Insert", "&Insert").at(140, 138, 35, 12);
    w.button("?Change", "&Change").at(178, 138, 35, 12);
    w.button("?Delete", "&Delete").at(216, 138, 35, 12);
    w.button("?OK", "&OK").at(160, 180, 40, 14).def();
    w.button("?Cancel", "&Cancel").at(204, 180, 40, 14);
  }

  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  // Reads the line's shipments again and then refreshes the totals in ORD before redrawing, so
  // that the list and the figures below it agree.
  void load() {
    Rows.FREE();
    const Long id = ORD.DetailID;
    int n = 0;
    db::forEach(
        &ORSHIP_Rec::KEYDETAILID, [id](ORSHIP_Rec& k) { k.DetailID = id; }, [id](const ORSHIP_Rec& s) { return s.DetailID == id; },
        [&](const ORSHIP_Rec& s) {
          ShipRow& r = Rows.buffer();
          r = ShipRow{};
          r.Date = s.Date;
          r.Quantity = Decimal::fromDouble(s.QuantityShipped, 4);
          r.RecordID = s.RecordID;
          if (++n % 2 == 0) r.Shade.bg = COLOR::BtnFace;
          Rows.ADD();
        });
    lineTotalsFromShipments(ORD);
    DISPLAY();
  }
  // Fetches the selected shipment into ORS. False means that no row is selected or the record is
  // gone, and callers must then not rely on ORS.
  bool readCurrent() {
    const int i = QuickWindow["?Browse:1"].prop(PROP::Selected).toInt();
    if (i < 1 || i > Rows.RECORDS()) return false;
    const Long rec = Rows.entry(i).RecordID;
    CLEAR(ORS);
    ORS.RecordID = rec;
    return GET(ORSHIP, ORS.KEYRECORDID);
  }
  // Opens the form for an insert or a change. A change needs a selected row; an insert starts from
  // an empty ORS, which PrimeFields() then fills from the line.
  void shipment(Long request) {
    if (request != InsertRecord && !readCurrent()) return;
    if (request == InsertRecord) CLEAR(ORS);
    // The form shares the global ORD, so the line is kept here and put back afterwards; load() and
    // the save of this window depend on it.
    const ORDETAIL_Rec line = ORD;
    GLOBALREQUEST = request;
    FulfillOrderShipDetail();
    ORD = line;
    // Runs whether the form was completed or cancelled, so its response need not be looked at.
    load();
  }
  // The shipment goes and its stock comes back, together.
  void remove() {
    if (!readCurrent()) return;
    if (MESSAGE("Are you sure you want to delete this record?", "Confirm Delete", ICON::Question, "&Yes|&No") != 1)
      return;
    // Key and quantity are copied before the work starts, so the steps below do not depend on the
    // global ORS staying unchanged.
    const Long rec = ORS.RecordID;
    const double q = ORS.QuantityShipped;
    std::string error;
    // Covers the shipment and both stock files, so that the stock return and the delete take
    // effect together or not at all.
    db::Transaction t({ORSHIP, INMASTER, INITEM});
    bool ok = static_cast<bool>(t);
    // Each step runs only if the ones before it succeeded. The quantity is negated to give stock
    // back: removing a shipment of 3 passes -3. Lines that do not relieve inventory skip this
    // step.
    if (ok && ORD.RelieveInventory)
      ok = relieveStock(ORD.ItemID.clip(), ORD.LocationID.clip(), ORD.BinID.clip(), -q, false, error);
    if (ok) {
      const db::Read r = db::remove(&ORSHIP_Rec::KEYRECORDID, [rec](ORSHIP_Rec& k) { k.RecordID = rec; });
      if (r.failed()) error = r.error + " Deleting ORShip", ok = false;
    }
    // A failed commit counts as a failure of the delete and leads to the same message path as a
    // failed step.
    if (ok && !t.commit()) error = std::string(ERROR()) + " Deleting ORShip", ok = false;
    if (!ok) {
      t.rollback();
      MESSAGE(error.empty() ? std::string(ERROR()) : error);
    }
    // Also runs after a failure, so the list shows the shipments that are really stored.
    load();
  }

  Queue<ShipRow> Rows;
  QueueList<ShipRow> Shipments{Rows,
                               {
                                   Column(&ShipRow::Date, "Date", 60).pic("@d1"),
                                   Column(&ShipRow::Quantity, "Quantity Shipped", 70).right().pic("@n-14.2"),
                               }};
  Window QuickWindow{"P113$QUICKWINDOW", "Updating Fulfillment"};

  struct ThisWindowClass : ProcedureWindow {
    LineFulfilment& p;
    explicit ThisWindowClass(LineFulfilment& proc) : ProcedureWindow(proc.QuickWindow, "FulfillOrderDetail"), p(proc) {
      relates({ORDETAIL, ORSHIP, INMASTER, INITEM});
    }
    Level SetUp() override {
      AddUpdateFile(Relate::get(ORDETAIL));
      OKControl = p.QuickWindow.feq("?OK");
      CancelControl = p.QuickWindow.feq("?Cancel");
      ChangeMessage = "Updating Fulfillment";
      ViewMessage = "View Record";
      // The line itself can be changed or viewed here, not added or deleted; the Insert and Delete
      // buttons act on its shipments.
      InsertAction = InsertMode::None;
      DeleteAction = DeleteMode::None;
      if (PrimeUpdate() != Level::Benign) return Level::Notify;
      onAccepted("?Insert", [this] { p.shipment(InsertRecord); });
      onAccepted("?Change", [this] { p.shipment(ChangeRecord); });
      onAccepted("?Delete", [this] { p.remove(); });
      return Level::Benign;
    }
    void Opened() override {
      // In a view the three buttons are disabled, which leaves the list and the totals for
      // reading.
      if (OriginalRequest == ViewRecord)
        for (const char* id : {"?Insert", "?Change", "?Delete"}) p.QuickWindow[id].disable();
      p.load();
    }
    Level TakeCompleted() override {
      // Worked out once more before the base call completes the update of ORD, so the line is
      // stored with totals that match its shipments.
      lineTotalsFromShipments(ORD);
      return ProcedureWindow::TakeCompleted();
    }
  } ThisWindow{*this};
};

}  // namespace

// Expects the line in ORD and the kind of request in GLOBALREQUEST, and for a change the shipment
// in ORS, as LineFulfilment::shipment() sets them up.
void FulfillOrderShipDetail() {
  ShipmentForm form;
  form();
}

// Expects the line in ORD and the request in GLOBALREQUEST; the answer comes back in
// GLOBALRESPONSE, which the order window checks before it reloads its list.
void FulfillOrderDetail() {
  LineFulfilment window;
  window();
}

}  // namespace crv::ar
