/*
 * Stores one price quote per row, with its customer, ship-to address, totals and dates. Quote
 * lines and bundles point back to it through QuoteID.
 */
#pragma once
// The ORQHead table; or.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Many columns match ORHEADER by name and type, but the number, subtotal and dates have Quote
// names, so a copy between the two tables has to map those one by one. QuoteExpirationDate has no
// column in ORHEADER.
#define ORQHEAD_FIELDS(F, FA)      \
  F(QuoteID, LONG)                 \
  F(QuoteNumber, STRING, 20)       \
  F(CustomerID, LONG)              \
  F(Status, BYTE)                  \
  F(TaxCode, STRING, 10)           \
  F(QuoteExpirationDate, DATE)     \
  F(QuoteSubtotal, DECIMAL, 15, 2) \
  F(Tax, DECIMAL, 15, 2)           \
  F(QuoteDate, DATE)               \
  F(Amount, DECIMAL, 15, 2)        \
  F(TaxPercent, REAL)              \
  F(Description, STRING, 200)      \
  F(CustName, STRING, 50)          \
  F(SalesRep, STRING, 50)          \
  F(Shipping, DECIMAL, 15, 2)      \
  F(Other, DECIMAL, 15, 2)         \
  F(ShipVia, STRING, 20)           \
  F(Terms, STRING, 20)             \
  F(Taxable, BYTE)                 \
  F(Notes, MEMO, 1000)             \
  F(QuoteRequiredDate, DATE)       \
  F(PurchaseOrder, STRING, 20)     \
  F(CustAdd1, STRING, 50)          \
  F(CustAdd2, STRING, 50)          \
  F(CustCity, STRING, 20)          \
  F(ShipToName, STRING, 50)        \
  F(ShipToAdd1, STRING, 50)        \
  F(ShipToAdd2, STRING, 50)        \
  F(FOB, STRING, 1)                \
  F(CustZip, STRING, 10)           \
  F(ShipToCity, STRING, 20)        \
  F(ShipToState, STRING, 2)        \
  F(ShipToZip, STRING, 10)         \
  F(Type, BYTE)                    \
  F(CustState, STRING, 2)          \
  F(ShipToSame, BYTE)              \
  F(ShipToContact, STRING, 20)     \
  F(ShipToPhone, STRING, 20)       \
  F(CustPhone, STRING, 20)         \
  F(CustFax, STRING, 20)           \
  F(QuotePrintCount, USHORT)       \
  F(CustEmail, STRING, 60)         \
  F(Probability, BYTE)
// QuoteNumber sorts as text without regard to case: "q10" and "Q10" are equal and QuoteID decides
// between them, while "Q10" comes before "Q9". KEYCUSTOMERNAME uses the name held in the quote.
#define ORQHEAD_KEYS(K)                                \
  K(KEYQUOTEID, "+QuoteID", "primary autoinc")         \
  K(KEYQUOTENUMBER, "+QuoteNumber,+QuoteID", "nocase") \
  K(KEYCUSTOMERID, "+CustomerID,+QuoteID", "")         \
  K(KEYCUSTOMERNAME, "+CustName,+QuoteID", "nocase")
CRV_DECLARE_TABLE(ORQHEAD, ORQH)

}  // namespace crv
