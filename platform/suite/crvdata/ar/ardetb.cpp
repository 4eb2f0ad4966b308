/*
 * Defines ARDETB on the same ardetail sequence that ARDETAIL uses.
 */
#include "platform/suite/crvdata/ar/ardetb.h"

namespace crv {

CRV_DEFINE_TABLE(ARDETB, ARDB, "ARDetB", "sequence=ardetail")

}  // namespace crv
