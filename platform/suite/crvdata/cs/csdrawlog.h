#pragma once
// The CSDrawLog table; cs.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// What became of a confirmed drawer entry after it was written: its account changed (Action
// "C") or the entry removed with its cash given back to the float ("R"), by whom, confirmed by
// whom, when, and the account and amount before and after. EntryID is the entry's record id,
// which it keeps when posted; Posted is set when its register is posted, so the proof list
// shows what is still to post and the history what was. A register itself added ("I"),
// changed ("U") or deleted ("D") is recorded here too, by whom and when, with its float before
// and after (EntryID 0); such a record moves no money and is written as posted.
#define CSDRAWLOG_FIELDS(F, FA)   \
  F(RecordID, LONG)               \
  F(EntryID, LONG)                \
  F(BatchID, ULONG)               \
  F(Action, STRING, 1)            \
  F(UserID, STRING, 3)            \
  F(ConfirmedBy, STRING, 3)       \
  F(Date, DATE)                   \
  F(Time, TIME)                   \
  F(OldAccount, STRING, 12)       \
  F(NewAccount, STRING, 12)       \
  F(OldAmount, DECIMAL, 15, 2)    \
  F(NewAmount, DECIMAL, 15, 2)    \
  F(Posted, BYTE)
#define CSDRAWLOG_KEYS(K)                        \
  K(KEYRECORDID, "+RecordID", "primary autoinc") \
  K(KEYBATCH, "+BatchID,+RecordID", "")          \
  K(KEYENTRY, "+EntryID,+RecordID", "")
CRV_DECLARE_TABLE(CSDRAWLOG, CSDL)

}  // namespace crv
