/*
 * Declares rows that tie an amount on one invoice to the invoice it was applied to.
 */
#pragma once
// The ARRetRec table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ARRETREC_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(InvoiceID, LONG)           \
  F(Amount, DECIMAL, 15, 2)    \
  F(AppliedInvoiceID, LONG)
// KEYINVOICERECONCILED ends in Amount, so amounts per applied invoice can be read from the index
// alone.
#define ARRETREC_KEYS(K)                                              \
  K(KEYRECORDID, "+RecordID", "primary autoinc")                      \
  K(KEYINVOICEID, "+InvoiceID,+RecordID", "")                         \
  K(KEYINVOICERECONCILED, "+AppliedInvoiceID,+InvoiceID,+Amount", "")
CRV_DECLARE_TABLE(ARRETREC, ARRR)

}  // namespace crv
