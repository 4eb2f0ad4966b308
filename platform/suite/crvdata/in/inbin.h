#pragma once
// The INBin table; in.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define INBIN_FIELDS(F, FA)  \
  F(LocationID, STRING, 10)  \
  F(BinID, STRING, 10)       \
  F(Description, STRING, 30)
#define INBIN_KEYS(K)                                  \
  K(KEYLOCBIN, "+LocationID,+BinID", "primary nocase") \
  K(KEYBINID, "+BinID,+LocationID", "nocase")
CRV_DECLARE_TABLE(INBIN, INBN)

}  // namespace crv
