#pragma once
// The PRTimHd table; pr.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define PRTIMHD_FIELDS(F, FA) \
  F(TimesheetID, LONG)        \
  F(BatchID, STRING, 10)
#define PRTIMHD_KEYS(K)                                \
  K(KEYTIMESHEETID, "+TimesheetID", "primary autoinc")
CRV_DECLARE_TABLE(PRTIMHD, PRTH)

}  // namespace crv
