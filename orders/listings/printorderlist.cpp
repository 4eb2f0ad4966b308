// The sales order listing: the orders a saved format selects, by customer name or number,
// in detail (addresses, lines, text lines, bundles with their components, on request each
// line's shipments, totals) or one line each with grand totals; the format's limits in the
// page footer; the same content as export lines.
#include <string>
#include <vector>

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

constexpr const char* kAmount = "@n-19_.2";
constexpr const char* kPrice = "@n-19_.2b";

constexpr int32_t kId = 0, kNumber = 500, kCustomer = 1350, kDate = 3100, kRep = 3550, kSubtotal = 4700,
                  kTax = 5300, kShipping = 5800, kOther = 6300, kTotal = 6800, kAmtW = 650;

class OrderListing : public ListingReport {
 public:
  explicit OrderListing(report::Report& r) : ListingReport("PrintOrderList", r, "P43$PROGRESSWINDOW") {
    countedTable = &ORHEADER;
    build();
  }

 private:
  void build() {
    frame({{kId, 450, "Order ID"},
           {kNumber, 800, "Order #"},
           {kCustomer, 1700, "Customer"},
           {kDate, 420, "Date"},
           {kRep, 1100, "Sales Rep"},
           {kSubtotal - 100, kAmtW + 100, "Item Subtotal", true},
           {kTax, kAmtW - 150, "Tax", true},
           {kShipping - 100, kAmtW - 50, "Shipping", true},
           {kOther - 100, kAmtW - 50, "Other", true},
           {kTotal - 100, kAmtW + 100, "Order Total", true}});
    report::Report& r = report();
    const int32_t w = width();

    summary_ = r.addDetail("?SUMMARY", 160);
    text(summary_, kId, 450, [this] { return Value(std::to_string(o_.OrderID)); });
    text(summary_, kNumber, 800, [this] { return Value(o_.OrderNumber.clip()); });
    text(summary_, kCustomer, 1700, [this] { return Value(bill_[0]); });
    text(summary_, kDate, 420, [this] { return Value(dateText(o_.OrderDate)); });
    text(summary_, kRep, 1100, [this] { return Value(o_.SalesRep.clip()); });
    amount(summary_, kSubtotal - 100, kAmtW, kAmount, [this] { return Value(orderAmount(0)); });
    amount(summary_, kTax - 150, kAmtW - 100, kAmount, [this] { return Value(orderAmount(1)); });
    amount(summary_, kShipping - 100, kAmtW - 50, kAmount, [this] { return Value(orderAmount(2)); });
    amount(summary_, kOther - 100, kAmtW - 50, kAmount, [this] { return Value(orderAmount(3)); });
    amount(summary_, kTotal - 100, kAmtW + 100, kAmount, [this] { return Value(orderAmount(4)); });

    summaryTotals_ = r.addDetail("?SUMMARYTOTALS", 220);
    r.addLine(summaryTotals_, kSubtotal - 100, 20, w, 20);
    amount(summaryTotals_, kSubtotal - 100, kAmtW, kAmount, [this] { return Value(totals_[0]); }, 50);
    amount(summaryTotals_, kTax - 150, kAmtW - 100, kAmount, [this] { return Value(totals_[1]); }, 50);
    amount(summaryTotals_, kShipping - 100, kAmtW - 50, kAmount, [this] { return Value(totals_[2]); }, 50);
    amount(summaryTotals_, kOther - 100, kAmtW - 50, kAmount, [this] { return Value(totals_[3]); }, 50);
    amount(summaryTotals_, kTotal - 100, kAmtW + 100, kAmount, [this] { return Value(totals_[4]); }, 50);

    header_ = r.addDetail("?ORDERHEADER", 1050);
    r.addLine(header_, 0, 20, w, 20);
    r.addLabel(header_, {0, 60, 1000, 150}, "Bill To").font.bold = true;
    r.addLabel(header_, {2100, 60, 1000, 150}, "Ship To").font.bold = true;
    for (int i = 0; i < 4; ++i) {
      text(header_, 0, 2000, [this, i] { return Value(bill_[static_cast<std::size_t>(i)]); }, 220 + i * 150);
      text(header_, 2100, 2000, [this, i] { return Value(ship_[static_cast<std::size_t>(i)]); }, 220 + i * 150);
    }
    r.addLabel(header_, {4200, 60, 800, 150}, "Order #:");
    text(header_, 4200, 900, [this] { return Value(o_.OrderNumber.clip()); }, 220);
    r.addLabel(header_, {4200, 370, 800, 150}, "Order ID:");
    text(header_, 4200, 900, [this] { return Value(std::to_string(o_.OrderID)); }, 520);
    const char* dateCaps[] = {"Order Date:", "Date Required:", "Date Released:"};
    for (int i = 0; i < 3; ++i) {
      r.addLabel(header_, {5200, 60 + i * 150, 800, 150}, dateCaps[i]);
      text(header_, 6000, 600, [this, i] {
        return Value(dateText(i == 0 ? o_.OrderDate : i == 1 ? o_.OrderRequiredDate : o_.OrderReleaseDate));
      }, 60 + i * 150);
    }
    r.addLabel(header_, {5200, 520, 800, 150}, "Description:");
    text(header_, 6000, w - 6000, [this] { return Value(o_.Description.clip().substr(0, 60)); }, 520);
    const char* shipCaps[] = {"Ship Via:", "Terms:", "Sales Rep:"};
    for (int i = 0; i < 3; ++i) {
      r.addLabel(header_, {6700, 60 + i * 150, 700, 150}, shipCaps[i]);
      text(header_, 7300, w - 7300, [this, i] {
        return Value(i == 0 ? o_.ShipVia.clip() : i == 1 ? o_.Terms.clip() : o_.SalesRep.clip());
      }, 60 + i * 150);
    }
    r.addLabel(header_, {0, 880, 1000, 150}, "Item ID").font.bold = true;
    r.addLabel(header_, {1000, 880, 1000, 150}, "Description").font.bold = true;
    r.addLabel(header_, {5000, 880, 600, 150}, "Quantity").align = report::HAlign::Right;
    r.addLabel(header_, {5800, 880, 600, 150}, "Unit Price").align = report::HAlign::Right;
    r.addLabel(header_, {w - 700, 880, 700, 150}, "Price").align = report::HAlign::Right;

    textLine_ = r.addDetail("?TEXTLINE", 150);
    text(textLine_, 1000, w - 1000, [this] { return Value(line_.description); });

    detail_ = r.addDetail("?ORDERDETAIL", 150);
    text(detail_, 0, 950, [this] { return Value(line_.item); });
    text(detail_, 1000, 3900, [this] { return Value(line_.description); });
    amount(detail_, 5000, 600, kAmount, [this] { return Value(line_.quantity); });
    amount(detail_, 5800, 600, kPrice, [this] { return Value(line_.price); });
    amount(detail_, w - 700, 700, kPrice, [this] { return Value(line_.amount); });

    fulfillment_ = r.addDetail("?FULFILLMENT", 150);
    text(fulfillment_, 1000, 800, [this] { return Value(shipPrompt_); });
    r.addLabel(fulfillment_, {1900, 0, 350, 150}, "Date:");
    text(fulfillment_, 2250, 600, [this] { return Value(dateText(shipDate_)); });
    r.addLabel(fulfillment_, {3000, 0, 600, 150}, "Quantity:");
    amount(fulfillment_, 3600, 600, kAmount, [this] { return Value(shipQuantity_); });

    fulfillmentTotal_ = r.addDetail("?FULFILLMENTTOTAL", 170);
    r.addLabel(fulfillmentTotal_, {1900, 0, 800, 150}, "Total Shipped:");
    amount(fulfillmentTotal_, 2700, 600, kAmount, [this] { return Value(shipped_); });
    r.addLabel(fulfillmentTotal_, {3500, 0, 700, 150}, "Backordered:");
    amount(fulfillmentTotal_, 4200, 600, kAmount, [this] { return Value(backordered_); });

    totalsBand_ = r.addDetail("?ORDERTOTALS", 900);
    r.addLine(totalsBand_, 5800, 20, w, 20);
    const char* totalCaps[] = {"Subtotal:", "Tax:", "Shipping:", "Other:", "Total:"};
    for (int i = 0; i < 5; ++i) {
      r.addLabel(totalsBand_, {5800, 60 + i * 160, 600, 150}, totalCaps[i]);
      amount(totalsBand_, w - 700, 700, kAmount, [this, i] { return Value(orderAmount(i)); }, 60 + i * 160);
    }
    amount(totalsBand_, 6200, 600, "@n8.3~%~b", [this] { return Value(o_.TaxPercent); }, 220);
  }

  Decimal orderAmount(int i) const {
    switch (i) {
      case 0: return Decimal(o_.OrderSubtotal);
      case 1: return Decimal(o_.Tax);
      case 2: return Decimal(o_.Shipping);
      case 3: return Decimal(o_.Other);
      default: return Decimal(o_.Amount);
    }
  }

  void body() override {
    ARLIMITS_Rec f = begin("Sales Order Listing.pdf", true);
    std::vector<std::string>& p = params();
    p.push_back("Sales > Sales Order > Reports > Sales Order Listing");
    p.push_back("Report Title: " + f.ReportTitle.clip());
    customerLimit(f);
    if (f.SelectedRef == 1)
      p.push_back("Order IDs from " + Decimal(f.RefFrom).toString(0) + " to " + Decimal(f.RefTo).toString(0));
    if (f.ChangeOrders == 1) p.push_back("Order Numbers from " + f.NameFrom.clip() + " to " + f.NameTo.clip());
    if (f.SelectedDates == 1)
      p.push_back(f.DateFrom == f.DateTo ? "Order Date: " + dateText(f.DateFrom)
                                         : "Order Dates between " + dateText(f.DateFrom) + " and " + dateText(f.DateTo));
    if (f.PayStatusOpen == 1) p.push_back("Includes Open Sales Orders");
    if (f.PayStatusReady == 1) p.push_back("Includes Partially Fulfilled Sales Orders");
    if (f.PayStatusPaid == 1) p.push_back("Includes Fulfilled Sales Orders");
    if (f.SortDetailByJob == 1) p.push_back("Includes Fulfillment Detail");
    for (const std::string& l : analysis::conditionLines(picks())) p.push_back(l);
    limitsDone();

    if (f.SelectedCustomers == 1 && f.CustomerTo == 0) f.CustomerTo = 99999999;
    if (f.SelectedRef == 1 && Decimal(f.RefTo).isZero()) f.RefTo = Decimal(99999999);
    if (f.SelectedDates == 1 && f.DateTo == 0) f.DateTo = TODAY() + 1000;
    if (f.ChangeOrders == 1 && f.NameTo.blank()) f.NameTo = std::string(50, 'Z');

    const bool detailed = f.ReportFormat.clip() != "S";
    withShipments_ = f.SortDetailByJob == 1;
    title_ = detailed ? "Detailed Sales Order Listing" : "Summary Sales Order Listing";
    if (detailed) hideCaptions();
    exportHead(detailed ? std::string()
                        : tabs({"Order ID", "Order #", "Customer", "Date", "Sales Rep", "Item Subtotal", "Tax",
                                "Shipping", "Other", "Order Total"}));

    const CustomerFilter customers(f, picks());
    const auto each = [&](const ORHEADER_Rec& o) {
      if (f.SelectedCustomers == 1 && (o.CustomerID < f.CustomerFrom || o.CustomerID > f.CustomerTo)) return;
      if (f.SelectedRef == 1 && (Decimal(static_cast<long long>(o.OrderID)) < Decimal(f.RefFrom) ||
                                 Decimal(static_cast<long long>(o.OrderID)) > Decimal(f.RefTo)))
        return;
      if (f.SelectedDates == 1 && (o.OrderDate < f.DateFrom || o.OrderDate > f.DateTo)) return;
      if (f.ChangeOrders == 1 && (o.OrderNumber.clip() < f.NameFrom.clip() || o.OrderNumber.clip() > f.NameTo.clip()))
        return;
      if ((f.PayStatusOpen == 0 && o.Status < 2) || (f.PayStatusReady == 0 && o.Status == 2) ||
          (f.PayStatusPaid == 0 && o.Status == 3))
        return;
      if (!customers.passes(o.CustomerID)) return;
      o_ = o;
      bill_ = billTo(o.CustomerID, o.CustName.clip(), o.CustAdd1.clip(), o.CustAdd2.clip(), o.CustCity.clip(),
                     o.CustState.clip(), o.CustZip.clip());
      ship_ = shipTo(o.ShipToSame != 0, o.ShipToName.clip(), o.ShipToAdd1.clip(), o.ShipToAdd2.clip(),
                     o.ShipToCity.clip(), o.ShipToState.clip(), o.ShipToZip.clip());
      if (detailed) {
        printDetailed();
      } else {
        print(summary_, tabs({std::to_string(o.OrderID), o.OrderNumber.clip(), bill_[0], dateText(o.OrderDate),
                              o.SalesRep.clip(), money(orderAmount(0)), money(orderAmount(1)), money(orderAmount(2)),
                              money(orderAmount(3)), money(orderAmount(4))}));
        for (std::size_t i = 0; i < 5; ++i) totals_[i] = totals_[i] + orderAmount(static_cast<int>(i));
      }
    };
    if (f.PrintOrder.clip() == "N") {
      const Long from = f.SelectedCustomers == 1 ? f.CustomerFrom : 0;
      const Long to = f.CustomerTo;
      const bool ranged = f.SelectedCustomers == 1;
      db::forEach(
          &ORHEADER_Rec::KEYCUSTOMERID, [from](ORHEADER_Rec& k) { k.CustomerID = from; },
          [ranged, to](const ORHEADER_Rec& o) { return !ranged || o.CustomerID <= to; }, each);
    } else {
      db::forAll(&ORHEADER_Rec::KEYCUSTOMERNAME, each);
    }
    if (!detailed)
      print(summaryTotals_, "\t\t\t\t\t" + money(totals_[0]) + "\t" + money(totals_[1]) + "\t" + money(totals_[2]) +
                                "\t" + money(totals_[3]) + "\t" + money(totals_[4]));
  }

  void printDetailed() {
    const ORHEADER_Rec& o = o_;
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
    db::forEach(
        &ORDETAIL_Rec::KEYORDERID, [id](ORDETAIL_Rec& k) { k.OrderID = id; },
        [id](const ORDETAIL_Rec& l) { return l.OrderID == id; },
        [&](const ORDETAIL_Rec& l) {
          if (l.TextFlag) {
            line_ = {"", l.Text.clip(), Decimal(0), Decimal(0), Decimal(0)};
            print(textLine_, l.Text.clip());
            return;
          }
          printLine(l.ItemID.clip(), l.Description.clip(), Decimal::fromDouble(l.Quantity, 2), Decimal(l.UnitPrice),
                    Decimal(l.Amount));
          shipments(l);
        });
    db::forEach(
        &ORASHD_Rec::KEYORDERID, [id](ORASHD_Rec& k) { k.OrderID = id; },
        [id](const ORASHD_Rec& b) { return b.OrderID == id; },
        [&](const ORASHD_Rec& b) {
          printLine(b.ItemID.clip(), (b.Description.clip() + " (Bundle)").substr(0, 60), Decimal(b.Quantity),
                    Decimal(b.UnitPrice), Decimal(b.Amount));
          const Long bundle = b.AssemblyID;
          db::forEach(
              &ORDETAIL_Rec::KEYASSEMBLYID, [bundle](ORDETAIL_Rec& k) { k.AssemblyID = bundle; },
              [bundle](const ORDETAIL_Rec& l) { return l.AssemblyID == bundle; },
              [&](const ORDETAIL_Rec& l) {
                printLine(("    " + l.ItemID.clip()).substr(0, 15), ("    " + l.Description.clip()).substr(0, 60),
                          Decimal::fromDouble(l.Quantity, 2), Decimal(l.UnitPrice), Decimal(l.Amount));
                shipments(l);
              });
        });
    const char* caps[] = {"Subtotal:", "", "Shipping:", "Other:", "Total:"};
    for (int i = 0; i < 5; ++i) {
      const std::string cap = i == 1 ? "Tax: " + analysis::columnText(Value(o.TaxPercent), "@n8.3~%~") : caps[i];
      const std::string line = std::string(8, '\t') + cap + "\t" + money(orderAmount(i));
      if (i == 0) print(totalsBand_, line);
      else analysis::exportLine(line);
    }
  }

  void shipments(const ORDETAIL_Rec& l) {
    if (!withShipments_) return;
    const Long detail = l.DetailID;
    bool first = true;
    db::forEach(
        &ORSHIP_Rec::KEYDETAILID, [detail](ORSHIP_Rec& k) { k.DetailID = detail; },
        [detail](const ORSHIP_Rec& s) { return s.DetailID == detail; },
        [&](const ORSHIP_Rec& s) {
          shipPrompt_ = first ? "Fulfillment" : "";
          first = false;
          shipDate_ = s.Date;
          shipQuantity_ = Decimal::fromDouble(s.QuantityShipped, 2);
          print(fulfillment_, tabs({"", "", "", "", "Fulfillment", "Date: " + dateText(s.Date), "Quantity:",
                                    money(shipQuantity_)}));
        });
    if (first) return;
    shipped_ = Decimal::fromDouble(l.QuantityShipped, 2);
    backordered_ = Decimal::fromDouble(l.QuantityBackordered, 2);
    print(fulfillmentTotal_,
          tabs({"", "", "", "", "", "", "Total Shipped:", money(shipped_), "Backordered:", money(backordered_)}));
  }

  void printLine(const std::string& item, const std::string& description, const Decimal& quantity,
                 const Decimal& price, const Decimal& amount) {
    line_ = {item, description, quantity, price, amount};
    print(detail_, tabs({"", "", "", "", item, description, "", money(quantity), money(price), money(amount)}));
  }

  struct Line {
    std::string item, description;
    Decimal quantity, price, amount;
  } line_;
  ORHEADER_Rec o_;
  Address bill_, ship_;
  std::array<Decimal, 5> totals_{};
  bool withShipments_ = false;
  std::string shipPrompt_;
  long shipDate_ = 0;
  Decimal shipQuantity_, shipped_, backordered_;
  report::Id summary_ = 0, summaryTotals_ = 0, header_ = 0, textLine_ = 0, detail_ = 0, fulfillment_ = 0,
             fulfillmentTotal_ = 0, totalsBand_ = 0;
};

}  // namespace

void PrintOrderList() {
  report::Report rpt;
  OrderListing run(rpt);
  run.RunFormat("Sales Order Listing.pdf", true);
}

}  // namespace crv::ar
