/*
 * Defines the Export table and ties it to Export.txt.
 */
#include "platform/suite/crvdata/sys/export.h"

namespace crv {

CRV_DEFINE_TABLE(EXPORT, XPT, "Export", "file=Export.txt")

}  // namespace crv
