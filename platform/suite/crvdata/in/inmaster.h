/*
 * Lays out the item master, one row per ItemID, which the other inventory tables refer to by that
 * id; the table and its alias share this one layout.
 */
#pragma once
// The INMaster table; in.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// UPC is a number without decimals, so leading zeros are not kept: 012345 is stored as 12345 and
// has to be padded again for display. UnitCost carries 15 decimal places against 4 for quantities,
// so one third survives as 0.333333333333333; round only the extended amount.
#define INMASTER_FIELDS(F, FA)         \
  F(ItemID, STRING, 15)                \
  F(Description, STRING, 60)           \
  F(UPC, DECIMAL, 31, 0)               \
  F(UnitName, STRING, 8)               \
  F(ItemType, STRING, 1)               \
  F(DefaultLocation, STRING, 10)       \
  F(DefaultBin, STRING, 10)            \
  F(InventoryAccount, STRING, 12)      \
  F(IncomeAccount, STRING, 12)         \
  F(Taxable, BYTE)                     \
  F(Serialized, BYTE)                  \
  F(SerialExempt, BYTE)                \
  F(NonStock, BYTE)                    \
  F(UnitCost, DECIMAL, 31, 15)         \
  F(QuantityOnHand, DECIMAL, 15, 4)    \
  F(QuantityCommitted, DECIMAL, 15, 4) \
  F(QuantityOut, DECIMAL, 15, 4)       \
  F(Weight, DECIMAL, 15, 3)            \
  F(Note, STRING, 100)
// ItemID closes KEYUPC, so items that share a UPC, or have 0 there, remain separate entries; a
// look-up by UPC can meet several items.
#define INMASTER_KEYS(K)                    \
  K(KEYITEMID, "+ItemID", "primary nocase") \
  K(KEYUPC, "+UPC,+ItemID", "")
CRV_DECLARE_TABLE(INMASTER, INM)
CRV_DECLARE_ALIAS(INMASTER, INM1, INMASTERALIAS)

}  // namespace crv
