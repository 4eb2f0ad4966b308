#pragma once
// The ARInvRec table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ARINVREC_FIELDS(F, FA)             \
  F(RecordID, LONG)                        \
  F(ReceiptNumber, LONG)                   \
  F(InvoiceID, LONG)                       \
  F(CustomerID, LONG)                      \
  F(AmountReceived, DECIMAL, 15, 2)        \
  F(DiscountTaken, DECIMAL, 15, 2)         \
  F(RetentionReceived, DECIMAL, 15, 2)     \
  F(OrigAmountReceived, DECIMAL, 15, 2)    \
  F(OrigDiscountTaken, DECIMAL, 15, 2)     \
  F(OrigRetentionReceived, DECIMAL, 15, 2) \
  F(InvPurged, BYTE)                       \
  F(RecPurged, BYTE)                       \
  F(FiscalPeriod, SHORT)                   \
  F(JobID, STRING, 10)
#define ARINVREC_KEYS(K)                               \
  K(KEYRECORDID, "+RecordID", "primary autoinc")       \
  K(KEYRECEIPTNUMBER, "+ReceiptNumber,+InvoiceID", "") \
  K(KEYINVOICEID, "+InvoiceID,+ReceiptNumber", "")
CRV_DECLARE_TABLE(ARINVREC, ARIR)

}  // namespace crv
