#pragma once
// The CSDenom table: the denominations the drawer window counts cash in, one row a slot (1 to
// 14), kept for the whole company; cs.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define CSDENOM_FIELDS(F, FA) \
  F(Slot, SHORT)              \
  F(Name, STRING, 20)         \
  F(Value, DECIMAL, 10, 4)
#define CSDENOM_KEYS(K)            \
  K(KEYSLOT, "+Slot", "primary")
CRV_DECLARE_TABLE(CSDENOM, CSDN)

}  // namespace crv
