/*
 * Defines the INLoc table from the field and key lists in its header.
 */
#include "platform/suite/crvdata/in/inloc.h"

namespace crv {

CRV_DEFINE_TABLE(INLOC, INL, "INLoc", "")

}  // namespace crv
