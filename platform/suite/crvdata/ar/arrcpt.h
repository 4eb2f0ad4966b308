#pragma once
// The ARRcpt table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ARRCPT_FIELDS(F, FA)       \
  F(ReceiptNumber, LONG)           \
  F(CustomerID, LONG)              \
  F(MiscSource, STRING, 35)        \
  F(MiscReceipt, BYTE)             \
  F(JobID, STRING, 10)             \
  F(ReceiptDate, DATE)             \
  F(Amount, DECIMAL, 15, 2)        \
  F(DiscountTaken, DECIMAL, 15, 2) \
  F(RetentionPaid, DECIMAL, 15, 2) \
  F(CreditAccount, STRING, 12)     \
  F(CheckNumber, STRING, 15)       \
  F(DepositRef, STRING, 15)        \
  F(ProgressBillingReceipt, BYTE)  \
  F(Posted, BYTE)                  \
  F(FPPosted, SHORT)               \
  F(FPPostedLabel, STRING, 5)      \
  F(StatementPrinted, BYTE)        \
  F(GLAccount, STRING, 12)         \
  F(ARAccount, STRING, 12)         \
  F(Description, STRING, 50)       \
  F(CostCode, STRING, 14)          \
  F(RefundAmount, DECIMAL, 15, 2)  \
  F(RefundBatch, LONG)             \
  F(VoidID, LONG)
// KEYRECEIPTPOSTED holds what an application looks up of its receipt (posted? which check?),
// so reports joining the applications read that from the index alone.
#define ARRCPT_KEYS(K)                                              \
  K(KEYRECEIPTNUMBER, "+ReceiptNumber", "primary autoinc")          \
  K(KEYCUSTOMERID, "+CustomerID,+ReceiptNumber", "")                \
  K(KEYCUSTOMERDATE, "+CustomerID,+ReceiptDate,+ReceiptNumber", "") \
  K(KEYJOBID, "+JobID,+ReceiptNumber", "")                          \
  K(KEYFPPOSTED, "+FPPosted,+ReceiptNumber", "")                    \
  K(KEYRECEIPTPOSTED, "+ReceiptNumber,+Posted,+CheckNumber", "")
CRV_DECLARE_TABLE(ARRCPT, ARR)

}  // namespace crv
