/*
 * Defines the APVENDOR table, which can be read by number or name.
 */
#include "platform/suite/crvdata/ap/apvendor.h"

namespace crv {

CRV_DEFINE_TABLE(APVENDOR, APV, "APVendor", "")

}  // namespace crv
