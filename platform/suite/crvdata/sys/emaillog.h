/*
 * Lays out the record of one e-mail; the lists of fields and keys below feed the declaration of
 * the table.
 */
#pragma once
// The EmailLog table; sys.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define EMAILLOG_FIELDS(F, FA) \
  F(RecordID, LONG)            \
  F(UserID, STRING, 3)         \
  F(FromAddress, STRING, 256)  \
  F(ToAddress, STRING, 256)    \
  F(CCAddress, MEMO, 1024)     \
  F(Subject, STRING, 256)      \
  F(DateSent, DATE)            \
  F(TimeSent, TIME)            \
  F(Attachments, MEMO, 1024)   \
  F(Text, MEMO, 10000)
// RecordID ends KEYUSERDATE so that mails of one user at the same time keep a fixed order.
#define EMAILLOG_KEYS(K)                                      \
  K(KEYRECORDID, "+RecordID", "primary autoinc")              \
  K(KEYUSERDATE, "+UserID,+DateSent,+TimeSent,+RecordID", "")
CRV_DECLARE_TABLE(EMAILLOG, EML)

}  // namespace crv
