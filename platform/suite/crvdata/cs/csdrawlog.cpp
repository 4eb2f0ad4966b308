/*
 * Defines the CSDRAWLOG table, the record of changes to drawer entries.
 */
#include "platform/suite/crvdata/cs/csdrawlog.h"

namespace crv {

CRV_DEFINE_TABLE(CSDRAWLOG, CSDL, "CSDrawLog", "")

}  // namespace crv
