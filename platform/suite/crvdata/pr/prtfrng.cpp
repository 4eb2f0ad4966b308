/*
 * Defines the PRTFrng table, which registers itself once this object is linked.
 */
#include "platform/suite/crvdata/pr/prtfrng.h"

namespace crv {

CRV_DEFINE_TABLE(PRTFRNG, PRTF, "PRTFrng", "")

}  // namespace crv
