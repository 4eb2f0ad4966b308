/*
 * Defines the LimList table from the lists in its header.
 */
#include "platform/suite/crvdata/ar/limlist.h"

namespace crv {

CRV_DEFINE_TABLE(LIMLIST, LL, "LimList", "")

}  // namespace crv
