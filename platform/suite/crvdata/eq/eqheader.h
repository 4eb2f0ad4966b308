/*
 * Lays out equipment with its rental and charge rates and its revenue account.
 */
#pragma once
// The EQHeader table; eq.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define EQHEADER_FIELDS(F, FA)  \
  F(EquipmentID, STRING, 10)    \
  F(Description, STRING, 40)    \
  F(RateUnit, STRING, 5)        \
  F(Active, BYTE)               \
  F(RentalRate, DECIMAL, 15, 2) \
  F(ChargeRate, DECIMAL, 15, 2) \
  F(RevenueAccount, STRING, 10)
// The ID is typed text, not a counter; with nocase, "ex01" and "EX01" are one key.
#define EQHEADER_KEYS(K)                              \
  K(KEYEQUIPMENTID, "+EquipmentID", "primary nocase")
CRV_DECLARE_TABLE(EQHEADER, EQH)

}  // namespace crv
