#pragma once
// The GLTransGroup table; gl.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define GLTRANSGROUP_FIELDS(F, FA) \
  F(GroupNo, USHORT)               \
  F(BatchID, STRING, 10)           \
  F(FiscalPeriod, SHORT)           \
  F(PeriodLabel, STRING, 5)        \
  F(Date, DATE)                    \
  F(Type, STRING, 3)               \
  F(Total1, DECIMAL, 15, 2)        \
  F(Total2, DECIMAL, 15, 2)        \
  F(Flag1, BYTE)                   \
  F(Flag2, BYTE)                   \
  F(Reference, STRING, 20)         \
  F(CheckAmount, DECIMAL, 15, 2)   \
  F(BankAccount, STRING, 12)       \
  F(PayeeName, STRING, 50)         \
  F(PayeeAddress1, STRING, 50)     \
  F(PayeeAddress2, STRING, 50)     \
  F(PayeeAddress3, STRING, 50)     \
  F(CustomerID, LONG)              \
  F(ReceiptNumber, LONG)           \
  F(Memo, STRING, 50)
// KEYRECEIPTNUMBER: a receipt's refund checks, which a refund adds up before it writes
// another (without it, every refund read every group of the ledger).
#define GLTRANSGROUP_KEYS(K)                             \
  K(KEYGROUPNO, "+GroupNo", "primary autoinc")           \
  K(KEYBATCHID, "+BatchID,+GroupNo", "")                 \
  K(KEYRECEIPTNUMBER, "+ReceiptNumber,+GroupNo", "")
CRV_DECLARE_TABLE(GLTRANSGROUP, GLTG)

}  // namespace crv
