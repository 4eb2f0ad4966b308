/*
 * Records quantities shipped against order lines.
 */
#pragma once
// The ORShip table; or.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ORSHIP_FIELDS(F, FA) \
  F(RecordID, LONG)          \
  F(DetailID, LONG)          \
  F(OrderID, LONG)           \
  F(QuantityShipped, REAL)   \
  F(Date, DATE)              \
  F(LocationID, STRING, 10)  \
  F(BinID, STRING, 10)       \
  F(RelieveInventory, BYTE)  \
  F(SerialID, LONG)          \
  F(UserID, STRING, 3)
// One line can have several shipments: KEYDETAILID isn't unique and lists them by RecordID, so the
// line's total shipped is the sum over them.
#define ORSHIP_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYDETAILID, "+DetailID,+RecordID", "")
CRV_DECLARE_TABLE(ORSHIP, ORS)

}  // namespace crv
