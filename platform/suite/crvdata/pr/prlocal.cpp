/*
 * Defines the PRLocal table, whose declared fields are RecordID alone.
 */
#include "platform/suite/crvdata/pr/prlocal.h"

namespace crv {

CRV_DEFINE_TABLE(PRLOCAL, PRLO, "PRLocal", "")

}  // namespace crv
