/*
 * Defines the GLDEPR table under the name "GLDepr".
 */
#include "platform/suite/crvdata/gl/gldepr.h"

namespace crv {

CRV_DEFINE_TABLE(GLDEPR, GLDP, "GLDepr", "")

}  // namespace crv
