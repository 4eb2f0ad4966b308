/*
 * Declares a receipt row that carries its batch and who entered it, where ARRCPT carries posting,
 * statement and void fields instead.
 */
#pragma once
// The ARRcptB table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// The refund batch is RefundBatchID here but RefundBatch in ARRCPT, so a copy that matches fields
// by name would miss it.
#define ARRCPTB_FIELDS(F, FA)      \
  F(ReceiptNumber, LONG)           \
  F(BatchID, USHORT)               \
  F(CustomerID, LONG)              \
  F(MiscReceipt, BYTE)             \
  F(MiscSource, STRING, 35)        \
  F(JobID, STRING, 10)             \
  F(ReceiptDate, DATE)             \
  F(Amount, DECIMAL, 15, 2)        \
  F(DiscountTaken, DECIMAL, 15, 2) \
  F(RetentionPaid, DECIMAL, 15, 2) \
  F(CreditAccount, STRING, 12)     \
  F(CheckNumber, STRING, 15)       \
  F(DepositRef, STRING, 15)        \
  F(ProgressBillingReceipt, BYTE)  \
  F(GLAccount, STRING, 12)         \
  F(ARAccount, STRING, 12)         \
  F(Description, STRING, 50)       \
  F(CostCode, STRING, 14)          \
  F(RefundAmount, DECIMAL, 15, 2)  \
  F(RefundBatchID, LONG)           \
  F(EnteredBy, STRING, 20)
// KEYBATCHID keeps a batch's receipts together in receipt number order.
#define ARRCPTB_KEYS(K)                                    \
  K(KEYRECEIPTNUMBER, "+ReceiptNumber", "primary autoinc") \
  K(KEYBATCHID, "+BatchID,+ReceiptNumber", "")             \
  K(KEYCUSTOMERID, "+CustomerID,+ReceiptNumber", "")
CRV_DECLARE_TABLE(ARRCPTB, ARRB)

}  // namespace crv
