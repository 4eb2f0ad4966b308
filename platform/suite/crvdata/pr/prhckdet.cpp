/*
 * Defines the PRHCkDet table, registered when this object is linked in.
 */
#include "platform/suite/crvdata/pr/prhckdet.h"

namespace crv {

CRV_DEFINE_TABLE(PRHCKDET, PRHC, "PRHCkDet", "")

}  // namespace crv
