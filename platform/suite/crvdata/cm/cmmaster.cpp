#include "platform/suite/crvdata/cm/cmmaster.h"

namespace crv {

CRV_DEFINE_TABLE(CMMASTER, CMM, "CMMaster", "")

}  // namespace crv
