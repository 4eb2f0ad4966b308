#pragma once
// What the sales order and price quote listings share over their document's header (an order's
// ORHEADER, a quote's ORQHEAD): the summary's grand totals, the detailed header's bill-to and
// ship-to blocks, the line captions and the line band, the totals band, the walk by customer
// number or name, and the five amounts of a document. `Subtotal` is the header's item
// subtotal; `lead` the blank columns before a line's item in the export.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "orders/listings/listingrun.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/types.h"
#include "platform/suite/crvdata/ar/arlimits.h"

namespace crv::ar::listings {

// Thousands grouped with commas, as the other reports group them.
inline constexpr const char* kAmount = "@n-19.2";
inline constexpr const char* kPrice = "@n-19.2b";
// The amount columns of the summary line.
inline constexpr int32_t kSubtotal = 4700, kTax = 5300, kShipping = 5800, kOther = 6300, kTotal = 6800, kAmtW = 650;

template <class Head, auto Subtotal>
class DocumentListing : public ListingReport {
 public:
  DocumentListing(std::string procedure, report::Report& r, std::string progressWindow, int lead)
      : ListingReport(std::move(procedure), r, std::move(progressWindow)), lead_(lead) {}

 protected:
  // Item subtotal, tax, shipping, other, total.
  Decimal amountOf(int i) const {
    switch (i) {
      case 0: return Decimal(doc_.*Subtotal);
      case 1: return Decimal(doc_.Tax);
      case 2: return Decimal(doc_.Shipping);
      case 3: return Decimal(doc_.Other);
      default: return Decimal(doc_.Amount);
    }
  }

  // The run's start on the format row for `listing` ("Sales Order Listing") of documents of
  // `kind` ("Order"): the menu path, the title and the customer, id, number and date limit
  // texts. The caller adds its own limits, then calls limitsDone and openRanges.
  ARLIMITS_Rec beginDocuments(const std::string& listing, const std::string& kind) {
    ARLIMITS_Rec f = begin(listing + ".pdf", true);
    std::vector<std::string>& p = params();
    p.push_back("Sales > Sales Order > Reports > " + listing);
    p.push_back("Report Title: " + f.ReportTitle.clip());
    customerLimit(f);
    if (f.SelectedRef == 1)
      p.push_back(kind + " IDs from " + Decimal(f.RefFrom).toString(0) + " to " + Decimal(f.RefTo).toString(0));
    if (f.ChangeOrders == 1) p.push_back(kind + " Numbers from " + f.NameFrom.clip() + " to " + f.NameTo.clip());
    if (f.SelectedDates == 1)
      p.push_back(f.DateFrom == f.DateTo ? kind + " Date: " + dateText(f.DateFrom)
                                         : kind + " Dates between " + dateText(f.DateFrom) + " and " + dateText(f.DateTo));
    return f;
  }
  // A range chosen without its end runs to the last customer, id, date or number.
  static void openRanges(ARLIMITS_Rec& f) {
    if (f.SelectedCustomers == 1 && f.CustomerTo == 0) f.CustomerTo = 99999999;
    if (f.SelectedRef == 1 && Decimal(f.RefTo).isZero()) f.RefTo = Decimal(99999999);
    if (f.SelectedDates == 1 && f.DateTo == 0) f.DateTo = TODAY() + 1000;
    if (f.ChangeOrders == 1 && f.NameTo.blank()) f.NameTo = std::string(50, 'Z');
  }

  // The captions of the summary's five amount columns, the last named `total`.
  static void amountCaptions(std::vector<Caption>& captions, const char* total) {
    captions.push_back({kSubtotal - 100, kAmtW + 100, "Item Subtotal", true});
    captions.push_back({kTax, kAmtW - 150, "Tax", true});
    captions.push_back({kShipping - 100, kAmtW - 50, "Shipping", true});
    captions.push_back({kOther - 100, kAmtW - 50, "Other", true});
    captions.push_back({kTotal - 100, kAmtW + 100, total, true});
  }

  // The detailed header's document fields: its number and id under `kind` ("Order",
  // "Quote"), its three dates, description, shipping, terms and sales rep (each cut to `cut`).
  template <class Number, class Id, class Date>
  void documentFields(const std::string& kind, const std::array<const char*, 3>& dateCaps, Number number, Id id,
                      Date date, std::size_t cut) {
    report::Report& r = report();
    const int32_t w = width();
    r.addLabel(header_, {4200, 60, 800, 150}, kind + " #:");
    text(header_, 4200, 900, [this, number] { return Value(number(doc_)); }, 220);
    r.addLabel(header_, {4200, 370, 800, 150}, kind + " ID:");
    text(header_, 4200, 900, [this, id] { return Value(std::to_string(id(doc_))); }, 520);
    for (int i = 0; i < 3; ++i) {
      r.addLabel(header_, {5200, 60 + i * 150, 800, 150}, dateCaps[static_cast<std::size_t>(i)]);
      text(header_, 6000, 600, [this, date, i] { return Value(dateText(date(doc_, i))); }, 60 + i * 150);
    }
    r.addLabel(header_, {5200, 520, 800, 150}, "Description:");
    text(header_, 6000, w - 6000, [this] { return Value(doc_.Description.clip().substr(0, 60)); }, 520);
    const char* shipCaps[] = {"Ship Via:", "Terms:", "Sales Rep:"};
    for (int i = 0; i < 3; ++i) {
      r.addLabel(header_, {6700, 60 + i * 150, 700, 150}, shipCaps[i]);
      text(header_, 7300, w - 7300, [this, i, cut] {
        return Value((i == 0 ? doc_.ShipVia.clip() : i == 1 ? doc_.Terms.clip() : doc_.SalesRep.clip()).substr(0, cut));
      }, 60 + i * 150);
    }
  }

  // The summary line's five amounts.
  void summaryAmounts(report::Id band) {
    amount(band, kSubtotal - 100, kAmtW, kAmount, [this] { return Value(amountOf(0)); });
    amount(band, kTax - 150, kAmtW - 100, kAmount, [this] { return Value(amountOf(1)); });
    amount(band, kShipping - 100, kAmtW - 50, kAmount, [this] { return Value(amountOf(2)); });
    amount(band, kOther - 100, kAmtW - 50, kAmount, [this] { return Value(amountOf(3)); });
    amount(band, kTotal - 100, kAmtW + 100, kAmount, [this] { return Value(amountOf(4)); });
  }

  // The summary's grand totals under the amount columns.
  void summaryTotalsBand() {
    report::Report& r = report();
    summaryTotals_ = r.addDetail("?SUMMARYTOTALS", 220);
    r.addHRule(summaryTotals_, {kSubtotal - 100, 20}, width() - (kSubtotal - 100));
    amount(summaryTotals_, kSubtotal - 100, kAmtW, kAmount, [this] { return Value(totals_[0]); }, 50);
    amount(summaryTotals_, kTax - 150, kAmtW - 100, kAmount, [this] { return Value(totals_[1]); }, 50);
    amount(summaryTotals_, kShipping - 100, kAmtW - 50, kAmount, [this] { return Value(totals_[2]); }, 50);
    amount(summaryTotals_, kOther - 100, kAmtW - 50, kAmount, [this] { return Value(totals_[3]); }, 50);
    amount(summaryTotals_, kTotal - 100, kAmtW + 100, kAmount, [this] { return Value(totals_[4]); }, 50);
  }

  // The detailed header band with its bill-to and ship-to blocks.
  void headerBand(const char* name) {
    report::Report& r = report();
    header_ = r.addDetail(name, 1050);
    r.addHRule(header_, {0, 20}, width());
    r.addLabel(header_, {0, 60, 1000, 150}, "Bill To").font.bold = true;
    r.addLabel(header_, {2100, 60, 1000, 150}, "Ship To").font.bold = true;
    for (int i = 0; i < 4; ++i) {
      text(header_, 0, 2000, [this, i] { return Value(bill_[static_cast<std::size_t>(i)]); }, 220 + i * 150);
      text(header_, 2100, 2000, [this, i] { return Value(ship_[static_cast<std::size_t>(i)]); }, 220 + i * 150);
    }
  }

  // The line captions at the foot of the header band.
  void lineCaptions() {
    report::Report& r = report();
    const int32_t w = width();
    r.addLabel(header_, {0, 880, 1000, 150}, "Item ID").font.bold = true;
    r.addLabel(header_, {1000, 880, 1000, 150}, "Description").font.bold = true;
    r.addLabel(header_, {5000, 880, 600, 150}, "Quantity").align = report::HAlign::Right;
    r.addLabel(header_, {5800, 880, 600, 150}, "Unit Price").align = report::HAlign::Right;
    r.addLabel(header_, {w - 700, 880, 700, 150}, "Price").align = report::HAlign::Right;
  }

  void lineBand(const char* name) {
    const int32_t w = width();
    detail_ = report().addDetail(name, 150);
    text(detail_, 0, 950, [this] { return Value(line_.item); });
    text(detail_, 1000, 3900, [this] { return Value(line_.description); });
    amount(detail_, 5000, 600, kAmount, [this] { return Value(line_.quantity); });
    amount(detail_, 5800, 600, kPrice, [this] { return Value(line_.price); });
    amount(detail_, w - 700, 700, kPrice, [this] { return Value(line_.amount); });
  }

  void totalsBand(const char* name) {
    report::Report& r = report();
    const int32_t w = width();
    totalsBand_ = r.addDetail(name, 900);
    r.addHRule(totalsBand_, {5800, 20}, w - 5800);
    const char* totalCaps[] = {"Subtotal:", "Tax:", "Shipping:", "Other:", "Total:"};
    for (int i = 0; i < 5; ++i) {
      r.addLabel(totalsBand_, {5800, 60 + i * 160, 600, 150}, totalCaps[i]);
      amount(totalsBand_, w - 700, 700, kAmount, [this, i] { return Value(amountOf(i)); }, 60 + i * 160);
    }
    amount(totalsBand_, 6200, 600, "@n8.3~%~b", [this] { return Value(doc_.TaxPercent); }, 220);
  }

  // The documents in the format's order: by customer number (from the range's first when it
  // has one) or by customer name.
  template <class Each>
  void walk(const ARLIMITS_Rec& f, Each each) {
    if (f.PrintOrder.clip() == "N") {
      const Long from = f.SelectedCustomers == 1 ? f.CustomerFrom : 0;
      const Long to = f.CustomerTo;
      const bool ranged = f.SelectedCustomers == 1;
      db::forEach(
          &Head::KEYCUSTOMERID, [from](Head& k) { k.CustomerID = from; },
          [ranged, to](const Head& d) { return !ranged || d.CustomerID <= to; }, each);
    } else {
      db::forAll(&Head::KEYCUSTOMERNAME, each);
    }
  }

  // The document about to print, with its address blocks.
  void take(const Head& d) {
    doc_ = d;
    bill_ = billTo(d.CustomerID, d.CustName.clip(), d.CustAdd1.clip(), d.CustAdd2.clip(), d.CustCity.clip(),
                   d.CustState.clip(), d.CustZip.clip());
    ship_ = shipTo(d.ShipToSame != 0, d.ShipToName.clip(), d.ShipToAdd1.clip(), d.ShipToAdd2.clip(),
                   d.ShipToCity.clip(), d.ShipToState.clip(), d.ShipToZip.clip());
  }

  void addToTotals() {
    for (std::size_t i = 0; i < 5; ++i) totals_[i] = totals_[i] + amountOf(static_cast<int>(i));
  }
  // The grand totals, `gap` export columns in.
  void printSummaryTotals(int gap) {
    print(summaryTotals_, std::string(static_cast<std::size_t>(gap), '\t') + money(totals_[0]) + "\t" +
                              money(totals_[1]) + "\t" + money(totals_[2]) + "\t" + money(totals_[3]) + "\t" +
                              money(totals_[4]));
  }
  // The document's totals at the end of its detail, `gap` export columns in.
  void printDocumentTotals(int gap) {
    const char* caps[] = {"Subtotal:", "", "Shipping:", "Other:", "Total:"};
    for (int i = 0; i < 5; ++i) {
      const std::string cap = i == 1 ? "Tax: " + analysis::columnText(Value(doc_.TaxPercent), "@n8.3~%~") : caps[i];
      const std::string line = std::string(static_cast<std::size_t>(gap), '\t') + cap + "\t" + money(amountOf(i));
      if (i == 0) print(totalsBand_, line);
      else analysis::exportLine(line);
    }
  }

  void printLine(const std::string& item, const std::string& description, const Decimal& quantity,
                 const Decimal& price, const Decimal& amount) {
    line_ = {item, description, quantity, price, amount};
    print(detail_, std::string(static_cast<std::size_t>(lead_), '\t') +
                       analysis::tabs({item, description, "", money(quantity), money(price), money(amount)}));
  }

  struct Line {
    std::string item, description;
    Decimal quantity, price, amount;
  } line_;
  Head doc_;
  Address bill_, ship_;
  std::array<Decimal, 5> totals_{};
  report::Id summaryTotals_ = 0, header_ = 0, detail_ = 0, totalsBand_ = 0;

 private:
  int lead_;
};

}  // namespace crv::ar::listings
