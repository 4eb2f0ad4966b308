/*
 * Defines the UserDef table, reached through the prefix USD.
 */
#include "platform/suite/crvdata/sys/userdef.h"

namespace crv {

CRV_DEFINE_TABLE(USERDEF, USD, "UserDef", "")

}  // namespace crv
