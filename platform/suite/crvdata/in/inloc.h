#pragma once
// The INLoc table; in.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define INLOC_FIELDS(F, FA)  \
  F(LocationID, STRING, 10)  \
  F(Description, STRING, 30)
#define INLOC_KEYS(K)                               \
  K(KEYLOCATIONID, "+LocationID", "primary nocase")
CRV_DECLARE_TABLE(INLOC, INL)

}  // namespace crv
