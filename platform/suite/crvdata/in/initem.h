/*
 * Lays out an item's quantities by location and bin, as a field list and a key list that the table
 * macro turns into a record type.
 */
#pragma once
// The INItem table; in.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define INITEM_FIELDS(F, FA)           \
  F(RecordID, LONG)                    \
  F(ItemID, STRING, 15)                \
  F(LocationID, STRING, 10)            \
  F(BinID, STRING, 10)                 \
  F(QuantityOnHand, DECIMAL, 15, 4)    \
  F(QuantityCommitted, DECIMAL, 15, 4) \
  F(QuantityIn, DECIMAL, 15, 4)        \
  F(QuantityOut, DECIMAL, 15, 4)
// One row per item, location and bin, ignoring case: W1/MAIN/A1 and w1/main/a1 collide, so update
// the row that exists instead of adding another.
#define INITEM_KEYS(K)                                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc")                  \
  K(KEYITEMLOCBIN, "+ItemID,+LocationID,+BinID", "unique nocase")
CRV_DECLARE_TABLE(INITEM, INI)

}  // namespace crv
