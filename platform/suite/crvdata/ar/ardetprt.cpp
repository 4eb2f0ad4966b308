/*
 * Defines the table declared in ardetprt.h under the prefix ARDP.
 */
#include "platform/suite/crvdata/ar/ardetprt.h"

namespace crv {

CRV_DEFINE_TABLE(ARDETPRT, ARDP, "ARDetPrt", "")

}  // namespace crv
