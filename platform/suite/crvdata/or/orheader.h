/*
 * Stores one sales order per row, with its customer, ship-to address, totals, dates and print
 * counts. Its OrderID is the value that order lines, bundles and shipments carry to point back to
 * it.
 */
#pragma once
// The ORHeader table; or.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// The customer's name and address are columns of the order itself, beside CustomerID, so the row
// can be read without the customer record. PurchaseOrder and PONumber are two separate columns of
// the same length.
#define ORHEADER_FIELDS(F, FA)     \
  F(OrderID, LONG)                 \
  F(CustomerID, LONG)              \
  F(Status, BYTE)                  \
  F(CustName, STRING, 50)          \
  F(OrderNumber, STRING, 20)       \
  F(Billed, BYTE)                  \
  F(OrderDate, DATE)               \
  F(Amount, DECIMAL, 15, 2)        \
  F(SalesRep, STRING, 50)          \
  F(TaxPercent, REAL)              \
  F(Tax, DECIMAL, 15, 2)           \
  F(Description, STRING, 200)      \
  F(ShipToSame, BYTE)              \
  F(OrderSubtotal, DECIMAL, 15, 2) \
  F(Shipping, DECIMAL, 15, 2)      \
  F(Other, DECIMAL, 15, 2)         \
  F(CustAdd1, STRING, 50)          \
  F(CustAdd2, STRING, 50)          \
  F(CustCity, STRING, 20)          \
  F(CustState, STRING, 2)          \
  F(CustZip, STRING, 10)           \
  F(ShipVia, STRING, 20)           \
  F(ShipToName, STRING, 50)        \
  F(ShipToAdd1, STRING, 50)        \
  F(ShipToAdd2, STRING, 50)        \
  F(ShipToCity, STRING, 20)        \
  F(TaxCode, STRING, 10)           \
  F(ShipToState, STRING, 2)        \
  F(ShipToZip, STRING, 10)         \
  F(Terms, STRING, 20)             \
  F(FOB, STRING, 1)                \
  F(PurchaseOrder, STRING, 20)     \
  F(Taxable, BYTE)                 \
  F(PickTicketCount, USHORT)       \
  F(CustPhone, STRING, 20)         \
  F(OrderRequiredDate, DATE)       \
  F(CustFax, STRING, 20)           \
  F(Notes, MEMO, 1000)             \
  F(PackSlipCount, USHORT)         \
  F(OrderReleaseDate, DATE)        \
  F(ShipToContact, STRING, 20)     \
  F(ShipToPhone, STRING, 20)       \
  F(Type, BYTE)                    \
  F(OrderPrintCount, USHORT)       \
  F(CustEmail, STRING, 60)         \
  F(Probability, BYTE)             \
  F(PONumber, STRING, 20)
// OrderNumber is a string and sorts by character, so "100" comes before "99". Case is ignored
// there and in the customer name, and OrderID separates equal values. KEYCUSTOMERNAME sorts on the
// name held in the order, not on the customer record.
#define ORHEADER_KEYS(K)                               \
  K(KEYORDERID, "+OrderID", "primary autoinc")         \
  K(KEYORDERNUMBER, "+OrderNumber,+OrderID", "nocase") \
  K(KEYCUSTOMERID, "+CustomerID,+OrderID", "")         \
  K(KEYCUSTOMERNAME, "+CustName,+OrderID", "nocase")
CRV_DECLARE_TABLE(ORHEADER, ORH)

}  // namespace crv
