/*
 * Declares the APINVB table from two macro lists, fields and keys, and adds a second alias for the
 * same table. Each list takes the macro to apply as a parameter, so one list can serve several
 * expansions.
 */
#pragma once
// The APInvB table; ap.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define APINVB_FIELDS(F, FA)         \
  F(InvoiceID, LONG)                 \
  F(BatchNo, STRING, 10)             \
  F(VendorID, LONG)                  \
  F(EntryDate, DATE)                 \
  F(Type, STRING, 1)                 \
  F(VendorInvoiceNo, STRING, 30)     \
  F(InvoiceDate, DATE)               \
  F(Status, STRING, 1)               \
  F(DueDate, DATE)                   \
  F(JobID, STRING, 10)               \
  F(CostCode, STRING, 14)            \
  F(Quantity, DECIMAL, 15, 2)        \
  F(Amount, DECIMAL, 15, 2)          \
  F(RetentionAmount, DECIMAL, 15, 2) \
  F(Description, STRING, 50)         \
  F(BilledAmount, DECIMAL, 15, 2)    \
  F(VendorFlag, BYTE)                \
  F(ARInvoiceID, LONG)               \
  F(Account1, STRING, 12)            \
  F(Account2, STRING, 12)
// Several invoices may share a batch or a job, so InvoiceID follows as a tie-breaker and gives
// them a fixed order.
#define APINVB_KEYS(K)                             \
  K(KEYINVOICEID, "+InvoiceID", "primary autoinc") \
  K(KEYBATCHNO, "+BatchNo,+InvoiceID", "")         \
  K(KEYJOBID, "+JobID,+InvoiceID", "")
CRV_DECLARE_TABLE(APINVB, APIB)
CRV_DECLARE_ALIAS(APINVB, APIB1, APIBALIAS)

}  // namespace crv
