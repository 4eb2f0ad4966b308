#pragma once
// The JCWage table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define JCWAGE_FIELDS(F, FA) \
  F(RecordID, LONG)
#define JCWAGE_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(JCWAGE, JCW)

}  // namespace crv
