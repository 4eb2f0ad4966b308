/*
 * Defines the PRTaxItm table, registered when this object is linked in.
 */
#include "platform/suite/crvdata/pr/prtaxitm.h"

namespace crv {

CRV_DEFINE_TABLE(PRTAXITM, PRTI, "PRTaxItm", "")

}  // namespace crv
