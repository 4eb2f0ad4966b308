/*
 * Defines the ARSPInv table from the lists in its header.
 */
#include "platform/suite/crvdata/ar/arspinv.h"

namespace crv {

CRV_DEFINE_TABLE(ARSPINV, ARSI, "ARSPInv", "")

}  // namespace crv
