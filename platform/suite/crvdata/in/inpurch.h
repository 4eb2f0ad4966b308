/*
 * Lays out the received units of an item, one row per receipt, with the place, the unit cost and
 * the quantities bought, used, sold and held.
 */
#pragma once
// The INPurch table; in.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// The quantities are separate stored columns, so code that uses, sells or holds units must write
// the matching one itself.
#define INPURCH_FIELDS(F, FA)          \
  F(PurchaseID, LONG)                  \
  F(ItemID, STRING, 15)                \
  F(PurchaseDate, DATE)                \
  F(SerialID, LONG)                    \
  F(LocationID, STRING, 10)            \
  F(BinID, STRING, 10)                 \
  F(QuantityPurchased, DECIMAL, 15, 4) \
  F(QuantityUsed, DECIMAL, 15, 4)      \
  F(UnitCost, DECIMAL, 31, 15)         \
  F(QuantitySold, DECIMAL, 15, 4)      \
  F(Status, STRING, 1)                 \
  F(SaleLink, LONG)                    \
  F(HoldQuantity, DECIMAL, 15, 4)      \
  F(HoldKind, STRING, 1)               \
  F(HoldID, LONG)
// KEYITEMDATE reads an item's receipts from the oldest date on, and PurchaseID settles ties:
// receipts 7 and 9 of the same day come in that order. PurchaseID also closes the other two item
// keys, which lets an item have many receipts.
#define INPURCH_KEYS(K)                                         \
  K(KEYPURCHASEID, "+PurchaseID", "primary autoinc")            \
  K(KEYITEMID, "+ItemID,+PurchaseID", "nocase")                 \
  K(KEYITEMDATE, "+ItemID,+PurchaseDate,+PurchaseID", "nocase") \
  K(KEYSERIALNO, "+ItemID,+SerialID,+PurchaseID", "nocase")
CRV_DECLARE_TABLE(INPURCH, INPU)

}  // namespace crv
