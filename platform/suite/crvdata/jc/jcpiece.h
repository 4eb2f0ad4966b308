#pragma once
// The JCPiece table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define JCPIECE_FIELDS(F, FA) \
  F(RecordID, LONG)
#define JCPIECE_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(JCPIECE, JCPC)

}  // namespace crv
