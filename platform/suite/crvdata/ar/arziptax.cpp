/*
 * Defines the ARZipTax table from the lists in its header.
 */
#include "platform/suite/crvdata/ar/arziptax.h"

namespace crv {

CRV_DEFINE_TABLE(ARZIPTAX, ARZ, "ARZipTax", "")

}  // namespace crv
