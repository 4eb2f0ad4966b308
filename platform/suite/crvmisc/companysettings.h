#pragma once
// The company's settings: the one row of SYSTEMS, read into a buffer (the procedure's SYS
// unless told). No row leaves the buffer blank (a company not yet set up); a failed read
// leaves it blank too and answers the failure, for the caller to say.
#include <string>

#include "platform/db/rows.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::ar {

inline db::Read readCompanySettings(SYSTEMS_Rec& into = SYS) {
  const db::Read r =
      db::first(into, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  if (!r) CLEAR(into);
  return r;
}

// The A/R account of a document (an invoice, a receipt): its own when it names one, else the
// company's, else the company's default.
inline std::string arAccountOr(std::string own, const SYSTEMS_Rec& company) {
  if (own.empty()) own = company.ARAccount.clip();
  if (own.empty()) own = company.DefaultARAccount.clip();
  return own;
}

}  // namespace crv::ar
