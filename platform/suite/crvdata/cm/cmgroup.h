#pragma once
// The CMGroup table; cm.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define CMGROUP_FIELDS(F, FA) \
  F(GroupID, LONG)            \
  F(GroupName, STRING, 40)    \
  F(SourceFile, STRING, 10)   \
  F(Type, STRING, 1)          \
  F(Filter, STRING, 500)
#define CMGROUP_KEYS(K)                            \
  K(KEYGROUPID, "+GroupID", "primary autoinc")     \
  K(KEYGROUPNAME, "+GroupName,+GroupID", "nocase")
CRV_DECLARE_TABLE(CMGROUP, CMG)

}  // namespace crv
