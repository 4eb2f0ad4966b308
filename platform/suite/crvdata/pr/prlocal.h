#pragma once
// The PRLocal table; pr.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRLOCAL_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRLOCAL_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRLOCAL, PRLO)

}  // namespace crv
