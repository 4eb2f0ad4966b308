#pragma once
// The Control table; sys.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// The system password is kept only as a salted hash of its upper-cased text.
#define CONTROL_FIELDS(F, FA)  \
  F(RecordID, LONG)            \
  F(PasswordHash, STRING, 128)
#define CONTROL_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(CONTROL, CTL)

}  // namespace crv
