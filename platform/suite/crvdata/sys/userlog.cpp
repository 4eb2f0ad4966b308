/*
 * Defines the UserLog table, reached through the prefix ULOG.
 */
#include "platform/suite/crvdata/sys/userlog.h"

namespace crv {

CRV_DEFINE_TABLE(USERLOG, ULOG, "UserLog", "")

}  // namespace crv
