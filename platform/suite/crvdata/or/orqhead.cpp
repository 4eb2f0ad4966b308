/*
 * Defines the ORQHEAD table, declared in its header, as ORQHead.
 */
#include "platform/suite/crvdata/or/orqhead.h"

namespace crv {

CRV_DEFINE_TABLE(ORQHEAD, ORQH, "ORQHead", "")

}  // namespace crv
