/*
 * Declares dated, timed activities with a heading and a memo body, grouped by CMMID.
 */
#pragma once
// The CMAct table; cm.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define CMACT_FIELDS(F, FA) \
  F(RecordID, LONG)         \
  F(CMMID, LONG)            \
  F(Date, DATE)             \
  F(Time, TIME)             \
  F(UserID, STRING, 3)      \
  F(Type, STRING, 30)       \
  F(Heading, STRING, 30)    \
  F(Body, MEMO, 1000)
// KEYCMMID gives date and time order within a CMMID; RecordID settles entries made at the same
// time.
#define CMACT_KEYS(K)                             \
  K(KEYRECORDID, "+RecordID", "primary autoinc")  \
  K(KEYCMMID, "+CMMID,+Date,+Time,+RecordID", "")
CRV_DECLARE_TABLE(CMACT, CMA)

}  // namespace crv
