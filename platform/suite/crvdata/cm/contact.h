/*
 * Lays out the people to reach at a customer, many rows to one CustomerID.
 */
#pragma once
// The Contact table; cm.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define CONTACT_FIELDS(F, FA) \
  F(ContactID, LONG)          \
  F(CustomerID, LONG)         \
  F(FirstName, STRING, 20)    \
  F(Middle, STRING, 1)        \
  F(LastName, STRING, 20)     \
  F(Title, STRING, 30)        \
  F(Phone, STRING, 20)        \
  F(Extension, STRING, 6)     \
  F(Email, STRING, 60)        \
  F(EmailStatements, BYTE)
// KEYCUSTOMERID brings one customer's contacts together, in the order of their ContactID.
#define CONTACT_KEYS(K)                            \
  K(KEYCONTACTID, "+ContactID", "primary autoinc") \
  K(KEYCUSTOMERID, "+CustomerID,+ContactID", "")
CRV_DECLARE_TABLE(CONTACT, CON)

}  // namespace crv
