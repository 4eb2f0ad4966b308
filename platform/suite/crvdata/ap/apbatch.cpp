/*
 * Defines the APBATCH table, short name APB, keyed by BatchID alone.
 */
#include "platform/suite/crvdata/ap/apbatch.h"

namespace crv {

CRV_DEFINE_TABLE(APBATCH, APB, "APBatch", "")

}  // namespace crv
