/*
 * Defines the PREmpHst table, registered when this object is linked in.
 */
#include "platform/suite/crvdata/pr/premphst.h"

namespace crv {

CRV_DEFINE_TABLE(PREMPHST, PREH, "PREmpHst", "")

}  // namespace crv
