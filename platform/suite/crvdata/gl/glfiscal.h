/*
 * Lays out the fiscal periods, each with its first and last date and a status.
 */
#pragma once
// The GLFiscal table; gl.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define GLFISCAL_FIELDS(F, FA) \
  F(FiscalPeriod, SHORT)       \
  F(PeriodLabel, STRING, 5)    \
  F(StartDate, DATE)           \
  F(EndDate, DATE)             \
  F(Description, STRING, 15)   \
  F(Status, STRING, 1)
// The same column is keyed both ways, so the latest period can be read first.
#define GLFISCAL_KEYS(K)                         \
  K(KEYFISCALPERIOD, "+FiscalPeriod", "primary") \
  K(KEYFISCALPERIODDOWN, "-FiscalPeriod", "")
CRV_DECLARE_TABLE(GLFISCAL, GLF)

}  // namespace crv
