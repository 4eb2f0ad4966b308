#pragma once
// The Phone table; cm.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define PHONE_FIELDS(F, FA) \
  F(RecordID, LONG)         \
  F(CustomerID, LONG)       \
  F(Type, STRING, 10)       \
  F(Number, STRING, 20)     \
  F(Extension, STRING, 6)
#define PHONE_KEYS(K)                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYCUSTOMERID, "+CustomerID,+RecordID", "")
CRV_DECLARE_TABLE(PHONE, PHO)

}  // namespace crv
