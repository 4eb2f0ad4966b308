#pragma once
// The ARTItem table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ARTITEM_FIELDS(F, FA) \
  F(LocalID, STRING, 8)       \
  F(Description, STRING, 30)  \
  F(Rate, REAL)
#define ARTITEM_KEYS(K)                       \
  K(KEYLOCALID, "+LocalID", "primary nocase")
CRV_DECLARE_TABLE(ARTITEM, ARTI)

}  // namespace crv
