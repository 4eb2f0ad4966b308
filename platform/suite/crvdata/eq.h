#pragma once
// Equipment.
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
#define EQHEADER_KEYS(K)                              \
  K(KEYEQUIPMENTID, "+EquipmentID", "primary nocase")
CRV_DECLARE_TABLE(EQHEADER, EQH)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define EQCOST_FIELDS(F, FA) \
  F(RecordID, LONG)
#define EQCOST_KEYS(K)                           \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(EQCOST, EQC)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define EQPRIOR_FIELDS(F, FA) \
  F(RecordID, LONG)
#define EQPRIOR_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(EQPRIOR, EQP)

// Opened by the module only through its file manager; its fields belong to the
// suite library that owns the table.
#define EQPRIORM_FIELDS(F, FA) \
  F(RecordID, LONG)
#define EQPRIORM_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc")
CRV_DECLARE_TABLE(EQPRIORM, EQPM)

// Registers every table of this family with the dictionary (see tables.h).
void registerEqTables();

}  // namespace crv
