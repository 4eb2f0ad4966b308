#pragma once
// The ledger a posting test or benchmark starts from: its accounts and the twelve monthly
// periods of one year ("P1" ... "P12"), all open but `lockedMonth` (0: none). An account of the
// 1200s is a receivable account (type "R") and one of the 2000s a liability (type "L"), as
// charts number them: an A/R account must be the one, the sales tax account the other.
#include <initializer_list>
#include <string>

#include "platform/db/file.h"
#include "platform/runtime/datetime.h"
#include "platform/suite/crvdata/gl/glfiscal.h"
#include "platform/suite/crvdata/gl/glmaster.h"

namespace crv::testing_ledger {

// Null when every row was added; else what could not be ("account", "period").
inline const char* addLedgerYear(std::initializer_list<const char*> accounts, int year, int lockedMonth = 0) {
  for (const char* a : accounts) {
    CLEAR(GLM);
    GLM.Account = a;
    if (std::string(a).starts_with("12")) GLM.AccountType = "R";
    if (a[0] == '2') GLM.AccountType = "L";
    if (!ADD(GLMASTER)) return "account";
  }
  for (int m = 1; m <= 12; ++m) {
    CLEAR(GLF);
    GLF.FiscalPeriod = static_cast<Short>(m);
    GLF.PeriodLabel = 'P' + std::to_string(m);
    GLF.StartDate = DATE(m, 1, year);
    GLF.EndDate = DATE(m + 1, 0, year);
    GLF.Status = m == lockedMonth ? "L" : "";
    if (!ADD(GLFISCAL)) return "period";
  }
  return nullptr;
}

}  // namespace crv::testing_ledger
