/*
 * Lays out rows that tie a job's cost code to a JCPRecordID, so the link can be followed from
 * either side.
 */
#pragma once
// The JCBillCode table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define JCBILLCODE_FIELDS(F, FA) \
  F(RecordID, LONG)              \
  F(JCPRecordID, LONG)           \
  F(JobID, STRING, 10)           \
  F(CostCode, STRING, 14)
// RecordID closes both secondary keys, so one JCPRecordID can own many cost codes, read in the
// order they were added.
#define JCBILLCODE_KEYS(K)                       \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYJCPRECORD, "+JCPRecordID,+RecordID", "") \
  K(KEYJOBCODE, "+JobID,+CostCode,+RecordID", "nocase")
CRV_DECLARE_TABLE(JCBILLCODE, JCB)

}  // namespace crv
