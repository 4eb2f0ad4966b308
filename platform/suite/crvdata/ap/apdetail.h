#pragma once
// The APDetail table; ap.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define APDETAIL_FIELDS(F, FA) \
  F(DetailID, LONG)            \
  F(InvoiceID, LONG)           \
  F(Description, STRING, 100)
#define APDETAIL_KEYS(K)                         \
  K(KEYDETAILID, "+DetailID", "primary autoinc") \
  K(KEYINVOICEID, "+InvoiceID,+DetailID", "")
CRV_DECLARE_TABLE(APDETAIL, APD)

}  // namespace crv
