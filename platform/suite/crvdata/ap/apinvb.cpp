/*
 * Defines the APINVB table and APIB1, a second alias for it.
 */
#include "platform/suite/crvdata/ap/apinvb.h"

namespace crv {

CRV_DEFINE_TABLE(APINVB, APIB, "APInvB", "")
CRV_DEFINE_ALIAS(APINVB, APIB1, "APIBALIAS")

}  // namespace crv
