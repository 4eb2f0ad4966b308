/*
 * Defines the ORQPDET table, declared in its header, as ORQPDet.
 */
#include "platform/suite/crvdata/or/orqpdet.h"

namespace crv {

CRV_DEFINE_TABLE(ORQPDET, ORQPD, "ORQPDet", "")

}  // namespace crv
