/*
 * Holds quote headers prepared for printing, with the user they were prepared for. Besides the
 * separate address columns of ORQHEAD, a row has four whole lines for the customer's address and
 * four for the ship-to address.
 */
#pragma once
// The ORQPHead table; or.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Per-user print work file.
#define ORQPHEAD_FIELDS(F, FA)     \
  F(RecordID, LONG)                \
  F(Notes, MEMO, 1000)             \
  F(QuoteID, LONG)                 \
  F(QuoteNumber, STRING, 20)       \
  F(CustomerID, LONG)              \
  F(CustName, STRING, 50)          \
  F(CustAdd1, STRING, 50)          \
  F(CustAdd2, STRING, 50)          \
  F(CustCity, STRING, 20)          \
  F(CustState, STRING, 2)          \
  F(CustZip, STRING, 10)           \
  F(AddressLine1, STRING, 50)      \
  F(AddressLine2, STRING, 50)      \
  F(AddressLine3, STRING, 50)      \
  F(AddressLine4, STRING, 50)      \
  F(CustPhone, STRING, 20)         \
  F(CustFax, STRING, 20)           \
  F(CustEmail, STRING, 60)         \
  F(ShipToSame, BYTE)              \
  F(ShipToName, STRING, 50)        \
  F(ShipToAdd1, STRING, 50)        \
  F(ShipToAdd2, STRING, 50)        \
  F(ShipToCity, STRING, 20)        \
  F(ShipToState, STRING, 2)        \
  F(ShipToZip, STRING, 10)         \
  F(ShipToLine1, STRING, 50)       \
  F(ShipToLine2, STRING, 50)       \
  F(ShipToLine3, STRING, 50)       \
  F(ShipToLine4, STRING, 50)       \
  F(Type, BYTE)                    \
  F(Status, BYTE)                  \
  F(QuoteDate, DATE)               \
  F(QuoteRequiredDate, DATE)       \
  F(QuoteExpirationDate, DATE)     \
  F(Description, STRING, 200)      \
  F(Probability, BYTE)             \
  F(ShipVia, STRING, 20)           \
  F(FOB, STRING, 20)               \
  F(Terms, STRING, 20)             \
  F(SalesRep, STRING, 50)          \
  F(PurchaseOrder, STRING, 20)     \
  F(QuoteSubtotal, DECIMAL, 15, 2) \
  F(Taxable, BYTE)                 \
  F(TaxPercent, REAL)              \
  F(TaxCode, STRING, 10)           \
  F(Tax, DECIMAL, 15, 2)           \
  F(Shipping, DECIMAL, 15, 2)      \
  F(Other, DECIMAL, 15, 2)         \
  F(Amount, DECIMAL, 15, 2)        \
  F(UserID, STRING, 3)
// QuoteID isn't the primary key here, because the same quote can be present once for each user:
// quote 7 printed by two users gives two rows with different RecordIDs. UserID leads KEYQUOTEID to
// keep those rows apart, and RecordID orders repeats for the same user and quote.
#define ORQPHEAD_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")  \
  K(KEYQUOTEID, "+UserID,+QuoteID,+RecordID", "")
CRV_DECLARE_TABLE(ORQPHEAD, ORQPH)

}  // namespace crv
