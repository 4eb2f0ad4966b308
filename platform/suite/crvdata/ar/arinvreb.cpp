/*
 * Defines the table declared in arinvreb.h under the prefix ARIRB.
 */
#include "platform/suite/crvdata/ar/arinvreb.h"

namespace crv {

CRV_DEFINE_TABLE(ARINVREB, ARIRB, "ARInvReB", "")

}  // namespace crv
