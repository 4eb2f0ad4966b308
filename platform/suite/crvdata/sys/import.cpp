/*
 * Defines the Import table and ties it to Import.txt.
 */
#include "platform/suite/crvdata/sys/import.h"

namespace crv {

CRV_DEFINE_TABLE(IMPORT, IMP, "Import", "file=Import.txt")

}  // namespace crv
