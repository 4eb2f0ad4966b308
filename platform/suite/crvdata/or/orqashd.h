/*
 * Stores the bundles of price quotes, the counterpart of ORASHD with QuoteID in place of OrderID.
 */
#pragma once
// The ORQAsHd table; or.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// It has no Status, Backorder or InvoiceID column, so code copying a bundle to ORASHD has to set
// those itself.
#define ORQASHD_FIELDS(F, FA)  \
  F(AssemblyID, LONG)          \
  F(QuoteID, LONG)             \
  F(LastSequence, LONG)        \
  F(Description, STRING, 60)   \
  F(Amount, DECIMAL, 15, 2)    \
  F(FirstSequence, LONG)       \
  F(Quantity, DECIMAL, 15, 4)  \
  F(UnitPrice, DECIMAL, 15, 4) \
  F(ShowComponents, BYTE)      \
  F(Taxable, BYTE)             \
  F(ItemID, STRING, 15)        \
  F(PrintDetail, BYTE)         \
  F(LocationID, STRING, 10)    \
  F(BinID, STRING, 10)         \
  F(UnitName, STRING, 8)
// KEYQUOTEID reads one quote's bundles in AssemblyID order.
#define ORQASHD_KEYS(K)                              \
  K(KEYASSEMBLYID, "+AssemblyID", "primary autoinc") \
  K(KEYQUOTEID, "+QuoteID,+AssemblyID", "")
CRV_DECLARE_TABLE(ORQASHD, ORQA)

}  // namespace crv
