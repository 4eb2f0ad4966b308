/*
 * Defines the table declared in arinvc.h under the prefix ARIC.
 */
#include "platform/suite/crvdata/ar/arinvc.h"

namespace crv {

CRV_DEFINE_TABLE(ARINVC, ARIC, "ARInvC", "")

}  // namespace crv
