#pragma once
// The PRTrans table; pr.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRTRANS_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRTRANS_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRTRANS, PRT)

}  // namespace crv
