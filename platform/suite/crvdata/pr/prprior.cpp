/*
 * Defines the PRPrior table under PRP, which also begins its relatives' prefixes.
 */
#include "platform/suite/crvdata/pr/prprior.h"

namespace crv {

CRV_DEFINE_TABLE(PRPRIOR, PRP, "PRPrior", "")

}  // namespace crv
