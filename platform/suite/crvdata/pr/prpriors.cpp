/*
 * Defines the PRPriorS table, which registers itself once this object is linked.
 */
#include "platform/suite/crvdata/pr/prpriors.h"

namespace crv {

CRV_DEFINE_TABLE(PRPRIORS, PRPS, "PRPriorS", "")

}  // namespace crv
