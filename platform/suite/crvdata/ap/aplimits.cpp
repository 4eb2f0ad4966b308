/*
 * Defines the APLIMITS table with APL as its short name.
 */
#include "platform/suite/crvdata/ap/aplimits.h"

namespace crv {

CRV_DEFINE_TABLE(APLIMITS, APL, "APLimits", "")

}  // namespace crv
