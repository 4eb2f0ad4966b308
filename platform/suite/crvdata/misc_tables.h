#pragma once
// Tables the suite's service procedures keep for themselves; the module never opens them.
#include "platform/db/dictionary.h"

namespace crv {

// The capitalisation choice of one entry field for one user, as GETCASE keeps it: the
// field's key name ("ARC:CustomerName", "ReportTitle") and "DEF", "CAP" or "UPR".
#define CASEOPTION_FIELDS(F, FA) \
  F(RecordID, LONG)              \
  F(UserID, STRING, 3)           \
  F(FieldKey, STRING, 60)        \
  F(CaseMode, STRING, 3)
#define CASEOPTION_KEYS(K)                              \
  K(KEYRECORDID, "+RecordID", "primary autoinc")        \
  K(KEYUSERFIELD, "+UserID,+FieldKey", "unique nocase")
CRV_DECLARE_TABLE(CASEOPTION, CASO)

// Registers the tables of this header with the dictionary.
void registerMiscTables();

}  // namespace crv
