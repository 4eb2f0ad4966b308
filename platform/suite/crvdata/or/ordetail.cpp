/*
 * Defines the ORDETAIL table, declared in its header, as ORDetail.
 */
#include "platform/suite/crvdata/or/ordetail.h"

namespace crv {

CRV_DEFINE_TABLE(ORDETAIL, ORD, "ORDetail", "")

}  // namespace crv
