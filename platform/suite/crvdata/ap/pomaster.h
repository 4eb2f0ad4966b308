/*
 * Declares the table of purchase orders, with vendor, dates, status and both total and open
 * amounts.
 */
#pragma once
// The POMaster table; ap.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define POMASTER_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(PONumber, STRING, 15)      \
  F(VendorID, LONG)            \
  F(OrderedBy, STRING, 20)     \
  F(PODate, DATE)              \
  F(DateRequired, DATE)        \
  F(Status, STRING, 1)         \
  F(Open, BYTE)                \
  F(SalesOrderID, LONG)        \
  F(Amount, DECIMAL, 15, 2)    \
  F(OpenAmount, DECIMAL, 15, 2)
// Orders sharing a SalesOrderID follow one another by RecordID, which is unique as the primary
// key.
#define POMASTER_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYSALESORDER, "+SalesOrderID,+RecordID", "")
CRV_DECLARE_TABLE(POMASTER, POM)

}  // namespace crv
