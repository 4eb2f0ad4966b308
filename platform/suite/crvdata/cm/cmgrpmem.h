#pragma once
// The CMGrpMem table; cm.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define CMGRPMEM_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(GroupID, LONG)             \
  F(EntityID, LONG)
#define CMGRPMEM_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYGROUPID, "+GroupID,+EntityID", "")
CRV_DECLARE_TABLE(CMGRPMEM, CMGM)

}  // namespace crv
