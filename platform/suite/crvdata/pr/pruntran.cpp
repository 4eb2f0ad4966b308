/*
 * Defines the PRUnTran table, which registers itself once this object is linked.
 */
#include "platform/suite/crvdata/pr/pruntran.h"

namespace crv {

CRV_DEFINE_TABLE(PRUNTRAN, PRUT, "PRUnTran", "")

}  // namespace crv
