/*
 * Defines the PRTimX table from the field and key lists in prtimx.h.
 */
#include "platform/suite/crvdata/pr/prtimx.h"

namespace crv {

CRV_DEFINE_TABLE(PRTIMX, PRTX, "PRTimX", "")

}  // namespace crv
