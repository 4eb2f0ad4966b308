#pragma once
// The DropList table; sys.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define DROPLIST_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(FieldName, STRING, 20)     \
  F(Value, STRING, 30)         \
  F(DateAdded, DATE)
#define DROPLIST_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYFIELDNAME, "+FieldName,+Value", "nocase")
CRV_DECLARE_TABLE(DROPLIST, DPL)

}  // namespace crv
