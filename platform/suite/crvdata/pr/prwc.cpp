/*
 * Defines the PRWC table, whose prefix is the same as its name.
 */
#include "platform/suite/crvdata/pr/prwc.h"

namespace crv {

CRV_DEFINE_TABLE(PRWC, PRWC, "PRWC", "")

}  // namespace crv
