/*
 * Defines the table declared in arinvprt.h under the prefix ARIP.
 */
#include "platform/suite/crvdata/ar/arinvprt.h"

namespace crv {

CRV_DEFINE_TABLE(ARINVPRT, ARIP, "ARInvPrt", "")

}  // namespace crv
