#pragma once
// The APInv table; ap.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define APINV_FIELDS(F, FA)      \
  F(InvoiceID, LONG)             \
  F(VendorID, LONG)              \
  F(VendorInvoiceNo, STRING, 30) \
  F(InvoiceDate, DATE)           \
  F(Description, STRING, 50)
#define APINV_KEYS(K)                              \
  K(KEYINVOICEID, "+InvoiceID", "primary autoinc")
CRV_DECLARE_TABLE(APINV, API)

}  // namespace crv
