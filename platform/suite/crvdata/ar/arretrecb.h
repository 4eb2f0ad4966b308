#pragma once
// The ARRetRecB table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ARRETRECB_FIELDS(F, FA) \
  F(RecordID, LONG)             \
  F(InvoiceID, LONG)            \
  F(Amount, DECIMAL, 15, 2)     \
  F(AppliedInvoiceID, LONG)
#define ARRETRECB_KEYS(K)                        \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYINVOICEID, "+InvoiceID,+RecordID", "")
CRV_DECLARE_TABLE(ARRETRECB, ARRRB)

}  // namespace crv
