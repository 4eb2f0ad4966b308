/*
 * Defines the MemLimit table from the lists in its header.
 */
#include "platform/suite/crvdata/ar/memlimit.h"

namespace crv {

CRV_DEFINE_TABLE(MEMLIMIT, ML, "MemLimit", "")

}  // namespace crv
