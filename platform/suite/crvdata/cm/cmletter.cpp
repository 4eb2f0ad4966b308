/*
 * Defines the CMLetter table from the lists in its header.
 */
#include "platform/suite/crvdata/cm/cmletter.h"

namespace crv {

CRV_DEFINE_TABLE(CMLETTER, CML, "CMLetter", "")

}  // namespace crv
