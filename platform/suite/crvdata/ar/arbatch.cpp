/*
 * Defines the table declared in arbatch.h under the prefix ARB.
 */
#include "platform/suite/crvdata/ar/arbatch.h"

namespace crv {

CRV_DEFINE_TABLE(ARBATCH, ARB, "ARBatch", "")

}  // namespace crv
