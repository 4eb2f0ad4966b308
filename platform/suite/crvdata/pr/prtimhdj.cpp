/*
 * Defines the PRTimHdJ table under PRTHJ, distinct from PRTimHd's PRTH.
 */
#include "platform/suite/crvdata/pr/prtimhdj.h"

namespace crv {

CRV_DEFINE_TABLE(PRTIMHDJ, PRTHJ, "PRTimHdJ", "")

}  // namespace crv
