/*
 * Defines the APDETAIL table, whose rows can be read by invoice.
 */
#include "platform/suite/crvdata/ap/apdetail.h"

namespace crv {

CRV_DEFINE_TABLE(APDETAIL, APD, "APDetail", "")

}  // namespace crv
