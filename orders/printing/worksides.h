/*
 * Gives templates one set of names for two families of tables. copyHeader and copyLine move the
 * fields that orders and quotes name alike, while OrderWork and QuoteWork supply the record types,
 * keys, message texts and accessors for the rest. A work row is complete only after both halves
 * have run: the shared copy, then the matching own(). The choice is made at compile time, so a
 * member that a template uses has to exist under the same name and meaning in both structs.
 */
#pragma once
// The two kinds of printed document, orders and quotes, as the print work files and the
// fixed forms see them: the document's tables, its work tables and buffers, and the fields
// whose names differ between the two. The work-file build and the form runs are written once
// over these.
#include <string>

#include "orders/printing/workfiles.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orpdet.h"
#include "platform/suite/crvdata/or/orphead.h"
#include "platform/suite/crvdata/or/orqashd.h"
#include "platform/suite/crvdata/or/orqdet.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/or/orqpdet.h"
#include "platform/suite/crvdata/or/orqphead.h"

namespace crv::ar::orderprint {

// The header fields an order and a quote both carry, under the same names.
template <class PHead, class Head>
void copyHeader(PHead& h, const Head& o) {
  // The target is expected to be cleared beforehand, since the document id, number, dates and
  // subtotal are not touched here; own() fills them. The raw address fields are copied beside the
  // laid-out lines.
  h.CustomerID = o.CustomerID;
  h.CustName = o.CustName;
  h.CustAdd1 = o.CustAdd1;
  h.CustAdd2 = o.CustAdd2;
  h.CustCity = o.CustCity;
  h.CustState = o.CustState;
  h.CustZip = o.CustZip;
  // Composed once and kept, because the ship-to block below reuses the same three lines when the
  // goods go to the billing address.
  const Lines3 bill = addressLines(o.CustAdd1.clip(), o.CustAdd2.clip(), cityLine(o.CustCity.clip(), o.CustState.clip(), o.CustZip.clip()));
  h.AddressLine1 = bill.l1;
  h.AddressLine2 = bill.l2;
  h.AddressLine3 = bill.l3;
  h.CustPhone = o.CustPhone;
  h.CustFax = o.CustFax;
  h.CustEmail = o.CustEmail;
  h.ShipToSame = o.ShipToSame;
  h.ShipToAdd1 = o.ShipToAdd1;
  h.ShipToAdd2 = o.ShipToAdd2;
  h.ShipToCity = o.ShipToCity;
  h.ShipToState = o.ShipToState;
  h.ShipToZip = o.ShipToZip;
  // Any value other than 1 takes the stored ship-to address. With 1 the name and the laid-out
  // lines come from the billing side, while the raw ShipTo fields copied above keep what the
  // document stores, so the two can differ.
  if (o.ShipToSame == 1) {
    h.ShipToName = o.CustName;
    h.ShipToLine1 = bill.l1;
    h.ShipToLine2 = bill.l2;
    h.ShipToLine3 = bill.l3;
  } else {
    const Lines3 ship = addressLines(o.ShipToAdd1.clip(), o.ShipToAdd2.clip(),
                                     cityLine(o.ShipToCity.clip(), o.ShipToState.clip(), o.ShipToZip.clip()));
    h.ShipToName = o.ShipToName;
    h.ShipToLine1 = ship.l1;
    h.ShipToLine2 = ship.l2;
    h.ShipToLine3 = ship.l3;
  }
  h.Type = o.Type;
  h.Status = o.Status;
  h.Description = o.Description;
  h.Probability = o.Probability;
  h.ShipVia = o.ShipVia;
  // Just the code "O" becomes "Origin"; any other value, a blank one included, prints as
  // "Destination".
  h.FOB = o.FOB == "O" ? "Origin" : "Destination";
  h.Terms = o.Terms;
  h.SalesRep = o.SalesRep;
  h.PurchaseOrder = o.PurchaseOrder;
  h.Taxable = o.Taxable;
  h.TaxPercent = o.TaxPercent;
  h.TaxCode = o.TaxCode;
  h.Tax = o.Tax;
  h.Shipping = o.Shipping;
  h.Other = o.Other;
  h.Amount = o.Amount;
  // removeUserRows and raisePrintCounts pick header rows by this user, so a header without it
  // would be neither cleared nor counted.
  h.UserID = USERID;
  h.Notes = o.Notes;
}

// The line fields both carry.
template <class PDet, class Line>
void copyLine(PDet& p, const Line& d) {
  // Quantity, price, amount and document id are missing here because the two kinds name them
  // differently; own() adds them. The user is stamped later, in addWorkLine.
  p.DetailID = d.DetailID;
  p.Type = d.Type;
  p.ItemID = d.ItemID;
  p.Date = d.Date;
  p.Description = d.Description;
  p.UnitName = d.UnitName;
  p.Discount = d.Discount;
  p.Taxable = d.Taxable;
  p.LocationID = d.LocationID;
  p.BinID = d.BinID;
  p.Status = d.Status;
  p.SequenceNo = d.SequenceNo;
  p.TextFlag = d.TextFlag;
  p.Text = d.Text;
}

// The order side of the pair. Beyond what a quote carries, an order brings its ship-to contact and
// phone, billed state and PO number, and its lines bring backorder, serial and inventory marks.
// All of these are copied in own().
struct OrderWork {
  using Head = ORHEADER_Rec;
  using Line = ORDETAIL_Rec;
  using Bundle = ORASHD_Rec;
  using PHead = ORPHEAD_Rec;
  using PDet = ORPDET_Rec;
  static constexpr auto LinesOfDoc = &Line::KEYORDERID;
  static constexpr auto BundlesOfDoc = &Bundle::KEYORDERID;
  // These texts follow a database error directly, hence the leading space: an error "disk full" is
  // told as "disk full Reading ORDetail".
  static constexpr const char* ReadLines = " Reading ORDetail";
  static constexpr const char* ReadBundles = " Reading ORAsHd";
  static constexpr const char* AddHead = " Inserting ORPHead";
  static constexpr const char* AddLine = " Inserting ORPDet";
  // Each doc() comes in two forms. The reference lets a search set its key, as in W::doc(k) = id,
  // and the const form lets the matching test read the same field from a row. Both must name the
  // field that LinesOfDoc or BundlesOfDoc searches by.
  static Long& doc(Line& l) { return l.OrderID; }
  static Long doc(const Line& l) { return l.OrderID; }
  static Long& doc(Bundle& b) { return b.OrderID; }
  static Long doc(const Bundle& b) { return b.OrderID; }
  static Long& doc(PDet& d) { return d.OrderID; }
  static Long doc(const PDet& d) { return d.OrderID; }
  static PHead& headBuffer() { return ORPH; }
  static PDet& lineBuffer() { return ORPD; }
  static std::string number(const PHead& h) { return h.OrderNumber.clip(); }
  // Returned by reference because the sample build assigns through it.
  static Dec<15, 2>& subtotal(PHead& h) { return h.OrderSubtotal; }
  static constexpr const char* HeadPrefix = "ORPH";
  // What the sample order carries of its own.
  static void sample(PHead& h) {
    h.OrderID = SampleId;
    h.OrderNumber = "1234568790";
    h.OrderDate = h.OrderRequiredDate = h.OrderReleaseDate = TODAY();
    h.SalesRep = "Pat Example";
    h.PONumber = "22222222";
  }
  // Spells the name of the field that subtotal() returns; the two have to change together.
  static constexpr const char* SubtotalName = "OrderSubtotal";
  static constexpr auto LinesOfWork = &PDet::KEYORDERID;
  static Long id(const Head& h) { return h.OrderID; }
  static Long id(const PHead& h) { return h.OrderID; }
  static Long& doc(Head& h) { return h.OrderID; }
  // A reference into the record, so raisePrintCounts can change the count in place inside its
  // update.
  static UShort& printCount(Head& h) { return h.OrderPrintCount; }
  static constexpr auto WorkOfDoc = &PHead::KEYORDERID;
  static constexpr auto HeadOfDoc = &Head::KEYORDERID;
  static db::File headFile() { return ORHEADER; }
  static constexpr const char* SaveHead = " Saving ORHeader";
  static double quantityOf(const PDet& d) { return d.Quantity; }
  static double priceOf(const PDet& d) { return d.UnitPrice; }
  // Sets the three figures together, so a caller cannot renew the quantity and leave an old amount
  // behind. Bundles, components and sample lines all go through it.
  static void money(PDet& d, double quantity, double price, const Decimal& amount) {
    d.Quantity = quantity;
    d.UnitPrice = price;
    d.Amount = amount;
  }
  static void own(PHead& h, const Head& o) {
    h.OrderID = o.OrderID;
    h.OrderNumber = o.OrderNumber;
    h.ShipToContact = o.ShipToContact;
    // The work field gets at most 14 characters: "303-555-0188" has 12 and fits, while a number
    // followed by an extension loses its end.
    h.ShipToPhone = o.ShipToPhone.clip().substr(0, 14);
    h.Billed = o.Billed;
    h.OrderDate = o.OrderDate;
    h.OrderRequiredDate = o.OrderRequiredDate;
    h.OrderReleaseDate = o.OrderReleaseDate;
    h.OrderSubtotal = o.OrderSubtotal;
    h.PONumber = o.PONumber;
  }
  static void own(PDet& p, const Line& d) {
    p.OrderID = d.OrderID;
    // The stored price and amount pass through Decimal because money() takes the price as a double
    // and the amount as a Decimal.
    money(p, d.Quantity, Decimal(d.UnitPrice).toDouble(), Decimal(d.Amount));
    p.Backorder = d.Backorder;
    p.SerialID = d.SerialID;
    p.RelieveInventory = d.RelieveInventory;
  }
  // A component printed under its bundle keeps its unit and tax mark.
  static void component(PDet&) {}
};

// The quote side, with the same member names as OrderWork over the quote tables. The amounts live
// in QuoteQuantity, QuoteUnitPrice and QuoteAmount, and the dates include an expiration instead of
// a release.
struct QuoteWork {
  using Head = ORQHEAD_Rec;
  using Line = ORQDET_Rec;
  using Bundle = ORQASHD_Rec;
  using PHead = ORQPHEAD_Rec;
  using PDet = ORQPDET_Rec;
  static constexpr auto LinesOfDoc = &Line::KEYQUOTEID;
  static constexpr auto BundlesOfDoc = &Bundle::KEYQUOTEID;
  static constexpr const char* ReadLines = " Reading ORQDet";
  static constexpr const char* ReadBundles = " Reading ORQAsHd";
  static constexpr const char* AddHead = " Inserting ORQPHead";
  static constexpr const char* AddLine = " Inserting ORQPDet";
  static Long& doc(Line& l) { return l.QuoteID; }
  static Long doc(const Line& l) { return l.QuoteID; }
  static Long& doc(Bundle& b) { return b.QuoteID; }
  static Long doc(const Bundle& b) { return b.QuoteID; }
  static Long& doc(PDet& d) { return d.QuoteID; }
  static Long doc(const PDet& d) { return d.QuoteID; }
  static PHead& headBuffer() { return ORQPH; }
  static PDet& lineBuffer() { return ORQPD; }
  static std::string number(const PHead& h) { return h.QuoteNumber.clip(); }
  static Dec<15, 2>& subtotal(PHead& h) { return h.QuoteSubtotal; }
  static constexpr const char* HeadPrefix = "ORQPH";
  // What the sample quote carries of its own.
  static void sample(PHead& h) {
    h.QuoteID = SampleId;
    h.QuoteNumber = "1234568790";
    h.QuoteDate = h.QuoteRequiredDate = h.QuoteExpirationDate = TODAY();
    h.SalesRep = "Lee Example";
  }
  static constexpr const char* SubtotalName = "QuoteSubtotal";
  static constexpr auto LinesOfWork = &PDet::KEYQUOTEID;
  static Long id(const Head& h) { return h.QuoteID; }
  static Long id(const PHead& h) { return h.QuoteID; }
  static Long& doc(Head& h) { return h.QuoteID; }
  static UShort& printCount(Head& h) { return h.QuotePrintCount; }
  static constexpr auto WorkOfDoc = &PHead::KEYQUOTEID;
  static constexpr auto HeadOfDoc = &Head::KEYQUOTEID;
  static db::File headFile() { return ORQHEAD; }
  static constexpr const char* SaveHead = " Saving ORQHead";
  // buildDocument reads the quantity back through this before it zeroes a component's price, so it
  // must return the field that money() writes.
  static double quantityOf(const PDet& d) { return d.QuoteQuantity; }
  static double priceOf(const PDet& d) { return d.QuoteUnitPrice; }
  static void money(PDet& d, double quantity, double price, const Decimal& amount) {
    d.QuoteQuantity = quantity;
    d.QuoteUnitPrice = price;
    d.QuoteAmount = amount;
  }
  static void own(PHead& h, const Head& q) {
    // Copies no ship-to contact, phone or PO number, unlike the order's version; the work header
    // keeps what CLEAR left there.
    h.QuoteID = q.QuoteID;
    h.QuoteNumber = q.QuoteNumber;
    h.QuoteDate = q.QuoteDate;
    h.QuoteRequiredDate = q.QuoteRequiredDate;
    h.QuoteExpirationDate = q.QuoteExpirationDate;
    h.QuoteSubtotal = q.QuoteSubtotal;
  }
  static void own(PDet& p, const Line& d) {
    p.QuoteID = d.QuoteID;
    money(p, d.QuoteQuantity, Decimal(d.QuoteUnitPrice).toDouble(), Decimal(d.QuoteAmount));
  }
  // A component printed under its bundle shows neither unit, discount nor tax mark.
  static void component(PDet& c) {
    // Has to run after lineOf, which copies these three fields from the stored line and would
    // otherwise put them back.
    c.UnitName = "";
    c.Discount = Decimal(0);
    c.Taxable = 0;
  }
};

}  // namespace crv::ar::orderprint
