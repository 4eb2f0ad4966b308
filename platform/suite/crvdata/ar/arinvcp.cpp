/*
 * Defines the table declared in arinvcp.h under the prefix ARICP.
 */
#include "platform/suite/crvdata/ar/arinvcp.h"

namespace crv {

CRV_DEFINE_TABLE(ARINVCP, ARICP, "ARInvCP", "")

}  // namespace crv
