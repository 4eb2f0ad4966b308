/*
 * Defines the NetUser table, reached through the prefix NET.
 */
#include "platform/suite/crvdata/sys/netuser.h"

namespace crv {

CRV_DEFINE_TABLE(NETUSER, NET, "NetUser", "")

}  // namespace crv
