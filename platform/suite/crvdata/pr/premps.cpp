/*
 * Defines the PREmpS table under PRES, distinct from PRState's PRS.
 */
#include "platform/suite/crvdata/pr/premps.h"

namespace crv {

CRV_DEFINE_TABLE(PREMPS, PRES, "PREmpS", "")

}  // namespace crv
