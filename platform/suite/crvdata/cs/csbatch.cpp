/*
 * Defines the CSBATCH table, the registers that sale headers name by BatchID.
 */
#include "platform/suite/crvdata/cs/csbatch.h"

namespace crv {

CRV_DEFINE_TABLE(CSBATCH, CSB, "CSBatch", "")

}  // namespace crv
