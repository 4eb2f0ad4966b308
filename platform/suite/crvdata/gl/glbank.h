#pragma once
// The GLBank table; gl.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define GLBANK_FIELDS(F, FA) \
  F(Account, STRING, 12)     \
  F(BankName, STRING, 40)
#define GLBANK_KEYS(K)                        \
  K(KEYACCOUNT, "+Account", "primary nocase")
CRV_DECLARE_TABLE(GLBANK, GLBK)

}  // namespace crv
