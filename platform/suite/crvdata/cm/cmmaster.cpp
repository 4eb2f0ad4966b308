/*
 * Defines CMMASTER, with Name and Contact from its header as search columns.
 */
#include "platform/suite/crvdata/cm/cmmaster.h"

namespace crv {

CRV_DEFINE_TABLE(CMMASTER, CMM, "CMMaster", "search=Name,Contact")

}  // namespace crv
