/*
 * Defines the PRLiab table, which registers itself once this object is linked.
 */
#include "platform/suite/crvdata/pr/prliab.h"

namespace crv {

CRV_DEFINE_TABLE(PRLIAB, PRLI, "PRLiab", "")

}  // namespace crv
