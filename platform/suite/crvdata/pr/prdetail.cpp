/*
 * Defines the PRDetail table from the field and key lists in prdetail.h.
 */
#include "platform/suite/crvdata/pr/prdetail.h"

namespace crv {

CRV_DEFINE_TABLE(PRDETAIL, PRDET, "PRDetail", "")

}  // namespace crv
