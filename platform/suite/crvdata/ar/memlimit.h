/*
 * Declares limits stored under a user, report name and title, and also found by LimitFile with
 * LimitID.
 */
#pragma once
// The MemLimit table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define MEMLIMIT_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(UserID, STRING, 10)        \
  F(LimitID, LONG)             \
  F(LimitFile, STRING, 12)     \
  F(ReportName, STRING, 30)    \
  F(ReportTitle, STRING, 40)
// KEYUSERID ignores case, so titles differing only in case sort as equal.
#define MEMLIMIT_KEYS(K)                                     \
  K(KEYRECORDID, "+RecordID", "primary autoinc")             \
  K(KEYUSERID, "+UserID,+ReportName,+ReportTitle", "nocase") \
  K(KEYLIMITID, "+LimitFile,+LimitID", "")
CRV_DECLARE_TABLE(MEMLIMIT, ML)

}  // namespace crv
