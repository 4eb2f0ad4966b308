#pragma once
// The company's settings: the one row of SYSTEMS, read into a buffer (the procedure's SYS
// unless told). No row leaves the buffer blank (a company not yet set up); a failed read
// leaves it blank too and answers the failure, for the caller to say.
#include "platform/db/rows.h"
#include "platform/suite/crvdata/sys/systems.h"

namespace crv::ar {

inline db::Read readCompanySettings(SYSTEMS_Rec& into = SYS) {
  const db::Read r =
      db::first(into, &SYSTEMS_Rec::KEYRECORDID, [](SYSTEMS_Rec&) {}, [](const SYSTEMS_Rec&) { return true; });
  if (!r) CLEAR(into);
  return r;
}

}  // namespace crv::ar
