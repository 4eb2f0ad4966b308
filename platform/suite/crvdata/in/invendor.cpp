/*
 * Defines the INVendor table from the field and key lists in its header.
 */
#include "platform/suite/crvdata/in/invendor.h"

namespace crv {

CRV_DEFINE_TABLE(INVENDOR, INV, "INVendor", "")

}  // namespace crv
