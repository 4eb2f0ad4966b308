// The sales order, the customer's service work order and the price quote: the user's work
// rows printed one document after another, each on pages of its own numbered "n of m" for
// that document, with its totals on its last page.
#include <string>
#include <vector>

#include "orders/printing/documentrun.h"
#include "orders/printing/formlayout.h"
#include "orders/printing/printprocs.h"
#include "orders/printing/workfiles.h"
#include "orders/printing/worksides.h"
#include "platform/db/rows.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orpdet.h"
#include "platform/suite/crvdata/or/orphead.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/or/orqpdet.h"
#include "platform/suite/crvdata/or/orqphead.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::ar {

namespace {

using namespace orderprint;
using report::HAlign;
using report::Rect;

// The recipient of a document: the customer's address ("..." when it has none) and its
// contact, or its name.
void recipientOf(Long customer, Document& d) {
  // The placeholder goes in before the lookup, so customer 0 and a customer that is not found both
  // return with "..." as the address. On those two paths emailName stays as the caller's Document
  // had it.
  d.emailAddress = "...";
  ARCUST_Rec c;
  if (customer == 0 || !db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [customer](ARCUST_Rec& k) { k.CustomerID = customer; }))
    return;
  if (!c.Email.blank()) d.emailAddress = c.Email.clip();
  d.emailName = c.Contact.blank() ? c.CustomerName.clip() : c.Contact.clip();
}

// The bill-to and ship-to lines of the standard form's header (the first address line of the
// order stands 10 further right).
template <class W>
void addresses(Draw& d, Id h, int line1x) {
  // This has to stay a reference. The fields are bound once, while the form is built, and printAll
  // later copies one header after another into this same buffer; fields bound to a local copy
  // would miss those headers.
  auto& b = W::headBuffer();
  const std::string p = std::string(W::HeadPrefix) + ":";
  // The bill-to and ship-to blocks share the rows 2583, 2771, 2958 and 3135, so a row moved on one
  // side has to move on the other to keep the two level.
  d.field(h, p + "CustName", 1250, 2583, 2188, "@s50", report::bind(b.CustName));
  d.field(h, p + "AddressLine1", line1x, 2771, 2604, "@s35", report::bind(b.AddressLine1));
  d.field(h, p + "AddressLine2", 1250, 2958, 2604, "@s35", report::bind(b.AddressLine2));
  d.field(h, p + "AddressLine3", 1250, 3135, 2604, "@s35", report::bind(b.AddressLine3));
  d.field(h, p + "ShipToName", 4760, 2583, 3500, "@s50", report::bind(b.ShipToName));
  d.field(h, p + "ShipToLine1", 4760, 2771, 3500, "@s50", report::bind(b.ShipToLine1));
  d.field(h, p + "ShipToLine2", 4760, 2958, 3500, "@s50", report::bind(b.ShipToLine2));
  d.field(h, p + "ShipToLine3", 4760, 3135, 3500, "@s50", report::bind(b.ShipToLine3));
}

// The totals on the standard form's last page.
template <class W>
void totalFields(Draw& d, Id band) {
  auto& b = W::headBuffer();
  const std::string p = std::string(W::HeadPrefix) + ":";
  // These offsets count from the top of the foot band, which StandardForm fixes at 8750, while the
  // captions stand on the form band, 250 down the page. The tax amount lands at 8750 + 385 = 9135
  // and its caption at 250 + 8917 = 9167, so moving one band means moving the other's contents.
  // The subtotal's name and value come from W; the other four members are named alike in both
  // headers.
  d.field(band, p + W::SubtotalName, 6625, 219, 1200, "@n-19.2", report::bind(W::subtotal(b)), HAlign::Right);
  d.field(band, p + "Tax", 6625, 385, 1200, "@n-19.2", report::bind(b.Tax), HAlign::Right);
  d.field(band, p + "Shipping", 6625, 552, 1200, "@n-19.2", report::bind(b.Shipping), HAlign::Right);
  d.field(band, p + "Other", 6625, 708, 1200, "@n-19.2", report::bind(b.Other), HAlign::Right);
  d.field(band, p + "Amount", 6625, 1031, 1200, "@n-19.2", report::bind(b.Amount), HAlign::Right);
}

// ---- the standard sales order and price quote --------------------------------------------

struct StandardForm {
  // Picks the layout in the constructor and the logo's name, and with them the bound buffers:
  // ORQPH and ORQPD for a quote, ORPH and ORPD for an order.
  bool quote;
  report::Report rpt;
  Letterhead head;
  Str<20> bigTitle;
  // The bands the run prints by, then the header band, which the logo needs after construction,
  // and the unit price control, whose picture pricesFor sets again for each document.
  Id det = 0, text = 0, foot = 0, header = 0, price = 0;

  // A quote and the order made from it print a price alike: four decimals, or five on a
  // document one of whose prices has a fifth, so no price prints other than it was entered.
  template <class W>
  void pricesFor(const std::vector<typename W::PDet>& lines) {
    // Rounding the price both ways and comparing finds a fifth decimal without being misled by the
    // noise of a double: 1.25 is 1.25 at either count of places, while 0.12345 differs from its
    // four-place value. One such line switches the whole document, so a price of 2.5 beside it
    // prints as 2.50000. An empty list keeps four places.
    bool fifth = false;
    for (const auto& l : lines)
      fifth = fifth || Decimal::fromDouble(W::priceOf(l), 5) != Decimal::fromDouble(W::priceOf(l), 4);
    // Set on either outcome because one form serves the whole run: otherwise a document that
    // follows one with five places would inherit its picture.
    rpt.control(price).picture = fifth ? "@n19.5b" : "@n19.4b";
  }

  // Kept out of the constructor because the settings are read later, in PrintDocuments, which
  // calls this before the first document is printed.
  void logo(const SYSTEMS_Rec& s) { head.placeLogo(rpt, header, 490, 885, s, quote ? "PriceQuote" : "SalesOrder"); }

  // Measurements are thousandths of an inch: 8500 is the width of Letter paper. The bands are made
  // first, since text and fields are placed by band id. Captions and frames go on the form band
  // and the header's values mostly on the header band, and the form starts 250 in and 250 down.
  // The quote number's caption at 4719, 1240 is therefore at 4969, 1490 on the page, level with
  // its value at 1479.
  explicit StandardForm(bool isQuote) : quote(isQuote) {
    rpt.setPaper(report::paper::Letter);
    Draw d{rpt};
    const Id h = header = rpt.setHeader(Rect{0, 0, 8500, 4750});
    // The row area ends at 4750 + 3896 = 8646, just above the totals box, whose top is at 250 +
    // 8438 = 8688 on the page. A taller area would let rows run into the totals.
    rpt.setDetailArea(Rect{0, 4750, 8500, 3896});
    rpt.setFooter(Rect{0, 9000, 8500, 2021});
    const Id f = rpt.setForm(Rect{250, 250, 8000, 10500});
    head.draw(d, h, 1250, 917);
    if (quote) {
      d.text(f, 5323, 302, "QUOTE", 36);
      const char* labels[4] = {"QUOTE DATE:", "QUOTE NUMBER:", "DATE NEEDED:", "QUOTE EXPIRES:"};
      const int ys[4] = {1031, 1240, 1448, 1667};
      for (int i = 0; i < 4; ++i) d.text(f, 4719, ys[i], labels[i], 8, true, 1073, HAlign::Right);
      d.field(h, "ORQPH:QuoteDate", 6260, 1271, 1000, "@d1b", report::bind(ORQPH.QuoteDate));
      d.field(h, "ORQPH:QuoteNumber", 6260, 1479, 1500, "@s20", report::bind(ORQPH.QuoteNumber));
      d.field(h, "ORQPH:QuoteRequiredDate", 6260, 1688, 1000, "@d1b", report::bind(ORQPH.QuoteRequiredDate));
      d.field(h, "ORQPH:QuoteExpirationDate", 6260, 1885, 1000, "@d1b", report::bind(ORQPH.QuoteExpirationDate));
      d.field(h, "ORQPH:Description", 5083, 2146, 3000, "@s60", report::bind(ORQPH.Description));
      d.text(f, 125, 2354, "QUOTED");
      d.text(f, 125, 2500, "FOR:");
      d.text(f, 3938, 2354, "SHIP");
      d.text(f, 3938, 2500, "TO:");
      addresses<QuoteWork>(d, h, 1250);
      d.field(h, "ORQPH:CustomerID", 229, 3990, 700, "@n_8", report::bind(ORQPH.CustomerID), HAlign::Right);
      d.field(h, "ORQPH:PurchaseOrder", 1375, 3990, 1157, "@s50", report::bind(ORQPH.PurchaseOrder));
      d.field(h, "ORQPH:SalesRep", 2625, 3990, 1417, "@s50", report::bind(ORQPH.SalesRep));
      d.field(h, "ORQPH:Terms", 4146, 3990, 1427, "@s20", report::bind(ORQPH.Terms));
      d.field(h, "ORQPH:ShipVia", 5719, 3990, 938, "@s20", report::bind(ORQPH.ShipVia));
      // "Destination" and "1 of 12" each fit their column (the header stands at the page's
      // corner, the form's captions and rules 250 in from it).
      d.field(h, "ORQPH:FOB", 6760, 3990, 720, "@s12", report::bind(ORQPH.FOB), HAlign::Centre);
      d.pageOf(h, Rect{7500, 3990, 625, report::AutoSize}, HAlign::Centre);
      const char* terms[7] = {"CUSTOMER ID", "PURCHASE ORDER", "SALES REPRESENTATIVE", "PAYMENT TERMS", "SHIP VIA", "F.O.B.", "PAGE"};
      // Left edges and widths of the captions, in form coordinates. The rules stand in the gaps
      // between them: the first caption ends at 146 + 823 = 969, the rule is at 1010 and the next
      // caption starts at 1021. Moving a column means changing the edge, the rule and the value's
      // field on the header band.
      const int tx[7] = {146, 1021, 2292, 3844, 5406, 6510, 7250}, tw[7] = {823, 1271, 1542, 1552, 1094, 729, 625};
      for (int i = 0; i < 7; ++i) d.text(f, tx[i], 3542, terms[i], 8, true, tw[i], HAlign::Centre);
      for (int x : {1010, 2292, 3833, 5396, 6500, 7240}) d.vrule(f, {x, 3500}, 479);
      const char* cols[5] = {"QUANTITY", "ITEM NUMBER", "DESCRIPTION", "UNIT PRICE", "EXTENSION"};
      const int cx[5] = {146, 1010, 2167, 5406, 6635}, cw[5] = {854, 1146, 3229, 1219, 1240};
      for (int i = 0; i < 5; ++i) d.text(f, cx[i], 4208, cols[i], 8, true, cw[i], HAlign::Centre);
      for (int x : {1000, 2156, 5396, 6625}) d.vrule(f, {x, 4115}, 271);
    } else {
      // The order's title is a bound field because it is taken from the company settings at run
      // time; OrderRun fills bigTitle before it prints. The quote's title is fixed text.
      d.field(f, "BIGTITLE", 3313, 302, 4667, "@s20", report::bind(bigTitle), HAlign::Centre, 36, true);
      d.text(f, 4458, 1031, "ORDER DATE:", 8, true, 1333, HAlign::Right);
      d.text(f, 4458, 1240, "ORDER NUMBER:", 8, true, 1333, HAlign::Right);
      d.text(f, 4458, 1448, "DATE NEEDED:", 8, true, 1333, HAlign::Right);
      d.field(h, "ORPH:OrderDate", 6260, 1271, 1000, "@d1b", report::bind(ORPH.OrderDate));
      d.field(h, "ORPH:OrderNumber", 6260, 1479, 1500, "@s20", report::bind(ORPH.OrderNumber));
      d.field(h, "ORPH:OrderRequiredDate", 6260, 1688, 1000, "@d1b", report::bind(ORPH.OrderRequiredDate));
      d.field(h, "ORPH:Description", 5083, 2208, 3000, "@s60", report::bind(ORPH.Description));
      d.text(f, 125, 2375, "BILL TO");
      d.text(f, 3792, 2375, "SHIP TO");
      addresses<OrderWork>(d, h, 1260);
      d.field(h, "ORPH:CustomerID", 292, 3990, 700, "@n_8", report::bind(ORPH.CustomerID), HAlign::Right);
      // The sales representative stands before the purchase order here, the other way round from
      // the quote, and the caption arrays below follow the same order. Swap fields and captions
      // together.
      d.field(h, "ORPH:SalesRep", 1375, 3990, 1375, "@s50", report::bind(ORPH.SalesRep));
      d.field(h, "ORPH:PurchaseOrder", 2875, 3990, 813, "@s20", report::bind(ORPH.PurchaseOrder));
      d.field(h, "ORPH:Terms", 3833, 3990, 1400, "@s20", report::bind(ORPH.Terms));
      d.field(h, "ORPH:ShipVia", 5563, 3990, 1156, "@s20", report::bind(ORPH.ShipVia));
      // "Destination" and "1 of 12" each fit their column (the header stands at the page's
      // corner, the form's captions and rules 250 in from it).
      d.field(h, "ORPH:FOB", 6760, 3990, 720, "@s12", report::bind(ORPH.FOB), HAlign::Centre);
      d.pageOf(h, Rect{7500, 3990, 625, report::AutoSize}, HAlign::Centre);
      const char* terms[7] = {"CUSTOMER ID", "SALES REPRESENTATIVE", "PO NUMBER", "PAYMENT TERMS", "SHIP VIA", "FOB", "PAGE"};
      const int tx[7] = {146, 1010, 2531, 3521, 5250, 6510, 7250}, tw[7] = {854, 1510, 979, 1719, 1250, 720, 625};
      for (int i = 0; i < 7; ++i) d.text(f, tx[i], 3531, terms[i], 8, true, tw[i], HAlign::Centre);
      for (int x : {1000, 2521, 3510, 5240, 6500, 7240}) d.vrule(f, {x, 3500}, 479);
      const char* cols[6] = {"QUANTITY", "ITEM NUMBER", "UNIT", "DESCRIPTION", "UNIT PRICE", "EXTENSION"};
      // The order has a UNIT column the quote lacks, paid for mostly by the description, whose
      // caption is 2854 wide here against 3229 there.
      const int cx[6] = {146, 1010, 2094, 2750, 5615, 6740}, cw[6] = {854, 1073, 646, 2854, 1115, 1135};
      for (int i = 0; i < 6; ++i) d.text(f, cx[i], 4208, cols[i], 8, true, cw[i], HAlign::Centre);
      for (int x : {1000, 2083, 2740, 5604, 6729}) d.vrule(f, {x, 4115}, 271);
    }
    // Both layouts share these frames, so a change here shows on orders and quotes alike. The rows
    // box ends at 4375 + 4063 = 8438, exactly where the totals box begins, and both have their
    // right edge at 7885 (135 + 7750 and 5531 + 2354), which makes them read as one frame.
    d.box(f, {135, 3500, 7750, 177});
    d.box(f, {135, 3667, 7750, 313}, 5);
    d.box(f, {135, 4115, 7750, 271});
    d.box(f, {135, 4375, 7750, 4063}, 5);
    d.box(f, {5531, 8438, 2354, 1323}, 5);
    d.vrule(f, {6687, 8437}, 1313, 5);
    const char* totals[4] = {"SUBTOTAL:", "SALES TAX:", "SHIPPING:", "OTHER:"};
    const int ty[4] = {8750, 8917, 9083, 9240};
    for (int i = 0; i < 4; ++i) d.text(f, 5531, ty[i], totals[i], 8, true, 1031, HAlign::Right);
    d.text(f, 5771, 9510, "TOTAL", 10, true, 646, HAlign::Centre);
    d.field(f, "REPORTFOOTERMESSAGE", quote ? 125 : 146, quote ? 8448 : 8458, quote ? 3094 : 2594, "@s100",
            report::bind(REPORTFOOTERMESSAGE), HAlign::Left, 6);

    det = rpt.addDetail("INVOICEDET", 200);
    text = rpt.addDetail("INVOICETEXTDET", 200);
    foot = rpt.addFixedDetail("INVOICEFTR", Rect{0, 8750, 8500, 1500});
    // The totals close a document: the page ends after them and the next one starts again at
    // number 1, so two documents do not share a page.
    rpt.band(foot).pageAfter = true;
    rpt.band(foot).pageAfterNumber = 1;
    if (quote) totalFields<QuoteWork>(d, foot);
    else totalFields<OrderWork>(d, foot);
    if (quote) {
      d.field(det, "ORQPD:QuoteQuantity", 0, 0, 900, "@n19.2b", report::bind(ORQPD.QuoteQuantity), HAlign::Right);
      d.field(det, "ORQPD:ItemID", 1354, 0, 1125, "@s15", report::bind(ORQPD.ItemID));
      d.wrap(det, "ORQPD:Description", 2490, 0, 3156, report::bind(ORQPD.Description));
      // The control's id is kept because the picture given here is just a starting value;
      // pricesFor replaces it before each document.
      price = d.field(det, "ORQPD:QuoteUnitPrice", 5344, 0, 1250, "@n19.4b", report::bind(ORQPD.QuoteUnitPrice), HAlign::Right).id;
      d.field(det, "ORQPD:QuoteAmount", 6625, 0, 1200, "@n-19.2b", report::bind(ORQPD.QuoteAmount), HAlign::Right);
      // Free text starts at the item column and ends where the description ends: 1354 + 4292 =
      // 5646 = 2490 + 3156. The order's text band keeps the same rule with 1333 + 4469 = 5802 =
      // 3052 + 2750.
      d.wrap(text, "ORQPD:Text", 1354, 10, 4292, report::bind(ORQPD.Text));
    } else {
      d.field(det, "ORPD:Quantity", 0, 0, 900, "@n-19.2b", report::bind(ORPD.Quantity), HAlign::Right);
      d.field(det, "ORPD:ItemID", 1333, 0, 1156, "@s15", report::bind(ORPD.ItemID));
      d.field(det, "ORPD:UnitName", 2438, 0, 600, "@s8", report::bind(ORPD.UnitName));
      d.wrap(det, "ORPD:Description", 3052, 0, 2750, report::bind(ORPD.Description));
      price = d.field(det, "ORPD:UnitPrice", 5531, 0, 1000, "@n19.4b", report::bind(ORPD.UnitPrice), HAlign::Right).id;
      d.field(det, "ORPD:Amount", 6625, 0, 1200, "@n-19.2b", report::bind(ORPD.Amount), HAlign::Right);
      d.wrap(text, "ORPD:Text", 1333, 10, 4469, report::bind(ORPD.Text));
    }
  }
};

// The user's work rows of one kind of document, each with its lines, in the header's key order.
template <class W, class F>
void forUserDocuments(F each) {
  using PHead = typename W::PHead;
  using PDet = typename W::PDet;
  // The work tables hold rows of more than one user, so the user's id is part of both reads below.
  // Stored and current id are clipped alike before they are compared, so trailing blanks cannot
  // cause a mismatch.
  const std::string user = USERID.clip();
  std::vector<PHead> heads;
  db::collect(heads, W::WorkOfDoc, [&](PHead& k) { k.UserID = user; },
              [&](const PHead& r) { return r.UserID.clip() == user; });
  for (const PHead& h : heads) {
    // A fresh list for each header. A header without lines still reaches the callback, with an
    // empty list, and so still gets its document and totals.
    std::vector<PDet> lines;
    const Long id = W::id(h);
    // Two assignments joined by a comma: the user and then the document number. W::doc has to
    // return a reference, because it is written through here and read through in the test below.
    db::collect(lines, W::LinesOfWork, [&](PDet& k) { k.UserID = user, W::doc(k) = id; },
                [&](const PDet& r) { return r.UserID.clip() == user && W::doc(r) == id; });
    each(h, lines);
  }
}

// A run of documents of one kind: each document's lines, then its totals, on pages of its own.
template <class W>
class DocumentsRun : public DocumentRun {
 public:
  using PHead = typename W::PHead;
  using PDet = typename W::PDet;
  DocumentsRun(const char* procedure, report::Report& rpt) : DocumentRun(procedure, rpt) {}

 protected:
  // `prepare` runs for each document once its header is in the buffer.
  template <class Form, class Prepare>
  void printAll(Form& form, Prepare prepare) {
    forUserDocuments<W>([&](const PHead& h, const std::vector<PDet>& lines) {
      // This copy comes first: the form's header fields are bound to the buffer, and the page
      // header must already find this document's values in it when printing begins.
      W::headBuffer() = h;
      prepare(h);
      // Decided at compile time by whether the form has a pricesFor. StandardForm does;
      // WorkOrderForm does not, so its prices keep the picture given in its constructor. The call
      // comes before the first line is printed because it changes how the lines look.
      if constexpr (requires { form.template pricesFor<W>(lines); }) form.template pricesFor<W>(lines);
      Document doc;
      doc.customer = h.CustomerID;
      doc.number = W::number(h);
      recipientOf(h.CustomerID, doc);
      Begin(doc);
      // The line buffer is filled before the band is printed, since the bands are bound to the
      // buffer and not to the list. Both bands read the same buffer; the row's text flag decides
      // whether it prints as free text or as an item with figures.
      for (const PDet& l : lines) {
        W::lineBuffer() = l;
        Print(l.TextFlag ? form.text : form.det);
      }
      // Printed once, after the loop and still inside the document, so the totals follow the last
      // line, or stand alone when there were no lines.
      Print(form.foot);
      End();
    });
  }
};

// Prints the standard sales order: it reads the settings, fills the title, letterhead and logo,
// builds the user's work rows and hands the form to printAll. The parts that are the same for the
// whole run are set once here, and the per-document parts come through the ORPH and ORPD buffers.
class OrderRun : public DocumentsRun<OrderWork> {
 public:
  OrderRun() : DocumentsRun("PrintOrder", form.rpt) {}
  StandardForm form{false};

  void PrintDocuments() override {
    // Read once and used for the title, the letterhead and the logo, so the three agree with each
    // other throughout the run.
    const SYSTEMS_Rec s = companySettings();
    form.bigTitle = UPPER(salesOrderTitle(s));
    form.head.fill(s, COMPANYNAME.clip(), true);
    form.logo(s);
    PDFFILENAME = dataFile("Sales Order.pdf");
    // Has to come before printAll, which finds its documents by reading the user's work rows.
    CreateORPrint();
    // Nothing to prepare: what this form shows of an order is bound straight to the header and
    // line buffers.
    printAll(form, [](const ORPHEAD_Rec&) {});
  }
};

// The quote's counterpart of OrderRun, over the quote's own work tables. It sets no title, because
// the quote layout has the word as fixed text.
class QuoteRun : public DocumentsRun<QuoteWork> {
 public:
  QuoteRun() : DocumentsRun("PrintQuote", form.rpt) {}
  StandardForm form{true};

  void PrintDocuments() override {
    const SYSTEMS_Rec s = companySettings();
    form.head.fill(s, COMPANYNAME.clip(), true);
    form.logo(s);
    PDFFILENAME = dataFile("Sales Quote.pdf");
    CreateQuotePrint();
    printAll(form, [](const ORQPHEAD_Rec&) {});
  }
};

// ---- the customer's service work order -----------------------------------------------------

const char* kFinePrint =
    "It is agreed that Seller will retain Title to any Equipment or Material furnished until FINAL & COMPLETE PAYMENT "
    "is made, and if settlement is not made as agreed, the Seller shall have the right to remove same and the Seller "
    "will be held harmless for any damages resulting from the removal thereof.\r\nNET DUE IN 10 DAYS IF NOT PAID AT "
    "THE TIME OF COMPLETION. VESSMONT ELECTRIC, INC. RESERVES THE RIGHT TO TAKE COLLECTION OR LEGAL ACTION ON PAST "
    "DUE ACCOUNTS. THAT THE CLIENT(S) SHALL STILL BE RESPONSIBLE FOR ANY ATTORNEY FEES, COLLECTION AGENCY FEES, "
    "COSTS OF COLLECTION, COURT COSTS & OTHER EXPENSES OR FEES.";

// A form of its own rather than a variant of StandardForm: it has no letterhead, logo or bound
// title, and much of it is blank grids and boxes with no field behind them. WorkOrderRun fills the
// string members, because the fields bound to them have no counterpart in the order's work row.
struct WorkOrderForm {
  report::Report rpt;
  Str<650> finePrint;
  // These four hold the current order's customer details and are overwritten for each document by
  // the callback in WorkOrderRun.
  Str<40> contact;
  Str<60> email;
  Str<20> phone, fax;
  Id det = 0, text = 0, foot = 0;

  WorkOrderForm() {
    rpt.setPaper(report::paper::Letter);
    Draw d{rpt};
    const Id h = rpt.setHeader(Rect{0, 0, 8500, 4750});
    // Rows start right under the black caption bar, which ends at 250 + 6120 + 208 = 6578 on the
    // page, and stop at 6580 + 2620 = 9200, just above the totals boxes at 250 + 8958 = 9208.
    rpt.setDetailArea(Rect{0, 6580, 8500, 2620});
    rpt.setFooter(Rect{0, 9000, 8500, 2021});
    const Id f = rpt.setForm(Rect{250, 250, 8000, 10500});
    d.pageOf(h, Rect{5031, 260, 3000, report::AutoSize}, HAlign::Right, "Page ");
    d.text(f, 3896, 62, "DATE:", 11);
    d.text(f, 3896, 250, "CUSTOMER PO #:", 11);
    d.text(f, 3896, 437, "WORK ORDER #:", 11);
    // Unlike the standard form, the order's header values stand on the form band here, together
    // with their captions, so both use the same origin and no 250 has to be added.
    d.field(f, "ORPH:OrderDate", 4469, 62, 800, "@d1", report::bind(ORPH.OrderDate), HAlign::Right);
    d.field(f, "ORPH:PurchaseOrder", 5365, 240, 813, "@s20", report::bind(ORPH.PurchaseOrder));
    d.field(f, "ORPH:OrderNumber", 5365, 448, 1500, "@s20", report::bind(ORPH.OrderNumber));
    d.text(f, 4000, 1333, "VESSMONT SERVICE GROUP", 9);
    d.text(f, 4000, 1469, "VESSMONT TECHNOLOGIES", 9);
    d.text(f, 4000, 1604, "VESSMONT SIGN GROUP", 9);
    d.text(f, 5583, 1333, "Remit to:", 8, true, 2250, HAlign::Centre);
    d.box(f, {219, 42, 3573, 2729});
    const char* labels[8] = {"BILL TO:", "Attn:", "Email:", "Phone:", "Fax:", "Job Location:", "Attn:", "Phone:"};
    const int ly[8] = {229, 948, 1125, 1302, 1479, 1656, 2365, 2531};
    for (int i = 0; i < 8; ++i) d.text(f, 385, ly[i], labels[i]);
    d.field(f, "ORPH:CustName", 1260, 229, 2500, "@s50", report::bind(ORPH.CustName));
    d.field(f, "ORPH:AddressLine1", 1260, 406, 2500, "@s50", report::bind(ORPH.AddressLine1));
    d.field(f, "ORPH:AddressLine2", 1260, 583, 2500, "@s50", report::bind(ORPH.AddressLine2));
    d.field(f, "ORPH:AddressLine3", 1260, 760, 2500, "@s50", report::bind(ORPH.AddressLine3));
    // Named like fields of the customer record but bound to this form's own strings. The first
    // "Attn:" and "Phone:" captions belong to these; the second pair belongs to the ship-to
    // contact further down.
    d.field(f, "ARC:Contact", 1260, 937, 2500, "@s40", report::bind(contact));
    d.field(f, "ARC:Email", 1260, 1115, 2500, "@s60", report::bind(email));
    d.field(f, "ARC:Phone", 1260, 1292, 2500, "@s20", report::bind(phone));
    d.field(f, "ARC:Fax", 1260, 1469, 2500, "@s20", report::bind(fax));
    d.field(f, "ORPH:ShipToName", 1260, 1646, 2500, "@s50", report::bind(ORPH.ShipToName));
    d.field(f, "ORPH:ShipToLine1", 1260, 1823, 2500, "@s50", report::bind(ORPH.ShipToLine1));
    d.field(f, "ORPH:ShipToLine2", 1260, 2000, 2500, "@s50", report::bind(ORPH.ShipToLine2));
    d.field(f, "ORPH:ShipToLine3", 1260, 2177, 2500, "@s50", report::bind(ORPH.ShipToLine3));
    d.field(f, "ORPH:ShipToContact", 1260, 2354, 2500, "@s20", report::bind(ORPH.ShipToContact));
    d.field(f, "ORPH:ShipToPhone", 1260, 2531, 2500, "@s20", report::bind(ORPH.ShipToPhone));
    d.box(f, {219, 2875, 3573, 1312});
    const char* times[5] = {"DATE", "TECHNICIAN", "IN", "OUT", "CUSTOMER SIGNATURE"};
    const int tx[5] = {219, 698, 1479, 1781, 2135}, tw[5] = {479, 781, 302, 354, 1657};
    for (int i = 0; i < 5; ++i) d.text(f, tx[i], 2948, times[i], 8, false, tw[i], HAlign::Centre);
    for (int x : {698, 1479, 1781, 2135}) d.vrule(f, {x, 2875}, 1312);
    // Five rules below the caption row give five empty lines, the last from 3937 to the bottom of
    // the box at 2875 + 1312 = 4187.
    for (int y : {3115, 3312, 3521, 3729, 3937}) d.hrule(f, {219, y}, 3573);
    d.text(f, 281, 4208, "*SERVICE CHARGE OF 1.75% ON ACCOUNTS PAST DUE 30 DAYS.", 7, false);
    d.wrap(f, "LOC:FINEPRINT", 271, 4365, 3521, report::bind(finePrint), 6);
    d.box(f, {3896, 1812, 3896, 3677});
    const char* status[5] = {"QUOTED", "T & M", "T & M NTE", "JOB COMPLETE", "JOB INCOMPLETE"};
    const int sy[5] = {1958, 2385, 2583, 2781, 2979};
    for (int i = 0; i < 5; ++i) {
      d.text(f, 3948, sy[i], status[i], 9);
      d.box(f, {5135, sy[i], 160, 160});
    }
    d.text(f, 5490, 1875, "OTHER CHARGES", 9);
    d.text(f, 5490, 2031, "EQUIP. USED      X", 9);
    d.text(f, 5479, 2667, "MILEAGE          X", 9);
    d.text(f, 6406, 2979, "TOTAL OTHER", 9);
    const char* labour[7] = {"DATE", "ELECTRICIAN", "ST", "1.5", "DT", "RATE", "AMOUNT"};
    // Eight edges for seven captions: each caption is as wide as the distance to the next edge, so
    // DATE gets 4344 - 3896 = 448. The last edge, 7792, is the right side of the frame, 3896 +
    // 3896.
    const int lx[8] = {3896, 4344, 5302, 5760, 6229, 6698, 7177, 7792};
    rpt.addBox(f, Rect{3896, 3187, 3896, 208}, report::Pen{1}, report::Black);
    for (int i = 0; i < 7; ++i) {
      report::Control& c = d.text(f, lx[i], 3219, labour[i], 8, true, lx[i + 1] - lx[i], HAlign::Centre);
      // The captions stand on a black bar, so they must be white to be seen. The item captions
      // further down are done the same way.
      c.font.colour = report::White;
    }
    d.text(f, 6094, 5292, "TOTAL LABOR", 10);
    d.text(f, 4146, 5646, "WORK ORDERED BY:", 7, false);
    d.text(f, 4146, 5917, "SIGNATURE:", 7, false);
    d.text(f, 240, 5396, "DESCRIPTION:", 9);
    d.wrap(f, "ORPH:Description", 1219, 5396, 2573, report::bind(ORPH.Description));
    d.box(f, {240, 6125, 7562, 2832});
    rpt.addBox(f, Rect{240, 6120, 7562, 208}, report::Pen{1}, report::Black);
    const char* cols[7] = {"QTY.", "UNIT", "ITEM ID", "DESCRIPTION", "SUPPLIER", "UNIT PRICE", "EXTENSION"};
    const int cx[8] = {240, 812, 1365, 2198, 4300, 5302, 6125, 7802};
    for (int i = 0; i < 7; ++i) {
      report::Control& c = d.text(f, cx[i], 6167, cols[i], 8, true, cx[i + 1] - cx[i], HAlign::Centre);
      c.font.colour = report::White;
    }
    for (int x : {5302, 6125, 6948}) d.vrule(f, {x, 6323}, 2632);
    d.box(f, {5302, 8958, 1646, 1000});
    d.box(f, {6948, 8958, 854, 1000});
    const char* totals[5] = {"SUBTOTAL", "SHIPPING", "OTHER", "SALES TAX", "TOTAL NOW DUE"};
    const int ty[5] = {9000, 9187, 9375, 9562, 9760};
    for (int i = 0; i < 5; ++i) d.text(f, 5385, ty[i], totals[i], 9, true, 1427, HAlign::Right);
    const char* costing[6] = {"Material", "Labor", "Other", "TOTAL", "Developed Gross Profit", "% - Gross Profit/Price"};
    const int cy[6] = {9010, 9198, 9375, 9562, 9750, 9927};
    for (int i = 0; i < 6; ++i) d.text(f, 271, cy[i], costing[i], 9, false);

    det = rpt.addDetail("INVOICEDET", 162);
    text = rpt.addDetail("INVOICETEXTDET", 162);
    // Fixed at 9100 so that the amounts meet the captions on the form: the subtotal prints at 9100
    // + 146 = 9246 beside a caption at 250 + 9000 = 9250. The order from top to bottom is
    // subtotal, shipping, other, tax, total, which differs from the standard form, where tax comes
    // second.
    foot = rpt.addFixedDetail("INVOICEFTR", Rect{0, 9100, 8500, 1500});
    rpt.band(foot).pageAfter = true;
    rpt.band(foot).pageAfterNumber = 1;
    d.field(det, "ORPD:Quantity", 0, 0, 800, "@n-19.2b", report::bind(ORPD.Quantity), HAlign::Right);
    d.field(det, "ORPD:UnitName", 1062, 0, 500, "@s8", report::bind(ORPD.UnitName));
    d.field(det, "ORPD:ItemID", 1615, 0, 802, "@s15", report::bind(ORPD.ItemID));
    d.wrap(det, "ORPD:Description", 2448, 0, 3031, report::bind(ORPD.Description));
    d.field(det, "ORPD:UnitPrice", 6031, 0, 1052, "@n19.2b", report::bind(ORPD.UnitPrice), HAlign::Right);
    d.field(det, "ORPD:Amount", 7083, 0, 875, "@n-19.2b", report::bind(ORPD.Amount), HAlign::Right);
    d.wrap(text, "ORPD:Text", 667, 10, 4823, report::bind(ORPD.Text));
    d.field(foot, "ORPH:OrderSubtotal", 6490, 146, 1473, "@n-19.2", report::bind(ORPH.OrderSubtotal), HAlign::Right);
    d.field(foot, "ORPH:Shipping", 6490, 333, 1473, "@n-19.2", report::bind(ORPH.Shipping), HAlign::Right);
    d.field(foot, "ORPH:Other", 6490, 521, 1473, "@n-19.2", report::bind(ORPH.Other), HAlign::Right);
    d.field(foot, "ORPH:Tax", 6490, 708, 1473, "@n-19.2", report::bind(ORPH.Tax), HAlign::Right);
    d.field(foot, "ORPH:Amount", 6490, 885, 1473, "@n-19.2", report::bind(ORPH.Amount), HAlign::Right);
  }
};

class WorkOrderRun : public DocumentsRun<OrderWork> {
 public:
  WorkOrderRun() : DocumentsRun("PrintOrderVessmont", form.rpt) {}
  WorkOrderForm form;

  void PrintDocuments() override {
    // Copied into the form because the field is bound to that member. The text is a little over
    // 600 characters and the member holds 650, so there is little room to lengthen it.
    form.finePrint = kFinePrint;
    PDFFILENAME = dataFile("Sales Order.pdf");
    CreateORPrint();
    printAll(form, [&](const ORPHEAD_Rec& h) {
      ARCUST_Rec c;
      // Cleared before the lookup so that an order with customer 0 overwrites the form's contact
      // details with blanks instead of showing those of the order printed before it.
      CLEAR(c);
      const Long id = h.CustomerID;
      if (id != 0) db::find(c, &ARCUST_Rec::KEYCUSTOMERID, [id](ARCUST_Rec& k) { k.CustomerID = id; });
      // The record is local to this callback, while the form's fields are read later, during
      // printing, so the values have to be copied into the form.
      form.contact = c.Contact;
      form.email = c.Email;
      form.phone = c.Phone;
      form.fax = c.Fax;
    });
  }
};

}  // namespace

void PrintOrder() {
  OrderRun r;
  // Fetched once, so the document names given to the run and the kind in the e-mail subject are
  // the same.
  const DocumentNames names = salesOrderNames();
  r.named(names);
  r.emailSubject = names.kind + " from " + COMPANYNAME.clip();
  // Handed over as a callback rather than called here, which leaves it to the run to raise the
  // print counts.
  r.counted = [] { raiseOrderPrintCounts(); };
  r.countedTable = &ORHEADER;
  r.Run();
}

void PrintOrderVessmont() {
  WorkOrderRun r;
  // A single order gets its number and the company in the file name: order 1001 gives "Sales Order
  // 1001 from", then the company name and ".pdf". Several orders in one file have no single number
  // to show, hence the plain name below.
  r.pdfOfOne = [](const Document& d) { return dataFile("Sales Order " + d.number + " from " + COMPANYNAME.clip() + ".pdf"); };
  r.pdfOfMany = "Sales Order.pdf";
  r.emailSubject = salesOrderTitle(companySettings()) + " from " + COMPANYNAME.clip();
  r.counted = [] { raiseOrderPrintCounts(); };
  r.countedTable = &ORHEADER;
  r.Run();
}

void PrintQuote() {
  QuoteRun r;
  r.named(priceQuoteNames());
  // The kind is written out here, where the two order procedures take theirs from salesOrderNames
  // or the company settings.
  r.emailSubject = "Price Quote from " + COMPANYNAME.clip();
  r.counted = [] { raiseQuotePrintCounts(); };
  r.countedTable = &ORQPHEAD;
  r.Run();
}

}  // namespace crv::ar
