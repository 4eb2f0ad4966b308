/*
 * Describes the PRTimX table, whose second key finds rows by PRLimitID, then Type, then
 * ImportCode, ignoring case in the two text parts.
 */
#pragma once
// The PRTimX table; pr.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define PRTIMX_FIELDS(F, FA) \
  F(RecordID, LONG)          \
  F(PRLimitID, LONG)         \
  F(Type, STRING, 11)        \
  F(ImportCode, STRING, 50)  \
  F(CustomerID, LONG)
#define PRTIMX_KEYS(K)                                      \
  K(KEYRECORDID, "+RecordID", "primary autoinc")            \
  K(KEYPRLIMITID, "+PRLimitID,+Type,+ImportCode", "nocase")
CRV_DECLARE_TABLE(PRTIMX, PRTX)

}  // namespace crv
