/*
 * Lays out the record of one logged activity: who, when, where and what.
 */
#pragma once
// The UserLog table; sys.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define USERLOG_FIELDS(F, FA) \
  F(RecordID, LONG)           \
  F(UserID, STRING, 3)        \
  F(Date, DATE)               \
  F(Time, TIME)               \
  F(Area, STRING, 40)         \
  F(Activity, STRING, 100)
// RecordID ends KEYUSERDATE to order entries of the same user and time.
#define USERLOG_KEYS(K)                               \
  K(KEYRECORDID, "+RecordID", "primary autoinc")      \
  K(KEYUSERDATE, "+UserID,+Date,+Time,+RecordID", "")
CRV_DECLARE_TABLE(USERLOG, ULOG)

}  // namespace crv
