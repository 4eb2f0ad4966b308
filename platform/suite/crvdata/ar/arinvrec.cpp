/*
 * Defines the table declared in arinvrec.h under the prefix ARIR.
 */
#include "platform/suite/crvdata/ar/arinvrec.h"

namespace crv {

CRV_DEFINE_TABLE(ARINVREC, ARIR, "ARInvRec", "")

}  // namespace crv
