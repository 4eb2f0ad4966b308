/*
 * Lays out the record of one note, tied to its owner by FileName with EntityID or by an id field
 * of its own.
 */
#pragma once
// The Notes table; sys.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define NOTES_FIELDS(F, FA)  \
  F(Note, MEMO, 1000)        \
  F(RecordID, LONG)          \
  F(VendorID, LONG)          \
  F(CustomerID, LONG)        \
  F(EmployeeID, LONG)        \
  F(JobID, STRING, 10)       \
  F(Date, DATE)              \
  F(Heading, STRING, 20)     \
  F(EquipmentID, STRING, 10) \
  F(UserID, STRING, 3)       \
  F(Time, TIME)              \
  F(FileName, STRING, 10)    \
  F(EntityID, STRING, 20)    \
  F(RemindType, BYTE)        \
  F(PrintOnInvoice, BYTE)
// KEYENTITYID ignores case and needs FileName first, as an EntityID alone may occur under several
// files.
#define NOTES_KEYS(K)                                       \
  K(KEYRECORDID, "+RecordID", "primary autoinc")            \
  K(KEYENTITYID, "+FileName,+EntityID,+RecordID", "nocase") \
  K(KEYCUSTOMERID, "+CustomerID,+RecordID", "")
CRV_DECLARE_TABLE(NOTES, NOTE)

}  // namespace crv
