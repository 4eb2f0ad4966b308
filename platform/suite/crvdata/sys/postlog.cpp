/*
 * Defines the PostLog table, reached through the prefix PLOG.
 */
#include "platform/suite/crvdata/sys/postlog.h"

namespace crv {

CRV_DEFINE_TABLE(POSTLOG, PLOG, "PostLog", "")

}  // namespace crv
