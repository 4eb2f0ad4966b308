/*
 * Lays out a record of fifteen 40-character texts for one file, found by the file's name.
 */
#pragma once
// The UserDef table; sys.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define USERDEF_FIELDS(F, FA) \
  F(File, STRING, 8)          \
  F(U1, STRING, 40)           \
  F(U2, STRING, 40)           \
  F(U3, STRING, 40)           \
  F(U4, STRING, 40)           \
  F(U5, STRING, 40)           \
  F(U6, STRING, 40)           \
  F(U7, STRING, 40)           \
  F(U8, STRING, 40)           \
  F(U9, STRING, 40)           \
  F(U10, STRING, 40)          \
  F(U11, STRING, 40)          \
  F(U12, STRING, 40)          \
  F(U13, STRING, 40)          \
  F(U14, STRING, 40)          \
  F(U15, STRING, 40)
// File itself is the primary key, with no RecordID, so a file has one row and names differing only
// in case collide.
#define USERDEF_KEYS(K)                 \
  K(KEYFILE, "+File", "primary nocase")
CRV_DECLARE_TABLE(USERDEF, USD)

}  // namespace crv
