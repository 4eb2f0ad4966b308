#pragma once
// The table work of sales orders that more than one window does.
#include <string>

#include "platform/runtime/types.h"
#include "platform/suite/crvdata/or/ordetail.h"

namespace crv::ar {

// Copies the quote in the ORQHEAD buffer into the new order in the ORHEADER buffer: the
// header's fields, then its lines and bundles with their components, in one transaction.
// A line that moves no stock (no location, an item not on file or non-stock) is filled.
bool copyQuoteToOrder(std::string& error);

// The fill status of an order from its rows: 3 filled (no stock line or bundle below 2),
// 2 started, 1 nothing filled.
Byte orderFillStatus(Long order);

// The conversion rule of the order list (`fromList`) and form on the order in ORHEADER:
// refusals and the question about unfilled lines; true when the conversion may start.
bool orderMayConvert(bool fromList);

}  // namespace crv::ar

namespace crv::ar {

// Stock leaving (or, negative, coming back to) `location`/`area`: the item's quantity-out
// total and the area's quantity out. `create`: an area without a stock row gets one. A
// non-stock or unknown item moves nothing. Joins the caller's transaction.
bool relieveStock(const std::string& item, const std::string& location, const std::string& area, double quantity,
                  bool create, std::string& error);

// Fills one order line (the fulfilment's "Tag as Filled"): a shipment of what is still
// outstanding, the stock relieved at the line's location and area, the line filled; all in
// one transaction.
enum class FillResult { Filled, Skipped, MissingPlace, InvalidPlace, Serialised, Failed };
FillResult fillOrderLine(Long detailId, std::string& error);

// The line's totals from its shipments: shipped, backordered, fill status.
void lineTotalsFromShipments(ORDETAIL_Rec& line);

// What an order line did to stock, undone as the line goes with its order or bundle: the
// stock its shipments relieved comes back (by the line's relieve flag, as a deleted shipment
// gives it back) and the serial units sold to it are free again. Joins the caller's
// transaction; false (error set) when a write failed.
bool undoLineWork(const ORDETAIL_Rec& line, std::string& error);
// Makes that the delete step of every line the relations delete with an order or a bundle
// (done once as the program starts).
void registerOrderDeleteSteps();

// The bundles' fill status from their components, written; for the fulfilment list.
Byte bundleFillStatus(Long bundle);

}  // namespace crv::ar

namespace crv::ar {
// The quote held for a duplicate (ORDMOD.DuplicateHeader) copied into the new quote in the
// ORQHEAD buffer: its terms and totals, its lines and bundles with their components, in one
// transaction; the new quote keeps its own number and dates and gets no customer.
bool copyDuplicateQuote(std::string& error);

// The purchase-order proposal of an order into ORDMOD.POVendors / POLines: each line's item
// from its preferred vendor (lowest priority, first in key order), grouped per vendor.
void buildPOProposal(Long order);
}  // namespace crv::ar

#include "platform/suite/crvdata/ar/arcust.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::ar {

// The job's cost codes from the plain lines of document `doc` (ORDMOD.JobCostQueue, one
// entry per cost code, type and group code; the budget at the item's unit cost by the
// company's costing method, else the line's amount), its customer and name; then CreateJob.
template <class Side>
void createJobFrom(Long doc, Long customer, const std::string& description);

// A new customer from an order's or a quote's customer fields with the company's defaults
// for new customers.
template <class Head>
ARCUST_Rec customerFrom(const Head& h, const SYSTEMS_Rec& s) {
  ARCUST_Rec c;
  c.CustomerName = h.CustName;
  c.Address = h.CustAdd1;
  c.Address2 = h.CustAdd2;
  c.City = h.CustCity;
  c.State = h.CustState;
  c.Zip = h.CustZip;
  c.Phone = h.CustPhone;
  c.Fax = h.CustFax;
  c.Email = h.CustEmail;
  c.Type = "O";
  c.DueTerms = s.DefaultDueTerms;
  c.DueType = s.DefaultDueType;
  c.DueDays = Decimal(s.DefaultDueDays);
  c.DiscountTerms = s.DefaultDiscountTerms;
  c.DiscountType = s.DefaultDiscountType;
  c.DiscountDays = Decimal(s.DefaultDiscountDays);
  c.DiscountRate = Decimal(s.DefaultDiscountRate);
  c.FinanceCharge = Decimal(s.DefaultFinanceCharge);
  c.PriceLevel = 1;
  c.Active = 1;
  return c;
}

}  // namespace crv::ar

namespace crv::ar {
// The ship-via choices of orders and quotes, made once per data set: when no "Ship Via
// Types" row exists, the seven standard ones are added together (or, refused, none of them,
// the refusal told once the transaction has ended). Later openings add nothing, even when
// some were deleted since.
void seedShipViaTypes();
}  // namespace crv::ar
