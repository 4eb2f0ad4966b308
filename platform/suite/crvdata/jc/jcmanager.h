/*
 * Links jobs to employees, one row per link, with the employee's role.
 */
#pragma once
// The JCManager table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define JCMANAGER_FIELDS(F, FA) \
  F(RecordID, LONG)             \
  F(JobID, STRING, 10)          \
  F(EmployeeID, USHORT)         \
  F(Role, STRING, 30)
// Both job keys sort by job, then employee, and neither is flagged unique.
#define JCMANAGER_KEYS(K)                        \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYJOBID, "+JobID,+EmployeeID", "")          \
  K(KEYJOBEMPLOYEE, "+JobID,+EmployeeID", "")
CRV_DECLARE_TABLE(JCMANAGER, JCM)

}  // namespace crv
