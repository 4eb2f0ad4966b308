/*
 * Lays out the vendors of an item, each row with the vendor's own item id, unit and cost.
 */
#pragma once
// The INVendor table; in.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define INVENDOR_FIELDS(F, FA)   \
  F(RecordID, LONG)              \
  F(ItemID, STRING, 15)          \
  F(VendorID, LONG)              \
  F(Priority, BYTE)              \
  F(VendorItemID, STRING, 20)    \
  F(VendorUnit, STRING, 8)       \
  F(VendorCost, DECIMAL, 31, 15)
// KEYITEMID lists an item's vendors from the lowest Priority number up, with RecordID settling
// equal priorities. KEYITEMVENDOR carries no unique flag, so a read through it may meet more than
// one row.
#define INVENDOR_KEYS(K)                                \
  K(KEYRECORDID, "+RecordID", "primary autoinc")        \
  K(KEYITEMID, "+ItemID,+Priority,+RecordID", "nocase") \
  K(KEYITEMVENDOR, "+ItemID,+VendorID", "nocase")
CRV_DECLARE_TABLE(INVENDOR, INV)

}  // namespace crv
