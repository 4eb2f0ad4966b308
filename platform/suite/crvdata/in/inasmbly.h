#pragma once
// The INAsmbly table; in.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define INASMBLY_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(ItemID, STRING, 15)        \
  F(PartID, STRING, 15)        \
  F(Quantity, DECIMAL, 15, 4)
#define INASMBLY_KEYS(K)                              \
  K(KEYRECORDID, "+RecordID", "primary autoinc")      \
  K(KEYITEMID, "+ItemID,+PartID,+RecordID", "nocase")
CRV_DECLARE_TABLE(INASMBLY, INA)

}  // namespace crv
