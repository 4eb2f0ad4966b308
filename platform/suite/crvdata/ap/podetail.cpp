/*
 * Defines the PODETAIL table, whose rows can be read by POID.
 */
#include "platform/suite/crvdata/ap/podetail.h"

namespace crv {

CRV_DEFINE_TABLE(PODETAIL, POD, "PODetail", "")

}  // namespace crv
