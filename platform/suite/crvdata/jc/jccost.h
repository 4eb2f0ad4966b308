/*
 * Lays out the cost lines of a job, one row per RecordID, with the estimate, the cost and units to
 * date, and the billing and retention of a subcontract.
 */
#pragma once
// The JCCost table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// RecordID is text, not a counter, so the caller must fill it with a unique value before adding a
// row. PercentComplete is a REAL, unlike the decimal amounts, so avoid testing it for exact
// equality.
#define JCCOST_FIELDS(F, FA)        \
  F(RecordID, STRING, 24)           \
  F(JobID, STRING, 10)              \
  F(CostCode, STRING, 14)           \
  F(CostType, STRING, 1)            \
  F(Description, STRING, 100)       \
  F(UnitName, STRING, 8)            \
  F(UnitPrice, DECIMAL, 15, 4)      \
  F(EstimatedCost, DECIMAL, 15, 2)  \
  F(CostToDate, DECIMAL, 15, 2)     \
  F(UnitsToDate, DECIMAL, 15, 2)    \
  F(PercentBase, DECIMAL, 15, 2)    \
  F(CostToComplete, DECIMAL, 15, 2) \
  F(PercentComplete, REAL)          \
  F(SubsidiaryCode, STRING, 24)     \
  F(Reference, STRING, 20)          \
  F(SubcontractVendor, LONG)        \
  F(RetentionPercent, DECIMAL, 5, 2) \
  F(CurrentBilling, DECIMAL, 15, 2) \
  F(BilledToDate, DECIMAL, 15, 2)   \
  F(GLAccount, STRING, 12)
// The last two keys have the same columns and differ only in nocase: through KEYJOBCODETYPE job
// a100 also meets rows stored as A100, through KEYJOBID it does not. Neither is unique, so a job,
// code and type can have several rows.
#define JCCOST_KEYS(K)                                      \
  K(KEYRECORDID, "+RecordID", "primary nocase")             \
  K(KEYJOBID, "+JobID,+CostCode,+CostType", "")             \
  K(KEYJOBCODETYPE, "+JobID,+CostCode,+CostType", "nocase")
CRV_DECLARE_TABLE(JCCOST, JCC)

}  // namespace crv
