#pragma once
// The PassFail table; sys.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Wrong passwords given to confirm an action, counted across windows and sessions so that
// guessing is slowed as signing in is. Subject names what was guessed at or by whom: "to:" and
// a user id (or "(system)" for the system password), "by:" and the signed-in user who typed
// them, "pair:" both. LastFailure is in seconds since 1970.
#define PASSFAIL_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(Subject, STRING, 40)       \
  F(Failures, LONG)            \
  F(LastFailure, REAL)
#define PASSFAIL_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYSUBJECT, "+Subject", "unique nocase")
CRV_DECLARE_TABLE(PASSFAIL, PWF)

}  // namespace crv
