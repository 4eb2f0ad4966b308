/*
 * Defines the PREmp table from the field and key lists in premp.h.
 */
#include "platform/suite/crvdata/pr/premp.h"

namespace crv {

CRV_DEFINE_TABLE(PREMP, PRE, "PREmp", "")

}  // namespace crv
