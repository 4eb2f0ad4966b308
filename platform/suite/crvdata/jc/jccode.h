/*
 * Lays out the list of cost codes, one row per code, with a separate account for each kind of
 * cost.
 */
#pragma once
// The JCCode table; jc.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// CostCode has 10 characters here but 14 in JCCost, JCCOD and JCBillCode, so a job's longer code
// cannot be looked up here whole.
#define JCCODE_FIELDS(F, FA)        \
  F(CostCode, STRING, 10)          \
  F(Description, STRING, 30)       \
  F(LaborAccount, STRING, 12)      \
  F(MaterialAccount, STRING, 12)   \
  F(SubcontractAccount, STRING, 12) \
  F(EquipmentAccount, STRING, 12)  \
  F(GeneralAccount, STRING, 12)    \
  F(BurdenAccount, STRING, 12)
#define JCCODE_KEYS(K)                          \
  K(KEYCOSTCODE, "+CostCode", "primary nocase")
CRV_DECLARE_TABLE(JCCODE, JCD)

}  // namespace crv
