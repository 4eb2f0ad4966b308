/*
 * Stores the bundles of sales orders, tied to the order by OrderID.
 */
#pragma once
// The ORAsHd table; or.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Quantity and UnitPrice keep four decimals and Amount two, so 1.5 at 2.3333 comes to 3.49995 and
// needs rounding to 3.50.
#define ORASHD_FIELDS(F, FA)   \
  F(AssemblyID, LONG)          \
  F(OrderID, LONG)             \
  F(Quantity, DECIMAL, 15, 4)  \
  F(Amount, DECIMAL, 15, 2)    \
  F(UnitPrice, DECIMAL, 15, 4) \
  F(Description, STRING, 60)   \
  F(ItemID, STRING, 15)        \
  F(Taxable, BYTE)             \
  F(PrintDetail, BYTE)         \
  F(Status, BYTE)              \
  F(Backorder, BYTE)           \
  F(FirstSequence, LONG)       \
  F(LastSequence, LONG)        \
  F(ShowComponents, BYTE)      \
  F(InvoiceID, LONG)            \
  F(LocationID, STRING, 10)    \
  F(BinID, STRING, 10)         \
  F(UnitName, STRING, 8)
// KEYORDERID reads the bundles of one order in AssemblyID order.
#define ORASHD_KEYS(K)                               \
  K(KEYASSEMBLYID, "+AssemblyID", "primary autoinc") \
  K(KEYORDERID, "+OrderID,+AssemblyID", "")
CRV_DECLARE_TABLE(ORASHD, ORA)

}  // namespace crv
