#pragma once
// The Export table; sys.h gathers its family.
#include "platform/db/dictionary.h"

namespace crv {

// The data folder's "Export.txt", one 256-character line per row; the storage layer
// maps the table onto the file.
#define EXPORT_FIELDS(F, FA) \
  F(Record, STRING, 256)
#define EXPORT_KEYS(K)
CRV_DECLARE_TABLE(EXPORT, XPT)

}  // namespace crv
