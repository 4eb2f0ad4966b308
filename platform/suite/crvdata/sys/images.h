/*
 * Lays out the record of one image file, tied to its owner by Type with either a numeric or a text
 * id.
 */
#pragma once
// The Images table; sys.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

#define IMAGES_FIELDS(F, FA) \
  F(RecordID, LONG)          \
  F(Type, STRING, 15)        \
  F(NumericID, LONG)         \
  F(StringID, STRING, 20)    \
  F(Caption, STRING, 50)     \
  F(ImageType, STRING, 10)   \
  F(FileName, STRING, 250)   \
  F(FileDate, DATE)          \
  F(FileTime, TIME)          \
  F(SizePercent, LONG)       \
  F(LayoutCode, STRING, 20)
// One key serves each kind of owner id; RecordID last orders several images of one owner.
#define IMAGES_KEYS(K)                                        \
  K(KEYRECORDID, "+RecordID", "primary autoinc")              \
  K(KEYTYPENUMERICID, "+Type,+NumericID,+RecordID", "nocase") \
  K(KEYTYPESTRINGID, "+Type,+StringID,+RecordID", "nocase")
CRV_DECLARE_TABLE(IMAGES, IMG)

}  // namespace crv
