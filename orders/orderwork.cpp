/*
 * Does the table work behind sales orders and price quotes: copies a quote into an order or a
 * duplicate quote, moves stock, works out fill status, and prepares purchase-order proposals and
 * jobs. The current order and quote come in through the ORH and ORQH buffers, and lists for other
 * windows go out through ORDMOD, so callers fill the buffers first. Plain lines are read by their
 * order or quote number, bundle components by the bundle's AssemblyID. Fill status climbs from
 * shipments to line, from components to bundle, and from lines and bundles to order. The copying
 * and stock routines work in transactions, and a failure puts the database's message and the table
 * concerned in `error`.
 */
#include "orders/orderwork.h"

#include <vector>

#include "orders/orderdata.h"
#include "platform/db/rows.h"
#include "platform/db/transaction.h"
#include "platform/suite/crvdata/globals.h"
#include "platform/suite/crvdata/in/inmaster.h"
#include "platform/suite/crvdata/in/inpurch.h"
#include "platform/suite/crvdata/or/orashd.h"
#include "platform/suite/crvdata/or/ordetail.h"
#include "platform/suite/crvdata/or/orheader.h"
#include "platform/suite/crvdata/or/orqashd.h"
#include "platform/suite/crvdata/or/orqdet.h"
#include "platform/suite/crvdata/or/orqhead.h"
#include "platform/suite/crvdata/sys/systems.h"
#include "platform/ui/ui.h"

namespace crv::ar {

namespace {

using namespace crv::ui;

// The stock rule of a new order line: a line that moves no stock needs no fulfilment.
void stockRule(ORDETAIL_Rec& l) {
  // ItemID and ExtQuantity must be set before the call. `m` holds item data only when `found` is
  // true, which is why the test below looks at `found` before NonStock.
  INMASTER_Rec m;
  const bool found =
      !l.ItemID.blank() && db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = l.ItemID; });
  if (found) {
    l.RelieveInventory = 1;
    l.LocationID = m.DefaultLocation;
    l.BinID = m.DefaultBin;
  }
  // An item on file but without a default location ends up here too, because its blank default was
  // copied to the line just above. Status 2 means filled, and the shipped quantity is set to
  // match, so no shipment is awaited.
  if (l.LocationID.blank() || !found || m.NonStock) {
    l.Status = 2;
    l.QuantityShipped = l.ExtQuantity;
  } else {
    l.Status = 0;
  }
}

// A quote's lines and bundle headers, read for copying; false when they could not be read (a
// copy of part of a quote is never made).
bool quoteRows(Long quote, std::vector<ORQDET_Rec>& lines, std::vector<ORQASHD_Rec>& bundles) {
  // The bundles are read only if the lines could be. Components are not collected here: the
  // callers read them per bundle through KEYASSEMBLYID.
  return !db::collect(lines, &ORQDET_Rec::KEYQUOTEID, [quote](ORQDET_Rec& k) { k.QuoteID = quote; },
                      [quote](const ORQDET_Rec& l) { return l.QuoteID == quote; })
              .failed() &&
         !db::collect(bundles, &ORQASHD_Rec::KEYQUOTEID, [quote](ORQASHD_Rec& k) { k.QuoteID = quote; },
                      [quote](const ORQASHD_Rec& b) { return b.QuoteID == quote; })
              .failed();
}

// The terms and money a quote hands on under the same names, to the order made from it or to
// its duplicate.
template <class To>
void copyTerms(To& to, const ORQHEAD_Rec& from) {
  // The subtotal is left to the callers, since it is QuoteSubtotal on a quote but OrderSubtotal on
  // an order.
  to.ShipVia = from.ShipVia;
  to.FOB = from.FOB;
  to.Terms = from.Terms;
  to.SalesRep = from.SalesRep;
  to.PurchaseOrder = from.PurchaseOrder;
  to.Taxable = from.Taxable;
  to.TaxPercent = from.TaxPercent;
  to.TaxCode = from.TaxCode;
  to.Tax = Decimal(from.Tax);
  to.Shipping = Decimal(from.Shipping);
  to.Other = Decimal(from.Other);
  to.Amount = Decimal(from.Amount);
  to.Notes = from.Notes;
}

// Builds the order line in memory only. The caller still has to set its owner (OrderID for a plain
// line, AssemblyID for a component) and its SequenceNo before adding it.
ORDETAIL_Rec fromQuoteLine(const ORQDET_Rec& q) {
  ORDETAIL_Rec l;
  l.Type = q.Type;
  l.ItemID = q.ItemID;
  l.Date = q.Date;
  l.Description = q.Description;
  l.Quantity = q.QuoteQuantity;
  l.ExtQuantity = q.QuoteQuantity;
  l.UnitPrice = Decimal(q.QuoteUnitPrice);
  l.UnitName = q.UnitName;
  l.Amount = Decimal(q.QuoteAmount);
  l.Discount = Decimal(q.Discount);
  l.Taxable = q.Taxable;
  l.TextFlag = q.TextFlag;
  l.Text = q.Text;
  // Has to follow the item and quantity assignments, because stockRule reads both. A text line
  // moves no stock, so it starts as filled without an item lookup.
  if (!q.TextFlag) stockRule(l);
  else l.Status = 2;
  return l;
}

}  // namespace

// ORH must already carry the new order's OrderID, as the copied rows are linked by it. The header
// is filled only in the buffer and saving it is left to the caller; lines and bundles are written
// here. A return before the commit leaves the copy unfinished in the transaction, so no part of it
// is meant to stay.
bool copyQuoteToOrder(std::string& error) {
  const ORQHEAD_Rec& q = ORQH;
  ORH.CustomerID = q.CustomerID;
  ORH.CustName = q.CustName;
  ORH.CustAdd1 = q.CustAdd1;
  ORH.CustAdd2 = q.CustAdd2;
  ORH.CustCity = q.CustCity;
  ORH.CustState = q.CustState;
  ORH.CustZip = q.CustZip;
  ORH.CustPhone = q.CustPhone;
  ORH.CustFax = q.CustFax;
  ORH.CustEmail = q.CustEmail;
  ORH.ShipToSame = q.ShipToSame;
  ORH.ShipToName = q.ShipToName;
  ORH.ShipToAdd1 = q.ShipToAdd1;
  ORH.ShipToAdd2 = q.ShipToAdd2;
  ORH.ShipToCity = q.ShipToCity;
  ORH.ShipToState = q.ShipToState;
  ORH.ShipToZip = q.ShipToZip;
  ORH.OrderDate = q.QuoteDate;
  ORH.OrderRequiredDate = q.QuoteRequiredDate;
  ORH.Description = q.Description;
  ORH.Probability = q.Probability;
  copyTerms(ORH, q);
  ORH.OrderSubtotal = Decimal(q.QuoteSubtotal);
  const Long quote = q.QuoteID;
  const Long order = ORH.OrderID;
  std::vector<ORQDET_Rec> lines;
  std::vector<ORQASHD_Rec> bundles;
  if (!quoteRows(quote, lines, bundles)) return (error = std::string(ERROR()) + " Reading ORQDet", false);
  // The copied rows keep the quote's order: taken in sequence order, each takes the next number.
  db::Transaction t({ORDETAIL, ORASHD});
  if (!t) return (error = std::string(ERROR()) + " Inserting ORDetail", false);
  struct Placed {
    Long seq;
    const ORQDET_Rec* line;
    const ORQASHD_Rec* bundle;
  };
  // Lines and bundles are merged into one list by their old sequence. With lines at 1 and 4 and a
  // two-part bundle starting at 2, the order gets the line, the two parts, then the other line,
  // numbered in that order. A bundle without a first sequence sorts to the end, and on a tie lines
  // stay ahead of bundles. The entries point into `lines` and `bundles`, so those vectors must not
  // change while the list is in use.
  std::vector<Placed> order_;
  for (const ORQDET_Rec& l : lines) order_.push_back({l.SequenceNo, &l, nullptr});
  for (const ORQASHD_Rec& b : bundles) order_.push_back({b.FirstSequence ? b.FirstSequence : 0x7fffffff, nullptr, &b});
  std::stable_sort(order_.begin(), order_.end(), [](const Placed& a, const Placed& b) { return a.seq < b.seq; });
  for (const Placed& p : order_) {
    if (p.line) {
      ORDETAIL_Rec l = fromQuoteLine(*p.line);
      l.OrderID = order;
      l.CostCode = p.line->CostCode;
      l.SequenceNo = nextSequence<OrderSide>();
      const db::Read r = db::add(l);
      if (r.failed()) return (error = r.error + " Inserting ORDetail", false);
      continue;
    }
    const ORQASHD_Rec& qb = *p.bundle;
    ORASHD_Rec b;
    b.OrderID = order;
    b.ItemID = qb.ItemID;
    b.Description = qb.Description;
    b.LocationID = qb.LocationID;
    b.BinID = qb.BinID;
    b.Quantity = Decimal(qb.Quantity);
    b.UnitName = qb.UnitName;
    b.UnitPrice = Decimal(qb.UnitPrice);
    b.Amount = Decimal(qb.Amount);
    b.ShowComponents = qb.ShowComponents;
    b.PrintDetail = qb.PrintDetail;
    b.Taxable = qb.Taxable;
    // The bundle goes in before its components because they need the AssemblyID the add gives it.
    db::Read r = db::add(b);
    if (r.failed()) return (error = r.error + " Inserting ORAsHd", false);
    const Long qid = qb.AssemblyID;
    std::vector<ORQDET_Rec> parts;
    db::forEach(
        &ORQDET_Rec::KEYASSEMBLYID, [qid](ORQDET_Rec& k) { k.AssemblyID = qid; },
        [qid](const ORQDET_Rec& l) { return l.AssemblyID == qid; }, [&](const ORQDET_Rec& l) { parts.push_back(l); });
    for (const ORQDET_Rec& part : parts) {
      ORDETAIL_Rec l = fromQuoteLine(part);
      l.AssemblyID = b.AssemblyID;
      // A component's quantity is per bundle, so the extended quantity multiplies it by the
      // bundles quoted: 2 per bundle and 3 bundles give 6, while Quantity stays 2.
      l.ExtQuantity = part.QuoteQuantity * Decimal(qb.Quantity).toDouble();
      // stockRule set the shipped quantity from the per-bundle figure, so a filled component needs
      // it again from the extended one; in the example above it goes from 2 to 6.
      if (l.Status == 2) l.QuantityShipped = l.ExtQuantity;
      l.SequenceNo = nextSequence<OrderSide>();
      r = db::add(l);
      if (r.failed()) return (error = r.error + " Inserting ORDetail", false);
      // Zero means no component has been numbered yet, so the first one sets the lower limit and
      // each one moves the upper. A bundle without components keeps both at 0.
      if (b.FirstSequence == 0) b.FirstSequence = l.SequenceNo;
      b.LastSequence = l.SequenceNo;
    }
    // The limits are known only after the components are numbered, by which time the bundle row is
    // already on file, so they are written in a second step.
    const ORASHD_Rec limits = b;
    r = db::update(&ORASHD_Rec::KEYASSEMBLYID, [&](ORASHD_Rec& k) { k.AssemblyID = limits.AssemblyID; },
                   [&](ORASHD_Rec& x) {
                     x.FirstSequence = limits.FirstSequence;
                     x.LastSequence = limits.LastSequence;
                     return true;
                   });
    if (r.failed()) return (error = r.error + " Saving ORAsHd", false);
  }
  if (!t.commit()) return (error = std::string(ERROR()) + " Inserting ORDetail", false);
  return true;
}

// Walks the order's plain lines and then its bundles; components count only through their bundle's
// Status, which must therefore be up to date. Of two stock lines with one filled the result is 2,
// with neither filled 1, with both 3. An order with no rows at all gives 3, since nothing is found
// unfilled.
Byte orderFillStatus(Long order) {
  bool filled = true, started = false;
  db::forEach(
      &ORDETAIL_Rec::KEYORDERID, [order](ORDETAIL_Rec& k) { k.OrderID = order; },
      [order](const ORDETAIL_Rec& l) { return l.OrderID == order; },
      [&](const ORDETAIL_Rec& l) {
        if (l.TextFlag) return;
        // A line without a location cannot hold the order back, but at status 2 it still counts as
        // started below.
        if (!l.LocationID.blank() && l.Status < 2) filled = false;
        if (l.Status > 1) started = true;
      });
  db::forEach(
      &ORASHD_Rec::KEYORDERID, [order](ORASHD_Rec& k) { k.OrderID = order; },
      [order](const ORASHD_Rec& b) { return b.OrderID == order; },
      [&](const ORASHD_Rec& b) {
        if (b.Status < 2) filled = false;
        if (b.Status > 1) started = true;
      });
  return filled ? 3 : started ? 2 : 1;
}

// Works on the order in ORH and also writes: lines that ship without stock are brought up to date
// before the test for something to bill. The refusals come first, and the question about open
// lines is asked only when there is something to invoice.
bool orderMayConvert(bool fromList) {
  if (ORH.Billed >= 2) {
    MESSAGE(fromList ? "This Sales Order has already been fully billed."
                     : "This Sales Order has already been converted to an AR Invoice.",
            "Cannot Create Invoice", ICON::Information);
    return false;
  }
  const Long order = ORH.OrderID;
  bool toBill = false, open = false;
  db::Transaction t({ORDETAIL});
  db::updateEach(
      &ORDETAIL_Rec::KEYORDERID, [order](ORDETAIL_Rec& k) { k.OrderID = order; },
      [order](const ORDETAIL_Rec& l) { return l.OrderID == order; },
      [&](ORDETAIL_Rec& l) {
        if (l.TextFlag) return false;
        bool changed = false;
        // No shipment is needed for a line without an item or location, so it counts as shipped in
        // full. Without this step such a line could look unfulfilled and be left off the invoice.
        if ((l.ItemID.blank() || l.LocationID.blank()) && l.QuantityShipped != l.ExtQuantity) {
          l.QuantityShipped = l.ExtQuantity;
          changed = true;
        }
        // Compares shipped with billed rather than testing for zero, so an order invoiced in part
        // can be invoiced again: 6 shipped and 4 billed leaves something to bill.
        if (l.QuantityShipped != l.QuantityBilled) toBill = true;
        if (l.QuantityShipped == 0 || l.QuantityBackordered != 0) open = true;
        return changed;
      });
  // The line updates end here, before any message below, so the transaction is not held open while
  // the user decides.
  t.commit();
  db::forEach(
      &ORASHD_Rec::KEYORDERID, [order](ORASHD_Rec& k) { k.OrderID = order; },
      [order](const ORASHD_Rec& b) { return b.OrderID == order; },
      [&](const ORASHD_Rec& b) {
        // A bundle has no billed quantity to compare; an InvoiceID of 0 marks it as not yet
        // invoiced. Status 1, partly filled, is enough to bill it.
        if ((b.Status == 1 || b.Status == 2) && b.InvoiceID == 0) toBill = true;
      });
  if (!toBill) {
    MESSAGE(fromList ? "This Sales Order has no fulfilled line items that |have not yet been billed. An AR Invoice "
                       "can only be |created for fulfilled line items."
                     : "This Sales Order has no fulfilled line items. An AR Invoice can |only be created for "
                       "fulfilled line items.",
            "Cannot Create Invoice", ICON::Information);
    return false;
  }
  // Only the first button, Proceed, lets the conversion go on.
  if (open &&
      MESSAGE(fromList ? "This Sales Order has some line items that are either |not fulfilled or are on "
                         "backorder.|If you proceed, an AR Invoice will be created ONLY for |the fulfilled line items."
                       : "This Sales Order has some line items that are either not fulfilled |or are on backorder.  "
                         "If you proceed, an AR Invoice will be created |ONLY for the fulfilled line items.",
              "Proceed?", ICON::Question, "&Proceed|&Cancel") != 1)
    return false;
  return true;
}

}  // namespace crv::ar

#include "platform/abc/relationupkeep.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/in/inbin.h"
#include "platform/suite/crvdata/in/initem.h"
#include "platform/suite/crvdata/in/inloc.h"
#include "platform/suite/crvdata/or/orship.h"

namespace crv::ar {

// Raises QuantityOut on the item and on its place by the same amount: shipping 6 adds 6 to both,
// and returning them passes -6. Both updates share one transaction so that the two figures move
// together. For an unknown or non-stock item the answer is true, because having nothing to move is
// no failure.
bool relieveStock(const std::string& item, const std::string& location, const std::string& area, double quantity,
                  bool create, std::string& error) {
  INMASTER_Rec m;
  if (!db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = item; }) || m.NonStock) return true;
  // Rounded once to four decimals, so both rows get exactly the same figure.
  const Decimal q = Decimal::fromDouble(quantity, 4);
  db::Transaction t({INMASTER, INITEM});
  if (!t) return (error = std::string(ERROR()) + " Saving INMaster", false);
  db::Read r = db::update(&INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = item; }, [&](INMASTER_Rec& x) {
    x.QuantityOut = Decimal(x.QuantityOut) + q;
    return true;
  });
  if (r.failed()) return (error = r.error + " Saving INMaster", false);
  auto key = [&](INITEM_Rec& k) {
    k.ItemID = item;
    k.LocationID = location;
    k.BinID = area;
  };
  r = db::update(&INITEM_Rec::KEYITEMLOCBIN, key, [&](INITEM_Rec& x) {
    x.QuantityOut = Decimal(x.QuantityOut) + q;
    return true;
  });
  if (r.failed()) return (error = r.error + " Saving INItem", false);
  // Failure has been ruled out just above, so a false result here means there is no row for this
  // item, location and bin. Without `create` that is accepted and no row is added.
  if (!r && create) {
    INITEM_Rec n;
    key(n);
    n.QuantityOut = q;
    r = db::add(n);
    if (r.failed()) return (error = r.error + " Inserting INItem", false);
  }
  if (!t.commit()) return (error = std::string(ERROR()) + " Saving INItem", false);
  return true;
}

// Must run while the line's shipments are still on file, since the quantity to give back is summed
// from them. A line not yet saved or without an item has nothing to undo and succeeds at once.
bool undoLineWork(const ORDETAIL_Rec& line, std::string& error) {
  const Long id = line.DetailID;
  const std::string item = line.ItemID.clip();
  if (id == 0 || item.empty()) return true;
  // Names the tables relieveStock writes as well as INPURCH, so that returning the stock and
  // freeing the serial units succeed or fail together.
  db::Transaction t({INMASTER, INITEM, INPURCH});
  if (!t) return (error = std::string(ERROR()) + " Saving INMaster", false);
  if (line.RelieveInventory) {
    Decimal shipped;
    const db::Read r = db::forEach(
        &ORSHIP_Rec::KEYDETAILID, [id](ORSHIP_Rec& k) { k.DetailID = id; },
        [id](const ORSHIP_Rec& s) { return s.DetailID == id; },
        [&](const ORSHIP_Rec& s) { shipped += Decimal::fromDouble(s.QuantityShipped, 4); });
    if (r.failed()) return (error = r.error + " Reading ORShip", false);
    // The sum is negated to bring the stock back: shipments of 4 and 2 lower QuantityOut by 6.
    // `create` is false because a return should not open a stock row for a place that has none.
    if (!shipped.isZero() &&
        !relieveStock(item, line.LocationID.clip(), line.BinID.clip(), -shipped.toDouble(), false, error))
      return false;
  }
  // A unit sold to the line is unsold again, as untagging it in a shipment leaves it.
  const db::Read r = db::updateEach(
      &INPURCH_Rec::KEYITEMID, [&](INPURCH_Rec& k) { k.ItemID = item; },
      [&](const INPURCH_Rec& u) { return u.ItemID.clip() == item; },
      [id](INPURCH_Rec& u) {
        // Units of the same item sold to other lines, or not sold at all, are passed over;
        // returning false leaves the row unwritten.
        if (u.Status.clip() != "S" || u.SaleLink != id) return false;
        u.QuantitySold = 0;
        u.Status = "";
        u.SaleLink = 0;
        return true;
      });
  if (r.failed()) return (error = r.error + " Saving INPurch", false);
  if (!t.commit()) return (error = std::string(ERROR()) + " Saving INPurch", false);
  return true;
}

// Both relations need the step, because plain lines are deleted through their order and components
// through their bundle. The step casts the record it is handed to ORDETAIL_Rec, so it may be
// registered only for relations whose child is ORDETAIL.
void registerOrderDeleteSteps() {
  const auto step = [](const void* record) {
    std::string error;
    if (undoLineWork(*static_cast<const ORDETAIL_Rec*>(record), error)) return true;
    // Keeps the database's own error code if there is one and otherwise sets InvalidRecord, so a
    // refused delete carries a code as well as the text.
    setError(ERRORCODE() ? ERRORCODE() : Err::InvalidRecord, error, "ORDETAIL");
    return false;
  };
  abc::SetRelationDeleteStep("ORHEADER", "ORDETAIL", step);
  abc::SetRelationDeleteStep("ORASHD", "ORDETAIL", step);
}

namespace {
// Wherever the order family runs, a line deleted with its order or bundle gives back what it
// did to stock.
[[maybe_unused]] const bool lineDeleteSteps = (registerOrderDeleteSteps(), true);
}  // namespace

// Checks first and writes after: the refusals for place and serial number return before any row is
// touched. Skipped covers a line not found, an item that is unknown or non-stock, and a line
// already filled. `error` is set only with Failed.
FillResult fillOrderLine(Long detailId, std::string& error) {
  ORDETAIL_Rec l;
  if (!db::find(l, &ORDETAIL_Rec::KEYDETAILID, [detailId](ORDETAIL_Rec& k) { k.DetailID = detailId; }))
    return FillResult::Skipped;
  INMASTER_Rec m;
  if (!db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = l.ItemID; }) || m.NonStock ||
      l.Status >= 2)
    return FillResult::Skipped;
  // Only the rest is shipped: with 10 ordered and 4 already shipped, 6 leave stock and 6 go on the
  // new shipment.
  const double outstanding = l.ExtQuantity - l.QuantityShipped;
  db::Transaction t({INMASTER, INITEM, ORSHIP, ORDETAIL});
  if (!t) return (error = std::string(ERROR()) + " Saving ORDetail", FillResult::Failed);
  if (l.RelieveInventory) {
    // Place and serial checks apply only when the line relieves stock; otherwise the shipment is
    // recorded with whatever place the line has.
    if (l.LocationID.blank() || l.BinID.blank()) return FillResult::MissingPlace;
    if (!db::exists(&INLOC_Rec::KEYLOCATIONID, [&](INLOC_Rec& k) { k.LocationID = l.LocationID; }) ||
        !db::exists(&INBIN_Rec::KEYLOCBIN, [&](INBIN_Rec& k) {
          k.LocationID = l.LocationID;
          k.BinID = l.BinID;
        }))
      return FillResult::InvalidPlace;
    // Serial units have to be picked one by one, and nothing here marks INPURCH rows as sold, so
    // the caller is told instead.
    if (m.Serialized) return FillResult::Serialised;
    if (!relieveStock(l.ItemID.clip(), l.LocationID.clip(), l.BinID.clip(), outstanding, true, error))
      return FillResult::Failed;
  }
  ORSHIP_Rec sh;
  sh.DetailID = l.DetailID;
  sh.OrderID = l.OrderID;
  sh.Date = TODAY();
  // Must equal the quantity relieved above, because undoLineWork gives back stock from the
  // shipment rows.
  sh.QuantityShipped = outstanding;
  sh.RelieveInventory = l.RelieveInventory;
  sh.LocationID = l.LocationID;
  sh.BinID = l.BinID;
  db::Read r = db::add(sh);
  if (r.failed()) return (error = r.error + " Inserting ORShip", FillResult::Failed);
  r = db::update(&ORDETAIL_Rec::KEYDETAILID, [detailId](ORDETAIL_Rec& k) { k.DetailID = detailId; },
                 [](ORDETAIL_Rec& x) {
                   x.Status = 2;
                   x.QuantityBackordered = 0;
                   x.Backorder = 0;
                   x.QuantityShipped = x.ExtQuantity;
                   // Once filled, the line loses its backorder mark: "Steel bolt (Backordered)"
                   // becomes "Steel bolt". Anything after the mark goes with it, and spaces at
                   // both ends are trimmed.
                   std::string d = x.Description.clip();
                   const std::size_t p = d.find("(Backordered)");
                   if (p != std::string::npos) {
                     d = d.substr(0, p);
                     const std::size_t lead = d.find_first_not_of(' ');
                     d = lead == std::string::npos ? std::string() : d.substr(lead);
                     while (!d.empty() && d.back() == ' ') d.pop_back();
                     x.Description = d;
                   }
                   return true;
                 });
  if (r.failed()) return (error = r.error + " Saving ORDetail", FillResult::Failed);
  if (!t.commit()) return (error = std::string(ERROR()) + " Saving ORDetail", FillResult::Failed);
  return FillResult::Filled;
}

// Recomputes from the shipments on file, so a shipment just changed must be saved first. Only the
// record passed in is altered; saving it is the caller's part. With 10 ordered, shipments of 4
// give 4 shipped, 6 backordered and status 1; shipments of 10 give status 2.
void lineTotalsFromShipments(ORDETAIL_Rec& line) {
  double sum = 0;
  const Long id = line.DetailID;
  db::forEach(
      &ORSHIP_Rec::KEYDETAILID, [id](ORSHIP_Rec& k) { k.DetailID = id; }, [id](const ORSHIP_Rec& s) { return s.DetailID == id; },
      [&](const ORSHIP_Rec& s) { sum += s.QuantityShipped; });
  line.QuantityShipped = sum;
  // With nothing shipped the line is simply open, not on backorder, so this stays 0 instead of the
  // full quantity.
  line.QuantityBackordered = sum != 0 ? line.ExtQuantity - sum : 0;
  // What is still owed on a part shipment waits on backorder; the backorder listing and the
  // packing slip read the flag.
  line.Backorder = line.QuantityBackordered != 0 ? 1 : 0;
  line.Status = sum == 0 ? 0 : sum == line.ExtQuantity ? 2 : 1;
}

// Components that are unknown or non-stock are ignored, so a bundle made only of those counts as
// filled. One of two stock components filled gives 1. A component that is itself only partly
// shipped does not count as started, so a bundle with nothing further along stays at 0.
Byte bundleFillStatus(Long bundle) {
  bool all = true, started = false;
  db::forEach(
      &ORDETAIL_Rec::KEYASSEMBLYID, [bundle](ORDETAIL_Rec& k) { k.AssemblyID = bundle; },
      [bundle](const ORDETAIL_Rec& l) { return l.AssemblyID == bundle; },
      [&](const ORDETAIL_Rec& l) {
        INMASTER_Rec m;
        if (!db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = l.ItemID; }) || m.NonStock) return;
        if (l.Status < 2) all = false;
        if (l.Status == 2) started = true;
      });
  const Byte status = all ? 2 : started ? 1 : 0;
  db::update(&ORASHD_Rec::KEYASSEMBLYID, [bundle](ORASHD_Rec& k) { k.AssemblyID = bundle; }, [status](ORASHD_Rec& b) {
    // An unchanged status is not written again.
    if (b.Status == status) return false;
    b.Status = status;
    return true;
  });
  return status;
}

}  // namespace crv::ar

#include "platform/suite/crvdata/ap/apvendor.h"
#include "platform/suite/crvdata/in/invendor.h"

namespace crv::ar {

// Replaces any earlier proposal. The PO numbers are provisional, counted from 1, and serve only to
// tie the entries of POLines to their vendor in POVendors. Lines whose item is not on file, has no
// vendor, or whose chosen vendor is missing from APVENDOR are left out.
void buildPOProposal(Long order) {
  ORDMOD.POVendors.clear();
  ORDMOD.POLines.clear();
  Long counter = 0;
  db::forEach(
      &ORDETAIL_Rec::KEYORDERID, [order](ORDETAIL_Rec& k) { k.OrderID = order; },
      [order](const ORDETAIL_Rec& l) { return l.OrderID == order; },
      [&](const ORDETAIL_Rec& l) {
        INMASTER_Rec m;
        if (l.ItemID.blank() || !db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = l.ItemID; }))
          return;
        INVENDOR_Rec best;
        bool found = false;
        db::forEach(
            &INVENDOR_Rec::KEYITEMID, [&](INVENDOR_Rec& k) { k.ItemID = l.ItemID; },
            [&](const INVENDOR_Rec& v) { return v.ItemID.clip() == l.ItemID.clip(); },
            [&](const INVENDOR_Rec& v) {
              // The strict comparison keeps the first of equals: priorities 2, 1, 1 in key order
              // choose the second vendor.
              if (!found || v.Priority < best.Priority) best = v, found = true;
            });
        if (!found) return;
        APVENDOR_Rec vendor;
        if (!db::find(vendor, &APVENDOR_Rec::KEYVENDORID, [&](APVENDOR_Rec& k) { k.VendorID = best.VendorID; })) return;
        Long po = 0;
        for (const POVendorEntry& v : ORDMOD.POVendors)
          if (v.VendorID == best.VendorID) po = v.PONumber;
        // Zero can stand for "no order for this vendor yet" because the counter is raised before
        // its first use.
        if (po == 0) {
          POVendorEntry v;
          v.PONumber = po = ++counter;
          v.VendorID = best.VendorID;
          v.VendorName = vendor.VendorName;
          v.Date = TODAY();
          ORDMOD.POVendors.push_back(v);
        }
        POLineEntry e;
        e.PONumber = po;
        e.DetailID = l.DetailID;
        e.ItemID = l.ItemID;
        e.Description = m.Description.clip().substr(0, 50);
        e.Quantity = Decimal::fromDouble(l.ExtQuantity, 4);
        e.UnitPrice = Decimal(best.VendorCost).rounded(4);
        ORDMOD.POLines.push_back(e);
      });
}

}  // namespace crv::ar

#include "platform/abc/exports.h"

namespace crv::ar {

namespace {

// The unit cost a job's budget takes for an item: the standard cost, or the cost of the
// oldest (first in, first out) or newest purchase that still has units.
Decimal unitCostOf(const std::string& item, const std::string& method) {
  // Suppose an item's purchases, by date, are one used up, one at 5.00 with units left and one at
  // 6.00 with units left. Method "F" gives 5.00 and anything other than "F" or "S" gives 6.00. An
  // unknown item or one with no units left gives zero, which createJobFrom takes as no known cost.
  INMASTER_Rec m;
  if (!db::find(m, &INMASTER_Rec::KEYITEMID, [&](INMASTER_Rec& k) { k.ItemID = item; })) return Decimal(0);
  if (method == "S") return Decimal(m.UnitCost).rounded(2);
  Decimal cost;
  const bool newest = method != "F";
  db::forEach(
      &INPURCH_Rec::KEYITEMDATE, [&](INPURCH_Rec& k) { k.ItemID = item; },
      [&](const INPURCH_Rec& u) { return u.ItemID.clip() == item; },
      [&](const INPURCH_Rec& u) {
        // Used-up purchases are skipped; returning true carries on to the next one.
        if (Decimal(u.QuantityUsed) >= Decimal(u.QuantityPurchased)) return true;
        cost = Decimal(u.UnitCost).rounded(2);
        return newest;  // the oldest stops at the first; the newest takes the last
      });
  return cost;
}

}  // namespace

// Side supplies the line type, key, quantity and amount, so orders and quotes share this code.
// Lines without a cost code are left out of the job.
template <class Side>
void createJobFrom(Long doc, Long customer, const std::string& description) {
  using Line = typename Side::Line;
  SYSTEMS_Rec s;
  db::first(s, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  const std::string method = s.CostingMethod.clip();
  ORDMOD.JobCostQueue.clear();
  // When no cost code length is set, ten characters are assumed.
  const std::size_t len = COSTCODELEN ? COSTCODELEN : 10;
  db::forEach(
      Side::LinesOfDoc, [doc](Line& k) { Side::doc(k) = doc; }, [doc](const Line& l) { return Side::doc(l) == doc; },
      [&](const Line& l) {
        const std::string cc = l.CostCode.clip();
        if (cc.empty()) return;
        JobCostEntry e;
        // The stored code is cut by position: with a length of 10, "0123456789L001" gives code
        // "0123456789", type "L" and group "001". A shorter code leaves the type and group empty.
        e.QCOSTCODE = cc.substr(0, std::min(cc.size(), len));
        e.QCOSTTYPE = cc.size() > len ? cc.substr(len, 1) : "";
        e.QGROUPCODE = cc.size() > len + 1 ? cc.substr(len + 1, 3) : "";
        const Decimal qty = Decimal::fromDouble(Side::quantity(l), 4);
        const Decimal amount = Side::amount(l);
        // Each line is estimated at its own item's cost: lines of different items may share a
        // cost code.
        const Decimal unit = unitCostOf(l.ItemID.clip(), method);
        // A quantity of 3 at a unit cost of 4.25 budgets 12.75; without a known cost the line's
        // selling amount stands in.
        const Decimal estimate = unit.isZero() ? amount : (qty * unit).rounded(2);
        // Lines agreeing in all three parts add to one entry's budget and price. QUNITCOST stays
        // that of the first line, so budget divided by unit cost need not give a quantity.
        for (JobCostEntry& x : ORDMOD.JobCostQueue) {
          if (x.QCOSTCODE == e.QCOSTCODE && x.QCOSTTYPE == e.QCOSTTYPE && x.QGROUPCODE == e.QGROUPCODE) {
            x.QBUDGETAMOUNT = Decimal(x.QBUDGETAMOUNT) + estimate;
            x.QPRICE = Decimal(x.QPRICE) + amount;
            return;
          }
        }
        e.QUNITCOST = unit;
        e.QBUDGETAMOUNT = estimate;
        e.QPRICE = amount;
        ORDMOD.JobCostQueue.push_back(e);
      });
  ORDMOD.JobCustomerID = customer;
  ORDMOD.JobNameText = description.substr(0, std::min<std::size_t>(description.size(), 60));
  // Comes last, because CreateJob takes the queue, customer and name from ORDMOD.
  abc::openProcedure("CreateJob");
}

// The template's body is in this source file, so the two sides other sources may call have to be
// instantiated here.
template void createJobFrom<OrderSide>(Long, Long, const std::string&);
template void createJobFrom<QuoteSide>(Long, Long, const std::string&);

}  // namespace crv::ar

namespace crv::ar {

// The source header comes from ORDMOD because ORQH already holds the new quote, whose QuoteID must
// be set before the call. Only the buffer's header fields are changed, while the lines and bundles
// are written.
bool copyDuplicateQuote(std::string& error) {
  const ORQHEAD_Rec& d = ORDMOD.DuplicateHeader;
  ORQH.Type = d.Type;
  ORQH.Description = d.Description.clip().substr(0, 60);
  copyTerms(ORQH, d);
  ORQH.QuoteSubtotal = Decimal(d.QuoteSubtotal);
  const Long from = d.QuoteID;
  const Long to = ORQH.QuoteID;
  std::vector<ORQDET_Rec> lines;
  std::vector<ORQASHD_Rec> bundles;
  if (!quoteRows(from, lines, bundles)) return (error = std::string(ERROR()) + " Reading ORQDet", false);
  db::Transaction t({ORQDET, ORQASHD});
  if (!t) return (error = std::string(ERROR()) + " Inserting ORQDet", false);
  for (ORQDET_Rec l : lines) {
    // Each row is copied whole, then its own number is cleared so that the add makes a new row,
    // and it is given the new quote, today's date and a fresh sequence.
    l.DetailID = 0;
    l.QuoteID = to;
    l.Date = TODAY();
    l.SequenceNo = nextSequence<QuoteSide>();
    const db::Read r = db::add(l);
    if (r.failed()) return (error = r.error + " Inserting ORQDet", false);
  }
  for (ORQASHD_Rec b : bundles) {
    // The old number is kept and the components read by it before the copy's AssemblyID is
    // cleared.
    const Long old = b.AssemblyID;
    std::vector<ORQDET_Rec> parts;
    db::forEach(
        &ORQDET_Rec::KEYASSEMBLYID, [old](ORQDET_Rec& k) { k.AssemblyID = old; },
        [old](const ORQDET_Rec& l) { return l.AssemblyID == old; }, [&](const ORQDET_Rec& l) { parts.push_back(l); });
    b.AssemblyID = 0;
    b.QuoteID = to;
    // The old limits refer to the source's numbering; FillSequenceLimits sets new ones once the
    // components are in.
    b.FirstSequence = b.LastSequence = 0;
    db::Read r = db::add(b);
    if (r.failed()) return (error = r.error + " Inserting ORQAsHd", false);
    for (ORQDET_Rec c : parts) {
      c.DetailID = 0;
      c.AssemblyID = b.AssemblyID;
      c.Date = TODAY();
      c.SequenceNo = nextSequence<QuoteSide>();
      r = db::add(c);
      if (r.failed()) return (error = r.error + " Inserting ORQDet", false);
    }
  }
  // Runs after the last component is added, as it depends on their new numbers, and before the
  // commit, so a failure here also keeps the duplicate from being committed.
  if (!FillSequenceLimits<QuoteSide>(to, error)) return false;
  if (!t.commit()) return (error = std::string(ERROR()) + " Inserting ORQDet", false);
  return true;
}

}  // namespace crv::ar

#include "platform/suite/crvdata/sys/droplist.h"

namespace crv::ar {

void seedShipViaTypes() {
  bool any = false;
  db::forEach(
      &DROPLIST_Rec::KEYFIELDNAME, [](DROPLIST_Rec& k) { k.FieldName = "Ship Via Types"; },
      [](const DROPLIST_Rec& d) { return d.FieldName.clip() == "Ship Via Types"; },
      [&](const DROPLIST_Rec&) {
        // One existing row settles the question, so returning false ends the walk.
        any = true;
        return false;
      });
  if (any) return;
  db::Transaction t({DROPLIST});
  for (const char* v : {"UPS", "Priority Mail", "Customer Pick-Up", "UPS (Blue)", "UPS (Red)", "Express Mail",
                        "Federal Express"}) {
    DROPLIST_Rec d;
    d.FieldName = "Ship Via Types";
    d.Value = v;
    d.DateAdded = TODAY();
    const db::Read r = db::add(d);
    if (r.failed()) {
      // Nothing of the list is kept, and no user waits on it while this one reads why.
      t.rollback();
      MESSAGE(r.error + " Inserting DropList");
      return;
    }
  }
  t.commit();
}

}  // namespace crv::ar
