/*
 * Declares the values listed for a field under an owner and limit, held as a number or a string.
 */
#pragma once
// The LimList table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define LIMLIST_FIELDS(F, FA) \
  F(RecordID, LONG)           \
  F(Owner, STRING, 10)        \
  F(LimitID, LONG)            \
  F(FieldName, STRING, 20)    \
  F(NumericValue, LONG)       \
  F(StringValue, STRING, 30)
// KEYNUMERIC and KEYSTRING end in the value, so whether a value is listed can be answered by one
// lookup.
#define LIMLIST_KEYS(K)                                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")                \
  K(KEYLIMIT, "+Owner,+LimitID,+FieldName,+RecordID", "")       \
  K(KEYNUMERIC, "+Owner,+LimitID,+FieldName,+NumericValue", "") \
  K(KEYSTRING, "+Owner,+LimitID,+FieldName,+StringValue", "")
CRV_DECLARE_TABLE(LIMLIST, LL)

}  // namespace crv
