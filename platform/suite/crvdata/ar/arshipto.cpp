/*
 * Defines the ARShipTo table from the lists in its header.
 */
#include "platform/suite/crvdata/ar/arshipto.h"

namespace crv {

CRV_DEFINE_TABLE(ARSHIPTO, ARS, "ARShipTo", "")

}  // namespace crv
