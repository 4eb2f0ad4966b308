/*
 * Defines the APINVPMT table with APIP as its short name.
 */
#include "platform/suite/crvdata/ap/apinvpmt.h"

namespace crv {

CRV_DEFINE_TABLE(APINVPMT, APIP, "APInvPmt", "")

}  // namespace crv
