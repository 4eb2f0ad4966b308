/*
 * Defines the APINV table, keyed by an automatically numbered InvoiceID.
 */
#include "platform/suite/crvdata/ap/apinv.h"

namespace crv {

CRV_DEFINE_TABLE(APINV, API, "APInv", "")

}  // namespace crv
