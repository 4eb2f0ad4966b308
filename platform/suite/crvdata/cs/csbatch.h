/*
 * Lays out the registers, one row per BatchID.
 */
#pragma once
// The CSBatch table; cs.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define CSBATCH_FIELDS(F, FA)    \
  F(BatchID, USHORT)             \
  F(Description, STRING, 25)     \
  F(UserID, STRING, 10)          \
  F(InUseBy, STRING, 3)          \
  F(FloatAmount, DECIMAL, 15, 2) \
  F(CardSequence, ULONG)         \
  F(DateLastPosting, DATE)
// Not autoinc: whoever adds a register supplies its BatchID, which must be unused and fit a
// USHORT.
#define CSBATCH_KEYS(K)                \
  K(KEYBATCHID, "+BatchID", "primary")
CRV_DECLARE_TABLE(CSBATCH, CSB)

}  // namespace crv
