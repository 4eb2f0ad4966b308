/*
 * Defines the APINVPMB table with APIPB as its short name.
 */
#include "platform/suite/crvdata/ap/apinvpmb.h"

namespace crv {

CRV_DEFINE_TABLE(APINVPMB, APIPB, "APInvPmB", "")

}  // namespace crv
