/*
 * Defines the EQCOST table under the name "EQCost".
 */
#include "platform/suite/crvdata/eq/eqcost.h"

namespace crv {

CRV_DEFINE_TABLE(EQCOST, EQC, "EQCost", "")

}  // namespace crv
