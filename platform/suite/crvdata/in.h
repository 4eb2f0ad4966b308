#pragma once
// Inventory: items, quantities by location and bin, received units, prices, serial numbers,
// locations, bins, bundles, vendors of items.
#include "platform/db/dictionary.h"

namespace crv {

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
  F(QuantityOut, DECIMAL, 15, 4)
#define INMASTER_KEYS(K)                    \
  K(KEYITEMID, "+ItemID", "primary nocase") \
  K(KEYUPC, "+UPC,+ItemID", "")
CRV_DECLARE_TABLE(INMASTER, INM)
CRV_DECLARE_ALIAS(INMASTER, INM1, INMASTERALIAS)

#define INITEM_FIELDS(F, FA)           \
  F(RecordID, LONG)                    \
  F(ItemID, STRING, 15)                \
  F(LocationID, STRING, 10)            \
  F(BinID, STRING, 10)                 \
  F(QuantityOnHand, DECIMAL, 15, 4)    \
  F(QuantityCommitted, DECIMAL, 15, 4) \
  F(QuantityIn, DECIMAL, 15, 4)        \
  F(QuantityOut, DECIMAL, 15, 4)
#define INITEM_KEYS(K)                                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc")                  \
  K(KEYITEMLOCBIN, "+ItemID,+LocationID,+BinID", "unique nocase")
CRV_DECLARE_TABLE(INITEM, INI)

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
#define INPURCH_KEYS(K)                                         \
  K(KEYPURCHASEID, "+PurchaseID", "primary autoinc")            \
  K(KEYITEMID, "+ItemID,+PurchaseID", "nocase")                 \
  K(KEYITEMDATE, "+ItemID,+PurchaseDate,+PurchaseID", "nocase") \
  K(KEYSERIALNO, "+ItemID,+SerialID,+PurchaseID", "nocase")
CRV_DECLARE_TABLE(INPURCH, INPU)

#define INPRICE_FIELDS(F, FA) \
  F(ItemID, STRING, 15)       \
  F(Level, BYTE)              \
  F(Price, DECIMAL, 31, 15)
#define INPRICE_KEYS(K)                               \
  K(KEYITEMLEVEL, "+ItemID,+Level", "primary nocase")
CRV_DECLARE_TABLE(INPRICE, INP)

#define INSERIAL_FIELDS(F, FA) \
  F(SerialID, LONG)            \
  F(ItemID, STRING, 15)        \
  F(SerialNumber, STRING, 40)
#define INSERIAL_KEYS(K)                                  \
  K(KEYSERIALID, "+SerialID", "primary autoinc")          \
  K(KEYSERIALNUMBER, "+SerialNumber,+SerialID", "nocase")
CRV_DECLARE_TABLE(INSERIAL, INS)

#define INLOC_FIELDS(F, FA)  \
  F(LocationID, STRING, 10)  \
  F(Description, STRING, 30)
#define INLOC_KEYS(K)                               \
  K(KEYLOCATIONID, "+LocationID", "primary nocase")
CRV_DECLARE_TABLE(INLOC, INL)

#define INBIN_FIELDS(F, FA)  \
  F(LocationID, STRING, 10)  \
  F(BinID, STRING, 10)       \
  F(Description, STRING, 30)
#define INBIN_KEYS(K)                                  \
  K(KEYLOCBIN, "+LocationID,+BinID", "primary nocase") \
  K(KEYBINID, "+BinID,+LocationID", "nocase")
CRV_DECLARE_TABLE(INBIN, INBN)

#define INASMBLY_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(ItemID, STRING, 15)        \
  F(PartID, STRING, 15)        \
  F(Quantity, DECIMAL, 15, 4)
#define INASMBLY_KEYS(K)                              \
  K(KEYRECORDID, "+RecordID", "primary autoinc")      \
  K(KEYITEMID, "+ItemID,+PartID,+RecordID", "nocase")
CRV_DECLARE_TABLE(INASMBLY, INA)

#define INVENDOR_FIELDS(F, FA)   \
  F(RecordID, LONG)              \
  F(ItemID, STRING, 15)          \
  F(VendorID, LONG)              \
  F(Priority, BYTE)              \
  F(VendorItemID, STRING, 20)    \
  F(VendorUnit, STRING, 8)       \
  F(VendorCost, DECIMAL, 31, 15)
#define INVENDOR_KEYS(K)                                \
  K(KEYRECORDID, "+RecordID", "primary autoinc")        \
  K(KEYITEMID, "+ItemID,+Priority,+RecordID", "nocase") \
  K(KEYITEMVENDOR, "+ItemID,+VendorID", "nocase")
CRV_DECLARE_TABLE(INVENDOR, INV)

// Registers every table of this family with the dictionary (see tables.h).
void registerInTables();

}  // namespace crv
