#pragma once
// The PRTaxTbl table; pr.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define PRTAXTBL_FIELDS(F, FA) \
  F(RecordID, LONG)
#define PRTAXTBL_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(PRTAXTBL, PRTT)

}  // namespace crv
