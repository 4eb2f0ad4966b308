/*
 * Defines the PRPriorF table, which registers itself once this object is linked.
 */
#include "platform/suite/crvdata/pr/prpriorf.h"

namespace crv {

CRV_DEFINE_TABLE(PRPRIORF, PRPF, "PRPriorF", "")

}  // namespace crv
