/*
 * Defines the JCCOD table, whose rows belong to a change order through COID.
 */
#include "platform/suite/crvdata/jc/jccod.h"

namespace crv {

CRV_DEFINE_TABLE(JCCOD, JCCOD, "JCCOD", "")

}  // namespace crv
