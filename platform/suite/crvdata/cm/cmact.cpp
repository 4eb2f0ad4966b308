/*
 * Defines the CMAct table from the lists in its header.
 */
#include "platform/suite/crvdata/cm/cmact.h"

namespace crv {

CRV_DEFINE_TABLE(CMACT, CMA, "CMAct", "")

}  // namespace crv
