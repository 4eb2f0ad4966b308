/*
 * Defines the ORPHEAD table, declared in its header, as ORPHead.
 */
#include "platform/suite/crvdata/or/orphead.h"

namespace crv {

CRV_DEFINE_TABLE(ORPHEAD, ORPH, "ORPHead", "")

}  // namespace crv
