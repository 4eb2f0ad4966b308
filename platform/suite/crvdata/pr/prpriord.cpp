/*
 * Defines the PRPriorD table, registered when this object is linked in.
 */
#include "platform/suite/crvdata/pr/prpriord.h"

namespace crv {

CRV_DEFINE_TABLE(PRPRIORD, PRPD, "PRPriorD", "")

}  // namespace crv
