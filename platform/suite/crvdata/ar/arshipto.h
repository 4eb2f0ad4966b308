/*
 * Declares ship-to addresses that can be listed either by customer or by vendor, since a row has a
 * field for each.
 */
#pragma once
// The ARShipTo table; ar.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define ARSHIPTO_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(CustomerID, LONG)          \
  F(VendorID, LONG)            \
  F(Name, STRING, 40)          \
  F(Address1, STRING, 40)      \
  F(Address2, STRING, 40)      \
  F(City, STRING, 25)          \
  F(State, STRING, 2)          \
  F(Zip, STRING, 10)           \
  F(Contact, STRING, 20)       \
  F(Phone, STRING, 20)         \
  F(Extension, STRING, 6)      \
  F(TaxCode, STRING, 10)
// RecordID ends both owner keys, so several addresses of one customer or vendor have a fixed
// order.
#define ARSHIPTO_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYCUSTOMERID, "+CustomerID,+RecordID", "")  \
  K(KEYVENDORID, "+VendorID,+RecordID", "")
CRV_DECLARE_TABLE(ARSHIPTO, ARS)

}  // namespace crv
