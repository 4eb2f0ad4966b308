#pragma once
// The POMaster table; ap.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define POMASTER_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(PONumber, STRING, 15)      \
  F(VendorID, LONG)
#define POMASTER_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(POMASTER, POM)

}  // namespace crv
