#pragma once
// Tables the suite's note, attachment and remembered-entry services keep for themselves;
// the module never opens them.
#include "platform/db/dictionary.h"

namespace crv {

// Remembered field entries (EasyAutoEntryClass): what was typed into an entry field of a
// window section, shared by the company's users as the store file of the data folder was.
// Serial counts the uses of one field's entries: the newest use comes first in KEYUSED,
// which is the order entries are offered in.
#define AUTOENTRY_FIELDS(F, FA) \
  F(RecordID, LONG)             \
  F(Section, STRING, 40)        \
  F(Control, STRING, 60)        \
  F(Entry, STRING, 255)         \
  F(Serial, LONG)               \
  F(UsedDate, DATE)             \
  F(UsedTime, TIME)             \
  F(Uses, LONG)
#define AUTOENTRY_KEYS(K)                                                     \
  K(KEYRECORDID, "+RecordID", "primary autoinc")                              \
  K(KEYENTRY, "+Section,+Control,+Entry", "unique nocase")                    \
  K(KEYUSED, "+Section,+Control,-Serial,-RecordID", "nocase")
CRV_DECLARE_TABLE(AUTOENTRY, AUE)

// Registers the tables of this header with the dictionary.
void registerMisc2Tables();

}  // namespace crv
