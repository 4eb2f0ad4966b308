/*
 * Defines ARDETAIL on the ardetail sequence, which ARDETB names as well.
 */
#include "platform/suite/crvdata/ar/ardetail.h"

namespace crv {

CRV_DEFINE_TABLE(ARDETAIL, ARD, "ARDetail", "sequence=ardetail")

}  // namespace crv
