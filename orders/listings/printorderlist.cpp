// The sales order listing: the orders a saved format selects, by customer name or number,
// in detail (addresses, lines, text lines, bundles with their components, on request each
// line's shipments, totals) or one line each with grand totals; the format's limits in the
// page footer; the same content as export lines.
#include <string>
#include <vector>

#include "orders/listings/documentlisting.h"
#include "orders/listings/listings.h"
#include "orders/listings/listingrun.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orship.h"

namespace crv::ar {

namespace {

using namespace listings;
using analysis::tabs;

// The captions and the summary fields share these x positions, so moving one moves the column and
// its heading together.
constexpr int32_t kId = 0, kNumber = 500, kCustomer = 1350, kDate = 3100, kRep = 3550;

// Builds all bands once, then body tests each order and prints it as one summary line or as a full
// document. The band fields read doc_, bill_, line_ and the shipment members through callbacks, so
// each print must follow the setting of the values it shows.
class OrderListing : public DocumentListing<ORHEADER_Rec, &ORHEADER_Rec::OrderSubtotal> {
 public:
  explicit OrderListing(report::Report& r) : DocumentListing("PrintOrderList", r, "P43$PROGRESSWINDOW", 4) {
    countedTable = &ORHEADER;
    build();
  }

 private:
  void build() {
    std::vector<Caption> captions{{kId, 450, "Order ID"},
                                  {kNumber, 800, "Order #"},
                                  {kCustomer, 1700, "Customer"},
                                  {kDate, 420, "Date"},
                                  {kRep, 1100, "Sales Rep"}};
    // Adds the amount columns to the list, so it has to come before frame, which lays out the
    // captions it is given.
    amountCaptions(captions, "Order Total");
    frame(captions);
    report::Report& r = report();
    const int32_t w = width();

    summary_ = r.addDetail("?SUMMARY", 160);
    text(summary_, kId, 450, [this] { return Value(std::to_string(doc_.OrderID)); });
    text(summary_, kNumber, 800, [this] { return Value(doc_.OrderNumber.clip()); });
    text(summary_, kCustomer, 1700, [this] { return Value(bill_[0]); });
    text(summary_, kDate, 420, [this] { return Value(dateText(doc_.OrderDate)); });
    text(summary_, kRep, 1100, [this] { return Value(doc_.SalesRep.clip()); });
    summaryAmounts(summary_);

    summaryTotalsBand();
    headerBand("?ORDERHEADER");
    // The three labels and the index in the last callback go together: 0 is the order date, 1 the
    // required date, 2 the release date.
    documentFields("Order", {"Order Date:", "Date Required:", "Date Released:"},
                   [](const ORHEADER_Rec& o) { return o.OrderNumber.clip(); },
                   [](const ORHEADER_Rec& o) { return o.OrderID; },
                   [](const ORHEADER_Rec& o, int i) { return i == 0 ? o.OrderDate : i == 1 ? o.OrderRequiredDate : o.OrderReleaseDate; },
                   std::string::npos);
    lineCaptions();

    textLine_ = r.addDetail("?TEXTLINE", 150);
    // Text runs from 1000 to the right edge, as a text line has no amount columns to leave room
    // for.
    text(textLine_, 1000, w - 1000, [this] { return Value(line_.description); });

    lineBand("?ORDERDETAIL");

    // One band per shipment; its prompt is a field, not a label, so that it can be blank after the
    // first shipment of a line.
    fulfillment_ = r.addDetail("?FULFILLMENT", 150);
    text(fulfillment_, 1000, 800, [this] { return Value(shipPrompt_); });
    r.addLabel(fulfillment_, {1900, 0, 350, 150}, "Date:");
    text(fulfillment_, 2250, 600, [this] { return Value(dateText(shipDate_)); });
    r.addLabel(fulfillment_, {3000, 0, 600, 150}, "Quantity:");
    amount(fulfillment_, 3600, 600, kAmount, [this] { return Value(shipQuantity_); });

    // Closes the shipments of one order line; shipments prints it only when at least one was
    // found.
    fulfillmentTotal_ = r.addDetail("?FULFILLMENTTOTAL", 170);
    r.addLabel(fulfillmentTotal_, {1900, 0, 800, 150}, "Total Shipped:");
    amount(fulfillmentTotal_, 2700, 600, kAmount, [this] { return Value(shipped_); });
    r.addLabel(fulfillmentTotal_, {3500, 0, 700, 150}, "Backordered:");
    amount(fulfillmentTotal_, 4200, 600, kAmount, [this] { return Value(backordered_); });

    totalsBand("?ORDERTOTALS");
  }

  void body() override {
    ARLIMITS_Rec f = beginDocuments("Sales Order Listing", "Order");
    std::vector<std::string>& p = params();
    if (f.PayStatusOpen == 1) p.push_back("Includes Open Sales Orders");
    if (f.PayStatusReady == 1) p.push_back("Includes Partially Fulfilled Sales Orders");
    if (f.PayStatusPaid == 1) p.push_back("Includes Fulfilled Sales Orders");
    if (f.SortDetailByJob == 1) p.push_back("Includes Fulfillment Detail");
    for (const std::string& l : analysis::conditionLines(picks())) p.push_back(l);
    limitsDone();
    // The limit texts are already made at this point, so nothing done to the ranges here shows in
    // the footer.
    openRanges(f);

    // Only "S" asks for the summary; a blank or any other value gives the detailed listing.
    const bool detailed = f.ReportFormat.clip() != "S";
    withShipments_ = f.SortDetailByJob == 1;
    title_ = detailed ? "Detailed Sales Order Listing" : "Summary Sales Order Listing";
    // The captions name the summary's columns, which do not fit the document layout. The detailed
    // export likewise gets no column line in its head, since each document writes its own.
    if (detailed) hideCaptions();
    exportHead(detailed ? std::string()
                        : tabs({"Order ID", "Order #", "Customer", "Date", "Sales Rep", "Item Subtotal", "Tax",
                                "Shipping", "Other", "Order Total"}));

    // Built once for the run, as it copies the customer list and the conditions out of the picks.
    const CustomerFilter customers(f, picks());
    // Called for the orders that walk delivers; a return leaves the order out of the listing and
    // its totals. The tests on the order's own fields come before the customer filter, which may
    // have to read the customer from the database.
    const auto each = [&](const ORHEADER_Rec& o) {
      // Both ends belong to the range: from 100 to 200 keeps customers 100 and 200.
      if (f.SelectedCustomers == 1 && (o.CustomerID < f.CustomerFrom || o.CustomerID > f.CustomerTo)) return;
      if (f.SelectedRef == 1 && (Decimal(static_cast<long long>(o.OrderID)) < Decimal(f.RefFrom) ||
                                 Decimal(static_cast<long long>(o.OrderID)) > Decimal(f.RefTo)))
        return;
      if (f.SelectedDates == 1 && (o.OrderDate < f.DateFrom || o.OrderDate > f.DateTo)) return;
      // Order numbers compare as text, character by character, so "10" comes before "9".
      if (f.ChangeOrders == 1 && (o.OrderNumber.clip() < f.NameFrom.clip() || o.OrderNumber.clip() > f.NameTo.clip()))
        return;
      // Status below 2 is open, 2 partially fulfilled and 3 fulfilled, each let through by its own
      // switch. With only PayStatusPaid set, an order of status 2 falls to the second test and one
      // of status 3 passes.
      if ((f.PayStatusOpen == 0 && o.Status < 2) || (f.PayStatusReady == 0 && o.Status == 2) ||
          (f.PayStatusPaid == 0 && o.Status == 3))
        return;
      if (!customers.passes(o.CustomerID)) return;
      // Comes before any printing, because the bands and printDetailed work from doc_, not from
      // the record passed in.
      take(o);
      if (detailed) {
        printDetailed();
      } else {
        // Amounts 0 to 4 follow the export head: item subtotal, tax, shipping, other and order
        // total.
        print(summary_, tabs({std::to_string(o.OrderID), o.OrderNumber.clip(), bill_[0], dateText(o.OrderDate),
                              o.SalesRep.clip(), money(amountOf(0)), money(amountOf(1)), money(amountOf(2)),
                              money(amountOf(3)), money(amountOf(4))}));
        addToTotals();
      }
    };
    walk(f, each);
    if (!detailed) printSummaryTotals(5);
  }

  void printDetailed() {
    const ORHEADER_Rec& o = doc_;
    // The header band prints once and carries the whole block on the page. The export needs five
    // lines for it, so the other four are queued directly, without printing a band again.
    print(header_, tabs({"Bill To:", "", "Ship To:", "", "Order #:", "Order Date:", dateText(o.OrderDate),
                         "Ship Via:", o.ShipVia.clip()}));
    analysis::exportLine(tabs({bill_[0], "", ship_[0], "", o.OrderNumber.clip(), "Date Required:",
                               dateText(o.OrderRequiredDate), "Terms:", o.Terms.clip()}));
    analysis::exportLine(tabs({bill_[1], "", ship_[1], "", "Order ID:", "Date Released:",
                               dateText(o.OrderReleaseDate), "Sales Rep:", o.SalesRep.clip()}));
    analysis::exportLine(
        tabs({bill_[2], "", ship_[2], "", std::to_string(o.OrderID), "Description", o.Description.clip()}));
    analysis::exportLine(
        tabs({bill_[3], "", ship_[3], "", "Item ID", "Description", "", "Quantity", "Unit Price", "Price"}));
    const Long id = o.OrderID;
    // Starts at the order's first line in key order and stops at the first record of another
    // order. Components of bundles are not expected here; they are reached through their
    // AssemblyID below.
    db::forEach(
        &ORDETAIL_Rec::KEYORDERID, [id](ORDETAIL_Rec& k) { k.OrderID = id; },
        [id](const ORDETAIL_Rec& l) { return l.OrderID == id; },
        [&](const ORDETAIL_Rec& l) {
          if (l.TextFlag) {
            // The band reads line_.description, so the text goes there; the zeros clear the
            // amounts of the line before.
            line_ = {"", l.Text.clip(), Decimal(0), Decimal(0), Decimal(0)};
            print(textLine_, l.Text.clip());
            // A text line has no price and no shipments, so it skips both steps below.
            return;
          }
          printLine(l.ItemID.clip(), l.Description.clip(), Decimal::fromDouble(l.Quantity, 2), Decimal(l.UnitPrice),
                    Decimal(l.Amount));
          shipments(l);
        });
    // Bundles follow the order's other lines, each one with its components directly under it.
    db::forEach(
        &ORASHD_Rec::KEYORDERID, [id](ORASHD_Rec& k) { k.OrderID = id; },
        [id](const ORASHD_Rec& b) { return b.OrderID == id; },
        [&](const ORASHD_Rec& b) {
          // The mark adds nine characters, so a description of up to 51 keeps it whole within the
          // 60 allowed.
          printLine(b.ItemID.clip(), (b.Description.clip() + " (Bundle)").substr(0, 60), Decimal(b.Quantity),
                    Decimal(b.UnitPrice), Decimal(b.Amount));
          const Long bundle = b.AssemblyID;
          db::forEach(
              &ORDETAIL_Rec::KEYASSEMBLYID, [bundle](ORDETAIL_Rec& k) { k.AssemblyID = bundle; },
              [bundle](const ORDETAIL_Rec& l) { return l.AssemblyID == bundle; },
              [&](const ORDETAIL_Rec& l) {
                // Four blanks set a component in under its bundle. They count toward the limits,
                // leaving 11 characters for the item ID and 56 for the description.
                printLine(("    " + l.ItemID.clip()).substr(0, 15), ("    " + l.Description.clip()).substr(0, 60),
                          Decimal::fromDouble(l.Quantity, 2), Decimal(l.UnitPrice), Decimal(l.Amount));
                shipments(l);
              });
        });
    printDocumentTotals(8);
  }

  // Prints the shipments of one order line and then its totals, or nothing if the format does not
  // ask for them or the line has none. It is called right after printLine, so they stand under
  // their line.
  void shipments(const ORDETAIL_Rec& l) {
    if (!withShipments_) return;
    const Long detail = l.DetailID;
    bool first = true;
    db::forEach(
        &ORSHIP_Rec::KEYDETAILID, [detail](ORSHIP_Rec& k) { k.DetailID = detail; },
        [detail](const ORSHIP_Rec& s) { return s.DetailID == detail; },
        [&](const ORSHIP_Rec& s) {
          // On the page only the first shipment carries the prompt; the export repeats it on each
          // line, so a line can be read by itself.
          shipPrompt_ = first ? "Fulfillment" : "";
          first = false;
          shipDate_ = s.Date;
          shipQuantity_ = Decimal::fromDouble(s.QuantityShipped, 2);
          print(fulfillment_, tabs({"", "", "", "", "Fulfillment", "Date: " + dateText(s.Date), "Quantity:",
                                    money(shipQuantity_)}));
        });
    // Still true when no shipment was found, so the totals band is left out.
    if (first) return;
    // Both figures come from the order line's own fields, not from adding up the shipments printed
    // above.
    shipped_ = Decimal::fromDouble(l.QuantityShipped, 2);
    backordered_ = Decimal::fromDouble(l.QuantityBackordered, 2);
    print(fulfillmentTotal_,
          tabs({"", "", "", "", "", "", "Total Shipped:", money(shipped_), "Backordered:", money(backordered_)}));
  }

  bool withShipments_ = false;
  // Values of the shipment being printed, overwritten for each one; the fulfillment bands read
  // them through callbacks.
  std::string shipPrompt_;
  long shipDate_ = 0;
  Decimal shipQuantity_, shipped_, backordered_;
  report::Id summary_ = 0, textLine_ = 0, fulfillment_ = 0, fulfillmentTotal_ = 0;
};

}  // namespace

void PrintOrderList() {
  // Must outlive the listing, whose bands are built on it, so it is declared first.
  report::Report rpt;
  OrderListing run(rpt);
  run.RunFormat("Sales Order Listing.pdf", true);
}

}  // namespace crv::ar
