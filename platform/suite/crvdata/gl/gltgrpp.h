#pragma once
// The GLTGrpP table; gl.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define GLTGRPP_FIELDS(F, FA) \
  F(RecordID, LONG)           \
  F(GroupID, LONG)            \
  F(FiscalPeriod, SHORT)
#define GLTGRPP_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYGROUPID, "+GroupID,+RecordID", "")
CRV_DECLARE_TABLE(GLTGRPP, GLTP)

}  // namespace crv
