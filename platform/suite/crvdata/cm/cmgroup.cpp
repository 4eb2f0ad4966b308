/*
 * Defines the CMGroup table from the lists in its header.
 */
#include "platform/suite/crvdata/cm/cmgroup.h"

namespace crv {

CRV_DEFINE_TABLE(CMGROUP, CMG, "CMGroup", "")

}  // namespace crv
