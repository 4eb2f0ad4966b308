#pragma once
// The Systems2 table; sys.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define SYSTEMS2_FIELDS(F, FA) \
  F(RecordID, LONG)
#define SYSTEMS2_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(SYSTEMS2, SYS2)

}  // namespace crv
