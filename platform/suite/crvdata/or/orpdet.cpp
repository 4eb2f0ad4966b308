/*
 * Defines the ORPDET table, declared in its header, as ORPDet.
 */
#include "platform/suite/crvdata/or/orpdet.h"

namespace crv {

CRV_DEFINE_TABLE(ORPDET, ORPD, "ORPDet", "")

}  // namespace crv
