/*
 * Declares tax codes that can each name up to four local codes, as wide as ARTITEM's LocalID.
 */
#pragma once
// The ARTCode table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ARTCODE_FIELDS(F, FA) \
  F(TaxCode, STRING, 10)      \
  F(Description, STRING, 30)  \
  F(StateID, STRING, 2)       \
  F(Local1, STRING, 8)        \
  F(Local2, STRING, 8)        \
  F(Local3, STRING, 8)        \
  F(Local4, STRING, 8)        \
  F(TaxRate, REAL)            \
  F(VATax, BYTE)
// The key ignores case, so "abc" and "ABC" are the same code.
#define ARTCODE_KEYS(K)                       \
  K(KEYTAXCODE, "+TaxCode", "primary nocase")
CRV_DECLARE_TABLE(ARTCODE, ART)

}  // namespace crv
