/*
 * Lays out the lines of a transaction group, joined to GLTRANSGROUP by GroupNo, which is a USHORT
 * in both tables.
 */
#pragma once
// The GLTransB table; gl.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define GLTRANSB_FIELDS(F, FA)   \
  F(RecordID, LONG)              \
  F(GroupNo, USHORT)             \
  F(Account, STRING, 12)         \
  F(FiscalPeriod, DECIMAL, 3, 0) \
  F(PeriodLabel, STRING, 5)      \
  F(Type, STRING, 3)             \
  F(LineNo, DECIMAL, 5, 0)       \
  F(Date, DATE)                  \
  F(Reference, STRING, 15)       \
  F(Flag1, BYTE)                 \
  F(AccountType, STRING, 11)     \
  F(Flag2, BYTE)                 \
  F(Code, STRING, 14)            \
  F(Description, STRING, 60)     \
  F(Kind, BYTE)                  \
  F(Amount, DECIMAL, 15, 2)      \
  F(CustomerID, LONG)            \
  F(UserID, STRING, 3)
// KEYGROUPNO reads a group in LineNo order; RecordID comes last, so two lines numbered 1 stay
// distinct and follow the order of their record numbers.
#define GLTRANSB_KEYS(K)                          \
  K(KEYRECORDID, "+RecordID", "primary autoinc")  \
  K(KEYGROUPNO, "+GroupNo,+LineNo,+RecordID", "")
CRV_DECLARE_TABLE(GLTRANSB, GLTB)

}  // namespace crv
