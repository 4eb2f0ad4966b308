// The backorder listing: the backordered lines of the sales orders not yet filled that a
// saved format selects, grouped under a heading per customer name, per customer number, or
// per item with the item's total; the format's limits in the page footer; the same content
// as export lines. The lines come from the database already in the listing's order, so the
// listing holds one line at a time however many there are.
#include <string>
#include <vector>

#include "frame/formats/selectionsql.h"
#include "orders/listings/listingrun.h"
#include "orders/listings/listings.h"
#include "platform/db/rows.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"

namespace crv::ar {

namespace {

using namespace listings;
using analysis::tabs;

// The export keeps a quantity's four places.
std::string quantityText(const Decimal& v) {
  // The four places are fixed here, unlike on the page, so exported quantities lose no part units.
  return analysis::columnText(Value(v), "@n-17.4");
}

// A quantity as the page shows it: two places, as the order documents show quantities, or the
// three or four a part unit needs ("2.50", "0.125"), thousands grouped with commas.
std::string shownQuantity(const Decimal& v) {
  // This text serves only to count the places needed. 12.3400 drops two zeros and ends at two
  // places, 0.1250 drops one and ends at three, 0.0625 keeps four; 5.0000 stops at two because of
  // the lower limit.
  std::string four = FORMAT(v, "@n-17.4");
  int places = 4;
  while (places > 2 && four.back() == '0') {
    four.pop_back();
    --places;
  }
  // Formats the value afresh with the places found, rather than using the shortened text.
  return analysis::columnText(Value(v), "@n-17." + std::to_string(places));
}

// One query delivers the lines in group order; body copies each into row_, prints a heading when
// the group changes, then the line. The bands' fields are callbacks on row_, the heading and total
// texts and totalQuantity_, so these must be set before the band is printed.
class BackorderListing : public ListingReport {
 public:
  explicit BackorderListing(report::Report& r) : ListingReport("PrintBackorderList", r, "P136$PROGRESSWINDOW") {
    countedTable = &ORHEADER;
    // Runs in the constructor's body, after the band ids have had their initial zeros, so the ids
    // stored by build stay.
    build();
  }

 private:
  void build() {
    // The order of this list fixes the indexes that body passes to setCaption: 4 is "Item ID" and
    // 5 is "Item Description".
    frame({{0, 450, "Order ID"},
           {500, 450, "Date"},
           {1000, 1600, "Order Description"},
           {2650, 1000, "Sales Rep"},
           {3700, 1000, "Item ID"},
           {4750, 1500, "Item Description"},
           {6300, 500, "Unit Name"},
           {6800, 1200, "Quantity Backordered", true}});
    report::Report& r = report();
    const int32_t w = width();

    heading_ = r.addDetail("?HEADING", 200);
    text(heading_, 0, 4000, [this] { return Value(heading_text_.substr(0, 50)); }, 30).font.bold = true;

    // Two line bands are built up front, and body picks one per run by the format's print order.
    custDetail_ = r.addDetail("?CUSTDETAIL", 150);
    detailColumns(custDetail_, false);
    itemDetail_ = r.addDetail("?ITEMDETAIL", 150);
    detailColumns(itemDetail_, true);

    totals_ = r.addDetail("?TOTALS", 250);
    text(totals_, 3700, 2500, [this] { return Value(totalTitle_.substr(0, 50)); }, 60);
    r.addHRule(totals_, {6900, 30}, w - 6900);
    amount(totals_, 6800, w - 6800, "", [this] { return Value(shownQuantity(totalQuantity_)); }, 60);
  }

  void detailColumns(report::Id band, bool byItem) {
    text(band, 0, 450, [this] { return Value(std::to_string(row_.order)); });
    text(band, 500, 450, [this] { return Value(dateText(row_.date)); });
    text(band, 1000, 1600, [this] { return Value(row_.orderDescription); });
    text(band, 2650, 1000, [this] { return Value(row_.salesRep); });
    if (byItem) {
      // The customer takes the place of both item columns: from 3700, 2550 wide, it ends at 6250,
      // just short of the unit at 6300.
      text(band, 3700, 2550, [this] { return Value(row_.customer); });
    } else {
      text(band, 3700, 1000, [this] { return Value(row_.item); });
      text(band, 4750, 1500, [this] { return Value(row_.description); });
    }
    text(band, 6300, 500, [this] { return Value(row_.unit); });
    amount(band, 6800, width() - 6800, "", [this] { return Value(shownQuantity(row_.quantity)); });
  }

  void body() override {
    ARLIMITS_Rec f = begin("Backorder List.pdf", true);
    std::vector<std::string>& p = params();
    p.push_back("Sales > Sales Order > Reports > Backorder Listing");
    p.push_back("Report Title: " + f.ReportTitle.clip());
    if (f.SelectedCustomers == 1)
      p.push_back("Customers from " + std::to_string(f.CustomerFrom) + " to " + std::to_string(f.CustomerTo));
    if (f.SelectedRef == 1)
      p.push_back("Order IDs from " + Decimal(f.RefFrom).toString(0) + " to " + Decimal(f.RefTo).toString(0));
    if (f.SelectedJobs == 1) p.push_back("Items from " + f.JobFrom.clip() + " to " + f.JobTo.clip());
    limitsDone();

    // Open range ends are filled in only after the limit texts are made, so the footer shows the
    // range as it was saved. A customer range from 500 to 0 prints as such but selects 500 to
    // 99999999.
    if (f.SelectedCustomers == 1 && f.CustomerTo == 0) f.CustomerTo = 99999999;
    if (f.SelectedJobs == 1 && f.JobTo.blank()) f.JobTo = std::string(10, 'Z');
    if (f.SelectedRef == 1 && Decimal(f.RefTo).isZero()) f.RefTo = Decimal(99999999);

    const std::string order = f.PrintOrder.clip();
    // "I" groups by item and "N" by customer number; any other value, blank included, groups by
    // customer name.
    const bool byItem = order == "I";
    if (byItem) {
      title_ = "Backorder Listing by Item ID";
      setCaption(4, "Customer");
      setCaption(5, "");
    } else {
      title_ = order == "N" ? "Backorder Listing by Customer ID" : "Backorder Listing by Customer Name";
    }
    // In item order the sixth column stays as an empty one, so the export has eight columns in
    // either layout.
    exportHead(tabs({"Order ID", "Date", "Order Description", "Sales Rep", byItem ? "Customer" : "Item ID",
                     byItem ? "" : "Item Description", "Unit Name", "Quantity Backordered"}));

    db::Connection* c = analysis::openedConnection({ORHEADER, ORDETAIL});
    // Without a connection the run ends here, with the export head written but no lines printed.
    if (!c) return;
    const db::Engine engine = c->engine();
    analysis::Sql q;
    // The reading loop below takes these columns by position, 0 for OrderID up to 9 for the
    // header's description. Adding or moving one means changing those numbers too.
    q.text =
        "SELECT h.\"OrderID\", h.\"CustomerID\", h.\"CustName\", h.\"OrderDate\", d.\"ItemID\", d.\"Description\","
        " d.\"UnitName\", d.\"QuantityBackordered\", h.\"SalesRep\", h.\"Description\""
        " FROM \"ORDETAIL\" d JOIN \"ORHEADER\" h ON h.\"OrderID\" = d.\"OrderID\"";
    // Filled orders are left out; bundle components (order 0) belong to no order here.
    q.where("h.\"Status\" <= 2 AND d.\"OrderID\" <> 0 AND d.\"Backorder\" <> 0 AND d.\"TextFlag\" = 0");
    if (f.SelectedCustomers != 0)
      q.where("h.\"CustomerID\" BETWEEN ? AND ?",
              {static_cast<std::int64_t>(f.CustomerFrom), static_cast<std::int64_t>(f.CustomerTo)});
    if (f.SelectedRef != 0)
      q.where("h.\"OrderID\" BETWEEN ? AND ?",
              {Decimal(f.RefFrom).toInt64(), Decimal(f.RefTo).toInt64()});
    if (f.SelectedJobs != 0) q.where("d.\"ItemID\" BETWEEN ? AND ?", {db::Param(f.JobFrom.clip()), db::Param(f.JobTo.clip())});
    // The sort key must agree with the group test in the loop, which compares a row only with the
    // one before it; otherwise a group would be split under several headings.
    const std::string key = byItem ? "d.\"ItemID\"" : order == "N" ? "h.\"CustomerID\"" : "h.\"CustName\"";
    // The order, sequence and detail numbers keep the lines of a group in a steady order.
    q.text += " ORDER BY " + key + ", h.\"OrderID\", d.\"SequenceNo\", d.\"DetailID\"";

    analysis::Cursor rows;
    rows.open(*c, q);
    // Needed because the first row may hold customer 0 or an empty name, which equals the starting
    // values below and would get no heading.
    bool first = true;
    std::string lastName, lastItem;
    Long lastCustomer = 0;
    totalQuantity_ = Decimal(0);
    while (rows.has) {
      const analysis::Row r{*rows.st, engine};
      row_.order = static_cast<Long>(r.num(0));
      const Long customer = static_cast<Long>(r.num(1));
      const std::string name = r.text(2);
      row_.customer = customerText(customer, name);
      row_.date = static_cast<long>(r.num(3));
      row_.item = r.text(4);
      row_.description = r.text(5).substr(0, 50);
      row_.unit = r.text(6);
      // Rounded to four places as a Decimal, so that adding many lines does not build up binary
      // fractions.
      row_.quantity = Decimal::fromDouble(rows.st->real(7), 4);
      row_.salesRep = r.text(8);
      row_.orderDescription = r.text(9).substr(0, 60);
      if (byItem) {
        if (first || row_.item != lastItem) {
          // The finished item's total has to print before totalTitle_ is replaced. Lines A 2, A 3,
          // B 1 give heading A, two lines, total 5, heading B, one line, and total 1 after the
          // loop.
          if (!first) itemTotal();
          INMASTER_Rec m;
          const std::string item = row_.item;
          db::find(m, &INMASTER_Rec::KEYITEMID, [&item](INMASTER_Rec& k) { k.ItemID = item; });
          // The description is used only if the record read really carries this ID; for an item
          // not on file the heading shows the ID alone.
          heading_text_ = "(" + row_.item + ") " + (m.ItemID.clip() == item ? m.Description.clip() : std::string());
          // The unit is that of the item's first line; each line also shows its own.
          if (!row_.unit.empty()) heading_text_ += "     Unit: " + row_.unit;
          totalTitle_ = "Total for " + row_.item + ":";
          print(heading_, heading_text_);
        }
      } else if (first || (order == "N" ? customer != lastCustomer : name != lastName)) {
        heading_text_ = row_.customer;
        print(heading_, heading_text_);
      }
      first = false;
      lastItem = row_.item;
      lastCustomer = customer;
      lastName = name;
      print(byItem ? itemDetail_ : custDetail_,
            tabs({std::to_string(row_.order), dateText(row_.date), row_.orderDescription, row_.salesRep,
                  byItem ? row_.customer : row_.item, byItem ? "" : row_.description, row_.unit,
                  quantityText(row_.quantity)}));
      totalQuantity_ = totalQuantity_ + row_.quantity;
      rows.next();
    }
    // No later row closes the last item, so its total is printed here.
    if (byItem) itemTotal();
  }

  void itemTotal() {
    print(totals_, tabs({"", "", "", "", "", totalTitle_, "", quantityText(totalQuantity_)}));
    // Cleared after printing, since the band's callback reads the total, so the next item starts
    // from zero.
    totalQuantity_ = Decimal(0);
  }

  struct Row {
    Long order = 0;
    long date = 0;
    std::string customer, item, description, unit, salesRep, orderDescription;
    Decimal quantity;
  } row_;
  // The page cuts these two texts to 50 characters, while the export gets them whole.
  std::string heading_text_, totalTitle_;
  Decimal totalQuantity_;
  report::Id heading_ = 0, custDetail_ = 0, itemDetail_ = 0, totals_ = 0;
};

}  // namespace

void PrintBackorderList() {
  // Declared before the listing, which works on it by reference, so it is also destroyed after it.
  report::Report rpt;
  BackorderListing run(rpt);
  run.RunFormat("Backorder List.pdf", true);
}

}  // namespace crv::ar
