/*
 * Defines the CSAUTH table under the name "CSAuth".
 */
#include "platform/suite/crvdata/cs/csauth.h"

namespace crv {

CRV_DEFINE_TABLE(CSAUTH, CSA, "CSAuth", "")

}  // namespace crv
