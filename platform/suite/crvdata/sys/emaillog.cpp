/*
 * Defines the EmailLog table, reached through the prefix EML.
 */
#include "platform/suite/crvdata/sys/emaillog.h"

namespace crv {

CRV_DEFINE_TABLE(EMAILLOG, EML, "EmailLog", "")

}  // namespace crv
