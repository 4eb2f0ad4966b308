#pragma once
// The JCCode table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define JCCODE_FIELDS(F, FA) \
  F(CostCode, STRING, 10)    \
  F(Description, STRING, 30)
#define JCCODE_KEYS(K)                          \
  K(KEYCOSTCODE, "+CostCode", "primary nocase")
CRV_DECLARE_TABLE(JCCODE, JCD)

}  // namespace crv
