/*
 * Defines the GLSUBACT table under the name "GLSubAct".
 */
#include "platform/suite/crvdata/gl/glsubact.h"

namespace crv {

CRV_DEFINE_TABLE(GLSUBACT, GLSA, "GLSubAct", "")

}  // namespace crv
