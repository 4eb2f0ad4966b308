/*
 * Defines the PRDDep table under PRDD, one letter from PLDDep's PLDD.
 */
#include "platform/suite/crvdata/pr/prddep.h"

namespace crv {

CRV_DEFINE_TABLE(PRDDEP, PRDD, "PRDDep", "")

}  // namespace crv
