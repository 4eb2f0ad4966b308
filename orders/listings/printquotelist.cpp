// The price quote listing: the quotes a saved format selects, by customer name or number, in
// detail (addresses, lines, bundles with their components, totals) or one line each with
// grand totals; the format's limits in the page footer; the same content as export lines.
#include <string>
#include <vector>

#include "orders/listings/documentlisting.h"
#include "orders/listings/listings.h"
#include "orders/listings/listingrun.h"
#include "orders/orderdata.h"
#include "platform/db/rows.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/picture.h"
#include "platform/suite/crvdata/ar/arlimits.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orqashd.h"
#include "platform/suite/crvdata/or/orqdet.h"
#include "platform/suite/crvdata/or/orqhead.h"

namespace crv::ar {

namespace {

using namespace listings;
using analysis::tabs;

// The columns of the summary line and the page header's captions.
constexpr int32_t kId = 0, kNumber = 450, kCustomer = 1300, kDate = 3000, kExpires = 3450, kRep = 3900;

// Works on one quote at a time: take() makes an accepted quote current in doc_ and bill_, and the
// bands laid out by build() read those members through closures. A band must therefore not be
// printed before take() has run.
class QuoteListing : public DocumentListing<ORQHEAD_Rec, &ORQHEAD_Rec::QuoteSubtotal> {
 public:
  explicit QuoteListing(report::Report& r) : DocumentListing("PrintQuoteList", r, "P73$PROGRESSWINDOW", 5) {
    countedTable = &ORQHEAD;
    // Called from this class's own constructor, after summary_ has had its zero initialiser, so
    // the band id that build() stores is kept.
    build();
  }

 private:
  void build() {
    // Each caption gives a left edge, a width and its text. The width has to stop short of the
    // next edge: the customer's 1300 + 1600 ends at 2900, before the date at 3000.
    std::vector<Caption> captions{{kId, 400, "Quote ID"},
                                  {kNumber, 800, "Quote #"},
                                  {kCustomer, 1600, "Customer"},
                                  {kDate, 420, "Date"},
                                  {kExpires, 420, "Expires"},
                                  {kRep, 750, "Sales Rep"}};
    amountCaptions(captions, "Quote Total");
    frame(captions);
    report::Report& r = report();

    summary_ = r.addDetail("?SUMMARY", 160);
    text(summary_, kId, 400, [this] { return Value(std::to_string(doc_.QuoteID)); });
    text(summary_, kNumber, 800, [this] { return Value(doc_.QuoteNumber.clip()); });
    text(summary_, kCustomer, 1650, [this] { return Value(bill_[0]); });
    text(summary_, kDate, 420, [this] { return Value(dateText(doc_.QuoteDate)); });
    text(summary_, kExpires, 420, [this] { return Value(dateText(doc_.QuoteExpirationDate)); });
    text(summary_, kRep, 780, [this] { return Value(doc_.SalesRep.clip()); });
    summaryAmounts(summary_);

    summaryTotalsBand();
    headerBand("?QUOTEHEADER");
    // The index follows the order of the labels: 0 is the date entered, 1 the date required, 2 the
    // expiration date. Reordering the labels means reordering that choice too.
    documentFields("Quote", {"Date Entered:", "Date Required:", "Expiration Date:"},
                   [](const ORQHEAD_Rec& q) { return q.QuoteNumber.clip(); },
                   [](const ORQHEAD_Rec& q) { return q.QuoteID; },
                   [](const ORQHEAD_Rec& q, int i) { return i == 0 ? q.QuoteDate : i == 1 ? q.QuoteRequiredDate : q.QuoteExpirationDate; },
                   20);
    lineCaptions();
    lineBand("?QUOTEDETAIL");

    totalsBand("?QUOTETOTALS");
  }

  void body() override {
    ARLIMITS_Rec f = beginDocuments("Price Quote Listing", "Quote");
    std::vector<std::string>& p = params();
    // The shared limits record lends its pay status fields to quotes: Open admits current ones,
    // Ready expired ones and Paid converted ones, as in the switch below.
    if (f.PayStatusOpen == 1) p.push_back("Includes Current Quotes");
    if (f.PayStatusReady == 1) p.push_back("Includes Expired Quotes");
    if (f.PayStatusPaid == 1) p.push_back("Includes Quotes Converted to Sales Orders");
    for (const std::string& l : analysis::conditionLines(picks())) p.push_back(l);
    limitsDone();
    openRanges(f);

    // Only S selects the summary; a blank or any other value prints in detail.
    const bool detailed = f.ReportFormat.clip() != "S";
    title_ = detailed ? "Detailed Quote Listing" : "Summary Quote Listing";
    if (detailed) hideCaptions();
    // The eleven headings must stay in step with the eleven values of the summary row below. A
    // detailed export gets its captions from printDetailed(), quote by quote.
    exportHead(detailed ? std::string()
                        : tabs({"Quote ID", "Quote #", "Customer", "Date", "Expires", "Sales Rep", "Item Subtotal", "Tax",
                                "Shipping", "Other", "Quote Total"}));

    const CustomerFilter customers(f, picks());
    // Read once, so a run that passes midnight still judges all its quotes against the same day.
    const Long today = TODAY();
    const auto each = [&](const ORQHEAD_Rec& q) {
      // Both ends of a range are included, here and in the three tests that follow.
      if (f.SelectedCustomers == 1 && (q.CustomerID < f.CustomerFrom || q.CustomerID > f.CustomerTo)) return;
      if (f.SelectedRef != 0 && (Decimal(static_cast<long long>(q.QuoteID)) < Decimal(f.RefFrom) ||
                                 Decimal(static_cast<long long>(q.QuoteID)) > Decimal(f.RefTo)))
        return;
      if (f.SelectedDates != 0 && (q.QuoteDate < f.DateFrom || q.QuoteDate > f.DateTo)) return;
      // Quote numbers are compared as text, not by value, so "10000" sorts before "7001".
      if (f.ChangeOrders != 0 && (q.QuoteNumber.clip() < f.NameFrom.clip() || q.QuoteNumber.clip() > f.NameTo.clip()))
        return;
      // The three kinds of quote as the quote list tells them apart.
      switch (classifyQuote(q.Status, q.QuoteExpirationDate, today)) {
        case QuoteClass::Current:
          if (f.PayStatusOpen == 0) return;
          break;
        case QuoteClass::Expired:
          if (f.PayStatusReady == 0) return;
          break;
        case QuoteClass::Converted:
          if (f.PayStatusPaid == 0) return;
          break;
      }
      if (!customers.passes(q.CustomerID)) return;
      // Only a quote that passed every test becomes current; doc_, bill_ and amountOf() refer to
      // it from here on.
      take(q);
      if (detailed) {
        printDetailed();
      } else {
        print(summary_, tabs({std::to_string(q.QuoteID), q.QuoteNumber.clip(), bill_[0], dateText(q.QuoteDate),
                              dateText(q.QuoteExpirationDate), q.SalesRep.clip(), money(amountOf(0)),
                              money(amountOf(1)), money(amountOf(2)), money(amountOf(3)),
                              money(amountOf(4))}));
        // Adds the current quote to the sums that printSummaryTotals(6) prints after the walk. The
        // 6 is the number of empty export columns before them, which puts the subtotal in the
        // seventh, under "Item Subtotal".
        addToTotals();
      }
    };
    walk(f, each);
    // The summary closes on its totals even when no quote was listed: a page of zero totals
    // says the format selected nothing, as the order summary does.
    if (!detailed) printSummaryTotals(6);
  }

  // Needs take() to have run. The header is a single band on the page but five rows in the export:
  // the first goes out with the band, the other four through exportLine(), with the quote's number
  // and ID each one row below its caption.
  void printDetailed() {
    const ORQHEAD_Rec& q = doc_;
    print(header_, tabs({"Bill To:", "", "Ship To:", "", "", "Quote #:", "Date Entered:", dateText(q.QuoteDate),
                         "Ship Via:", q.ShipVia.clip()}));
    analysis::exportLine(tabs({bill_[0], "", ship_[0], "", "", q.QuoteNumber.clip(), "Date Required:",
                               dateText(q.QuoteRequiredDate), "Terms:", q.Terms.clip()}));
    analysis::exportLine(tabs({bill_[1], "", ship_[1], "", "", "Quote ID:", "Expiration Date:",
                               dateText(q.QuoteExpirationDate), "Sales Rep:", q.SalesRep.clip()}));
    analysis::exportLine(tabs({bill_[2], "", ship_[2], "", "", std::to_string(q.QuoteID), "Description",
                               q.Description.clip()}));
    analysis::exportLine(tabs({bill_[3], "", ship_[3], "", "", "Item ID", "Description", "", "Quantity",
                               "Unit Price", "Price"}));
    const Long id = q.QuoteID;
    // The first function sets the key to look up, the second tells whether a row still belongs to
    // this quote, and the third prints it.
    db::forEach(
        &ORQDET_Rec::KEYQUOTEID, [id](ORQDET_Rec& k) { k.QuoteID = id; },
        [id](const ORQDET_Rec& l) { return l.QuoteID == id; },
        [&](const ORQDET_Rec& l) {
          // A text line shows its own text in place of an item description; either is cut to 60
          // characters to fit the line.
          printLine(l.ItemID.clip(), l.TextFlag ? l.Text.clip().substr(0, 60) : l.Description.clip(),
                    Decimal::fromDouble(l.QuoteQuantity, 2), Decimal(l.QuoteUnitPrice), Decimal(l.QuoteAmount));
        });
    db::forEach(
        &ORQASHD_Rec::KEYQUOTEID, [id](ORQASHD_Rec& k) { k.QuoteID = id; },
        [id](const ORQASHD_Rec& b) { return b.QuoteID == id; },
        [&](const ORQASHD_Rec& b) {
          // The bundle mark is added before the cut, so it counts towards the 60 characters.
          printLine(b.ItemID.clip(), (b.Description.clip() + " (Bundle)").substr(0, 60), Decimal(b.Quantity),
                    Decimal(b.UnitPrice), Decimal(b.Amount));
          const Long bundle = b.AssemblyID;
          db::forEach(
              &ORQDET_Rec::KEYASSEMBLYID, [bundle](ORQDET_Rec& k) { k.AssemblyID = bundle; },
              [bundle](const ORQDET_Rec& l) { return l.AssemblyID == bundle; },
              [&](const ORQDET_Rec& l) {
                // Components print with zero price and amount because the bundle's own line
                // already carries them. The four-space indent sets them beneath it.
                printLine(l.ItemID.clip(), ("    " + l.Description.clip()).substr(0, 60),
                          Decimal::fromDouble(l.QuoteQuantity, 2), Decimal(0), Decimal(0));
              });
        });
    printDocumentTotals(9);
  }

  report::Id summary_ = 0;
};

}  // namespace

void PrintQuoteList() {
  report::Report rpt;
  // The listing keeps using the report, so the report is declared first and destroyed last.
  QuoteListing run(rpt);
  run.RunFormat("Price Quote Listing.pdf", true);
}

}  // namespace crv::ar
