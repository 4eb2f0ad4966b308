/*
 * Defines the ARRetRecB table from the lists in its header.
 */
#include "platform/suite/crvdata/ar/arretrecb.h"

namespace crv {

CRV_DEFINE_TABLE(ARRETRECB, ARRRB, "ARRetRecB", "")

}  // namespace crv
