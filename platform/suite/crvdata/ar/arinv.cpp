/*
 * Defines ARINV on the arinvoice sequence, plus its alias ARINVALIAS.
 */
#include "platform/suite/crvdata/ar/arinv.h"

namespace crv {

CRV_DEFINE_TABLE(ARINV, ARI, "ARInv", "sequence=arinvoice")
CRV_DEFINE_ALIAS(ARINV, ARI1, "ARINVALIAS")

}  // namespace crv
