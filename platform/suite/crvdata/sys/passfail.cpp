/*
 * Defines the PassFail table, reached through the prefix PWF.
 */
#include "platform/suite/crvdata/sys/passfail.h"

namespace crv {

CRV_DEFINE_TABLE(PASSFAIL, PWF, "PassFail", "")

}  // namespace crv
