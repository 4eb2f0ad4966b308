/*
 * Defines the ARTCode table from the lists in its header.
 */
#include "platform/suite/crvdata/ar/artcode.h"

namespace crv {

CRV_DEFINE_TABLE(ARTCODE, ART, "ARTCode", "")

}  // namespace crv
