#pragma once
// The INSerial table; in.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define INSERIAL_FIELDS(F, FA) \
  F(SerialID, LONG)            \
  F(ItemID, STRING, 15)        \
  F(SerialNumber, STRING, 40)
#define INSERIAL_KEYS(K)                                  \
  K(KEYSERIALID, "+SerialID", "primary autoinc")          \
  K(KEYSERIALNUMBER, "+SerialNumber,+SerialID", "nocase")
CRV_DECLARE_TABLE(INSERIAL, INS)

}  // namespace crv
