#pragma once
// The Import table; sys.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// The data folder's "Import.txt", one line of up to 1024 characters per row.
#define IMPORT_FIELDS(F, FA) \
  F(Record, STRING, 1024)
#define IMPORT_KEYS(K)
CRV_DECLARE_TABLE(IMPORT, IMP)

}  // namespace crv
