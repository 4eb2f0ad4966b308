/*
 * Lays out stored letters: margins of up to 999.99 and body text of up to 8000 characters.
 */
#pragma once
// The CMLetter table; cm.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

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
// LetterID closes KEYTITLE so that letters sharing a title still have a fixed order.
#define CMLETTER_KEYS(K)                         \
  K(KEYLETTERID, "+LetterID", "primary autoinc") \
  K(KEYTITLE, "+Title,+LetterID", "nocase")
CRV_DECLARE_TABLE(CMLETTER, CML)

}  // namespace crv
