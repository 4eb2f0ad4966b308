/*
 * Lays out ARBATCHR, a shorter batch row than ARBATCH, with no SortID.
 */
#pragma once
// The ARBatchR table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ARBATCHR_FIELDS(F, FA)  \
  F(BatchID, USHORT)            \
  F(Description, STRING, 25)    \
  F(UserID, STRING, 10)         \
  F(Secure, BYTE)               \
  F(InUseBy, STRING, 20)        \
  F(DefaultAccount, STRING, 10) \
  F(ReInsert, BYTE)             \
  F(DateLastPosting, DATE)
// The key is not marked autoinc, so BatchID has to be supplied, within USHORT's 0 to 65535.
#define ARBATCHR_KEYS(K)               \
  K(KEYBATCHID, "+BatchID", "primary")
CRV_DECLARE_TABLE(ARBATCHR, ARBR)

}  // namespace crv
