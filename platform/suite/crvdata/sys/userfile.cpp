/*
 * Defines the UserFile table, reached through the prefix USR.
 */
#include "platform/suite/crvdata/sys/userfile.h"

namespace crv {

CRV_DEFINE_TABLE(USERFILE, USR, "UserFile", "")

}  // namespace crv
