/*
 * Defines the Systems table, reached through the prefix SYS.
 */
#include "platform/suite/crvdata/sys/systems.h"

namespace crv {

CRV_DEFINE_TABLE(SYSTEMS, SYS, "Systems", "")

}  // namespace crv
