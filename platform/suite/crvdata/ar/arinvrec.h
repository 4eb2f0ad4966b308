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
// The two AMOUNTS keys cover what the analysis reports read of a link (its amounts, period,
// job and id), so they add up an invoice's or a receipt's links from the index alone.
#define ARINVREC_KEYS(K)                               \
  K(KEYRECORDID, "+RecordID", "primary autoinc")       \
  K(KEYRECEIPTNUMBER, "+ReceiptNumber,+InvoiceID", "") \
  K(KEYINVOICEID, "+InvoiceID,+ReceiptNumber", "")     \
  K(KEYINVOICEAMOUNTS, "+InvoiceID,+ReceiptNumber,+AmountReceived,+DiscountTaken,+RetentionReceived,+FiscalPeriod", "") \
  K(KEYRECEIPTAMOUNTS, "+ReceiptNumber,+InvoiceID,+AmountReceived,+DiscountTaken,+RetentionReceived,+RecordID,+JobID", "")
CRV_DECLARE_TABLE(ARINVREC, ARIR)

}  // namespace crv
