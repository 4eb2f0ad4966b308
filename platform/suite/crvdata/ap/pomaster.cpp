/*
 * Defines the POMASTER table, keyed by record and by sales order.
 */
#include "platform/suite/crvdata/ap/pomaster.h"

namespace crv {

CRV_DEFINE_TABLE(POMASTER, POM, "POMaster", "")

}  // namespace crv
