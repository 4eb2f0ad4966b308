/*
 * Defines the ORSHIP table, declared in its header, as ORShip.
 */
#include "platform/suite/crvdata/or/orship.h"

namespace crv {

CRV_DEFINE_TABLE(ORSHIP, ORS, "ORShip", "")

}  // namespace crv
