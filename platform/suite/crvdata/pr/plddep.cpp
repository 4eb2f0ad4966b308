/*
 * Defines the PLDDep table, which registers itself once this object is linked.
 */
#include "platform/suite/crvdata/pr/plddep.h"

namespace crv {

CRV_DEFINE_TABLE(PLDDEP, PLDD, "PLDDep", "")

}  // namespace crv
