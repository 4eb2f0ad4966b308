/*
 * Defines the CMGrpMem table from the lists in its header.
 */
#include "platform/suite/crvdata/cm/cmgrpmem.h"

namespace crv {

CRV_DEFINE_TABLE(CMGRPMEM, CMGM, "CMGrpMem", "")

}  // namespace crv
