/*
 * Lays out sale lines, joined to their header by HeaderID.
 */
#pragma once
// The CSDetB table; cs.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Quantity and UnitPrice are REAL but Amount keeps two decimals, so 1.5 at 2.25, which is 3.375,
// has to be rounded to be stored.
#define CSDETB_FIELDS(F, FA)  \
  F(DetailID, LONG)           \
  F(HeaderID, LONG)           \
  F(ItemID, STRING, 15)       \
  F(Description, STRING, 50)  \
  F(UPC, DECIMAL, 30, 0)      \
  F(Unit, STRING, 8)          \
  F(Quantity, REAL)           \
  F(UnitPrice, REAL)          \
  F(Discount, DECIMAL, 15, 2) \
  F(Amount, DECIMAL, 15, 2)   \
  F(Taxable, BYTE)            \
  F(StockLine, BYTE)          \
  F(LocationID, STRING, 10)   \
  F(BinID, STRING, 10)        \
  F(SerialID, LONG)           \
  F(TextFlag, BYTE)           \
  F(Text, MEMO, 1000)
// KEYHEADERID reads a sale's lines in DetailID order.
#define CSDETB_KEYS(K)                           \
  K(KEYDETAILID, "+DetailID", "primary autoinc") \
  K(KEYHEADERID, "+HeaderID,+DetailID", "")
CRV_DECLARE_TABLE(CSDETB, CSDB)

}  // namespace crv
