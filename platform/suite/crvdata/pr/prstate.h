#pragma once
// The PRState table; pr.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define PRSTATE_FIELDS(F, FA) \
  F(StateID, STRING, 2)       \
  F(StateName, STRING, 30)    \
  F(SalesTaxRate, REAL)
#define PRSTATE_KEYS(K)                       \
  K(KEYSTATEID, "+StateID", "primary nocase")
CRV_DECLARE_TABLE(PRSTATE, PRS)

}  // namespace crv
