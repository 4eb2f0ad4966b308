#pragma once
// The GLBatch table; gl.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define GLBATCH_FIELDS(F, FA) \
  F(BatchID, USHORT)          \
  F(Description, STRING, 25)
#define GLBATCH_KEYS(K)                \
  K(KEYBATCHID, "+BatchID", "primary")
CRV_DECLARE_TABLE(GLBATCH, GLB)

}  // namespace crv
