/*
 * Defines the ARRcpt table under the same arreceipt sequence option as ARRcptB.
 */
#include "platform/suite/crvdata/ar/arrcpt.h"

namespace crv {

CRV_DEFINE_TABLE(ARRCPT, ARR, "ARRcpt", "sequence=arreceipt")

}  // namespace crv
