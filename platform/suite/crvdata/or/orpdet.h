/*
 * Holds order lines prepared for printing, with the user they were prepared for. RecordID numbers
 * the work rows themselves, while DetailID is an ordinary column here.
 */
#pragma once
// The ORPDet table; or.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Per-user print work file.
#define ORPDET_FIELDS(F, FA)  \
  F(RecordID, LONG)           \
  F(Text, MEMO, 1000)         \
  F(DetailID, LONG)           \
  F(OrderID, LONG)            \
  F(Type, STRING, 20)         \
  F(ItemID, STRING, 15)       \
  F(Date, DATE)               \
  F(Description, STRING, 60)  \
  F(Quantity, REAL)           \
  F(UnitPrice, REAL)          \
  F(UnitName, STRING, 8)      \
  F(Amount, DECIMAL, 15, 2)   \
  F(Discount, DECIMAL, 15, 2) \
  F(Taxable, BYTE)            \
  F(LocationID, STRING, 10)   \
  F(BinID, STRING, 10)        \
  F(Status, BYTE)             \
  F(Backorder, BYTE)          \
  F(SerialID, LONG)           \
  F(RelieveInventory, BYTE)   \
  F(SequenceNo, LONG)         \
  F(TextFlag, BYTE)           \
  F(Subtotal, BYTE)           \
  F(SuppressPrint, BYTE)      \
  F(UserID, STRING, 3)
// UserID leads KEYORDERID, so two users printing the same order each read a separate run of rows.
// Within a run, SequenceNo gives the line order and RecordID settles ties.
#define ORPDET_KEYS(K)                                        \
  K(KEYRECORDID, "+RecordID", "primary autoinc")              \
  K(KEYORDERID, "+UserID,+OrderID,+SequenceNo,+RecordID", "")
CRV_DECLARE_TABLE(ORPDET, ORPD)

}  // namespace crv
