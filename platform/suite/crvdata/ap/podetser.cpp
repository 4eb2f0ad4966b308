/*
 * Defines the PODETSER table with PODS as its short name.
 */
#include "platform/suite/crvdata/ap/podetser.h"

namespace crv {

CRV_DEFINE_TABLE(PODETSER, PODS, "PODetSer", "")

}  // namespace crv
