/*
 * Defines the PRPriorL table, registered when this object is linked in.
 */
#include "platform/suite/crvdata/pr/prpriorl.h"

namespace crv {

CRV_DEFINE_TABLE(PRPRIORL, PRPL, "PRPriorL", "")

}  // namespace crv
