/*
 * Stores the phases of jobs, each row tied to its job by JobID and carrying contract amounts,
 * markups, billing figures and quantities. Billed, retainage, quantity and amount due each have a
 * Prior, a Current and a Last column. The keys give the phases of one job by sort number or by
 * phase number.
 */
#pragma once
// The JCPhase table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Markups are DECIMAL 9, 4, which leaves five digits before the point, so 99999.9999 is the
// largest. PhaseNumber is a LONG but ShortPhaseNumber a USHORT that ends at 65535, so phase 70000
// fits only the first.
#define JCPHASE_FIELDS(F, FA)               \
  F(JobID, STRING, 10)                      \
  F(PhaseNumber, LONG)                      \
  F(ShortPhaseNumber, USHORT)               \
  F(ChangeOrderID, STRING, 10)              \
  F(COID, LONG)                             \
  F(OriginalContractAmount, DECIMAL, 15, 2) \
  F(ChangeOrderAmount, DECIMAL, 15, 2)      \
  F(ContractAmount, DECIMAL, 15, 2)         \
  F(Description, STRING, 30)                \
  F(UnitName, STRING, 5)                    \
  F(LaborMarkup, DECIMAL, 9, 4)             \
  F(MaterialMarkup, DECIMAL, 9, 4)          \
  F(SubcontractMarkup, DECIMAL, 9, 4)       \
  F(EquipmentMarkup, DECIMAL, 9, 4)         \
  F(GeneralMarkup, DECIMAL, 9, 4)           \
  F(BurdenMarkup, DECIMAL, 9, 4)            \
  F(LaborFlag, BYTE)                        \
  F(MaterialFlag, BYTE)                     \
  F(SubcontractFlag, BYTE)                  \
  F(EquipmentFlag, BYTE)                    \
  F(GeneralFlag, BYTE)                      \
  F(BurdenFlag, BYTE)                       \
  F(PriorBilled, DECIMAL, 15, 2)            \
  F(PriorStoredMaterial, DECIMAL, 15, 2)    \
  F(PriorRetainage, DECIMAL, 15, 2)         \
  F(CurrentBilled, DECIMAL, 15, 2)          \
  F(CurrentStoredMaterial, DECIMAL, 15, 2)  \
  F(CurrentRetainage, DECIMAL, 15, 2)       \
  F(LastBilled, DECIMAL, 15, 2)             \
  F(LastStoredTransfer, DECIMAL, 15, 2)     \
  F(LastRetainage, DECIMAL, 15, 2)          \
  F(AIARetainage, REAL)                     \
  F(IncomeAccount, STRING, 12)              \
  F(StoredMaterialToBill, DECIMAL, 15, 2)   \
  F(UnitPrice, DECIMAL, 15, 4)              \
  F(EstimatedQuantity, DECIMAL, 15, 2)      \
  F(PriorQuantity, DECIMAL, 15, 2)          \
  F(CurrentQuantity, DECIMAL, 15, 2)        \
  F(LastQuantity, DECIMAL, 15, 2)           \
  F(PriorAmountDue, DECIMAL, 15, 2)         \
  F(CurrentAmountDue, DECIMAL, 15, 2)       \
  F(LastAmountDue, DECIMAL, 15, 2)          \
  F(SortID, USHORT)                         \
  F(RecordID, LONG)                         \
  F(TextFlag, BYTE)                         \
  F(Text, MEMO, 1000)                       \
  F(PhaseCostCode, STRING, 120)
// RecordID ends the three secondary keys to settle ties: two phases of a job with SortID 5 and
// RecordIDs 12 and 40 are read 12 first. KEYSORTID leaves out the job, so it mixes phases of
// different jobs.
#define JCPHASE_KEYS(K)                               \
  K(KEYRECORDID, "+RecordID", "primary autoinc")      \
  K(KEYJOBID, "+JobID,+SortID,+RecordID", "")         \
  K(KEYJOBPHASE, "+JobID,+PhaseNumber,+RecordID", "") \
  K(KEYSORTID, "+SortID,+RecordID", "")
CRV_DECLARE_TABLE(JCPHASE, JCP)

}  // namespace crv
