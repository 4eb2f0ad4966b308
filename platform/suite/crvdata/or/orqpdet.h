/*
 * Holds quote lines prepared for printing, with the user they were prepared for. QuoteUnitPrice is
 * a REAL here but a DECIMAL with 15 decimals in ORQDET.
 */
#pragma once
// The ORQPDet table; or.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Per-user print work file.
#define ORQPDET_FIELDS(F, FA)    \
  F(RecordID, LONG)              \
  F(Text, MEMO, 1000)            \
  F(DetailID, LONG)              \
  F(QuoteID, LONG)               \
  F(Type, STRING, 20)            \
  F(ItemID, STRING, 15)          \
  F(Date, DATE)                  \
  F(Description, STRING, 60)     \
  F(QuoteQuantity, REAL)         \
  F(QuoteUnitPrice, REAL)        \
  F(QuoteAmount, DECIMAL, 15, 2) \
  F(UnitName, STRING, 8)         \
  F(Discount, DECIMAL, 15, 2)    \
  F(Taxable, BYTE)               \
  F(LocationID, STRING, 10)      \
  F(BinID, STRING, 10)           \
  F(Status, BYTE)                \
  F(SequenceNo, LONG)            \
  F(TextFlag, BYTE)              \
  F(UserID, STRING, 3)
// UserID comes first, so reading or clearing one user's lines of a quote leaves another user's
// alone as long as the key is limited to that user.
#define ORQPDET_KEYS(K)                                       \
  K(KEYRECORDID, "+RecordID", "primary autoinc")              \
  K(KEYQUOTEID, "+UserID,+QuoteID,+SequenceNo,+RecordID", "")
CRV_DECLARE_TABLE(ORQPDET, ORQPD)

}  // namespace crv
