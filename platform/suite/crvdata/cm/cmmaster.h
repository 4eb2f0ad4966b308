/*
 * Lays out one row per master record: who it is, how to reach it, the contact dates and a run of
 * spare text columns. Type and EntityID together tie a row to a record kept elsewhere, while
 * RecordID is the row's own number.
 */
#pragma once
// The CMMaster table; cm.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define CMMASTER_FIELDS(F, FA)     \
  F(RecordID, LONG)                \
  F(Type, STRING, 10)              \
  F(EntityID, LONG)                \
  F(Name, STRING, 50)              \
  F(Contact, STRING, 40)           \
  F(Salutation, STRING, 10)        \
  F(ContactFirstName, STRING, 20)  \
  F(ContactMiddleName, STRING, 20) \
  F(ContactLastName, STRING, 20)   \
  F(Address1, STRING, 50)          \
  F(Address2, STRING, 50)          \
  F(City, STRING, 30)              \
  F(State, STRING, 2)              \
  F(Zip, STRING, 10)               \
  F(Phone, STRING, 20)             \
  F(Fax, STRING, 20)               \
  F(Mobile, STRING, 20)            \
  F(Email, STRING, 60)             \
  F(Web, STRING, 50)               \
  F(FirstContact, DATE)            \
  F(LastContact, DATE)             \
  F(NextContact, DATE)             \
  F(LastActivity, DATE)            \
  F(UD1, STRING, 40)               \
  F(UD2, STRING, 40)               \
  F(UD3, STRING, 40)               \
  F(UD4, STRING, 40)               \
  F(UD5, STRING, 40)               \
  F(UD6, STRING, 40)               \
  F(UD7, STRING, 40)               \
  F(UD8, STRING, 40)               \
  F(UD9, STRING, 40)               \
  F(UD10, STRING, 40)              \
  F(UD11, STRING, 40)              \
  F(UD12, STRING, 40)              \
  F(UD13, STRING, 40)              \
  F(UD14, STRING, 40)              \
  F(UD15, STRING, 40)
// EntityID is found through its Type: KEYENTITYID leads with Type, so rows ("A", 7) and ("B", 7)
// lie apart and a search by EntityID alone can't use the key. RecordID ends both secondary keys to
// keep repeated values in a fixed order.
#define CMMASTER_KEYS(K)                                \
  K(KEYRECORDID, "+RecordID", "primary autoinc")        \
  K(KEYENTITYID, "+Type,+EntityID,+RecordID", "nocase") \
  K(KEYCOMPANY, "+Name,+RecordID", "nocase")
CRV_DECLARE_TABLE(CMMASTER, CMM)

}  // namespace crv
