/*
 * Defines the EQHEADER table, one row per piece of equipment.
 */
#include "platform/suite/crvdata/eq/eqheader.h"

namespace crv {

CRV_DEFINE_TABLE(EQHEADER, EQH, "EQHeader", "")

}  // namespace crv
