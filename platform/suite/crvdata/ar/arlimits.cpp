/*
 * Defines the table declared in arlimits.h under the prefix ARL.
 */
#include "platform/suite/crvdata/ar/arlimits.h"

namespace crv {

CRV_DEFINE_TABLE(ARLIMITS, ARL, "ARLimits", "")

}  // namespace crv
