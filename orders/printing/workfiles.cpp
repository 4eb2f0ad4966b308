#include "orders/printing/workfiles.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/runtime/datetime.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/strings.h"
#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/ar/arlimits.h"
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
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace orderprint {

std::string cityLine(const std::string& city, const std::string& state, const std::string& zip) {
  const std::string c = CLIP(city), s = CLIP(state);
  return (c.empty() ? s : c + ", " + s) + "  " + std::string(CLIP(zip));
}

Lines3 addressLines(const std::string& add1, const std::string& add2, const std::string& city) {
  Lines3 l{add1, std::string(CLIP(add2)).substr(0, 35), city.substr(0, 35)};
  if (l.l2.empty()) {
    l.l2 = l.l3;
    l.l3.clear();
  }
  return l;
}

SYSTEMS_Rec companySettings() {
  SYSTEMS_Rec s;
  CLEAR(s);
  db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  return s;
}

bool orderPassesLimits(const ORHEADER_Rec& o, const ARLIMITS_Rec& l, bool pickTicket) {
  if (l.SelectedJobs && (Decimal(static_cast<std::int64_t>(o.OrderID)) < Decimal(l.RefFrom) ||
                         Decimal(static_cast<std::int64_t>(o.OrderID)) > Decimal(l.RefTo)))
    return false;
  if (l.SelectedCustomers && l.CustomerType == "N" &&
      (o.CustomerID < l.CustomerFrom || o.CustomerID > l.CustomerTo))
    return false;
  if (l.SelectedCustomers && l.CustomerType == "A") {
    const std::string name = UPPER(o.CustName.clip());
    if (name < UPPER(l.NameFrom.clip()) || name > UPPER(l.NameTo.clip())) return false;
  }
  if (o.Status == 0) return false;
  if (o.Status == 1 && !l.PayStatusOpen) return false;
  if (o.Status == 2 && !l.PayStatusReady) return false;
  if (pickTicket) {
    if (o.Status > 2) return false;
    if (o.PickTicketCount != 0 && !l.PayStatusAsOf) return false;
  } else if (o.Status == 3 && !l.PayStatusUnposted) {
    return false;
  }
  return true;
}

ARLIMITS_Rec limitsOfReportFilter() {
  ARLIMITS_Rec l;
  CLEAR(l);
  const std::string id = ReportFilter.clip();
  if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) return l;
  const Long limitId = static_cast<Long>(std::stoll(id));
  if (!db::find(l, &ARLIMITS_Rec::KEYLIMITID, [limitId](ARLIMITS_Rec& k) { k.LimitID = limitId; })) CLEAR(l);
  return l;
}

}  // namespace orderprint

namespace {

using namespace orderprint;

// The company heading of the designer prints from the first settings row.
void fillCompanyHeading() {
  const SYSTEMS_Rec s = companySettings();
  CompanyName = s.CompanyName.clip();
  const std::string city = (s.City.blank() ? s.State.clip() : s.City.clip() + ", " + s.State.clip()) + "  " + s.Zip.clip();
  const std::string phone = s.PhoneOnForms ? "Phone: " + s.Phone.clip() : std::string();
  std::string l[4];
  if (!s.Address1.blank() && !s.Address2.blank()) {
    l[0] = s.Address1.clip();
    l[1] = s.Address2.clip();
    l[2] = city;
    l[3] = phone.substr(0, 25);
  } else if (!s.Address1.blank() || !s.Address2.blank()) {
    l[0] = s.Address1.blank() ? s.Address2.clip() : s.Address1.clip();
    l[1] = city;
    l[2] = phone;
  } else {
    l[0] = city;
    l[1] = phone;
  }
  CompanyLine1 = l[0].substr(0, 40);
  CompanyLine2 = l[1].substr(0, 40);
  CompanyLine3 = l[2].substr(0, 40);
  CompanyLine4 = l[3].substr(0, 25);
}

// A failed write ends the build: the message, and nothing of it is kept.
bool written(const db::Read& r, const char* what) {
  if (!r.failed()) return true;
  ui::MESSAGE(r.error + what);
  return false;
}

template <class Head, class Line, class HeadKey, class LineKey>
bool removeUserRows(HeadKey Head::*headKey, LineKey Line::*lineKey, const char* headWhat, const char* lineWhat) {
  const std::string user = USERID.clip();
  std::vector<std::int64_t> lines, heads;
  const db::Read a = db::positions(
      lines, lineKey, [&](Line& k) { k.UserID = user; }, [&](const Line& r) { return r.UserID.clip() == user; });
  if (!written(a, lineWhat)) return false;
  for (std::int64_t at : lines)
    if (!written(db::removeAt<Line>(at), lineWhat)) return false;
  const db::Read b = db::positions(
      heads, headKey, [&](Head& k) { k.UserID = user; }, [&](const Head& r) { return r.UserID.clip() == user; });
  if (!written(b, headWhat)) return false;
  for (std::int64_t at : heads)
    if (!written(db::removeAt<Head>(at), headWhat)) return false;
  return true;
}

const char* kSampleText =
    "This is a sample text line. The quick brown fox jumps over the lazy dog. Four score and seven years ago. We the "
    "people of the United States. I have a dream.";

// ---- orders ---------------------------------------------------------------------------------

bool addOrderLine(ORPDET_Rec d) {
  d.UserID = USERID;
  return written(db::add(d), " Inserting ORPDet");
}

bool buildOrder(const ORHEADER_Rec& o) {
  ORPHEAD_Rec h;
  CLEAR(h);
  h.OrderID = o.OrderID;
  h.OrderNumber = o.OrderNumber;
  h.CustomerID = o.CustomerID;
  h.CustName = o.CustName;
  h.CustAdd1 = o.CustAdd1;
  h.CustAdd2 = o.CustAdd2;
  h.CustCity = o.CustCity;
  h.CustState = o.CustState;
  h.CustZip = o.CustZip;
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
  h.ShipToContact = o.ShipToContact;
  h.ShipToPhone = o.ShipToPhone.clip().substr(0, 14);
  h.Type = o.Type;
  h.Status = o.Status;
  h.Billed = o.Billed;
  h.OrderDate = o.OrderDate;
  h.OrderRequiredDate = o.OrderRequiredDate;
  h.OrderReleaseDate = o.OrderReleaseDate;
  h.Description = o.Description;
  h.Probability = o.Probability;
  h.ShipVia = o.ShipVia;
  h.FOB = o.FOB == "O" ? "Origin" : "Destination";
  h.Terms = o.Terms;
  h.SalesRep = o.SalesRep;
  h.PurchaseOrder = o.PurchaseOrder;
  h.OrderSubtotal = o.OrderSubtotal;
  h.Taxable = o.Taxable;
  h.TaxPercent = o.TaxPercent;
  h.TaxCode = o.TaxCode;
  h.Tax = o.Tax;
  h.Shipping = o.Shipping;
  h.Other = o.Other;
  h.Amount = o.Amount;
  h.PONumber = o.PONumber;
  h.UserID = USERID;
  h.Notes = o.Notes;

  const Long id = o.OrderID;
  std::vector<ORDETAIL_Rec> lines;
  if (!written(db::collect(lines, &ORDETAIL_Rec::KEYORDERID, [id](ORDETAIL_Rec& k) { k.OrderID = id; },
                           [id](const ORDETAIL_Rec& r) { return r.OrderID == id; }),
               " Reading ORDetail"))
    return false;
  auto lineOf = [](const ORDETAIL_Rec& d) {
    ORPDET_Rec p;
    CLEAR(p);
    p.DetailID = d.DetailID;
    p.OrderID = d.OrderID;
    p.Type = d.Type;
    p.ItemID = d.ItemID;
    p.Date = d.Date;
    p.Description = d.Description;
    p.Quantity = d.Quantity;
    p.UnitPrice = Decimal(d.UnitPrice).toDouble();
    p.UnitName = d.UnitName;
    p.Amount = d.Amount;
    p.Discount = d.Discount;
    p.Taxable = d.Taxable;
    p.LocationID = d.LocationID;
    p.BinID = d.BinID;
    p.Status = d.Status;
    p.Backorder = d.Backorder;
    p.SerialID = d.SerialID;
    p.RelieveInventory = d.RelieveInventory;
    p.SequenceNo = d.SequenceNo;
    p.TextFlag = d.TextFlag;
    p.Text = d.Text;
    return p;
  };
  for (const ORDETAIL_Rec& d : lines)
    if (!addOrderLine(lineOf(d))) return false;
  std::vector<ORASHD_Rec> bundles;
  if (!written(db::collect(bundles, &ORASHD_Rec::KEYORDERID, [id](ORASHD_Rec& k) { k.OrderID = id; },
                           [id](const ORASHD_Rec& r) { return r.OrderID == id; }),
               " Reading ORAsHd"))
    return false;
  for (const ORASHD_Rec& b : bundles) {
    std::vector<ORDETAIL_Rec> parts;
    const Long a = b.AssemblyID;
    if (!written(db::collect(parts, &ORDETAIL_Rec::KEYASSEMBLYID, [a](ORDETAIL_Rec& k) { k.AssemblyID = a; },
                             [a](const ORDETAIL_Rec& r) { return r.AssemblyID == a; }),
                 " Reading ORDetail"))
      return false;
    Long first = 2000000000;
    for (const ORDETAIL_Rec& p : parts) first = std::min(first, p.SequenceNo);
    ORPDET_Rec bl;
    CLEAR(bl);
    bl.OrderID = b.OrderID;
    bl.ItemID = b.ItemID;
    bl.Description = b.Description;
    bl.Quantity = Decimal(b.Quantity).toDouble();
    bl.UnitPrice = Decimal(b.UnitPrice).toDouble();
    bl.Amount = b.Amount;
    bl.LocationID = b.LocationID;
    bl.BinID = b.BinID;
    bl.SequenceNo = first;
    if (!addOrderLine(bl)) return false;
    if (b.PrintDetail != 1) continue;
    for (const ORDETAIL_Rec& p : parts) {
      ORPDET_Rec c = lineOf(p);
      c.OrderID = b.OrderID;
      c.Description = ("   " + p.Description.clip()).substr(0, 60);
      c.UnitPrice = 0;
      c.Amount = Decimal(0);
      if (!addOrderLine(c)) return false;
    }
  }
  return written(db::add(h), " Inserting ORPHead");
}

bool sampleOrder() {
  const SYSTEMS_Rec s = companySettings();
  (void)s;
  ARCUST_Rec c;
  CLEAR(c);
  db::first(c, &ARCUST_Rec::KEYCUSTOMERID, [](ARCUST_Rec&) {}, [](const ARCUST_Rec&) { return true; });
  ORPHEAD_Rec h;
  CLEAR(h);
  h.OrderID = SampleId;
  h.OrderNumber = "1234568790";
  h.CustomerID = c.CustomerID;
  h.CustName = c.CustomerName;
  h.CustAdd1 = c.Address;
  h.CustAdd2 = c.Address2;
  h.CustCity = c.City.clip().substr(0, 20);
  h.CustState = c.State;
  h.CustZip = c.Zip;
  h.AddressLine1 = c.Address;
  h.AddressLine2 = c.Address2;
  h.AddressLine3 = c.City.clip() + ", " + c.State.clip() + "  " + c.Zip.clip();
  h.CustPhone = c.Phone;
  h.CustFax = c.Fax;
  h.CustEmail = c.Email;
  h.ShipToSame = 1;
  h.ShipToName = c.CustomerName;
  h.ShipToAdd1 = c.Address;
  h.ShipToAdd2 = c.Address2;
  h.ShipToCity = c.City.clip().substr(0, 20);
  h.ShipToState = c.State;
  h.ShipToZip = c.Zip;
  h.ShipToLine1 = h.AddressLine1;
  h.ShipToLine2 = h.AddressLine2;
  h.ShipToLine3 = h.AddressLine3;
  h.OrderDate = h.OrderRequiredDate = h.OrderReleaseDate = TODAY();
  h.Description = "Dummy Sales Order";
  h.ShipVia = "US Mail";
  h.FOB = "Origin";
  h.Terms = "30 Days";
  h.SalesRep = "Pat Example";
  h.PurchaseOrder = "654321";
  h.OrderSubtotal = Decimal(500);
  h.Taxable = 1;
  h.TaxPercent = 5;
  h.Tax = Decimal(25);
  h.Amount = Decimal(525);
  h.PONumber = "22222222";
  h.UserID = USERID;
  if (!written(db::add(h), " Inserting ORPHead")) return false;
  struct S {
    const char* item;
    const char* desc;
    double qty, price;
    int amount;
    Long seq;
  };
  for (const S& x : {S{"Item 2", "Dummy Item Number 2", 6, 50, 300, sampleSequence(2)},
                     S{"Item 1", "Dummy Item Number 1", 2, 100, 200, sampleSequence(3)}}) {
    ORPDET_Rec d;
    CLEAR(d);
    d.OrderID = SampleId;
    d.ItemID = x.item;
    d.Date = TODAY();
    d.Description = x.desc;
    d.Quantity = x.qty;
    d.UnitPrice = x.price;
    d.UnitName = "Each";
    d.Amount = Decimal(x.amount);
    d.Taxable = 1;
    d.SequenceNo = x.seq;
    if (!addOrderLine(d)) return false;
  }
  ORPDET_Rec t;
  CLEAR(t);
  t.OrderID = SampleId;
  t.TextFlag = 1;
  t.SequenceNo = sampleSequence(4);
  t.Text = kSampleText;
  return addOrderLine(t);
}

// ---- quotes ---------------------------------------------------------------------------------

bool addQuoteLine(ORQPDET_Rec d) {
  d.UserID = USERID;
  return written(db::add(d), " Inserting ORQPDet");
}

bool buildQuote(const ORQHEAD_Rec& q) {
  ORQPHEAD_Rec h;
  CLEAR(h);
  h.QuoteID = q.QuoteID;
  h.QuoteNumber = q.QuoteNumber;
  h.CustomerID = q.CustomerID;
  h.CustName = q.CustName;
  h.CustAdd1 = q.CustAdd1;
  h.CustAdd2 = q.CustAdd2;
  h.CustCity = q.CustCity;
  h.CustState = q.CustState;
  h.CustZip = q.CustZip;
  const Lines3 bill = addressLines(q.CustAdd1.clip(), q.CustAdd2.clip(), cityLine(q.CustCity.clip(), q.CustState.clip(), q.CustZip.clip()));
  h.AddressLine1 = bill.l1;
  h.AddressLine2 = bill.l2;
  h.AddressLine3 = bill.l3;
  h.CustPhone = q.CustPhone;
  h.CustFax = q.CustFax;
  h.CustEmail = q.CustEmail;
  h.ShipToSame = q.ShipToSame;
  h.ShipToAdd1 = q.ShipToAdd1;
  h.ShipToAdd2 = q.ShipToAdd2;
  h.ShipToCity = q.ShipToCity;
  h.ShipToState = q.ShipToState;
  h.ShipToZip = q.ShipToZip;
  if (q.ShipToSame == 1) {
    h.ShipToName = q.CustName;
    h.ShipToLine1 = bill.l1;
    h.ShipToLine2 = bill.l2;
    h.ShipToLine3 = bill.l3;
  } else {
    const Lines3 ship = addressLines(q.ShipToAdd1.clip(), q.ShipToAdd2.clip(),
                                     cityLine(q.ShipToCity.clip(), q.ShipToState.clip(), q.ShipToZip.clip()));
    h.ShipToName = q.ShipToName;
    h.ShipToLine1 = ship.l1;
    h.ShipToLine2 = ship.l2;
    h.ShipToLine3 = ship.l3;
  }
  h.Type = q.Type;
  h.Status = q.Status;
  h.QuoteDate = q.QuoteDate;
  h.QuoteRequiredDate = q.QuoteRequiredDate;
  h.QuoteExpirationDate = q.QuoteExpirationDate;
  h.Description = q.Description;
  h.Probability = q.Probability;
  h.ShipVia = q.ShipVia;
  h.FOB = q.FOB == "O" ? "Origin" : "Destination";
  h.Terms = q.Terms;
  h.SalesRep = q.SalesRep;
  h.PurchaseOrder = q.PurchaseOrder;
  h.QuoteSubtotal = q.QuoteSubtotal;
  h.Taxable = q.Taxable;
  h.TaxPercent = q.TaxPercent;
  h.TaxCode = q.TaxCode;
  h.Tax = q.Tax;
  h.Shipping = q.Shipping;
  h.Other = q.Other;
  h.Amount = q.Amount;
  h.UserID = USERID;
  h.Notes = q.Notes;

  const Long id = q.QuoteID;
  std::vector<ORQDET_Rec> lines;
  if (!written(db::collect(lines, &ORQDET_Rec::KEYQUOTEID, [id](ORQDET_Rec& k) { k.QuoteID = id; },
                           [id](const ORQDET_Rec& r) { return r.QuoteID == id; }),
               " Reading ORQDet"))
    return false;
  auto lineOf = [](const ORQDET_Rec& d) {
    ORQPDET_Rec p;
    CLEAR(p);
    p.DetailID = d.DetailID;
    p.QuoteID = d.QuoteID;
    p.Type = d.Type;
    p.ItemID = d.ItemID;
    p.Date = d.Date;
    p.Description = d.Description;
    p.QuoteQuantity = d.QuoteQuantity;
    p.QuoteUnitPrice = Decimal(d.QuoteUnitPrice).toDouble();
    p.QuoteAmount = d.QuoteAmount;
    p.UnitName = d.UnitName;
    p.Discount = d.Discount;
    p.Taxable = d.Taxable;
    p.LocationID = d.LocationID;
    p.BinID = d.BinID;
    p.Status = d.Status;
    p.SequenceNo = d.SequenceNo;
    p.TextFlag = d.TextFlag;
    p.Text = d.Text;
    return p;
  };
  for (const ORQDET_Rec& d : lines)
    if (!addQuoteLine(lineOf(d))) return false;
  std::vector<ORQASHD_Rec> bundles;
  if (!written(db::collect(bundles, &ORQASHD_Rec::KEYQUOTEID, [id](ORQASHD_Rec& k) { k.QuoteID = id; },
                           [id](const ORQASHD_Rec& r) { return r.QuoteID == id; }),
               " Reading ORQAsHd"))
    return false;
  for (const ORQASHD_Rec& b : bundles) {
    std::vector<ORQDET_Rec> parts;
    const Long a = b.AssemblyID;
    if (!written(db::collect(parts, &ORQDET_Rec::KEYASSEMBLYID, [a](ORQDET_Rec& k) { k.AssemblyID = a; },
                             [a](const ORQDET_Rec& r) { return r.AssemblyID == a; }),
                 " Reading ORQDet"))
      return false;
    Long first = 2000000000;
    for (const ORQDET_Rec& p : parts) first = std::min(first, p.SequenceNo);
    ORQPDET_Rec bl;
    CLEAR(bl);
    bl.QuoteID = b.QuoteID;
    bl.ItemID = b.ItemID;
    bl.Description = b.Description;
    bl.QuoteQuantity = Decimal(b.Quantity).toDouble();
    bl.QuoteUnitPrice = Decimal(b.UnitPrice).toDouble();
    bl.QuoteAmount = b.Amount;
    bl.LocationID = b.LocationID;
    bl.BinID = b.BinID;
    bl.SequenceNo = first;
    if (!addQuoteLine(bl)) return false;
    if (b.PrintDetail != 1) continue;
    for (const ORQDET_Rec& p : parts) {
      ORQPDET_Rec c = lineOf(p);
      c.QuoteID = b.QuoteID;
      c.Description = ("   " + p.Description.clip()).substr(0, 60);
      c.QuoteUnitPrice = 0;
      c.QuoteAmount = Decimal(0);
      c.UnitName = "";
      c.Discount = Decimal(0);
      c.Taxable = 0;
      if (!addQuoteLine(c)) return false;
    }
  }
  return written(db::add(h), " Inserting ORQPHead");
}

bool sampleQuote() {
  ARCUST_Rec c;
  CLEAR(c);
  db::first(c, &ARCUST_Rec::KEYCUSTOMERID, [](ARCUST_Rec&) {}, [](const ARCUST_Rec&) { return true; });
  ORQPHEAD_Rec h;
  CLEAR(h);
  h.QuoteID = SampleId;
  h.QuoteNumber = "1234568790";
  h.CustomerID = c.CustomerID;
  h.CustName = c.CustomerName;
  h.CustAdd1 = c.Address;
  h.CustAdd2 = c.Address2;
  h.CustCity = c.City.clip().substr(0, 20);
  h.CustState = c.State;
  h.CustZip = c.Zip;
  h.AddressLine1 = c.Address;
  h.AddressLine2 = c.Address2;
  h.AddressLine3 = c.City.clip() + ", " + c.State.clip() + "  " + c.Zip.clip();
  h.CustPhone = c.Phone;
  h.CustFax = c.Fax;
  h.CustEmail = c.Email;
  h.ShipToSame = 1;
  h.ShipToName = c.CustomerName;
  h.ShipToAdd1 = c.Address;
  h.ShipToAdd2 = c.Address2;
  h.ShipToCity = c.City.clip().substr(0, 20);
  h.ShipToState = c.State;
  h.ShipToZip = c.Zip;
  h.ShipToLine1 = h.AddressLine1;
  h.ShipToLine2 = h.AddressLine2;
  h.ShipToLine3 = h.AddressLine3;
  h.QuoteDate = h.QuoteRequiredDate = h.QuoteExpirationDate = TODAY();
  h.Description = "Dummy Sales Order";
  h.ShipVia = "US Mail";
  h.FOB = "Origin";
  h.Terms = "30 Days";
  h.SalesRep = "Lee Example";
  h.PurchaseOrder = "654321";
  h.QuoteSubtotal = Decimal(500);
  h.Taxable = 1;
  h.TaxPercent = 5;
  h.Tax = Decimal(25);
  h.Amount = Decimal(525);
  h.UserID = USERID;
  if (!written(db::add(h), " Inserting ORQPHead")) return false;
  struct S {
    const char* item;
    const char* desc;
    double qty, price;
    int amount;
    Long seq;
  };
  for (const S& x : {S{"Item 2", "Dummy Item Number 2", 6, 50, 300, sampleSequence(2)},
                     S{"Item 1", "Dummy Item Number 1", 2, 100, 200, sampleSequence(3)}}) {
    ORQPDET_Rec d;
    CLEAR(d);
    d.QuoteID = SampleId;
    d.ItemID = x.item;
    d.Date = TODAY();
    d.Description = x.desc;
    d.QuoteQuantity = x.qty;
    d.QuoteUnitPrice = x.price;
    d.UnitName = "Each";
    d.QuoteAmount = Decimal(x.amount);
    d.Taxable = 1;
    d.SequenceNo = x.seq;
    if (!addQuoteLine(d)) return false;
  }
  ORQPDET_Rec t;
  CLEAR(t);
  t.QuoteID = SampleId;
  t.TextFlag = 1;
  t.SequenceNo = sampleSequence(4);
  t.Text = kSampleText;
  return addQuoteLine(t);
}

bool requested(Long value) { return DECIMALVARIABLE.value() == Decimal(static_cast<std::int64_t>(value)); }

}  // namespace

void CreateORPrint() {
  fillCompanyHeading();
  db::Transaction t({ORPHEAD, ORPDET});
  if (!t) {
    ui::MESSAGE(ERROR() + std::string(" Accessing ORPHead"));
    return;
  }
  if (!removeUserRows(&ORPHEAD_Rec::KEYORDERID, &ORPDET_Rec::KEYORDERID, " Deleting ORPHead", " Deleting ORPDet")) return;
  bool ok = true;
  if (requested(SampleRequest)) {
    ok = sampleOrder();
  } else if (!DECIMALVARIABLE.value().isZero()) {
    const Long id = static_cast<Long>(DECIMALVARIABLE.value().toInt64());
    ORHEADER_Rec o;
    if (db::find(o, &ORHEADER_Rec::KEYORDERID, [id](ORHEADER_Rec& k) { k.OrderID = id; })) ok = buildOrder(o);
  } else {
    const ARLIMITS_Rec l = limitsOfReportFilter();
    std::vector<ORHEADER_Rec> orders;
    const db::Read r = db::forAll(&ORHEADER_Rec::KEYORDERID, [&](const ORHEADER_Rec& o) {
      if (orderPassesLimits(o, l, false)) orders.push_back(o);
    });
    ok = written(r, " Reading ORHeader");
    for (const ORHEADER_Rec& o : orders) {
      if (!ok) break;
      ok = buildOrder(o);
    }
  }
  if (ok && !t.commit()) ui::MESSAGE(ERROR() + std::string(" Saving ORPHead"));
}

void CreateQuotePrint() {
  fillCompanyHeading();
  db::Transaction t({ORQPHEAD, ORQPDET});
  if (!t) {
    ui::MESSAGE(ERROR() + std::string(" Accessing ORQPHead"));
    return;
  }
  if (!removeUserRows(&ORQPHEAD_Rec::KEYQUOTEID, &ORQPDET_Rec::KEYQUOTEID, " Deleting ORQPHead", " Deleting ORQPDet"))
    return;
  bool ok = true;
  if (requested(SampleRequest)) {
    ok = sampleQuote();
  } else if (!DECIMALVARIABLE.value().isZero()) {
    const Long id = static_cast<Long>(DECIMALVARIABLE.value().toInt64());
    ORQHEAD_Rec q;
    if (db::find(q, &ORQHEAD_Rec::KEYQUOTEID, [id](ORQHEAD_Rec& k) { k.QuoteID = id; })) ok = buildQuote(q);
  }
  if (ok && !t.commit()) ui::MESSAGE(ERROR() + std::string(" Saving ORQPHead"));
}

int raiseOrderPrintCounts() {
  std::vector<Long> ids;
  const std::string user = USERID.clip();
  db::forEach(
      &ORPHEAD_Rec::KEYORDERID, [&](ORPHEAD_Rec& k) { k.UserID = user; },
      [&](const ORPHEAD_Rec& r) { return r.UserID.clip() == user; },
      [&](const ORPHEAD_Rec& r) {
        if (r.OrderID != SampleId) ids.push_back(r.OrderID);
      });
  db::Transaction t({ORHEADER});
  int n = 0;
  for (Long id : ids) {
    const db::Read r = db::update(&ORHEADER_Rec::KEYORDERID, [id](ORHEADER_Rec& k) { k.OrderID = id; }, [](ORHEADER_Rec& o) {
      if (o.OrderPrintCount < 65535) o.OrderPrintCount = static_cast<UShort>(o.OrderPrintCount + 1);
      return true;
    });
    if (r.failed()) {
      ui::MESSAGE(r.error + " Saving ORHeader");
      return 0;
    }
    if (r) ++n;
  }
  return t.commit() ? n : 0;
}

int raiseQuotePrintCounts() {
  std::vector<Long> ids;
  const std::string user = USERID.clip();
  db::forEach(
      &ORQPHEAD_Rec::KEYQUOTEID, [&](ORQPHEAD_Rec& k) { k.UserID = user; },
      [&](const ORQPHEAD_Rec& r) { return r.UserID.clip() == user; },
      [&](const ORQPHEAD_Rec& r) {
        if (r.QuoteID != SampleId) ids.push_back(r.QuoteID);
      });
  db::Transaction t({ORQHEAD});
  int n = 0;
  for (Long id : ids) {
    const db::Read r = db::update(&ORQHEAD_Rec::KEYQUOTEID, [id](ORQHEAD_Rec& k) { k.QuoteID = id; }, [](ORQHEAD_Rec& q) {
      if (q.QuotePrintCount < 65535) q.QuotePrintCount = static_cast<UShort>(q.QuotePrintCount + 1);
      return true;
    });
    if (r.failed()) {
      ui::MESSAGE(r.error + " Saving ORQHead");
      return 0;
    }
    if (r) ++n;
  }
  return t.commit() ? n : 0;
}

}  // namespace crv::ar
