/*
 * Declares the table of purchase order lines, each tied to its order by POID.
 */
#pragma once
// The PODetail table; ap.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define PODETAIL_FIELDS(F, FA)     \
  F(RecordID, LONG)                \
  F(POID, LONG)                    \
  F(ItemID, STRING, 15)            \
  F(Description, STRING, 200)      \
  F(VendorItemID, STRING, 20)      \
  F(VendorUnit, STRING, 8)         \
  F(Quantity, DECIMAL, 15, 4)      \
  F(UnitPrice, REAL)               \
  F(Amount, DECIMAL, 15, 2)        \
  F(OpenAmount, DECIMAL, 15, 2)    \
  F(Type, STRING, 11)              \
  F(Open, BYTE)                    \
  F(LocationID, STRING, 10)        \
  F(BinID, STRING, 10)
#define PODETAIL_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYPOID, "+POID,+RecordID", "")
CRV_DECLARE_TABLE(PODETAIL, POD)

}  // namespace crv
