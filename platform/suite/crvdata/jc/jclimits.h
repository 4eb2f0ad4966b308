/*
 * Keeps one set of report selections per row: the report and title it belongs to, the job and name
 * ranges, the print order and the option bytes.
 */
#pragma once
// The JCLimits table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define JCLIMITS_FIELDS(F, FA) \
  F(LimitID, LONG)             \
  F(UserID, STRING, 10)        \
  F(Report, STRING, 30)        \
  F(ReportTitle, STRING, 40)   \
  F(SelectedJobs, BYTE)        \
  F(JobFrom, STRING, 10)       \
  F(JobTo, STRING, 10)         \
  F(NameFrom, STRING, 200)     \
  F(NameTo, STRING, 200)       \
  F(PrintOrder, STRING, 1)     \
  F(Skip, BYTE)                \
  F(APJournal, BYTE)           \
  F(TypeB, BYTE)               \
  F(TypeL, BYTE)               \
  F(DateCreated, DATE)         \
  F(Layout, STRING, 500)
// LimitID closes KEYREPORT, so rows with the same report and title still have a fixed order.
#define JCLIMITS_KEYS(K)                                  \
  K(KEYLIMITID, "+LimitID", "primary autoinc")            \
  K(KEYREPORT, "+Report,+ReportTitle,+LimitID", "nocase")
CRV_DECLARE_TABLE(JCLIMITS, JCL)

}  // namespace crv
