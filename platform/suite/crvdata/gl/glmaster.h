#pragma once
// The GLMaster table; gl.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define GLMASTER_FIELDS(F, FA) \
  F(Account, STRING, 12)       \
  F(Description, STRING, 40)   \
  F(AccountType, STRING, 1)
#define GLMASTER_KEYS(K)                      \
  K(KEYACCOUNT, "+Account", "primary nocase")
CRV_DECLARE_TABLE(GLMASTER, GLM)

}  // namespace crv
