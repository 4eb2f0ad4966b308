#pragma once
// Contact manager: contacts, groups and members, activities, letters, and the customer
// contacts and phone numbers.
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
#define CMMASTER_KEYS(K)                                \
  K(KEYRECORDID, "+RecordID", "primary autoinc")        \
  K(KEYENTITYID, "+Type,+EntityID,+RecordID", "nocase") \
  K(KEYCOMPANY, "+Name,+RecordID", "nocase")
CRV_DECLARE_TABLE(CMMASTER, CMM)

#define CMGROUP_FIELDS(F, FA) \
  F(GroupID, LONG)            \
  F(GroupName, STRING, 40)    \
  F(SourceFile, STRING, 10)   \
  F(Type, STRING, 1)          \
  F(Filter, STRING, 500)
#define CMGROUP_KEYS(K)                            \
  K(KEYGROUPID, "+GroupID", "primary autoinc")     \
  K(KEYGROUPNAME, "+GroupName,+GroupID", "nocase")
CRV_DECLARE_TABLE(CMGROUP, CMG)

#define CMGRPMEM_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(GroupID, LONG)             \
  F(EntityID, LONG)
#define CMGRPMEM_KEYS(K)                         \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYGROUPID, "+GroupID,+EntityID", "")
CRV_DECLARE_TABLE(CMGRPMEM, CMGM)

#define CMACT_FIELDS(F, FA) \
  F(RecordID, LONG)         \
  F(CMMID, LONG)            \
  F(Date, DATE)             \
  F(Time, TIME)             \
  F(UserID, STRING, 3)      \
  F(Type, STRING, 30)       \
  F(Heading, STRING, 30)    \
  F(Body, MEMO, 1000)
#define CMACT_KEYS(K)                             \
  K(KEYRECORDID, "+RecordID", "primary autoinc")  \
  K(KEYCMMID, "+CMMID,+Date,+Time,+RecordID", "")
CRV_DECLARE_TABLE(CMACT, CMA)

#define CMLETTER_FIELDS(F, FA)   \
  F(LetterID, LONG)              \
  F(Title, STRING, 50)           \
  F(Type, STRING, 1)             \
  F(SourceFile, STRING, 10)      \
  F(TopMargin, DECIMAL, 5, 2)    \
  F(LeftMargin, DECIMAL, 5, 2)   \
  F(RightMargin, DECIMAL, 5, 2)  \
  F(BottomMargin, DECIMAL, 5, 2) \
  F(Text, MEMO, 8000)
#define CMLETTER_KEYS(K)                         \
  K(KEYLETTERID, "+LetterID", "primary autoinc") \
  K(KEYTITLE, "+Title,+LetterID", "nocase")
CRV_DECLARE_TABLE(CMLETTER, CML)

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
#define CONTACT_KEYS(K)                            \
  K(KEYCONTACTID, "+ContactID", "primary autoinc") \
  K(KEYCUSTOMERID, "+CustomerID,+ContactID", "")
CRV_DECLARE_TABLE(CONTACT, CON)

#define PHONE_FIELDS(F, FA) \
  F(RecordID, LONG)         \
  F(CustomerID, LONG)       \
  F(Type, STRING, 10)       \
  F(Number, STRING, 20)     \
  F(Extension, STRING, 6)
#define PHONE_KEYS(K)                            \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYCUSTOMERID, "+CustomerID,+RecordID", "")
CRV_DECLARE_TABLE(PHONE, PHO)

// Registers every table of this family with the dictionary (see tables.h).
void registerCmTables();

}  // namespace crv
