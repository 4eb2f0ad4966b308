/*
 * Defines the ORHEADER table, declared in its header, as ORHeader.
 */
#include "platform/suite/crvdata/or/orheader.h"

namespace crv {

CRV_DEFINE_TABLE(ORHEADER, ORH, "ORHeader", "")

}  // namespace crv
