/*
 * Defines the ARRcptB table under the same arreceipt sequence option as ARRcpt.
 */
#include "platform/suite/crvdata/ar/arrcptb.h"

namespace crv {

CRV_DEFINE_TABLE(ARRCPTB, ARRB, "ARRcptB", "sequence=arreceipt")

}  // namespace crv
