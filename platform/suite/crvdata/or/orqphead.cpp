/*
 * Defines the ORQPHEAD table, declared in its header, as ORQPHead.
 */
#include "platform/suite/crvdata/or/orqphead.h"

namespace crv {

CRV_DEFINE_TABLE(ORQPHEAD, ORQPH, "ORQPHead", "")

}  // namespace crv
