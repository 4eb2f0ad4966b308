#pragma once
// The ledger of a posting benchmark's company: its accounts and the twelve monthly periods of
// 2026, the year the generated entries are dated in.
#include <initializer_list>

#include "bench/raw_sql.h"
#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/gl.h"

namespace crv::bench {

inline void addLedgerYear(std::initializer_list<const char*> accounts) {
  for (const char* a : accounts) {
    CLEAR(GLM);
    GLM.Account = a;
    if (!ADD(GLMASTER)) crvbench::die("account");
  }
  for (int m = 1; m <= 12; ++m) {
    CLEAR(GLF);
    GLF.FiscalPeriod = static_cast<Short>(m);
    GLF.PeriodLabel = "P" + std::to_string(m);
    GLF.StartDate = DATE(m, 1, 2026);
    GLF.EndDate = DATE(m + 1, 0, 2026);
    if (!ADD(GLFISCAL)) crvbench::die("period");
  }
}

}  // namespace crv::bench
