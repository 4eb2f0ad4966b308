/*
 * Defines the GLGROUP table under the name "GLGroup".
 */
#include "platform/suite/crvdata/gl/glgroup.h"

namespace crv {

CRV_DEFINE_TABLE(GLGROUP, GLG, "GLGroup", "")

}  // namespace crv
