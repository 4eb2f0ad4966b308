#pragma once
// The APBatch table; ap.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define APBATCH_FIELDS(F, FA) \
  F(BatchID, USHORT)          \
  F(Description, STRING, 25)
#define APBATCH_KEYS(K)                \
  K(KEYBATCHID, "+BatchID", "primary")
CRV_DECLARE_TABLE(APBATCH, APB)

}  // namespace crv
