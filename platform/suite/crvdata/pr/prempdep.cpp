/*
 * Defines the PREmpDep table under PREDP, distinct from PREmpD's PRED.
 */
#include "platform/suite/crvdata/pr/prempdep.h"

namespace crv {

CRV_DEFINE_TABLE(PREMPDEP, PREDP, "PREmpDep", "")

}  // namespace crv
