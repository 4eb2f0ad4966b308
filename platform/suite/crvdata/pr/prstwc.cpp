/*
 * Defines the PRStWC table, which registers itself once this object is linked.
 */
#include "platform/suite/crvdata/pr/prstwc.h"

namespace crv {

CRV_DEFINE_TABLE(PRSTWC, PRSW, "PRStWC", "")

}  // namespace crv
