// The pick ticket and the packing slip: read from the order tables themselves, one document
// per order, each on pages of its own numbered "n of m" for that order.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "orders/printing/documentrun.h"
#include "orders/printing/formlayout.h"
#include "orders/printing/printprocs.h"
#include "orders/printing/workfiles.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inserial.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orship.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace orderprint;
using report::HAlign;
using report::Rect;

// The values the two forms print for an order and a row.
struct Values {
  // One full set of values per printed row. The form's fields are bound to a single set, and
  // printOrder copies a row's set over it just before printing, so the address lines are repeated
  // in each row along with the item.
  Str<40> customerName;
  Str<35> lineOne, lineTwo, lineThree;
  Str<50> ship[4];
  Str<20> locationArea;
  // The pick ticket's figures keep two places; the packing slip uses the wider quantities below,
  // so the same order line can be stored in both.
  Dec<15, 2> quantityNeeded, weight, totalWeight;
  Dec<15, 4> bundleQty;
  // The packing slip's quantities keep a fifth place when they have one.
  Dec<15, 5> required, shipped, backordered;
  Str<60> description, bundleDescription;
  Str<15> itemId;
  Str<8> unit;
  Str<1000> text;
  Str<30> serialNo;
  Str<12> fob;
  Long todaysDate = 0;
};

// The first function sets the key to start from and the second says which rows still belong, so
// the result is the order's lines in key order, or an empty list when there are none.
std::vector<ORDETAIL_Rec> linesOf(Long orderId) {
  std::vector<ORDETAIL_Rec> out;
  db::collect(out, &ORDETAIL_Rec::KEYORDERID, [orderId](ORDETAIL_Rec& k) { k.OrderID = orderId; },
              [orderId](const ORDETAIL_Rec& r) { return r.OrderID == orderId; });
  return out;
}
std::vector<ORASHD_Rec> bundlesOf(Long orderId) {
  std::vector<ORASHD_Rec> out;
  db::collect(out, &ORASHD_Rec::KEYORDERID, [orderId](ORASHD_Rec& k) { k.OrderID = orderId; },
              [orderId](const ORASHD_Rec& r) { return r.OrderID == orderId; });
  return out;
}
// Components are detail rows too, found by the bundle they belong to instead of by order. A pick
// ticket reads them twice: for the rows to pick and again for the assembly table.
std::vector<ORDETAIL_Rec> partsOf(Long bundle) {
  std::vector<ORDETAIL_Rec> out;
  db::collect(out, &ORDETAIL_Rec::KEYASSEMBLYID, [bundle](ORDETAIL_Rec& k) { k.AssemblyID = bundle; },
              [bundle](const ORDETAIL_Rec& r) { return r.AssemblyID == bundle; });
  return out;
}
std::string locationArea(const ORDETAIL_Rec& d) {
  // Both parts are needed: location "A" with bin "12" gives "A / 12", while a location without a
  // bin gives an empty string.
  return !d.LocationID.blank() && !d.BinID.blank() ? d.LocationID.clip() + " / " + d.BinID.clip() : std::string();
}

// The bill-to block, and the ship-to block closed up over its blank lines.
void addresses(const ORHEADER_Rec& o, Values& v) {
  v.customerName = o.CustName;
  const std::string city = cityLine(o.CustCity.clip(), o.CustState.clip(), o.CustZip.clip());
  // Blank address lines are dropped and the city line follows directly, so an order with just one
  // street line prints it first and the city second. The city line goes in even when it is empty.
  std::vector<std::string> bill;
  for (const std::string& s : {o.CustAdd1.clip(), o.CustAdd2.clip()})
    if (!s.empty()) bill.push_back(s);
  bill.push_back(city);
  // Pads the list to three with empty strings, so that the three reads below are valid however few
  // lines were found.
  bill.resize(3);
  v.lineOne = bill[0];
  v.lineTwo = bill[1];
  v.lineThree = bill[2];
  std::vector<std::string> ship;
  // Up to four lines, where a blank one lets the next move up. The city line is subject to the
  // same test here, unlike in the bill-to block. The list is then padded to four for the loop that
  // copies it.
  for (const std::string& s : {o.ShipToName.clip(), o.ShipToAdd1.clip(), o.ShipToAdd2.clip(),
                               cityLine(o.ShipToCity.clip(), o.ShipToState.clip(), o.ShipToZip.clip())})
    if (!CLIP(s).empty()) ship.push_back(s);
  ship.resize(4);
  for (int i = 0; i < 4; ++i) v.ship[i] = ship[i];
}

// The form band's left edge on the page: its captions and boxes are placed from it.
constexpr int32_t kFormX = 250;

// The letterhead and the order's boxes both forms share.
struct TicketForm {
  report::Report rpt;
  Letterhead head;
  // The one set of values the fields below are bound to. It is replaced as a whole for each row,
  // and nothing should keep a pointer to an earlier row's contents.
  Values v;
  // The assembly bands and the weight prompt are created just for the pick ticket and stay 0 on a
  // packing slip, so code using them must first check which form it has.
  Id det = 0, text = 0, space = 0, asmHeader = 0, asmDetail = 0, foot = 0, falseFoot = 0, weightPrompt = 0, header = 0;
  Id required = 0, shipped = 0, backordered = 0;  // the packing slip's quantities

  // The packing slip's quantities print as the prices do: four places, five when one of the
  // document's quantities has a fifth.
  void quantityPlaces(bool fifth) {
    // Meant for the packing slip alone: the three ids are 0 on a pick ticket. Both pictures are
    // covered because the form is reused, and the next document may need four places again.
    for (Id q : {required, shipped, backordered}) rpt.control(q).picture = fifth ? "@n-14.5b" : "@n-14.4b";
  }

  // Builds either form on the same paper, letterhead and band layout; the flag picks the captions,
  // fields and extra bands. Values bound to ORH change when printOrder copies an order there, and
  // those bound to v change with each row.
  explicit TicketForm(bool pick) {
    rpt.setPaper(report::paper::Letter);
    Draw d{rpt};
    const Id h = header = rpt.setHeader(Rect{0, 0, 8500, 4750});
    // On the packing slip this area runs from 5150 to 8750, where the frame drawn on the form ends
    // too (250 + 4650 + 3850) and the foot band begins. The pick ticket starts higher, at 4750,
    // because its captions sit higher, and runs to 9000.
    rpt.setDetailArea(Rect{0, pick ? 4750 : 5150, 8500, pick ? 4250 : 3600});
    rpt.setFooter(Rect{0, 9000, 8500, 2021});
    const Id f = rpt.setForm(Rect{kFormX, 250, 8000, 10500});
    head.draw(d, h, 1250, 917);
    d.text(f, 4300, 302, pick ? "PICK TICKET" : "PACKING SLIP", 36, true, 3700, HAlign::Centre);
    d.field(f, "REPORTFOOTERMESSAGE", 146, 8458, 2594, "@s100", report::bind(REPORTFOOTERMESSAGE), HAlign::Left, 6);
    if (pick) {
      d.text(f, 4458, 1031, "ORDER DATE:", 8, true, 1333, HAlign::Right);
      d.text(f, 4458, 1240, "ORDER NUMBER:", 8, true, 1333, HAlign::Right);
      d.text(f, 4458, 1448, "DATE NEEDED:", 8, true, 1333, HAlign::Right);
      d.field(h, "ORH:OrderDate", 6260, 1271, 1000, "@d1b", report::bind(ORH.OrderDate));
      d.field(h, "ORH:OrderNumber", 6260, 1479, 1500, "@s20", report::bind(ORH.OrderNumber));
      d.field(h, "ORH:OrderRequiredDate", 6260, 1688, 1000, "@d1b", report::bind(ORH.OrderRequiredDate));
      d.field(h, "ORH:Description", 5083, 2208, 3000, "@s60", report::bind(ORH.Description));
      d.text(f, 125, 2375, "BILL TO");
      d.text(f, 3792, 2375, "SHIP TO");
      d.field(h, "CustomerName", 1250, 2583, 2188, "@s50", report::bind(v.customerName));
      d.field(h, "LineOne", 1250, 2771, 2604, "@s35", report::bind(v.lineOne));
      d.field(h, "LineTwo", 1250, 2958, 2604, "@s35", report::bind(v.lineTwo));
      d.field(h, "LineThree", 1250, 3135, 2604, "@s35", report::bind(v.lineThree));
      for (int i = 0; i < 4; ++i)
        d.field(h, "ShipToLine" + std::to_string(i + 1), 4760, 2583 + 177 * i, 3500, "@s50", report::bind(v.ship[i]));
      const char* t[6] = {"CUSTOMER ID", "PURCHASE ORDER", "SALES REPRESENTATIVE", "PAYMENT TERMS", "SHIP VIA", "PAGE"};
      // Seven edges for six captions, each as wide as the gap to the next edge. The values below
      // stand on the header band, so an edge here is 250 further right on the page: 1000 becomes
      // 1250, where the purchase order starts.
      const int tx[7] = {146, 1000, 2300, 3900, 5300, 6500, 7885};
      for (int i = 0; i < 6; ++i) d.text(f, tx[i], 3531, t[i], 8, true, tx[i + 1] - tx[i], HAlign::Centre);
      d.field(h, "ORH:CustomerID", 292, 3990, 700, "@n_8", report::bind(ORH.CustomerID), HAlign::Right);
      d.field(h, "ORH:PurchaseOrder", 1250, 3990, 1200, "@s20", report::bind(ORH.PurchaseOrder));
      d.field(h, "ORH:SalesRep", 2550, 3990, 1500, "@s50", report::bind(ORH.SalesRep));
      d.field(h, "ORH:Terms", 4150, 3990, 1300, "@s20", report::bind(ORH.Terms));
      d.field(h, "ORH:ShipVia", 5550, 3990, 1100, "@s20", report::bind(ORH.ShipVia));
      d.pageOf(h, Rect{6750, 3990, 1385, report::AutoSize}, HAlign::Centre);
      const char* c[6] = {"ITEM NUMBER", "DESCRIPTION", "WEIGHT", "UNIT", "LOCATION / AREA", "QUANTITY"};
      const int cx[7] = {146, 1300, 3750, 4400, 5000, 6100, 7885};
      for (int i = 0; i < 6; ++i) d.text(f, cx[i], 4130, c[i], 8, true, cx[i + 1] - cx[i], HAlign::Centre);
      // One caption for three sub-columns. The quantity field prints under the first word, and the
      // two short rules in the detail band give the other two a line to write on.
      d.text(f, 6100, 4260, "required   pulled   short", 7, false, 1785, HAlign::Centre);
    } else {
      d.field(h, "ORH:Description", 4500, 1300, 3750, "@s60", report::bind(ORH.Description), HAlign::Centre);
      d.text(f, 125, 2375, "SHIP TO");
      d.text(f, 3792, 2375, "BILL TO");
      // The packing slip has the ship-to on the left and the bill-to on the right, the reverse of
      // the pick ticket. printOrder relies on this when the two addresses are the same.
      for (int i = 0; i < 4; ++i)
        d.field(h, "ShipToLine" + std::to_string(i + 1), 1250, 2583 + 177 * i, 2604, "@s50", report::bind(v.ship[i]));
      d.field(h, "CustomerName", 4760, 2583, 3500, "@s50", report::bind(v.customerName));
      d.field(h, "LineOne", 4760, 2771, 3500, "@s35", report::bind(v.lineOne));
      d.field(h, "LineTwo", 4760, 2958, 3500, "@s35", report::bind(v.lineTwo));
      d.field(h, "LineThree", 4760, 3135, 3500, "@s35", report::bind(v.lineThree));
      const char* r1[4] = {"DATE", "SHIP VIA", "F.O.B.", "SALES REPRESENTATIVE"};
      const char* r2[4] = {"PURCHASE ORDER", "ORDER DATE", "PAYMENT TERMS", "OUR ORDER NUMBER"};
      const int x[5] = {146, 2000, 4000, 5600, 7885};
      for (int i = 0; i < 4; ++i) {
        d.text(f, x[i], 3531, r1[i], 8, true, x[i + 1] - x[i], HAlign::Centre);
        d.text(f, x[i], 4031, r2[i], 8, true, x[i + 1] - x[i], HAlign::Centre);
      }
      // Each value centred under its caption (the header stands at the page's corner, the
      // form's captions 250 in from it).
      const int vx[5] = {396, 2250, 4250, 5850, 8135};
      // Places a value in the column that starts at the given edge, as wide as the distance to the
      // next one; the last column is 8135 - 5850 = 2285 wide. The two rows, 3990 and 4490, both
      // lie 209 below their captions' place on the page.
      const auto under = [&](int col, int y, const char* name, const char* picture, report::Source s) {
        d.field(h, name, vx[col], y, vx[col + 1] - vx[col], picture, std::move(s), HAlign::Centre);
      };
      under(0, 3990, "TodaysDate", "@d1b", report::bind(v.todaysDate));
      under(1, 3990, "ORH:ShipVia", "@s20", report::bind(ORH.ShipVia));
      under(2, 3990, "FOB", "@s12", report::bind(v.fob));
      under(3, 3990, "ORH:SalesRep", "@s50", report::bind(ORH.SalesRep));
      under(0, 4490, "ORH:PurchaseOrder", "@s20", report::bind(ORH.PurchaseOrder));
      under(1, 4490, "ORH:OrderDate", "@d1b", report::bind(ORH.OrderDate));
      under(2, 4490, "ORH:Terms", "@s20", report::bind(ORH.Terms));
      under(3, 4490, "ORH:OrderNumber", "@s20", report::bind(ORH.OrderNumber));
      d.pageOf(h, Rect{5135, 250, 3000, report::AutoSize}, HAlign::Right, "Page ");
      const char* c[7] = {"Required", "Shipped", "Backordered", "UNIT", "ITEM NUMBER", "DESCRIPTION", "SERIAL NUMBER"};
      const int cx[8] = {146, 900, 1650, 2450, 2950, 4000, 6200, 7885};
      for (int i = 0; i < 7; ++i) d.text(f, cx[i], 4700, c[i], 8, true, cx[i + 1] - cx[i], HAlign::Centre);
      // The rows' frame.
      d.box(f, {135, 4650, 7750, 3850}, 5);
    }
    // Rows of 9 points stand a line of that font apart.
    det = rpt.addDetail("INVOICEDET", 160);
    text = rpt.addDetail("INVOICETEXTDET", 160);
    space = rpt.addDetail("SPACE", 160);
    foot = rpt.addFixedDetail("INVOICEFTR", Rect{0, 8750, 8500, 250});
    rpt.band(foot).pageAfter = true;
    // The "Continued" line is a band of its own that ends the page when it is printed, which is
    // how printOrder forces a page step in the middle of an order.
    falseFoot = rpt.addFixedDetail("FALSEFTR", Rect{0, 9000, 8500, 250});
    rpt.band(falseFoot).pageAfter = true;
    d.text(falseFoot, 3281, 0, "Continued on next page.", 12);
    if (pick) {
      // Each figure and text under its caption: the rows stand at the page's corner, the
      // form's captions kFormX in from it.
      d.field(det, "ORD:ItemID", kFormX + 146, 0, 1150, "@s15", report::bind(v.itemId), HAlign::Left, 9);
      d.wrap(det, "ORD:Description", kFormX + 1300, 0, 2406, report::bind(v.description), 9);
      d.field(det, "LOC:Weight", kFormX + 3750, 0, 600, "@n-12.2b", report::bind(v.weight), HAlign::Right, 9);
      d.field(det, "ORD:UnitName", kFormX + 4450, 0, 500, "@s8", report::bind(v.unit), HAlign::Left, 9);
      d.field(det, "LocationArea", kFormX + 5000, 0, 1100, "@s20", report::bind(v.locationArea), HAlign::Left, 9);
      d.field(det, "QuantityNeeded", kFormX + 6100, 0, 550, "@n-12.2", report::bind(v.quantityNeeded), HAlign::Right, 9);
      d.hrule(det, {kFormX + 6750, 120}, 450);
      d.hrule(det, {kFormX + 7300, 120}, 450);
      d.wrap(text, "ORD:Text", kFormX + 1300, 0, 4917, report::bind(v.text), 9);
      asmHeader = rpt.addDetail("AssemblyHeader", 400);
      d.box(asmHeader, {kFormX + 135, 0, 7750, 380});
      d.text(asmHeader, kFormX + 200, 20, "BUNDLES TO BE ASSEMBLED");
      d.text(asmHeader, kFormX + 200, 200, "ID / DESCRIPTION");
      d.text(asmHeader, kFormX + 3100, 200, "QTY");
      d.text(asmHeader, kFormX + 4000, 20, "COMPONENTS");
      d.text(asmHeader, kFormX + 4000, 200, "ID / DESCRIPTION");
      d.text(asmHeader, kFormX + 6000, 200, "FROM LOC / AREA");
      d.text(asmHeader, kFormX + 7300, 200, "QTY");
      asmDetail = rpt.addDetail("AssemblyDetail", 160);
      // The assembly table shares the description, location and quantity members with the ordinary
      // rows; in this band they hold the component's values, and the two bundle members hold the
      // bundle it goes into.
      d.field(asmDetail, "ORA:Description", kFormX + 200, 0, 2800, "@s60", report::bind(v.bundleDescription), HAlign::Left, 9);
      d.field(asmDetail, "ORA:Quantity", kFormX + 3000, 0, 600, "@n-12.2b", report::bind(v.bundleQty), HAlign::Right, 9);
      d.field(asmDetail, "ORD:Description", kFormX + 4000, 0, 2000, "@s60", report::bind(v.description), HAlign::Left, 9);
      d.field(asmDetail, "LocationArea", kFormX + 6000, 0, 1200, "@s20", report::bind(v.locationArea), HAlign::Left, 9);
      d.field(asmDetail, "ORD:Quantity", kFormX + 7200, 0, 600, "@n-12.2", report::bind(v.quantityNeeded), HAlign::Right, 9);
      // The prompt's id is kept because it is hidden on an order whose total weight is zero.
      weightPrompt = d.text(foot, kFormX + 5000, 0, "Total Weight:", 10).id;
      d.field(foot, "LOC:TotalWeight", kFormX + 6400, 0, 1000, "@n-12.2b", report::bind(v.totalWeight), HAlign::Right);
      d.text(foot, kFormX + 200, 0, "Filled by:", 10);
      d.hrule(foot, {kFormX + 1100, 200}, 2000);
      d.text(foot, kFormX + 3300, 0, "Date:", 10);
      d.hrule(foot, {kFormX + 3800, 200}, 1000);
    } else {
      // Each figure and text under its caption (the rows stand at the page's corner, the
      // captions 250 in from it).
      required = d.field(det, "ORD:Quantity", 396, 0, 700, "@n-14.4b", report::bind(v.required), HAlign::Right, 9).id;
      shipped = d.field(det, "QuantityShipped", 1150, 0, 700, "@n-14.4b", report::bind(v.shipped), HAlign::Right, 9).id;
      backordered =
          d.field(det, "QuantityBackordered", 1900, 0, 750, "@n-14.4b", report::bind(v.backordered), HAlign::Right, 9).id;
      d.field(det, "ORD:UnitName", 2750, 0, 450, "@s8", report::bind(v.unit), HAlign::Left, 9);
      d.field(det, "ORD:ItemID", 3250, 0, 1000, "@s15", report::bind(v.itemId), HAlign::Left, 9);
      d.wrap(det, "ORD:Description", 4300, 0, 2100, report::bind(v.description), 9);
      d.field(det, "SerialNo", 6450, 0, 1650, "@s30", report::bind(v.serialNo), HAlign::Left, 9);
      d.wrap(text, "ORD:Text", 3250, 0, 4292, report::bind(v.text), 9);
      d.text(foot, 3500, 0, "Thank You", 12);
    }
  }
};

// The rows of one document and the page step: "Continued on next page." after every 32nd row
// that is not the last one.
struct Rows {
  struct Row {
    Id band;
    Values v;
  };
  std::vector<Row> rows;
};

// Prints pick tickets or packing slips, one per order. PrintDocuments sets up the letterhead and
// gathers the orders; printOrder then builds an order's complete row list in memory before
// printing, because the decimal places and the page steps depend on the whole list.
class TicketRun : public DocumentRun {
 public:
  TicketRun(bool pick) : DocumentRun(pick ? "PrintPickTicket" : "PrintPackSlip", form.rpt), pick_(pick), form(pick) {}
  // Filled by printOrder as orders are finished, and read by runTicket's callback to know whose
  // counts to raise.
  std::vector<Long> printedOrders;

  void PrintDocuments() override {
    const SYSTEMS_Rec s = companySettings();
    form.head.fill(s, COMPANYNAME.clip(), false);
    form.head.placeLogo(form.rpt, form.header, 490, 885, s, "SalesOrder");
    PDFFILENAME = dataFile(pick_ ? "Pick Ticket.pdf" : "Packing Slip.pdf");
    // The orders are gathered completely before the first is printed, so no scan of the order
    // table is under way while printOrder does its own reads.
    std::vector<ORHEADER_Rec> orders;
    // A value above zero is the id of a single order. If that order is not found, nothing is added
    // here.
    if (DECIMALVARIABLE.value() > Decimal(0)) {
      const Long id = static_cast<Long>(DECIMALVARIABLE.value().toInt64());
      ORHEADER_Rec o;
      if (db::find(o, &ORHEADER_Rec::KEYORDERID, [id](ORHEADER_Rec& k) { k.OrderID = id; })) orders.push_back(o);
    }
    // Selection by limits applies to pick tickets alone. A limits record with id 0 is taken as no
    // selection, so it adds no orders instead of adding the whole table.
    if (pick_ && !ReportFilter.blank()) {
      const ARLIMITS_Rec l = limitsOfReportFilter();
      if (l.LimitID != 0)
        db::forAll(&ORHEADER_Rec::KEYORDERID, [&](const ORHEADER_Rec& o) {
          if (orderPassesLimits(o, l, true)) orders.push_back(o);
        });
    }
    for (const ORHEADER_Rec& o : orders) printOrder(o);
  }

 private:
  void printOrder(const ORHEADER_Rec& o) {
    // The order number, dates and terms on the form are bound to this global record, so it is set
    // before the document begins.
    ORH = o;
    // The values common to the whole order. Each row starts as a copy of it, because the page
    // header reads its addresses from the same set as the rows do and must find them there
    // whichever row opens a page.
    Values base;
    addresses(o, base);
    // With one address for both, the left-hand block gets it in full and the right-hand one says
    // "Same". On the packing slip the left block is the ship-to, so the bill-to is copied across
    // first and overwritten afterwards; turning those steps round would print "Same" twice.
    if (!pick_ && o.ShipToSame) {
      base.ship[0] = base.customerName;
      base.ship[1] = base.lineOne;
      base.ship[2] = base.lineTwo;
      base.ship[3] = base.lineThree;
      base.customerName = "Same";
      base.lineOne = base.lineTwo = base.lineThree = "";
    } else if (pick_ && o.ShipToSame) {
      base.ship[0] = "Same";
      base.ship[1] = base.ship[2] = base.ship[3] = "";
    }
    // The value "O" gives Origin; anything else, a blank included, gives Destination.
    base.fob = o.FOB == "O" ? "Origin" : "Destination";
    base.todaysDate = TODAY();
    Rows rows;
    Decimal total(0);
    // Besides building a row this adds its weight to the order's total, so it should be called
    // once per item to pick. The assembly table below fills its rows by hand, which keeps the
    // components from being weighed twice.
    auto row = [&](Id band, const ORDETAIL_Rec& d, Decimal qty) {
      Rows::Row r{band, base};
      r.v.itemId = d.ItemID;
      r.v.description = d.Description;
      r.v.unit = d.UnitName;
      r.v.text = d.Text;
      r.v.locationArea = locationArea(d);
      r.v.quantityNeeded = qty;
      INMASTER_Rec m;
      const std::string item = d.ItemID.clip();
      // A row with no item id, or an item missing from the item master, keeps its weight unset and
      // adds nothing to the total.
      if (!item.empty() && db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = item; })) {
        // The weight keeps its decimals.
        r.v.weight = (Decimal(m.Weight) * qty).rounded(2);
        total = total + Decimal(r.v.weight);
      }
      return r;
    };
    const std::vector<ORDETAIL_Rec> own = linesOf(o.OrderID);
    const std::vector<ORASHD_Rec> bundles = bundlesOf(o.OrderID);
    for (const ORDETAIL_Rec& d : own) {
      // Skipped before the row is built, so such a line neither prints nor adds weight.
      if (d.Status == 3) continue;
      Rows::Row r = row(d.TextFlag ? form.text : form.det, d, Decimal::fromDouble(d.Quantity, 4));
      // The slip's figures are taken from the stored quantity again at five places, since the row
      // itself was built with four.
      if (!pick_) packFigures(r.v, d, Decimal::fromDouble(d.Quantity, 5));
      rows.rows.push_back(r);
    }
    // The components of the order's bundles follow its own lines as ordinary item rows, using
    // their extended quantity. The assembly table further down shows the plain quantity instead.
    for (const ORASHD_Rec& b : bundles)
      for (const ORDETAIL_Rec& d : partsOf(b.AssemblyID)) {
        Rows::Row r = row(form.det, d, Decimal::fromDouble(d.ExtQuantity, 4));
        if (!pick_) packFigures(r.v, d, Decimal::fromDouble(d.ExtQuantity, 5));
        rows.rows.push_back(r);
      }
    if (pick_) {
      bool firstBundle = true;
      for (const ORASHD_Rec& b : bundles) {
        // A blank row goes before each bundle, and the table's heading just before the first one.
        rows.rows.push_back({form.space, base});
        if (firstBundle) rows.rows.push_back({form.asmHeader, base});
        firstBundle = false;
        bool first = true;
        for (const ORDETAIL_Rec& d : partsOf(b.AssemblyID)) {
          Rows::Row r{form.asmDetail, base};
          r.v.locationArea = locationArea(d);
          INMASTER_Rec m;
          const std::string item = d.ItemID.clip();
          const bool found = !item.empty() && db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = item; });
          // The item id is put in front when the item master knows it: item "BR-20" described as
          // "Bracket" gives "(BR-20) Bracket". The text is cut to 60 characters, the size of the
          // member it goes into.
          r.v.description = found ? ("(" + item + ") " + d.Description.clip()).substr(0, 60) : d.Description.clip();
          r.v.quantityNeeded = Decimal::fromDouble(d.Quantity, 4);
          // The bundle's name and quantity go on its first component row; the rows after it leave
          // them as they are in the common values, so the bundle reads as one group.
          if (first) {
            r.v.bundleDescription = "(" + b.ItemID.clip() + ") " + b.Description.clip();
            r.v.bundleQty = b.Quantity;
          }
          first = false;
          rows.rows.push_back(r);
        }
      }
    }
    Document doc;
    doc.customer = o.CustomerID;
    doc.number = o.OrderNumber.clip();
    doc.emailAddress = "...";
    ARCUST_Rec c;
    const Long cid = o.CustomerID;
    if (cid != 0 && db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [cid](ARCUST_Rec& k) { k.CustomerID = cid; })) {
      if (!c.Email.blank()) doc.emailAddress = c.Email.clip();
      doc.emailName = c.Contact.blank() ? c.CustomerName.clip() : c.Contact.clip();
    }
    if (!pick_) {
      // A quantity that changes when rounded to four places has a fifth: 2.12345 does, 2.5 does
      // not. One such quantity in any column switches all three columns for this document. This
      // runs before printing because the picture applies to the whole slip.
      bool fifth = false;
      for (const Rows::Row& r : rows.rows)
        for (const Decimal q : {Decimal(r.v.required), Decimal(r.v.shipped), Decimal(r.v.backordered)})
          fifth = fifth || q != q.rounded(4);
      form.quantityPlaces(fifth);
    }
    // Loaded before the document begins, so the first page's header finds this order's addresses
    // and not the last values of the order before it.
    form.v = base;
    Begin(doc);
    // Counts the rows printed on the document, starting at 1. Blank rows and the table heading
    // skip the count. With 33 counted rows the "Continued" line follows the 32nd and one row goes
    // to the next page; with exactly 32 and nothing after them, the test on the index keeps it
    // from printing.
    int counter = 1;
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
      form.v = rows.rows[i].v;
      Print(rows.rows[i].band);
      if (rows.rows[i].band == form.space || rows.rows[i].band == form.asmHeader) continue;
      if (counter % 32 == 0 && i + 1 < rows.rows.size()) Print(form.falseFoot);
      ++counter;
    }
    // The set still holds the last row printed, so the common values are put back before the foot,
    // and the total, known only now, is added to them.
    form.v = base;
    form.v.totalWeight = total;
    // Both directions are needed because the form is reused: a prompt hidden for one order would
    // otherwise stay hidden for the next.
    if (pick_) {
      if (total.isZero()) form.rpt.hide(form.weightPrompt);
      else form.rpt.unhide(form.weightPrompt);
    }
    Print(form.foot);
    End();
    // Added after the document has ended, so an order is listed for counting once its printing is
    // complete.
    printedOrders.push_back(o.OrderID);
  }

  // Shipped and backordered from what the order's fulfilment recorded; the serial numbers
  // of the units shipped.
  static void packFigures(Values& v, const ORDETAIL_Rec& d, Decimal required) {
    v.required = required;
    v.shipped = Decimal::fromDouble(d.QuantityShipped, 5);
    v.backordered = Decimal::fromDouble(d.QuantityBackordered, 5);
    // The line's own serial comes first, then those of its shipments, leaving out zeros and
    // repeats: a line with serial 7 and shipments of 7 and 9 gives 7 and 9.
    std::vector<Long> ids;
    if (d.SerialID != 0) ids.push_back(d.SerialID);
    const Long line = d.DetailID;
    db::forEach(&ORSHIP_Rec::KEYDETAILID, [line](ORSHIP_Rec& k) { k.DetailID = line; },
                [line](const ORSHIP_Rec& r) { return r.DetailID == line; },
                [&](const ORSHIP_Rec& r) {
                  if (r.SerialID != 0 && std::find(ids.begin(), ids.end(), r.SerialID) == ids.end()) ids.push_back(r.SerialID);
                });
    std::string serials;
    for (Long id : ids) {
      INSERIAL_Rec s;
      if (db::find(s, &INSERIAL_Rec::KEYSERIALID, [id](INSERIAL_Rec& k) { k.SerialID = id; }))
        serials += (serials.empty() ? "" : "  ") + s.SerialNumber.clip();
    }
    // Serials are joined by two blanks and an id with no record is passed over. The member holds
    // 30 characters, which two serials of 14 fill exactly: 14 + 2 + 14.
    v.serialNo = serials;
  }

  bool pick_;

 public:
  TicketForm form;
};

void raiseTicketCounts(const std::vector<Long>& orders, bool pick) {
  // One transaction covers the whole run, so the counts of its orders are raised together or, when
  // a save fails, not at all.
  db::Transaction t({ORHEADER});
  for (Long id : orders) {
    const db::Read r = db::update(&ORHEADER_Rec::KEYORDERID, [id](ORHEADER_Rec& k) { k.OrderID = id; }, [pick](ORHEADER_Rec& o) {
      UShort& n = pick ? o.PickTicketCount : o.PackSlipCount;
      // Stops at 65535, the largest value the counter's type can hold; one more would wrap it
      // round to 0.
      if (n < 65535) n = static_cast<UShort>(n + 1);
      return true;
    });
    if (r.failed()) {
      // Nothing counted, and no user waits on the orders while this one reads why.
      t.rollback();
      ui::MESSAGE(r.error + " Saving ORHeader");
      return;
    }
  }
  t.commit();
}

void runTicket(bool pick) {
  TicketRun r(pick);
  const DocumentNames names = pick ? pickTicketNames() : packingSlipNames();
  r.named(names);
  r.emailSubject = names.kind + " from " + COMPANYNAME.clip();
  // The run is captured by reference because its list of printed orders is still empty here and
  // fills up during Run. A copy taken now would count nothing.
  r.counted = [&r, pick] { raiseTicketCounts(r.printedOrders, pick); };
  r.countedTable = &ORHEADER;
  r.Run();
}

}  // namespace

void PrintPickTicket() { runTicket(true); }
void PrintPackSlip() { runTicket(false); }

}  // namespace crv::ar
