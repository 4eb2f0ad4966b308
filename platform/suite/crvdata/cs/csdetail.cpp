/*
 * Defines the CSDETAIL table under the name "CSDetail".
 */
#include "platform/suite/crvdata/cs/csdetail.h"

namespace crv {

CRV_DEFINE_TABLE(CSDETAIL, CSD, "CSDetail", "")

}  // namespace crv
