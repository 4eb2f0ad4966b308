/*
 * Lays out the lines of a draw: each row belongs to a JCBillHd row through BillingID and holds the
 * current, prior and to-date figures of one phase.
 */
#pragma once
// The JCBillDet table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// Amounts and quantities alike keep two decimal places, unlike the four of the inventory
// quantities. The two percent fields have five digits, so 999.99 is the largest value.
#define JCBILLDET_FIELDS(F, FA)            \
  F(DetailID, LONG)                        \
  F(JobID, STRING, 10)                     \
  F(BillingID, LONG)                       \
  F(PhaseNumber, LONG)                     \
  F(ContractAmount, DECIMAL, 15, 2)        \
  F(EstimatedQuantity, DECIMAL, 15, 2)     \
  F(CurrentBilled, DECIMAL, 15, 2)         \
  F(CurrentQuantity, DECIMAL, 15, 2)       \
  F(CurrentRetainage, DECIMAL, 15, 2)      \
  F(CurrentStoredMaterial, DECIMAL, 15, 2) \
  F(PriorBilled, DECIMAL, 15, 2)           \
  F(BilledToDate, DECIMAL, 15, 2)          \
  F(QuantityToDate, DECIMAL, 15, 2)        \
  F(RetainageToDate, DECIMAL, 15, 2)       \
  F(StoredToDate, DECIMAL, 15, 2)          \
  F(CurrentPercent, DECIMAL, 5, 2)         \
  F(RetainagePercent, DECIMAL, 5, 2)       \
  F(Balance, DECIMAL, 15, 2)               \
  F(TextFlag, BYTE)                        \
  F(Text, MEMO, 1000)
// A draw's lines read in phase order, and DetailID keeps lines of the same phase apart. JobID is
// stored but heads no key: reach a job's lines through its JCBillHd rows and then by BillingID.
#define JCBILLDET_KEYS(K)                                  \
  K(KEYDETAILID, "+DetailID", "primary autoinc")           \
  K(KEYBILLINGID, "+BillingID,+PhaseNumber,+DetailID", "")
CRV_DECLARE_TABLE(JCBILLDET, JCBD)

}  // namespace crv
