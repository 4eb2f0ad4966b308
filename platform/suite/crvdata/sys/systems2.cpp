/*
 * Defines the Systems2 table, reached through the prefix SYS2.
 */
#include "platform/suite/crvdata/sys/systems2.h"

namespace crv {

CRV_DEFINE_TABLE(SYSTEMS2, SYS2, "Systems2", "")

}  // namespace crv
