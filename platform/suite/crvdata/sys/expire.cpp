/*
 * Defines the Expire table, reached through the prefix EXP.
 */
#include "platform/suite/crvdata/sys/expire.h"

namespace crv {

CRV_DEFINE_TABLE(EXPIRE, EXP, "Expire", "")

}  // namespace crv
