/*
 * Defines the table declared in arbatchr.h under the prefix ARBR.
 */
#include "platform/suite/crvdata/ar/arbatchr.h"

namespace crv {

CRV_DEFINE_TABLE(ARBATCHR, ARBR, "ARBatchR", "")

}  // namespace crv
