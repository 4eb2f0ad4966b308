/*
 * Lays out links between receipts and invoices, with the amount, discount and retention of each.
 */
#pragma once
// The ARInvReB table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ARINVREB_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(ReceiptNumber, LONG)       \
  F(InvoiceID, LONG)           \
  F(CustomerID, LONG)          \
  F(Amount, DECIMAL, 15, 2)    \
  F(Discount, DECIMAL, 15, 2)  \
  F(Retention, DECIMAL, 15, 2) \
  F(JobID, STRING, 10)
// The two link keys mirror each other: one finds an invoice's receipts, the other a receipt's
// invoices. Neither is unique, so a pair may repeat.
#define ARINVREB_KEYS(K)                                \
  K(KEYRECORDID, "+RecordID", "primary autoinc")        \
  K(KEYINVOICERECEIPT, "+InvoiceID,+ReceiptNumber", "") \
  K(KEYRECEIPTNUMBER, "+ReceiptNumber,+InvoiceID", "")
CRV_DECLARE_TABLE(ARINVREB, ARIRB)

}  // namespace crv
