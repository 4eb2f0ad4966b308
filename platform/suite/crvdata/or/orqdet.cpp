/*
 * Defines the ORQDET table, declared in its header, as ORQDet.
 */
#include "platform/suite/crvdata/or/orqdet.h"

namespace crv {

CRV_DEFINE_TABLE(ORQDET, ORQD, "ORQDet", "")

}  // namespace crv
