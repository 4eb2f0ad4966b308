/*
 * Defines the ARSPCust table from the lists in its header.
 */
#include "platform/suite/crvdata/ar/arspcust.h"

namespace crv {

CRV_DEFINE_TABLE(ARSPCUST, ARSC, "ARSPCust", "")

}  // namespace crv
