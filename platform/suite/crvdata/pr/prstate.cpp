/*
 * Defines the PRState table, keyed by its two-letter StateID without regard to case.
 */
#include "platform/suite/crvdata/pr/prstate.h"

namespace crv {

CRV_DEFINE_TABLE(PRSTATE, PRS, "PRState", "")

}  // namespace crv
