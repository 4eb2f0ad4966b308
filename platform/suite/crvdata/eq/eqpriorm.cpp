/*
 * Defines the EQPRIORM table under the name "EQPriorM".
 */
#include "platform/suite/crvdata/eq/eqpriorm.h"

namespace crv {

CRV_DEFINE_TABLE(EQPRIORM, EQPM, "EQPriorM", "")

}  // namespace crv
