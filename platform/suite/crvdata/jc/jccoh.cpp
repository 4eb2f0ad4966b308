/*
 * Defines the JCCOH table from the field and key lists in its header.
 */
#include "platform/suite/crvdata/jc/jccoh.h"

namespace crv {

CRV_DEFINE_TABLE(JCCOH, JCCOH, "JCCOH", "")

}  // namespace crv
