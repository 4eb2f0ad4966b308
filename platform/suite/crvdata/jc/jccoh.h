/*
 * Lays out a job's change orders, one row each; the amounts by cost code are JCCOD rows with the
 * same COID.
 */
#pragma once
// The JCCOH table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define JCCOH_FIELDS(F, FA)      \
  F(COID, LONG)                  \
  F(JobID, STRING, 10)           \
  F(ChangeOrderID, STRING, 10)   \
  F(PhaseID, LONG)               \
  F(Status, STRING, 8)           \
  F(Description, STRING, 60)     \
  F(ApprovedAmt, DECIMAL, 15, 2) \
  F(OriginationDate, DATE)       \
  F(ApprovedDate, DATE)          \
  F(InDraw, BYTE)
// COID is the table's own counter, while ChangeOrderID is text that may repeat from job to job:
// two jobs can both have a change order 1. Use KEYJOBCHANGEORDER to find one by its text id, since
// KEYCHANGEORDERID runs across all jobs.
#define JCCOH_KEYS(K)                                     \
  K(KEYCOID, "+COID", "primary autoinc")                  \
  K(KEYJOBID, "+JobID,+COID", "")                         \
  K(KEYCHANGEORDERID, "+ChangeOrderID,+COID", "nocase")   \
  K(KEYJOBCHANGEORDER, "+JobID,+ChangeOrderID", "nocase") \
  K(KEYPHASEID, "+PhaseID,+COID", "")
CRV_DECLARE_TABLE(JCCOH, JCCOH)

}  // namespace crv
