/*
 * Turns orders and quotes into per-user work rows for printing, and later raises the print counts
 * of the documents found in those rows. CreateORPrint and CreateQuotePrint take the same path:
 * fill the global heading, open a transaction, remove the user's old rows, build, then hand the
 * outcome to endBuild. The building is written once as templates over OrderWork or QuoteWork,
 * which supply the keys, field access and message texts. A failure travels back as false while its
 * reason waits in a per-thread string. DECIMALVARIABLE, ReportFilter and USERID are read as
 * globals, so they must be set beforehand.
 */
#include "orders/printing/workfiles.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "orders/printing/worksides.h"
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

// "Denver", "CO", "80202" give "Denver, CO  80202"; without the city the result is "CO  80202".
// The two spaces are added even when all three parts are blank, so the result is never an empty
// string.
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
  // Cleared before the read because the result of the read is not checked: with no settings row
  // the caller gets this blank record.
  CLEAR(s);
  db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  return s;
}

// Each test can only reject, so an order must get through all that apply. Both ends of a range
// belong to it. Names are compared in upper case as whole strings: a NameTo of "SMITH" admits
// "Smith" but not "Smith & Sons", which sorts after it. Status 0 is rejected whatever the limits
// say.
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
  // At most nine digits are accepted, so the number cannot exceed 999999999 and the conversion
  // below neither throws nor overflows. Blank or non-numeric text returns the cleared row.
  if (id.empty() || id.size() > 9 || id.find_first_not_of("0123456789") != std::string::npos) return l;
  const Long limitId = static_cast<Long>(std::stoll(id));
  // The row is cleared again on a miss, so no half-set key reaches the caller. With a blank row
  // orderPassesLimits rejects orders of status 1, 2 and 3, because none of the status switches is
  // on.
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

// Why the build stopped, told once its transaction has ended: no user waits on the work
// files while this one reads it.
std::string& buildFailure() {
  // One string per thread, so builds on different threads keep their reasons apart. Empty means
  // that nothing has failed.
  static thread_local std::string why;
  return why;
}

// A failed write ends the build: nothing of it is kept, and the reason is told after.
bool written(const db::Read& r, const char* what) {
  if (!r.failed()) return true;
  // The texts passed as what begin with a space, because they are joined straight onto the
  // database's error.
  buildFailure() = r.error + what;
  return false;
}

// The build's end: kept when whole, else taken back before its reason is shown.
void endBuild(db::Transaction& t, bool ok, const char* saving) {
  if (ok && !t.commit()) buildFailure() = ERROR() + std::string(saving);
  // Reached on every path, also after a successful commit, when there is nothing left to take
  // back. It must stay ahead of the message below, which waits for the user and would otherwise
  // hold the transaction open.
  t.rollback();
  if (!buildFailure().empty()) ui::MESSAGE(std::exchange(buildFailure(), std::string()));
}

// Removes the current user's lines first and then the headers. The positions are gathered in full
// before the first delete, so the scan never walks over rows that are being removed. Any failure
// stops at once and leaves the undoing to the caller's transaction.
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

// ---- the documents ------------------------------------------------------------------------
// Orders and quotes share one build; what differs is said by their kinds (worksides.h).

template <class W>
bool addWorkLine(typename W::PDet d) {
  // The row is a copy, so the stamp does not touch the caller's record. removeUserRows finds rows
  // by this user, and a line without it would outlive the next build.
  d.UserID = USERID;
  return written(db::add(d), W::AddLine);
}

// One document into the work files: its header, its lines, and each bundle as a line at the
// place of its first component, followed by the components when it prints its detail.
template <class W>
bool buildDocument(const typename W::Head& o) {
  using Line = typename W::Line;
  using Bundle = typename W::Bundle;
  using PDet = typename W::PDet;
  typename W::PHead h;
  CLEAR(h);
  copyHeader(h, o);
  // Fills the fields that copyHeader leaves out because orders and quotes name them differently,
  // the document id among them.
  W::own(h, o);

  const Long id = W::id(o);
  std::vector<Line> lines;
  if (!written(db::collect(lines, W::LinesOfDoc, [id](Line& k) { W::doc(k) = id; },
                           [id](const Line& r) { return W::doc(r) == id; }),
               W::ReadLines))
    return false;
  auto lineOf = [](const Line& d) {
    PDet p;
    CLEAR(p);
    copyLine(p, d);
    W::own(p, d);
    return p;
  };
  for (const Line& d : lines)
    if (!addWorkLine<W>(lineOf(d))) return false;
  std::vector<Bundle> bundles;
  if (!written(db::collect(bundles, W::BundlesOfDoc, [id](Bundle& k) { W::doc(k) = id; },
                           [id](const Bundle& r) { return W::doc(r) == id; }),
               W::ReadBundles))
    return false;
  for (const Bundle& b : bundles) {
    std::vector<Line> parts;
    const Long a = b.AssemblyID;
    if (!written(db::collect(parts, &Line::KEYASSEMBLYID, [a](Line& k) { k.AssemblyID = a; },
                             [a](const Line& r) { return r.AssemblyID == a; }),
                 W::ReadLines))
      return false;
    // The bundle takes the lowest sequence number of its components: 7, 5 and 6 give 5. It then
    // shares that number with its first component and is written before it. A bundle without
    // components keeps the starting value of 2000000000.
    Long first = 2000000000;
    for (const Line& p : parts) first = std::min(first, p.SequenceNo);
    PDet bl;
    CLEAR(bl);
    W::doc(bl) = W::doc(b);
    bl.ItemID = b.ItemID;
    bl.Description = b.Description;
    W::money(bl, Decimal(b.Quantity).toDouble(), Decimal(b.UnitPrice).toDouble(), Decimal(b.Amount));
    bl.LocationID = b.LocationID;
    bl.BinID = b.BinID;
    bl.SequenceNo = first;
    if (!addWorkLine<W>(bl)) return false;
    if (b.PrintDetail != 1) continue;
    for (const Line& p : parts) {
      PDet c = lineOf(p);
      // Components are found by their AssemblyID, not by document, so the document id is taken
      // from the bundle.
      W::doc(c) = W::doc(b);
      // The indent counts towards the 60 characters: a description of 59 becomes 62 and loses its
      // last two.
      c.Description = ("   " + p.Description.clip()).substr(0, 60);
      // Only the quantity is kept. The bundle's line already carries the price and amount, and
      // repeating them here would show the same money twice.
      W::money(c, W::quantityOf(c), 0, Decimal(0));
      W::component(c);
      if (!addWorkLine<W>(c)) return false;
    }
  }
  // The header goes in last, once each of its lines has been written.
  return written(db::add(h), W::AddHead);
}

// The sample document of a kind (the designer's preview): the first customer, two item
// lines and a text line, under the sample id.
template <class W>
bool sampleDocument() {
  using PDet = typename W::PDet;
  ARCUST_Rec c;
  CLEAR(c);
  db::first(c, &ARCUST_Rec::KEYCUSTOMERID, [](ARCUST_Rec&) {}, [](const ARCUST_Rec&) { return true; });
  typename W::PHead h;
  CLEAR(h);
  W::sample(h);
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
  h.Description = "Dummy Sales Order";
  h.ShipVia = "US Mail";
  h.FOB = "Origin";
  h.Terms = "30 Days";
  h.PurchaseOrder = "654321";
  // The totals are fixed figures that must agree with the two item lines below: 300 + 200 = 500, 5
  // percent tax is 25, together 525.
  W::subtotal(h) = Decimal(500);
  h.Taxable = 1;
  h.TaxPercent = 5;
  h.Tax = Decimal(25);
  h.Amount = Decimal(525);
  h.UserID = USERID;
  if (!written(db::add(h), W::AddHead)) return false;
  struct S {
    const char* item;
    const char* desc;
    double qty, price;
    int amount;
    Long seq;
  };
  // Quantity times price gives each amount: 6 x 50 = 300 and 2 x 100 = 200. The sequence numbers
  // 2, 3 and, for the text line, 4 keep the rows in this order.
  for (const S& x : {S{"Item 2", "Dummy Item Number 2", 6, 50, 300, sampleSequence(2)},
                     S{"Item 1", "Dummy Item Number 1", 2, 100, 200, sampleSequence(3)}}) {
    PDet d;
    CLEAR(d);
    W::doc(d) = SampleId;
    d.ItemID = x.item;
    d.Date = TODAY();
    d.Description = x.desc;
    W::money(d, x.qty, x.price, Decimal(x.amount));
    d.UnitName = "Each";
    d.Taxable = 1;
    d.SequenceNo = x.seq;
    if (!addWorkLine<W>(d)) return false;
  }
  PDet t;
  CLEAR(t);
  W::doc(t) = SampleId;
  t.TextFlag = 1;
  t.SequenceNo = sampleSequence(4);
  t.Text = kSampleText;
  return addWorkLine<W>(t);
}

template <class W>
int raisePrintCounts() {
  using PHead = typename W::PHead;
  using Head = typename W::Head;
  // The ids are gathered before the transaction opens, so it covers just the updates. The sample
  // is left out because no stored document stands behind it.
  std::vector<Long> ids;
  const std::string user = USERID.clip();
  db::forEach(
      W::WorkOfDoc, [&](PHead& k) { k.UserID = user; }, [&](const PHead& r) { return r.UserID.clip() == user; },
      [&](const PHead& r) {
        if (W::id(r) != SampleId) ids.push_back(W::id(r));
      });
  db::Transaction t({W::headFile()});
  int n = 0;
  for (Long id : ids) {
    const db::Read r = db::update(W::HeadOfDoc, [id](Head& k) { W::doc(k) = id; }, [](Head& h) {
      UShort& count = W::printCount(h);
      // The count stops at 65535 instead of wrapping to 0. The document still counts as raised,
      // since the update goes ahead.
      if (count < 65535) count = static_cast<UShort>(count + 1);
      return true;
    });
    if (r.failed()) {
      // One failure takes back the counts already raised in this run, which is why the answer is
      // 0. The rollback comes before the message so that no lock waits on the user.
      t.rollback();
      ui::MESSAGE(r.error + W::SaveHead);
      return 0;
    }
    // A document that was not found is no failure; it is passed over and left out of the answer.
    if (r) ++n;
  }
  return t.commit() ? n : 0;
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
  buildFailure().clear();
  bool ok = removeUserRows(&ORPHEAD_Rec::KEYORDERID, &ORPDET_Rec::KEYORDERID, " Deleting ORPHead", " Deleting ORPDet");
  if (ok && requested(SampleRequest)) {
    ok = sampleDocument<OrderWork>();
  } else if (ok && !DECIMALVARIABLE.value().isZero()) {
    const Long id = static_cast<Long>(DECIMALVARIABLE.value().toInt64());
    ORHEADER_Rec o;
    // An id that matches no order leaves ok true, so the build commits the removal alone and the
    // user's work file ends up empty.
    if (db::find(o, &ORHEADER_Rec::KEYORDERID, [id](ORHEADER_Rec& k) { k.OrderID = id; })) ok = buildDocument<OrderWork>(o);
  } else if (ok) {
    const ARLIMITS_Rec l = limitsOfReportFilter();
    // Matching orders are collected first and built after the scan, so the reads and writes of
    // buildDocument do not run inside it. If the scan fails, none of them is built.
    std::vector<ORHEADER_Rec> orders;
    const db::Read r = db::forAll(&ORHEADER_Rec::KEYORDERID, [&](const ORHEADER_Rec& o) {
      if (orderPassesLimits(o, l, false)) orders.push_back(o);
    });
    ok = written(r, " Reading ORHeader");
    for (const ORHEADER_Rec& o : orders) {
      if (!ok) break;
      ok = buildDocument<OrderWork>(o);
    }
  }
  endBuild(t, ok, " Saving ORPHead");
}

// Follows the same steps as CreateORPrint but has no branch for a limits row: with DECIMALVARIABLE
// at 0 the old rows are removed and nothing is built.
void CreateQuotePrint() {
  fillCompanyHeading();
  db::Transaction t({ORQPHEAD, ORQPDET});
  if (!t) {
    ui::MESSAGE(ERROR() + std::string(" Accessing ORQPHead"));
    return;
  }
  buildFailure().clear();
  bool ok = removeUserRows(&ORQPHEAD_Rec::KEYQUOTEID, &ORQPDET_Rec::KEYQUOTEID, " Deleting ORQPHead", " Deleting ORQPDet");
  if (ok && requested(SampleRequest)) {
    ok = sampleDocument<QuoteWork>();
  } else if (ok && !DECIMALVARIABLE.value().isZero()) {
    const Long id = static_cast<Long>(DECIMALVARIABLE.value().toInt64());
    ORQHEAD_Rec q;
    if (db::find(q, &ORQHEAD_Rec::KEYQUOTEID, [id](ORQHEAD_Rec& k) { k.QuoteID = id; })) ok = buildDocument<QuoteWork>(q);
  }
  endBuild(t, ok, " Saving ORQPHead");
}

int raiseOrderPrintCounts() { return raisePrintCounts<OrderWork>(); }

int raiseQuotePrintCounts() { return raisePrintCounts<QuoteWork>(); }

}  // namespace crv::ar
