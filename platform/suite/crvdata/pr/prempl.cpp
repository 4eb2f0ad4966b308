/*
 * Defines the PREmpL table, which registers itself once this object is linked.
 */
#include "platform/suite/crvdata/pr/prempl.h"

namespace crv {

CRV_DEFINE_TABLE(PREMPL, PREL, "PREmpL", "")

}  // namespace crv
