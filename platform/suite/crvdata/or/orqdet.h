/*
 * Stores the lines of price quotes, which can be read by quote or by bundle.
 */
#pragma once
// The ORQDet table; or.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// QuoteUnitPrice has 15 decimals for prices that don't divide evenly: 100.00 over 7 is
// 14.285714285714286, which multiplies back to 100.00, where 14.29 would give 100.03.
#define ORQDET_FIELDS(F, FA)         \
  F(DetailID, LONG)                  \
  F(QuoteID, LONG)                   \
  F(AssemblyID, LONG)                \
  F(SequenceNo, LONG)                \
  F(QuoteAmount, DECIMAL, 15, 2)     \
  F(QuoteQuantity, REAL)             \
  F(QuoteUnitPrice, DECIMAL, 31, 15) \
  F(Description, STRING, 60)         \
  F(CostCode, STRING, 14)            \
  F(ItemID, STRING, 15)              \
  F(Taxable, BYTE)                   \
  F(Text, MEMO, 1000)                \
  F(TextFlag, BYTE)                  \
  F(UnitName, STRING, 8)             \
  F(Date, DATE)                      \
  F(Type, STRING, 20)                \
  F(Discount, DECIMAL, 15, 2)        \
  F(LocationID, STRING, 10)          \
  F(BinID, STRING, 10)               \
  F(Status, BYTE)
// KEYSEQUENCENO has no quote in it, so reading by it alone mixes lines of different quotes.
#define ORQDET_KEYS(K)                                      \
  K(KEYDETAILID, "+DetailID", "primary autoinc")            \
  K(KEYQUOTEID, "+QuoteID,+SequenceNo,+DetailID", "")       \
  K(KEYASSEMBLYID, "+AssemblyID,+SequenceNo,+DetailID", "") \
  K(KEYSEQUENCENO, "+SequenceNo,+DetailID", "")
CRV_DECLARE_TABLE(ORQDET, ORQD)

}  // namespace crv
