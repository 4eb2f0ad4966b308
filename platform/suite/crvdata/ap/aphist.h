#pragma once
// The APHist table; ap.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define APHIST_FIELDS(F, FA) \
  F(RecordID, LONG)
#define APHIST_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(APHIST, APHS)

}  // namespace crv
