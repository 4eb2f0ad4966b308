#pragma once
// The INPrice table; in.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define INPRICE_FIELDS(F, FA) \
  F(ItemID, STRING, 15)       \
  F(Level, BYTE)              \
  F(Price, DECIMAL, 31, 15)
#define INPRICE_KEYS(K)                               \
  K(KEYITEMLEVEL, "+ItemID,+Level", "primary nocase")
CRV_DECLARE_TABLE(INPRICE, INP)

}  // namespace crv
