/*
 * Lets the user tag serialized units for the sale line in CSDB and records the choice in INPURCH.
 * Opening the window loads the candidate units into a queue, and toggling changes only that queue.
 * OK checks the stock and the tag count, then writes the listed units in one transaction. CSDB
 * must hold the line before the call, since its DetailID is what ties a unit to the line.
 */
#include "pos/getserialnumbers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "frame/module.h"
#include "frame/procedurewindow.h"
#include "frame/queuelist.h"
#include "platform/abc/abc.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/cs/csdetb.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/ui/ui.h"
#include "pos/salework.h"

namespace crv::pos {

namespace {

using namespace crv::ui;
using namespace crv::abc;
using ar::ProcedureWindow;

// Tag is "*" for a chosen unit and blank otherwise. The two ids are not shown in the list; ok()
// uses them to find the purchase row again and to fill the line's SerialID.
struct UnitRow {
  Str<1> Tag;
  Str<20> Serial;
  Long PurchaseID = 0;
  Long SerialID = 0;
};

std::string quantityText(double q) { return plainNumber(Decimal::fromDouble(q, 4)); }

class SerialWindow {
 public:
  SerialWindow() {
    Window& w = QuickWindow;
    w.at(static_cast<int>(STARTX), static_cast<int>(STARTY), 200, 200).icon("pos.ico");
    w.prompt("?TagPrompt", "Tag 1 Serial Number").at(6, 4);
    w.list("?List").at(4, 16, 192, 150).imm().from(List.source()).columns(List.formats());
    w.button("?Tag", "Tag / Untag").at(4, 172, 60, 14);
    w.button("?OK", "OK").at(90, 172, 50, 14);
    w.button("?Cancel", "Cancel").at(146, 172, 50, 14);
  }
  void operator()() { GLOBALRESPONSE = ThisWindow.Run(); }

 private:
  void load() {
    FREE(Rows);
    const CSDETB_Rec line = CSDB;
    std::vector<UnitRow> units;
    // The scan starts at the item's first key and goes on while the item matches, compared without
    // regard to case.
    db::forEach(
        &INPURCH_Rec::KEYITEMID, [&](INPURCH_Rec& k) { k.ItemID = line.ItemID; },
        [&](const INPURCH_Rec& u) { return UPPER(u.ItemID.clip()) == UPPER(line.ItemID.clip()); },
        [&](const INPURCH_Rec& u) {
          // A unit needs a serial record and must lie in the line's own location and bin to be
          // offered.
          if (u.SerialID == 0 || u.LocationID != line.LocationID || u.BinID != line.BinID) return;
          if (!Decimal(u.QuantityUsed).isZero()) return;
          const bool mine = u.SaleLink == line.DetailID && u.Status.clip() == "C";
          if (!Decimal(u.QuantitySold).isZero() && !mine) return;
          UnitRow r;
          r.Tag = mine ? "*" : "";
          r.PurchaseID = u.PurchaseID;
          r.SerialID = u.SerialID;
          INSERIAL_Rec s;
          if (db::find(s, &INSERIAL_Rec::KEYSERIALID, [&](INSERIAL_Rec& k) { k.SerialID = u.SerialID; }))
            r.Serial = s.SerialNumber.clip().substr(0, 20);
          units.push_back(r);
        });
    // The order is that of text, not of numbers: serial "10" comes before serial "9".
    std::sort(units.begin(), units.end(), [](const UnitRow& a, const UnitRow& b) { return a.Serial.clip() < b.Serial.clip(); });
    for (const UnitRow& u : units) {
      Rows.buffer() = u;
      Rows.ADD();
    }
    if (RECORDS(Rows)) QuickWindow["?List"].setSelected(1);
    DISPLAY();
  }

  void toggle() {
    const int row = CHOICE("?List");
    // CHOICE gives 0 when no row is highlighted, as in an empty list, and there is then nothing to
    // toggle.
    if (row < 1 || row > RECORDS(Rows)) return;
    Rows.GET(row);
    Rows.buffer().Tag = Rows.buffer().Tag.clip() == "*" ? "" : "*";
    Rows.PUT();
    DISPLAY("?List");
    SELECT("?List");
  }

  void ok() {
    const double qty = CSDB.Quantity;
    INITEM_Rec bin;
    if (db::find(bin, &INITEM_Rec::KEYITEMLOCBIN, [](INITEM_Rec& k) {
          k.ItemID = CSDB.ItemID;
          k.LocationID = CSDB.LocationID;
          k.BinID = CSDB.BinID;
        })) {
      // With 5 on hand and 3 committed, 2 are available, so a quantity of 3 brings up the
      // question. "No" is the first button and "Yes" the second, so any answer but 2 returns with
      // the window still open. Without a stock record for this item, location and bin the check is
      // skipped.
      const Decimal available = Decimal(bin.QuantityOnHand) - Decimal(bin.QuantityCommitted);
      if (Decimal::fromDouble(qty, 4) > available &&
          MESSAGE("You have entered a quantity of " + quantityText(qty) + ", but area " + CSDB.BinID.clip() + " in location " +
                      CSDB.LocationID.clip() + " shows an available quantity of " + quantityText(available.toDouble()) +
                      ".||Are you sure you wish to pick from this location and area?",
                  "Insufficient Quantity", ICON::Question, "&No|&Yes") != 2)
        return;
    }
    int tagged = 0;
    for (const UnitRow& r : Rows)
      if (r.Tag.clip() == "*") ++tagged;
    // The count must equal the quantity exactly: 2 tags for a quantity of 2. On a mismatch the
    // window stays open with the tags as they are.
    if (static_cast<double>(tagged) != qty) {
      BEEP();
      MESSAGE("For serialized inventory, you must tag the same number of serial numbers as the number entered in the Quantity "
              "field (in this case, " +
                  quantityText(qty) +
                  ").  If there are an insufficient number of serial numbers listed, it is because There are not enough "
                  "serialized units at this Location and Area.",
              "Quantity Mismatch", ICON::Exclamation);
      return;
    }
    std::string text;
    CSDB.SerialID = 0;
    {
      db::Transaction t({INPURCH});
      if (!t) return;
      // Untagged rows are written too, because a unit tagged on an earlier visit has to lose its
      // status and its link to the line.
      for (const UnitRow& r : Rows) {
        const bool tag = r.Tag.clip() == "*";
        const db::Read w = db::update(&INPURCH_Rec::KEYPURCHASEID, [&](INPURCH_Rec& k) { k.PurchaseID = r.PurchaseID; }, [&](INPURCH_Rec& u) {
          u.QuantitySold = tag ? 1 : 0;
          u.Status = tag ? "C" : "";
          u.SaleLink = tag ? CSDB.DetailID : 0;
          return true;
        });
        if (w.failed()) MESSAGE(std::string(CLIP(ERROR())) + " Saving INPurch");
        if (!tag) continue;
        // The line has room for one serial id, so with several tags the last tagged row's id
        // remains; the numbers of the others are carried by the text.
        CSDB.SerialID = r.SerialID;
        INSERIAL_Rec s;
        if (db::find(s, &INSERIAL_Rec::KEYSERIALID, [&](INSERIAL_Rec& k) { k.SerialID = r.SerialID; })) {
          // The line break goes before each number but the first, so the text neither starts nor
          // ends with an empty line.
          if (!text.empty()) text += "\r\n";
          text += "Serial #: " + s.SerialNumber.clip();
        }
      }
      t.commit();
    }
    SerialNumberText = text;
    POST(EVENT::CloseWindow);
  }

  // The order of these members matters, as they are built from top to bottom: List refers to Rows,
  // and ThisWindow takes QuickWindow in its constructor.
  Queue<UnitRow> Rows;
  ar::QueueList<UnitRow> List{Rows, {ar::TagColumn(&UnitRow::Tag), ar::Column(&UnitRow::Serial, "Serial Number", 120)}};
  Window QuickWindow{"P314$WINDOW", "Select Serial Number(s)"};

  struct ThisWindowClass : ProcedureWindow {
    SerialWindow& p;
    explicit ThisWindowClass(SerialWindow& proc) : ProcedureWindow(proc.QuickWindow, "GetSerialNumbers"), p(proc) {
      relates({INPURCH, INSERIAL, INITEM});
      onAccepted("?Tag", [this] { p.toggle(); });
      onAccepted("?OK", [this] { p.ok(); });
      onAccepted("?Cancel", [] { POST(EVENT::CloseWindow); });
    }
    void Opened() override {
      // The prompt laid out in the constructor already reads correctly for a quantity of 1.
      if (CSDB.Quantity > 1) p.QuickWindow["?TagPrompt"].text("Tag " + quantityText(CSDB.Quantity) + " Serial Numbers");
      p.load();
    }
    void SetAlerts() override {
      ProcedureWindow::SetAlerts();
      for (int k : {KEY::F5, KEY::F9, KEY::F10}) p.QuickWindow.alert(k);
      // Space is alerted on the list alone, while the function keys work anywhere in the window.
      p.QuickWindow["?List"].alert(KEY::Space);
    }
    Level TakeEvent() override {
      const EventInfo& ev = p.QuickWindow.event();
      if (ev.event == EVENT::AlertKey) {
        if (ev.key == KEY::F5 || ev.key == KEY::Space) p.toggle();
        else if (ev.key == KEY::F10) POST(EVENT::Accepted, "?OK");
        else if (ev.key == KEY::F9) POST(EVENT::CloseWindow);
        else return ProcedureWindow::TakeEvent();
        return Level::Notify;
      }
      // A double click toggles the row; a single click only moves the highlight.
      if (ev.event == EVENT::Accepted && ev.field == p.QuickWindow.feq("?List") && KEYCODE() == KEY::MouseLeft2) {
        p.toggle();
        return Level::Notify;
      }
      return ProcedureWindow::TakeEvent();
    }
  } ThisWindow{*this};
};

}  // namespace

void GetSerialNumbers() {
  SerialWindow w;
  w();
}

}  // namespace crv::pos
