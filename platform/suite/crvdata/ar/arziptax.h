#pragma once
// The ARZipTax table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ARZIPTAX_FIELDS(F, FA) \
  F(ZipCode, STRING, 10)       \
  F(TaxCode, STRING, 10)
#define ARZIPTAX_KEYS(K)               \
  K(KEYZIPCODE, "+ZipCode", "primary")
CRV_DECLARE_TABLE(ARZIPTAX, ARZ)

}  // namespace crv
