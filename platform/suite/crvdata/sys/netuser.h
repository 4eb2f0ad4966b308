#pragma once
// The NetUser table; sys.h gathers its family. ServerID: the lease number of the server whose
// session wrote the row (frame/postingguard.h), 0 for a row written outside any server. A
// server reads its company's rows by KEYCOMPANYUSER.
#include "platform/db/dictionary.h"

namespace crv {

#define NETUSER_FIELDS(F, FA) \
  F(RecordID, LONG)           \
  F(UserID, STRING, 3)        \
  F(CompanyID, STRING, 5)     \
  F(Company, STRING, 50)      \
  F(PostingText, STRING, 30)  \
  F(ServerID, LONG)
#define NETUSER_KEYS(K)                                    \
  K(KEYRECORDID, "+RecordID", "primary autoinc")           \
  K(KEYUSERCOMPANY, "+UserID,+CompanyID", "unique nocase") \
  K(KEYCOMPANYUSER, "+CompanyID,+UserID", "nocase")
CRV_DECLARE_TABLE(NETUSER, NET)

}  // namespace crv
