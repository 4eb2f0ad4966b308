/*
 * Defines ARINVB on the arinvoice sequence, plus its alias ARINVBALIAS.
 */
#include "platform/suite/crvdata/ar/arinvb.h"

namespace crv {

CRV_DEFINE_TABLE(ARINVB, ARIB, "ARInvB", "sequence=arinvoice")
CRV_DEFINE_ALIAS(ARINVB, ARIB1, "ARINVBALIAS")

}  // namespace crv
