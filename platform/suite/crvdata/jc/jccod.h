#pragma once
// The JCCOD table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define JCCOD_FIELDS(F, FA) \
  F(RecordID, LONG)         \
  F(COID, LONG)             \
  F(JobID, STRING, 10)      \
  F(CostCode, STRING, 14)   \
  F(Amount, DECIMAL, 15, 2)
#define JCCOD_KEYS(K)                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYCOID, "+COID,+RecordID", "")
CRV_DECLARE_TABLE(JCCOD, JCCOD)

}  // namespace crv
